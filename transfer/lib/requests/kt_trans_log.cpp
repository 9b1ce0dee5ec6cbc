/*
 * Creates, reads back and patches a journal file whose header has fixed positions and whose type
 * byte marks it as committed. A successful create or full restore sets valid_, which lets reopen
 * bring the file back for later patches and reads. create, restore, set_link and close take lock_
 * themselves, while patch, read_at and the subclass hooks run with it already held, so a hook must
 * not call those four. KT_TransLogName turns the parent's name into its stored form and back.
 */
#include "requests/kt_trans_log.h"

#include <unistd.h>

#include "core/kt_clen_str.h"
#include "core/kt_file.h"
#include "core/kt_stat.h"
#include "core/kt_sync_behind.h"
#include "requests/kt_tmp_file_man.h"

// ---- KT_TransLogName -----------------------------------------------------------------------

KT_String KT_TransLogName::rebuild(const KT_String& stored) {
    if (stored.empty() || stored.data(0) == u'/') return stored;
    // The parts are simply joined, so the folder path has to end with a slash. With folder "/j/",
    // the name "/j/a7" is stored as "a7" and rebuilt as "/j/a7"; with "/j" it would be stored as
    // "/a7" and then taken for an absolute name.
    return KT_TmpFileMan::singleton().str_path_log() + stored;
}

const KT_String& KT_TransLogName::full() {
    if (full_.empty() && !stored_.empty()) full_ = rebuild(stored_);
    return full_;
}

KT_String KT_TransLogName::full() const {
    return full_.empty() ? rebuild(stored_) : full_;
}

void KT_TransLogName::set_full(const KT_String& full) {
    full_ = full;
    // Emptied so that make_rel derives it again; a stored name left here would keep describing the
    // old file.
    stored_ = KT_String();
}

void KT_TransLogName::make_rel() {
    if (!stored_.empty() || full_.empty()) return;
    // The name must be longer than the folder, or the folder itself would be stored as an empty
    // name, which reads as no name at all.
    const KT_String& folder = KT_TmpFileMan::singleton().str_path_log();
    // File names are case-sensitive here.
    if (!folder.empty() && full_.length() > folder.length() && full_.begins_with(folder, true))
        stored_ = full_.part(folder.length(), full_.length());
    else
        stored_ = full_;
}

void KT_TransLogName::set_stored(const KT_String& stored) {
    full_ = KT_String();
    stored_ = stored;
}

void KT_TransLogName::clear() {
    full_ = KT_String();
    stored_ = KT_String();
}

bool KT_TransLogName::read_bin(KT_Storage& storage) {
    full_ = KT_String();
    return KT_CLenStr<kField>::read_bin(storage, stored_);
}

bool KT_TransLogName::write_bin(KT_Storage& storage) {
    make_rel();
    return KT_CLenStr<kField>::write_bin(storage, stored_);
}

// ---- KT_TransLog ---------------------------------------------------------------------------

KT_TransLog::KT_TransLog(const KT_String& file_name) : file_name_(file_name) {}

KT_TransLog::~KT_TransLog() {
    close();
}

bool KT_TransLog::write_data(KT_Stream&) {
    return true;
}

bool KT_TransLog::read_data(KT_TransLogIn&) {
    return true;
}

bool KT_TransLog::create(KT_ErrHandler* eh) {
    KT_String failure;
    bool ok = false;
    {
        std::lock_guard guard(lock_);
        ok = create_locked(failure);
    }
    // The handler may be the journal itself: it is told after the journal lock is released.
    if (eh && !failure.empty()) eh->set_err(2, failure);
    return ok;
}

bool KT_TransLog::create_locked(KT_String& failure) {
    KT_Stat st(KT_STAT_INIT);
    valid_ = false;
    st = file_.create(file_name_);
    if (!st) {
        const KT_String reason = KT_ErrHandler::last_err();
        failure.format(u"Couldn't open the file %s for writing (%s).", file_name_, reason);
        return false;
    }
    KT_Stream out(4096);
    link_name_.make_rel();
    const KT_TransLogHead head{link_id_, link_name_.stored(), KT_LOG_NONE};
    st = head.write_bin(out);
    // Later patches rely on fixed offsets, so a header of any length other than 75 bytes stops the
    // create before anything is written.
    if (st) st = out.length() == kHeader;
    if (st) st = write_data(out);
    if (st) st = file_.pwrite_all(0, out.data(), out.length());
    const std::uint8_t t = type();
    // Cleared first, so that durable() does not wait for the job of an earlier create.
    ticket_ = 0;
    if (st && sync_behind_) {
        // Body and type byte are written at once and synced behind; the request's worker waits
        // for the sync before it changes anything, so a power loss before it leaves at worst an
        // unreadable journal of a request that did nothing yet. The writer keeps a descriptor of
        // its own: the journal may close its file, or the request end and delete it, first.
        st = file_.pwrite_all(kTypePos, &t, 1);
        const int fd = st ? ::dup(file_.fd()) : -1;
        // Without a descriptor of its own the sync cannot be handed over, so a failed dup fails
        // the whole create.
        st = fd >= 0;
        if (st)
            ticket_ = KT_SyncBehind::singleton().defer_sync(fd, true, u"journal", file_name_);
    } else {
        // The body reaches the disk before the type byte commits it.
        if (st) st = file_.sync();
        if (st) st = file_.pwrite_all(kTypePos, &t, 1);
    }
    valid_ = st;
    if (!st || autoclose()) file_.close();
    return st;
}

