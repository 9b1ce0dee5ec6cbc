// EngineCalls: the few engine exports the analyser's model code calls, as a table the program
// fills when it has bound the engine library (dlopen/dlsym) and tests fill with fakes. An unset
// entry is skipped (its answer is the neutral one given below), so the analyser works before the
// engine is bound and in tests that do not care.
//
// Texts go to the engine as 8-bit bytes (TextCodec::TextToEngineBytes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
