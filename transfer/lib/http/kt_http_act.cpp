#include "http/kt_http_act.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/kt_time.h"
#include "http/kt_http_auth.h"
#include "http/kt_http_chars.h"

KT_HttpAct::~KT_HttpAct() = default;

bool KT_HttpAct::build_hdr(KT_HttpHdr&, const KT_HttpActEnv&) {
    return true;
}

bool KT_HttpAct::prepare() {
    error_.clear();
    return true;
}

bool KT_HttpAct::accept_status(std::uint32_t status, const std::string&) const {
    return status >= 200 && status < 300;
}

bool KT_HttpAct::on_head(const KT_HttpRespHead&, bool&) {
    return true;
}

bool KT_HttpAct::consume(const unsigned char*, std::size_t) {
    return true;
}

bool KT_HttpAct::make_body(KT_Stream&, std::size_t, bool& end) {
    end = true;
    return true;
}

std::string KT_HttpAct::body_hash(KT_HttpBodyHash& hash) {
    return hash.hex();
}

void KT_HttpAct::finish(bool) {}

// ---- GET

KT_HttpActGet::KT_HttpActGet(KT_TRANS_MODE mode, const KT_String& path, std::int64_t restart,
                             KT_TransLogCp* log, std::int64_t size, const KT_String& lock_token)
    : target_(kt_http_encode_path(path, false)),
      log_(log),
      mode_(mode),
      pos_(restart),
      size_(size),
      lock_token_(kt_http_utf8(lock_token)) {}

KT_HttpActGet::KT_HttpActGet(KT_FileFrag* frag, KT_TRANS_MODE mode, const KT_String& path,
                             KT_TransLogCp* log, const KT_String& lock_token)
    : target_(kt_http_encode_path(path, false)),
      frag_(frag),
      log_(log),
      mode_(mode),
      pos_(frag ? frag->pos : 0),
      size_(-1),
      lock_token_(kt_http_utf8(lock_token)) {}

KT_HttpActGet::KT_HttpActGet(KT_TRANS_MODE mode, const KT_String& path, KT_TransLogCp* log,
                             KT_FileComparator* cmp, const KT_String& lock_token)
    : target_(kt_http_encode_path(path, false)),
      cmp_(cmp),
      log_(log),
      mode_(mode),
      pos_(0),
      size_(-1),
      lock_token_(kt_http_utf8(lock_token)) {}

bool KT_HttpActGet::build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv&) {
    if (!log_) return fail("No transfer journal.");
    if (!lock_token_.empty() &&
        !hdr.add(std::make_unique<KT_HttpHdrIf>(std::string(), lock_token_)))
        return false;
    // A download of unknown size cannot be resumed safely: start over.
    if (!frag_ && pos_ > 0 && size_ < 0) pos_ = 0;
    asked_ = pos_;
    if (frag_) return hdr.add(std::make_unique<KT_HttpHdrRange>(pos_, frag_->end - 1));
    if (pos_ > 0) return hdr.add(std::make_unique<KT_HttpHdrRange>(pos_, 0));
    return true;
}

bool KT_HttpActGet::prepare() {
    KT_HttpAct::prepare();
    if (!log_) return fail("No transfer journal.");
    if (frag_ && !log_->multi_frag()) return fail("The transfer journal keeps no fragments.");
    conv_.reset();
    return true;
}

