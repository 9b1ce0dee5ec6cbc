// KT_TransLogCp: the per-file sub-journal of a copy request. It lives below every protocol that
// writes into it; the copy journal of the request layer names it in its copy record and links
// its head back to that record.
//
// A sub-journal file (type byte 1) is the journal head (kt_trans_log_head.h), then, little-endian
// and without padding (offsets from the end of the head):
//   0  1  state: 0 new, 1 receiving, 2 sending, 3 complete           (rewritten in place)
//   1  1  mode flags: 1 the data are kept here, 2 the source side is ASCII, 4 the destination
//         side is ASCII, 8 the data area is a file of its own, 16 the data are the local
//         source file itself
//   2  1  transfer flags: 1 data requested, 2 data written, 4 multi-part, 8 the last
//         comparison found the data equal                                (rewritten in place)
//   3  8  part size of a multi-part download
//  11  .  source name (KT_String), the source entry (KT_FileData), the source and destination
//         paths (KT_PathDefDir each)
//   .  .  mode flag 8 only: the data area's file name (KT_String, full)
//   .  40 mode flag 16 only: what identifies the source file when its transfer began
//         (SrcId: modification and change times, seconds 8 and nanoseconds 4 each, inode 8,
//         device 8; all zero until recorded)                           (rewritten in place)
//   .  8  single-stream only: the stored length; with mode flag 16 the source's size when its
//         transfer began, the bytes that are sent                     (rewritten in place)
//   .  .  the data area, to the end of the file
// Single-stream, byte k of the file lies at the data area's start + k. Multi-part, the data area
// is a row of blocks in the order their fragments were first stored: the fragment's 32-byte
// record (KT_FileFrag), then room for exactly end - start bytes; byte k lies at the block + 32 +
// (k - start). A block's room is reserved when its first bytes arrive, so fragments received in
// any order are written in place and no block ever moves.
//
// With a data area of its own (mode flag 8), byte k of the file lies at offset k of that file,
// which becomes the destination by a rename once the data are complete; multi-part, the
// sub-journal's blocks are the fragments' records alone (no room follows them). Sub-journals
// written before that flag existed keep the data in their own file and are read as before.
//
// With the source itself as the data (mode flag 16, an upload from the local file system) nothing
// is copied: the destination side reads the source where it is, named by the source name, as it
// sends. The sub-journal records the source's size, times and inode when the transfer begins
// (set_src_id); a restart whose source no longer matches them sends it again from the start, and
// a sender sends exactly the recorded size and checks at its end that the source did not move
// (src_moved). The source is only ever read.
//
// A sub-journal without a file of its own (local()) sends the data straight to a local file
// (the data are not kept); its state lives in memory only.
//
// A bare one (bare()) has no file either: a small file fetched in one piece keeps its data in a
// data area of its own, which the copy record names in place of a sub-journal; state, flags and
// the stored length live in memory only. A run that finds the data area gone takes it as placed
// (renamed into the destination); one that finds it still there fetches the file anew.
// A small upload's (bare_direct()) has neither: its data are the source where it is, and its
// copy record names nothing; a run that finds that record in progress sends the file whole.
//
// Locking: lock() is the sub-journal's lock as the transfers take it around their steps; the
// operations themselves are safe to call with or without it (an inner mutex guards the file and
// the fields), so the connections of a multi-part download may store their fragments at once.
// Progress reports go to the owner after that mutex is released, so the owner's lock always comes
// after this sub-journal's.
//
// Single-stream data are written behind on a pooled thread of their own (at most kWriteBehind
// bytes wait): the connection's thread decrypts while the disk writes. A file listed at most
// kWriteInline bytes long is written by the connection's thread itself (the same writes in the
// same order), since a hand-over per file costs more than such a file's writes. The stored length is
// rewritten after each block that reached the file, so a crash never records bytes that were not
// written; `flush` waits for them and reports a failed write, after which every store fails.
// Every 16 MiB the writer has the disk start writing what arrived (sync_file_range, no wait), and
// so does each fragment of a multi-part download for every 16 MiB of the file it passes, so the
// one sync of the file at its end finds little left; progress is never synced per block. The
// write-behind blocks' buffers are reused, so a long download neither allocates nor faults in
// memory per block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_file_data.h"
#include "core/kt_file_filter.h"
#include "core/kt_file_frag.h"
#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_Stoppable;

