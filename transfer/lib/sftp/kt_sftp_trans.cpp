#include "sftp/kt_sftp_trans.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "net/kt_file_man_base.h"

namespace {

bool aggressive_read(const KT_SftpAct& act) {
    const KT_SftpMan* m = act.sftp();
    return !m || m->aggressive_read();
}

bool aggressive_write(const KT_SftpAct& act) {
    const KT_SftpMan* m = act.sftp();
    return !m || m->aggressive_write();
}

// An upload's block from `pos` on: up to the next multiple of the block, so that every WRITE but
// a resumed upload's first and the last covers whole pages of the remote file.
std::size_t block_room(std::int64_t pos, std::uint32_t block) {
    return block - static_cast<std::size_t>(pos % block);
}

}  // namespace

// ---- listing -----------------------------------------------------------------------------------

bool KT_SftpActList::init() {
    KT_SftpAct::init();
    handle_.clear();
    bad_dir_ = false;
    raw_list_ = sftp() && sftp()->raw_list();
    return target_ != nullptr;
}

std::unique_ptr<KT_SftpMsg> KT_SftpActList::first_msg() {
    KT_String text;
    if (!target_->path_man || !target_->path_man->build_path(text, target_->dir, false, 0) ||
        text.empty()) {
        bad_dir_ = true;
        return nullptr;
    }
    text = target_->path_man->compl_dir(text);
    return std::make_unique<KT_SftpMsgPath>(KT_SFTP_OPENDIR, encode(text), text);
}

bool KT_SftpActList::produce(KT_SftpMsgList& out) {
    if (!KT_SftpAct::produce(out)) return false;
    // A directory whose text cannot be built ends the action at once.
    if (bad_dir_ && !finished_) {
        set_executed(false);
        finish();
    }
    return true;
}

bool KT_SftpActList::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    if (!out.empty()) return false;
    bool ok = true;
    switch (reply.type) {
        case KT_SFTP_STATUS:
            if (reply.code != KT_SFTP_OK && reply.code != KT_SFTP_EOF && !probe_) record(reply);
            set_executed(reply.code == KT_SFTP_OK || reply.code == KT_SFTP_EOF);
            if (!done_) done_ = reply.code == KT_SFTP_EOF || !executed();
            break;
        case KT_SFTP_HANDLE:
            ok = handle_.empty() && !reply.handle.empty();
            if (ok) {
                handle_.assign(reply.handle);
                if (probe_) {
                    done_ = true;
                } else {
                    ok = pump(out, nullptr);
                }
            }
            break;
        case KT_SFTP_NAME:
            ok = pump(out, &reply);
            break;
        default:
            done_ = true;
            ok = false;
    }
    ok = ok && try_close(out, handle_);
    set_executed(ok);
    return ok;
}

// Converts the entries of one NAME; names that cannot be a directory's entry ("." and "..",
// empty, with "/" or NUL) are dropped, the last three with a warning and counted in the store as
// entries it could not read.
bool KT_SftpActList::take(const KT_SftpReply& names) {
    KT_SftpMan* m = sftp();
    const bool cs = m && m->file_man() ? m->file_man()->case_sensitive() : false;
    std::unique_ptr<KT_MsgTreeScan> msg;
    if (!target_->store) msg = std::make_unique<KT_MsgTreeScan>(target_->dir);
    for (const KT_SftpNameEntry& e : names.names) {
        const KT_String name = decode(e.name);
        if (name.empty() || name == u"." || name == u".." ||
            e.name.find('/') != std::string_view::npos ||
            e.name.find('\0') != std::string_view::npos) {
            if (!(name == u"." || name == u"..")) {
                m->log_line(KT_LOG_WARN,
                            KT_String::format_impl(u"Listing entry dropped: \"%s\"", name));
                if (target_->store) target_->store->note_unparsed();
            }
            continue;
        }
        if (raw_list_) {
            KT_String size;
            KT_String time;
            if (e.attr.flags & KT_SftpFileAttr::kSize)
                size.format(u"%I64d", static_cast<std::int64_t>(e.attr.size));
            if (e.attr.flags & KT_SftpFileAttr::kTime) time = e.attr.mtime_time().as_str(u"%c");
            const KT_String line = KT_String::format_impl(u"%s\t\t%s\t%s", name, size, time).trim();
            if (!line.empty()) m->post_log(KT_SESS_LOG_LIST, line);
        }
        if (target_->store && !target_->store->matches(name)) continue;
        auto node =
            std::make_unique<KT_FileTreeNode>(cs, e.attr.to_file_data(name), KT_TREE_NODE_NEW);
        if (target_->store) {
            if (!target_->store->append(std::move(node))) return false;
        } else {
            if (!msg->insert(node.get())) return false;
            (void)node.release();
        }
    }
    if (msg && target_->receiver) target_->receiver->send(msg.release());
    return true;
}

