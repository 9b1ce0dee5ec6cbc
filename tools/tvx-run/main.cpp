// tvx-run: the transfer library without a user interface. It starts the library as the transfer
// client does (thread creation, the path table, the top-level object with its data sources and
// stored requests), runs each argument as one line of the command language, answers every
// question with its default, prints the library's errors, waits until the requests those lines
// made have ended and stops the library in order. Requests restored from the journals of an
// interrupted run resume and are waited for as well; a line that repeats one of them joins it
// (the run waits for the restored request instead of copying everything again).
//
//   tvx-run [--data DIR] [--requests DIR] [--install DIR] [--timeout SECONDS] [--verbose] LINE...
//
// --data is the user data folder (data-source file, definition files, program log, the stores of
// trusted server certificates and host keys "trusted-certs.bin" and "trusted-pks.bin"; default
// $XDG_DATA_HOME/tarvex or ~/.local/share/tarvex), --requests the journal folder (default
// DATA/requests), --install the installation data folder with the shipped defaults; --verbose
// copies the program log at its finest level to the standard error.
//
// Exit status: 0 when every line took effect and every request it made ended ready; 1 when one
// did not; 2 for a wrong call or a library that did not start; 3 when the requests had not ended
// after the time-out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "core/kt_thread.h"
#include "core/kt_utf8.h"
#include "datasources/kt_ds_tree.h"
#include "facade/kt_cmd_proc.h"
#include "facade/kt_tvx.h"
#include "net/kt_tls.h"
#include "requests/kt_file_req_info_man.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "ssh/kt_ssh_sess.h"

namespace {

struct Options {
    std::string data;
    std::string requests;
    std::string install;
    unsigned timeout_s = 600;
    bool verbose = false;
    std::vector<std::string> lines;
};

KT_String ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

std::string u8(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}

bool start_thread(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] { proc(arg); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void log_to_stderr(void*, KT_LOG_LEVEL level, const KT_String& line) {
    std::fprintf(stderr, "%s %s\n", u8(KT_String(KT_LogMan::log_level_str(level))).c_str(),
                 u8(line).c_str());
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "tvx-run: %s\nusage: tvx-run [--data DIR] [--requests DIR] [--install DIR] "
                 "[--timeout SECONDS] [--verbose] LINE...\n",
                 why);
    return 2;
}

std::string default_data() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/tarvex";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.local/share/tarvex";
}

// The shipped defaults: share/tarvex beside the program's folder (installed or in the build tree).
std::string default_install() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        const auto share = dir / "share" / "tarvex";
        if (std::filesystem::is_directory(share, ec)) return share.string();
    }
    return {};
}

bool parse(int argc, char** argv, Options& o, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string* target = nullptr;
        if (a == "--data") target = &o.data;
        if (a == "--requests") target = &o.requests;
        if (a == "--install") target = &o.install;
        if (target || a == "--timeout") {
            if (i + 1 == argc) {
                why = a + " needs a value";
                return false;
            }
            const std::string v = argv[++i];
            if (target) {
                *target = v;
            } else {
                char* end = nullptr;
                const unsigned long s = std::strtoul(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || s == 0 || s > 86400) {
                    why = "--timeout needs a number of seconds from 1 to 86400";
                    return false;
                }
                o.timeout_s = static_cast<unsigned>(s);
            }
            continue;
        }
        if (a == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            why = "unknown option " + a;
            return false;
        }
        o.lines.push_back(a);
    }
    if (o.lines.empty()) {
        why = "no command line given";
        return false;
    }
    if (o.data.empty()) o.data = default_data();
    if (o.requests.empty()) o.requests = o.data + "/requests";
    if (o.install.empty()) o.install = default_install();
    return true;
}

// Hands every message of the main informer to its processor, as the client's dispatch does,
// and prints the errors.
void pump(KT_Tvx& tvx) {
    while (KT_Msg* msg = tvx.informer().pop()) {
        if (const auto* err = dynamic_cast<const KT_MsgErrNtf*>(msg))
            std::fprintf(stderr, "tvx-run: %s\n", u8(err->msg()).c_str());
        (void)msg->process();
        KT_Informer::destroy(msg);
    }
}

// ---- the requests a run waits for
//
// A run waits for the requests its lines made and for the requests restored from the journals
// of an interrupted run, so that these run to their end too. A line whose request duplicates a
// restored or running one is cancelled by the queue in favour of that one: the run then waits
// for the one it joined.
class Waits : public KT_FileReqInfoNtfRecv {
public:
    explicit Waits(KT_Tvx& tvx) : tvx_(tvx) { (void)tvx_.man_info().reg(this); }
    ~Waits() override { (void)tvx_.man_info().unreg(this); }
    Waits(const Waits&) = delete;
    Waits& operator=(const Waits&) = delete;

    // The restored requests that resume now (the others, as the client's start does unasked,
    // are cancelled). Before the queue starts.
    void restored() {
        for (const KT_ReqAdded& row : tvx_.list_req_add()) {
            if (!row.trans || row.hidden || row.processed) continue;
            if (!row.resumable || !row.resume_default) {
                (void)tvx_.add_task(KT_FileReqTaskCancel(row.id, true, false));
                continue;
            }
            if (!row.suspended) waits_.push_back({.id = row.id});
        }
    }
    // The request of a line, by its label.
    void line(std::uint32_t label) { waits_.push_back({.label = label}); }

    // Whether every request waited for has ended; `ready` whether all ended ready.
    bool ended(bool& ready) {
        ready = true;
        bool all = true;
        for (Wait& w : waits_) {
            if (!follow(w)) all = false;
            ready = ready && w.last == KT_REQ_STAT_READY;
        }
        return all;
    }