// Receives the progress of one file (the copy journal): the source path, the percentage (0 to
// 100 receiving, 101 to 201 sending, kProgUnknown, kProgDone), the bytes done and the size.
class KT_API KT_TransLogCpOwner {
public:
    virtual ~KT_TransLogCpOwner() = default;
    virtual void sub_progress(const KT_PathDefDir& src, std::int32_t percent, std::int64_t count,
                              std::int64_t size) = 0;
};

class KT_API KT_TransLogCp : public KT_ProgressMan {
public:
    static constexpr std::uint8_t kType = 1;  // the journal type byte
    static constexpr std::int64_t kPartSize = 102400;
    static constexpr std::int32_t kProgUnknown = 0x7FFFFFFF;
    static constexpr std::int32_t kProgDone = 0x7FFFFFFE;
    static constexpr std::size_t kWriteBehind = 8u << 20;
    // Files of at most this size (listed and stored) are written without the write-behind thread.
    static constexpr std::int64_t kWriteInline = 1 << 20;
    // Bodies longer than this are refused on reading (a damaged or foreign file).
    static constexpr std::int64_t kMaxBody = 1 << 20;

    enum ModeFlag : std::uint8_t {
        kKeepsData = 1,
        kSrcAscii = 2,
        kDstAscii = 4,
        kDataApart = 8,
        kSrcDirect = 16,
    };
    // What identifies a local source file between the start of its transfer and a restart: its
    // size, modification and change times, inode and device. A source rewritten in place (its
    // change time moves even when its modification time is set back) or replaced by another
    // file (another inode) no longer matches.
    struct SrcId {
        std::int64_t size = 0;
        std::int64_t mtime_s = 0;
        std::int32_t mtime_ns = 0;
        std::int64_t ctime_s = 0;
        std::int32_t ctime_ns = 0;
        std::uint64_t ino = 0;
        std::uint64_t dev = 0;
        static constexpr std::size_t kRecord = 40;  // on disk, without the size
        bool operator==(const SrcId&) const = default;
        // Nothing recorded yet.
        bool none() const { return ino == 0 && dev == 0 && mtime_s == 0 && ctime_s == 0; }
        // The identity of an open file; false when it cannot be read. `mode`, when given,
        // receives the file's type and permission bits (st_mode) from the same status.
        static bool of_fd(int fd, SrcId& id, unsigned* mode = nullptr);
    };
    enum TransFlag : std::uint8_t {
        kRequested = 1,
        kWritten = 2,
        kMultiPart = 4,
        kCmpEqual = 8,
    };
    enum State : std::uint8_t { kNew = 0, kReceiving = 1, kSending = 2, kComplete = 3 };

    // A new sub-journal: no file name yet, nothing kept, multi-part, state 0.
    KT_TransLogCp(KT_TransLogCpOwner* owner, const KT_String& src_name, const KT_FileData& src,
                  const KT_PathDefDir& path_src, const KT_PathDefDir& path_dst);
    // One to be read back from `file_name` with restore().
    KT_TransLogCp(KT_TransLogCpOwner* owner, const KT_String& file_name);
    KT_TransLogCp(const KT_TransLogCp&) = delete;
    KT_TransLogCp& operator=(const KT_TransLogCp&) = delete;
    ~KT_TransLogCp() override;