bool KT_SftpActList::pump(KT_SftpMsgList& out, const KT_SftpReply* names) {
    if (!sftp()) return false;
    if (names) {
        if (!take(*names)) return false;
        if (!done_) out.push_back(std::make_unique<KT_SftpMsgHandleReq>(KT_SFTP_READDIR, handle_));
    }
    const std::size_t limit = aggressive_read(*this) ? kSftpDirInFlight : 1;
    while (!done_ && in_flight(out) < limit) {
        out.push_back(std::make_unique<KT_SftpMsgHandleReq>(KT_SFTP_READDIR, handle_));
    }
    return true;
}

// ---- download ----------------------------------------------------------------------------------

KT_SftpActGet::KT_SftpActGet(KT_FileFrag* frag, KT_TRANS_MODE mode, const KT_String& path,
                             KT_TransLogCp* sublog)
    : path_(path),
      frag_(frag),
      sublog_(sublog),
      mode_(mode),
      start_(frag ? frag->pos : 0),
      pos_(start_),
      offset_(static_cast<std::uint64_t>(start_)),
      stored_(offset_) {}

KT_SftpActGet::KT_SftpActGet(KT_TRANS_MODE mode, const KT_String& path, std::int64_t offset,
                             KT_TransLogCp* sublog, KT_FileComparator* cmp)
    : path_(path),
      sublog_(sublog),
      mode_(mode),
      start_(offset),
      pos_(offset),
      offset_(static_cast<std::uint64_t>(offset)),
      stored_(offset_),
      cmp_(cmp) {}

bool KT_SftpActGet::init() {
    KT_SftpAct::init();
    if (!sublog_ || start_ < 0) return false;
    if (frag_) {
        start_ = frag_->pos;
        end_ = static_cast<std::uint64_t>(frag_->end);
    }
    pos_ = start_;
    offset_ = stored_ = static_cast<std::uint64_t>(start_);
    eof_ = UINT64_MAX;
    expect_ = UINT64_MAX;
    if (!frag_) {
        const KT_FileData& src = sublog_->src();
        if ((src.flags() & KT_FD_SZ_EXACT) && src.size() >= 0)
            expect_ = static_cast<std::uint64_t>(src.size());
    }
    handle_.clear();
    reads_.clear();
    ahead_.clear();
    conv_.reset();
    // Whatever was stored beyond the restart point goes.
    if (!frag_ && !cmp_) {
        std::lock_guard<KT_Lock> guard(sublog_->lock());
        if (!sublog_->set_size(pos_)) return false;
    }
    return true;
}

bool KT_SftpActGet::cleanup() {
    if (cmp_) (void)sublog_->feed_comparator(*cmp_, pos_, nullptr, 0);
    std::lock_guard<KT_Lock> guard(sublog_->lock());
    sublog_->close_data();
    return true;
}

std::unique_ptr<KT_SftpMsg> KT_SftpActGet::first_msg() {
    return std::make_unique<KT_SftpMsgOpen>(encode(path_), path_, KT_SFTP_READ_FL);
}

void KT_SftpActGet::sent(const KT_SftpMsg& msg) {
    if (msg.type() != KT_SFTP_READ) return;
    const auto& read = static_cast<const KT_SftpMsgRead&>(msg);
    reads_[msg.id()] = {read.offset(), read.len()};
}

std::size_t KT_SftpActGet::limit() const {
    const KT_SftpMan* m = sftp();
    if (!m || !aggressive_read(*this)) return 1;
    return KT_SftpMan::in_flight_for(m->read_size());
}