bool KT_HttpActGet::on_head(const KT_HttpRespHead& head, bool&) {
    const bool ranged = frag_ || asked_ > 0;
    const std::string* ar = head.field("Accept-Ranges");
    sends_ranges_ = head.status == 206 || (ar && *ar == "bytes");
    if (head.status == 206) {
        if (!ranged) return fail("The server sent a part of the file that was not asked for.");
        // Only a part that starts where asked goes there.
        if (head.range_first != asked_)
            return fail("The server sent another part of the file than the one asked for.");
        if (frag_ && head.range_last > frag_->end - 1)
            return fail("The server sent more than the part asked for.");
        if (head.range_total >= 0) size_ = head.range_total;
        return true;
    }
    if (frag_) {
        range_ignored_ = true;
        return fail("The server does not send parts of files.");
    }
    if (cmp_) {
        // A comparison reads the resource from its start and leaves the kept data alone.
        size_ = head.content_length;
        return true;
    }
    if (asked_ > 0) {
        // The whole file came instead of its rest: store it from the start.
        range_ignored_ = true;
        pos_ = 0;
        asked_ = 0;
        if (!log_->set_size(0)) return fail("Couldn't write the temporary file.");
    } else if (!log_->set_size(0)) {
        return fail("Couldn't write the temporary file.");
    }
    size_ = head.content_length;
    return true;
}

bool KT_HttpActGet::consume(const unsigned char* bytes, std::size_t count) {
    if (frag_) {
        const std::int64_t room = frag_->end - frag_->pos;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(room, static_cast<std::int64_t>(count)));
        if (n < count) return fail("The server sent more than the part asked for.");
        if (!log_->write_frag_data(*frag_, bytes, n))
            return fail("Couldn't write the temporary file.");
        pos_ = frag_->pos;
        log_->progress(pos_);
        return true;
    }
    std::size_t out_n = 0;
    const unsigned char* out = conv_.write(bytes, count, out_n, mode_);
    if (!out) return fail("Out of memory.");
    if (cmp_) {
        // Once a difference is found the rest of the body is only read.
        (void)log_->feed_comparator(*cmp_, pos_, out, out_n);
        pos_ += static_cast<std::int64_t>(out_n);
        log_->progress(pos_);
        return true;
    }
    if (!log_->store_data(pos_, out, out_n)) return fail("Couldn't write the temporary file.");
    pos_ += static_cast<std::int64_t>(out_n);
    log_->progress(pos_);
    return true;
}

void KT_HttpActGet::finish(bool ok) {
    if (!log_) return;
    if (cmp_) {
        // The comparison ends with what the kept data hold beyond the resource's end.
        if (ok) (void)log_->feed_comparator(*cmp_, pos_, nullptr, 0);
        return;
    }
    KT_LockGuard guard(log_->lock());
    if (!log_->flush()) (void)fail("Couldn't write the temporary file.");
    log_->close_data();
}

// ---- HEAD

KT_HttpActHead::KT_HttpActHead(const KT_String& path) : target_(kt_http_encode_path(path, false)) {
    KT_String p = path;
    while (p.length() > 1 && p.data(p.length() - 1) == u'/') p = p.part(0, p.length() - 1);
    std::uint32_t slash = 0;
    std::uint32_t from = 0;
    while (p.contains(u'/', from, &slash)) from = slash + 1;
    name_ = p.part(from, p.length());
}

bool KT_HttpActHead::accept_status(std::uint32_t status, const std::string& reason) const {
    return KT_HttpAct::accept_status(status, reason) ||
           (status == 401 && (kt_http_ieq(reason, "Found") || kt_http_ieq(reason, "Exists")));
}

bool KT_HttpActHead::on_head(const KT_HttpRespHead& head, bool& no_body) {
    no_body = true;
    KT_Time tm;
    KT_String tm_text;
    if (const std::string* lm = head.field("Last-Modified")) {
        tm_text = kt_http_text(*lm);
        if (!tm.from_str(tm_text, KT_STR_TM_RFC1123)) tm = KT_Time();
    }
    KT_String tag;
    if (const std::string* et = head.field("ETag")) tag = kt_http_text(*et);
    const std::int64_t size = head.content_length >= 0 ? head.content_length : 0;
    KT_FileDataExt e(name_, tm_text, size, KT_String(), KT_String(), KT_String(), tm, KT_String(),
                     tag);
    std::uint16_t flags = 0;
    if (head.length_estimated) {
        flags |= KT_FD_SZ_ESTIMATED;
    } else if (head.content_length >= 0) {
        flags |= KT_FD_SZ_EXACT;
    }
    if (tm.valid()) flags |= KT_FD_TIME;
    if (!tag.empty()) flags |= KT_FD_TAG;
    if (const std::string* ar = head.field("Accept-Ranges"); ar && *ar == "bytes")
        flags |= KT_FD_MULTI_FRAG;
    e.set_flags(flags);
    entry_ = e;
    if (const std::string* ct = head.field("Content-Type")) ctype_ = *ct;
    return true;
}

