// Fills the analyser's engine table with the engine library linked into the test (or the
// benchmark), as the program does with the library it loads.
#pragma once

#include <string>

#include "analyser/common/engine_calls.h"
#include "lv2dll.h"

namespace logs_test {

inline std::string TakeBstr(BSTR text) {
    if (text == nullptr) return {};
    std::string copy(text);
    Lv2_FreeBstr(text);
    return copy;
}

inline void BindLinkedEngine() {
    EngineCalls& c = Engine::Calls();
    c.GetLogFileDateRange2 = [](const std::string& path, std::int64_t size, std::int64_t& first,
                                std::int64_t& last, const std::string& zone) {
        return ::GetLogFileDateRange2(path.c_str(), size, &first, &last, zone.c_str());
    };
    c.Lv2Date_UtcStringToUtc = &::Lv2Date_UtcStringToUtc;
    c.Lv2Date_LocalStringToUtc = &::Lv2Date_LocalStringToUtc;
    c.ClfStringToUtc = &::ClfStringToUtc;
    c.Dns2_InitApp = [] { return ::Dns2_InitApp(); };
    c.Dns2_SetCacheFullPath = [](const std::string& p) {
        return ::Dns2_SetCacheFullPath(p.c_str());
    };
    c.Dns2_ClearCache = &::Dns2_ClearCache;
    c.Dns2_PurgeDashes = &::Dns2_PurgeDashes;
    c.Dns2_SaveCache = &::Dns2_SaveCache;
    c.Dns2_GetDnsServerAddr = [](int n) { return TakeBstr(::Dns2_GetDnsServerAddr(n)); };
    c.Dns2_RemovePendingLookup = [](const std::string& a) {
        return ::Dns2_RemovePendingLookup(a.c_str());
    };
    c.Dns2_AddToCache = [](const std::string& a, const std::string& h, std::int64_t expiry,
                           int flag) {
        return ::Dns2_AddToCache(a.c_str(), h.c_str(), expiry, flag);
    };
    c.Spam_InitApp = &::Spam_InitApp;
    c.Spam_SetCacheFullPath = [](const std::string& p) {
        return ::Spam_SetCacheFullPath(p.c_str());
    };
    c.Spam_SetBlackMinRatio = &::Spam_SetBlackMinRatio;
    c.Spam_AddToCache = [](int mode, int black, int white, const std::string& host,
                           const std::string& path) {
        return ::Spam_AddToCache(mode, black, white, host.c_str(), path.c_str());
    };
    c.Spam_UnInitApp = &::Spam_UnInitApp;
    c.Spam_EnumInit = &::Spam_EnumInit;
    c.Spam_EnumNext = []() -> std::optional<SpamCacheRow> {
        SpamCacheEntryRecord record{};
        int32_t more = 0;
        ::Spam_EnumNext(&record, &more);
        if (more == 0) return std::nullopt;
        SpamCacheRow row{.host = TakeBstr(record.host_pattern),
                         .path = TakeBstr(record.path_pattern),
                         .black = record.black_count,
                         .white = record.white_count,
                         .verdict = record.verdict,
                         .mode = record.mode,
                         .conclusion = record.conclusion};
        return row;
    };
}

}  // namespace logs_test
