/*
 * Stores the bytes of one file in transfer beside a small journal from which the transfer can be
 * resumed. The journal is a head and a body, followed by one stream with its stored length or by a
 * record for each fragment; the bytes sit behind that, in a data file apart, or in the source file
 * itself. Factory functions fill in the fields, then create() writes a new journal or restore()
 * reads an old one, and both remember where single fields lie so that later calls can patch them
 * in place. The mutex io_ guards the descriptors and positions, and single streams may pass
 * through a write-behind thread, so readers flush it before they look at the data. Where bytes and
 * their count are both written, the bytes generally go first.
 */
#include "core/kt_trans_log_cp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_stat.h"
#include "core/kt_stoppable.h"
#include "core/kt_thread.h"
#include "core/kt_trans_log_head.h"

namespace {

// Blocks of the copies that do not go through the kernel, and of the kernel copies between two
// looks at the stop signal.
constexpr std::size_t kCopyBlock = 1u << 20;
constexpr std::int64_t kKernelStep = std::int64_t{64} << 20;
// Comparisons and comparator feeds read this much at a time.
constexpr std::size_t kCmpBlock = 4096;

// Writes the low n bytes of v, lowest first, whatever the machine's own byte order: 0x0102 with n
// = 8 gives 02 01 and six zeros. n may be at most 8, since a shift by 64 or more is undefined.
void put_le(unsigned char* out, std::uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// count * 100 / size, at most 100 (no overflow for any sizes).
std::int32_t percent_of(std::int64_t count, std::int64_t size) {
    // An unknown or empty size must not reach the division below, so it counts as 0 percent.
    if (count <= 0 || size <= 0) return 0;
    // The division rounds down, so 100 appears only once count has reached size: 999 of 1000 gives
    // 99.
    if (count >= size) return 100;
    return static_cast<std::int32_t>(static_cast<__int128>(count) * 100 / size);
}

// A null pointer means that the work cannot be interrupted.
bool stopped(KT_Stoppable* stop) {
    return stop && stop->stopped();
}

// A fragment's bytes went from file offset `was` to `now`; its first byte lies at `first`. Every
// 16 MiB of the file that the fragment has passed, the disk is to start writing it, so that the
// one sync at the file's end finds at most the last piece of each fragment: the range to hand
// to sync_file_range, or an empty one.
struct KickRange {
    std::int64_t from = 0;
    std::int64_t len = 0;
};
KickRange frag_kick(std::int64_t first, std::int64_t was, std::int64_t now) {
    constexpr std::int64_t kStep = std::int64_t{16} << 20;
    // The last 16 MiB boundary at or below the new end. For a fragment that begins at 5 MiB and
    // grows from 10 to 40 MiB this is 32 MiB, and the range returned is 5 to 32 MiB. Growing on
    // from 40 to 47 MiB crosses no boundary and returns an empty range.
    const std::int64_t end = now / kStep * kStep;
    // Starts at the boundary below the old end, not at the old end itself, because the bytes
    // between the two were stored by earlier calls that crossed no boundary and so were not handed
    // to the disk yet.
    const std::int64_t from = std::max(first, was / kStep * kStep);
    if (end > from && end > was / kStep * kStep) return {from, end - from};
    return {};
}

// Starts the disk writing the range without waiting for it. The call may still wait while the
// disk's queue is full, so callers make it outside their locks: the other connections of the
// file go on storing meanwhile.
void kick_writeback(int fd, const KickRange& range) {
    // The result is ignored because this is a hint: sync_file_range with this flag gives no
    // promise that the bytes are durable. That comes from sync_data().
    if (fd >= 0 && range.len > 0)
        (void)::sync_file_range(fd, range.from, range.len, SYNC_FILE_RANGE_WRITE);
}

}  // namespace

// The write-behind thread of single-stream stores: blocks in order, then the stored length.
class KT_TransLogCp::Writer : public KT_Thread {
public:
    // The thread writes through the log's descriptors, so the log has to outlive it; close_data()
    // ends the thread before it closes them.
    explicit Writer(KT_TransLogCp& log) : log_(log) {}
    // The thread uses the members of this class, so it must have finished before they are
    // destroyed. close_data() has called end() by then, which makes this a second call.
    ~Writer() override { end(); }

