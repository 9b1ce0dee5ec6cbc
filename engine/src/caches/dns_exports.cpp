// C exports of the reverse-DNS cache.
#include <ctime>
#include <fstream>
#include <sstream>

#include "caches/dns_cache.h"
#include "engine.h"
#include "lv2dll.h"
#include "platform/bstr.h"
#include "platform/c_call.h"

namespace {

// Exposes the engine's single DNS cache as plain C functions. Each export wraps its work in
// platform::c_call, handing over its own name and a fallback result: LV2_FAILURE for the int32_t
// functions, 0 for the time and null for the string. The exports keep no state themselves, so
// calls made one after another meet in the same Engine instance. Bool results become 1 or 0, while
// counts pass through unchanged.
lv2::caches::DnsCache& dns() {
    return lv2::Engine::instance().dns;
}

}  // namespace

extern "C" {

LV2_API int64_t Dns2_InitApp(void) noexcept {
    return platform::c_call(__func__, int64_t{0}, [&]() -> int64_t {
        return dns().init_app(static_cast<std::int64_t>(std::time(nullptr)));
    });
}

LV2_API int32_t Dns2_SetCacheFullPath(const char* path) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().set_path(path) ? 1 : 0; });
}

LV2_API int32_t Dns2_AddToCache(const char* address, const char* host_name, int64_t expiry,
                                int32_t flag) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // The engine's configured lifetime matters when expiry is 1: with now at 1000 and a
        // lifetime of 3600 seconds, the entry expires at 4600.
        return dns().add(lv2::text_or_empty(address), lv2::text_or_empty(host_name), expiry, flag,
                         lv2::Engine::instance().dns_lifetime_seconds())
                   ? 1
                   : 0;
    });
}

LV2_API int32_t Dns2_CheckCache(const char* address) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().check(address); });
}

LV2_API int32_t Dns2_RemovePendingLookup(const char* address) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return dns().remove_pending(lv2::text_or_empty(address)) ? 1 : 0;
    });
}

LV2_API int32_t Dns2_ClearCache(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().clear() ? 1 : 0; });
}

LV2_API int32_t Dns2_PurgeDashes(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().purge_dashes(); });
}

LV2_API int32_t Dns2_SaveCache(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().save(); });
}

// Ending a run only writes the file, just as Dns2_SaveCache does; the entries stay in memory for
// the next run.
LV2_API int32_t Dns2_UnInitRun(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().save(); });
}

LV2_API int32_t Dns2_UnInitApp(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return dns().uninit_app(); });
}

LV2_API int32_t Dns2_IsIpAddress(const char* text) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return lv2::caches::is_ip_address(lv2::text_or_empty(text)) ? 1 : 0;
    });
}

LV2_API int32_t Dns2_IsIpAddressOrPattern(const char* text) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return lv2::caches::is_ip_address_or_pattern(lv2::text_or_empty(text)) ? 1 : 0;
    });
}

LV2_API BSTR Dns2_GetDnsServerAddr(int32_t n) noexcept {
    return platform::c_call(__func__, BSTR{nullptr}, [&]() -> BSTR {
        // Servers are counted from 1, so zero and negative numbers are turned away before the file
        // is opened.
        if (n < 1) return nullptr;
        std::ifstream in("/etc/resolv.conf", std::ios::binary);
        if (!in) return nullptr;
        std::ostringstream text;
        // An empty file sets the failbit on text, but str() still gives an empty string, in which
        // no server is found.
        text << in.rdbuf();
        std::optional<std::string> server = lv2::caches::nth_name_server(text.str(), n);
        // With two nameserver lines, n = 2 gives the second address and n = 3 gives null.
        return server ? platform::bstr_alloc(*server) : nullptr;
    });
}

}  // extern "C"
