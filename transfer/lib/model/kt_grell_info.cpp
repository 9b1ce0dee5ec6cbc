/*
 * Keeps one record per worker id and turns incoming messages into changes of those records. A
 * message enters at process_ntf, which finds or makes the record through init, writes the new
 * values and then calls inform, so receivers that look the worker up see the new state. Session
 * statistics take a detour through session, which also derives part of the login state. The
 * summaries min_conn and status read only the login states.
 */
#include "model/kt_grell_info.h"

#include <algorithm>
#include <new>

#include "core/kt_sess_msg.h"

// The fields are listed by hand to leave log_ out, so a new field must be added here and in the
// assignment.
KT_GrellInfo::KT_GrellInfo(const KT_GrellInfo& other)
    : ctrl_(other.ctrl_),
      data_(other.data_),
      status_(other.status_),
      detail_(other.detail_),
      login_(other.login_) {}

KT_GrellInfo& KT_GrellInfo::operator=(const KT_GrellInfo& other) {
    if (this == &other) return *this;
    ctrl_ = other.ctrl_;
    data_ = other.data_;
    status_ = other.status_;
    detail_ = other.detail_;
    login_ = other.login_;
    return *this;
}

KT_GrellInfo::~KT_GrellInfo() = default;

// The loop runs before the append, so a full log of 2000 lines drops one and ends at 2000 again.
// If the append then fails, the dropped line stays lost.
bool KT_GrellInfo::add_log(const KT_SessLogInfo& line) {
    while (log_.size() >= kMaxLog) log_.pop_front();
    try {
        log_.push_back(line);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The map owns its records through unique_ptr, so each one is copied into a new object. recvs_
// stays empty.
KT_GrellInfoMan::KT_GrellInfoMan(const KT_GrellInfoMan& other) {
    for (const auto& [id, info] : other.map_)
        map_.emplace(id, std::make_unique<KT_GrellInfo>(*info));
}

// Receivers are plain pointers that are not owned: they are forgotten here, neither deleted nor
// told.
KT_GrellInfoMan::~KT_GrellInfoMan() {
    recvs_.clear();
}

// The returned pointer stays valid while other workers come and go, because each record is its own
// heap object; it ends with the removal of this id.
KT_GrellInfo* KT_GrellInfoMan::init(std::uint32_t id) {
    auto it = map_.find(id);
    if (it != map_.end()) return it->second.get();
    try {
        return map_.emplace(id, std::make_unique<KT_GrellInfo>()).first->second.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

KT_GrellInfo* KT_GrellInfoMan::at(std::uint32_t id) {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second.get();
}

void KT_GrellInfoMan::clear(std::uint32_t id) {
    if (KT_GrellInfo* info = at(id)) info->clear();
}

// `only` narrows the delivery but is still looked up in recvs_, so a receiver that isn't
// registered gets nothing.
void KT_GrellInfoMan::inform(std::uint32_t id, KT_GRELL_NTF_TYPE kind, KT_GrellInfoNtfRecv* only) {
    for (KT_GrellInfoNtfRecv* recv : recvs_) {
        if (recv && (!only || recv == only)) recv->grell_ntf(id, kind);
    }
}

bool KT_GrellInfoMan::reg(KT_GrellInfoNtfRecv* recv) {
    try {
        recvs_.push_back(recv);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The replay needs the receiver already in the list, since inform delivers to registered
    // receivers only.
    for (const auto& entry : map_) inform(entry.first, KT_GRELL_NTF_CHANGED, recv);
    return true;
}

bool KT_GrellInfoMan::unreg(KT_GrellInfoNtfRecv* recv) {
    auto it = std::find(recvs_.begin(), recvs_.end(), recv);
    if (it == recvs_.end()) return false;
    // Removes the first match only; a receiver registered twice remains registered once.
    recvs_.erase(it);
    return true;
}

// An HTTP session is the whole connection: it is shown as connected while it runs, never as
// logged in, since HTTP has no login of its own.
bool KT_GrellInfoMan::session(std::uint32_t id, const KT_SessInfo& info) {
    KT_GrellInfo* rec = init(id);
    if (!rec) return false;
    switch (info.type()) {
        case KT_SESS_FTP_CTRL:
            rec->ctrl_ = info;
            // The login belongs to the control connection, so only its end resets the state; the
            // end of a data session leaves it alone.
            if (!info.running()) rec->login_ = KT_LOGIN_NONE;
            break;
        case KT_SESS_FTP_DATA:
            rec->data_ = info;
            break;
        case KT_SESS_HTTP:
            rec->ctrl_ = info;
            rec->data_ = info;
            rec->login_ = info.running() ? KT_LOGIN_CONNECTED : KT_LOGIN_NONE;
            break;
        case KT_SESS_SSH:
            rec->ctrl_ = info;
            rec->data_ = info;
            // While the session runs the login state is left to the login-state messages; only its
            // end is applied here.
            if (!info.running()) rec->login_ = KT_LOGIN_NONE;
            break;
        default:
            break;
    }
    inform(id, KT_GRELL_NTF_CHANGED);
    return true;
}

bool KT_GrellInfoMan::process_ntf(const KT_Msg* msg) {
    if (!msg) return true;
    switch (msg->type()) {
        case KT_MSG_GRELL_NTF: {
            const auto* ntf = static_cast<const KT_MsgGrellNtf*>(msg);
            if (ntf->ntf() == KT_GRELL_REMOVED) {
                // The record is erased before receivers are told, so at() already returns null for
                // this id when they are called.
                if (map_.erase(ntf->id()) == 0) return false;
                inform(ntf->id(), KT_GRELL_NTF_REMOVED);
                return true;
            }
            if (ntf->ntf() != KT_GRELL_CREATED && ntf->ntf() != KT_GRELL_STATUS) return true;
            KT_GrellInfo* rec = init(ntf->id());
            if (!rec) return false;
            rec->status_ = ntf->status();
            rec->detail_ = ntf->error();
            inform(ntf->id(), KT_GRELL_NTF_CHANGED);
            return true;
        }
        case KT_MSG_SESS_NTF: {
            const auto* ntf = static_cast<const KT_MsgSessNtf*>(msg);
            // Identifier 0 carries the totals of the process, no worker's.
            if (ntf->id() == 0) return true;
            return session(ntf->id(), ntf->info());
        }
        case KT_MSG_SESS_LOG: {
            const auto* log = static_cast<const KT_MsgSessLog*>(msg);
            KT_GrellInfo* rec = init(log->id());
            if (!rec) return false;
            // A line that could not be stored is dropped without a notification, and the message
            // still counts as handled.
            if (rec->add_log(log->log())) inform(log->id(), KT_GRELL_NTF_LOG);
            return true;
        }
        case KT_MSG_LOGIN_STAT_NTF: {
            const auto* ntf = static_cast<const KT_MsgLoginStatNtf*>(msg);
            KT_GrellInfo* rec = init(ntf->id());
            if (!rec) return false;
            rec->login_ = ntf->status();
            inform(ntf->id(), KT_GRELL_NTF_CHANGED);
            return true;
        }
        default:
            return true;
    }
}

// With n = 3 and workers 1 logged in, 2 and 3 not, 4 not, `ids` gains 2 and 3 and worker 4 is
// never reached. Existing entries of `ids` are kept, and a failure leaves those appended so far.
bool KT_GrellInfoMan::min_conn(std::uint32_t n, std::vector<std::uint32_t>& ids) const {
    std::uint32_t counted = 0;
    for (auto it = map_.begin(); it != map_.end() && counted < n; ++it) {
        if (it->second->login_ != KT_LOGIN_LOGGED_IN) {
            try {
                ids.push_back(it->first);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        ++counted;
    }
    return true;
}

void KT_GrellInfoMan::status(KT_String& text, KT_CONN_CLR& colour) const {
    std::uint32_t state = 0;
    // Taking the maximum relies on the login states being numbered in ascending order of progress.
    for (const auto& entry : map_) state = std::max<std::uint32_t>(state, entry.second->login_);
    std::uint32_t count = 0;
    for (const auto& entry : map_) count += entry.second->login_ == state ? 1u : 0u;
    struct Row {
        const char16_t* text;
        KT_CONN_CLR colour;
    };
    // Indexed by the login state's value, so the rows must keep the order of KT_LOGIN_STATUS.
    static constexpr Row kRows[] = {{u"Disconnected", KT_CONN_CLR_NONE},
                                    {u"Connected", KT_CONN_CLR_CONNECTED},
                                    {u"Logged in", KT_CONN_CLR_LOGGED_IN}};
    const Row row = state < std::size(kRows) ? kRows[state] : Row{u"Unknown", KT_CONN_CLR_NONE};
    colour = row.colour;
    // The count is zero only when there are no workers; the text is then plain "Disconnected"
    // without brackets.
    text = count ? KT_String::format_impl(u"%s [%u]", KT_String(row.text), count)
                 : KT_String(row.text);
}
