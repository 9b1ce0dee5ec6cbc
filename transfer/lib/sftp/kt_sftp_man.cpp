/*
 * Runs SFTP actions over an SSH session, one at a time. run() attaches an action on the caller's
 * thread and waits; the session then asks for requests through process_out() and idle(), which
 * call produce(), and hands replies through process_in(), packet() and process() to
 * process_reply(). Messages from both paths get their ids in assign_ids() and are written by
 * send_list(). The manager's lock_ guards the current action and the ids still awaiting a reply.
 * The end of the action, a stop or a lost connection wakes the caller.
 */
#include "sftp/kt_sftp_man.h"

#include <algorithm>

#include "core/kt_log.h"
#include "core/kt_sess_msg.h"
#include "core/kt_time.h"
#include "net/kt_file_man_base.h"

// ---- KT_SftpAct --------------------------------------------------------------------------------

bool KT_SftpAct::init() {
    // Cleared at each run(), so the first message is sent again when the same action object is run
    // a second time.
    first_ = true;
    finished_ = false;
    done_ = false;
    return true;
}

KT_SftpMan* KT_SftpAct::sftp() const {
    // The kind test is what makes the static_cast valid; any other manager, or none, gives null,
    // which callers have to check.
    return ssh() && ssh()->kind() == 1 ? static_cast<KT_SftpMan*>(ssh()) : nullptr;
}

bool KT_SftpAct::use_utf8() const {
    const KT_SftpMan* m = sftp();
    return m && m->use_utf8();
}

std::string KT_SftpAct::encode(const KT_String& path) const {
    return kt_sftp_encode(path, use_utf8());
}

KT_String KT_SftpAct::decode(std::string_view bytes) const {
    return kt_sftp_decode(bytes, use_utf8());
}

// A grouped action keeps the text to itself; any other puts it in the manager's last error.
void KT_SftpAct::record(const KT_String& text) {
    if (grouped_) {
        error_ = text;
        return;
    }
    if (ssh()) ssh()->set_last_err(text);
}

void KT_SftpAct::record(const KT_SftpReply& reply) {
    record(reply.err_text());
    if (grouped_) {
        code_ = reply.code;
        return;
    }
    if (KT_SftpMan* m = sftp()) m->note_refusal(reply.code);
}

// The end of a grouped action does not set the manager's event, so it does not wake the thread
// that waits in run().
void KT_SftpAct::finish() {
    finished_ = true;
    if (grouped_) return;
    if (KT_SftpMan* m = sftp()) m->set_done();
}

// Messages in out have no id yet and are missing from the manager's count, so they are added here:
// 5 outstanding and 2 in out make 7. A grouped action counts from own_, as the manager's total may
// cover more than its requests.
std::size_t KT_SftpAct::in_flight(const KT_SftpMsgList& out) const {
    if (grouped_) return own_ + out.size();
    const KT_SftpMan* m = sftp();
    return (m ? m->outstanding() : 0) + out.size();
}

// The body, on the caller's thread: attach, wait, clean up.
bool KT_SftpAct::run() {
    KT_SftpMan* m = sftp();
    if (!m) return false;
    {
        // The session thread clears the outstanding requests when a session starts.
        std::lock_guard guard(m->lock());
        // Replies still due belong to requests sent before this action, so it does not start among
        // them.
        if (m->outstanding() != 0) return false;
    }
    if (!init()) return false;
    m->attach(this);
    const bool connected = m->live();
    if (connected) m->wait_done();
    {
        // The session thread writes the action's state under this lock.
        std::lock_guard guard(m->lock());
        // Waking up is not proof of completion: a stop or a lost connection also ends the wait,
        // and then finished_ is still false.
        set_executed(connected && finished_);
        // A stop or a closed channel has already cleaned up the action and cleared the current
        // pointer; the test keeps cleanup() from running a second time.
        if (m->current() == this) {
            (void)cleanup();
            m->detach();
        }
    }
    m->set_done();
    // Tells only that the session was live after attaching; the outcome of the action has to be
    // read from its own state.
    return connected;
}