void KT_SftpActGet::add_read(KT_SftpMsgList& out, std::uint64_t offset, std::uint32_t len) {
    out.push_back(std::make_unique<KT_SftpMsgRead>(handle_, offset, len));
}

bool KT_SftpActGet::produce(KT_SftpMsgList& out) {
    return KT_SftpAct::produce(out);
}

bool KT_SftpActGet::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    if (!out.empty()) return false;
    bool ok = true;
    const auto read = reads_.find(reply.id);
    const bool is_read = read != reads_.end() && reply.type != KT_SFTP_HANDLE;
    switch (reply.type) {
        case KT_SFTP_STATUS:
            if (is_read && reply.code == KT_SFTP_EOF) {
                // The first end of file ends the file: nothing at or after it is kept.
                eof_ = std::min(eof_, read->second.first);
                reads_.erase(read);
                break;
            }
            if (is_read) reads_.erase(read);
            if (reply.code != KT_SFTP_OK && reply.code != KT_SFTP_EOF) record(reply);
            set_executed(reply.code == KT_SFTP_OK || reply.code == KT_SFTP_EOF);
            if (!done_) done_ = reply.code == KT_SFTP_EOF || !executed();
            break;
        case KT_SFTP_HANDLE:
            ok = handle_.empty() && !reply.handle.empty();
            if (ok) handle_.assign(reply.handle);
            break;
        case KT_SFTP_DATA:
            ok = is_read && on_data(reply, out);
            break;
        default:
            done_ = true;
            ok = false;
    }
    if (ok && executed() && !done_) ok = pump(out);
    if (ok && !done_ && reads_.empty() && out.empty() && (eof_ != UINT64_MAX || offset_ >= end_)) {
        done_ = true;
    }
    // Before the CLOSE, everything stored must have reached the disk.
    if (ok && done_ && reads_.empty() && out.empty() && !handle_.empty()) {
        std::lock_guard<KT_Lock> guard(sublog_->lock());
        if (!sublog_->flush()) {
            record(KT_String(u"Couldn't write the temporary file."));
            set_executed(false);
        }
    }
    ok = ok && try_close(out, handle_);
    set_executed(ok);
    return ok;
}

bool KT_SftpActGet::on_data(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    const auto it = reads_.find(reply.id);
    const auto [off, len] = it->second;
    reads_.erase(it);
    const std::size_t n = reply.data.size();
    if (n > len) {
        record(KT_String(u"The server sent more data than asked for."));
        return false;
    }
    if (n == 0) {
        eof_ = std::min(eof_, off);
        return true;
    }
    if (off >= eof_) return true;
    // More than the listing said: the file grew, so the end is found by the pipeline.
    if (off + n > expect_) expect_ = UINT64_MAX;
    const auto* p = reinterpret_cast<const unsigned char*>(reply.data.data());
    if (off == stored_) {
        if (!store(p, n)) return false;
        stored_ += n;
        // Blocks that waited for this gap follow.
        while (!ahead_.empty() && ahead_.begin()->first == stored_ && stored_ < eof_) {
            const std::string block = std::move(ahead_.begin()->second);
            ahead_.erase(ahead_.begin());
            if (!store(reinterpret_cast<const unsigned char*>(block.data()), block.size()))
                return false;
            stored_ += block.size();
        }
    } else if (off > stored_) {
        ahead_[off].assign(reply.data);
    }
    // A short reply: the rest of its range is asked again at once.
    if (n < len && !done_) add_read(out, off + n, static_cast<std::uint32_t>(len - n));
    return true;
}

