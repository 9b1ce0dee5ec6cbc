// One running client per user. Every starting process takes an exclusive lock on
// "instance.lock" in the user's private runtime folder of the client (the folder of the
// remote-control socket, mode 0700) and reads the state file beside it. The process that finds
// no live instance there becomes the running instance: it writes its own state and keeps the
// lock through its whole start-up, so a process started meanwhile waits until it is ready. Any
// other process is a second instance: it hands its command line to the running one over the
// remote-control socket and ends.
//
// State file "instance.state" (mode 0600, replaced whole): lines "pid=", "dispatch=", "ready="
// (start-up finished), "rctrl=" (the remote-control server listens) and "closing=" (the exit
// sequence began), each 0 or 1 but pid. A state whose process is gone, is not this program or
// runs as another user counts as no instance.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvex {

struct InstanceState {
    pid_t pid = 0;
    bool dispatch = false;
    bool ready = false;
    bool rctrl = false;
    bool closing = false;

    friend bool operator==(const InstanceState&, const InstanceState&) = default;
};

// The text of the state file, and back (nullopt for anything damaged or over 4 KiB).
[[nodiscard]] std::string FormatInstanceState(const InstanceState& state);
[[nodiscard]] std::optional<InstanceState> ParseInstanceState(std::string_view text);

// Whether the process is alive, runs the same program file as this process and belongs to this
// user: only such a process may be signalled or waited for.
[[nodiscard]] bool IsOwnProgram(pid_t pid);

// Hands a command line to the running instance over this user's remote-control socket and waits
// for its confirmation (up to 10 s). An empty line is not sent, unless `empty_too` (a second
// start without a line: the running instance then only brings its window forward). False when
// it could not be delivered; callers that follow the design ignore that.
bool ForwardCommandLine(const std::string& line, bool empty_too = false);

class InstanceControl {
public:
    enum class Outcome {
        Running,  // this process is the running instance (the lock is held)
        Second,   // another instance runs (the lock is held; its state in other())
        Failed,   // the folder or the lock could not be had
    };

    // How a starting process treats an instance that is there.
    struct Policy {
        // Passes over a live, not closing instance before this process settles for being second.
        int retries = 10;
        std::chrono::milliseconds pause{100};
        // A dispatch instance that has not gone this long after the start is ended by a signal.
        std::chrono::milliseconds dispatch_grace{10000};
        // After that signal, how long the process may take to go.
        std::chrono::milliseconds kill_grace{5000};
        // Whether a normal start replaces a dispatch instance. A start that brings a line to
        // run (a copy the analyser asks for) hands it to the dispatch instance instead, as to
        // any running instance: the requests stay with the one process that runs them.
        bool replace_dispatch = true;
    };

    InstanceControl() = default;
    // Releases the lock.
    ~InstanceControl();
    InstanceControl(const InstanceControl&) = delete;
    InstanceControl& operator=(const InstanceControl&) = delete;

    // The private folder of lock, state and socket; made (0700) when missing. Empty when it
    // cannot be made or is not a private folder of this user.
    [[nodiscard]] static std::filesystem::path Folder();

    // Decides the role of this process. A normal start (`dispatch` false) beside a dispatch
    // instance, when the policy lets it replace that one, asks it to quit through `send_quit`
    // (once), waits while it closes and, when it is still there after the grace time, ends it
    // with SIGTERM (only when IsOwnProgram).
    Outcome Decide(bool dispatch, const std::function<void()>& send_quit, const Policy& policy);
    Outcome Decide(bool dispatch, const std::function<void()>& send_quit) {
        return Decide(dispatch, send_quit, Policy{});
    }

    // The other instance's state after Outcome::Second.
    const InstanceState& other() const { return other_; }
    // This instance's state (after Outcome::Running).
    const InstanceState& own() const { return own_; }

    // Updates this instance's state file; false when it could not be written.
    bool SetReady(bool rctrl);
    bool SetClosing();
    // Lets waiting processes in (the state file stays).
    void Release();
    // Removes the state file when it is still this process's (at the end of the program).
    void Remove();

private:
    bool Lock();
    std::optional<InstanceState> ReadState() const;
    bool WriteState(const InstanceState& state) const;

    std::filesystem::path folder_;
    int fd_ = -1;
    InstanceState own_;
    InstanceState other_;
};

}  // namespace tarvex