bool KT_SftpAct::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    if (!out.empty()) return false;
    bool ok = true;
    if (reply.type == KT_SFTP_STATUS) {
        // EOF is the protocol's normal end of a file or listing, so it is not recorded as an
        // error.
        if (reply.code != KT_SFTP_OK && reply.code != KT_SFTP_EOF) record(reply);
        set_executed(reply.code == KT_SFTP_OK);
        finish();
    } else {
        ok = process_other(reply, out);
    }
    set_executed(ok);
    return ok;
}

bool KT_SftpAct::produce(KT_SftpMsgList& out) {
    // Called at every pass of the session, so first_ limits the opening message to one. It stays
    // set while out holds something, which puts the message off to a later pass.
    if (first_ && out.empty()) {
        first_ = false;
        if (std::unique_ptr<KT_SftpMsg> msg = first_msg()) out.push_back(std::move(msg));
    }
    return true;
}

bool KT_SftpAct::try_close(KT_SftpMsgList& out, std::string& handle) {
    // The handle is closed only after the last reply has come in, so no request still under way
    // refers to a closed handle. Until then this returns true and is simply called again.
    if (!done_ || !out.empty() || in_flight(out) != 0) return true;
    if (!handle.empty()) {
        auto close = std::make_unique<KT_SftpMsgHandleReq>(KT_SFTP_CLOSE, std::move(handle));
        // An empty handle marks the CLOSE as sent: the next call that finds nothing in flight
        // takes the other branch and finishes.
        handle.clear();
        const bool detached = close_detached();
        if (detached) close->set_detached();
        out.push_back(std::move(close));
        // Nobody waits for the reply to a detached CLOSE, so the action ends now; process() later
        // matches that reply by its id and drops it.
        if (detached) finish();
    } else {
        finish();
    }
    return true;
}

// ---- the simple actions ------------------------------------------------------------------------

std::unique_ptr<KT_SftpMsg> KT_SftpActInit::first_msg() {
    return std::make_unique<KT_SftpMsgInit>();
}

// Takes up to two rounds: VERSION first, then, if the server lists the limits extension, a request
// for its limits. Without the extension the action ends at VERSION and the default block sizes
// stay.
bool KT_SftpActInit::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    KT_SftpMan* m = sftp();
    if (!out.empty() || !m) return false;
    if (reply.type == KT_SFTP_VERSION) {
        for (const auto& [name, value] : reply.exts) {
            if (name != "limits@openssh.com") continue;
            out.push_back(std::make_unique<KT_SftpMsgExtended>("limits@openssh.com"));
            return true;
        }
        finish();
        return true;
    }
    if (reply.type == KT_SFTP_EXTENDED_REPLY) {
        // max-packet-length, max-read-length, max-write-length, max-open-handles.
        KT_SshReader r(reply.data);
        std::uint64_t packet = 0;
        std::uint64_t read = 0;
        std::uint64_t write = 0;
        // The packet length is read only to get past it, and the open-handle count is not read. If
        // the data is too short for the three numbers, the defaults stay in force.
        if (r.u64(packet) && r.u64(read) && r.u64(write)) m->set_limits(read, write);
        finish();
        return true;
    }
    // A refused extension leaves the defaults.
    if (reply.type == KT_SFTP_STATUS) {
        finish();
        return true;
    }
    set_executed(false);
    return false;
}

// Sends nothing and ends at the session's first pass over it, so run() returns as soon as the
// session is working.
bool KT_SftpActConnMan::produce(KT_SftpMsgList&) {
    finish();
    return true;
}

std::unique_ptr<KT_SftpMsg> KT_SftpActName::first_msg() {
    return std::make_unique<KT_SftpMsgPath>(type_, encode(path_), path_);
}

