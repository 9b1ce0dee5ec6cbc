// KT_TransLogCp: the per-file sub-journal of a copy request as the transfers use it (file-backed;
// it lives below every protocol that writes into it, and the request layer's journals own it).
//
// It either keeps the received data in a file of its own (a 16-byte header, "TVXCP\0\0\1" and the
// recorded data size as a little-endian u64, then the data area) or names the local file the data
// go to. The recorded size is the length of the data stored without gaps from the start (or the
// sum of the fragments' stored bytes for multi-fragment transfers), so a download resumes at it
// byte-exactly after a broken connection or a restart of the program.
//
// Stored data are written behind on a pooled thread of their own (at most kWriteBehind bytes
// wait), so the connection's thread decrypts while the disk writes; `flush` waits for them and
// reports a failed write, and every other operation flushes first. Without a pooled thread the
// writes happen at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_file_data.h"
#include "core/kt_file_frag.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_API KT_TransLogCp : public KT_ProgressMan {
public:
    enum Mode : std::uint8_t {
        kKeepsData = 1,  // the data live in the sub-journal's own file
        kMultiFrag = 2,  // ... per fragment (each at its file offset in the data area)
    };
    static constexpr std::int64_t kHeader = 16;

    // A sub-journal keeping the data in `data_file` (created, or reopened with its recorded
    // size when it exists and carries the header).
    static std::unique_ptr<KT_TransLogCp> kept(const KT_String& data_file, const KT_FileData& src,
                                               bool multi_frag = false);
    // A sub-journal writing into the local file itself (its size is the recorded size).
    static std::unique_ptr<KT_TransLogCp> local(const KT_String& local_file,
                                                const KT_FileData& src);
    ~KT_TransLogCp() override;

    KT_Lock& lock() { return lock_; }
    std::uint8_t mode() const { return mode_; }
    bool keeps_data() const { return mode_ & kKeepsData; }
    bool multi_frag() const { return mode_ & kMultiFrag; }
    const KT_FileData& src() const { return src_; }
    void set_src(const KT_FileData& src) { static_cast<KT_FileData&>(src_) = src; }
    // The data file (kept) or the local file.
    const KT_String& file() const { return file_; }
    // Where the data start in file().
    std::int64_t data_offset() const { return keeps_data() ? kHeader : 0; }
    std::int64_t size() const { return size_; }
    KT_FileFragMan& frags() { return frags_; }

    // Records the data size; a smaller one cuts the stored data to it.
    [[nodiscard]] bool set_size(std::int64_t size);
    // Writes the bytes at the position of the data area and adds the length to the recorded
    // size; false when the file cannot be opened or written.
    [[nodiscard]] bool store_data(std::int64_t pos, const void* bytes, std::size_t n);
    // Stores bytes of a fragment at its position and advances it.
    [[nodiscard]] bool write_frag_data(KT_FileFrag& frag, const void* bytes, std::size_t n);
    // Reads stored bytes of a fragment back (offset within the fragment); `n` in: the room,
    // out: the bytes read.
    [[nodiscard]] bool read_frag_data(const KT_FileFrag& frag, void* buffer, std::int64_t offset,
                                      std::size_t& n);
    // Feeds the comparator with the received bytes and the bytes held at the same position
    // (blocks of 4,096 bytes); null bytes end the comparison.
    [[nodiscard]] bool feed_comparator(KT_FileComparator& cmp, std::int64_t pos, const void* bytes,
                                       std::size_t n);
    // Waits until every stored byte is written; false when a write failed (then every later store
    // fails too).
    [[nodiscard]] bool flush();
    // Flushes and closes the data file (the transfers do so in their clean-up, under lock()).
    void close_data();

    static constexpr std::size_t kWriteBehind = 8u << 20;

    // The source half of a server-to-server transfer, kept for the destination half: the worker
    // that holds the source server's passive data port, whether that server allows resumed
    // downloads, and the port's numeric address.
    struct Direct {
        std::uint32_t grell = 0;
        bool resume = false;
        KT_String host;
        std::uint16_t port = 0;
    };
    void set_direct(const Direct& direct) {
        KT_LockGuard g(lock_);
        direct_ = direct;
    }
    Direct direct() {
        KT_LockGuard g(lock_);
        return direct_;
    }

    // KT_ProgressMan: the position reached, for the request's progress.
    // Written by the transfer's thread, read by the user interface's.
    void progress(std::int64_t position) override { progress_.store(position); }
    std::int64_t progress_pos() const { return progress_.load(); }

private:
    class Writer;

    KT_TransLogCp();
    bool open_data();
    bool write_header(std::int64_t size);
    bool pwrite_all(const void* bytes, std::size_t n, std::int64_t at);
    // Queues a write (or writes at once without a writer thread).
    bool write_at(std::int64_t at, const void* bytes, std::size_t n);

    KT_Lock lock_;
    std::uint8_t mode_ = 0;
    KT_FileDataExt src_;
    KT_String file_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::atomic<std::int64_t> progress_{0};
    KT_FileFragMan frags_;
    Direct direct_;
    std::unique_ptr<Writer> writer_;
};