    // What the requests were last seen as: a request may be added, end and go between two looks.
    void refresh() override {
        for (const auto& entry : tvx_.man_info().map()) req_ntf(entry.first, KT_REQ_NTF_CHANGED);
    }
    void req_ntf(std::uint32_t id, KT_REQ_NTF) override {
        if (const KT_FileReqInfo* at = tvx_.man_info().at(id))
            seen_[id] = Seen{.label = at->label(), .status = at->status(), .dupl_of = at->dupl_of()};
    }

private:
    struct Wait {
        std::uint32_t label = 0;  // a line's request until its id is known
        std::uint32_t id = 0;
        KT_REQ_STAT last = KT_REQ_STAT_QUEUED;
    };
    struct Seen {
        std::uint32_t label = 0;
        KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
        std::uint32_t dupl_of = 0;
    };
    static bool final(KT_REQ_STAT s) {
        return s == KT_REQ_STAT_READY || s == KT_REQ_STAT_ERROR || s == KT_REQ_STAT_CANCELLED;
    }
    // Whether the request has ended; a duplicate is followed to the request it joined.
    bool follow(Wait& w) {
        if (w.id == 0) {
            for (const auto& [id, seen] : seen_) {
                if (seen.label != w.label) continue;
                w.id = id;
                break;
            }
            if (w.id == 0) return false;
        }
        for (unsigned hops = 0; hops < 8; ++hops) {
            const auto it = seen_.find(w.id);
            if (it == seen_.end()) return false;
            w.last = it->second.status;
            if (w.last != KT_REQ_STAT_CANCELLED || it->second.dupl_of == 0) return final(w.last);
            w.id = it->second.dupl_of;
        }
        return false;
    }

    KT_Tvx& tvx_;
    std::vector<Wait> waits_;
    std::map<std::uint32_t, Seen> seen_;
};

bool prepare(const Options& o) {
    std::error_code ec;
    std::filesystem::create_directories(o.data, ec);
    std::filesystem::create_directories(o.requests, ec);
    const std::string tmp = std::filesystem::temp_directory_path(ec).string();
    // A first run starts with an empty data-source file: the tree makes its defaults.
    const std::filesystem::path ds = std::filesystem::path(o.data) / u8(KT_DsTree::kFileName);
    if (!std::filesystem::exists(ds, ec) && !std::filesystem::exists(o.data + "/Tarvex.DS", ec)) {
        if (std::FILE* f = std::fopen(ds.c_str(), "wx")) std::fclose(f);
    }
    return KT_File::set_path(KT_PATH_USER_DATA, ku(o.data)) &&
           KT_File::set_path(KT_PATH_LOG, ku(o.data)) &&
           KT_File::set_path(KT_PATH_TRUST_CERTS, ku(o.data + "/trusted-certs.bin")) &&
           KT_File::set_path(KT_PATH_TRUST_KEYS, ku(o.data + "/trusted-pks.bin")) &&
           KT_File::set_path(KT_PATH_REQUESTS, ku(o.requests)) &&
           KT_File::set_path(KT_PATH_INSTALL_DATA, ku(o.install)) &&
           KT_File::set_path(KT_PATH_TEMP, ku(tmp.empty() ? "/tmp" : tmp));
}

int run(const Options& o) {
    KT_Tvx tvx;
    if (!tvx.load_ds(nullptr)) {
        pump(tvx);
        std::fprintf(stderr, "tvx-run: the data sources of %s could not be loaded\n",
                     o.data.c_str());
        return 2;
    }
    std::atomic<bool> cancel{false};
    Waits waits(tvx);
    const bool loaded = tvx.load_req(cancel, nullptr) && tvx.init_req(cancel, nullptr);
    if (loaded) waits.restored();
    if (!loaded || !tvx.start()) {
        pump(tvx);
        std::fprintf(stderr, "tvx-run: request processing did not start\n");
        return 2;
    }
    KT_CmdProc proc(tvx);
    bool all_ok = true;
    for (const std::string& line : o.lines) {
        const bool ok = proc.run(ku(line));
        all_ok = all_ok && ok;
        if (proc.id_new() != 0) waits.line(proc.id_new());
        pump(tvx);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_s);
    bool ready = true;
    bool done = false;
    while (!(done = waits.ended(ready)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pump(tvx);
    }
    if (!done) std::fprintf(stderr, "tvx-run: the requests have not ended in time\n");
    (void)tvx.save();
    while (!tvx.stop()) {
        pump(tvx);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    pump(tvx);
    if (!done) return 3;
    return all_ok && ready ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string why;
    if (!parse(argc, argv, o, why)) return usage(why.c_str());
    KT_Tvx::set_impl(&start_thread);
    KT_Informer::set_interactive(false);
    if (o.verbose) {
        KT_LogMan::singleton().set_sink(&log_to_stderr, nullptr);
        KT_LogMan::singleton().set_log_level(KT_LOG_DEBUG);
    }
    if (!prepare(o)) return usage("the folders could not be set");
    if (!KT_Tvx::init(u"C.UTF-8", KT_String(KT_Tvx::kFtpSystDef))) {
        std::fprintf(stderr, "tvx-run: the library did not start\n");
        return 2;
    }
    // The servers the user chose to trust always: without a way to ask, an unknown one is
    // refused.
    if (!KT_SSLSessImpl::man_cert().load() || !KT_SshSess::man_key().load())
        std::fprintf(stderr, "tvx-run: the trusted servers of %s could not be read\n",
                     o.data.c_str());
    int status = 2;
    if (KT_TmpFileMan::singleton().init())
        status = run(o);
    else
        std::fprintf(stderr, "tvx-run: the journal folder %s cannot be used\n", o.requests.c_str());
    (void)kt_cleanup();
    return status;
}
