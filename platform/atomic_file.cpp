#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::atomic<void (*)(const std::filesystem::path&)> g_before_rename{nullptr};

}  // namespace

// What the threads of a batch wrote since it last synced; other threads may join it.
struct DeferredSync::Batch {
    std::mutex lock;
    std::vector<std::filesystem::path> files;
    std::set<std::filesystem::path> folders;
};

namespace {

// The batch this thread's writes go to; nullptr without one.
thread_local std::shared_ptr<DeferredSync::Batch> t_deferred;

bool fail(std::string* error, std::string what, const std::filesystem::path& path, int err) {
    if (error != nullptr) *error = what + " '" + path.string() + "': " + std::strerror(err);
    return false;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a new file from name's pattern (ending in "XXXXXX", replaced by a unique name). A
// private one is mkstemp's 0600; a shared one is opened with 0666, which the kernel cuts by the
// umask, so the process's umask is never changed to be read. -1 (errno set) when it fails.
int create_unique(std::vector<char>& name, FileAccess access) {
    if (access == FileAccess::kPrivate) return ::mkstemp(name.data());
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t suffix = name.size() - 1 - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i)
            name[suffix + i] = kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(name.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Flushes every path (files, or folders) with a few threads at once: the file system gathers
// flushes that wait together into one commit, so hundreds of small files take about as long as a
// few. False when one fails, named in error.
bool FlushTogether(const std::vector<std::filesystem::path>& paths, bool folders,
                   std::string* error) {
    constexpr std::size_t kThreads = 8;
    std::atomic<std::size_t> next{0};
    std::mutex failure_lock;
    bool ok = true;
    const auto flush = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            const int fd = ::open(paths[i].c_str(), folders ? O_RDONLY | O_DIRECTORY : O_RDONLY);
            const int err = fd < 0 ? errno : (::fsync(fd) != 0 ? errno : 0);
            if (fd >= 0) ::close(fd);
            if (err == 0) continue;
            const std::lock_guard<std::mutex> lock(failure_lock);
            if (ok) ok = fail(error, "cannot flush", paths[i], err);
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < kThreads && t < paths.size(); ++t) workers.emplace_back(flush);
    flush();
    for (std::thread& worker : workers) worker.join();
    return ok;
}

}  // namespace

AtomicWriter::~AtomicWriter() {
    abort();
}

bool AtomicWriter::open(const std::filesystem::path& path, std::string* error) {
    return open(path, FileAccess::kPrivate, error);
}

bool AtomicWriter::open(const std::filesystem::path& path, FileAccess access, std::string* error) {
    abort();
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(error, "cannot create folder", folder, ec.value());

    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = create_unique(name, access);
    if (fd < 0) return fail(error, "cannot create temporary file in", folder, errno);
    // A replaced private file keeps its permissions.
    struct stat old_stat {};
    if (access == FileAccess::kPrivate && ::stat(path.c_str(), &old_stat) == 0)
        ::fchmod(fd, old_stat.st_mode & 07777);
    path_ = path;
    temp_ = name.data();
    fd_ = fd;
    return true;
}

bool AtomicWriter::write(std::string_view bytes) {
    return fd_ >= 0 && write_all(fd_, bytes);
}

bool AtomicWriter::commit(std::string* error) {
    if (fd_ < 0) return fail(error, "nothing to commit for", path_, EBADF);
    const int fd = fd_;
    fd_ = -1;
    const bool deferred = t_deferred != nullptr;
    if (!deferred && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        return fail(error, "cannot write", temp_, err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        return fail(error, "cannot write", temp_, err);
    }
    if (auto hook = g_before_rename.load()) hook(temp_);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        return fail(error, "cannot replace", path_, err);
    }
    // Make the rename itself durable (a batch does it for all its files when it syncs).
    const std::filesystem::path folder =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    if (deferred) {
        const std::lock_guard<std::mutex> lock(t_deferred->lock);
        t_deferred->files.push_back(path_);
        t_deferred->folders.insert(folder);
        return true;
    }
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

void AtomicWriter::abort() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fd_ = -1;
}

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       std::string* error) {
    return write_file_atomic(path, bytes, FileAccess::kPrivate, error);
}

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes, FileAccess access,
                       std::string* error) {
    AtomicWriter writer;
    if (!writer.open(path, access, error)) return false;
    if (!write_all(writer.fd(), bytes))
        return fail(error, "cannot write", writer.temp_path(), errno);
    return writer.commit(error);
}

DeferredSync::DeferredSync() {
    if (t_deferred) return;
    t_deferred = std::make_shared<Batch>();
    owner_ = true;
}

DeferredSync::~DeferredSync() {
    if (!owner_) return;
    (void)Sync();
    t_deferred.reset();
}

bool DeferredSync::Sync(std::string* error) {
    if (!t_deferred) return true;
    std::vector<std::filesystem::path> files;
    std::set<std::filesystem::path> folders;
    {
        const std::lock_guard<std::mutex> lock(t_deferred->lock);
        std::swap(files, t_deferred->files);
        std::swap(folders, t_deferred->folders);
    }
    // The files first, then their folders, which makes the renames durable.
    const bool files_synced = FlushTogether(files, false, error);
    return FlushTogether({folders.begin(), folders.end()}, true, error) && files_synced;
}

std::shared_ptr<DeferredSync::Batch> DeferredSync::Current() {
    return t_deferred;
}

JoinedDeferredSync::JoinedDeferredSync(std::shared_ptr<DeferredSync::Batch> batch)
    : previous_(std::exchange(t_deferred, std::move(batch))) {}

JoinedDeferredSync::~JoinedDeferredSync() {
    t_deferred = std::move(previous_);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

namespace testing {
void set_before_rename_hook(void (*hook)(const std::filesystem::path&)) {
    g_before_rename.store(hook);
}
}  // namespace testing

}  // namespace platform
