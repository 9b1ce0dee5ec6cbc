// tvx-run: the transfer library without a user interface. It starts the library as the transfer
// client does (thread creation, the path table, the top-level object with its data sources and
// stored requests), runs each argument as one line of the command language, answers every
// question with its default (a login question with no: nobody is there to type another
// password), prints the library's errors, waits until the requests those lines
// made have ended and stops the library in order. Requests restored from the journals of an
// interrupted run resume and are waited for as well; a line that repeats one of them, or a copy
// of an earlier run that failed, joins it (the run waits for the restored request, which goes on
// from its journal, instead of copying everything again). A request that ended ready goes with
// its journal; one that failed keeps it for the next run.
//
//   tvx-run [--data DIR] [--requests DIR] [--install DIR] [--timeout SECONDS] [--verbose] LINE...
//
// --data is the user data folder (data-source file, definition files, program log, the stores of
// trusted server certificates and host keys "trusted-certs.bin" and "trusted-pks.bin"; default
// $XDG_DATA_HOME/tarvex or ~/.local/share/tarvex), --requests the journal folder (default
// DATA/requests), --install the installation data folder with the shipped defaults. The program
// log is written to DATA/tarvex.log.N at the client's usual level; --verbose copies it at its
// finest level to the standard error. A data folder without trust
// stores of its own uses the transfer client's ($XDG_DATA_HOME/Kestrum/Tarvex), so a server the
// user chose to trust always in the client is trusted here too.
//
// What it says, on the standard error: each request that did not end ready, with its line, its
// description and its reason; each request that ended ready but left entries not done (files
// skipped after their errors, say), with how many and the newest of them; each request of an
// earlier run that the start removed because a data source it uses no longer exists (the library's
// message, with its files gone); a summary at the end; while requests run on a terminal, their
// progress (bytes, rate, time left).
//
// One run at a time uses a data folder and a journal folder (an exclusive lock on each folder
// itself, so that nothing is left in them; the transfer client takes the same locks on its own
// folders, KT_FolderLocks): a second run would restore the first's running requests as interrupted
// ones and copy them again into the same data areas, and its start would clear temporary files and
// data sources the first still uses. A run that finds a folder in use says so and waits for it, up
// to its time-out.
//
// Exit status (kExit* below, listed by --help): 0 when every line took effect and every request
// it made ended ready with nothing left not done; 1 when one did not end ready; 2 for a wrong call
// or a library that did not start; 3 when the requests had not ended after the time-out; 4 when
// every request ended ready but one left entries not done: a script that goes on after a whole
// copy must not take a partial one for it, nor for a failure (whose journal stays to go on from).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_folder_locks.h"
#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "core/kt_speed.h"
#include "core/kt_thread.h"
#include "core/kt_utf8.h"
#include "engine/kt_grell.h"
#include "facade/kt_cmd_proc.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_req_info.h"
#include "model/kt_file_req_info_man.h"
#include "net/kt_thread_net.h"
#include "net/kt_tls.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "ssh/kt_ssh_sess.h"

