#include "archive_input.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "lv2dll.h"
#include "platform/utf8.h"

namespace lv2drive {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// As much of a member's start and end as dating reads (the engine's dating reads lines of at most
// 2 KiB from the start and steps back from the end, so 64 KiB holds many).
constexpr std::size_t kDatingBytes = 64 * 1024;
constexpr std::size_t kPipeBytes = 1024 * 1024;
// The engine takes paths of at most this many bytes.
constexpr std::size_t kMaxEnginePath = 260;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

std::string reason(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? platform::bytes_to_text(text) : "unknown error";
}

// Only the filters that are built into the library are asked for: none of them starts another
// program.
ArchivePtr open_archive(const std::string& path, std::string& error) {
    ArchivePtr a(archive_read_new());
    if (!a) {
        error = "out of memory";
        return nullptr;
    }
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_raw(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), kBlock) != ARCHIVE_OK) {
        error = "cannot read '" + platform::bytes_to_text(path) + "': " + reason(a.get());
        return nullptr;
    }
    return a;
}

// Walks the archive's entries; visit(entry, index, is_log) returns false to stop at the entry
// (its data then comes next). Regular files are logs; a single stream is one log.
template <class Visit>
bool walk_entries(archive* a, const std::string& path, std::string& error, Visit visit) {
    for (int index = 0;; ++index) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) return true;
        if (r < ARCHIVE_WARN) {
            error = "cannot read '" + platform::bytes_to_text(path) + "': " + reason(a);
            return false;
        }
        const bool is_log =
            archive_format(a) == ARCHIVE_FORMAT_RAW || archive_entry_filetype(entry) == AE_IFREG;
        if (!visit(entry, index, is_log)) return true;
    }
}

// The archive opened and standing at the member's data.
ArchivePtr open_member(const ArchiveMember& member, std::string& error) {
    ArchivePtr a = open_archive(member.archive, error);
    if (!a) return nullptr;
    bool found = false;
    const bool read =
        walk_entries(a.get(), member.archive, error, [&](archive_entry*, int index, bool) {
            found = index == member.index;
            return !found;
        });
    if (!read) return nullptr;
    if (!found) {
        error = platform::bytes_to_text(member.name) + ": the entry is no longer in the archive";
        return nullptr;
    }
    return a;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Where the pipes go: the user's runtime folder (memory-backed, private), else the temporary one.
std::string pipe_folder_base() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        std::error_code ec;
        if (value != nullptr && *value == '/' && std::filesystem::is_directory(value, ec))
            return value;
    }
    return "/tmp";
}

}  // namespace