bool KT_SftpActGet::store(const unsigned char* p, std::size_t n) {
    if (frag_) {
        if (cmp_) return false;
        // Without the sub-journal's lock, as the other protocols store their parts: its inner
        // mutex guards the file and the fragments, so the connections of the file write their
        // blocks at once, and one whose writeback start waits for the disk's queue (outside that
        // mutex) or whose progress report waits for the owner holds up no other.
        const std::size_t room = static_cast<std::size_t>(frag_->end - frag_->pos);
        const std::size_t take = std::min(n, room);
        if (!sublog_->write_frag_data(*frag_, p, take)) {
            record(KT_String(u"Couldn't write the temporary file."));
            return false;
        }
        pos_ = frag_->pos;
        if (frag_->complete()) done_ = true;
        sublog_->progress(0);
        return true;
    }
    std::size_t conv_n = 0;
    const unsigned char* conv = conv_.write(p, n, conv_n, mode_);
    if (!conv) return false;
    std::lock_guard<KT_Lock> guard(sublog_->lock());
    if (cmp_) {
        if (!sublog_->feed_comparator(*cmp_, pos_, conv, conv_n)) return false;
        if (!cmp_->equal()) done_ = true;
    } else if (!sublog_->store_data(pos_, conv, conv_n)) {
        record(KT_String(u"Couldn't write the temporary file."));
        return false;
    }
    pos_ += static_cast<std::int64_t>(conv_n);
    sublog_->progress(pos_);
    return true;
}

bool KT_SftpActGet::pump(KT_SftpMsgList& out) {
    if (!sftp() || !sublog_) return false;
    const std::uint64_t stop = std::min(eof_, end_);
    const std::uint32_t block = sftp()->read_size();
    while (!done_ && offset_ < stop && in_flight(out) < limit()) {
        // Past the listed size only the one READ that finds the end is asked, until it is
        // answered.
        if (offset_ > expect_ && in_flight(out) != 0) break;
        std::uint64_t len = std::min<std::uint64_t>(block, stop - offset_);
        // A READ ends at the listed size, so that the one past it starts there.
        if (offset_ < expect_) len = std::min(len, expect_ - offset_);
        add_read(out, offset_, static_cast<std::uint32_t>(len));
        offset_ += len;
    }
    return true;
}

// ---- upload ------------------------------------------------------------------------------------

KT_SftpActPut::KT_SftpActPut(KT_TransLogCp* sublog, KT_TRANS_MODE mode, const KT_String& local,
                             const KT_String& path, std::int64_t offset)
    : local_(local), path_(path), sublog_(sublog), mode_(mode), offset_(offset), start_(offset) {}

bool KT_SftpActPut::init() {
    KT_SftpAct::init();
    attr_sent_ = false;
    handle_.clear();
    offset_ = start_;
    conv_.reset();
    if (!sublog_ || start_ < 0) return false;
    if (sublog_->multi_frag()) return true;
    const KT_String name = sublog_->file();
    if (!file_.set_name(name) || !file_.set_mode(KT_String(u"rb")) || !file_.open()) {
        if (eh_) {
            eh_->set_err(2, u"Couldn't open the file %s for reading (%s).", name,
                         KT_ErrHandler::last_err());
        }
        return false;
    }
    opened_ = true;
    // Binary blocks are read straight into the requests: no stdio buffer in between, one read
    // call a block.
    if (mode_ == KT_TRANS_BINARY) (void)std::setvbuf(file_.stream(), nullptr, _IONBF, 0);
    src_pos_ = offset_;
    // A source read where it is must still be the file whose transfer began.
    if (!src_fault(sublog_->send_begins(::fileno(file_.stream())))) return false;
    return file_.set_pos(offset_ + sublog_->data_offset());
}

bool KT_SftpActPut::src_fault(const KT_String& why) {
    if (why.empty()) return true;
    if (eh_) eh_->set_err(1, why);
    record(why);
    return false;
}

bool KT_SftpActPut::cleanup() {
    const bool closed = !opened_ || file_.close();
    opened_ = false;
    std::lock_guard<KT_Lock> guard(sublog_->lock());
    sublog_->close_data();
    return closed;
}

std::unique_ptr<KT_SftpMsg> KT_SftpActPut::first_msg() {
    const std::uint32_t flags = offset_ == 0
                                    ? KT_SFTP_WRITE_FL | KT_SFTP_CREATE_FL | KT_SFTP_TRUNC_FL
                                    : KT_SFTP_WRITE_FL | KT_SFTP_APPEND_FL;
    return std::make_unique<KT_SftpMsgOpen>(encode(path_), path_, flags);
}