namespace {

// The exit status.
constexpr int kExitOk = 0;       // every line took effect, every request ended ready
constexpr int kExitFailed = 1;   // a line was refused or a request did not end ready
constexpr int kExitUsage = 2;    // a wrong call, or the library did not start
constexpr int kExitTimeout = 3;  // the requests had not ended after the time-out
constexpr int kExitPartial = 4;  // every request ended ready, but one left entries not done

struct Options {
    std::string data;
    std::string requests;
    std::string install;
    unsigned timeout_s = 600;
    bool verbose = false;
    bool help = false;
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

constexpr const char* kUsage =
    "usage: tvx-run [--data DIR] [--requests DIR] [--install DIR] [--timeout SECONDS] "
    "[--verbose] LINE...\n";

int usage(const char* why) {
    std::fprintf(stderr, "tvx-run: %s\n%s", why, kUsage);
    return kExitUsage;
}

int help() {
    std::printf(
        "%s"
        "Runs each LINE as a command of the transfer client (CP, REG, UNREG, ...) and waits until\n"
        "the requests they made have ended. Questions get their default answer; a server whose\n"
        "certificate or host key is not trusted is refused.\n"
        "\n"
        "  --data DIR        user data folder (data sources, log, trusted servers)\n"
        "                    default $XDG_DATA_HOME/tarvex or ~/.local/share/tarvex\n"
        "  --requests DIR    journal folder of the requests (default DATA/requests)\n"
        "  --install DIR     installation data folder with the shipped defaults\n"
        "  --timeout SECONDS how long to wait for the requests (1 to 86400, default 600)\n"
        "  --verbose         copy the program log (DATA/tarvex.log.N) to the standard error\n"
        "  --help            show this text\n"
        "\n"
        "The trusted servers are DATA/trusted-certs.bin and DATA/trusted-pks.bin; without them\n"
        "those of the transfer client ($XDG_DATA_HOME/Kestrum/Tarvex): a server trusted always\n"
        "there is trusted here.\n"
        "\n"
        "The standard error gets each request that failed (its line, what it copies and why),\n"
        "each request that ended ready but skipped entries (how many, and the newest),\n"
        "each request of an earlier run removed at start because a data source it uses no\n"
        "longer exists, a summary, and the progress while requests run when it is a terminal.\n"
        "\n"
        "One run at a time uses a data folder and a journal folder: a run that finds one in use\n"
        "by another waits for it, up to its time-out.\n"
        "\n"
        "Exit status:\n"
        "  %d  every line took effect and every request ended ready, nothing skipped\n"
        "  %d  a line was refused or a request ended in error or was cancelled\n"
        "  %d  a wrong call, or the library or its folders could not be started\n"
        "  %d  the requests had not ended after the time-out, or the folders stayed in use\n"
        "  %d  every request ended ready, but one skipped entries (files it could not copy)\n",
        kUsage, kExitOk, kExitFailed, kExitUsage, kExitTimeout, kExitPartial);
    return kExitOk;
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
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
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
    // The restored requests waited for, as the report lists them: each id with line 0.
    std::vector<std::pair<std::uint32_t, unsigned>> restored_labels() const {
        std::vector<std::pair<std::uint32_t, unsigned>> out;
        for (const Wait& w : waits_)
            if (w.id != 0) out.emplace_back(w.id, 0);
        return out;
    }

    // Adds to the report's list each request a line joined (one restored from its journal, say,
    // which the line's own request was cancelled in favour of): the line's request is gone from
    // the list, and the work and its outcome are the joined one's. Listed as restored requests.
    void add_joined(std::vector<std::pair<std::uint32_t, unsigned>>& labels) const {
        for (const Wait& w : waits_) {
            if (w.label == 0 || w.id == 0 || w.id == w.first) continue;
            const auto listed = [&](const auto& entry) {
                return entry.second == 0 && entry.first == w.id;
            };
            if (std::ranges::none_of(labels, listed)) labels.emplace_back(w.id, 0);
        }
    }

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
            seen_[id] =
                Seen{.label = at->label(), .status = at->status(), .dupl_of = at->dupl_of()};
    }

private:
    struct Wait {
        std::uint32_t label = 0;  // a line's request until its id is known
        std::uint32_t id = 0;     // followed to the request it joined
        std::uint32_t first = 0;  // the line's own request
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
                w.id = w.first = id;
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

// ---- what the user is told: failures, the summary and the progress ----

// The request that does the work of `id`: a line's request cancelled as the duplicate of a
// restored one is followed to the request it joined.
std::uint32_t doing(KT_Tvx& tvx, std::uint32_t id) {
    for (unsigned hops = 0; hops < 8; ++hops) {
        const KT_FileReqInfo* info = tvx.man_info().at(id);
        if (!info || info->status() != KT_REQ_STAT_CANCELLED || info->dupl_of() == 0) break;
        id = info->dupl_of();
    }
    return id;
}

// The requests of the labels: each id with the line (1 for the first) that made its label; an
// entry of line 0 is a restored request's id. Each request once.
std::vector<std::pair<std::uint32_t, unsigned>> requests_of(
    KT_Tvx& tvx, const std::vector<std::pair<std::uint32_t, unsigned>>& labels) {
    std::vector<std::pair<std::uint32_t, unsigned>> out;
    std::set<std::uint32_t> listed;
    const auto add = [&](std::uint32_t id, unsigned line) {
        id = doing(tvx, id);
        if (listed.insert(id).second) out.emplace_back(id, line);
    };
    for (const auto& [label, line] : labels) {
        if (line == 0) {
            add(label, 0);
            continue;
        }
        KTTL::KT_ListVal<std::uint32_t> ids;
        if (!tvx.man_info().find_labels(label, ids)) continue;
        for (unsigned i = 0; i < ids.entries(); ++i) add(ids.at(i), line);
    }
    return out;
}

std::string size_text(std::int64_t bytes) {
    return u8(KT_TransSpeedMan::conv_b(static_cast<double>(bytes), false, true));
}

std::string time_text(std::int64_t seconds) {
    char buf[32];
    if (seconds >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return buf;
}

// The progress line of the running requests on a terminal: bytes (of the total when known), the
// rate over the last seconds and the time left. It also keeps the bytes each request reached,
// for the summary.
class Progress {
public:
    explicit Progress(bool shown) : shown_(shown) {}

    // Draws at most every half second; `last` draws the final state at once.
    void update(KT_Tvx& tvx, const std::vector<std::pair<std::uint32_t, unsigned>>& labels,
                bool last = false) {
        std::int64_t done = 0;
        std::int64_t total = 0;
        for (const auto& [id, line] : requests_of(tvx, labels)) {
            const KT_FileReqInfo* info = tvx.man_info().at(id);
            if (!info) continue;
            std::int64_t& reached = reached_[id];
            reached = std::max(reached, info->prog_done());
            done += reached;
            total = total < 0 || info->prog_total() < 0 ? -1 : total + info->prog_total();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ || (!last && now - last_ < std::chrono::milliseconds(500))) return;
        last_ = now;
        samples_.emplace_back(now, done);
        while (samples_.size() > 1 && now - samples_.front().first > std::chrono::seconds(5))
            samples_.pop_front();
        const double span = std::chrono::duration<double>(now - samples_.front().first).count();
        const double rate =
            span > 0 ? static_cast<double>(done - samples_.front().second) / span : 0;
        std::string text = size_text(done);
        if (total > 0)
            text += " of " + size_text(total) + " (" +
                    std::to_string(std::min<std::int64_t>(100, done * 100 / total)) + "%)";
        if (span > 0) text += ", " + u8(KT_TransSpeedMan::conv_b(rate, true, true));
        if (total > done && rate > 0)
            text += ", " + time_text(static_cast<std::int64_t>((total - done) / rate)) + " left";
        std::fprintf(stderr, "\rtvx-run: %s\033[K", text.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    // Takes the line away before anything else is printed.
    void clear() {
        if (drawn_) std::fprintf(stderr, "\r\033[K");
        drawn_ = false;
    }
    std::int64_t reached() const {
        std::int64_t sum = 0;
        for (const auto& [id, bytes] : reached_) sum += bytes;
        return sum;
    }

private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> samples_;
    std::map<std::uint32_t, std::int64_t> reached_;
};

// Each request that did not end ready, or ended ready with entries not done: its line, its
// request number, what it works on, and why; then the summary. A refusal the user can act on
// says how in its reason. The count of requests that ended ready with entries not done.
unsigned report_end(KT_Tvx& tvx, const std::vector<std::pair<std::uint32_t, unsigned>>& labels,
                    unsigned refused, const Progress& progress,
                    std::chrono::steady_clock::time_point started) {
    unsigned ready = 0;
    unsigned partial = 0;
    unsigned failed = 0;
    unsigned running = 0;
    for (const auto& [id, line] : requests_of(tvx, labels)) {
        const KT_FileReqInfo* info = tvx.man_info().at(id);
        if (!info) continue;
        const KT_REQ_STAT s = info->status();
        const std::string where =
            line == 0 ? "restored request" : "line " + std::to_string(line) + ": request";
        if (s == KT_REQ_STAT_READY) {
            ++ready;
            const std::uint32_t n = info->not_done();
            if (n == 0 && !(info->flags() & KT_REQ_INFO_SKIPPED)) continue;
            ++partial;
            const std::string count = n == 0   ? "entries"
                                      : n == 1 ? "1 entry"
                                               : std::to_string(n) + " entries";
            std::string why = u8(info->last_err());
            if (why.empty()) why = "no reason was given";
            std::fprintf(stderr, "tvx-run: %s %u ready, but %s skipped: %s\n  newest: %s\n",
                         where.c_str(), id, count.c_str(), u8(info->name_descr(false)).c_str(),
                         why.c_str());
            continue;
        }
        const bool ended = s == KT_REQ_STAT_ERROR || s == KT_REQ_STAT_CANCELLED;
        ++(ended ? failed : running);
        const char* word = s == KT_REQ_STAT_CANCELLED ? "cancelled"
                           : ended                    ? "failed"
                                                      : "has not ended";
        std::string why = u8(info->last_err());
        if (why.empty()) why = ended ? "no reason was given" : u8(KT_String(info->status_str()));
        std::fprintf(stderr, "tvx-run: %s %u %s: %s\n  reason: %s\n", where.c_str(), id, word,
                     u8(info->name_descr(false)).c_str(), why.c_str());
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string summary = std::to_string(ready + failed + running) +
                          " request(s): " + std::to_string(ready) + " ready";
    if (partial > 0) summary += " (" + std::to_string(partial) + " with entries skipped)";
    if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
    if (running > 0) summary += ", " + std::to_string(running) + " not ended";
    if (refused > 0) summary += "; " + std::to_string(refused) + " line(s) refused";
    if (progress.reached() > 0) summary += "; " + size_text(progress.reached());
    char took[32];
    std::snprintf(took, sizeof took, " in %.1f s", secs);
    std::fprintf(stderr, "tvx-run: %s%s\n", summary.c_str(), took);
    return partial;
}

// The requests that ended ready have done their work: they go now, with their journals (the
// queue is stopped at the end of a run, and a stopped queue only drops its requests, leaving
// their journals for the next start). Those that failed stay, journal and all, so that a later
// run of the same line takes them up; so do those that ended ready keeping the data of files
// they skipped after errors (a server that was lost), which a later run goes on from. Waits
// until they have gone, for a bounded time.
void remove_ready(KT_Tvx& tvx, const std::vector<std::pair<std::uint32_t, unsigned>>& labels) {
    std::vector<std::uint32_t> ready;
    for (const auto& [id, line] : requests_of(tvx, labels)) {
        const KT_FileReqInfo* info = tvx.man_info().at(id);
        if (!info || info->status() != KT_REQ_STAT_READY) continue;
        if (info->flags() & KT_REQ_INFO_RESUMES) continue;
        if (tvx.add_task(KT_FileReqTaskDelete(id, false, false))) ready.push_back(id);
    }
    // Their children (the folders of a tree) follow them out of the queue, each with its
    // journal: when no request is left in the list, the queue is waited for to empty too.
    const auto gone = [&] {
        return std::ranges::all_of(ready,
                                   [&](std::uint32_t id) { return !tvx.man_info().at(id); }) &&
               (!tvx.man_info().map().empty() || !tvx.contains_reqs());
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!gone() && std::chrono::steady_clock::now() < until) {
        (void)tvx.informer().wait_msg(200);
        pump(tvx);
    }
}

// A trust store of the data folder; without one of its own, the transfer client's, so that a
// server trusted always there is trusted here (and the refusal's advice holds).
std::string trust_store(const std::string& data, const char* name) {
    std::error_code ec;
    const std::filesystem::path own = std::filesystem::path(data) / name;
    if (std::filesystem::exists(own, ec)) return own.string();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path share = xdg && *xdg == '/' ? std::filesystem::path(xdg)
                                        : home && *home
                                            ? std::filesystem::path(home) / ".local/share"
                                            : std::filesystem::path();
    const std::filesystem::path client = share / "Kestrum" / "Tarvex" / name;
    if (!share.empty() && std::filesystem::exists(client, ec)) return client.string();
    return own.string();
}

// Waits until this run holds both folders, saying once that another run has them. False, with
// the reason on the standard error, when a folder cannot be locked or the time-out passed.
bool hold_folders(const Options& o, KT_FolderLocks& locks, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_s);
    bool said = false;
    for (;;) {
        std::string why;
        switch (locks.take({o.data, o.requests}, why)) {
            case KT_FolderLocks::Outcome::kHeld:
                return true;
            case KT_FolderLocks::Outcome::kFailed:
                std::fprintf(stderr, "tvx-run: the folders cannot be locked: %s\n", why.c_str());
                status = kExitUsage;
                return false;
            case KT_FolderLocks::Outcome::kBusy:
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr,
                         "tvx-run: nothing was done: the folders are still in use by another run "
                         "after %u s\n",
                         o.timeout_s);
            status = kExitTimeout;
            return false;
        }
        if (!said) {
            std::fprintf(stderr, "tvx-run: another run uses %s or %s; waiting for it to end\n",
                         o.data.c_str(), o.requests.c_str());
            said = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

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
           KT_File::set_path(KT_PATH_TRUST_CERTS, ku(trust_store(o.data, "trusted-certs.bin"))) &&
           KT_File::set_path(KT_PATH_TRUST_KEYS, ku(trust_store(o.data, "trusted-pks.bin"))) &&
           KT_File::set_path(KT_PATH_REQUESTS, ku(o.requests)) &&
           KT_File::set_path(KT_PATH_INSTALL_DATA, ku(o.install)) &&
           KT_File::set_path(KT_PATH_TEMP, ku(tmp.empty() ? "/tmp" : tmp));
}

int run(const Options& o) {
    KT_Tvx tvx;
    if (!tvx.load_ds(nullptr)) {
        pump(tvx);
        const KT_String why = tvx.load_ds_error();
        std::fprintf(stderr, "tvx-run: the data sources of %s could not be loaded%s%s\n",
                     o.data.c_str(), why.empty() ? "" : ": ", u8(why).c_str());
        return kExitUsage;
    }
    std::atomic<bool> cancel{false};
    Waits waits(tvx);
    const bool loaded = tvx.load_req(cancel, nullptr) && tvx.init_req(cancel, nullptr);
    if (loaded) waits.restored();
    if (!loaded || !tvx.start()) {
        pump(tvx);
        std::fprintf(stderr, "tvx-run: request processing did not start\n");
        return kExitUsage;
    }
    // The managers the restored requests hold join the data-source tree through messages: once
    // there, a line's password for their data source reaches them too, before they log in.
    pump(tvx);
    KT_CmdProc proc(tvx);
    const auto started = std::chrono::steady_clock::now();
    bool all_ok = true;
    // The label of each request with its line, and the lines refused, for the report; the
    // restored requests waited for count as line 0.
    std::vector<std::pair<std::uint32_t, unsigned>> lines_of = waits.restored_labels();
    unsigned refused = 0;
    for (unsigned i = 0; i < o.lines.size(); ++i) {
        const bool ok = proc.run(ku(o.lines[i]));
        all_ok = all_ok && ok;
        if (proc.id_new() != 0) waits.line(proc.id_new());
        if (proc.id_new() != 0) lines_of.emplace_back(proc.id_new(), i + 1);
        if (proc.id_new() == 0 && !ok) ++refused;
        pump(tvx);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_s);
    bool ready = true;
    bool done = false;
    const bool shown = ::isatty(STDERR_FILENO) == 1;
    Progress progress(shown);
    // Woken by each message of the library (a request's end is one), not by a clock; the
    // progress line is drawn again at least every half second.
    while (!(done = waits.ended(ready))) {
        waits.add_joined(lines_of);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        (void)tvx.informer().wait_msg(
            static_cast<unsigned>(std::min<std::int64_t>(left, shown ? 500 : 1000)));
        pump(tvx);
        progress.update(tvx, lines_of);
    }
    waits.add_joined(lines_of);
    progress.update(tvx, lines_of, true);
    progress.clear();
    if (!done) std::fprintf(stderr, "tvx-run: the requests have not ended in time\n");
    const unsigned partial = report_end(tvx, lines_of, refused, progress, started);
    if (done) remove_ready(tvx, lines_of);
    // The journals of the requests that stay (failed, or not ended) name their data sources: a
    // temporary one (a server named by its address on the command line) stays with them, so that
    // the next run can take them up. That start deletes those no request uses any more.
    if (!tvx.man_info().map().empty() || tvx.contains_reqs()) (void)tvx.set_deltemp(false);
    (void)tvx.save();
    // Each call waits for the library's threads to end, and returns as soon as they have.
    while (!tvx.stop(200)) pump(tvx);
    pump(tvx);
    if (!done) return kExitTimeout;
    if (!all_ok || !ready) return kExitFailed;
    return partial > 0 ? kExitPartial : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string why;
    if (!parse(argc, argv, o, why)) return usage(why.c_str());
    if (o.help) return help();
    KT_Tvx::set_impl(&start_thread);
    KT_Informer::set_interactive(false);
    // The program log (DATA/tarvex.log.N) at the client's usual level; --verbose copies it at
    // its finest to the standard error.
    KT_LogMan::singleton().set_log_level(KT_LOG_INFO);
    if (o.verbose) {
        KT_LogMan::singleton().set_sink(&log_to_stderr, nullptr);
        KT_LogMan::singleton().set_log_level(KT_LOG_DEBUG);
    }
    // No window shows a connection's log here: its lines are neither formatted nor queued
    // (with --verbose the program log still receives every protocol line).
    KT_ThreadNet::set_conn_log(false);
    // Nor the file managers' request lists: each file's copy steps are not announced.
    KT_FileReqMan::set_man_lists(false);
    // Nor the workers' status lines: a step's start and end are not sent to them.
    KT_Grell::set_step_status(false);
    if (!prepare(o)) return usage("the folders could not be set");
    KT_FolderLocks locks;
    int held_status = kExitUsage;
    if (!hold_folders(o, locks, held_status)) return held_status;
    if (!KT_Tvx::init(u"C.UTF-8", KT_String(KT_Tvx::kFtpSystDef))) {
        std::fprintf(stderr, "tvx-run: the library did not start\n");
        return kExitUsage;
    }
    // The servers the user chose to trust always: without a way to ask, an unknown one is
    // refused.
    if (!KT_SSLSessImpl::man_cert().load() || !KT_SshSess::man_key().load())
        std::fprintf(stderr, "tvx-run: the trusted servers of %s could not be read\n",
                     o.data.c_str());
    int status = kExitUsage;
    if (KT_TmpFileMan::singleton().init())
        status = run(o);
    else
        std::fprintf(stderr, "tvx-run: the journal folder %s cannot be used\n", o.requests.c_str());
    (void)kt_cleanup();
    return status;
}