    // A sub-journal keeping the data in its own file `file_name`: read back when the file holds
    // a committed sub-journal, else created new (single-stream, or multi-part without fragments:
    // the caller adds them) with the transfer modes of both sides and the part size (0: the
    // default) that a restart cuts the remaining gaps by. A new one keeps its data in `data_file`
    // when one is named (the caller made it, empty). `fresh_fd`, when given, is an open
    // descriptor of `file_name` that the caller has just created empty (KT_TmpFileMan::tmp_name):
    // the sub-journal is then written into it at once, with nothing read back or opened again;
    // it is taken over (closed with the sub-journal, or at once on failure). Check valid().
    static std::unique_ptr<KT_TransLogCp> kept(const KT_String& file_name, const KT_FileData& src,
                                               bool multi_frag = false,
                                               KT_TRANS_MODE src_mode = KT_TRANS_BINARY,
                                               KT_TRANS_MODE dst_mode = KT_TRANS_BINARY,
                                               std::int64_t part_size = 0,
                                               const KT_String& data_file = KT_String(),
                                               int fresh_fd = -1);
    // A new sub-journal in its own file `file_name` whose data are the local source file
    // `src_file` itself, read where it is (single-stream; the identity is recorded by
    // set_src_id when the transfer begins). `fresh_fd`, when given, is the file already made
    // under that name, taken over as kept() does. Check valid().
    static std::unique_ptr<KT_TransLogCp> direct(const KT_String& file_name, const KT_FileData& src,
                                                 const KT_String& src_file,
                                                 KT_TRANS_MODE src_mode = KT_TRANS_BINARY,
                                                 KT_TRANS_MODE dst_mode = KT_TRANS_BINARY,
                                                 int fresh_fd = -1);
    // A bare sub-journal (see above): single-stream, the data in `data_file` (made empty by the
    // caller, named in the form of bare_leaf), nothing written but the data. With `placed` >= 0 it
    // stands for a file an earlier run placed already: state complete, that stored length.
    // `data_fd`, when given, is the data area open for reading and writing, taken over.
    static std::unique_ptr<KT_TransLogCp> bare(const KT_String& data_file, const KT_FileData& src,
                                               std::int64_t placed = -1, int data_fd = -1);
    // A bare sub-journal of an upload (see above): the data are the local source file
    // `src_file`, read where it is, as with direct(), but nothing is written anywhere: state,
    // flags and the source's identity live in memory only. The copy record names no file; a run
    // that finds the record in progress sends the file again from its start.
    static std::unique_ptr<KT_TransLogCp> bare_direct(const KT_String& src_file,
                                                      const KT_FileData& src);
    // A sub-journal without a file of its own writing into `local_file` (its present length is
    // the stored length).
    static std::unique_ptr<KT_TransLogCp> local(const KT_String& local_file,
                                                const KT_FileData& src);

    // Who hears of the file's progress from now on, and the source path it is reported under
    // (memory only; the stored source path stays as written). Set before the transfer starts.
    void set_owner(KT_TransLogCpOwner* owner, const KT_PathDefDir& reported_as) {
        owner_ = owner;
        reported_as_ = reported_as;
    }

    // ---- the journal file
    // The sub-journal's own file; false for an empty name.
    [[nodiscard]] bool set_file_name(const KT_String& name);
    const KT_String& file_name() const { return file_name_; }
    // Memory only until create() writes them.
    void set_mode_flags(bool keep_data, KT_TRANS_MODE src_mode, bool multi_part,
                        KT_TRANS_MODE dst_mode);
    void set_part_size(std::int64_t size) { part_size_ = size > 0 ? size : kPartSize; }
    // The data go to the file `name` (full, existing) instead of this sub-journal's own file; an
    // empty name keeps them here. Memory only until create() writes it (set before).
    void set_data_file(const KT_String& name);
    void init_link(std::uint32_t id, const KT_String& stored_name);
    // Writes the head (type 0) and the body, then commits the type byte. Nothing is synced: a
    // sub-journal cut short by a crash keeps type 0 or fails to read, and its file is fetched
    // again. `fd`, when given, is an open descriptor of the file, new and empty, taken over in
    // place of opening it.
    [[nodiscard]] bool create(int fd = -1);
    // Reads the head and the body back (never the data area); false for anything but a whole,
    // committed sub-journal. Damaged fragment records are skipped.
    [[nodiscard]] bool restore();
    // Rewrites the link to the copy record in place (`stored_name` as the journal stores it).
    [[nodiscard]] bool set_link(std::uint32_t id, const KT_String& stored_name);
    bool valid() const { return valid_; }
    std::uint32_t link_id() const { return link_id_; }
    const KT_String& link_name() const { return link_name_; }

