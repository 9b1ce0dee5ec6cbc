/*
 * Feeds the engine's spam cache from its file and from added referrers, and copies it into a list
 * window. InitSpam starts the cache, then LoadSpamFile sends each line through ParseSpamLine to
 * the engine. Two flags shared by these functions keep start and load from being repeated until
 * UninitSpam clears them.
 */
#include "analyser/logs/spam_mgr.h"

#include "analyser/common/cls_url.h"
#include "analyser/common/display_text.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/url_text.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cache_file_lines.h"
#include "lv2dll.h"

namespace SpamMgr {

namespace {

constexpr std::int32_t kModeAlwaysSpam = 1;
constexpr std::int32_t kKeepCount = -1;
constexpr float kBlackMinRatio = 0.2F;

bool g_started = false;
bool g_file_loaded = false;

void LoadSpamFile(IEngine& engine, const std::string& cache_path) {
    if (g_file_loaded || cache_path.empty()) return;
    // The engine and the file reader take the converted path; the messages show cache_path as it
    // was given.
    const std::string path = TextCodec::TextToEngineBytes(cache_path);
    if (engine.Spam_SetCacheFullPath(path) == 0)
        UiHooks::MessageBox("The spam referrers cannot be saved to this file:\n" + cache_path,
                            MsgButtons::Ok, MsgIcon::Exclamation);
    int refused = 0;
    const bool read = CacheFileLines::Read(
        path,
        [&](std::string_view line) {
            // Lines that ParseSpamLine rejects, such as comments, are skipped uncounted; only
            // entries the engine turned down count as refused.
            if (const auto entry = ParseSpamLine(line);
                entry && engine.Spam_AddToCache(entry->mode, entry->black, entry->white,
                                                entry->host, entry->path) == 0)
                ++refused;
        },
        {});
    // A failed read ends without a message; the engine has been given the path by then.
    if (!read) return;
    g_file_loaded = true;
    // One message for the whole file: a damaged file must not raise a box per line.
    if (refused == 1)
        UiHooks::MessageBox("Could not add spam referrer to cache", MsgButtons::Ok, MsgIcon::None);
    else if (refused > 1)
        UiHooks::MessageBox("Could not add spam referrer to cache (" + std::to_string(refused) +
                                " lines of " + cache_path + ")",
                            MsgButtons::Ok, MsgIcon::None);
}

}  // namespace

void InitSpam(IEngine& engine, const std::string& cache_path) {
    // Later calls end here whatever path they bring, so the first caller's path stands until
    // UninitSpam.
    if (g_started) return;
    g_started = true;
    (void)engine.Spam_InitApp();
    (void)engine.Spam_SetBlackMinRatio(kBlackMinRatio);
    LoadSpamFile(engine, cache_path);
}

void InitSpam(const std::string& cache_path) {
    InitSpam(Engine::Current(), cache_path);
}

void UninitSpam() {
    (void)Engine::Current().Spam_UnInitApp();
    g_started = false;
    g_file_loaded = false;
}

bool AddSpamHostPath(std::string_view host, std::string_view path) {
    const std::string lower_host = UrlText::StripWww(TextCodec::AsciiLower(host));
    // In a line such as "1,0,0,a.com,b,/x" ParseSpamLine would take "a.com" as the host and "b,/x"
    // as the path.
    if (lower_host.empty() || lower_host.find(',') != std::string::npos) return false;
    return Engine::Current().Spam_AddToCache(kModeAlwaysSpam, kKeepCount, kKeepCount, lower_host,
                                             TextCodec::AsciiLower(path)) != 0;
}

bool AddSpamUrl(std::string_view url) {
    const ClsUrl parsed(TextCodec::TrimBlanks(url));
    return AddSpamHostPath(parsed.Host(), parsed.Uri());
}

bool DeleteSpamHostPath(std::string_view host, std::string_view path) {
    return Engine::Current().Spam_DeleteFromCache(host, path) != 0;
}

std::optional<SpamLine> ParseSpamLine(std::string_view line) {
    const std::string text = TextCodec::AsciiLower(TextCodec::TrimBlanks(line));
    if (text.empty() || text.front() == ';') return std::nullopt;
    std::size_t commas[4] = {};
    std::size_t from = 0;
    // For "1,5,2,Spam.com,/a,b" the commas found are at 1, 3, 5 and 14, which gives mode 1, black
    // 5, white 2, host "spam.com" and path "/a,b".
    for (std::size_t& comma : commas) {
        comma = text.find(',', from);
        if (comma == std::string::npos) return std::nullopt;
        from = comma + 1;
    }
    const auto field = [&](std::size_t begin, std::size_t end) {
        return std::string_view(text).substr(begin, end - begin);
    };
    SpamLine entry;
    entry.mode = Utils::LeadingNumber(field(0, commas[0]));
    entry.black = Utils::LeadingNumber(field(commas[0] + 1, commas[1]));
    entry.white = Utils::LeadingNumber(field(commas[1] + 1, commas[2]));
    entry.host = field(commas[2] + 1, commas[3]);
    entry.path = text.substr(commas[3] + 1);
    if (entry.path == "-" || entry.path == "*") entry.path.clear();
    return entry;
}

void FillSpamList(ISpamList& list) {
    const bool sorted = list.Sorted();
    list.SetSorted(false);
    list.Clear();
    IEngine& engine = Engine::Current();
    // When the enumeration cannot start, the list stays empty, and its sorting is still restored
    // below.
    if (engine.Spam_EnumInit() == LV2_SUCCESS)
        while (const std::optional<SpamCacheEntry> row = engine.Spam_EnumNext())
            list.AddRow(row->host_pattern, row->path_pattern);
    list.SetSorted(sorted);
}

}  // namespace SpamMgr
