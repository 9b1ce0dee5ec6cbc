// Writing a file so that a crash or a full disk never leaves it half-written: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over the target.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes bytes to path atomically, creating missing parent folders. Returns false (and leaves
// any existing file untouched) when any step fails; error, when given, says which and why.
[[nodiscard]] bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                     std::string* error = nullptr);

// A file written in pieces and put in place at once: `open` creates a temporary file in the
// target's folder (0600, or the mode of the file it will replace), the caller writes to `fd()`,
// `commit` flushes it and renames it over the target; destroying an uncommitted writer removes the
// temporary file, so the target is never half-written and never missing.
class AtomicWriter {
public:
    AtomicWriter() = default;
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    ~AtomicWriter();

    // Creates missing parent folders and the temporary file. False when either fails.
    [[nodiscard]] bool open(const std::filesystem::path& path, std::string* error = nullptr);
    int fd() const { return fd_; }
    const std::filesystem::path& temp_path() const { return temp_; }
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

// Reads a whole file. nullopt when it does not exist or cannot be read.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

namespace testing {
// Called after the temporary file is complete and before it is renamed into place; lets tests
// stand in for a crash at the worst moment. nullptr (the default) does nothing.
void set_before_rename_hook(void (*hook)(const std::filesystem::path& temp_file));
}  // namespace testing

}  // namespace platform
