// IEngine: every call the analyser makes into the analysis engine, as one C++ interface. The
// program binds the engine library to it (EngineLibrary, analyser/engine); tests put a fake in
// its place (the engine of their services record, services.h), so that everything the analyser
// hands the engine can be recorded and every answer scripted.
//
// Members carry the names of the engine's exports and are made from the one list of them
// (engine/include/lv2dll_exports.def, expanded through engine_exports.h); their contracts are
// those of the engine's public headers (engine/include/lv2dll*.h). What crosses here is the
// analyser's own:
//  * names, patterns and other texts are UTF-8 text; the binding turns them into the engine's
//    bytes (TextCodec::TextToEngineBytes). File paths and the filter text are bytes and pass
//    unchanged;
//  * texts that come back are text already (TextCodec::BytesToText, once, in the binding); the
//    template library's resources come back as their raw bytes;
//  * an iterator's Next member answers the row, or nullopt where the engine sets its more-flag
//    to 0; a Totals member answers the totals record.
//
// Every member has a fallback, used when a derived engine does not override it: it hands the
// call to Unbound and answers the engine's "nothing" (0, "", nullopt, an empty record; a number
// is what Unbound answers). So the analyser runs, calling nothing, before an engine is bound, and
// a fake overrides only what it answers and sees every other call in Unbound.
//
// Single-threaded like the engine itself: call from the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/engine_exports.h"
#include "analyser/common/engine_rows.h"

// The engine's string options (SetOption_String).
enum class StringOptionId : std::int32_t {
    SiteHostName = 1,        // the site's host: referrers from it or its sub-domains are internal
    InternalPathPrefix = 2,  // what an internal referrer's path must begin with (none: any path)
};

// The flag of Dns2_AddToCache: an entry saved with the cache file, or one kept for this run only.
inline constexpr std::int32_t kDnsEntrySaved = 0;
inline constexpr std::int32_t kDnsEntryThisRunOnly = 1;

// One call as a fallback sees it: the export's name and its arguments as text (numbers in
// decimal, texts unchanged, a null text as "(null)").
struct EngineCall {
    std::string_view name;
    std::vector<std::string> arguments;
};

class IEngine {
public:
    virtual ~IEngine() = default;

    // One member per row of the list of exports, named after its export, with the row's
    // parameters and result. Notes on a few of them:
    //  * SetOption_String: id is a StringOptionId; nullopt hands the engine a null pointer.
    //  * Filters_AddFilter3: the bytes of ClsFilter::GetFilter3String, unchanged.
    //  * GetLogFileDateRange2: result 1 when the file could be opened, with the first and last
    //    time of its dated lines (0 when none); zone is accepted and not used by the engine.
    //  * Lv2Date_LocalStringToUtc, Lv2Date_UtcStringToUtc: "yyyy-mm-dd hh:mm:ss" read in the
    //    engine's local zone or as UTC, and the common-log form "dd/Mon/yyyy:hh:mm:ss +hhmm"; 0
    //    for a text of another form.
    //  * Lv2Date_localtime: 0 with out filled; 1 when the time cannot be converted (out
    //    untouched).
    //  * Lv2Res_GetRcData: the resource's bytes up to its first NUL; nullopt when there is none
    //    of that name.
    //  * Dns2_InitApp creates the cache at the first call and answers the engine's "now";
    //    Dns2_AddToCache takes host_name "-" for an address without one, expiry 1 for now + the
    //    cache's lifetime, flag kDnsEntrySaved or kDnsEntryThisRunOnly; Dns2_SaveCache answers 2
    //    + the lines written, 0 when the file cannot be written; Dns2_GetDnsServerAddr(n) the
    //    n-th (from 1) name server of the system, "" when there is none.
    //  * Spam_EnumInit answers 0 when the cache holds no entry; Spam_EnumNext gives the entries
    //    in the cache's order (host, then path).
    //  * ReportPathAnalysis_NextVisitPage: the next page of the path of the row read last.
#define LV_IENGINE_MEMBER(result, name, ...) \
    virtual LV_ENGINE_RESULT(result) name(LV_ENGINE_PARAMS(__VA_ARGS__));
    LV2_ANALYSER_EXPORTS(LV_IENGINE_MEMBER)
#undef LV_IENGINE_MEMBER

protected:
    // Every member a derived engine does not override ends here; the answer becomes the
    // member's number (members answering text or rows ignore it). The base answers 0.
    virtual std::int64_t Unbound(const EngineCall& call);
};

namespace Engine {

// The engine the analyser calls: the engine of the installed services (services.h), the bound
// library once the program has bound it, a fake in tests, and without one an engine whose every
// member is the fallback (calls nothing).
[[nodiscard]] IEngine& Current();

// The template library the analyser hands to the engine's loader: the copy installed with the
// program ($LV_LV2RES_PATH when set, else libLv2Res.so in the folder of the running program, else
// ../lib/logvane/libLv2Res.so beside it). Never a file in a folder that downloads can write to.
[[nodiscard]] std::string TemplateLibraryPath();
// The analysis engine the program binds: the copy installed with the program, found as the
// template library is ($LV_LV2DLL_PATH, libLv2Dll.so beside the program, ../lib/logvane/).
[[nodiscard]] std::string EngineLibraryPath();

}  // namespace Engine