    // Copies a block into the queue and returns before it is written. The caller holds the log's
    // io_ mutex meanwhile, so run() must not take io_: a put() waiting for room, or a flush, would
    // then wait for a thread that waits for it.
    bool put(std::int64_t at, const void* bytes, std::size_t n, std::int64_t stored_after) {
        std::unique_lock lock(m_);
        // queued_ still counts the block being written, so the limit covers that one too. The test
        // for an empty queue lets a block larger than kWriteBehind through, which would otherwise
        // wait forever.
        room_.wait(lock, [&] { return failed_ || queued_ + n <= kWriteBehind || queue_.empty(); });
        // The write that failed belongs to an earlier block: its error reaches the caller through
        // the next put() or flush().
        if (failed_) return false;
        // A block's buffer is one that was written before when there is one: its memory is
        // already mapped, so the copy into it takes no page faults and nothing is allocated.
        std::string data;
        if (!spare_.empty()) {
            data = std::move(spare_.back());
            spare_.pop_back();
        }
        data.assign(static_cast<const char*>(bytes), n);
        queue_.push_back({at, std::move(data), stored_after});
        queued_ += n;
        work_.notify_one();
        return true;
    }
    // Waits until what was queued is in the file. busy_ has to be tested as well, because a block
    // leaves the queue before it is written. After a failure it returns false at once, even with
    // blocks still queued.
    bool flush() {
        std::unique_lock lock(m_);
        room_.wait(lock, [&] { return failed_ || (queue_.empty() && !busy_); });
        return !failed_;
    }
    // Lets the thread finish and waits for it. Blocks still queued are not dropped, since run()
    // returns only when it finds the queue empty.
    void end() {
        {
            std::lock_guard lock(m_);
            ending_ = true;
        }
        work_.notify_one();
        // Waits with m_ released, because the thread needs m_ to see ending_.
        wait_term();
    }

protected:
    bool run() override {
        std::unique_lock lock(m_);
        for (;;) {
            work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
            // The wait ends with an empty queue only when ending_ is set, so this is the regular
            // way out.
            if (queue_.empty()) return true;
            Block block = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // Written without the lock, so that put() can queue further blocks while the disk is
            // busy.
            lock.unlock();
            // The block goes first and the length that counts it second. If the block fails, the
            // length is not patched for it; if the process ends between the two, the journal
            // counts less than the file holds and those bytes are simply fetched again.
            const bool ok = log_.dwrite(block.data.data(), block.data.size(), block.at) &&
                            log_.patch_stored(block.stored_after);
            if (ok) start_writeback(block.at + static_cast<std::int64_t>(block.data.size()));
            lock.lock();
            busy_ = false;
            // The size has to be taken off before the buffer is moved into spare_ on the next
            // line, after which it can no longer be relied on.
            queued_ -= block.data.size();
            if (spare_.size() < kSpares) spare_.push_back(std::move(block.data));
            failed_ = failed_ || !ok;
            // put() and flush() wait on the same condition variable for different things, so all
            // of them are woken to test their own condition.
            room_.notify_all();
        }
    }

private:
    struct Block {
        // Offset in the file that holds the data, with the data's start already added by
        // store_data().
        std::int64_t at;
        std::string data;
        // The stream's length once this block is in the file, recorded in the journal after the
        // write.
        std::int64_t stored_after;
    };
    // The disk starts writing what arrived every kWritebackStep bytes, so that the one sync at
    // the file's end finds little left to write; the call does not wait for the disk.
    void start_writeback(std::int64_t end) {
        // With blocks of 1 MiB from offset 0, nothing happens until the end reaches 16 MiB; then 0
        // to 16 MiB is handed over and the next call that does something is the one at 32 MiB.
        if (end < kicked_ + kWritebackStep) return;
        if (end > kicked_)
            (void)::sync_file_range(log_.data_fd(), kicked_, end - kicked_,
                                    SYNC_FILE_RANGE_WRITE);
        kicked_ = end;
    }
    static constexpr std::int64_t kWritebackStep = std::int64_t{16} << 20;
    // Written blocks' buffers kept for the next ones: as many as can wait at once, and one more.
    static constexpr std::size_t kSpares = 9;
    // End of the range already handed to the disk. Only the writer thread touches it, so it needs
    // no lock.
    std::int64_t kicked_ = 0;
    std::vector<std::string> spare_;
    KT_TransLogCp& log_;
    // Guards the queue, the spare buffers, the byte count and the three flags below.
    std::mutex m_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Block> queue_;
    std::size_t queued_ = 0;
    bool busy_ = false;
    // Set by the first failed write and not cleared again: the writer is of no further use for
    // this transfer.
    bool failed_ = false;
    bool ending_ = false;
};

// ---- construction ----------------------------------------------------------------------------

KT_TransLogCp::KT_TransLogCp(KT_TransLogCpOwner* owner, const KT_String& src_name,
                             const KT_FileData& src, const KT_PathDefDir& path_src,
                             const KT_PathDefDir& path_dst)
    : owner_(owner), src_name_(src_name), path_src_(path_src), path_dst_(path_dst) {
    set_src(src);
}

KT_TransLogCp::KT_TransLogCp(KT_TransLogCpOwner* owner, const KT_String& file_name)
    : owner_(owner), file_name_(file_name) {}

KT_TransLogCp::~KT_TransLogCp() {
    // Drains the writer, but its result is lost here. A caller that must know whether the last
    // blocks arrived has to call flush() first.
    close_data();
}

std::unique_ptr<KT_TransLogCp> KT_TransLogCp::kept(const KT_String& file_name,
                                                   const KT_FileData& src, bool multi_frag,
                                                   KT_TRANS_MODE src_mode, KT_TRANS_MODE dst_mode,
                                                   std::int64_t part_size,
                                                   const KT_String& data_file, int fresh_fd) {
    // An existing journal that can be read wins: its own modes, part size and data file stay in
    // force and the arguments for them are ignored. A fresh_fd says that the caller has just made
    // the file, so there is nothing to restore.
    std::unique_ptr<KT_TransLogCp> log(new KT_TransLogCp(nullptr, file_name));
    if (fresh_fd < 0 && KT_File::exists(file_name) && log->restore()) return log;
    // A new object instead of the old one, because a restore that failed halfway may have left
    // some fields filled from the file.
    log.reset(new KT_TransLogCp(nullptr, KT_String(), src, KT_PathDefDir(), KT_PathDefDir()));
    (void)log->set_file_name(file_name);
    // This has to come before set_data_file(), since it sets the whole mode byte and would wipe
    // out the mark for a data file apart. Both have to come before create(), which writes them
    // into the body.
    log->set_mode_flags(true, src_mode, multi_frag, dst_mode);
    log->set_part_size(part_size);
    log->set_data_file(data_file);
    // The caller hands out the fragments itself.
    if (log->create(fresh_fd)) log->frags_.clear();
    // Returned even when create() failed; valid_ is then false.
    return log;
}

std::unique_ptr<KT_TransLogCp> KT_TransLogCp::direct(const KT_String& file_name,
                                                     const KT_FileData& src,
                                                     const KT_String& src_file,
                                                     KT_TRANS_MODE src_mode,
                                                     KT_TRANS_MODE dst_mode, int fresh_fd) {
    std::unique_ptr<KT_TransLogCp> log(
        new KT_TransLogCp(nullptr, src_file, src, KT_PathDefDir(), KT_PathDefDir()));
    (void)log->set_file_name(file_name);
    log->set_mode_flags(false, src_mode, false, dst_mode);
    // Added after set_mode_flags(), which overwrites the whole mode byte, and before create(),
    // which lays out a body with room for the source's identity when this bit is set.
    log->mode_ |= kSrcDirect;
    if (src_file.empty()) {
        // create() takes over the descriptor in the other branch; here nobody else would close it.
        if (fresh_fd >= 0) ::close(fresh_fd);
        log->valid_ = false;
    } else if (!log->create(fresh_fd)) {
        log->valid_ = false;
    }
    return log;
}

// Makes an object without a journal on disk: state, flags and length live in memory alone. A
// placed value of 0 or more describes a finished file of that many bytes, a negative one a file
// still to be filled.
std::unique_ptr<KT_TransLogCp> KT_TransLogCp::bare(const KT_String& data_file,
                                                   const KT_FileData& src, std::int64_t placed,
                                                   int data_fd) {
    std::unique_ptr<KT_TransLogCp> log(
        new KT_TransLogCp(nullptr, KT_String(), src, KT_PathDefDir(), KT_PathDefDir()));
    log->file_name_ = data_file;
    log->own_file_ = false;
    log->bare_ = true;
    // Set before set_data_file(), which adds the mark for a data file apart to this value.
    log->mode_ = kKeepsData;
    log->flags_ = 0;
    log->set_data_file(data_file);
    log->dfd_ = data_fd;
    // Remembered so that set_size(0) needs no system call on a file just made. The first write
    // clears it.
    log->empty_data_ = placed < 0 && data_fd >= 0;
    log->made_here_ = placed < 0 && data_fd >= 0;
    if (placed >= 0) {
        log->state_ = kComplete;
        log->stored_ = placed;
    }
    log->valid_ = !data_file.empty();
    return log;
}

std::unique_ptr<KT_TransLogCp> KT_TransLogCp::bare_direct(const KT_String& src_file,
                                                          const KT_FileData& src) {
    std::unique_ptr<KT_TransLogCp> log(
        new KT_TransLogCp(nullptr, src_file, src, KT_PathDefDir(), KT_PathDefDir()));
    log->own_file_ = false;
    log->bare_ = true;
    log->mode_ = kSrcDirect;
    log->flags_ = 0;
    log->valid_ = !src_file.empty();
    return log;
}

std::unique_ptr<KT_TransLogCp> KT_TransLogCp::local(const KT_String& local_file,
                                                    const KT_FileData& src) {
    std::unique_ptr<KT_TransLogCp> log(
        new KT_TransLogCp(nullptr, local_file, src, KT_PathDefDir(), KT_PathDefDir()));
    log->own_file_ = false;
    log->flags_ = 0;
    log->valid_ = true;
    struct stat st {};
    // A missing file is no failure: the length is left as it was, and open_file() creates the file
    // when it is first needed.
    if (::stat(KT_File::native(local_file).c_str(), &st) == 0) log->stored_ = st.st_size;
    return log;
}

bool KT_TransLogCp::set_file_name(const KT_String& name) {
    if (name.empty()) return false;
    std::lock_guard io(io_);
    file_name_ = name;
    return true;
}

void KT_TransLogCp::set_mode_flags(bool keep_data, KT_TRANS_MODE src_mode, bool multi_part,
                                   KT_TRANS_MODE dst_mode) {
    std::lock_guard io(io_);
    // Replaces the whole byte, so the marks for a data file apart and for a direct source are lost
    // and have to be set again afterwards. This changes memory only; create() writes it to the
    // journal.
    mode_ = static_cast<std::uint8_t>((keep_data ? kKeepsData : 0) |
                                      (src_mode == KT_TRANS_ASCII ? kSrcAscii : 0) |
                                      (dst_mode == KT_TRANS_ASCII ? kDstAscii : 0));
    flags_ = multi_part ? kMultiPart : 0;
}

void KT_TransLogCp::set_data_file(const KT_String& name) {
    std::lock_guard io(io_);
    data_file_ = name;
    // The new name counts as in its place until something says otherwise, even if the data file
    // before it had been moved away.
    moved_.store(false, std::memory_order_release);
    mode_ = static_cast<std::uint8_t>(name.empty() ? (mode_ & ~kDataApart) : (mode_ | kDataApart));
}

void KT_TransLogCp::init_link(std::uint32_t id, const KT_String& stored_name) {
    std::lock_guard io(io_);
    // Kept in memory for the head that create() writes. For a journal that exists already,
    // set_link() patches the file as well.
    link_id_ = id;
    link_name_ = stored_name;
}

// ---- the file --------------------------------------------------------------------------------

bool KT_TransLogCp::open_file() {
    // A bare object has no journal to open, so success here does not mean that fd_ can be used.
    if (fd_ >= 0 || bare_) return true;
    if (own_file_) {
        if (file_name_.empty()) return false;
        // Journals are the user's alone and never reached through a link.
        fd_ = ::open(KT_File::native(file_name_).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    } else {
        fd_ = ::open(KT_File::native(src_name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    return fd_ >= 0;
}

bool KT_TransLogCp::open_data() {
    if (!open_file()) return false;
    // Unless the data lie apart or are the source itself, they are in the file open_file() has
    // just opened, and no second descriptor is needed.
    if (dfd_ >= 0 || !(data_apart() || src_direct())) return true;
    // A direct source is only ever read (O_NONBLOCK: a FIFO put in its place is never waited
    // on); the data area is reached by its own name only, never through a link. Either must be
    // a plain file.
    const bool src = src_direct();
    if (!src && data_file_.empty()) return false;
    const int fd = ::open(KT_File::native(src ? src_name_ : data_file_).c_str(),
                          (src ? O_RDONLY | O_NONBLOCK : O_RDWR | O_NOFOLLOW) | O_CLOEXEC);
    struct stat info {};
    // The check is made on the open descriptor and not on the name, so the file tested is the file
    // used even if the name is given to another one in between.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        // close() may have changed errno, so the refusal of a file that did open is reported as
        // EINVAL; a failed open keeps its own error.
        errno = fd >= 0 ? EINVAL : errno;
        return false;
    }
    dfd_ = fd;
    return true;
}

bool KT_TransLogCp::data_present() const {
    if (!data_apart()) return true;
    if (moved_.load(std::memory_order_acquire)) return false;
    struct stat info {};
    // lstat() does not follow links, so a link under this name counts as missing, in line with
    // open_data(), which refuses to open one.
    return !data_file_.empty() && ::lstat(KT_File::native(data_file_).c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

KT_String KT_TransLogCp::data_file_of(const KT_String& sub_file) {
    KT_TransLogCp log(nullptr, sub_file);
    // An absent journal, one that cannot be read and one with the data inside it all give the
    // empty name, so the caller cannot tell these apart.
    if (!KT_File::exists(sub_file) || !log.restore()) return {};
    return log.data_apart() ? log.data_file_ : KT_String();
}

bool KT_TransLogCp::data_area_empty(const KT_String& sub_file) {
    KT_TransLogCp log(nullptr, sub_file);
    if (!KT_File::exists(sub_file) || !log.restore() || !log.data_apart() ||
        log.data_file_.empty() || log.stored_ != 0)
        return false;
    struct stat info {};
    // The file's own size has to decide too: restore() leaves the stored length at 0 for a journal
    // of fragments, however much has arrived.
    return ::lstat(KT_File::native(log.data_file_).c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) && info.st_size == 0;
}

namespace {

// `head`, the number in 16 lower-case hex digits, ".part": a data area's leaf, made for every
// file of a tree copy, so spelled out here rather than through the formatter.
KT_String data_area_leaf_of(std::u16string_view head, std::uint64_t number) {
    constexpr std::u16string_view tail = u".part";
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    // Room for a head of at most 5 characters, 16 digits and the 5 of the tail; a longer head
    // would overrun it.
    char16_t text[5 + 16 + 5];
    const std::size_t n = head.size() + 16 + tail.size();
    std::copy(head.begin(), head.end(), text);
    // Fills the digits from the right, so small numbers get leading zeros: 0x2a ends in "2a" after
    // fourteen zeros. The comparison is made before the decrement, which keeps the loop correct
    // for an empty head, where the index goes down to 0.
    for (std::size_t i = head.size() + 16; i-- > head.size(); number >>= 4)
        text[i] = kDigits[number & 0xFu];
    std::copy(tail.begin(), tail.end(), text + head.size() + 16);
    return KT_String(std::u16string_view(text, n));
}

}  // namespace

KT_String KT_TransLogCp::data_leaf(std::uint64_t number) {
    // The leading dot hides the file in ordinary listings. The number 0x2a gives
    // ".tvx-000000000000002a.part", and is_data_leaf() has to accept what is made here.
    return data_area_leaf_of(u".tvx-", number);
}

KT_String KT_TransLogCp::bare_leaf(std::uint64_t number) {
    return data_area_leaf_of(u"", number);
}

bool KT_TransLogCp::is_bare_leaf(const KT_String& leaf) {
    const std::u16string_view v = leaf.view();
    constexpr std::u16string_view tail = u".part";
    // The length is tested first, because substr(16) throws on a shorter text.
    if (v.size() != 16 + tail.size() || v.substr(16) != tail) return false;
    for (const char16_t c : v.substr(0, 16))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

bool KT_TransLogCp::is_data_leaf(const KT_String& leaf) {
    const std::u16string_view v = leaf.view();
    constexpr std::u16string_view head = u".tvx-";
    constexpr std::u16string_view tail = u".part";
    if (v.size() != head.size() + 16 + tail.size() || v.substr(0, head.size()) != head ||
        v.substr(v.size() - tail.size()) != tail)
        return false;
    // Capital hex digits are refused, since data_leaf() does not produce them. read_body() relies
    // on this test to reject a journal that names some other file for its data.
    for (const char16_t c : v.substr(head.size(), 16))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

bool KT_TransLogCp::sync_data(bool whole_fs) {
    std::unique_lock io(io_);
    // A direct source is never written here: nothing to make durable.
    if (src_direct()) return true;
    // Blocks still in the writer's queue are unknown to the kernel and would be missed by the
    // sync, so they are written out first.
    if (!flush_locked(io) || !open_data()) return false;
    const int fd = data_fd();
    // syncfs() covers the whole file system the file lies on, so one call can serve a batch of
    // files; fdatasync() covers this file's data and the length needed to read them.
    if ((whole_fs ? ::syncfs(fd) : ::fdatasync(fd)) == 0) return true;
    note_write_fault(errno);
    return false;
}

bool KT_TransLogCp::chmod_data(unsigned mode) {
    std::unique_lock io(io_);
    // Data inside the journal have no file of their own whose rights could be changed, which
    // counts as success.
    if (!data_apart()) return true;
    made_here_.store(false, std::memory_order_relaxed);
    return open_data() && ::fchmod(dfd_, static_cast<mode_t>(mode)) == 0;
}

bool KT_TransLogCp::is_write_fault(int err) {
    // Errors that concern the target disk: full, over quota, failing, read-only, or the file too
    // large for it. Other errors are not noted as write faults.
    return err == ENOSPC || err == EDQUOT || err == EIO || err == EROFS || err == EFBIG;
}

void KT_TransLogCp::note_write_fault(int err) {
    if (!is_write_fault(err)) return;
    // The exchange succeeds only while no fault is noted, so the first one is kept, and later
    // ones, often mere consequences, do not replace it. It may be called from the writer thread
    // and from others at once.
    int none = 0;
    (void)write_fault_.compare_exchange_strong(none, err);
}

bool KT_TransLogCp::pwrite_all(const void* bytes, std::size_t n, std::int64_t at) {
    return pwrite_fd(fd_, bytes, n, at);
}

bool KT_TransLogCp::pwrite_fd(int fd, const void* bytes, std::size_t n, std::int64_t at) {
    // Cleared for writes to the journal too, which errs on the careful side: the cost is one more
    // fstat() in set_size().
    empty_data_.store(false, std::memory_order_relaxed);
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) note_write_fault(errno);
        // A write of 0 bytes sets no error and would make the loop run forever, so it counts as
        // failure. What was written before that stays in the file.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

bool KT_TransLogCp::pread_all(void* bytes, std::size_t n, std::int64_t at, std::size_t& got) {
    return pread_fd(fd_, bytes, n, at, got);
}

bool KT_TransLogCp::pread_fd(int fd, void* bytes, std::size_t n, std::int64_t at,
                             std::size_t& got) {
    auto* p = static_cast<unsigned char*>(bytes);
    got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, n - got, at + static_cast<std::int64_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        // The end of the file is no error: the result is true with got below n, and callers have
        // to compare the two.
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool KT_TransLogCp::write_body(KT_Stream& out) {
    // The head is in the stream already, and create() writes the stream at offset 0, so its length
    // is the field's offset in the file. set_state() later patches one byte here.
    pos_state_ = static_cast<std::int64_t>(out.length());
    state_ = kNew;
    // Only the layout bit survives; what earlier work had noted in the other flags does not hold
    // for a new transfer.
    flags_ &= kMultiPart;
    KT_Stat st(out.write_le(std::uint8_t{kNew}), KT_STAT_AT);
    if (st) st = out.write_le(mode_);
    pos_flags_ = static_cast<std::int64_t>(out.length());
    const std::uint8_t flags = flags_;
    if (st) st = out.write_le(flags);
    if (st) st = out.write_le(part_size_);
    if (st) st = src_name_.write_bin(out);
    if (st) st = src_.write_bin(out);
    if (st) st = path_src_.write_bin(out);
    if (st) st = path_dst_.write_bin(out);
    if (st && data_apart()) st = data_file_.write_bin(out);
    stored_ = 0;
    src_id_ = SrcId();
    if (st && src_direct()) {
        pos_src_id_ = static_cast<std::int64_t>(out.length());
        // The place is filled with zeros until set_src_id() knows the source's identity. The
        // stored length must follow directly, because patch_src_id() writes both in one piece.
        const unsigned char none[SrcId::kRecord] = {};
        st = out.append(none, sizeof none);
    }
    if (st && !multi_frag()) {
        pos_stored_ = static_cast<std::int64_t>(out.length());
        st = out.write_le(std::int64_t{0});
    }
    // What follows the body belongs to the data or the fragment records. The order of fields above
    // has to stay in step with read_body().
    data_pos_ = blocks_end_ = static_cast<std::int64_t>(out.length());
    return st;
}

// Takes over fd whatever the outcome: it is closed, or kept in fd_ and closed with the object. A
// descriptor given this way is used as it is, without being cut, so its file has to be empty.
bool KT_TransLogCp::create(int fd) {
    std::unique_lock io(io_);
    valid_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (dfd_ >= 0) ::close(dfd_);
    dfd_ = -1;
    if (!own_file_ || file_name_.empty()) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (fd >= 0) {
        fd_ = fd;
    } else {
        // Cut to nothing only when something is there: on ext4 a file truncated to zero is
        // written out when it is closed (its delayed allocation forced), one disk write a file.
        fd_ = ::open(KT_File::native(file_name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                     0600);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) ||
                         (info.st_size != 0 && ::ftruncate(fd_, 0) != 0))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    KT_Stat st(fd_ >= 0, KT_STAT_AT);
    KT_Stream out(512);
    // The type is left 0 in the head and written last, by a call of its own. restore() insists on
    // kType there, so a journal whose body was not fully written is refused.
    const KT_TransLogHead head{link_id_, link_name_, 0};
    if (st) st = head.write_bin(out);
    if (st) st = write_body(out);
    // The body is written before the type byte commits it. Not synced: a sub-journal lost in a
    // crash costs only its file's transfer again (see the header).
    if (st) st = pwrite_all(out.data(), out.length(), 0);
    if (st) st = pwrite_all(&kType, 1, KT_TransLogHead::kTypePos);
    if (st) st = init_frags_locked(true);
    valid_ = st;
    return st;
}

bool KT_TransLogCp::restore() {
    std::unique_lock io(io_);
    valid_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (dfd_ >= 0) ::close(dfd_);
    dfd_ = -1;
    own_file_ = true;
    KT_Stat st(open_file(), KT_STAT_AT);
    struct stat info {};
    if (st) st = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    // The head and the body, never the data area.
    std::string bytes;
    if (st) {
        // The limit keeps a large file with its data inside from being read into memory; fragment
        // records further back are read one by one in read_blocks().
        bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(info.st_size, kMaxBody)));
        std::size_t got = 0;
        st = pread_all(bytes.data(), bytes.size(), 0, got);
        // The file may have become shorter since the fstat(), so only what was really read is
        // parsed.
        bytes.resize(got);
    }
    KT_Stream in(1);
    if (st) st = in.append(bytes.data(), bytes.size());
    KT_TransLogHead head;
    bool magic = false;
    if (st) st = head.read_bin(in, magic) && head.type == kType;
    if (st) {
        link_id_ = head.link_id;
        link_name_ = head.link_name;
        st = read_body(in, KT_TransLogHead::kSize);
    }
    // Gets the real file size, because the buffer parsed above may hold no more than the first
    // kMaxBody bytes.
    if (st && multi_frag()) st = read_blocks(info.st_size);
    if (st) st = init_frags_locked(false);
    valid_ = st;
    if (!st) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    // progress() takes io_ itself when there are fragments, and the mutex cannot be taken twice by
    // one thread.
    io.unlock();
    if (state() != kSending) progress(0);
    return true;
}

bool KT_TransLogCp::read_body(KT_Stream& in, std::int64_t body_start) {
    const std::int64_t total = body_start + static_cast<std::int64_t>(in.length());
    // Offset in the file of the next field, from what is left unread. Were the head 100 bytes and
    // 50 more in the stream, then after 3 bytes 47 are left and the offset is 150 - 47 = 103.
    const auto at = [&] { return total - static_cast<std::int64_t>(in.length()); };
    std::uint8_t state = 0;
    pos_state_ = at();
    KT_Stat st(in.read_le(state), KT_STAT_AT);
    if (st) st = in.read_le(mode_);
    pos_flags_ = at();
    std::uint8_t flags = 0;
    if (st) st = in.read_le(flags);
    if (st) flags_ = flags;
    if (st) st = in.read_le(part_size_);
    // A damaged part size of zero or less would be useless for dividing the file, so the default
    // takes its place.
    if (st && part_size_ <= 0) part_size_ = kPartSize;
    if (st) st = src_name_.read_bin(in);
    if (st) st = src_.read_bin(in);
    if (st) st = path_src_.read_bin(in);
    if (st) st = path_dst_.read_bin(in);
    data_file_ = KT_String();
    // A sub-journal read from disk is outside input: the file it names for its data must be
    // an absolute name of the hidden data-area form, never another file to write into.
    if (st && (mode_ & kDataApart)) {
        st = data_file_.read_bin(in);
        const std::u16string_view v = data_file_.view();
        // The text behind the last slash is the leaf that is tested; the directory in front of it
        // may be any absolute one.
        const std::size_t cut = v.rfind(u'/');
        if (st) st = !v.empty() && v.front() == u'/' && cut != std::u16string_view::npos &&
                     is_data_leaf(KT_String(v.substr(cut + 1)));
    }
    // A direct source is a single stream named by its full name, never beside a data area.
    src_id_ = SrcId();
    if (st && (mode_ & kSrcDirect)) {
        st = !(mode_ & (kDataApart | kKeepsData)) && !multi_frag() && !src_name_.empty() &&
             src_name_.view().front() == u'/';
        pos_src_id_ = at();
        if (st) st = in.read_le(src_id_.mtime_s);
        if (st) st = in.read_le(src_id_.mtime_ns);
        if (st) st = in.read_le(src_id_.ctime_s);
        if (st) st = in.read_le(src_id_.ctime_ns);
        if (st) st = in.read_le(src_id_.ino);
        if (st) st = in.read_le(src_id_.dev);
    }
    // A state byte above kComplete is unknown here and is read as a transfer not yet begun.
    if (st) state_ = state <= kComplete ? state : std::uint8_t{kNew};
    stored_ = 0;
    if (st && !multi_frag()) {
        pos_stored_ = at();
        std::int64_t stored = 0;
        st = in.read_le(stored);
        if (st) stored_ = std::max<std::int64_t>(0, stored);
        // The identity record holds no length of its own: patch_src_id() puts it into the stored
        // length field, and it is taken back from there.
        src_id_.size = stored_;
    }
    data_pos_ = blocks_end_ = at();
    return st;
}

bool KT_TransLogCp::read_blocks(std::int64_t file_size) {
    std::int64_t at = data_pos_;
    std::map<std::int64_t, std::int64_t> taken;  // start -> end of the fragments read
    // The fragments taken so far do not overlap one another, so it is enough to test the
    // neighbours on both sides. With 0-100 and 200-300 taken, 90-150 is refused because 100 > 90,
    // while 100-200 touches both and is accepted.
    const auto overlaps = [&](const KT_FileFrag& f) {
        const auto next = taken.lower_bound(f.start);
        if (next != taken.end() && next->first < f.end) return true;
        return next != taken.begin() && std::prev(next)->second > f.start;
    };
    // A tail shorter than one record, as a write cut short leaves it, is ignored.
    while (file_size - at >= KT_FileFrag::kRecord) {
        unsigned char rec[KT_FileFrag::kRecord];
        std::size_t got = 0;
        if (!pread_all(rec, sizeof rec, at, got) || got != sizeof rec) break;
        KT_Stream s(1);
        if (!s.append(rec, sizeof rec)) return false;
        KT_FileFrag frag;
        bool read = false;
        // Blocks lie within the file's possible range: a record whose block could not is damaged.
        const bool whole = frag.read_bin(s, read) && frag.start >= 0 &&
                           frag.end - frag.start <= INT64_MAX - at - KT_FileFrag::kRecord;
        if (!whole || overlaps(frag)) {
            // A damaged record: the next 32 bytes may hold the next one.
            at += KT_FileFrag::kRecord;
            continue;
        }
        // The place of the record, where write_frag_locked() rewrites it as the fragment grows.
        frag.jrnl_off = at;
        if (!frags_.add(frag)) return false;
        taken.emplace(frag.start, frag.end);
        // With the data inside the journal, room for the whole fragment was reserved behind its
        // record, so the step uses its full length and not the part received. A record at 200 for
        // bytes 1000 to 5000 puts the next one at 200 + 32 + 4000 = 4232.
        at += KT_FileFrag::kRecord + (data_apart() ? 0 : frag.end - frag.start);
    }
    blocks_end_ = std::max(at, data_pos_);
    return true;
}

bool KT_TransLogCp::set_link(std::uint32_t id, const KT_String& stored_name) {
    std::lock_guard io(io_);
    if (bare_ || !open_file()) return false;
    KT_Stream out(64);
    KT_Stat st(out.write_le(id), KT_STAT_AT);
    if (st) st = KT_CLenStr<KT_TransLogHead::kNameField>::write_bin(out, stored_name);
    if (st) st = pwrite_all(out.data(), out.length(), KT_TransLogHead::kLinkPos);
    // The fields in memory change only after the write succeeded, so a failure leaves the old link
    // in force there.
    if (!st) return false;
    link_id_ = id;
    link_name_ = stored_name;
    return true;
}

// ---- fields ----------------------------------------------------------------------------------

std::int64_t KT_TransLogCp::size() const {
    // Such single streams answer with the bytes stored so far, not with the announced size.
    if (!multi_frag() && (keeps_data() || !own_file_ || src_direct())) return stored_;
    if (src_.flags() & KT_FD_SZ_EXACT) return src_.size();
    return 0;
}

bool KT_TransLogCp::sizes_hold(std::int64_t size) {
    // An unknown size contradicts nothing.
    if (size < 0) return true;
    if ((src_.flags() & KT_FD_SZ_EXACT) && src_.size() != size) return false;
    // Fewer bytes than the size are a transfer still under way; more cannot belong to this file.
    // With 500 bytes stored, a size of 400 is refused.
    if (!multi_frag()) return stored_.load() <= size;
    for (const KT_FileFrag* frag : frags_.frags())
        if (frag->start < 0 || frag->end > size) return false;
    return true;
}

bool KT_TransLogCp::can_check_size(KT_TRANS_MODE src_mode, std::uint32_t fileop) const {
    // A transfer in text mode may convert line ends, after which the lengths at both ends differ,
    // so only a binary one can be checked.
    return (src_.flags() & KT_FD_SZ_EXACT) && src_mode == KT_TRANS_BINARY && fileop != 6;
}

bool KT_TransLogCp::size_known(std::uint32_t fileop) const {
    return (src_.flags() & KT_FD_SZ_EXACT) && !(mode_ & kSrcAscii) && fileop != 6;
}

bool KT_TransLogCp::set_state(State state) {
    {
        std::lock_guard io(io_);
        if (state == state_) return true;
        const auto b = static_cast<std::uint8_t>(state);
        // The file is changed before the memory, so after a failed write state() still agrees with
        // what was there. Without a journal of its own the object changes state in memory alone.
        if (own_file_ && (!open_file() || !pwrite_all(&b, 1, pos_state_))) return false;
        state_ = state;
    }
    // Called after the lock is released, since progress() may take io_.
    if (state == kComplete) progress(0);
    return true;
}

bool KT_TransLogCp::set_flags(std::uint8_t clear, std::uint8_t set) {
    std::lock_guard io(io_);
    // A bit named in both arguments ends up set, because clearing is applied first: flags 0011
    // with clear 0010 and set 0100 give 0101.
    const auto flags = static_cast<std::uint8_t>(set | (flags_ & ~clear));
    if (flags == flags_) return true;
    if (own_file_ && (!open_file() || !pwrite_all(&flags, 1, pos_flags_))) return false;
    flags_ = flags;
    return true;
}

bool KT_TransLogCp::set_cmp_report(const KT_String& report, bool equal) {
    {
        std::lock_guard io(io_);
        // The text is kept in memory only. The outcome is also stored in the journal as a flag,
        // and the result of this method is that of storing the flag.
        cmp_report_ = report;
    }
    return equal ? set_flags(0, kCmpEqual) : set_flags(kCmpEqual, 0);
}

bool KT_TransLogCp::init_frags(bool clear) {
    std::lock_guard io(io_);
    return init_frags_locked(clear);
}

bool KT_TransLogCp::init_frags_locked(bool clear) {
    if (clear) {
        frags_.clear();
        // The next fragment record goes directly behind the body again, over those of the earlier
        // attempt.
        blocks_end_ = data_pos_;
    }
    const bool known = src_.flags() & KT_FD_SZ_EXACT;
    // An estimated size is not used to lay out fragments: it is passed on as 0, as for a single
    // stream.
    return frags_.cover(multi_frag() && known ? src_.size() : 0);
}

// ---- a direct source ------------------------------------------------------------------------

bool KT_TransLogCp::SrcId::of_fd(int fd, SrcId& id, unsigned* mode) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return false;
    if (mode) *mode = info.st_mode;
    id.size = info.st_size;
    id.mtime_s = info.st_mtim.tv_sec;
    // Nanoseconds stay below 1,000,000,000 and so fit in 32 bits.
    id.mtime_ns = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
    id.ctime_s = info.st_ctim.tv_sec;
    id.ctime_ns = static_cast<std::int32_t>(info.st_ctim.tv_nsec);
    id.ino = info.st_ino;
    id.dev = info.st_dev;
    return true;
}

KT_TransLogCp::SrcId KT_TransLogCp::src_id() const {
    std::lock_guard io(io_);
    return src_id_;
}

bool KT_TransLogCp::patch_src_id(const SrcId& id) {
    unsigned char b[SrcId::kRecord + 8];
    // Six fields of 8, 4, 8, 4, 8 and 8 bytes fill the 40 bytes of the record, in the order
    // read_body() expects. The 8 bytes behind them fall on the stored length field, so identity
    // and length are replaced by one write.
    put_le(b, static_cast<std::uint64_t>(id.mtime_s), 8);
    put_le(b + 8, static_cast<std::uint32_t>(id.mtime_ns), 4);
    put_le(b + 12, static_cast<std::uint64_t>(id.ctime_s), 8);
    put_le(b + 20, static_cast<std::uint32_t>(id.ctime_ns), 4);
    put_le(b + 24, id.ino, 8);
    put_le(b + 32, id.dev, 8);
    put_le(b + SrcId::kRecord, static_cast<std::uint64_t>(id.size), 8);
    return pwrite_all(b, sizeof b, pos_src_id_);
}

bool KT_TransLogCp::set_src_id(const SrcId& id) {
    bool changed = false;
    {
        // The lock is held only for this look, because set_flags() below takes io_ itself; it is
        // taken again for the change. An identity recorded for the first time does not count as a
        // change.
        std::lock_guard io(io_);
        if (!src_direct() || id.size < 0 || !open_file()) return false;
        changed = !src_id_.none() && !(src_id_ == id);
    }
    // What was requested and written of another file is no part of this one: the flags go
    // first, so that a crash in between never pairs the new identity with the old server data.
    if (changed && !set_flags(kRequested | kWritten, 0)) return false;
    std::lock_guard io(io_);
    if (own_file_ && !patch_src_id(id)) return false;
    src_id_ = id;
    stored_ = id.size;
    // The data are read from the file as it is now.
    if (dfd_ >= 0) ::close(dfd_);
    // The next open_data() opens the source by name again and so reads the file this identity was
    // taken from, not one replaced meanwhile.
    dfd_ = -1;
    return true;
}

KT_String KT_TransLogCp::src_moved(int fd) const {
    // Returns the reason as text, empty when the file is still the same. The tests run from the
    // most telling reason to the vaguest, so a replaced file of equal length is named as replaced
    // and not as modified.
    const SrcId was = src_id();
    SrcId now;
    if (!SrcId::of_fd(fd, now)) return KT_String(u"it could not be read");
    if (now.size != was.size)
        return KT_String::format_impl(u"its length changed (%lld, %lld bytes)",
                                      static_cast<long long>(was.size),
                                      static_cast<long long>(now.size));
    if (now.ino != was.ino || now.dev != was.dev)
        return KT_String(u"it was replaced by another file");
    // Length, inode and device agree by now, which leaves the times. The change time also shows an
    // edit after which the modification time was set back.
    if (!(now == was)) return KT_String(u"it was modified");
    return KT_String();
}

std::size_t KT_TransLogCp::send_room(std::int64_t pos, std::size_t room) const {
    if (!src_direct()) return room;
    // A source that grows while it is sent is cut at the length recorded for it. With 1000 bytes
    // recorded, position 900 and room for 4096, 100 bytes may be sent; at position 1000 or beyond
    // it is 0.
    const std::int64_t left = std::max<std::int64_t>(0, stored_.load() - pos);
    return static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(room)));
}

KT_String KT_TransLogCp::send_begins(int fd) const {
    if (!src_direct()) return KT_String();
    const KT_String why = src_moved(fd);
    // The empty text tells the caller to go ahead.
    if (why.empty()) return why;
    return KT_String::format_impl(u"The source file %s changed before it was sent: %s.",
                                  src_name_, why);
}

KT_String KT_TransLogCp::send_ends(std::int64_t pos, int fd) const {
    if (!src_direct()) return KT_String();
    KT_String why = src_moved(fd);
    // The file looks unchanged, yet the bytes sent do not add up to the recorded length, so the
    // reading must have stopped early.
    if (why.empty() && pos != stored_.load())
        why = KT_String(u"it could not be read whole");
    if (why.empty()) return why;
    return KT_String::format_impl(u"The source file %s changed while it was sent: %s.", src_name_,
                                  why);
}

// ---- single-stream data ----------------------------------------------------------------------

bool KT_TransLogCp::patch_stored(std::int64_t stored) {
    // Data files without a journal have nowhere to record a length, and fragments record their own
    // positions; both count as success. No lock is taken here, because the writer thread calls
    // this while others may hold io_ and wait for it.
    if (!own_file_ || !keeps_data() || multi_frag()) return true;
    unsigned char b[8];
    put_le(b, static_cast<std::uint64_t>(stored), 8);
    return pwrite_all(b, sizeof b, pos_stored_);
}

// The lock is passed only to show that the caller holds io_, which keeps writer_ in place during
// the wait.
bool KT_TransLogCp::flush_locked(std::unique_lock<std::mutex>&) {
    return !writer_ || writer_->flush();
}

bool KT_TransLogCp::flush() {
    std::unique_lock io(io_);
    return flush_locked(io);
}

void KT_TransLogCp::close_data() {
    std::unique_lock io(io_);
    // The thread has to be finished before the descriptors are closed, as its blocks would
    // otherwise go to a closed number or to another file that was given the same one.
    if (writer_) {
        (void)writer_->flush();
        writer_->end();
        writer_.reset();
    }
    if (fd_ >= 0) ::close(fd_);
    // With -1 here, a later call opens the file again by its name, so the object can still be
    // used.
    fd_ = -1;
    if (dfd_ >= 0) ::close(dfd_);
    dfd_ = -1;
}

bool KT_TransLogCp::set_size(std::int64_t size) {
    std::unique_lock io(io_);
    // Without the flush, a block still queued could be written behind the new end and its older
    // length recorded over the new one.
    if (size < 0 || multi_frag() || src_direct() || !flush_locked(io) || !open_data())
        return false;
    // When a file shrinks, the smaller length is recorded before the bytes go, so an end in
    // between leaves surplus bytes and not missing ones.
    if (!patch_stored(size)) return false;
    stored_ = size;
    // A file that has that length already is left alone: ext4 takes even a truncation to the
    // same length as a file being replaced, and then writes its data out when it is closed. A
    // data area made empty for this download is not asked.
    const std::int64_t end = data_offset() + size;
    if (end == 0 && empty_data_.load(std::memory_order_relaxed)) return true;
    struct stat info {};
    if (::fstat(data_fd(), &info) == 0 && info.st_size == end) return true;
    empty_data_.store(false, std::memory_order_relaxed);
    return ::ftruncate(data_fd(), end) == 0;
}

bool KT_TransLogCp::store_data(std::int64_t pos, const void* bytes, std::size_t n) {
    std::unique_lock io(io_);
    if (pos < 0 || multi_frag() || src_direct() || !open_data()) return false;
    if (n == 0) return true;
    // The length grows by n and is not worked out from pos, so it is right only for blocks that
    // follow one another.
    const std::int64_t after = stored_ + static_cast<std::int64_t>(n);
    // A small file is written by the connection's thread itself, block and stored length in the
    // same order as the writer writes them: a thread of its own per file costs more than the
    // overlap it buys. A file that grows past its listed size hands the rest to the writer.
    const bool small = src_.valid_size(false) && src_.size(false) <= kWriteInline &&
                       after <= kWriteInline;
    if (!writer_ && !small) {
        writer_ = std::make_unique<Writer>(*this);
        // If no thread can be started, the block is written in this thread below and nothing is
        // lost but speed.
        if (!writer_->start()) writer_.reset();
    }
    // Once there is a writer, later blocks go through it even if they are small, so that a direct
    // write cannot overtake a queued one.
    if (writer_) {
        if (!writer_->put(data_offset() + pos, bytes, n, after)) return false;
    } else if (!dwrite(bytes, n, data_offset() + pos) || !patch_stored(after)) {
        return false;
    }
    // This runs ahead of the file while blocks are queued. The reading methods therefore flush
    // first, and a failed write shows in a later call.
    stored_ = after;
    return true;
}

bool KT_TransLogCp::read_stored_data(std::int64_t offset, void* buffer, std::size_t& n) {
    std::unique_lock io(io_);
    if (offset < 0 || multi_frag() || !flush_locked(io) || !open_data()) return false;
    // Reading stops at the stored length even if the file is longer. With 1000 bytes stored,
    // offset 900 and n = 4096 give 100 bytes; an offset beyond the end gives 0 bytes and success.
    const std::int64_t left = std::max<std::int64_t>(0, stored_ - offset);
    std::size_t got = 0;
    const bool ok = dread(buffer, static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n))),
                              data_offset() + offset, got);
    n = got;
    return ok;
}

// ---- fragments -------------------------------------------------------------------------------

bool KT_TransLogCp::write_frag_record(const KT_FileFrag& frag) {
    KT_Stream rec(KT_FileFrag::kRecord);
    // The record has a fixed size, so it can be rewritten in its place as the fragment grows
    // without moving what follows.
    return frag.write_bin(rec) && pwrite_all(rec.data(), rec.length(), frag.jrnl_off);
}

bool KT_TransLogCp::reserve(std::int64_t at, std::int64_t n) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return false;
    // Past the end the file grows with zeros; inside it the room is zeroed.
    if (at >= info.st_size) {
        // Growing by truncation writes no zeros to the disk, but the disk may still refuse, and a
        // refusal such as a full one is noted for the caller.
        if (::ftruncate(fd_, at + n) == 0) return true;
        note_write_fault(errno);
        return false;
    }
    static const unsigned char zeros[1024] = {};
    while (n > 0) {
        // Room for 2500 bytes takes three writes: 1024, 1024 and 452.
        const auto len = static_cast<std::size_t>(std::min<std::int64_t>(n, sizeof zeros));
        if (!pwrite_all(zeros, len, at)) return false;
        at += static_cast<std::int64_t>(len);
        n -= static_cast<std::int64_t>(len);
    }
    return true;
}

