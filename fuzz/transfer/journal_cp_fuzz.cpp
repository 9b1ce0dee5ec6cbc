// Copy journals, their copy records and per-file sub-journals read back from damaged or hostile
// files. The first byte picks what the rest is: 0 a whole copy journal; 1 the records after a
// valid copy journal body; 2 a whole sub-journal; 3 the data area after a valid multi-part
// sub-journal body (fragment blocks). A copy journal that restores must take a new record and a
// progress patch and read back with them; a sub-journal that restores must take the next
// fragment's bytes. Nothing outside the journal folder may be deleted, whatever the files name.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "core/kt_file.h"
#include "journal_fuzz_env.h"
#include "core/kt_trans_log_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans_cp.h"

namespace {

struct Env {
    std::filesystem::path precious;
    KT_String journal;
    KT_String sub;
    std::string prefix_journal;
    std::string prefix_sub;
};

using journal_fuzz::read_file;
using journal_fuzz::write_file;

KT_PathDefDir path_of(std::initializer_list<const char16_t*> names, bool dir) {
    KT_PathDef p;
    for (const char16_t* n : names)
        if (!p.append(n)) std::abort();
    return KT_PathDefDir(p, dir);
}

KT_TransFileSet set_of(const KT_PathDefDir& dir, const char16_t* file) {
    KT_TransFileSet s;
    s.set_path(dir.def());
    if (file && !s.add(file)) std::abort();
    return s;
}

KT_TransLogTransCp make_journal(const KT_String& name) {
    return KT_TransLogTransCp(name, set_of(path_of({u"/", u"srv"}, true), u"a"),
                              set_of(path_of({u"/", u"home"}, true), nullptr),
                              KT_FileReqTransParamsCp());
}

Env& env() {
    static Env e = [] {
        Env made;
        const std::filesystem::path& top = fuzz_temp::folder("journal-cp-fuzz");
        made.precious = top / "precious";
        write_file(made.precious, "user data");
        if (!KT_File::set_path(KT_PATH_REQUESTS, KT_File::from_native((top / "requests").string())) ||
            !KT_TmpFileMan::singleton().init())
            std::abort();
        const KT_String& folder = KT_TmpFileMan::singleton().str_path_log();
        made.journal = folder + u"tvx-0000000000000100.tmp";
        made.sub = folder + u"tvx-0000000000000101.tmp";
        {
            KT_TransLogTransCp log = make_journal(made.journal);
            if (!log.create()) std::abort();
            log.close();
        }
        made.prefix_journal = read_file(KT_File::native(made.journal));
        {
            KT_FileDataExt src(u"a", KT_String(), 64, KT_String(), KT_String(), KT_String(),
                               KT_Time(), KT_String(), KT_String());
            src.set_flags(KT_FD_SZ_EXACT);
            KT_TransLogCp sub(nullptr, u"/srv/a", src, path_of({u"/", u"srv", u"a"}, false),
                              path_of({u"/", u"home", u"a"}, false));
            if (!sub.set_file_name(made.sub)) std::abort();
            sub.set_mode_flags(true, KT_TRANS_BINARY, true, KT_TRANS_BINARY);
            if (!sub.create()) std::abort();
        }
        made.prefix_sub = read_file(KT_File::native(made.sub));
        return made;
    }();
    return e;
}

void journal_case(Env& e) {
    KT_TransLogTransCp log = make_journal(e.journal);
    if (!log.restore()) return;
    const KT_PathDefDir probe_path = path_of({u"/", u"srv", u"fuzz-probe"}, false);
    const unsigned records = log.cp_count();
    KT_TransLogFileGrpFopCp got;
    const bool had = log.record(probe_path, got);
    // The probe goes where the accessors look: a journal read back waiting, or done, shows the
    // records of its last working phase.
    KT_TransLogFileGrpFopCp probe(log.rec_phase());
    probe.path_src = probe_path;
    probe.path_dst = path_of({u"/", u"home", u"fuzz-probe"}, false);
    probe.status = KT_CP_DONE;
    std::uint32_t seq = 0;
    if (!log.set_status(probe, &seq) || !log.update_prog(probe_path, 50, 5, 10)) std::abort();
    log.close();
    KT_TransLogTransCp again = make_journal(e.journal);
    if (!again.restore() || again.cp_count() != records + (had ? 0 : 1) ||
        !again.record(probe_path, got) || got.status != KT_CP_DONE || got.transferred != 5 ||
        got.seq != seq)
        std::abort();
    (void)again.next_phase();
    // Subordinate journals named inside the folder may go (a failure there is allowed); the
    // file outside must stay.
    (void)again.del_sublogs(nullptr);
}

void sub_case() {
    Env& e = env();
    KT_TransLogCp sub(nullptr, e.sub);
    if (!sub.restore()) return;
    (void)sub.size();
    KT_FileFrag* frag = nullptr;
    if (sub.multi_frag() && sub.frags().next(frag) && frag && frag->end > frag->pos) {
        const std::int64_t before = frag->pos;
        // A block that cannot be placed (far beyond any file) may fail; a placed one takes it.
        if (sub.write_frag_data(*frag, "z", 1) && frag->pos != before + 1) std::abort();
    }
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out >= 0) {
        (void)sub.extract_frags(out, 0, nullptr);
        ::close(out);
    }
    (void)sub.set_state(KT_TransLogCp::kComplete);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Env& e = env();
    const unsigned mode = data[0] % 4;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (mode) {
        case 0:
            write_file(KT_File::native(e.journal), rest);
            journal_case(e);
            break;
        case 1:
            write_file(KT_File::native(e.journal), e.prefix_journal + rest);
            journal_case(e);
            break;
        case 2:
            write_file(KT_File::native(e.sub), rest);
            sub_case();
            break;
        default:
            write_file(KT_File::native(e.sub), e.prefix_sub + rest);
            sub_case();
            break;
    }
    if (read_file(e.precious) != "user data") std::abort();
    return 0;
}