bool KT_SftpActName::process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    if (!out.empty()) return false;
    // A STATUS carries no name, so result_ is left as it was, whatever the code.
    if (reply.type == KT_SFTP_STATUS) {
        if (reply.code != KT_SFTP_OK && reply.code != KT_SFTP_EOF) record(reply);
        set_executed(false);
        finish();
        return true;
    }
    if (reply.type != KT_SFTP_NAME || reply.names.empty()) {
        set_executed(false);
        return false;
    }
    result_ = decode(reply.names.front().name);
    finish();
    return true;
}

std::unique_ptr<KT_SftpMsg> KT_SftpActPath::first_msg() {
    // In SFTP these two requests carry an attribute block behind the path; the other path requests
    // do not.
    if (type_ == KT_SFTP_MKDIR || type_ == KT_SFTP_SETSTAT)
        return std::make_unique<KT_SftpMsgAttrPath>(type_, encode(path_), path_, attr_);
    return std::make_unique<KT_SftpMsgPath>(type_, encode(path_), path_);
}

std::unique_ptr<KT_SftpMsg> KT_SftpActRen::first_msg() {
    return std::make_unique<KT_SftpMsgRename>(encode(old_), encode(new_), old_, new_);
}

// ---- KT_SshChannelSftp -------------------------------------------------------------------------

KT_SshChannelSftp::KT_SshChannelSftp(KT_SftpMan& man) : KT_SshChannel("sftp"), man_(man) {
    // Room for the largest packet with its 4-byte length, so collecting a cut packet does not
    // reallocate.
    pending_.reserve(KT_SftpReply::kMaxPacket + 4);
    // The requests of a transfer in flight (about 4 MiB) wait here for the window: the buffer
    // stays, so it is not given back and allocated again at every request.
    out().keep(8u << 20);
}

void KT_SshChannelSftp::closed() {
    // Only the first call reaches the manager; a repeated one could otherwise end an action
    // attached in the meantime.
    if (closed_) return;
    closed_ = true;
    man_.channel_closed();
}

