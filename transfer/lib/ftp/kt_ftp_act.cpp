/*
 * Sends FTP commands over a control connection and judges their outcome. run() binds the act to a
 * KT_FtpCtl, resets its flags, checks the connection and, where needed, the login, then calls the
 * subclass's exec(), which builds the line and passes it to send(). Failures gather in success()
 * and timed_out(), each behind its own lock, while the bool that exec() and run() return stays
 * true even for a refused or failed command. Callers must therefore read success() after run(),
 * not just the return value.
 */
#include "ftp/kt_ftp_act.h"

#include "ftp/kt_ftp_server.h"

// ---- KT_FtpAct ---------------------------------------------------------------------------------

KT_FtpAct::~KT_FtpAct() = default;

// Resets the flags first, so an act object can be run again without inheriting an earlier failure
// or timeout.
bool KT_FtpAct::run(KT_FtpCtl& man) {
    man_ = &man;
    {
        std::lock_guard guard(succ_lock_);
        success_ = true;
    }
    {
        std::lock_guard guard(tmout_lock_);
        timed_out_ = false;
    }
    ignore_reply_ = false;
    join_result(man.has_ctrl());
    if (success() && needs_login()) join_result(man.login_state() == KT_FTP_LOGGED_IN);
    // When a precondition failed, exec() is skipped and true is returned; only success() tells
    // that nothing was sent.
    const bool result = success() ? exec() : true;
    // This must come before the reply check: with no command sent, reply_status() would still
    // describe an earlier one.
    if (ignore_reply_) {
        std::lock_guard guard(succ_lock_);
        success_ = true;
        return result;
    }
    join_result(result && man.reply_status() == KT_FTP_REPLY_POSITIVE);
    return result;
}

bool KT_FtpAct::run_step(KT_FtpAct& other) {
    return man_ ? man_->run_act(other) : false;
}

bool KT_FtpAct::success() {
    std::lock_guard guard(succ_lock_);
    return success_;
}

bool KT_FtpAct::timed_out() {
    std::lock_guard guard(tmout_lock_);
    return timed_out_;
}

// Success can only fall: once one step fails, a later good step cannot restore it until the next
// run().
void KT_FtpAct::join_result(bool ok) {
    std::lock_guard guard(succ_lock_);
    success_ = success_ && ok;
}

void KT_FtpAct::mark_timeout(bool timed) {
    std::lock_guard guard(tmout_lock_);
    timed_out_ = timed_out_ || timed;
}

bool KT_FtpAct::send(const KT_String& line, const KT_String* log_text) {
    if (!man_) return false;
    const KT_FtpSent sent = man_->cmd_wait(line, log_text);
    mark_timeout(sent.timed_out);
    // The timeout flag also persists within a run, so after one late reply a further send() of the
    // same act counts as failed too.
    join_result(sent.ok && !timed_out());
    return true;
}

bool KT_FtpAct::refuse(const KT_String& text) {
    if (man_) man_->set_last_err(text);
    join_result(false);
    return true;
}

// On false the failure and its text are already recorded, so callers just return true without
// sending.
bool KT_FtpAct::arg_ok(const KT_String& arg) {
    if (!kt_ftp_breaks_line(arg)) return true;
    refuse(kt_ftp_breaks_line_err());
    return false;
}

bool KT_FtpAct::send_path(const char16_t* word, const KT_String& path, bool prepare, bool is_file) {
    if (!arg_ok(path)) return true;
    KT_String p = path;
    if (prepare) {
        KT_FtpServer* srv = man_ ? man_->server() : nullptr;
        // The conversion rewrites the copy p, so the error text can still show the path as the
        // caller gave it.
        if (!srv || !srv->path_to_srv(p, is_file)) {
            return refuse(KT_String::format_impl(u"The path %s has no form on this server.", path));
        }
    }
    return send(KT_String::format_impl(u"%s %s", word, p));
}

KT_String kt_ftp_breaks_line_err() {
    return KT_String(u"The command holds a line break or NUL character; not sent.");
}

// FTP ends a command at CR LF, so an argument such as "a\r\nDELE b" would reach the server as two
// commands.
bool kt_ftp_breaks_line(const KT_String& text) {
    for (char16_t c : text.view()) {
        if (c == u'\r' || c == u'\n' || c == u'\0') return true;
    }
    return false;
}

// ---- the simple commands -------------------------------------------------------------------

bool KT_FtpActLine::exec() {
    if (!arg_ok(arg_)) return true;
    if (arg_.empty()) return send(KT_String(word_));
    return send(KT_String::format_impl(u"%s %s", word_, arg_));
}

bool KT_FtpActAuth::exec() {
    return send(KT_String::format_impl(u"%s %s", u"AUTH",
                                       man()->sec_mode() == KT_FTP_TLS_AUTH_TLS ? u"TLS" : u"SSL"));
}

bool KT_FtpActCd::exec() {
    return send_path(u"CWD", path_, true, false);
}