bool KT_HttpActHeadEntry::prepare() {
    status_ = 0;
    found_ = false;
    location_ = KT_String();
    return KT_HttpActHead::prepare();
}

bool KT_HttpActHeadEntry::accept_status(std::uint32_t status, const std::string& reason) const {
    // A 401 that asks for a login is the manager's round; one that says the resource is there
    // describes it, as any 2xx does.
    return KT_HttpActHead::accept_status(status, reason) ||
           (status >= 300 && status != 401 && status != 407);
}

bool KT_HttpActHeadEntry::on_head(const KT_HttpRespHead& head, bool& no_body) {
    status_ = head.status;
    if (const std::string* loc = head.field("Location")) location_ = kt_http_text(*loc);
    found_ = KT_HttpActHead::accept_status(head.status, head.reason);
    if (found_) return KT_HttpActHead::on_head(head, no_body);
    no_body = true;
    return true;
}

// ---- PUT

KT_HttpActPut::KT_HttpActPut(KT_TransLogCp* log, KT_TRANS_MODE mode, const KT_String& local,
                             const KT_String& path, const KT_String& lock_token)
    : log_(log),
      mode_(mode),
      local_(local),
      target_(kt_http_encode_path(path, false)),
      lock_token_(kt_http_utf8(lock_token)) {}

KT_HttpActPut::~KT_HttpActPut() {
    close_file();
}

void KT_HttpActPut::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool KT_HttpActPut::open_file() {
    close_file();
    const std::string name = kt_http_utf8(log_ ? log_->file() : local_);
    // Only ever read, and never waited on: a FIFO put in the file's place is not a file to send.
    fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return fail("Couldn't open the file " + name + " for reading (" + std::strerror(errno) +
                    ").");
    start_ = log_ ? log_->data_offset() : 0;
    if (log_ && log_->src_direct()) {
        // The source read where it is: exactly the size recorded when its transfer began, from
        // the file that was recorded.
        const KT_String why = log_->send_begins(fd_);
        if (!why.empty()) return fail(kt_http_utf8(why));
        length_ = log_->size();
    } else if (log_ && log_->keeps_data()) {
        length_ = log_->size();
    } else {
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
            return fail("Couldn't read the file.");
        length_ = info.st_size;
    }
    if (length_ < 0) return fail("Couldn't read the file.");
    if (mode_ != KT_TRANS_ASCII) return true;
    // A text body's buffer is as large as the file at most: most uploads of a tree are a few
    // kilobytes.
    const std::size_t want =
        static_cast<std::size_t>(std::clamp<std::int64_t>(length_, 1, kBodyBlock));
    if (!buf_ || buf_size_ < want) {
        buf_.reset(new (std::nothrow) unsigned char[want]);
        buf_size_ = buf_ ? want : 0;
    }
    if (!buf_) return fail("Out of memory.");
    return true;
}

bool KT_HttpActPut::prepare() {
    KT_HttpAct::prepare();
    // An upload always starts over: a server keeps no part of an earlier PUT.
    pos_ = 0;
    chunked_end_ = false;
    conv_.reset();
    return open_file();
}

bool KT_HttpActPut::build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv&) {
    if (!lock_token_.empty() &&
        !hdr.add(std::make_unique<KT_HttpHdrIf>(std::string(), lock_token_)))
        return false;
    if (mode_ == KT_TRANS_ASCII) {
        if (!hdr.add(std::make_unique<KT_HttpHdrField>("Transfer-Encoding", "chunked")))
            return false;
    } else if (!hdr.add(std::make_unique<KT_HttpHdrCLength>(length_))) {
        return false;
    }
    return hdr.add(std::make_unique<KT_HttpHdrField>("Content-Type", "application/octet-stream"));
}