    // ---- fields
    KT_Lock& lock() { return lock_; }
    std::uint8_t mode_flags() const { return mode_; }
    std::uint8_t trans_flags() const { return flags_; }
    State state() const { return static_cast<State>(state_.load()); }
    std::int64_t part_size() const { return part_size_; }
    bool keeps_data() const { return mode_ & kKeepsData; }
    // The data are the local source file itself (src_name()), read where it is.
    bool src_direct() const { return mode_ & kSrcDirect; }
    // The identity of the source recorded when its transfer began (none() before).
    SrcId src_id() const;
    // Records `id` as the source's identity and its size as the bytes to send. When another
    // identity was recorded before (the source changed since its transfer began) the data
    // requested and written flags are cleared too, so the transfer starts again from 0.
    [[nodiscard]] bool set_src_id(const SrcId& id);
    // For a direct source: empty when the open file `fd` is still the source as recorded, else
    // what moved, for the user ("its length changed (a, b bytes)", "it was modified", "it was
    // replaced by another file").
    KT_String src_moved(int fd) const;
    // Sending: the senders call these for every sub-journal; they change nothing but for a
    // direct source. Of `room` bytes a sender may read next at the data's position `pos`: all
    // of them, or no more than the recorded size leaves.
    std::size_t send_room(std::int64_t pos, std::size_t room) const;
    // A sender opened file() as `fd`: empty when it may send, else why not (for the user).
    KT_String send_begins(int fd) const;
    // A sender read the data up to `pos` and stops there (no more came, or the recorded size was
    // reached): empty when the bytes read are the source's as recorded, else why not.
    KT_String send_ends(std::int64_t pos, int fd) const;
    bool multi_frag() const { return flags_ & kMultiPart; }
    const KT_FileData& src() const { return src_; }
    void set_src(const KT_FileData& src) { static_cast<KT_FileData&>(src_) = src; }
    const KT_String& src_name() const { return src_name_; }
    KT_PathDefDir dir_src() const { return path_src_; }
    KT_PathDefDir dir_dst() const { return path_dst_; }
    KT_FileFragMan& frags() { return frags_; }
    // The file holding the data: the data area's own file, else this sub-journal's when it keeps
    // them, else the source name's (the local source itself with mode flag 16).
    const KT_String& file() const {
        return data_apart() ? data_file_ : (keeps_data() ? file_name_ : src_name_);
    }
    // Where the data area starts in file().
    std::int64_t data_offset() const { return keeps_data() && !data_apart() ? data_pos_ : 0; }
    // The data area is a file of its own (which the destination becomes by a rename).
    bool data_apart() const { return mode_ & kDataApart; }
    const KT_String& data_file() const { return data_file_; }
    // Whether the data area can be used: its own file is there as a regular file (always true for
    // data kept in the sub-journal). Once this object's data area was renamed away
    // (note_data_moved) it is not looked for: its name was made by an exclusive create under a
    // random name, so nothing takes it again.
    bool data_present() const;
    // The data area became the destination by a rename (the local placement, on success).
    void note_data_moved() { moved_.store(true, std::memory_order_release); }
    // The data area was made by this run (an exclusive create with a new file's permissions,
    // 0644 less the umask) and its permissions were not changed since.
    bool area_made_here() const { return made_here_.load(std::memory_order_relaxed); }
    // The data area's file named by the sub-journal file `sub_file` (empty when it has none or is
    // no whole sub-journal). Reads the head and the body only.
    static KT_String data_file_of(const KT_String& sub_file);
    // Whether the sub-journal file `sub_file` keeps its data in a file of its own that holds no
    // byte yet (a file made ready for a transfer that never began): nothing a resume could use.
    static bool data_area_empty(const KT_String& sub_file);
    // The leaf name of a data area made in a destination's folder: hidden, ".tvx-", 16 hex digits,
    // ".part". `is_data_leaf` tells whether a name has that form.
    static KT_String data_leaf(std::uint64_t number);
    static bool is_data_leaf(const KT_String& leaf);
    // The leaf name of a bare data area (in the journal folder's sub-folder "part"): 16 hex
    // digits and ".part", short enough for a copy record's name field. `is_bare_leaf` tells
    // whether a name has exactly that form.
    static KT_String bare_leaf(std::uint64_t number);
    static bool is_bare_leaf(const KT_String& leaf);
    // Files of at most this size, fetched in one piece to the local file system or sent in one
    // from it, go bare.
    static constexpr std::int64_t kBareMax = 256 << 10;
    bool is_bare() const { return bare_; }
    // Makes the data durable: its file's data (fdatasync), or with `whole_fs` the whole file
    // system it lies on (syncfs, one durable point for a batch of files). A failure is recorded
    // as a write fault.
    [[nodiscard]] bool sync_data(bool whole_fs);
    // Gives the data area's own file the permission bits `mode` (nothing to do without one).
    [[nodiscard]] bool chmod_data(unsigned mode);
    std::int64_t data_pos() const { return data_offset(); }
    std::int64_t stored() const { return stored_; }
    // The stored length (single-stream, data kept or written through); otherwise the source size
    // when known; else 0.
    std::int64_t size() const;
    // The source name, else this sub-journal's file name.
    const KT_String& name_actual() const { return src_name_.empty() ? file_name_ : src_name_; }
    // Whether the sizes it holds can be those of the file as it is listed now, `size` bytes
    // long (-1: no exact size is listed): the source size it recorded is that size, and no
    // fragment and no stored length lies past it. A sub-journal whose sizes cannot be true (a
    // damaged or altered file) holds nothing a download could go on from.
    bool sizes_hold(std::int64_t size);
    // The source size is known, the transfer is binary and the operation is not a comparison.
    bool can_check_size(KT_TRANS_MODE src_mode, std::uint32_t fileop) const;
    bool size_known(std::uint32_t fileop) const;

