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
    conn_count(true);
    bool now_trusted = false;
    bool refused_now = false;
    {
        std::lock_guard guard(l_trust_);
        if (!trusted_ && !refused_) {
            const KT_ANS answer =
                informer_ ? informer_->prompt(text, KT_ANS_YES, kind, nullptr) : KT_ANS_NO;
            ans = answer;
            if (answer == KT_ANS_YES || answer == KT_ANS_YES_ALL) {
                trusted_ = true;
            } else {
                refused_ = true;
                refused_now = true;
            }
        }
        now_trusted = trusted_;
    }
    if (refused_now) post(KT_MAN_NTF_REFUSED);
    conn_count(false);
    hold(false);
    return now_trusted;
}

bool KT_FileManBase::trusted() {
    std::lock_guard guard(l_trust_);
    return trusted_;
}

void KT_FileManBase::set_trusted() {
    std::lock_guard guard(l_trust_);
    trusted_ = true;
}

bool KT_FileManBase::refused() {
    std::lock_guard guard(l_trust_);
    return refused_;
}

void KT_FileManBase::conn_count(bool up) {
    bool idle = false;
    {
        std::lock_guard guard(l_man_);
        if (up) {
            ++conns_;
        } else if (conns_ > 0) {
            idle = --conns_ == 0;
        }
    }
    if (idle && !(id_ == KT_FileManId())) this->idle();
}

void KT_FileManBase::idle() {
    post(KT_MAN_NTF_IDLE);
}

unsigned KT_FileManBase::conns() {
    std::lock_guard guard(l_man_);
    return conns_;
}

bool KT_FileManBase::get_ldata(KT_LoginData& ldata, std::uint8_t flags) {
    unsigned failures = 0;
    bool accepted = false;
    unsigned answers = 0;
    {
        std::lock_guard guard(l_man_);
        failures = failures_;
        accepted = login_ok_;
        answers = answers_;
    }
    const bool missing = ((flags & KT_LDATA_ASK_USER) && ldata.user().empty()) ||
                         ((flags & KT_LDATA_ASK_PASS) && ldata.pass().empty());
    if (accepted || (failures <= 1 && !missing)) return true;
    std::lock_guard asking(l_ask_);
    // A manager whose user refused once is not asked again: its logins fail from now on.
    if (refused()) return false;
    KT_String why;
    {
        std::lock_guard guard(l_man_);
        // Asked and answered while this connection waited: it logs in with that answer.
        if (answers_ != answers) {
            ldata.set_user(answer_user_);
            ldata.set_pass(answer_pass_);
            return true;
        }
        why = rejection_;
    }
    KT_PassAsk ask{.id = id_, .user = ldata.user(), .pass = why.empty() ? ldata.pass() : KT_String()};
    const KT_String text =
        why.empty() ? KT_String() : KT_String::format_impl(u"The server refused the login: %s", why);
    hold(true);
    const KT_ANS answer =
        informer_ ? informer_->prompt(text, KT_ANS_YES, KT_ASK_LOGIN, &ask) : KT_ANS_NO;
    hold(false);
    if (answer != KT_ANS_YES) {
        {
            std::lock_guard guard(l_trust_);
            refused_ = true;
        }
        post(KT_MAN_NTF_REFUSED);
        return false;
    }
    ldata.set_user(ask.user);
    ldata.set_pass(ask.pass);
    {
        std::lock_guard guard(l_man_);
        failures_ = 0;
        rejection_ = KT_String();
        ++answers_;
        answer_user_ = ldata.user();
        answer_pass_ = ldata.pass();
    }
    return true;
}

bool KT_FileManBase::login_failed(const KT_LoginData& ldata, bool force, const KT_String& why) {
    KT_LoginData stored;
    const bool have_stored = stored_login(stored);
    const bool retry = login_retry(ldata);
    const KT_FileManId now = login_id();
    std::lock_guard guard(l_man_);
    if (force || !(now == id_at_login_)) login_ok_ = false;
    if (!why.empty()) rejection_ = why;
    // Data the user typed in answer to a question are not the settings' and count nothing.
    if (!login_ok_ && (!have_stored || ldata == stored)) failures_ = retry ? failures_ + 1 : 2;
    return failures_ > 1;
}

void KT_FileManBase::login_ok() {
    const KT_FileManId now = login_id();
    std::lock_guard guard(l_man_);
    login_ok_ = true;
    id_at_login_ = now;
    failures_ = 0;
    rejection_ = KT_String();
}

bool KT_FileManBase::login_accepted() {
    std::lock_guard guard(l_man_);
    return login_ok_;
}

// The login record's side of the questions (declared with KT_LoginData), here so that the login
// records need nothing of the file manager.
bool KT_LoginData::set(KT_FileManBase* man, std::uint8_t flags) {
    if (!man) return true;
    KT_LoginData answer(*this);
    if (!man->get_ldata(answer, flags)) return false;
    user_ = answer.user_;
    pass_ = answer.pass_;
    return true;
}

bool KT_LoginData::reset_pass(KT_FileManBase* man, bool force, const KT_String& why) {
    return man ? man->login_failed(*this, force, why) : true;
}