bool KT_SftpActPut::produce(KT_SftpMsgList& out) {
    return KT_SftpAct::produce(out);
}

bool KT_SftpActPut::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    if (!out.empty()) return false;
    bool ok = true;
    switch (reply.type) {
        case KT_SFTP_STATUS:
            if (reply.code != KT_SFTP_OK && reply.code != KT_SFTP_EOF) record(reply);
            set_executed(reply.code == KT_SFTP_OK);
            if (!done_ && !executed()) done_ = true;
            ok = pump(out);
            break;
        case KT_SFTP_HANDLE:
            ok = handle_.empty() && !reply.handle.empty();
            if (ok) {
                handle_.assign(reply.handle);
                ok = pump(out);
                if (ok && out.empty()) done_ = true;
            }
            break;
        default:
            done_ = true;
            ok = false;
    }
    const bool open = !handle_.empty();
    if (ok && open && done_ && executed() && aggressive_write(*this)) {
        // Every WRITE is on its way: the CLOSE follows them at once (a server answers the
        // requests of one handle in order; a WRITE refused all the same still fails the action,
        // which waits for every reply).
        out.push_back(std::make_unique<KT_SftpMsgHandleReq>(KT_SFTP_CLOSE, std::move(handle_)));
        handle_.clear();
    } else {
        ok = ok && try_close(out, handle_);
    }
    // The CLOSE just left: the attributes go with it while nothing failed.
    if (ok && open && handle_.empty() && set_attr_ && !attr_sent_ && executed()) {
        attr_sent_ = true;
        out.push_back(
            std::make_unique<KT_SftpMsgAttrPath>(KT_SFTP_SETSTAT, encode(path_), path_, attr_));
    }
    set_executed(ok);
    return ok;
}

bool KT_SftpActPut::pump(KT_SftpMsgList& out) {
    if (!sftp() || !sublog_) return false;
    if (handle_.empty()) return true;
    const std::uint32_t block = sftp()->write_size();
    const std::size_t limit = aggressive_write(*this) ? KT_SftpMan::in_flight_for(block) : 1;
    const KT_FileData& src = sublog_->src();
    const bool size_known = src.flags() & KT_FD_SZ_EXACT;
    while (!done_ && in_flight(out) < limit) {
        // Read straight into the request's data (a buffer that is not cleared first: every byte
        // sent was read); ASCII mode converts it afterwards.
        auto data = std::make_unique_for_overwrite<unsigned char[]>(block);
        unsigned char* buf = data.get();
        std::size_t n = 0;
        if (sublog_->multi_frag()) {
            KT_FileFrag* frag = nullptr;
            if (!sublog_->frags().find_at(offset_, frag)) {
                if (!size_known || offset_ >= src.size()) {
                    done_ = true;
                    break;
                }
                return false;
            }
            if (!frag->complete()) return false;
            n = static_cast<std::size_t>(
                std::min<std::int64_t>(frag->end - offset_, static_cast<std::int64_t>(block)));
            std::lock_guard<KT_Lock> guard(sublog_->lock());
            if (!sublog_->read_frag_data(*frag, buf, offset_ - frag->start, n) || n == 0)
                return false;
        } else {
            // A source read where it is ends at the size recorded when its transfer began.
            const std::size_t want = sublog_->send_room(
                src_pos_, mode_ == KT_TRANS_BINARY ? block_room(src_pos_, block) : block);
            n = want ? file_.read(buf, want, mode_) : 0;
            if (n == 0) {
                // A source that moved fails the file; the WRITEs on their way are answered and
                // the handle closed, so the connection goes on.
                if (!src_fault(sublog_->send_ends(src_pos_, ::fileno(file_.stream()))))
                    set_executed(false);
                done_ = true;
                break;
            }
            src_pos_ += static_cast<std::int64_t>(n);
        }
        std::size_t conv_n = 0;
        const unsigned char* conv = conv_.read(buf, n, conv_n, mode_);
        if (!conv) return false;
        if (conv != buf) {
            // The conversion's own buffer (line ends may have grown it).
            data =
                std::make_unique_for_overwrite<unsigned char[]>(std::max<std::size_t>(conv_n, 1));
            if (conv_n > 0) std::memcpy(data.get(), conv, conv_n);
        }
        out.push_back(std::make_unique<KT_SftpMsgWrite>(
            handle_, static_cast<std::uint64_t>(offset_), std::move(data), conv_n));
        offset_ += static_cast<std::int64_t>(conv_n);
        sublog_->progress(offset_);
        if (sublog_->multi_frag() && size_known && offset_ >= src.size()) done_ = true;
    }
    return true;
}