namespace {

// Each byte is widened before the shift, so a top byte of 0x80 or more does not shift into the
// sign bit of an int.
std::uint32_t be32(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

}  // namespace

// Whole packets are handled straight from the channel data; only a packet that is cut between
// two channel messages is collected (the bytes it needs, no more).
bool KT_SshChannelSftp::process_in(const unsigned char* data, std::size_t n) {
    const auto bad_length = [&](std::uint32_t len) {
        man_.set_last_err(KT_String::format_impl(u"Invalid SFTP packet length (%u).", len));
        return false;
    };
    if (!pending_.empty()) {
        // The length itself may be cut, so its 4 bytes are completed before it is decoded.
        if (pending_.size() < 4) {
            const std::size_t take = std::min(n, 4 - pending_.size());
            pending_.append(reinterpret_cast<const char*>(data), take);
            data += take;
            n -= take;
            if (pending_.size() < 4) return true;
        }
        const std::uint32_t len = be32(reinterpret_cast<const unsigned char*>(pending_.data()));
        if (len < KT_SftpReply::kMinPacket || len > KT_SftpReply::kMaxPacket)
            return bad_length(len);
        // pending_ includes the length bytes. For a packet of length 100 with 60 bytes collected,
        // 104 - 60 = 44 more are taken at most, and whatever follows is left for the loop below.
        const std::size_t take = std::min(n, 4 + std::size_t{len} - pending_.size());
        pending_.append(reinterpret_cast<const char*>(data), take);
        data += take;
        n -= take;
        if (pending_.size() < 4 + std::size_t{len}) return true;
        const bool ok = packet(std::string_view(pending_).substr(4));
        // Cleared only after packet() returns, because the body it was given is a view into
        // pending_.
        pending_.clear();
        if (!ok) return false;
    }
    std::size_t used = 0;
    while (n - used >= 4) {
        const std::uint32_t len = be32(data + used);
        // Tested before asking whether the body has arrived, so a bad length fails at once and is
        // not waited for.
        if (len < KT_SftpReply::kMinPacket || len > KT_SftpReply::kMaxPacket)
            return bad_length(len);
        if (n - used - 4 < len) break;
        const std::string_view body(reinterpret_cast<const char*>(data) + used + 4, len);
        used += 4 + std::size_t{len};
        if (!packet(body)) return false;
    }
    // The rest is less than one packet, possibly nothing or part of a length, and opens the next
    // call's collection.
    pending_.append(reinterpret_cast<const char*>(data) + used, n - used);
    return true;
}

bool KT_SshChannelSftp::packet(std::string_view body) {
    KT_SftpReply reply;
    if (!reply.parse(body)) {
        man_.set_last_err(
            KT_String::format_impl(u"Invalid SFTP reply received (type %u).",
                                   static_cast<unsigned>(static_cast<unsigned char>(body[0]))));
        return false;
    }
    // Logged before processing, so the reply stands in the log ahead of the requests it gives rise
    // to.
    log_in(reply);
    KT_SftpMsgList out;
    return man_.process(reply, out) && send_list(out);
}

bool KT_SshChannelSftp::process_out() {
    KT_SftpMsgList out;
    return man_.idle(out) && send_list(out);
}

// Each request behind its length, serialised in place in the channel's output.
bool KT_SshChannelSftp::send_list(KT_SftpMsgList& list) {
    for (const std::unique_ptr<KT_SftpMsg>& msg : list) {
        KT_Stream& o = out();
        // An upload's WRITEs in flight (about 4 MiB) get their room at the first of them, so the
        // buffer does not grow through copies into fresh pages.
        constexpr std::size_t kWriteRoom = (4u << 20) + (256u << 10);
        if (msg->type() == KT_SFTP_WRITE && o.capacity() < kWriteRoom && o.length() < kWriteRoom) {
            const std::size_t more = kWriteRoom - o.length();
            // Extending and shrinking again leaves the length as it was but keeps the capacity
            // gained.
            if (o.extend(more)) o.shrink_tail(more);
        }
        const std::size_t start = o.length();
        KT_SshWriter w(o);
        // Placeholder for the length, which is known only once the message has been written.
        w.u32(0);
        if (!msg->write(w)) {
            // Takes back the placeholder and the partial message, so the output still ends on a
            // packet boundary.
            o.shrink_tail(o.length() - start);
            return false;
        }
        const auto len = static_cast<std::uint32_t>(o.length() - start - 4);
        // The pointer is fetched after the write, which may have moved the buffer.
        unsigned char* p = o.data() + start;
        for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(len >> (24 - 8 * b));
        log_out(*msg);
    }
    return true;
}

void KT_SshChannelSftp::log_in(const KT_SftpReply& reply) {
    if (!man_.line_wanted(KT_LOG_DEBUG)) return;
    const KT_String text = reply.text();
    // A run of replies with the same text gives one line, except for kinds that ask to be logged
    // each time.
    if (text.empty() || (!reply.log_always() && text == last_in_)) return;
    const KT_String line = KT_String(u">>> ") + text;
    man_.log_line(KT_LOG_DEBUG, line);
    man_.post_log(KT_SESS_LOG_RECV, line);
    last_in_ = text;
}

void KT_SshChannelSftp::log_out(const KT_SftpMsg& msg) {
    if (!man_.line_wanted(KT_LOG_DEBUG)) return;
    const KT_String text = msg.text();
    if (text.empty() || (!msg.log_always() && text == last_out_)) return;
    const KT_String line = KT_String(u"<<< ") + text;
    man_.log_line(KT_LOG_DEBUG, line);
    man_.post_log(KT_SESS_LOG_SENT, line);
    last_out_ = text;
    // After a newly logged request, its reply is logged even if it reads the same as the one
    // before.
    last_in_ = KT_String();
}

// ---- KT_SftpMan --------------------------------------------------------------------------------

KT_SftpMan::KT_SftpMan() {
    last_activity_ = KT_Time::clock_ms();
    copy_opts();
}

void KT_SftpMan::set_opts(const KT_SftpManOpts& opts) {
    opts_ = opts;
    copy_opts();
}

// idle() takes its timeout from the copy, so a change made in opts_ has no effect before this runs
// again.
void KT_SftpMan::copy_opts() {
    tmout_msg_resp_ = opts_.tmout_msg_resp();
    utf8_ = opts_.use_utf8();
    aggr_read_ = opts_.aggressive_read();
    aggr_write_ = opts_.aggressive_write();
}

std::unique_ptr<KT_Session> KT_SftpMan::create_session(KT_Socket& socket, const KT_InetAddr& peer) {
    // Options changed in place through sftp_opts() count from the next connection on.
    copy_opts();
    return KT_SshMan::create_session(socket, peer);
}

KT_SftpMan::~KT_SftpMan() {
    // Has to happen in this destructor: once it ends, the members are destroyed and virtual calls
    // no longer reach this class.
    stop(KT_STOP_2);
    close_all();
}

bool KT_SftpMan::add_channels(KT_SshChannelMan& channels) {
    return channels.add(channels.free_id(), std::make_unique<KT_SshChannelSftp>(*this));
}

std::unique_ptr<KT_SshAct> KT_SftpMan::new_init_act() {
    return std::make_unique<KT_SftpActInit>();
}

// Zero means no limit was given and selects the default block; larger values are capped at
// kMaxBlock.
void KT_SftpMan::set_limits(std::uint64_t max_read, std::uint64_t max_write) {
    const auto clamp = [](std::uint64_t v) {
        if (v == 0) return kDefaultBlock;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxBlock));
    };
    read_size_ = clamp(max_read);
    // WRITEs of whole pages: the server's writes then start and end on the file's page boundaries
    // (255 KiB would put three in four of them across a page, and a file written across its
    // pages costs the server's kernel more to write back).
    write_size_ = clamp(max_write);
    // Rounds down to a whole number of pages; with 4 KiB pages, 255 KiB becomes 252 KiB. A limit
    // below one page is kept, since rounding would make it 0.
    if (write_size_ >= kPage) write_size_ -= write_size_ % kPage;
}

