#include "engine/kt_grell_trans_watch.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "engine/kt_grell_trans_ops.h"
#include "model/kt_req_records.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_watch.h"

namespace {

// A wait for the next check is computed again at least this often (seconds).
constexpr std::int64_t kMaxWatchWait = 3600;

std::mutex& templates_lock() {
    static std::mutex lock;
    return lock;
}

KT_String& template_text(bool ok) {
    static KT_String ok_text;
    static KT_String err_text;
    return ok ? ok_text : err_text;
}

// Whether the texts were set or loaded (under templates_lock()).
bool& templates_set() {
    static bool set = false;
    return set;
}

bool atext(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u"!#$%&'*+/=?^_`{|}~-").find(c) != std::u16string_view::npos;
}

bool dtext(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-';
}

// A dot-atom: atoms of `ok` characters joined by single dots.
bool dot_atom(std::u16string_view text, bool (*ok)(char16_t)) {
    if (text.empty() || text.front() == u'.' || text.back() == u'.') return false;
    char16_t prev = 0;
    for (char16_t c : text) {
        if (c == u'.' ? prev == u'.' : !ok(c)) return false;
        prev = c;
    }
    return true;
}

// The mail of a change of state; false only for an internal failure.
bool watch_mail(KT_FileReqTransWatch& req, KT_FileReqMan& man, bool server_ok) {
    KT_TransLogTransWatch& log = req.log();
    const KT_String addr = log.email();
    if (addr.empty()) return true;
    // Texts nobody set come from the definition files, once.
    bool loaded = false;
    {
        std::lock_guard guard(templates_lock());
        loaded = templates_set();
    }
    if (!loaded) KT_GrellTransWatch::load_watch_templates();
    KT_String text;
    {
        std::lock_guard guard(templates_lock());
        text = template_text(server_ok);
        if (text.empty() || template_text(!server_ok).empty()) text = KT_String();
    }
    if (text.empty()) {
        // The user asked for mail: the journal says why none comes.
        return log.add_msg(KT_String(u"No e-mail is sent: the mail templates wpatt-ok.def and "
                                     u"wpatt-err.def are missing or empty."),
                           KT_LOG_MSG_ERROR, false);
    }
    if (!KT_GrellTransWatch::mail_addr_ok(addr)) {
        return log.add_msg(KT_String::format_impl(u"The e-mail address %s is not valid; no mail "
                                                  u"is sent.",
                                                  addr.convert(u"\r\n", u' ')),
                           KT_LOG_MSG_ERROR, true);
    }
    KT_Time now;
    now.now();
    text = text.replace(KT_String(u"%DS%"), man.man_path().dir_pre(), true);
    text = text.replace(KT_String(u"%TM%"), now.as_str(u"%c"), true);
    if (text.view().find(u"%LOG%") != std::u16string_view::npos) {
        KT_FileReqLog lines;
        if (!log.add_log_lines(lines)) return false;
        text = text.replace(KT_String(u"%LOG%"), lines.as_str(), true);
    }
    KT_Informer* informer = req.informer();
    if (text.empty() || !informer) return true;
    // The text is the mail's body only; the address stands apart and was checked above.
    informer->send(new KT_MsgEmail(addr, text));
    return true;
}

// Waits until the interval (read again at every turn, so a change takes effect at once) has
// passed since `start`, or the request is stopped.
void watch_wait(KT_FileReqTransWatch& req, const KT_Time& start) {
    while (!req.stopped()) {
        KT_Time t;
        t.now();
        const std::int64_t passed = t.impl() - start.impl();
        const std::int64_t interval = req.log().tm_poll();
        if (passed >= interval) return;
        const std::int64_t wait = std::min(interval - passed, kMaxWatchWait);
        req.change_event().wait(static_cast<unsigned>(wait * 1000));
    }
}

bool proc_watch(const KT_TransOpRun& run, KT_FileReq& base) {
    // A watch keeps no description: its journal holds the checks' lines.
    auto* req = kt_trans_op_begin<KT_FileReqTransWatch, false>(run, base);
    if (!req) return false;
    KT_FileReqMan* man = req->man();
    KT_TransLogTransWatch& log = req->log();
    // The state before the first check counts as reachable.
    bool was_ok = true;
    while (!req->stopped()) {
        KT_Time before;
        (void)log.last_msg(&before);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        const KT_MANAGE_CMD cmd = log.use_pwd() ? KT_MANAGE_CHECK_PWD : KT_MANAGE_CHECK_NOOP;
        if (!man->add(new KT_FileReqUMan(req->eh(), 0, cmd, KT_String()), req, &obs,
                      KT_REQ_STAT_QUEUED, &id))
            return false;
        obs.wait();
        if (req->stopped()) break;
        const bool ok = obs.status() == KT_REQ_STAT_READY;
        KT_Time after;
        (void)log.last_msg(&after);
        // A repeated line counts up the last message instead of adding one; a failed check that
        // wrote its own error needs no second line.
        if (ok) {
            if (!log.add_msg(KT_String(u"Server OK"), KT_LOG_MSG_OTHER, false)) return false;
        } else if (was_ok && after.impl() == before.impl()) {
            if (!log.add_msg(KT_String(u"Server ERROR"), KT_LOG_MSG_ERROR, false)) return false;
        }
        if (ok != was_ok && !watch_mail(*req, *man, ok)) return false;
        was_ok = ok;
        // An unreachable server is not a failure of the watch.
        req->reset_executed();
        KT_Time start;
        start.now();
        watch_wait(*req, start);
    }
    return true;
}

}  // namespace

void KT_GrellTransWatch::register_ops() {
    // A second registration (the operation is there already) changes nothing.
    (void)KT_GrellTransOps::singleton().add(KT_REQ_TYPE_TRANS_WATCH, &proc_watch);
}

void KT_GrellTransWatch::set_watch_templates(const KT_String& ok, const KT_String& err) {
    std::lock_guard guard(templates_lock());
    template_text(true) = ok;
    template_text(false) = err;
    templates_set() = true;
}

void KT_GrellTransWatch::load_watch_templates(const KT_String& ok_file, const KT_String& err_file) {
    const auto load = [](const KT_String& name) {
        if (name.empty()) return KT_String();
        KT_String text = KT_File::load_str(name, KT_PATH_USER_DATA);
        if (text.empty()) text = KT_File::load_str(name, KT_PATH_INSTALL_DATA);
        return text;
    };
    set_watch_templates(load(ok_file), load(err_file));
}

KT_String KT_GrellTransWatch::watch_template(bool ok) {
    std::lock_guard guard(templates_lock());
    return template_text(ok);
}

bool KT_GrellTransWatch::mail_addr_ok(const KT_String& addr) {
    const std::u16string_view a = addr.view();
    if (a.empty() || a.size() > 254 || a.front() == u'-') return false;
    // No white space, no control characters (CR and LF among them), nothing but ASCII.
    for (char16_t c : a)
        if (c <= 0x20 || c >= 0x7F) return false;
    const std::size_t at = a.find(u'@');
    if (at == std::u16string_view::npos || a.rfind(u'@') != at) return false;
    const std::u16string_view local = a.substr(0, at);
    const std::u16string_view domain = a.substr(at + 1);
    if (local.size() > 64 || !dot_atom(local, atext) || !dot_atom(domain, dtext)) return false;
    // No label of the domain starts or ends with a hyphen.
    for (std::size_t i = 0; i < domain.size(); ++i) {
        if (domain[i] != u'-') continue;
        if (i == 0 || i + 1 == domain.size() || domain[i - 1] == u'.' || domain[i + 1] == u'.')
            return false;
    }
    return true;
}
