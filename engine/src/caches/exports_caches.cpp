// C exports of the reverse-DNS and referrer-spam caches.
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>

#include "caches/dns_cache.h"
#include "caches/spam_cache.h"
#include "engine.h"
#include "lv2dll.h"
#include "platform/bstr.h"

namespace {

// Exposes two engine-owned caches to C callers: host names by address, and referrer patterns with
// their spam counts. The functions turn C strings into views, forward to the cache and flatten the
// result into integers, BSTRs or out parameters. For the spam cache, Spam_InitApp has to come
// first, because entries are refused before it and its first call clears the path. Patterns are
// then added, conclusions computed and referrers matched, until Spam_UnInitApp saves and empties
// the cache.
lv2::caches::DnsCache& dns() {
    return lv2::Engine::instance().dns;
}
lv2::caches::SpamCache& spam() {
    return lv2::Engine::instance().spam;
}

// Memory that runs out answers 0; the caches' containers are left as they were.
template <typename F>
int32_t guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        // Only std::bad_alloc becomes 0; other exceptions pass on to the caller.
        return 0;
    }
}

}  // namespace

LV2_API int64_t Dns2_InitApp(void) {
    return dns().init_app(static_cast<std::int64_t>(std::time(nullptr)));
}

LV2_API int32_t Dns2_SetCacheFullPath(const char* path) {
    return dns().set_path(path) ? 1 : 0;
}

LV2_API int32_t Dns2_AddToCache(const char* address, const char* host_name, int64_t expiry,
                                int32_t flag) {
    return guarded([&] {
        return dns().add(lv2::text_or_empty(address), lv2::text_or_empty(host_name), expiry, flag,
                         lv2::Engine::instance().dns_lifetime_seconds())
                   ? 1
                   : 0;
    });
}

LV2_API int32_t Dns2_CheckCache(const char* address) {
    return guarded([&] { return dns().check(address); });
}

LV2_API int32_t Dns2_RemovePendingLookup(const char* address) {
    return dns().remove_pending(lv2::text_or_empty(address)) ? 1 : 0;
}

LV2_API int32_t Dns2_ClearCache(void) {
    return dns().clear() ? 1 : 0;
}

LV2_API int32_t Dns2_PurgeDashes(void) {
    return dns().purge_dashes();
}

LV2_API int32_t Dns2_SaveCache(void) {
    return guarded([] { return dns().save(); });
}

LV2_API int32_t Dns2_UnInitRun(void) {
    return guarded([] { return dns().save(); });
}

LV2_API int32_t Dns2_UnInitApp(void) {
    return dns().uninit_app();
}

LV2_API int32_t Dns2_IsIpAddress(const char* text) {
    return lv2::caches::is_ip_address(lv2::text_or_empty(text)) ? 1 : 0;
}

LV2_API int32_t Dns2_IsIpAddressOrPattern(const char* text) {
    return lv2::caches::is_ip_address_or_pattern(lv2::text_or_empty(text)) ? 1 : 0;
}

LV2_API BSTR Dns2_GetDnsServerAddr(int32_t n) {
    if (n < 1) return nullptr;
    std::ifstream in("/etc/resolv.conf", std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<std::string> server = lv2::caches::nth_name_server(text.str(), n);
    return server ? platform::bstr_alloc(*server) : nullptr;
}

LV2_API int32_t Spam_InitApp(void) {
    return spam().init_app() ? 1 : 0;
}

LV2_API int32_t Spam_SetCacheFullPath(const char* path) {
    return spam().set_path(path) ? 1 : 0;
}

// Stored conclusions keep the old ratio until Spam_UpdateConclusions_Dict runs or the entry is
// added again. The share of black must exceed the ratio: at 0.5, 3 black and 1 white give 0.75 and
// verdict 1, while 1 and 1 give verdict 0. Negative, infinite and NaN ratios are refused.
LV2_API int32_t Spam_SetBlackMinRatio(float ratio) {
    return spam().set_black_min_ratio(ratio) ? 1 : 0;
}

// A count of -1 leaves an existing entry's count alone and becomes 0 in a new one.
LV2_API int32_t Spam_AddToCache(int32_t mode, int32_t black, int32_t white,
                                const char* host_pattern, const char* path_pattern) {
    return guarded(
        [&] { return spam().add(mode, black, white, host_pattern, path_pattern) ? 1 : 0; });
}

// An entry added with path "/" or "-" is stored as matching any path, so it is removed with "" or
// "*".
LV2_API int32_t Spam_DeleteFromCache(const char* host_pattern, const char* path_pattern) {
    return spam().remove(host_pattern, path_pattern) ? 1 : 0;
}

LV2_API int32_t Spam_EnumInit(void) {
    return spam().enum_init() ? 1 : 0;
}

LV2_API void Spam_EnumNext(SpamCacheEntryRecord* record, int32_t* more) {
    // The cursor moves on even when record is null.
    const auto* entry = spam().enum_next();
    if (record != nullptr) {
        *record = SpamCacheEntryRecord{};
        if (entry != nullptr) {
            record->host_pattern = platform::bstr_alloc(entry->first.first);
            // A null path_pattern tells the caller that the entry covers any path.
            record->path_pattern =
                entry->first.second ? platform::bstr_alloc(*entry->first.second) : nullptr;
            record->black_count = entry->second.black;
            record->white_count = entry->second.white;
            record->verdict = entry->second.verdict;
            record->mode = entry->second.mode;
            record->conclusion = entry->second.conclusion;
        }
    }
    // more says whether this call delivered an entry, not whether another follows: two entries
    // give 1, 1, 0.
    if (more != nullptr) *more = entry != nullptr ? 1 : 0;
}

LV2_API int32_t Spam_UpdateConclusions_Dict(void) {
    spam().update_conclusions();
    return 0;
}

LV2_API int32_t Spam_MatchReferrer(const char* referrer, int32_t* mode, int32_t* black,
                                   int32_t* white) {
    const lv2::caches::SpamEntry* e = spam().match(lv2::text_or_empty(referrer));
    // Without a match the out parameters keep the caller's values.
    if (e == nullptr) return 0;
    if (mode != nullptr) *mode = e->mode;
    if (black != nullptr) *black = e->black;
    if (white != nullptr) *white = e->white;
    return 1;
}

LV2_API int32_t Spam_TestParsing(const char* referrer) {
    return lv2::caches::parse_referrer(lv2::text_or_empty(referrer)) ? 1 : 0;
}

LV2_API int32_t Spam_SaveCache(void) {
    return guarded([] { return spam().save(); });
}

LV2_API int32_t Spam_UnInitRun(void) {
    return guarded([] { return spam().save(); });
}

LV2_API int32_t Spam_UnInitApp(void) {
    spam().uninit_app();
    // The answer is 1 even when the final save could not write the file.
    return 1;
}
