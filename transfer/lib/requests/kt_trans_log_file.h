// The storages under the journals: KT_TransLogFile, a journal file held open by descriptor and
// written at positions (pwrite), never through a buffered stream; KT_TransLogIn, the bytes of a
// journal read back whole and parsed from memory with their file positions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_API KT_TransLogFile {
public:
    // Journals larger than this are refused on reading (a damaged or foreign file).
    static constexpr std::int64_t kMaxRead = std::int64_t{1} << 30;

    KT_TransLogFile() = default;
    KT_TransLogFile(const KT_TransLogFile&) = delete;
    KT_TransLogFile& operator=(const KT_TransLogFile&) = delete;
    ~KT_TransLogFile();

    // A new, empty file (an existing one is emptied), owner-only; never through a link.
    [[nodiscard]] bool create(const KT_String& name);
    // An existing regular file for reading and writing; never through a link, and a FIFO or
    // device is refused without waiting on it.
    [[nodiscard]] bool open(const KT_String& name);
    void close();
    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    [[nodiscard]] bool pwrite_all(std::int64_t at, const void* bytes, std::size_t n);
    // Exactly `n` bytes from `at`; false when fewer are there.
    [[nodiscard]] bool pread_all(std::int64_t at, void* bytes, std::size_t n);
    // Reserves `n` bytes from `at` in one step (they read as zeros and the file grows to hold
    // them), so a block that is filled later has its room on the disk at once.
    [[nodiscard]] bool reserve(std::int64_t at, std::int64_t n);
    // Cuts the file to `size` bytes.
    [[nodiscard]] bool truncate(std::int64_t size);
    // Waits until the written bytes are on the disk.
    [[nodiscard]] bool sync();
    // The whole file; false when it cannot be read or exceeds kMaxRead.
    [[nodiscard]] bool read_all(std::string& out);

private:
    int fd_ = -1;
};

// Little-endian reads from a block of journal bytes; pos() is the file position of the next byte.
class KT_API KT_TransLogIn : public KT_Storage {
public:
    KT_TransLogIn(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t read(void* buffer, std::size_t size, KT_TRANS_MODE mode) override;
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t pos() const { return static_cast<std::int64_t>(pos_); }
    void set_pos(std::int64_t pos) { pos_ = pos < 0 ? size_ : std::min(size_, std::size_t(pos)); }
    bool at_end() const { return pos_ >= size_; }
    std::int64_t size() const { return static_cast<std::int64_t>(size_); }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};