// ---- several files at once ---------------------------------------------------------------------

KT_SftpActMany::KT_SftpActMany(std::vector<KT_SftpAct*> steps, std::size_t window)
    : steps_(std::move(steps)), window_(std::max<std::size_t>(window, 1)) {}

bool KT_SftpActMany::init() {
    KT_SftpAct::init();
    state_.assign(steps_.size(), kWaiting);
    next_ = open_ = most_open_ = 0;
    owner_.clear();
    fresh_.clear();
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        KT_SftpAct* step = steps_[i];
        step->grouped_ = true;
        step->own_ = 0;
        step->error_.clear();
        step->code_ = 0;
        step->bind(*this);
        // A step that cannot begin (its local file does not open) has ended, failed.
        if (!step->init()) {
            step->set_executed(false);
            state_[i] = kEnded;
        }
    }
    return true;
}

bool KT_SftpActMany::cleanup() {
    bool ok = true;
    for (KT_SftpAct* step : steps_) ok = step->cleanup() && ok;
    return ok;
}

void KT_SftpActMany::take(std::size_t i, KT_SftpMsgList& from, KT_SftpMsgList& out) {
    for (std::unique_ptr<KT_SftpMsg>& msg : from) {
        if (msg->has_id() && !msg->detached()) fresh_.emplace_back(msg.get(), i);
        out.push_back(std::move(msg));
    }
    from.clear();
}

void KT_SftpActMany::check_end(std::size_t i) {
    if (state_[i] != kOpen || !steps_[i]->finished()) return;
    state_[i] = kEnded;
    --open_;
}

void KT_SftpActMany::check_all() {
    if (finished_ || open_ != 0 || next_ < steps_.size()) return;
    finish();
}

bool KT_SftpActMany::open_more(KT_SftpMsgList& out) {
    while (open_ < window_ && next_ < steps_.size()) {
        const std::size_t i = next_++;
        if (state_[i] != kWaiting) continue;
        state_[i] = kOpen;
        most_open_ = std::max(most_open_, ++open_);
        KT_SftpMsgList mine;
        if (!steps_[i]->produce(mine)) {
            record(steps_[i]->error());
            return false;
        }
        take(i, mine, out);
        check_end(i);
    }
    return true;
}

bool KT_SftpActMany::produce(KT_SftpMsgList& out) {
    fresh_.clear();
    if (finished_) return true;
    if (!open_more(out)) return false;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (state_[i] != kOpen) continue;
        KT_SftpMsgList mine;
        if (!steps_[i]->produce(mine)) {
            record(steps_[i]->error());
            return false;
        }
        take(i, mine, out);
        check_end(i);
    }
    // Steps that ended make room for the next.
    if (!open_more(out)) return false;
    check_all();
    return true;
}

bool KT_SftpActMany::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    if (!out.empty()) return false;
    fresh_.clear();
    const auto it = owner_.find(reply.id);
    if (it == owner_.end()) return false;
    const std::size_t i = it->second;
    owner_.erase(it);
    KT_SftpAct* step = steps_[i];
    if (step->own_ > 0) --step->own_;
    KT_SftpMsgList mine;
    if (!step->process_reply(reply, mine)) {
        // A reply the step cannot take (not a refusal: that is its own outcome) breaks the
        // session as it would for the step alone.
        record(step->error());
        return false;
    }
    take(i, mine, out);
    check_end(i);
    if (!open_more(out)) return false;
    check_all();
    return true;
}

void KT_SftpActMany::sent(const KT_SftpMsg& msg) {
    for (const auto& [request, i] : fresh_) {
        if (request != &msg) continue;
        owner_[msg.id()] = i;
        ++steps_[i]->own_;
        steps_[i]->sent(msg);
        return;
    }
}
