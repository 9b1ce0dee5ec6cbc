// C exports of the referrer-spam cache.
#include "caches/spam_cache.h"
#include "engine.h"
#include "lv2dll.h"
#include "platform/bstr.h"
#include "platform/c_call.h"
#include "reports/rows.h"

namespace {

// Every export below goes through this one instance, so state set by one call, such as the file
// path or the enumeration position, is what the next call sees.
lv2::caches::SpamCache& spam() {
    return lv2::Engine::instance().spam;
}

}  // namespace

extern "C" {

LV2_API int32_t Spam_InitApp(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return spam().init_app() ? 1 : 0; });
}

LV2_API int32_t Spam_SetCacheFullPath(const char* path) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return spam().set_path(path) ? 1 : 0; });
}

LV2_API int32_t Spam_SetBlackMinRatio(float ratio) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return spam().set_black_min_ratio(ratio) ? 1 : 0; });
}

// The three counts and modes share one type, so a swapped argument would still compile. The order
// here is mode, black, white, unlike the field order of SpamEntry.
LV2_API int32_t Spam_AddToCache(int32_t mode, int32_t black, int32_t white,
                                const char* host_pattern, const char* path_pattern) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return spam().add(mode, black, white, host_pattern, path_pattern) ? 1 : 0;
    });
}

// Both pointers go on unchanged, so a null path is not turned into an empty text here.
LV2_API int32_t Spam_DeleteFromCache(const char* host_pattern, const char* path_pattern) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return spam().remove(host_pattern, path_pattern) ? 1 : 0;
    });
}

LV2_API int32_t Spam_EnumInit(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return spam().enum_init() ? 1 : 0; });
}

LV2_API void Spam_EnumNext(SpamCacheEntryRecord* record, int32_t* more) noexcept {
    (void)lv2::reports::next_row(
        __func__, record, more, [] { return spam().enum_next(); },
        [](SpamCacheEntryRecord& r,
           const std::pair<const lv2::caches::SpamKey, lv2::caches::SpamEntry>& entry) {
            // The texts are allocated apart from the cache entry, so the record does not point
            // into the map.
            r.host_pattern = platform::bstr_alloc(entry.first.first);
            // A null path_pattern tells the caller that the entry covers any path, which an empty
            // text would not.
            r.path_pattern =
                entry.first.second ? platform::bstr_alloc(*entry.first.second) : nullptr;
            r.black_count = entry.second.black;
            r.white_count = entry.second.white;
            r.verdict = entry.second.verdict;
            r.mode = entry.second.mode;
            r.conclusion = entry.second.conclusion;
        });
}

// Success is 0 here, while the neighbouring exports answer 1.
LV2_API int32_t Spam_UpdateConclusions_Dict(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        spam().update_conclusions();
        return 0;
    });
}

// The answer comes from match, not from is_spam, so it follows the registered-domain rule and can
// differ from the engine's own check.
LV2_API int32_t Spam_MatchReferrer(const char* referrer, int32_t* mode, int32_t* black,
                                   int32_t* white) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        const lv2::caches::SpamEntry* e = spam().match(lv2::text_or_empty(referrer));
        // Without a match the three outputs keep what the caller had in them, so the return value
        // must be tested first.
        if (e == nullptr) return 0;
        if (mode != nullptr) *mode = e->mode;
        if (black != nullptr) *black = e->black;
        if (white != nullptr) *white = e->white;
        return 1;
    });
}

LV2_API int32_t Spam_TestParsing(const char* referrer) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return lv2::caches::parse_referrer(lv2::text_or_empty(referrer)) ? 1 : 0;
    });
}

// The number from save is passed through as it is, not reduced to 1 or 0.
LV2_API int32_t Spam_SaveCache(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return spam().save(); });
}

// Does the same as Spam_SaveCache. save is const, so the entries stay loaded for a later run.
LV2_API int32_t Spam_UnInitRun(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return spam().save(); });
}

LV2_API int32_t Spam_UnInitApp(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        spam().uninit_app();
        return 1;
    });
}

}  // extern "C"
