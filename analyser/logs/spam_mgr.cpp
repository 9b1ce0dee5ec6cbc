#include "analyser/logs/spam_mgr.h"

#include "analyser/common/cls_url.h"
#include "analyser/common/engine_calls.h"
#include "analyser/common/lv_utils_text.h"
#include "analyser/common/text_codec.h"

namespace SpamMgr {

namespace {
bool g_started = false;
}  // namespace

void InitSpam(const std::string& cache_path) {
    if (g_started) return;
    g_started = true;
    const EngineCalls& engine = Engine::Calls();
    if (engine.Spam_InitApp) engine.Spam_InitApp();
    if (engine.Spam_SetBlackMinRatio) engine.Spam_SetBlackMinRatio(0.2F);
    if (engine.Spam_SetCacheFullPath && !cache_path.empty())
        engine.Spam_SetCacheFullPath(TextCodec::TextToEngineBytes(cache_path));
}

void AddSpamUrl(std::string_view referrer) {
    const ClsUrl url(TextCodec::TrimBlanks(referrer));
    const std::string host = LvUtils::StripWww(url.Host());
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
