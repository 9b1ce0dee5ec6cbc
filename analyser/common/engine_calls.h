// EngineCalls: the few engine exports the analyser's model code calls, as a table the program
// fills when it has bound the engine library (dlopen/dlsym) and tests fill with fakes. An unset
// entry is skipped (its answer is the neutral one given below), so the analyser works before the
// engine is bound and in tests that do not care.
//
// Texts go to the engine as 8-bit bytes (TextCodec::TextToEngineBytes).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One entry of the referrer-spam cache as the engine lists it (path "" = every path of the host).
struct SpamCacheRow {
    std::string host;
    std::string path;
    int black = 0;
    int white = 0;
    int verdict = 0;
    int mode = 0;
    int conclusion = 0;
};

// Flags of Dns2_AddToCache: an entry saved with the cache file, or one kept for this run only.
inline constexpr int kDnsEntrySaved = 0;
inline constexpr int kDnsEntryThisRunOnly = 1;

struct EngineCalls {
    // Reverse-DNS cache: the address is no longer awaited; the address is cached with its host
    // name ("-" for none), expiry 1 = now + lifetime, flag 0 = saved with the cache.
    std::function<int(const std::string& address)> Dns2_RemovePendingLookup;
    std::function<int(const std::string& address, const std::string& host, std::int64_t expiry,
                      int flag)>
        Dns2_AddToCache;

    // Reverse-DNS cache: created at the first call (answers the engine's "now"); the file the
    // cache is saved to (0 when refused); emptied; failed names ("-") dropped; saved (2 + the
    // lines written, 0 when it cannot be written); the n-th (from 1) name server of the system,
    // "" when there is none.
    std::function<std::int64_t()> Dns2_InitApp;
    std::function<int(const std::string& path)> Dns2_SetCacheFullPath;
    std::function<int()> Dns2_ClearCache;
    std::function<int()> Dns2_PurgeDashes;
    std::function<int()> Dns2_SaveCache;
    std::function<std::string(int n)> Dns2_GetDnsServerAddr;

    // Dating a log file: 1 when it could be opened, first and last time of its dated lines (UTC
    // seconds, 0 when none); the zone is accepted and not used.
    std::function<int(const std::string& path, std::int64_t size, std::int64_t& first,
                      std::int64_t& last, const std::string& zone)>
        GetLogFileDateRange2;
    // Log-line dates to UTC seconds, from NUL-terminated texts (the pre-scan reader calls them
    // once per line, so they take the bytes in place): "yyyy-mm-dd hh:mm:ss" read as UTC or as
    // the engine's local time, and the common-log form "dd/Mon/yyyy:hh:mm:ss +hhmm"; 0 for a
    // text of another form.
    std::function<std::int64_t(const char* text)> Lv2Date_UtcStringToUtc;
    std::function<std::int64_t(const char* text)> Lv2Date_LocalStringToUtc;
    std::function<std::int64_t(const char* text)> ClfStringToUtc;

    // Referrer-spam cache.
    std::function<int()> Spam_InitApp;
    std::function<int(const std::string& path)> Spam_SetCacheFullPath;
    std::function<int(float ratio)> Spam_SetBlackMinRatio;
    std::function<int(int mode, int black, int white, const std::string& host,
                      const std::string& path)>
        Spam_AddToCache;
    std::function<int()> Spam_UnInitApp;
    // The cache's entries in its order (host, then path); 0 when it holds none.
    std::function<int()> Spam_EnumInit;
    // The next entry, or nullopt after the last.
    std::function<std::optional<SpamCacheRow>()> Spam_EnumNext;

    // The file version text of the template library at this path (loaded and released around
    // the call, Lv2Res_Init / Lv2Res_GetFileVersionBstr / Lv2Res_UnInit); "" when it cannot be
    // loaded. The path is always the copy installed with the program (TemplateLibraryPath).
    std::function<std::string(const std::string& library_path)> ResDllVersion;
};

namespace Engine {

// The program's one table.
[[nodiscard]] EngineCalls& Calls();

// The template library the analyser hands to the engine's loader: the copy installed with the
// program ($LV_LV2RES_PATH when set, else libLv2Res.so in the folder of the running program, else
// ../lib/logvane/libLv2Res.so beside it). Never a file in a folder that downloads can write to.
[[nodiscard]] std::string TemplateLibraryPath();
// The analysis engine the program binds: the copy installed with the program, found as the
// template library is ($LV_LV2DLL_PATH, libLv2Dll.so beside the program, ../lib/logvane/).
[[nodiscard]] std::string EngineLibraryPath();

}  // namespace Engine