unsigned KT_SftpMan::in_flight_for(std::uint32_t block) {
    // Aims at 4 MiB under way: 64 KiB blocks give 64 requests, 32 KiB give 128. The clamp keeps 1
    // MiB blocks at 16 rather than 4, and a block of 0 ends at 128 without a division by zero.
    const unsigned n = (4u << 20) / (block ? block : 1);
    return std::clamp(n, 16u, 128u);
}

void KT_SftpMan::sess_started() {
    std::lock_guard guard(lock_);
    // Limits and open ids belong to the previous connection; the new server has to announce its
    // own limits.
    read_size_ = write_size_ = kDefaultBlock;
    outstanding_.clear();
    detached_.clear();
    last_activity_ = KT_Time::clock_ms();
}

void KT_SftpMan::sess_closed() {
    channel_closed();
}

// The connection ended: the running action fails and its caller wakes up.
void KT_SftpMan::channel_closed() {
    {
        std::lock_guard guard(lock_);
        if (current_) {
            current_->set_executed(false);
            (void)current_->cleanup();
            current_ = nullptr;
        }
        outstanding_.clear();
        detached_.clear();
    }
    done_.set();
}

void KT_SftpMan::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_SshMan::stop_done(level, own_type);
    {
        std::lock_guard guard(lock_);
        if (current_) {
            current_->set_executed(false);
            (void)current_->cleanup();
            current_ = nullptr;
        }
        // The replies still due to the action cut short come on the same connection: nobody
        // waits for them now, and the next action must not take them for its own.
        detached_.insert(outstanding_.begin(), outstanding_.end());
        outstanding_.clear();
    }
    done_.set();
}

