/*
 * Decides for the connections of one manager whether a server is trusted and which login data to
 * use, and counts their open operations. A login runs from `get_ldata` to the server and back
 * through `login_failed` or `login_ok`, whose record decides whether the next `get_ldata` asks the
 * user. Trust and login questions share the refused mark, so a refusal of either ends later login
 * questions. The trust decision, the count and the login record have separate locks, and `l_ask_`
 * is taken before the latter two calls into them while a login question is open.
 */
#include "net/kt_file_man_base.h"

#include <memory>

#include "core/kt_login.h"
#include "core/kt_msg.h"

KT_FileManBase::KT_FileManBase(KT_Informer* informer, const KT_FileManId& id, bool case_sensitive)
    : informer_(informer), id_(id), case_sensitive_(case_sensitive) {}

KT_FileManBase::~KT_FileManBase() = default;

void KT_FileManBase::post(KT_MAN_NTF ntf) {
    if (informer_) informer_->send(std::make_unique<KT_MsgManNtf>(id_, ntf, KT_String()).release());
}

bool KT_FileManBase::ask_trust(const KT_String& text, KT_ASK kind, KT_ANS& ans) {
    hold(true);
    // The question counts as an open operation, so the idle note cannot come while it is on
    // screen; the count drops before `hold(false)`, so an idle note caused here still runs while
    // the manager is held.
    conn_count(true);
    bool refused_now = false;
    // The prompt runs inside `apply`, so a second connection waits here, then finds the decision
    // made and leaves its `ans` unwritten.
    const bool now_trusted = trust_.apply([&](Trust& t) {
        if (!t.trusted && !t.refused) {
            const KT_ANS answer =
                informer_ ? informer_->prompt(text, KT_ANS_YES, kind, nullptr) : KT_ANS_NO;
            ans = answer;
            if (answer == KT_ANS_YES || answer == KT_ANS_YES_ALL) {
                t.trusted = true;
            } else {
                t.refused = true;
                refused_now = true;
            }
        }
        return t.trusted;
    });
    // Posted after `apply` has returned, so the informer is not called with the trust record
    // locked.
    if (refused_now) post(KT_MAN_NTF_REFUSED);
    conn_count(false);
    hold(false);
    return now_trusted;
}

void KT_FileManBase::conn_count(bool up) {
    const bool idle = conns_.apply([up](unsigned& n) {
        if (up) {
            ++n;
            return false;
        }
        // A surplus down call at 0 leaves 0 and reports nothing; only the step from 1 to 0 gives
        // true.
        return n > 0 && --n == 0;
    });
    // A manager with the default identity gives no idle note. The virtual call is made outside the
    // counter's lock.
    if (idle && !(id_ == KT_FileManId())) this->idle();
}

void KT_FileManBase::idle() {
    post(KT_MAN_NTF_IDLE);
}

bool KT_FileManBase::get_ldata(KT_LoginData& ldata, std::uint8_t flags) {
    // Taken before waiting for `l_ask_`: the answer number in this copy shows later whether
    // someone else's question was answered meanwhile.
    const Logins before = logins_.get();
    const bool missing = ((flags & KT_LDATA_ASK_USER) && ldata.user().empty()) ||
                         ((flags & KT_LDATA_ASK_PASS) && ldata.pass().empty());
    // One recorded rejection still passes, which is the second try that `login_retry` grants; two
    // lead to the question. An accepted login passes even when a requested part is missing.
    if (before.accepted || (before.failures <= 1 && !missing)) return true;
    std::lock_guard asking(l_ask_);
    // A manager whose user refused once is not asked again: its logins fail from now on.
    if (refused()) return false;
    const Logins now = logins_.get();
    // Asked and answered while this connection waited: it logs in with that answer.
    if (now.answers != before.answers) {
        ldata.set_user(now.answer_user);
        ldata.set_pass(now.answer_pass);
        return true;
    }
    const KT_String& why = now.rejection;
    KT_PassAsk ask{.id = id_, .user = ldata.user(), .pass = why.empty() ? ldata.pass() : KT_String()};
    const KT_String text =
        why.empty() ? KT_String() : KT_String::format_impl(u"The server refused the login: %s", why);
    // Only `l_ask_` is held during the prompt, not the login record, so other connections can
    // still report their login results.
    hold(true);
    const KT_ANS answer =
        informer_ ? informer_->prompt(text, KT_ANS_YES, KT_ASK_LOGIN, &ask) : KT_ANS_NO;
    hold(false);
    if (answer != KT_ANS_YES) {
        trust_.set(&Trust::refused, true);
        post(KT_MAN_NTF_REFUSED);
        return false;
    }
    ldata.set_user(ask.user);
    ldata.set_pass(ask.pass);
    // The new answer number and its data are stored together, so a waiting connection never pairs
    // a new number with an old password.
    logins_.apply([&ldata](Logins& l) {
        l.failures = 0;
        l.rejection = KT_String();
        ++l.answers;
        l.answer_user = ldata.user();
        l.answer_pass = ldata.pass();
    });
    return true;
}

bool KT_FileManBase::login_failed(const KT_LoginData& ldata, bool force, const KT_String& why) {
    KT_LoginData stored;
    // The overridable functions are called before the record is locked, so their own locks are not
    // nested in it.
    const bool have_stored = stored_login(stored);
    const bool retry = login_retry(ldata);
    const KT_FileManId now = login_id();
    return logins_.apply([&](Logins& l) {
        // An accepted mark left standing keeps the count as it is: a rejection then does not lead
        // to a question.
        if (force || !(now == l.id_at_login)) l.accepted = false;
        if (!why.empty()) l.rejection = why;
        // Data the user typed in answer to a question are not the settings' and count nothing.
        if (!l.accepted && (!have_stored || ldata == stored))
            l.failures = retry ? l.failures + 1 : 2;
        // Without a retry the count jumps to 2, which is true at once; with one, the first
        // rejection gives 1 (false) and the second gives 2 (true).
        return l.failures > 1;
    });
}

void KT_FileManBase::login_ok() {
    const KT_FileManId now = login_id();
    // The answer number and last answer stay, as connections waiting in `get_ldata` compare
    // against them.
    logins_.apply([&now](Logins& l) {
        l.accepted = true;
        l.id_at_login = now;
        l.failures = 0;
        l.rejection = KT_String();
    });
}

// The login record's side of the questions (declared with KT_LoginData), here so that the login
// records need nothing of the file manager.
bool KT_LoginData::set(KT_FileManBase* man, std::uint8_t flags) {
    if (!man) return true;
    // Works on a copy, so a refusal leaves the caller's login data unchanged.
    KT_LoginData answer(*this);
    if (!man->get_ldata(answer, flags)) return false;
    user_ = answer.user_;
    pass_ = answer.pass_;
    return true;
}

bool KT_LoginData::reset_pass(KT_FileManBase* man, bool force, const KT_String& why) {
    return man ? man->login_failed(*this, force, why) : true;
}