bool KT_TransLogCp::write_frag_data(KT_FileFrag& frag, const void* bytes, std::size_t n) {
    int fd = -1;
    KickRange kick;
    const bool ok = write_frag_locked(frag, bytes, n, fd, kick.from, kick.len);
    if (ok) kick_writeback(fd, kick);
    return ok;
}

bool KT_TransLogCp::write_frag_locked(KT_FileFrag& frag, const void* bytes, std::size_t n,
                                      int& fd, std::int64_t& kick_from, std::int64_t& kick_len) {
    std::lock_guard io(io_);
    // A block that would pass the fragment's end is refused whole, because its tail would land in
    // the bytes of the next fragment.
    if (!frag.valid() || frag.pos + static_cast<std::int64_t>(n) > frag.end || src_direct() ||
        !open_data())
        return false;
    fd = data_fd();
    if (!keeps_data() || !multi_frag()) {
        // Written through: byte k at the data area's offset k. The stored length keeps
        // counting the bytes from the start only.
        const std::int64_t at = data_offset() + frag.pos;
        if (n > 0 && !dwrite(bytes, n, at)) return false;
        const KickRange kick =
            frag_kick(data_offset() + frag.start, at, at + static_cast<std::int64_t>(n));
        kick_from = kick.from;
        kick_len = kick.len;
        frag.pos += static_cast<std::int64_t>(n);
        return true;
    }
    // 0 can stand for a fragment without a record, since the head occupies the journal's start and
    // no record can lie there.
    if (frag.jrnl_off == 0) {
        // The fragment's record, and in the sub-journal's own file the room for its bytes.
        KT_FileFrag placed = frag;
        placed.jrnl_off = blocks_end_;
        const std::int64_t room =
            data_apart() ? 0 : std::max<std::int64_t>(0, frag.end - frag.start);
        // Guards the additions below against overflow when a damaged or absurd fragment length
        // comes in.
        if (frag.start < 0 || room > INT64_MAX - blocks_end_ - KT_FileFrag::kRecord) return false;
        if (!write_frag_record(placed) ||
            (room > 0 && !reserve(placed.jrnl_off + KT_FileFrag::kRecord, room)))
            return false;
        frag.jrnl_off = placed.jrnl_off;
        // Moved on only when record and room are both in place; the next fragment's record begins
        // here.
        blocks_end_ = placed.jrnl_off + KT_FileFrag::kRecord + room;
    }
    // In a data file apart, a byte lies at its position in the transferred file. Inside the
    // journal it lies behind its record: with the record at 200, the fragment's start at 1000 and
    // its position at 1500, that is 200 + 32 + 500 = 732.
    const std::int64_t at = data_apart()
                                ? frag.pos
                                : frag.jrnl_off + KT_FileFrag::kRecord + (frag.pos - frag.start);
    if (n > 0 && !dwrite(bytes, n, at)) return false;
    const KickRange kick =
        frag_kick(at - (frag.pos - frag.start), at, at + static_cast<std::int64_t>(n));
    kick_from = kick.from;
    kick_len = kick.len;
    // The bytes are written before the record that counts them, and the fragment in memory follows
    // last. An end or a failure in between leaves the old position, so the block is transferred
    // again instead of being taken as present.
    KT_FileFrag moved = frag;
    moved.pos += static_cast<std::int64_t>(n);
    if (!write_frag_record(moved)) return false;
    frag.pos = moved.pos;
    return true;
}