void KT_SftpMan::attach(KT_SftpAct* act) {
    {
        std::lock_guard guard(lock_);
        // Reset before the action becomes visible, and under the lock, so that its completion
        // cannot be wiped out by a late reset.
        done_.reset();
        current_ = act;
    }
    // The first request leaves at the session's next pass.
    if (KT_SshSess* s = session()) s->wake_up();
}

// The connection's end sets `done` too; a connection that ended just before the action was
// attached is seen by the check of the session between the waits.
void KT_SftpMan::wait_done() {
    while (!stopped() && done_.wait(200)) {
        if (!live()) break;
    }
}

bool KT_SftpMan::assign_ids(KT_SftpMsgList& out) {
    for (const std::unique_ptr<KT_SftpMsg>& msg : out) {
        if (!msg->has_id()) continue;
        // The id is set before sent() is called, so the action can file the request under it. Both
        // sets draw on one counter, which lets process() tell their replies apart.
        msg->set_id(++next_id_);
        if (msg->detached()) {
            detached_.insert(next_id_);
            continue;
        }
        outstanding_.insert(next_id_);
        if (current_) current_->sent(*msg);
    }
    return true;
}

bool KT_SftpMan::process(const KT_SftpReply& reply, KT_SftpMsgList& out) {
    std::lock_guard guard(lock_);
    bool ok = true;
    // Looked up first, because these ids are not in outstanding_ and would be reported as
    // unexpected below.
    if (reply.has_id() && detached_.erase(reply.id) != 0) {
        // Nobody waits for it; a refusal is only worth a line in the log.
        if (reply.type == KT_SFTP_STATUS && reply.code != KT_SFTP_OK)
            log_line(KT_LOG_WARN, KT_String(u"CLOSE: ") + reply.err_text());
        last_activity_ = KT_Time::clock_ms();
        return true;
    }
    // The id is removed before the action sees the reply, so in_flight() no longer counts the
    // request being answered. A reply without an id skips this test.
    if (reply.has_id() && outstanding_.erase(reply.id) == 0) {
        set_last_err(KT_String::format_impl(u"Unexpected SFTP reply (id %u).", reply.id));
        ok = false;
    }
    if (ok && current_) {
        ok = current_->process_reply(reply, out);
        if (!ok) current_->set_executed(false);
    }
    if (ok) ok = assign_ids(out);
    last_activity_ = KT_Time::clock_ms();
    return ok;
}

bool KT_SftpMan::idle(KT_SftpMsgList& out) {
    std::lock_guard guard(lock_);
    // Compared after produce() to see whether requests were added; if so, the timeout starts
    // afresh from this pass.
    const std::size_t before = outstanding_.size();
    if (current_) {
        if (!current_->produce(out)) {
            current_->set_executed(false);
            return false;
        }
        (void)assign_ids(out);
    }
    // Only replies that someone waits for can time out; detached requests do not count.
    if (!current_ || outstanding_.empty()) return true;
    if (outstanding_.size() != before) {
        last_activity_ = KT_Time::clock_ms();
        return true;
    }
    // Measured from the last reply or newly sent request, so a long transfer does not time out
    // while replies keep coming.
    if (KT_Time::clock_ms() - last_activity_ >= static_cast<std::int64_t>(tmout_msg_resp_.load())) {
        current_->set_executed(false);
        set_last_err(KT_String(u"Message acknowledgment timed out."));
        return false;
    }
    return true;
}

bool KT_SftpMan::raw_list() const {
    // Either switch is enough; without a file manager only the own flag counts.
    return raw_list_ || (file_man() && file_man()->raw_list());
}