    // Memory only, for the connection workers.
    std::int64_t size_down = -1;
    std::int64_t size_up = -1;
    // The source did not send the part it was asked for (a redirection, or a range it ignored):
    // the copy fetches the file in one piece when it tries again. Memory only, so the stored
    // form of a multi-part transfer never changes under its fragments.
    void refuse_parts() { parts_refused_ = true; }
    bool parts_refused() const { return parts_refused_.load(); }
    struct Addr {
        std::uint32_t conn = 0;
        bool flag = false;
        KT_String host;
        std::uint16_t port = 0;
        int family = 0;
    };
    void set_addr(const Addr& addr) { addr_ = addr; }
    const Addr& addr() const { return addr_; }
    const KT_String& cmp_report() const { return cmp_report_; }

    // ---- in-place changes (memory follows a successful write)
    [[nodiscard]] bool set_state(State state);
    // New flags: `set` plus the old ones without `clear`.
    [[nodiscard]] bool set_flags(std::uint8_t clear, std::uint8_t set);
    // Records the single-stream stored length; a smaller one cuts the stored data to it.
    [[nodiscard]] bool set_size(std::int64_t size);
    [[nodiscard]] bool set_cmp_report(const KT_String& report, bool equal);
    // Empties the fragments first when asked; then they cover [0, source size) in multi-part
    // mode with a known size, else nothing.
    [[nodiscard]] bool init_frags(bool clear);

