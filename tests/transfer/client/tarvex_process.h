// Runs of real programs in the client's tests: the tarvex program (TARVEX_EXE, given by the
// build) and the helpers around it (Xvfb, the analyser), each started without a shell in a process
// group of its own that the process keeper ends with the test, however the test ends; a test that
// ends a run itself releases it (Release).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_keeper.h"

namespace tarvex_process {

// Polls the condition until it holds (true) or the limit has passed (false).
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts the program (argv[0], a path) with the test's environment and its standard input from
// /dev/null; `quiet` sends its output there too, or into the file `output` when one is named.
// Open descriptors without FD_CLOEXEC are inherited. 0 when it did not start. The program and
// whatever it starts are in a new process group that the keeper holds.
inline pid_t Spawn(std::vector<std::string> args, bool quiet, const std::string& output = {}) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const pid_t pid = lvtest::spawn_kept(argv.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid > 0 ? pid : 0;
}

// Ends a run of Spawn that is still going, with what it started, and reaps it.
inline void End(pid_t pid, int signal) {
    if (pid <= 0) return;
    ::kill(-pid, signal);
    ::waitpid(pid, nullptr, 0);
    lvtest::release_group(pid);
}

// One run of the real program; its output is dropped, or kept in the file `output` for the
// test to show when the run goes wrong.
class Client {
public:
    explicit Client(std::vector<std::string> args, std::string output = {})
        : output_(std::move(output)) {
        args.insert(args.begin(), TARVEX_EXE);
        pid_ = Spawn(std::move(args), true, output_);
    }
    ~Client() {
        if (!status_) End(pid_, SIGKILL);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // The exit status once the process ended within the limit; nullopt while it runs.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        (void)WaitFor([this] { return Ended(); }, limit);
        return status_;
    }
    bool Ended() {
        if (status_) return true;
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        lvtest::release_group(pid_);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    // How the run stands, for a failure's message: running or its exit status, then what it
    // wrote when its output was kept.
    std::string Report() {
        std::string text = Ended() ? "the client ended with status " + std::to_string(*status_)
                                   : std::string("the client still runs");
        if (!output_.empty()) {
            std::string written;
            if (FILE* file = std::fopen(output_.c_str(), "rb")) {
                char block[4096];
                for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
                    written.append(block, n);
                std::fclose(file);
            }
            text += "; its output:\n" + written;
        }
        return text;
    }

private:
    pid_t pid_ = 0;
    std::string output_;
    std::optional<int> status_;
};

}  // namespace tarvex_process
