/*
 * Builds the commands that take a control connection from its welcome to a usable state. Each exec
 * sends its lines through the manager and reads the outcome from state that the session's thread
 * sets from the replies, so the login is a loop over that state and not a fixed sequence. By
 * convention the return value of exec says whether the run itself worked, while join_result
 * records whether the command succeeded. The server-type definitions are the one piece of state
 * shared by all connections and have their own lock.
 */
#include "ftp/kt_ftp_login.h"

#include <mutex>

#include "core/kt_file.h"
#include "core/kt_file_filter.h"
#include "core/kt_uri.h"
#include "model/kt_fman_opts.h"
#include "model/kt_proxy_opts.h"
#include "net/kt_file_man_base.h"

namespace {

std::mutex g_defs_lock;
KT_String g_defs;  // "pattern, type" lines

bool is_word_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// Compares whole words only, so "UNIXWARE" is not UNIX; 0 means the word says nothing about the
// server.
int word_type(const KT_String& word) {
    static const struct {
        const char16_t* word;
        int type;
    } kWords[] = {{u"NETWARE", 3}, {u"UNIX", 2},       {u"VM", 4},        {u"OPENVMS", 5},
                  {u"VMS", 5},     {u"WINDOWS_NT", 6}, {u"WINDOWSNT", 6}, {u"WINNT", 6}};
    for (const auto& w : kWords) {
        if (word.compare(KT_String(w.word), false) == 0) return w.type;
    }
    return 0;
}

}  // namespace

// ---- KT_FtpActLogin
// ------------------------------------------------------------------------------

bool KT_FtpActLogin::exec() {
    KT_FtpCtl& m = *man();
    // Without a file manager ask() agrees at once, so a proxy login runs with the data it was
    // given and is neither confirmed nor reset at the end.
    KT_FileManBase* fman = proxy_ ? nullptr : m.login_man();
    const unsigned bound = m.ftp_opts().tmout_cmd_resp();
    bool result = true;
    bool done = false;
    // The file manager may supply other login data before a step; false when the user refused.
    auto ask = [&](std::uint8_t flag) {
        if (!fman || ldata_->set(fman, flag)) return true;
        join_result(false);
        return false;
    };
    (void)m.take_login_refusal();
    auto step = [&](auto&& act) {
        result = run_step(act);
        join_result(result && act.success());
    };
    // One pass sends at most one command, chosen by the current state. A usual login is USER, 331
    // sets KT_FTP_NEED_PASS, PASS, 230 sets KT_FTP_LOGGED_IN, and the third pass only reports the
    // success.
    while (result && !done && success() && !m.halted()) {
        const KT_FTP_LOGIN state = m.login_state();
        const bool stepped =
            state == KT_FTP_NEED_PASS || state == KT_FTP_NEED_ACCT || state == KT_FTP_NEED_USER;
        if (state == KT_FTP_LOGGED_IN) {
            if (fman) fman->login_ok();
            done = true;
        } else if (state == KT_FTP_LOGIN_FAILED) {
            join_result(false);
        } else if (state == KT_FTP_NEED_PASS) {
            if (ask(KT_LDATA_ASK_PASS)) step(KT_FtpActPass(ldata_->pass()));
        } else if (state == KT_FTP_NEED_ACCT) {
            step(KT_FtpActAcct(ldata_->acct()));
        } else if (ask(KT_LDATA_ASK_USER)) {
            step(KT_FtpActUser(ldata_->user()));
        }
        if (done) break;
        // wait_login_state returns false as soon as the state differs from the one this pass acted
        // on, and true on time-out or stop. With 331 or 230 the state was set before the reply was
        // signalled, so there is no real wait.
        if (m.has_ctrl() && m.reply_status() == KT_FTP_REPLY_POSITIVE) {
            if (stepped && success() && m.wait_login_state(state, bound)) {
                // The reply was positive but moved nothing (or the manager stopped): the login
                // cannot go on.
                if (!m.halted()) {
                    m.set_last_err(KT_String::format_impl(
                        u"The server did not complete the login: %s", m.reply()));
                }
                join_result(false);
            }
        } else {
            // No positive reply means that there is nothing to go on with; the state check after
            // the loop decides the outcome.
            done = true;
        }
        // A state that asks for no known step would come round unchanged, so the loop ends here.
        if (!stepped && state != KT_FTP_LOGGED_IN) break;
    }
    if (!success() && fman) {
        // The server's own words go to the next login question ("530 Login incorrect.").
        KT_String why = m.take_login_refusal();
        const unsigned code = m.reply_code();
        // A 530 has left its text as the refusal; any other 5xx is put together here in the same
        // form. Failures without a server reply of that class pass an empty text.
        if (why.empty() && code / 100 == 5 && !m.reply().empty())
            why = KT_String::format_impl(u"%u %s", code, m.reply());
        ldata_->reset_pass(fman, false, why);
    }
    if (m.login_state() != KT_FTP_LOGGED_IN) join_result(false);
    return result;
}

// ---- KT_FtpActProxyConn
// --------------------------------------------------------------------------