bool KT_HttpActPut::accept_status(std::uint32_t status, const std::string& reason) const {
    return KT_HttpAct::accept_status(status, reason);
}

std::int64_t KT_HttpActPut::body_length() const {
    return mode_ == KT_TRANS_ASCII ? -1 : length_;
}

bool KT_HttpActPut::make_body(KT_Stream& out, std::size_t room, bool& end) {
    end = false;
    const bool ascii = mode_ == KT_TRANS_ASCII;
    if (fd_ < 0 || (ascii && !buf_)) return fail("The file is not open.");
    const std::int64_t left = length_ - pos_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(
        {left, static_cast<std::int64_t>(ascii ? buf_size_ : kBodyBlock),
         static_cast<std::int64_t>(room)}));
    std::size_t got = 0;
    if (want) {
        // A binary body is read at its place in the file straight into the output's free
        // space: one read call a block and no copy on its way to the socket (or to TLS).
        unsigned char* at = ascii ? buf_.get() : out.extend(want);
        if (!at) return fail("Out of memory.");
        ssize_t n = -1;
        do {
            n = ::pread(fd_, at, want, static_cast<off_t>(start_ + pos_));
        } while (n < 0 && errno == EINTR);
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (!ascii) out.shrink_tail(want - got);
    }
    if (want && got == 0) {
        const KT_String why = log_ ? log_->send_ends(pos_, fd_) : KT_String();
        return fail(why.empty() ? std::string("Couldn't read the file.") : kt_http_utf8(why));
    }
    pos_ += static_cast<std::int64_t>(got);
    if (pos_ >= length_ && log_) {
        // The last bytes: the source must not have moved while it was read.
        const KT_String why = log_->send_ends(pos_, fd_);
        if (!why.empty()) return fail(kt_http_utf8(why));
    }
    if (!ascii) {
        end = pos_ >= length_;
    } else {
        unsigned char* buf = buf_.get();
        std::size_t n = 0;
        const unsigned char* conv = got ? conv_.read(buf, got, n, mode_) : buf;
        if (!conv) return fail("Out of memory.");
        if (n) {
            char head[24];
            const int h = std::snprintf(head, sizeof head, "%zx\r\n", n);
            if (!out.append(head, static_cast<std::size_t>(h)) || !out.append(conv, n) ||
                !out.append("\r\n", 2))
                return fail("Out of memory.");
        }
        if (pos_ >= length_) {
            if (!out.append("0\r\n\r\n", 5)) return fail("Out of memory.");
            end = true;
        }
    }
    // The body's end is told by the file's end (its sub-journal's completion reports it): a
    // small file sent in one block reports nothing more.
    if (log_ && pos_ < length_) log_->progress(pos_);
    return true;
}

std::string KT_HttpActPut::body_hash(KT_HttpBodyHash& hash) {
    // auth-int covers the body as sent: hash the file once before the request.
    if (fd_ < 0 && !open_file()) return hash.hex();
    unsigned char buf[64 * 1024];
    KT_AConv hash_conv;
    std::int64_t done = 0;
    while (done < length_) {
        const ssize_t n =
            ::pread(fd_, buf, static_cast<std::size_t>(std::min<std::int64_t>(
                                  length_ - done, static_cast<std::int64_t>(sizeof buf))),
                    static_cast<off_t>(start_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto got = static_cast<std::size_t>(n);
        std::size_t m = got;
        const unsigned char* conv = hash_conv.read(buf, got, m, mode_);
        (void)hash.update(conv ? conv : buf, conv ? m : got);
        done += n;
    }
    return hash.hex();
}

void KT_HttpActPut::finish(bool) {
    // The sub-journal stays open: the copy's end records its state in it next, and the copy
    // request closes it when it ends.
    close_file();
}
