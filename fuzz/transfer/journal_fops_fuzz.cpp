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

#include "core/kt_file.h"
#include "journal_fuzz_env.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_log_trans_mkdir.h"
#include "requests/kt_trans_log_trans_ren.h"
#include "requests/kt_trans_log_trans_rm.h"

namespace {

using journal_fuzz::read_file;
using journal_fuzz::write_file;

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

struct Env : journal_fuzz::Folders {
    KT_String name;
    std::string head[kKinds];
};

Env& env() {
    static Env e = [] {
        Env made;
        static_cast<journal_fuzz::Folders&>(made) = journal_fuzz::make_folders("fops-fuzz");
        made.name = KT_TmpFileMan::singleton().str_path_log() + u"tvx-0000000000000200.tmp";
        for (unsigned kind = 0; kind < kKinds; ++kind) {
            auto log = make(kind, made.name);
            if (!log->create()) std::abort();
            log->close();
            made.head[kind] = read_file(KT_File::native(made.name));
        }
        return made;
    }();
    return e;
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
    if (size == 0) return 0;
    Env& e = env();
    const unsigned kind = data[0] % kKinds;
    const bool whole = (data[0] / kKinds) % 2 == 0;
    std::string bytes = whole ? std::string() : e.head[kind];
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    write_file(KT_File::native(e.name), bytes);
    {
        auto log = make(kind, e.name);
        if (log->restore()) {
            use(kind, *log);
            KT_TransLogFileGrpFop rec;
            if (!rec.path.append(KT_String(u"fuzz-probe"))) std::abort();
            rec.state = KT_FOP_DONE;
            if (log->set_status(rec, nullptr)) {
                log->close();
                auto again = make(kind, e.name);
                // What restored once, with one record more, restores again.
                if (!again->restore()) std::abort();
                if (again->status(rec.path, nullptr, nullptr, nullptr) != KT_FOP_DONE) std::abort();
            }
        }
    }
    if (read_file(e.precious) != "user data") std::abort();
    return 0;
}