    // ---- data
    // Single-stream: writes the bytes at the data area + pos and adds n to the stored length.
    [[nodiscard]] bool store_data(std::int64_t pos, const void* bytes, std::size_t n);
    // Stores received bytes of a fragment at its position and advances it (its block is
    // reserved with its first bytes); at most end - pos bytes.
    [[nodiscard]] bool write_frag_data(KT_FileFrag& frag, const void* bytes, std::size_t n);
    // Reads stored bytes of a fragment (offset within the fragment); `n` in: the room, out: the
    // bytes read.
    [[nodiscard]] bool read_frag_data(const KT_FileFrag& frag, void* buffer, std::int64_t offset,
                                      std::size_t& n);
    // Single-stream: up to `n` stored bytes from the offset.
    [[nodiscard]] bool read_stored_data(std::int64_t offset, void* buffer, std::size_t& n);
    // Single-stream, data kept: copies the whole open file `src_fd` into the data area (through
    // the kernel); the bytes copied become the stored length.
    [[nodiscard]] bool store_file(int src_fd, KT_Stoppable* stop);
    // Writes the kept data from the file offset to the end into the open file `dst_fd` at the
    // same offsets, through the kernel (copy_file_range, else large blocks). Multi-part, every
    // fragment from the one holding the offset must be complete and follow the one before.
    [[nodiscard]] bool extract_frags(int dst_fd, std::int64_t offset, KT_Stoppable* stop);
    // Compares the kept data with the open file through the comparator and finishes it.
    [[nodiscard]] bool compare_data(int fd, KT_FileComparator& cmp, KT_Stoppable* stop);
    // While the comparator finds equality: with bytes, compares them with the kept bytes at the
    // position; without, passes the kept bytes from the position on and finishes it.
    [[nodiscard]] bool feed_comparator(KT_FileComparator& cmp, std::int64_t pos, const void* bytes,
                                       std::size_t n);
    // Tests the data against the content conditions of the filter's two elements, in order,
    // stopping at the first that does not pass: a condition without text passes; otherwise the
    // data (kept here, else the source name's file) are scanned in chunks of 4,095 bytes, a text
    // that spans two chunks included; an exclude element inverts the outcome. A scan cut short
    // by the stop signal passes. False when the data cannot be read (a fragment missing or not
    // complete, the source file unreadable).
    [[nodiscard]] bool match_content(const KT_FileFilter& filter, bool& passes,
                                     KT_Stoppable* stop);
    // A local write that failed for good (no room left, over quota, an I/O error, a read-only
    // file system), in the data area or in the destination it is written to: its errno, else 0.
    // Memory only: the first one recorded stays.
    int write_fault() const { return write_fault_.load(); }
    // Records `err` when it is one of those faults and none was recorded yet.
    void note_write_fault(int err);
    static bool is_write_fault(int err);

    // Waits until every stored byte is written; false when a write failed.
    [[nodiscard]] bool flush();
    // Flushes and closes the file (the transfers do so in their clean-up); it opens again on use.
    void close_data();

    // KT_ProgressMan: the percentage of the state goes to the owner (see the .cpp).
    void progress(std::int64_t position) override;
    std::int64_t progress_pos() const { return progress_.load(); }
    // A transfer that ends short of its end (a failed write, a stop): the bytes it stored, or
    // sent, go to the owner at once as a final count, not left to a report that never comes.
    void progress_end();

private:
    class Writer;