bool KT_TransLogCp::read_frag_data(const KT_FileFrag& frag, void* buffer, std::int64_t offset,
                                   std::size_t& n) {
    std::unique_lock io(io_);
    // The offset counts from the fragment's start, and bytes beyond its current position have not
    // arrived, so they must not be read as data.
    if (offset < 0 || frag.start + offset > frag.pos || !flush_locked(io) || !open_data())
        return false;
    const std::int64_t left = frag.pos - (frag.start + offset);
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
    std::int64_t at = data_offset() + frag.start + offset;
    if (keeps_data() && multi_frag()) {
        // Without a record nothing has been stored, so the call succeeds only if the caller is
        // asking at the very position reached.
        if (frag.jrnl_off == 0) {
            n = 0;
            return left == 0;
        }
        if (!data_apart()) at = frag.jrnl_off + KT_FileFrag::kRecord + offset;
    }
    std::size_t got = 0;
    const bool ok = dread(buffer, want, at, got);
    n = got;
    return ok;
}

bool KT_TransLogCp::read_kept(std::int64_t k, unsigned char* buf, std::size_t room,
                              std::size_t& got) {
    got = 0;
    if (!keeps_data() || !multi_frag()) {
        const std::int64_t left = std::max<std::int64_t>(0, stored_ - k);
        // A local file without a journal is read to its real end, since its length was taken once
        // and it may have grown; the other kinds stop at the stored length.
        const bool bounded = ((own_file_ || bare_) && keeps_data()) || src_direct();
        const std::int64_t take = bounded ? std::min<std::int64_t>(left, static_cast<std::int64_t>(room))
                                          : static_cast<std::int64_t>(room);
        return dread(buf, static_cast<std::size_t>(take), data_offset() + k, got);
    }
    KT_FileFrag* frag = nullptr;
    // A position that no fragment holds gives success with 0 bytes, so callers have to decide
    // whether that is the end or a gap.
    if (!frags_.find_at(k, frag) || !frag || frag->jrnl_off == 0) return true;
    // Reading ends with this fragment's bytes, so fewer than asked for may come back although more
    // follow in the next one; callers go on from where it stopped.
    const std::int64_t left = std::max<std::int64_t>(0, frag->pos - k);
    const std::int64_t at =
        data_apart() ? k : frag->jrnl_off + KT_FileFrag::kRecord + (k - frag->start);
    return dread(buf, static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(room))),
                 at, got);
}

