// Runs of real programs in the client's tests: the tarvex program (TARVEX_EXE, given by the
// build) and the helpers around it, each started without a shell and ended when the test leaves
// it running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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
// /dev/null; `quiet` sends its output there too. Open descriptors without FD_CLOEXEC are
// inherited. 0 when it did not start.
inline pid_t Spawn(std::vector<std::string> args, bool quiet) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One run of the real program.
class Client {
public:
    explicit Client(std::vector<std::string> args) {
        args.insert(args.begin(), TARVEX_EXE);
        pid_ = Spawn(std::move(args), true);
    }
    ~Client() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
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
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

}  // namespace tarvex_process
