/*
 * Keeps one record per worker id, filled by messages and read by views. process_ntf picks the
 * message kind, finds or creates the record through init, changes it and then calls inform, so a
 * receiver that looks the record up sees the new state. A removal erases the record first, so at()
 * already returns null when the receivers hear of it.
 */
#include "engine/kt_grell_info.h"

#include <algorithm>

#include "net/kt_sess_msg.h"

// Makes room before appending, so the log never exceeds kMaxLog: at 2000 lines one is dropped,
// leaving 1999, and the new line brings it back to 2000.
bool KT_GrellInfo::add_log(const KT_SessLogInfo& line) {
    while (log_.size() >= kMaxLog) log_.pop_front();
    log_.push_back(line);
    return true;
}

KT_GrellInfoMan::~KT_GrellInfoMan() = default;

KT_GrellInfo* KT_GrellInfoMan::init(std::uint32_t id) {
    auto& slot = records_[id];
    if (!slot) slot = std::make_unique<KT_GrellInfo>();
    return slot.get();
}

// With `only` set, just that receiver is called. The loop runs over receivers_ itself, so a
// grell_ntf must not register or unregister a receiver.
void KT_GrellInfoMan::inform(std::uint32_t id, KT_GRELL_NTF_TYPE kind, KT_GrellInfoNtfRecv* only) {
    for (KT_GrellInfoNtfRecv* recv : receivers_) {
        if (recv && (!only || recv == only)) recv->grell_ntf(id, kind);
    }
}

bool KT_GrellInfoMan::on_sess(const KT_SessInfo& info, KT_GrellInfo& rec) {
    switch (info.type()) {
        case KT_SESS_FTP_CTRL:
            rec.ctrl = info;
            // A running control session does not raise the login state here, as that comes with
            // the login message; only its end resets it.
            if (!info.running()) rec.login = KT_GRELL_NOT_CONNECTED;
            break;
        case KT_SESS_FTP_DATA:
            rec.data = info;
            break;
        case KT_SESS_HTTP:
            rec.ctrl = info;
            rec.data = info;
            // One HTTP connection fills both statistics, and the login state simply follows
            // whether it runs.
            rec.login = info.running() ? KT_GRELL_CONNECTED : KT_GRELL_NOT_CONNECTED;
            break;
        case KT_SESS_SSH:
            rec.ctrl = info;
            rec.data = info;
            if (!info.running()) rec.login = KT_GRELL_NOT_CONNECTED;
            break;
        default:
            break;
    }
    return true;
}

bool KT_GrellInfoMan::process_ntf(const KT_Msg* msg) {
    if (!msg) return true;
    if (const auto* g = dynamic_cast<const KT_MsgGrellNtf*>(msg)) {
        if (g->ntf() == KT_GRELL_REMOVED) {
            if (records_.erase(g->id()) == 0) return false;
            inform(g->id(), KT_GRELL_INFO_REMOVED);
            return true;
        }
        // Other kinds, such as the pool's KT_GRELL_CONNECT with id 0, must not reach init, which
        // would create a record for them.
        if (g->ntf() != KT_GRELL_CREATED && g->ntf() != KT_GRELL_STATUS) return true;
        KT_GrellInfo* rec = init(g->id());
        rec->status = g->status();
        rec->detail = g->error();
        inform(g->id(), KT_GRELL_INFO_CHANGED);
        return true;
    }
    if (const auto* s = dynamic_cast<const KT_MsgSessNtf*>(msg)) {
        if (s->id() == 0) return true;
        on_sess(s->info(), *init(s->id()));
        inform(s->id(), KT_GRELL_INFO_CHANGED);
        return true;
    }
    if (const auto* l = dynamic_cast<const KT_MsgSessLog*>(msg)) {
        if (!init(l->id())->add_log(l->log())) return false;
        inform(l->id(), KT_GRELL_INFO_LOG);
        return true;
    }
    if (const auto* st = dynamic_cast<const KT_MsgLoginStatNtf*>(msg)) {
        init(st->id())->login = static_cast<std::uint32_t>(st->status());
        inform(st->id(), KT_GRELL_INFO_CHANGED);
        return true;
    }
    return true;
}

bool KT_GrellInfoMan::reg(KT_GrellInfoNtfRecv* recv) {
    receivers_.push_back(recv);
    for (const auto& [id, rec] : records_) inform(id, KT_GRELL_INFO_CHANGED, recv);
    return true;
}

bool KT_GrellInfoMan::unreg(KT_GrellInfoNtfRecv* recv) {
    receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), recv), receivers_.end());
    return true;
}

// The pointer stays valid while other workers come and go, but not after this worker's removal.
const KT_GrellInfo* KT_GrellInfoMan::at(std::uint32_t id) const {
    const auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}

void KT_GrellInfoMan::clear(std::uint32_t id) {
    const auto it = records_.find(id);
    if (it != records_.end()) it->second->clear();
}

bool KT_GrellInfoMan::min_conn(std::uint32_t n, std::vector<std::uint32_t>& ids) const {
    std::uint32_t counted = 0;
    for (const auto& [id, rec] : records_) {
        // Logged-in workers use up the count too: with n = 2 and records 3 (logged in), 5 and 7
        // (both not), only 5 is appended.
        if (counted >= n) break;
        if (rec->login != KT_GRELL_LOGGED_IN) ids.push_back(id);
        ++counted;
    }
    return true;
}

void KT_GrellInfoMan::status(KT_String& text, KT_CONN_CLR& colour) const {
    std::uint32_t state = 0;
    // Logins 2, 1 and 2 give state 2 and count 2. Without records the state stays 0 and the text
    // is "Disconnected" with no number.
    for (const auto& [id, rec] : records_) state = std::max(state, rec->login);
    std::uint32_t count = 0;
    for (const auto& [id, rec] : records_) count += rec->login == state ? 1u : 0u;
    switch (state) {
        case KT_GRELL_NOT_CONNECTED:
            text = u"Disconnected";
            colour = KT_CONN_CLR_NONE;
            break;
        case KT_GRELL_CONNECTED:
            text = u"Connected";
            colour = KT_CONN_CLR_CONNECTED;
            break;
        case KT_GRELL_LOGGED_IN:
            text = u"Logged in";
            colour = KT_CONN_CLR_LOGGED_IN;
            break;
        default:
            text = u"Unknown";
            colour = KT_CONN_CLR_NONE;
            break;
    }
    if (count != 0) text = KT_String::format_impl(u"%s [%u]", text, count);
}
