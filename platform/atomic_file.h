// Writing a file so that a crash or a full disk never leaves it half-written: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over the target.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Who may read a file written atomically, said by the caller. A private file (settings, caches,
// anything that may hold a secret) is the user's alone: a new one is 0600, a replaced one keeps
// its permissions. A shared file (the pages and pictures of a report set, which a web server
// publishes) gets the mode the umask gives new files, 0644 under umask 022, new or replaced.
enum class FileAccess { kPrivate, kShared };

// Writes bytes to path atomically, creating missing parent folders. Returns false (and leaves
// any existing file untouched) when any step fails; error, when given, says which and why.
[[nodiscard]] bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                     std::string* error = nullptr);
// The same for a file of the given access.
[[nodiscard]] bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                     FileAccess access, std::string* error = nullptr);

// A file written in pieces and put in place at once: `open` creates a temporary file in the
// target's folder (with the mode of its FileAccess, private unless said), the caller writes to
// `fd()`, `commit` flushes it and renames it over the target; destroying an uncommitted writer
// removes the temporary file, so the target is never half-written and never missing.
class AtomicWriter {
public:
    AtomicWriter() = default;
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    ~AtomicWriter();

    // Creates missing parent folders and the temporary file. False when either fails.
    [[nodiscard]] bool open(const std::filesystem::path& path, std::string* error = nullptr);
    [[nodiscard]] bool open(const std::filesystem::path& path, FileAccess access,
                            std::string* error = nullptr);
    int fd() const { return fd_; }
    const std::filesystem::path& temp_path() const { return temp_; }
    // Appends bytes to the temporary file; false when it is not open or the write fails.
    [[nodiscard]] bool write(std::string_view bytes);
    // Flushes, closes and renames the temporary file over the target, then makes the rename
    // durable. False (target untouched, temporary file removed) when any step fails.
    [[nodiscard]] bool commit(std::string* error = nullptr);
    // Removes the temporary file; the target stays as it was.
    void abort();

private:
    std::filesystem::path path_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

// A batch of atomic writes made durable together. While one is open on a thread, the files that
// thread writes atomically still appear whole or not at all (written to a temporary file and
// renamed), but are not flushed one at a time as they are written: Sync flushes them all, and
// then their folders, with a few threads at once, which the file system gathers into a few
// commits. A report set writes hundreds of pages, and two flushes per page, one after another,
// cost far more than making them: the run controller opens one for its passes and syncs before it
// records the run. A second batch opened on the same thread while one is open joins it.
class DeferredSync {
public:
    DeferredSync();
    // Syncs what is left unsynced.
    ~DeferredSync();
    DeferredSync(const DeferredSync&) = delete;
    DeferredSync& operator=(const DeferredSync&) = delete;

    // Flushes the files written since the last Sync and their folders; false (with error, when
    // given, naming the file or folder) when one could not be flushed.
    [[nodiscard]] bool Sync(std::string* error = nullptr);

    // The batch open on the calling thread, for threads that write on its behalf
    // (JoinedDeferredSync); empty while none is open.
    struct Batch;
    [[nodiscard]] static std::shared_ptr<Batch> Current();

private:
    bool owner_ = false;
};

// While one lives on a thread, the atomic writes of that thread join another thread's batch (a
// worker writing pages of a report set joins the batch of the thread that runs the passes), which
// syncs them with its own. An empty batch joins nothing: the writes are flushed one by one. The
// batch's owner must not close it while a joined thread still writes. A thread that joins the
// batch may Sync it (through the owner's DeferredSync) while others write: that flushes what was
// written before it began, and the files written since wait for the next Sync.
class JoinedDeferredSync {
public:
    explicit JoinedDeferredSync(std::shared_ptr<DeferredSync::Batch> batch);
    ~JoinedDeferredSync();
    JoinedDeferredSync(const JoinedDeferredSync&) = delete;
    JoinedDeferredSync& operator=(const JoinedDeferredSync&) = delete;

private:
    std::shared_ptr<DeferredSync::Batch> previous_;
};

// Reads a whole file. nullopt when it does not exist or cannot be read.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

namespace testing {
// Called after the temporary file is complete and before it is renamed into place; lets tests
// stand in for a crash at the worst moment. nullptr (the default) does nothing.
void set_before_rename_hook(void (*hook)(const std::filesystem::path& temp_file));
}  // namespace testing

}  // namespace platform