bool KT_FtpActProxyConn::exec() {
    KT_FtpCtl& m = *man();
    const KT_String host = m.srv_text();
    const KT_String& user = m.login_data().user();
    // Nothing is sent when the server text or the user name does not pass the check, since both
    // become part of a command line.
    if (!arg_ok(host) || !arg_ok(user)) return true;
    switch (static_cast<std::uint32_t>(m.proxy().type())) {
        case KT_FTP_PROXY_SITE:
            return send(KT_String::format_impl(u"%s %s", u"SITE", host));
        case KT_FTP_PROXY_OPEN:
            return send(KT_String::format_impl(u"%s %s", u"OPEN", host));
        case KT_FTP_PROXY_USER_AT:
            return send(KT_String::format_impl(u"%s %s@%s", u"USER", user, host));
        case KT_FTP_PROXY_USER_PORT: {
            KT_String port;
            KT_String name;
            if (!KT_UriMan::cont_port(host, &port, &name)) {
                return send(KT_String::format_impl(u"%s %s@%s", u"USER", user, host));
            }
            return send(KT_String::format_impl(u"%s %s@%s %s", u"USER", user, name, port));
        }
        default:
            join_result(false);
            return true;
    }
}

// ---- KT_FtpActConnMan
// ----------------------------------------------------------------------------

bool KT_FtpActConnMan::exec() {
    KT_FtpCtl& m = *man();
    // connecting() is false when connect() found a connection already logged in; only then is a
    // keep-alive line needed.
    if (cmd_ == KT_FTP_CONN_KEEP_ALIVE && !m.connecting()) {
        const std::uint8_t which = m.ftp_opts().keep_alive_cmd();
        if (which > 1) {
            join_result(false);
            return true;
        }
        return send(KT_String(which == 0 ? u"NOOP" : u"PWD"));
    }
    if (cmd_ == KT_FTP_CONN_CHECK_LOGIN) return send(KT_String(u"PWD"));
    // The other commands are done once the manager has connected, and logged in where
    // needs_login() asks for it. No line goes out, so there is no reply to judge.
    set_ignore_reply();
    return true;
}

// ---- KT_FtpActSyst
// -------------------------------------------------------------------------------

void KT_FtpActSyst::init_defs(const KT_String& file_name) {
    KT_String defs = KT_File::load_str(file_name, KT_PATH_USER_DATA);
    // The two files are not merged: a user file with any text replaces the defaults completely.
    if (defs.empty()) defs = KT_File::load_str(file_name, KT_PATH_INSTALL_DATA);
    set_defs(defs);
}

void KT_FtpActSyst::set_defs(const KT_String& text) {
    std::lock_guard guard(g_defs_lock);
    g_defs = text;
}

int KT_FtpActSyst::detect(const KT_String& reply) {
    KT_String defs;
    {
        // Matching works on a copy, so a long list does not hold up other connections or set_defs.
        std::lock_guard guard(g_defs_lock);
        defs = g_defs;
    }
    int result = 0;
    const std::u16string_view all = defs.view();
    std::size_t at = 0;
    while (result == 0 && at < all.size()) {
        std::size_t end = all.find(u'\n', at);
        if (end == std::u16string_view::npos) end = all.size();
        const KT_String line(all.substr(at, end - at));
        at = end + 1;
        std::uint32_t comma = 0;
        // A line "*Windows*, 6" gives the pattern "*Windows*" and type 6. Lines without a comma,
        // or with an empty half, are skipped.
        if (!line.contains(u',', 0, &comma)) continue;
        const KT_String pattern = line.part(0, comma).trim(3, u" \t\r\n");
        const KT_String type_text = line.part(comma + 1, line.length()).trim(3, u" \t\r\n");
        if (pattern.empty() || type_text.empty()) continue;
        bool numeric = true;
        for (char16_t c : type_text.view()) numeric = numeric && c >= u'0' && c <= u'9';
        // The length is checked before the conversion, so only one or two digits ever reach it.
        if (!numeric || type_text.length() > 2) continue;
        const long type = type_text.as_signed();
        if (type < 0 || type > 6) continue;
        // The first matching line ends the search, except that a line with type 0 leaves the
        // result at 0 and the search goes on.
        if (KT_FileFilterElem::matches(pattern, reply, false)) result = static_cast<int>(type);
    }
    if (result == 0) {
        const std::u16string_view s = reply.view();
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && !is_word_char(s[i])) ++i;
            const std::size_t start = i;
            while (i < s.size() && is_word_char(s[i])) ++i;
            if (i > start) {
                const int t = word_type(KT_String(s.substr(start, i - start)));
                // The scan does not stop at a hit: of several known words, the last one decides.
                if (t != 0) result = t;
            }
        }
    }
    return result;
}

bool KT_FtpActSyst::exec() {
    const bool r = send(KT_String(u"SYST"));
    // After a failed SYST the result stays 0. After a successful one it becomes at least 1, so the
    // caller can tell an unknown server from an unasked one.
    if (!success()) return r;
    if (*result_ == 0) *result_ = detect(man()->reply());
    if (*result_ == 0) *result_ = 1;
    return r;
}
