/*
 * Copies, saves and loads four socket options. save writes just the values that differ from a
 * reference, and load changes just the option whose key it is given, so an object being loaded
 * must already hold the reference's values.
 */
#include "core/kt_sess_opts.h"

#include "core/kt_stat.h"

KT_SessOpts::~KT_SessOpts() = default;

void KT_SessOpts::set_params(const KT_SessOpts& source, std::uint16_t mask) {
    // The base gets the whole mask before the test, so its part is copied even when
    // KT_OPT_LOW_LEVEL is absent.
    KT_AModeOpts::set_params(source, mask);
    if (!(mask & KT_OPT_LOW_LEVEL)) return;
    buff_recv_ = source.buff_recv_;
    buff_send_ = source.buff_send_;
    use_ipv6_ = source.use_ipv6_;
    no_delay_ = source.no_delay_;
}

bool KT_SessOpts::save(KT_Storage& storage, const KT_SessOpts& ref) const {
    KT_Stat st(KT_STAT_INIT);
    if (st && buff_send_ != ref.buff_send_)
        st = KT_DsVal::save_var(storage, u"BUFF_SEND", buff_send_);
    if (st && buff_recv_ != ref.buff_recv_)
        st = KT_DsVal::save_var(storage, u"BUFF_RECV", buff_recv_);
    if (st && use_ipv6_ != ref.use_ipv6_) st = KT_DsVal::save_bool(storage, u"USE_IPV6", use_ipv6_);
    if (st && no_delay_ != ref.no_delay_) st = KT_DsVal::save_bool(storage, u"NO_DELAY", no_delay_);
    return st;
}

bool KT_SessOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    known = true;
    if (key == u"BUFF_SEND") {
        buff_send_ = static_cast<std::uint32_t>(KT_DsVal::get_int(value));
    } else if (key == u"BUFF_RECV") {
        buff_recv_ = static_cast<std::uint32_t>(KT_DsVal::get_int(value));
    } else if (key == u"USE_IPV6") {
        return KT_DsVal::set_bool(value, use_ipv6_);
    } else if (key == u"NO_DELAY") {
        return KT_DsVal::set_bool(value, no_delay_);
    } else {
        // An unmatched key still returns true; known alone tells the caller that nothing was
        // taken.
        known = false;
    }
    return true;
}
