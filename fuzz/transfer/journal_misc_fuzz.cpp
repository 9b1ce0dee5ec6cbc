// The journals of the set-permissions (with a lock's time-out), crawl and watch requests read back
// from damaged or hostile files. The first byte picks the kind (set permissions, crawl, watch) and
// what the rest is: the whole file, or the bytes after a valid head of that kind. A journal that
// restores must answer its accessors, take a record and read back again with it; nothing outside
// the journal folder may be deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "journal_fuzz_env.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_watch.h"

namespace {

constexpr unsigned kKinds = 3;

std::unique_ptr<KT_TransLogTrans> make(unsigned kind, const KT_String& name) {
    KTTL::KT_ListVal<KT_String> names;
    if (!names.append(KT_String(u"x"))) std::abort();
    KT_PathDef path;
    if (!path.append(KT_String(u"dir"))) std::abort();
    const KT_TransFileSet set(path, names);
    switch (kind) {
        case 0: {
            KT_FileReqTransParamsSetPerm p;
            p.set_lock_tmout(600);
            auto log = std::make_unique<KT_TransLogTransSetPerm>(name, set, p);
            log->set_fileop(KT_FILEOP_LOCK);
            return log;
        }
        case 1:
            return std::make_unique<KT_TransLogTransCrawl>(name, set, KT_FileReqTransParamsCrawl());
        default:
            return std::make_unique<KT_TransLogTransWatch>(name, KT_FileReqTransParamsWatch());
    }
}

// Asks what the worker asks of a journal of the kind.
void use(unsigned, KT_TransLogTrans& log) {
    if (auto* perm = dynamic_cast<KT_TransLogTransSetPerm*>(&log)) {
        (void)perm->lock_tmout();
        (void)perm->lock_type();
        (void)KT_TransLogTransSetPerm::split_tokens(perm->lock_tkn());
        (void)perm->proc_file(KT_FileData(KT_String(u"f"), false));
        (void)perm->set().list_files().list_count();
    } else if (auto* crawl = dynamic_cast<KT_TransLogTransCrawl*>(&log)) {
        (void)crawl->pop_unproc();
        (void)crawl->visited();
        (void)crawl->pages();
        (void)crawl->max_pages();
    } else if (auto* watch = dynamic_cast<KT_TransLogTransWatch*>(&log)) {
        if (watch->tm_poll() == 0) std::abort();
        (void)watch->email();
        (void)watch->use_pwd();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static journal_fuzz::KindsFuzz<kKinds, decltype(&make), decltype(&use)> fuzz(
        "misc-fuzz", u"tvx-0000000000000300.tmp", &make, &use);
    fuzz.run(data, size);
    return 0;
}
