// Transfer journals read back from damaged or hostile files. The first byte picks what the rest
// is: 0 a whole journal file; 1 the records after a valid top-level head; 2 the records after a
// valid child head. A journal that restores must take a new record and a patch and read back with
// them; nothing outside the journal folder may be deleted, whatever its records name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/kt_file.h"
#include "journal_fuzz_util.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans.h"

namespace {

class Params : public KT_FileReqTransParams {
public:
    std::unique_ptr<KT_FileReqTransParams> clone() const override {
        return std::make_unique<Params>(*this);
    }
    std::uint32_t type() const override { return 17; }
};

class Log : public KT_TransLogTrans {
public:
    using KT_TransLogTrans::KT_TransLogTrans;
    std::uint8_t type() const override { return KT_LOG_DEL; }
    Params params;

protected:
    KT_FileReqTransParams* params_impl() override { return &params; }
};

struct Env {
    std::filesystem::path top;
    std::filesystem::path folder;
    std::filesystem::path precious;
    KT_String name;
    std::string prefix[3];
};

using journal_fuzz::read_file;
using journal_fuzz::write_file;

Env& env() {
    static Env e = [] {
        Env made;
        std::string pattern = (std::filesystem::temp_directory_path() / "journal-fuzz-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        made.top = pattern;
        made.folder = made.top / "requests";
        made.precious = made.top / "precious";
        write_file(made.precious, "user data");
        if (!KT_File::set_path(KT_PATH_REQUESTS, KT_File::from_native(made.folder.string())) ||
            !KT_TmpFileMan::singleton().init())
            std::abort();
        made.name = KT_TmpFileMan::singleton().str_path_log() + u"tvx-0000000000000100.tmp";
        for (int mode = 1; mode <= 2; ++mode) {
            Log log(made.name);
            if (mode == 2) log.init_link(3, KT_TmpFileMan::singleton().str_path_log() + u"parent");
            if (!log.create()) std::abort();
            log.close();
            made.prefix[mode] = read_file(KT_File::native(made.name));
        }
        return made;
    }();
    return e;
}

KT_TransLogFileGrpFop probe() {
    KT_TransLogFileGrpFop f;
    f.path.clear(false);
    if (!f.path.append(u"fuzz-probe")) std::abort();
    f.state = KT_FOP_DONE;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Env& e = env();
    const unsigned mode = data[0] % 3;
    std::string bytes = e.prefix[mode];
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    write_file(KT_File::native(e.name), bytes);

    Log log(e.name);
    std::uint8_t type = 0;
    Log header(e.name);
    const bool header_ok = header.restore(&type);
    if (log.restore()) {
        if (!header_ok || type != KT_LOG_DEL) std::abort();
        const unsigned fops = log.fop_count();
        const unsigned msgs = log.msg_count();
        bool had_probe = false;
        log.status(probe().path, nullptr, nullptr, &had_probe);
        if (!log.set_status(probe(), nullptr) || !log.add_msg(u"fuzz", KT_LOG_MSG_OTHER, false) ||
            !log.set_req_status(KT_REQ_STAT_RUNNING))
            std::abort();
        log.close();
        Log again(e.name);
        if (!again.restore() || again.fop_count() != fops + (had_probe ? 0 : 1) ||
            again.msg_count() < msgs || again.req_status() != KT_REQ_STAT_RUNNING)
            std::abort();
        // Sub-journals named inside the folder may go (a failure there is allowed); the file
        // outside must stay.
        if (!again.del_sublogs(nullptr)) {
        }
    }
    if (read_file(e.precious) != "user data") std::abort();
    return 0;
}