// ---- whole-file moves ------------------------------------------------------------------------

bool KT_TransLogCp::copy_range(int from, std::int64_t from_at, int to, std::int64_t to_at,
                               std::int64_t n, KT_Stoppable* stop) {
    // The kernel's copy does not pass through pwrite_fd(), so the mark has to be cleared here.
    empty_data_.store(false, std::memory_order_relaxed);
    bool kernel = true;
    std::vector<unsigned char> buf;
    while (n > 0) {
        if (stopped(stop)) return false;
        if (kernel) {
            // Copies of the offsets, which the call advances itself. Given this way, the
            // descriptors' own file positions stay untouched.
            loff_t in = from_at;
            loff_t out = to_at;
            const auto step = static_cast<std::size_t>(std::min(n, kKernelStep));
            const ssize_t c = ::copy_file_range(from, &in, to, &out, step, 0);
            if (c > 0) {
                from_at += c;
                to_at += c;
                n -= c;
                continue;
            }
            if (c == 0) return false;  // the source ended early
            if (errno == EINTR) continue;
            note_write_fault(errno);
            // These errors mean that the kernel cannot copy between these two files, for example
            // across file systems. The rest is then copied through a buffer, from where the kernel
            // stopped; other errors end the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                errno != EBADF && errno != ETXTBSY)
                return false;
            kernel = false;
            buf.resize(kCopyBlock);
        }
        const auto step = static_cast<std::size_t>(std::min<std::int64_t>(n, kCopyBlock));
        const ssize_t r = ::pread(from, buf.data(), step, from_at);
        if (r < 0 && errno == EINTR) continue;
        // 0 bytes with n still above 0 means that the source is shorter than promised, which is a
        // failure just as in the kernel's copy.
        if (r <= 0) return false;
        const std::size_t len = static_cast<std::size_t>(r);
        std::size_t done = 0;
        while (done < len) {
            const ssize_t w = ::pwrite(to, buf.data() + done, len - done,
                                       to_at + static_cast<std::int64_t>(done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) note_write_fault(errno);
            if (w <= 0) return false;
            done += static_cast<std::size_t>(w);
        }
        from_at += r;
        to_at += r;
        n -= r;
    }
    return true;
}

bool KT_TransLogCp::store_file(int src_fd, KT_Stoppable* stop) {
    std::unique_lock io(io_);
    struct stat info {};
    if (multi_frag() || !keeps_data() || !flush_locked(io) || !open_data() ||
        ::fstat(src_fd, &info) != 0)
        return false;
    const std::int64_t at = data_offset();
    // A data area of its own is new and empty, a sub-journal's ends at its body: cut only what
    // lies behind (ext4 writes a file truncated to zero out when it is closed, a disk write per
    // file where one sync per batch is meant).
    struct stat held {};
    const bool bare = ::fstat(data_fd(), &held) == 0 && held.st_size == at;
    const bool copied = (bare || ::ftruncate(data_fd(), at) == 0) &&
                        copy_range(src_fd, 0, data_fd(), at, info.st_size, stop);
    // A copy that failed or was stopped counts as nothing stored, so its bytes are not taken for a
    // usable beginning.
    const std::int64_t stored = copied ? info.st_size : 0;
    if (!patch_stored(stored)) {
        // The full length could not be recorded, so the file must not count as stored; a second
        // attempt tries to put 0 in the journal.
        stored_ = 0;
        (void)patch_stored(0);
        return false;
    }
    stored_ = stored;
    return copied;
}

bool KT_TransLogCp::extract_frags(int dst_fd, std::int64_t offset, KT_Stoppable* stop) {
    std::unique_lock io(io_);
    if (offset < 0 || !flush_locked(io) || !open_data()) return false;
    if (!keeps_data()) return false;
    if (!multi_frag()) {
        // The target is longer than what is kept, so there is nothing to continue with. An offset
        // equal to the length is accepted and copies nothing.
        if (offset > stored_) return false;
        return copy_range(data_fd(), data_offset() + offset, dst_fd, offset, stored_ - offset,
                          stop);
    }
    const bool known = src_.flags() & KT_FD_SZ_EXACT;
    const std::int64_t end = known ? src_.size() : frags_.done_size();
    std::int64_t k = offset;
    while (k < end) {
        KT_FileFrag* frag = nullptr;
        // A gap or an unfinished fragment ends the work with failure, though the fragments before
        // it are already in the target.
        if (!frags_.find_at(k, frag) || !frag || !frag->complete() || frag->jrnl_off == 0)
            return false;
        // The first step may begin inside a fragment: offset 1500 in one from 1000 to 2000 copies
        // 500 bytes, and the next step begins at 2000.
        const std::int64_t n = frag->end - k;
        const std::int64_t at =
            data_apart() ? k : frag->jrnl_off + KT_FileFrag::kRecord + (k - frag->start);
        if (!copy_range(data_fd(), at, dst_fd, k, n, stop))
            return false;
        k = frag->end;
    }
    return true;
}

bool KT_TransLogCp::compare_data(int fd, KT_FileComparator& cmp, KT_Stoppable* stop) {
    std::unique_lock io(io_);
    if (!flush_locked(io) || !open_data()) return false;
    std::vector<unsigned char> kept(kCmpBlock);
    std::vector<unsigned char> other(kCmpBlock);
    std::int64_t end = stored_;
    if (keeps_data() && multi_frag()) {
        const bool known = src_.flags() & KT_FD_SZ_EXACT;
        end = known ? src_.size() : frags_.done_size();
        // Checked before the first byte is compared, because a fragment that has not fully arrived
        // would look like a difference between the files. The result false means that no
        // comparison was possible; a difference is told by cmp alone.
        for (KT_FileFrag* f : frags_.frags())
            if (f->start < end && (!f->complete() || f->jrnl_off == 0)) return false;
    }
    std::int64_t k = 0;
    while (k < end && cmp.equal()) {
        if (stopped(stop)) return false;
        std::size_t got = 0;
        if (!read_kept(k, kept.data(), static_cast<std::size_t>(std::min<std::int64_t>(
                                             end - k, static_cast<std::int64_t>(kCmpBlock))),
                       got) ||
            got == 0)
            return false;
        std::size_t theirs = 0;
        // Asks for exactly as many bytes as the kept side gave, so both blocks begin and end at
        // the same positions. A shorter file gives fewer, and the comparator gets both lengths.
        if (!pread_fd(fd, other.data(), got, k, theirs)) return false;
        cmp.feed(kept.data(), got, other.data(), theirs);
        k += static_cast<std::int64_t>(got);
    }
    // What the file holds beyond the kept data is a difference too.
    if (cmp.equal()) {
        std::size_t theirs = 0;
        if (!pread_fd(fd, other.data(), other.size(), k, theirs)) return false;
        if (theirs > 0) cmp.feed(nullptr, 0, other.data(), theirs);
    }
    // An empty block on both sides marks the end of the data for the comparator.
    cmp.feed(nullptr, 0, nullptr, 0);
    return true;
}

bool KT_TransLogCp::feed_comparator(KT_FileComparator& cmp, std::int64_t pos, const void* bytes,
                                    std::size_t n) {
    std::unique_lock io(io_);
    if (!flush_locked(io) || !open_data()) return false;
    std::vector<unsigned char> held(kCmpBlock);
    // A null pointer says that the received stream has ended at pos. What is kept beyond that
    // point is fed with nothing on the other side.
    if (!bytes) {
        // The kept bytes nobody received.
        while (cmp.equal()) {
            std::size_t got = 0;
            if (!read_kept(pos, held.data(), held.size(), got)) return false;
            if (got == 0) break;
            cmp.feed(nullptr, 0, held.data(), got);
            pos += static_cast<std::int64_t>(got);
        }
        cmp.feed(nullptr, 0, nullptr, 0);
        return true;
    }
    const auto* received = static_cast<const unsigned char*>(bytes);
    while (n > 0 && cmp.equal()) {
        const std::size_t block = std::min(n, held.size());
        std::size_t got = 0;
        if (!read_kept(pos, held.data(), block, got)) return false;
        // The kept side may be shorter than the block received; both lengths are passed on so that
        // this can show as a difference.
        cmp.feed(received, block, held.data(), got);
        received += block;
        n -= block;
        pos += static_cast<std::int64_t>(block);
    }
    return true;
}

// ---- content conditions ---------------------------------------------------------------------

bool KT_TransLogCp::scan_content(const KT_FileFilterElem& cond, bool& found, KT_Stoppable* stop) {
    found = false;
    int src_fd = -1;
    const bool kept = keeps_data();
    if (!kept) {
        // Without kept data the source itself is searched, through a descriptor of its own that is
        // closed at the end.
        src_fd = ::open(KT_File::native(src_name_).c_str(), O_RDONLY | O_CLOEXEC);
        if (src_fd < 0) return false;
    } else if (multi_frag()) {
        // Every fragment from the start on must be there whole.
        std::int64_t k = 0;
        for (KT_FileFrag* f : frags_.frags()) {
            // Each fragment has to begin where the one before ended, so a gap makes the search
            // fail instead of reporting the text as absent.
            if (f->start != k || !f->complete() || f->jrnl_off == 0) return false;
            k = f->end;
        }
    }
    const std::size_t keep = cond.str_cont().length();
    std::string buf;
    std::vector<unsigned char> chunk(kCmpBlock - 1);
    std::int64_t k = 0;
    bool ok = true;
    while (!stopped(stop)) {
        std::size_t got = 0;
        ok = kept ? read_kept(k, chunk.data(), chunk.size(), got)
                  : pread_fd(src_fd, chunk.data(), chunk.size(), k, got);
        if (!ok || got == 0) break;
        buf.append(reinterpret_cast<const char*>(chunk.data()), got);
        if (cond.matches_content(buf.data(), buf.size())) {
            found = true;
            break;
        }
        // The tail stays in the buffer, so that a text split between two chunks can be found: for
        // "abc" the last 3 bytes are kept, and an "ab" at the end of one chunk meets the "c" of
        // the next. The buffer stays small however long the file is.
        if (buf.size() > keep) buf.erase(0, buf.size() - keep);
        k += static_cast<std::int64_t>(got);
    }
    if (src_fd >= 0) ::close(src_fd);
    // After a stop this is still true with found false, so the caller has to ask the stop signal
    // before it trusts a text reported as absent.
    return ok;
}

bool KT_TransLogCp::match_content(const KT_FileFilter& filter, bool& passes, KT_Stoppable* stop) {
    std::unique_lock io(io_);
    passes = true;
    // Both conditions have to be met, and the second is not searched for once the first has
    // failed. An empty condition is passed over without reading the file.
    for (unsigned i = 0; i < 2 && passes; ++i) {
        const KT_FileFilterElem& cond = filter.elem(i);
        if (cond.str_cont().empty()) continue;
        if (!flush_locked(io) || (keeps_data() && !open_data())) return false;
        bool found = false;
        if (!scan_content(cond, found, stop)) return false;
        // An excluding condition is met when the text is absent, any other one when it is present.
        passes = cond.intrpr() == KT_FF_EXCLUDE ? !found : found;
        // An interrupted scan never filters the file out.
        if (!passes && stopped(stop)) passes = true;
    }
    return true;
}

// ---- progress --------------------------------------------------------------------------------

// Receiving: the bytes stored (all fragments, or the stored length) against the size; sending:
// 101 plus the given position against the size; complete: done with the size as the count.
void KT_TransLogCp::progress(std::int64_t position) {
    // Noted even without an owner, and used by progress_end() as the last position of a file being
    // sent.
    progress_.store(position);
    if (!owner_) return;
    const bool known = src_.flags() & (KT_FD_SZ_EXACT | KT_FD_SZ_ESTIMATED);
    // -1 tells the owner that the size is not known; an estimate is good enough for display.
    const std::int64_t size = known ? src_.size() : -1;
    std::int32_t percent = kProgUnknown;
    std::int64_t count = position;
    switch (state()) {
        case kReceiving:
            if (size > 0) {
                if (multi_frag()) {
                    // The other fragments' positions move under the data lock as their bytes
                    // are written.
                    std::lock_guard io(io_);
                    count = frags_.done_size();
                } else {
                    count = stored_.load();
                }
                percent = percent_of(count, size);
            }
            break;
        case kSending:
            // Sending uses the range from 101 to 201, so one number tells both direction and
            // share: 50 of 100 bytes received is 50, 50 of 100 sent is 151.
            if (size > 0)
                percent = 101 + percent_of(position, size);
            break;
        case kComplete:
            percent = kProgDone;
            count = size;
            break;
        default:
            break;
    }
    // Called with io_ released, so the owner may call back into this object. The file goes by the
    // source path unless another name was set for its reports.
    owner_->sub_progress(reported_as_.empty() ? path_src_ : reported_as_, percent, count, size);
}

void KT_TransLogCp::progress_end() {
    if (!owner_) return;
    const State now = state();
    // A file that is not moving has no running display to end.
    if (now != kReceiving && now != kSending) return;
    // For sending, the last position given to progress() is the count; for receiving it is
    // replaced by what has been stored.
    std::int64_t count = progress_.load();
    if (now == kReceiving) {
        std::lock_guard io(io_);
        count = multi_frag() ? frags_.done_size() : stored_.load();
    }
    const bool known = src_.flags() & (KT_FD_SZ_EXACT | KT_FD_SZ_ESTIMATED);
    owner_->sub_progress(reported_as_.empty() ? path_src_ : reported_as_, kProgUnknown, count,
                         known ? src_.size() : -1);
}
