// python3 -m http.server on 127.0.0.1 at a free port, serving a folder, for the tests of the
// windows that fetch pages (the URL picker and the dialogs that pick addresses with it). The
// server writes its log to a file; it is stopped when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/support/process_keeper.h"

extern char** environ;

namespace qt_test {

class PythonHttpServer {
public:
    explicit PythonHttpServer(const std::string& folder, const std::string& log) {
        std::vector<std::string> args = {"python3", "-u",        "-m",          "http.server", "0",
                                         "--bind",  "127.0.0.1", "--directory", folder};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A process group of its own, which ends with the test process however that ends.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawnp(&pid_, "python3", &actions, &attr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        lvtest::keep_group(pid_);
        // It prints "Serving HTTP on 127.0.0.1 port N (...)" once it listens. A loaded machine
        // can take well over fifteen seconds to start Python (seen in a full parallel run); a
        // server that ended is not waited for.
        const std::regex serving("port ([0-9]+)");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (pid_ != 0 && port_ == 0 && std::chrono::steady_clock::now() < deadline) {
            if (int status = 0; ::waitpid(pid_, &status, WNOHANG) == pid_) {
                lvtest::release_group(pid_);
                pid_ = 0;
                break;
            }
            std::smatch match;
            const std::string text = platform::read_file(log).value_or("");
            if (std::regex_search(text, match, serving))
                port_ = std::stoi(match[1].str());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~PythonHttpServer() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGTERM);
        lvtest::release_group(pid_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    PythonHttpServer(const PythonHttpServer&) = delete;
    PythonHttpServer& operator=(const PythonHttpServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace qt_test