    bool open_file();
    // open_file() and, for a data area of its own, that file too.
    bool open_data();
    // write_frag_data under the inner lock; the range whose writeback then starts, outside it.
    bool write_frag_locked(KT_FileFrag& frag, const void* bytes, std::size_t n, int& fd,
                           std::int64_t& kick_from, std::int64_t& kick_len);
    int data_fd() const { return data_apart() || src_direct() ? dfd_ : fd_; }
    bool pwrite_all(const void* bytes, std::size_t n, std::int64_t at);
    bool pread_all(void* bytes, std::size_t n, std::int64_t at, std::size_t& got);
    bool pwrite_fd(int fd, const void* bytes, std::size_t n, std::int64_t at);
    // The data area's bytes at offset `at` of file() (data_offset() included by the caller).
    bool dwrite(const void* bytes, std::size_t n, std::int64_t at) {
        return pwrite_fd(data_fd(), bytes, n, at);
    }
    bool dread(void* bytes, std::size_t n, std::int64_t at, std::size_t& got) {
        return pread_fd(data_fd(), bytes, n, at, got);
    }
    // Writes the identity record and the stored length in place.
    bool patch_src_id(const SrcId& id);
    // Multi-part data in blocks of the sub-journal's own file (the layout without a data file).
    bool in_blocks() const { return keeps_data() && multi_frag() && !data_apart(); }
    static bool pread_fd(int fd, void* bytes, std::size_t n, std::int64_t at, std::size_t& got);
    bool write_body(KT_Stream& out);
    bool read_body(KT_Stream& in, std::int64_t body_start);
    bool read_blocks(std::int64_t file_size);
    bool patch_stored(std::int64_t stored);
    bool write_frag_record(const KT_FileFrag& frag);
    bool reserve(std::int64_t at, std::int64_t n);
    bool flush_locked(std::unique_lock<std::mutex>& io);
    // Kernel copy of `n` bytes between two descriptors, at the given offsets.
    bool copy_range(int from, std::int64_t from_at, int to, std::int64_t to_at, std::int64_t n,
                    KT_Stoppable* stop);
    // The kept bytes at a file offset (single-stream or from the fragment holding it).
    bool read_kept(std::int64_t k, unsigned char* buf, std::size_t room, std::size_t& got);
    bool init_frags_locked(bool clear);
    // Scans the data for one condition's text; `found` tells whether it occurs.
    bool scan_content(const KT_FileFilterElem& cond, bool& found, KT_Stoppable* stop);

    KT_Lock lock_;
    mutable std::mutex io_;
    KT_TransLogCpOwner* owner_ = nullptr;
    KT_PathDefDir reported_as_;  // the progress's source path when set, else path_src_
    KT_String file_name_;
    KT_String data_file_;
    int dfd_ = -1;
    bool valid_ = false;
    bool own_file_ = true;  // false: local() or bare(), no journal file
    bool bare_ = false;     // bare(): the data area alone
    std::uint32_t link_id_ = 0;
    KT_String link_name_;
    int fd_ = -1;

    std::atomic<std::uint8_t> state_{kNew};
    std::uint8_t mode_ = 0;
    std::atomic<std::uint8_t> flags_{kMultiPart};
    std::int64_t part_size_ = kPartSize;
    KT_String src_name_;
    KT_FileDataExt src_;
    KT_PathDefDir path_src_;
    KT_PathDefDir path_dst_;
    std::atomic<std::int64_t> stored_{0};
    KT_FileFragMan frags_;

    std::int64_t pos_state_ = 0;
    std::int64_t pos_flags_ = 0;
    std::int64_t pos_stored_ = 0;
    std::int64_t pos_src_id_ = 0;
    SrcId src_id_;
    std::int64_t data_pos_ = 0;
    std::int64_t blocks_end_ = 0;

    Addr addr_;
    KT_String cmp_report_;
    std::atomic<std::int64_t> progress_{0};
    std::atomic<bool> moved_{false};  // the data area was renamed away
    // The data area is known to be empty: a bare one's, made empty by the caller, that nothing
    // was written to since (every write through this sub-journal clears it).
    std::atomic<bool> empty_data_{false};
    std::atomic<bool> made_here_{false};
    std::atomic<bool> parts_refused_{false};
    std::atomic<int> write_fault_{0};
    std::unique_ptr<Writer> writer_;
};