bool KT_TransLog::durable(KT_String& why) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(lock_);
        // Only the number is copied under the lock; the wait comes after, so a slow disk sync does
        // not block other work on this journal.
        ticket = ticket_;
    }
    return KT_SyncBehind::singleton().wait(ticket, why);
}

bool KT_TransLog::read_header(KT_TransLogIn& in, std::uint8_t& type_byte, bool& magic_ok) {
    KT_TransLogHead head;
    if (!head.read_bin(in, magic_ok)) return false;
    link_id_ = head.link_id;
    // Only the stored form is kept, and the full name is rebuilt on demand from the journal folder
    // in use at that time.
    link_name_.set_stored(head.link_name);
    type_byte = head.type;
    return true;
}

bool KT_TransLog::restore(std::uint8_t* type_out, bool* magic_ok) {
    std::lock_guard guard(lock_);
    valid_ = false;
    const bool opened = file_.open(file_name_);
    // A journal that exists keeps its number from being handed out again, even when unreadable.
    if (opened || KT_File::exists(file_name_)) KT_TmpFileMan::singleton().reg(file_name_);
    std::string bytes;
    bool ok = opened && file_.read_all(bytes);
    KT_TransLogIn in(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::uint8_t type_byte = KT_LOG_NONE;
    bool magic = false;
    ok = ok && read_header(in, type_byte, magic);
    if (magic_ok) *magic_ok = magic;
    if (type_out) {
        // Written only on success, so the caller's value survives a failed read. A header-only
        // restore still fills the link fields but leaves valid_ false and the file closed.
        if (ok) *type_out = type_byte;
    } else {
        // The type is checked before read_data, so a subclass does not parse another kind's body.
        // postrest runs last, once the body has been read.
        ok = ok && type_byte == type() && type_byte != KT_LOG_NONE && read_data(in) && postrest();
    }
    valid_ = ok && !type_out;
    if (!valid_ || autoclose()) file_.close();
    return ok;
}

void KT_TransLog::init_link(std::uint32_t id, const KT_String& full_name) {
    std::lock_guard guard(lock_);
    link_id_ = id;
    link_name_.set_full(full_name);
}

bool KT_TransLog::set_link(std::uint32_t id, const KT_String& full_name) {
    std::lock_guard guard(lock_);
    if (id == link_id_ && full_name == link_name_.full()) return true;
    KT_TransLogName name(full_name);
    KT_Stream out(64);
    KT_Stat st(out.write_le(id), KT_STAT_AT);
    if (st) st = name.write_bin(out);
    // The id takes bytes 16 to 19 and the name bytes 20 to 73, so one write covers both and ends
    // just before the type byte at 74.
    if (st) st = patch(kLinkPos, out);
    if (!st) return false;
    // Memory changes only after the file did, so a failed patch leaves the old link in place and
    // the same call can be repeated.
    link_id_ = id;
    link_name_ = name;
    return true;
}

bool KT_TransLog::reopen() {
    // An open file is accepted before valid_ is looked at, so read_data can use read_at during a
    // restore, when valid_ is still false.
    if (file_.opened()) return true;
    if (!valid_) return false;
    return file_.open(file_name_);
}

void KT_TransLog::close() {
    std::lock_guard guard(lock_);
    file_.close();
}

bool KT_TransLog::patch(std::int64_t at, const void* bytes, std::size_t n) {
    KT_Stat st(reopen(), KT_STAT_AT);
    if (st) st = file_.pwrite_all(at, bytes, n);
    // Closes after a failed write too, so an autoclose journal does not keep its descriptor on the
    // error path.
    if (autoclose()) file_.close();
    return st;
}

bool KT_TransLog::read_at(std::int64_t at, void* bytes, std::size_t n) {
    KT_Stat st(reopen(), KT_STAT_AT);
    if (st) st = file_.pread_all(at, bytes, n);
    if (autoclose()) file_.close();
    return st;
}

bool KT_TransLog::patch(std::int64_t at, const KT_Stream& bytes) {
    return patch(at, bytes.data(), bytes.length());
}
