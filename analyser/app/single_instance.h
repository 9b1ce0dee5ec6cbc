// SingleInstance: one running copy of the analyser per user. The first copy holds an exclusive
// lock (flock) on "instance.lock" in the instance folder for its whole life and listens on the
// Unix socket "instance.sock" beside it; a later copy cannot take the lock, asks the running copy
// over the socket to come to the front, and ends.
//
// The folder is "$XDG_RUNTIME_DIR/logvane2006" (without a runtime folder "/tmp/logvane2006-<uid>"),
// made 0700 and refused unless it is a real folder of this user that no one else may enter, so no
// other user can take the lock, plant the socket or talk to it; the copy also checks the peer's
// user id of every connection. A copy that crashed leaves nothing that blocks the next start: the
// kernel releases its lock with its process, and the socket file it left is replaced by the copy
// that takes the lock next.
//
// No Qt: the program watches ListeningSocket() on its event loop and calls TakeMessage.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class SingleInstance {
public:
    enum class Start {
        First,           // this copy holds the lock and listens
        AlreadyRunning,  // another copy holds the lock
        Failed,          // the folder or the lock could not be used (see Problem)
    };

    // What a later copy sends: come to the front.
    static constexpr std::string_view kActivate = "activate";

    explicit SingleInstance(std::string folder = DefaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and, once taken, listens on the socket. A second call answers as the first.
    [[nodiscard]] Start Acquire();
    // The listening socket (non-blocking); -1 unless Acquire answered First.
    [[nodiscard]] int ListeningSocket() const { return listen_fd_; }
    // Accepts one waiting connection and reads its message (at most 64 bytes, up to the first
    // line break); nullopt when none is waiting, it says nothing within a moment, or it comes from
    // another user.
    [[nodiscard]] std::optional<std::string> TakeMessage();
    // Why Acquire answered Failed ("" otherwise).
    [[nodiscard]] const std::string& Problem() const { return problem_; }

    // Sends message to the copy that listens in folder; false when none answers.
    [[nodiscard]] static bool Tell(const std::string& folder, std::string_view message);
    // "$XDG_RUNTIME_DIR/logvane2006", or "/tmp/logvane2006-<uid>" without a runtime folder.
    [[nodiscard]] static std::string DefaultFolder();
    [[nodiscard]] const std::string& Folder() const { return folder_; }

private:
    [[nodiscard]] bool PrepareFolder();
    [[nodiscard]] Start Fail(std::string problem);
    [[nodiscard]] bool Listen();

    std::string folder_;
    std::string problem_;
    std::optional<Start> start_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
};
