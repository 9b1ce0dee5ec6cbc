#include "core/kt_trans_log_cp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/kt_thread.h"

namespace {

const unsigned char kMagic[8] = {'T', 'V', 'X', 'C', 'P', 0, 0, 1};

}  // namespace

// The write-behind thread: blocks in order, the recorded size in the header after each block
// that reached the file (so a crash never records bytes that were not written).
class KT_TransLogCp::Writer : public KT_Thread {
public:
    explicit Writer(KT_TransLogCp& log) : log_(log) {}
    ~Writer() override { end(); }

    bool put(std::int64_t at, const void* bytes, std::size_t n, std::int64_t size_after) {
        std::unique_lock lock(m_);
        room_.wait(lock, [&] { return failed_ || queued_ + n <= kWriteBehind || queue_.empty(); });
        if (failed_) return false;
        queue_.push_back({at, std::string(static_cast<const char*>(bytes), n), size_after});
        queued_ += n;
        work_.notify_one();
        return true;
    }
    bool flush() {
        std::unique_lock lock(m_);
        room_.wait(lock, [&] { return failed_ || (queue_.empty() && !busy_); });
        return !failed_;
    }
    void end() {
        {
            std::lock_guard lock(m_);
            ending_ = true;
        }
        work_.notify_one();
        wait_term();
    }

protected:
    bool run() override {
        std::unique_lock lock(m_);
        for (;;) {
            work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
            if (queue_.empty()) return true;
            Block block = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            const bool ok = log_.pwrite_all(block.data.data(), block.data.size(), block.at) &&
                            (!log_.keeps_data() || log_.write_header(block.size_after));
            lock.lock();
            busy_ = false;
            queued_ -= block.data.size();
            failed_ = failed_ || !ok;
            room_.notify_all();
        }
    }

private:
    struct Block {
        std::int64_t at;
        std::string data;
        std::int64_t size_after;
    };
    KT_TransLogCp& log_;
    std::mutex m_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Block> queue_;
    std::size_t queued_ = 0;
    bool busy_ = false;
    bool failed_ = false;
    bool ending_ = false;
};

KT_TransLogCp::KT_TransLogCp() = default;

std::unique_ptr<KT_TransLogCp> KT_TransLogCp::kept(const KT_String& data_file,
                                                   const KT_FileData& src, bool multi_frag) {
    std::unique_ptr<KT_TransLogCp> log(new KT_TransLogCp());
    log->mode_ = static_cast<std::uint8_t>(kKeepsData | (multi_frag ? kMultiFrag : 0));
    log->set_src(src);
    log->file_ = data_file;
    // A journal that exists already carries its recorded size.
    const int fd = ::open(KT_File::native(data_file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        unsigned char head[kHeader];
        if (::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
            std::memcmp(head, kMagic, sizeof kMagic) == 0) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i) v |= std::uint64_t{head[8 + i]} << (8 * i);
            log->size_ = static_cast<std::int64_t>(v);
        }
        ::close(fd);
    }
    return log;
}

std::unique_ptr<KT_TransLogCp> KT_TransLogCp::local(const KT_String& local_file,
                                                    const KT_FileData& src) {
    std::unique_ptr<KT_TransLogCp> log(new KT_TransLogCp());
    log->set_src(src);
    log->file_ = local_file;
    struct stat st {};
    if (::stat(KT_File::native(local_file).c_str(), &st) == 0) log->size_ = st.st_size;
    return log;
}

KT_TransLogCp::~KT_TransLogCp() {
    close_data();
}

bool KT_TransLogCp::flush() {
    return !writer_ || writer_->flush();
}

void KT_TransLogCp::close_data() {
    if (writer_) {
        (void)writer_->flush();
        writer_->end();
        writer_.reset();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool KT_TransLogCp::write_at(std::int64_t at, const void* bytes, std::size_t n) {
    if (!writer_) {
        writer_ = std::make_unique<Writer>(*this);
        if (!writer_->start()) writer_.reset();
    }
    if (writer_) return writer_->put(at, bytes, n, size_ + static_cast<std::int64_t>(n));
    return pwrite_all(bytes, n, at) &&
           (!keeps_data() || write_header(size_ + static_cast<std::int64_t>(n)));
}

bool KT_TransLogCp::open_data() {
    if (fd_ >= 0) return true;
    // Journals and downloaded data are the user's alone.
    fd_ = ::open(KT_File::native(file_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return false;
    if (!keeps_data()) return true;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size < kHeader) return write_header(size_);
    return true;
}

bool KT_TransLogCp::pwrite_all(const void* bytes, std::size_t n, std::int64_t at) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

bool KT_TransLogCp::write_header(std::int64_t size) {
    unsigned char head[kHeader];
    std::memcpy(head, kMagic, sizeof kMagic);
    const auto v = static_cast<std::uint64_t>(size);
    for (int i = 0; i < 8; ++i) head[8 + i] = static_cast<unsigned char>(v >> (8 * i));
    return pwrite_all(head, sizeof head, 0);
}

bool KT_TransLogCp::set_size(std::int64_t size) {
    if (size < 0 || !flush() || !open_data()) return false;
    if (size == size_ && keeps_data()) return true;
    size_ = size;
    if (keeps_data() && !write_header(size_)) return false;
    return ::ftruncate(fd_, data_offset() + size) == 0;
}

bool KT_TransLogCp::store_data(std::int64_t pos, const void* bytes, std::size_t n) {
    if (!open_data() || pos < 0) return false;
    if (n > 0 && !write_at(data_offset() + pos, bytes, n)) return false;
    size_ += static_cast<std::int64_t>(n);
    return true;
}

bool KT_TransLogCp::write_frag_data(KT_FileFrag& frag, const void* bytes, std::size_t n) {
    if (!open_data() || frag.pos + static_cast<std::int64_t>(n) > frag.end) return false;
    if (n > 0 && !write_at(data_offset() + frag.pos, bytes, n)) return false;
    frag.pos += static_cast<std::int64_t>(n);
    size_ += static_cast<std::int64_t>(n);
    return true;
}

bool KT_TransLogCp::read_frag_data(const KT_FileFrag& frag, void* buffer, std::int64_t offset,
                                   std::size_t& n) {
    if (!flush() || !open_data() || offset < 0 || frag.start + offset > frag.pos) return false;
    const std::int64_t left = frag.pos - (frag.start + offset);
    if (static_cast<std::int64_t>(n) > left) n = static_cast<std::size_t>(left);
    const ssize_t r = ::pread(fd_, buffer, n, data_offset() + frag.start + offset);
    if (r < 0) return false;
    n = static_cast<std::size_t>(r);
    return true;
}

bool KT_TransLogCp::feed_comparator(KT_FileComparator& cmp, std::int64_t pos, const void* bytes,
                                    std::size_t n) {
    if (!bytes) {
        cmp.feed(nullptr, 0, nullptr, 0);
        return true;
    }
    if (!flush() || !open_data()) return false;
    const auto* received = static_cast<const unsigned char*>(bytes);
    std::vector<unsigned char> held(4096);
    while (n > 0) {
        const std::size_t block = n < held.size() ? n : held.size();
        const ssize_t r = ::pread(fd_, held.data(), block, data_offset() + pos);
        if (r < 0) return false;
        cmp.feed(received, block, held.data(), static_cast<std::size_t>(r));
        received += block;
        n -= block;
        pos += static_cast<std::int64_t>(block);
        if (!cmp.equal()) break;
    }
    return true;
}
