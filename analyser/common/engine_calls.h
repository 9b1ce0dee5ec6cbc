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

// The engine's string options (SetOption_String).
enum class StringOptionId : std::int32_t {
    SiteHostName = 1,        // the site's host: referrers from it or its sub-domains are internal
    InternalPathPrefix = 2,  // what an internal referrer's path must begin with (none: any path)
};

struct EngineCalls {
    // Reverse-DNS cache: the address is no longer awaited; the address is cached with its host
    // name ("-" for none), expiry 1 = now + lifetime, flag 0 = saved with the cache.
    std::function<int(const std::string& address)> Dns2_RemovePendingLookup;
    std::function<int(const std::string& address, const std::string& host, std::int64_t expiry,
                      int flag)>
        Dns2_AddToCache;

    // Referrer-spam cache.
    std::function<int()> Spam_InitApp;
    std::function<int(const std::string& path)> Spam_SetCacheFullPath;
    std::function<int(float ratio)> Spam_SetBlackMinRatio;
    std::function<int(int mode, int black, int white, const std::string& host,
                      const std::string& path)>
        Spam_AddToCache;
    std::function<int()> Spam_UnInitApp;

    // A string option; nullopt hands the engine a null pointer (no text).
    std::function<int(StringOptionId id, const std::optional<std::string>& text)> SetOption_String;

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

}  // namespace Engine