bool KT_FtpActChmod::exec() {
    if (!arg_ok(path_)) return true;
    // The mode goes out in octal: a mode_ of 493 gives "SITE CHMOD 755" and then the path, which
    // is sent unconverted.
    return send(KT_String::format_impl(u"%s %s %o %s", u"SITE", u"CHMOD", mode_, path_));
}

bool KT_FtpActDel::exec() {
    return send_path(u"DELE", path_, true, true);
}

bool KT_FtpActFeat::exec() {
    man()->feat_begin();
    const bool r = send(KT_String(u"FEAT"));
    // Closes the bracket opened before the send even when the command failed or timed out.
    man()->feat_end();
    return r;
}

bool KT_FtpActMkDir::exec() {
    // With prepare false the path is sent exactly as given, unlike CWD and DELE, which convert it
    // first.
    return send_path(u"MKD", path_, false, false);
}

bool KT_FtpActRmDir::exec() {
    return send_path(u"RMD", path_, false, false);
}

bool KT_FtpActPwd::exec() {
    man()->pwd_begin();
    const bool r = send(KT_String(u"PWD"));
    if (!success()) return r;
    // A completed send is not enough here: wait_pwd() returning true means the directory came too
    // late, which counts as both a timeout and a failure.
    const bool late = man()->wait_pwd();
    mark_timeout(late);
    join_result(!late);
    return r;
}

bool KT_FtpActRen::exec() {
    // Both lines are checked before the first goes out.
    if (!arg_ok(from_) || !arg_ok(to_)) return true;
    KT_String from = from_;
    KT_String to = to_;
    KT_FtpServer* srv = man()->server();
    if (!srv || !srv->path_to_srv(from, true) || !srv->path_to_srv(to, true)) {
        return refuse(KT_String::format_impl(u"The path %s has no form on this server.",
                                             srv && srv->path_to_srv(from, true) ? to_ : from_));
    }
    const bool r = send(KT_String::format_impl(u"%s %s", u"RNFR", from));
    // RNTO is only meaningful after an accepted RNFR, so a failed send or a reply that isn't
    // positive ends the rename here.
    if (!success() || man()->reply_status() != KT_FTP_REPLY_POSITIVE) return r;
    return send(KT_String::format_impl(u"%s %s", u"RNTO", to)) && r;
}

bool KT_FtpActRest::exec() {
    const bool r =
        send(KT_String::format_impl(u"%s %lld", u"REST", static_cast<long long>(offset_)));
    if (man() && success()) man()->set_rest_mark(offset_);
    return r;
}

bool KT_FtpActType::exec() {
    if (mode_ != KT_TRANS_BINARY && mode_ != KT_TRANS_ASCII) {
        join_result(false);
        return true;
    }
    // The type stays until it is changed: a connection already in it needs no command (one
    // round trip a file saved on a kept connection).
    const char16_t type = mode_ == KT_TRANS_BINARY ? u'I' : u'A';
    if (man() && man()->has_ctrl() && man()->cur_type() == type) {
        // Nothing was sent, so no reply is waited for.
        set_ignore_reply();
        return true;
    }
    // The type is unknown while the command is under way; if it fails, the 0 stays and the next
    // KT_FtpActType sends TYPE again instead of skipping it.
    if (man()) man()->set_cur_type(0);
    const bool r =
        send(KT_String::format_impl(u"%s %s", u"TYPE", mode_ == KT_TRANS_BINARY ? u"I" : u"A"));
    if (man() && success()) man()->set_cur_type(type);
    return r;
}

KT_FtpActUsrDef::KT_FtpActUsrDef(const KT_String& text) : text_(text.trim()) {}

bool KT_FtpActUsrDef::exec() {
    // Text of blanks alone is empty after the constructor's trim and fails without an error text.
    if (text_.empty()) {
        join_result(false);
        return true;
    }
    if (!arg_ok(text_)) return true;
    // A command of the user's may change what the connection is in (TYPE, REIN, ...).
    if (man()) man()->set_cur_type(0);
    return send(text_);
}

bool KT_FtpActUser::exec() {
    if (user_.empty()) return refuse(KT_String(u"User name not specified."));
    if (!arg_ok(user_)) return true;
    return send(KT_String::format_impl(u"%s %s", u"USER", user_));
}

bool KT_FtpActPass::exec() {
    if (pass_.empty()) return refuse(KT_String(u"Password not specified."));
    if (!arg_ok(pass_)) return true;
    // This masked line is passed as the log text; its six asterisks don't reveal the password's
    // length.
    const KT_String shown = KT_String::format_impl(u"%s ******", u"PASS");
    return send(KT_String::format_impl(u"%s %s", u"PASS", pass_), &shown);
}

bool KT_FtpActAcct::exec() {
    if (acct_.empty()) return refuse(KT_String(u"Account not specified."));
    if (!arg_ok(acct_)) return true;
    const KT_String shown = KT_String::format_impl(u"%s ******", u"ACCT");
    return send(KT_String::format_impl(u"%s %s", u"ACCT", acct_), &shown);
}
