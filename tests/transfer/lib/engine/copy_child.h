// The copy child (copy_child_main.cpp) run and killed by the tests that restart a copy from the
// journal a killed process left.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_file.h"
#include "core/kt_trans_log_cp.h"
#include "requests/kt_trans_req_kinds.h"

namespace copy_child {

// Under ThreadSanitizer the child runs many times slower than the bandwidth limit assumes, so
// where it is killed is left to chance: the tests that kill it run in the plain build only.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kTimingHolds = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kTimingHolds = false;
#else
inline constexpr bool kTimingHolds = true;
#endif
#else
inline constexpr bool kTimingHolds = true;
#endif

// The file managers a restored copy request is bound to, by the identities its journal names.
class ManLookup : public KT_TransManLookup {
public:
    KT_FileReqMan* get_man(const KT_FileManId& id) override {
        for (auto& [known, man] : mans)
            if (known == id) return man;
        return nullptr;
    }
    std::vector<std::pair<KT_FileManId, KT_FileReqMan*>> mans;
};

// The identity the child gives its managers: "server" and "local".
inline KT_FileManId man_id(const char16_t* name) {
    return KT_FileManId(KT_DsId(1, KT_String(name), KT_String(), KT_String()), 1);
}

// The bytes a per-file sub-journal on disk says it has received: its stored length, or the sum
// over its fragments. Its file may be growing: the data area runs ahead of that record, and only
// the record says what a restart goes on from. -1 when the file holds no whole sub-journal (yet).
inline std::int64_t received(const std::filesystem::path& file) {
    KT_TransLogCp sub(nullptr, KT_File::from_native(file.string()));
    if (!sub.restore()) return -1;
    return sub.multi_frag() ? sub.frags().done_size() : sub.stored();
}

// For copy_child::killed: true once a sub-journal in `journals` (other than the copy journal)
// records at least `bytes` received, so that the kill leaves a download to go on with.
inline std::function<bool(const std::string&)> sub_journal_holds(std::filesystem::path journals,
                                                                 std::int64_t bytes) {
    return [journals = std::move(journals), bytes](const std::string& journal) {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(journals, ec))
            if (e.is_regular_file(ec) && e.path() != journal && received(e.path()) >= bytes)
                return true;
        return false;
    };
}

// Starts the copy child with its output on a pipe, waits until `reached` answers true and kills
// the child there. The child's journal, or "" with the reason.
inline std::string killed(const std::vector<std::string>& args, const std::string& password,
                          const std::function<bool(const std::string&)>& reached_fn,
                          std::string& why) {
    std::vector<std::string> argv_s = {TVX_COPY_CHILD};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string pass_env = "TVX_CHILD_PASSWORD=" + password;
    std::vector<char*> envp = {pass_env.data(), nullptr};
    int out[2];
    if (::pipe(out) != 0) {
        why = "no pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        why = "no fork";
        return {};
    }
    // The first line names the journal.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    std::string journal;
    if (line.rfind("journal ", 0) == 0) journal = line.substr(8);
    bool reached = false;
    for (int i = 0; i < 10000 && !journal.empty() && !reached; ++i) {
        reached = reached_fn(journal);
        int status = 0;
        if (!reached && ::waitpid(pid, &status, WNOHANG) == pid) {
            why = "the child ended before it was killed (status " + std::to_string(status) + ")";
            return {};
        }
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (journal.empty()) why = "the child named no journal: " + line;
    if (!reached) why = "the transfer never got far enough";
    return reached ? journal : std::string();
}

}  // namespace copy_child
