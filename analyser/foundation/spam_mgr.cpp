/*
 * Hands referrer hosts to the engine's spam cache through function pointers that may be null, so
 * each one is tested before its call. InitSpam prepares the engine once, and UninitSpam clears the
 * flag so that a later InitSpam runs again.
 */
#include "analyser/foundation/spam_mgr.h"

#include "analyser/foundation/cls_settings.h"
#include "analyser/foundation/cls_url.h"
#include "analyser/foundation/engine_calls.h"
#include "analyser/foundation/globals.h"
#include "analyser/foundation/lv_utils_url.h"
#include "analyser/foundation/text_codec.h"

namespace SpamMgr {

namespace {
bool g_started = false;
}  // namespace

void InitSpam() {
    if (g_started) return;
    // Set before the engine calls, so a repeated InitSpam returns at once even when a function
    // pointer was null.
    g_started = true;
    const EngineCalls& engine = Engine::Calls();
    if (engine.Spam_InitApp) engine.Spam_InitApp();
    if (engine.Spam_SetBlackMinRatio) engine.Spam_SetBlackMinRatio(0.2F);
    if (engine.Spam_SetCacheFullPath && Globals::Settings() != nullptr)
        engine.Spam_SetCacheFullPath(
            TextCodec::TextToEngineBytes(Globals::Settings()->Path_SpamCacheFile()));
}

void AddSpamUrl(std::string_view referrer) {
    const ClsUrl url(TextCodec::TrimBlanks(referrer));
    const std::string host = LvUtils::StripWww(url.Host());
    // A blank referrer, or one without a host, adds nothing to the cache.
    if (host.empty()) return;
    const EngineCalls& engine = Engine::Calls();
    if (engine.Spam_AddToCache)
        engine.Spam_AddToCache(1, -1, -1, TextCodec::TextToEngineBytes(host),
                               TextCodec::TextToEngineBytes(url.Uri()));
}

void UninitSpam() {
    const EngineCalls& engine = Engine::Calls();
    if (engine.Spam_UnInitApp) engine.Spam_UnInitApp();
    g_started = false;
}

}  // namespace SpamMgr
