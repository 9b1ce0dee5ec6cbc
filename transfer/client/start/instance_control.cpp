/*
 * Settles which process is the user's running instance, by a lock file and a small state file in a
 * private folder. Decide takes the lock, judges the recorded state, and then claims the place,
 * reports the other instance, or lets go and tries again. It returns Running and Second with the
 * lock still held, and other starts block until Release or the destructor frees it. SetReady and
 * SetClosing rewrite the claimed state, and Remove deletes it at the end, so they belong after
 * Decide.
 */
#include "transfer/client/start/instance_control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/kt_file.h"
#include "facade/kt_tvx_host.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"

namespace tarvex {
namespace instance_control {

constexpr std::size_t kMaxStateBytes = 4096;

// Leaves flag as it was when the value is refused.
bool ReadFlag(std::string_view value, bool& flag) {
    if (value != "0" && value != "1") return false;
    flag = value == "1";
    return true;
}

// The program file of a process, without the mark the kernel adds once it was replaced.
std::string ExePath(const std::string& proc_link) {
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink(proc_link, ec).string();
    if (ec) return {};
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted))
        exe.resize(exe.size() - kDeleted.size());
    return exe;
}

}  // namespace instance_control

std::string FormatInstanceState(const InstanceState& state) {
    std::ostringstream out;
    out << "pid=" << state.pid << "\ndispatch=" << int(state.dispatch)
        << "\nready=" << int(state.ready) << "\nrctrl=" << int(state.rctrl)
        << "\nclosing=" << int(state.closing) << '\n';
    return out.str();
}

std::optional<InstanceState> ParseInstanceState(std::string_view text) {
    if (text.size() > instance_control::kMaxStateBytes) return std::nullopt;
    InstanceState state;
    bool have_pid = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The rest after the line feed; a last line without one leaves nothing and ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        bool ok = true;
        if (key == "pid") {
            long pid = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), pid);
            // from_chars stops at the first character that is no digit, so "12x" is caught by the
            // ptr test. The upper limit is the largest 32-bit signed number, which keeps the cast
            // below from changing an accepted value.
            ok = ec == std::errc{} && ptr == value.data() + value.size() && pid > 0 &&
                 pid <= 0x7fffffffL;
            state.pid = static_cast<pid_t>(pid);
            have_pid = ok;
        } else if (key == "dispatch") {
            ok = instance_control::ReadFlag(value, state.dispatch);
        } else if (key == "ready") {
            ok = instance_control::ReadFlag(value, state.ready);
        } else if (key == "rctrl") {
            ok = instance_control::ReadFlag(value, state.rctrl);
        } else if (key == "closing") {
            ok = instance_control::ReadFlag(value, state.closing);
        }
        // An unknown key leaves ok true and is skipped, while a bad value of a known key refuses
        // the whole text.
        if (!ok) return std::nullopt;
    }
    if (!have_pid) return std::nullopt;
    return state;
}

bool IsOwnProgram(pid_t pid) {
    // Signal 0 only tests that the process exists and may be signalled. Numbers of 0 and below
    // address process groups, so they are refused first.
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat info {};
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid()) return false;
    const std::string exe = instance_control::ExePath(proc + "/exe");
    // The mark is cut on both sides, so an instance whose program file was replaced while it ran
    // still matches a new start from the same path.
    return !exe.empty() && exe == instance_control::ExePath("/proc/self/exe");
}

bool ForwardCommandLine(const std::string& line, bool empty_too) {
    // Nothing to send counts as success.
    if (line.empty() && !empty_too) return true;
    return KT_TvxHost::send_remote_command(KT_File::from_native(line));
}

InstanceControl::~InstanceControl() {
    Release();
}

std::filesystem::path InstanceControl::Folder() {
    // The remote-control socket's folder: one private place for everything instances share.
    const std::filesystem::path socket = KT_File::native(KT_TvxHost::remote_ctrl_path());
    const std::filesystem::path folder = socket.parent_path();
    const std::filesystem::path parent = folder.parent_path();
    // Without a runtime folder the fallback below /tmp must be ours as well.
    if (parent.filename().string().starts_with("tarvex-")) {
        (void)::mkdir(parent.c_str(), 0700);
        // The result of mkdir can be ignored, because this check decides for a new and an existing
        // folder alike.
        if (!platform::is_private_folder(parent)) return {};
    }
    // An existing folder is fine here, but its owner and mode are unknown until the check that
    // follows.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!platform::is_private_folder(folder)) return {};
    return folder;
}

