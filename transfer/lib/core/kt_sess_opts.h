// KT_SessOpts: the per-connection socket options that every protocol's option record contains
// (socket buffers, IPv6, Nagle's algorithm, the ASCII list of its base). A record of its own, apart
// from the session that applies it, so that an option record names no connection.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_opts.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_API KT_SessOpts : public KT_AModeOpts {
public:
    KT_SessOpts() = default;
    KT_SessOpts(const KT_SessOpts&) = default;
    KT_SessOpts& operator=(const KT_SessOpts&) = default;
    ~KT_SessOpts() override;

    // Socket buffers in kilobytes.
    std::uint32_t buff_recv() const { return buff_recv_; }
    void set_buff_recv(std::uint32_t kb) { buff_recv_ = kb; }
    std::uint32_t buff_send() const { return buff_send_; }
    void set_buff_send(std::uint32_t kb) { buff_send_ = kb; }
    bool use_ipv6() const { return use_ipv6_; }
    void set_use_ipv6(bool on) { use_ipv6_ = on; }
    bool no_delay() const { return no_delay_; }
    void set_no_delay(bool on) { no_delay_ = on; }
    bool same_low_level(const KT_SessOpts& o) const {
        return buff_recv_ == o.buff_recv_ && buff_send_ == o.buff_send_ &&
               use_ipv6_ == o.use_ipv6_ && no_delay_ == o.no_delay_;
    }

    // The ASCII list with KT_OPT_ASCII, the four values with KT_OPT_LOW_LEVEL.
    void set_params(const KT_SessOpts& source, std::uint16_t mask);
    // "BUFF_SEND", "BUFF_RECV", "USE_IPV6", "NO_DELAY" against the reference's values.
    [[nodiscard]] bool save(KT_Storage& storage, const KT_SessOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    std::uint32_t buff_recv_ = 24;
    std::uint32_t buff_send_ = 24;
    bool use_ipv6_ = false;
    bool no_delay_ = false;
};
