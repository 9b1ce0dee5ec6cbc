// The journals of the rename, delete and make-directory requests read back from damaged or
// hostile files. The first byte picks the kind (rename, delete, make directory) and what the rest
// is: the whole file, or the bytes after a valid head of that kind. A journal that restores must
// answer its accessors, take a record and read back again with it; nothing outside the journal
// folder may be deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "journal_fuzz_env.h"
#include "requests/kt_trans_log_trans_mkdir.h"
#include "requests/kt_trans_log_trans_ren.h"
#include "requests/kt_trans_log_trans_rm.h"

namespace {

constexpr unsigned kKinds = 3;

std::unique_ptr<KT_TransLogTrans> make(unsigned kind, const KT_String& name) {
    KTTL::KT_ListVal<KT_String> names;
    if (!names.append(KT_String(u"x"))) std::abort();
    KT_PathDef path;
    if (!path.append(KT_String(u"dir"))) std::abort();
    const KT_TransFileSet set(path, names);
    switch (kind) {
        case 0:
            return std::make_unique<KT_TransLogTransRen>(name, set, set,
                                                         KT_FileReqTransParamsRen());
        case 1:
            return std::make_unique<KT_TransLogTransRm>(name, set, KT_FileReqTransParamsRm());
        default:
            return std::make_unique<KT_TransLogTransMkdir>(name, path,
                                                           KT_FileReqTransParamsMkdir());
    }
}

// Asks what the worker asks of a journal of the kind.
void use(unsigned kind, KT_TransLogTrans& log) {
    KTTL::KT_ListVal<KT_String> names;
    if (auto* ren = dynamic_cast<KT_TransLogTransRen*>(&log)) {
        (void)ren->files_ren_src(names);
        (void)ren->files_ren_dst(names);
        (void)ren->conv();
        (void)ren->dfnm().get_dst(KT_String(u"Name"), kind == 0);
    } else if (auto* rm = dynamic_cast<KT_TransLogTransRm*>(&log)) {
        (void)rm->files_rm(names);
        (void)rm->del_at_once();
    } else if (auto* mk = dynamic_cast<KT_TransLogTransMkdir*>(&log)) {
        (void)mk->path();
        (void)mk->crparent();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static journal_fuzz::KindsFuzz<kKinds, decltype(&make), decltype(&use)> fuzz(
        "fops-fuzz", u"tvx-0000000000000200.tmp", &make, &use);
    fuzz.run(data, size);
    return 0;
}