bool is_compressed(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    unsigned char head[262] = {};
    std::size_t have = 0;
    while (have < sizeof head) {
        const ssize_t n = ::read(fd.get(), head + have, sizeof head - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    auto starts = [&](std::string_view magic) {
        return have >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    return starts("\x1f\x8b"sv) ||  // gzip
           starts("BZh"sv) ||       // bzip2
           starts(
               "\xfd"
               "7zXZ\0"sv) ||  // xz
           starts("PK\x03\x04"sv) ||
           starts("PK\x05\x06"sv) ||                                   // zip, empty zip
           (have >= 262 && std::memcmp(head + 257, "ustar", 5) == 0);  // tar
}

bool list_members(const std::string& path, std::vector<ArchiveMember>& out, std::string& error) {
    ArchivePtr a = open_archive(path, error);
    if (!a) return false;
    const std::size_t before = out.size();
    const bool read =
        walk_entries(a.get(), path, error, [&](archive_entry* entry, int index, bool is_log) {
            const bool single = archive_format(a.get()) == ARCHIVE_FORMAT_RAW;
            if (is_log) {
                ArchiveMember m;
                m.archive = path;
                m.index = index;
                const char* entry_name = archive_entry_pathname(entry);
                m.name = single ? path : path + ":" + (entry_name != nullptr ? entry_name : "?");
                m.size = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : 0;
                out.push_back(std::move(m));
            }
            // A single stream has no further entry; its faults show when it is read.
            if (single) return false;
            (void)archive_read_data_skip(a.get());
            return true;
        });
    // An archive broken after some entries still gives those (error then says why no more).
    return read || out.size() > before;
}

bool date_member(const ArchiveMember& member, bool want_last, std::int64_t& first,
                 std::int64_t& last, std::string& error) {
    first = last = 0;
    ArchivePtr a = open_member(member, error);
    if (!a) return false;
    // The start as it is; the end in a window that keeps at least the last kDatingBytes.
    std::string head, tail;
    std::size_t total = 0;
    char block[kBlock];
    for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
        // A member that breaks is dated by what came before the fault (reading it says why).
        if (n < 0 && head.empty()) {
            error = platform::bytes_to_text(member.name) + ": " + reason(a.get());
            return false;
        }
        if (n <= 0) break;
        std::string_view data(block, static_cast<std::size_t>(n));
        total += data.size();
        const std::size_t to_head = std::min(data.size(), kDatingBytes - head.size());
        head.append(data.substr(0, to_head));
        if (!want_last && head.size() == kDatingBytes) break;
        tail.append(data.substr(to_head));
        if (tail.size() > 2 * kDatingBytes) tail.erase(0, tail.size() - kDatingBytes);
    }
    if (total > head.size() + tail.size()) {
        // A gap lies between the two: the tail starts at its first whole line.
        const std::size_t line = tail.find('\n');
        tail.erase(0, line == std::string::npos ? tail.size() : line + 1);
        head.push_back('\n');
    }
    Fd memory(::memfd_create("lv2drive-dating", MFD_CLOEXEC));
    if (memory.get() < 0 || !write_all(memory.get(), head.data(), head.size()) ||
        !write_all(memory.get(), tail.data(), tail.size())) {
        error = platform::bytes_to_text(member.name) + ": cannot hold its start and end in memory";
        return false;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(memory.get());
    const auto size = static_cast<std::int64_t>(head.size() + tail.size());
    (void)GetLogFileDateRange2(path.c_str(), size, &first, &last, "");
    return true;
}

// ---------------------------------------------------------------------------------------------
// ArchiveFeeder

ArchiveFeeder::~ArchiveFeeder() {
    (void)finish();
}

bool ArchiveFeeder::add(int set, const ArchiveMember& member, std::string& pipe_path,
                        std::string& error) {
    if (folder_.empty()) {
        std::string pattern = pipe_folder_base() + "/lv2drive-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot make a private folder for the decompressed logs' pipes in '" +
                    platform::bytes_to_text(pipe_folder_base()) + "': " + std::strerror(errno);
            return false;
        }
        folder_ = pattern;
    }
    Feed* feed = nullptr;
    for (auto& f : feeds_)
        if (f->set == set) feed = f.get();
    if (feed == nullptr) {
        feeds_.push_back(std::make_unique<Feed>());
        feed = feeds_.back().get();
        feed->set = set;
    }
    std::size_t number = 0;
    for (const auto& f : feeds_) number += f->pipes.size();
    pipe_path = folder_ + "/" + std::to_string(number);
    if (pipe_path.size() > kMaxEnginePath) {
        error = "the folder for the decompressed logs' pipes has too long a path: " +
                platform::bytes_to_text(folder_);
        return false;
    }
    if (::mkfifo(pipe_path.c_str(), 0600) != 0) {
        error = "cannot make a pipe for '" + platform::bytes_to_text(member.name) +
                "': " + std::strerror(errno);
        return false;
    }
    feed->members.push_back(member);
    feed->pipes.push_back(pipe_path);
    return true;
}

void ArchiveFeeder::start() {
    for (auto& feed : feeds_) {
        Feed* f = feed.get();
        f->thread = std::thread([this, f] { run(*f); });
    }
}

void ArchiveFeeder::run(Feed& feed) {
    // A pipe whose reader went away makes write() fail with EPIPE here instead of ending the
    // whole program with SIGPIPE (the engine closes a set's file when the set ends early).
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (std::size_t i = 0; i < feed.members.size(); ++i) {
        feed.current = i;
        // Waits until the engine opens the pipe (or finish() opens it to end the feed).
        int fd = -1;
        do {
            fd = ::open(feed.pipes[i].c_str(), O_WRONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            note(platform::bytes_to_text(feed.members[i].name) +
                 ": cannot open its pipe: " + std::strerror(errno));
            continue;
        }
        Fd pipe(fd);
        if (stop_) break;
        // A larger pipe lets the engine take a whole read buffer at a time (a hint: the
        // system's limit for unprivileged users may refuse it, which changes nothing else).
        (void)::fcntl(pipe.get(), F_SETPIPE_SZ, static_cast<int>(kPipeBytes));
        feed_member(feed.members[i], pipe.get());
    }
    // Takes back a SIGPIPE that a write raised, so none stays pending on the thread.
    const timespec none{};
    while (sigtimedwait(&pipe_signal, nullptr, &none) == SIGPIPE) {
    }
    feed.done = true;
}

void ArchiveFeeder::feed_member(const ArchiveMember& member, int fd) {
    std::string error;
    ArchivePtr a = open_member(member, error);
    if (!a) {
        note(error);
        return;
    }
    char block[kBlock];
    for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
        if (n == 0) return;
        if (n < 0) {
            note(platform::bytes_to_text(member.name) + ": " + reason(a.get()) +
                 " (the lines before the fault were read)");
            return;
        }
        // A failed write means the engine closed the pipe: it needs no more of this log.
        if (stop_ || !write_all(fd, block, static_cast<std::size_t>(n))) return;
    }
}

void ArchiveFeeder::note(std::string message) {
    std::lock_guard lock(messages_mutex_);
    messages_.push_back(std::move(message));
}

std::vector<std::string> ArchiveFeeder::finish() {
    if (finished_) return {};
    finished_ = true;
    stop_ = true;
    for (auto& feed : feeds_) {
        if (!feed->thread.joinable()) continue;
        // A feed whose set ended before reaching this member waits in open(), and one whose
        // reader stopped without closing waits in write(): opening the pipe for reading lets
        // the open return, draining it lets the write return, and the feed then sees stop_.
        while (!feed->done) {
            const std::size_t i = feed->current;
            if (i < feed->pipes.size()) {
                Fd pipe(::open(feed->pipes[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                char drain[kBlock];
                while (pipe.get() >= 0 && ::read(pipe.get(), drain, sizeof drain) > 0) {
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        feed->thread.join();
    }
    for (const auto& feed : feeds_)
        for (const std::string& pipe : feed->pipes) ::unlink(pipe.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    std::lock_guard lock(messages_mutex_);
    return std::move(messages_);
}

}  // namespace lv2drive