bool InstanceControl::Lock() {
    if (fd_ >= 0) return true;
    // O_NOFOLLOW refuses a symbolic link under this name. O_CLOEXEC matters because flock belongs
    // to the open file: a program started from here would inherit it and keep the lock held after
    // this process ended.
    fd_ = ::open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0) return false;
    int rc = 0;
    do {
        // Blocks until the holder lets go; a signal only repeats the wait.
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    ::close(fd_);
    fd_ = -1;
    return false;
}

// May be called without the lock held. The lock file itself stays: if it were deleted, one process
// could hold the old file while another locked a new one of the same name.
void InstanceControl::Release() {
    if (fd_ < 0) return;
    (void)::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

std::optional<InstanceState> InstanceControl::ReadState() const {
    std::ifstream in(folder_ / "instance.state", std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than allowed, so that an oversized file is refused by the parser and not
    // silently cut to a valid length.
    std::string text(instance_control::kMaxStateBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseInstanceState(text);
}

bool InstanceControl::WriteState(const InstanceState& state) const {
    const std::filesystem::path file = folder_ / "instance.state";
    // A file left by someone else's tools keeps its mode when replaced: make it private again.
    return platform::write_file_atomic(file, FormatInstanceState(state),
                                       platform::FileAccess::kPrivate) &&
           ::chmod(file.c_str(), 0600) == 0;
}

InstanceControl::Outcome InstanceControl::Decide(bool dispatch,
                                                 const std::function<void()>& send_quit,
                                                 const Policy& policy) {
    folder_ = Folder();
    if (folder_.empty()) return Outcome::Failed;
    const auto start = std::chrono::steady_clock::now();
    int retries = policy.retries;
    bool quit_sent = false;
    std::optional<std::chrono::steady_clock::time_point> killed_at;
    for (;;) {
        if (!Lock()) return Outcome::Failed;
        const std::optional<InstanceState> state = ReadState();
        // The place is free when no valid state is stored, when its pid is this process's own
        // (perhaps left by an ended process that had the same number), or when that process is
        // gone or runs another program.
        if (!state || state->pid == ::getpid() || !IsOwnProgram(state->pid)) {
            own_ = InstanceState{.pid = ::getpid(), .dispatch = dispatch};
            if (!WriteState(own_)) {
                Release();
                return Outcome::Failed;
            }
            return Outcome::Running;
        }
        other_ = *state;
        // A closing instance is waited for without using up a retry.
        bool wait = other_.closing;
        if (!wait && retries > 0) {
            --retries;
            wait = true;
        }
        if (!wait && !dispatch && other_.dispatch && policy.replace_dispatch) {
            // A normal start replaces a dispatch instance: first asked, then ended.
            const auto now = std::chrono::steady_clock::now();
            // Reached only once the retries are used up. The lock is released first, so other
            // starts are not blocked while send_quit runs.
            if (!quit_sent) {
                Release();
                if (send_quit) send_quit();
                quit_sent = true;
                wait = true;
            } else if (!killed_at && now - start >= policy.dispatch_grace) {
                // The pid was checked again in this round, under the lock. The grace counts from
                // the start of Decide: with 5 s for dispatch_grace and 2 s for kill_grace, SIGTERM
                // goes out in the first round at 5 s or later, and Second is returned if the
                // instance is still there 2 s after that. A failed kill gives Second at once.
                wait = ::kill(other_.pid, SIGTERM) == 0;
                killed_at = now;
            } else {
                wait = !killed_at || now - *killed_at < policy.kill_grace;
            }
        }
        if (!wait) return Outcome::Second;
        // Let go before sleeping, so that another process can take the lock during the pause.
        Release();
        std::this_thread::sleep_for(policy.pause);
    }
}

bool InstanceControl::SetReady(bool rctrl) {
    // The flags stay set in own_ even when the write fails, so a later successful write carries
    // them too.
    own_.ready = true;
    own_.rctrl = rctrl;
    return !folder_.empty() && WriteState(own_);
}

bool InstanceControl::SetClosing() {
    // A start that reads this flag waits in Decide for the place instead of returning Second.
    own_.closing = true;
    return !folder_.empty() && WriteState(own_);
}

void InstanceControl::Remove() {
    if (folder_.empty() || own_.pid == 0) return;
    const std::optional<InstanceState> state = ReadState();
    // Read again because another instance may have claimed the place since; its state must stay.
    if (state && state->pid == own_.pid) {
        std::error_code ec;
        std::filesystem::remove(folder_ / "instance.state", ec);
    }
}

}  // namespace tarvex
