// ClsDnsMgr: the smallest form of the log-source subsystem's reverse-DNS manager that the
// singletons object needs: it exists once per program, remembers when its cache was last reset
// and announces every answered lookup. The log-source subsystem replaces it with the manager that
// actually resolves (same name, same event).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analyser/common/lv_date.h"

class ClsDnsMgr {
public:
    // Per-user registry value holding the last reset of the DNS cache.
    static constexpr const char* kLastResetValue = "DnsLastResetDateTime";

    using LookupFoundHandler =
        std::function<void(const std::string& address, const std::string& host)>;

    ClsDnsMgr();  // reads the last reset time

    [[nodiscard]] LvDate::DateTime LastResetDateTime() const { return last_reset_; }

    // Subscribes to ReverseLookupFound.
    void OnReverseLookupFound(LookupFoundHandler handler) {
        handlers_.push_back(std::move(handler));
    }
    // Raises ReverseLookupFound: host is the name found, "-" when none was.
    void RaiseReverseLookupFound(const std::string& address, const std::string& host) const {
        for (const auto& handler : handlers_) handler(address, host);
    }

private:
    LvDate::DateTime last_reset_{};
    std::vector<LookupFoundHandler> handlers_;
};
