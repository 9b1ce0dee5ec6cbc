// The exported C interface: a thin shell that converts between C types and the engine's C++
// types. Every export runs on the one engine thread.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine.h"
#include "logs/file_dating.h"
#include "lv2dll.h"
#include "platform/bstr.h"
#include "platform/c_call.h"
#include "platform/report.h"
#include "text_util.h"
#include "wildcard.h"

using lv2::Engine;

// Compares sizes only. to_c and from_c copy field by field, so a field added to either type needs
// a line in both.
static_assert(sizeof(Lv2Tm) == sizeof(lv2::BrokenDownTime));

namespace {

Engine& engine() {
    return Engine::instance();
}

// Strings returned to C callers are allocated here and belong to the caller, who releases them
// with Lv2_FreeBstr.
BSTR make_bstr(std::string_view text) {
    return platform::bstr_alloc(text);
}

// The values are copied as they are, with no change of base for month or year.
void to_c(const lv2::BrokenDownTime& in, Lv2Tm* out) {
    out->tm_sec = in.sec;
    out->tm_min = in.min;
    out->tm_hour = in.hour;
    out->tm_mday = in.mday;
    out->tm_mon = in.mon;
    out->tm_year = in.year;
    out->tm_wday = in.wday;
    out->tm_yday = in.yday;
    out->tm_isdst = in.isdst;
}

lv2::BrokenDownTime from_c(const Lv2Tm* in) {
    lv2::BrokenDownTime t;
    t.sec = in->tm_sec;
    t.min = in->tm_min;
    t.hour = in->tm_hour;
    t.mday = in->tm_mday;
    t.mon = in->tm_mon;
    t.year = in->tm_year;
    t.wday = in->tm_wday;
    t.yday = in->tm_yday;
    t.isdst = in->tm_isdst;
    return t;
}

// Lv2LogSet is an opaque handle for a LogSet, cast back and forth without conversion. A null
// handle stays null, so the exports that dereference the result test it first.
lv2::LogSet* as_set(Lv2LogSet* set) {
    return reinterpret_cast<lv2::LogSet*>(set);
}

// Free-standing sets made by LogSet_New; they live until LogSet_Free.
std::int64_t meminfo_kib(std::string_view key) {
    // Finds the line that starts with the key and reads its first number. The colon must follow
    // the key directly, so "Active" does not match "Active(anon):". The figures are in units of
    // 1024 bytes, which callers multiply out: 2048 becomes 2097152 bytes. A file that cannot be
    // read or a key that is not there gives 0.
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() ||
            line[key.size()] != ':')
            continue;
        std::int64_t v = 0;
        (void)lv2::read_uint(line, line.find_first_of("0123456789"), v);
        return v;
    }
    return 0;
}

// Hands the platform's reports to the analyser's hook (context: the engine's ReportHook).
void hook_trampoline(platform::ReportKind kind, std::string_view caption, std::string_view text,
                     void* context) {
    // The context is the address of Engine::hook, which Lv2_SetReportHook registers. Its function
    // is null while no hook is installed.
    const auto* hook = static_cast<const lv2::ReportHook*>(context);
    if (hook == nullptr || hook->function == nullptr) return;
    // A string_view need not end in a NUL, so both texts are copied for the C hook. The copies die
    // when this call returns, and a hook that wants to keep a text must copy it.
    std::string c(caption), t(text);
    hook->function(kind == platform::ReportKind::Failure ? LV2_HOOK_FAILURE : LV2_HOOK_DEBUG,
                   c.c_str(), t.c_str(), hook->context);
}

// Shown as the path in LogSet_GetStatus when the set is null or has no current file.
constexpr char kPlaceholder[] = "(none)";

}  // namespace

extern "C" {

// ---- Frame ---------------------------------------------------------------------------------

LV2_API int32_t Lv2_InitRun(void) noexcept {
    // The body runs inside c_call because the export is noexcept: an exception that left it would
    // end the program. The same holds for the other exports built this way.
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        engine().init_run();
        return 1;
    });
}

LV2_API int32_t Lv2_UnInitRun(void) noexcept {
    // Ends the run together with the site's lists and domain, so file types, special paths,
    // trackers and default pages must be added again for the next run.
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        engine().uninit_run();
        return 1;
    });
}

LV2_API int32_t Lv2_UnInitProgram(void) noexcept {
    // The result is 0 whichever way the call goes, so it tells the caller nothing about success.
    return platform::c_call(__func__, int32_t{0}, [&]() -> int32_t {
        engine().uninit_program();
        return 0;
    });
}

LV2_API int32_t Lv2_InitProgram(void) noexcept {
    // Nothing to prepare: the engine is built on the first call that reaches Engine::instance().
    return 1;
}
LV2_API int32_t Lv2_InitWebsite(void) noexcept {
    // No state is kept per website here. The site's lists are filled by their own exports and
    // emptied with the run.
    return 1;
}
LV2_API int32_t Lv2_UnInitWebsite(void) noexcept {
    return 1;
}

LV2_API int32_t SetOption_Long(int32_t id, int32_t value) noexcept {
    // Gives 1 when the value was stored and 0 when the id is unknown or the value out of range,
    // with the old value left in place.
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return engine().set_option(id, value) ? 1 : 0; });
}

LV2_API int32_t SetOption_Int64(int32_t id, int64_t value) noexcept {
    // Needed for window times past January 2038, which SetOption_Long cannot carry. For any other
    // option a value outside 32 bits gives 0 rather than being cut.
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return engine().set_option64(id, value) ? 1 : 0; });
}

LV2_API int32_t SetOption_String(int32_t id, const char* text) noexcept {
    // Here 0 means only that the id is unknown: a null text is accepted and stored as an empty
    // string.
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        return engine().set_string_option(id, text) ? 1 : 0;
    });
}

LV2_API int32_t SetDebugFlag(int32_t value) noexcept {
    // Returns the value just set, not the previous one. The flag goes back to 0 when a run is
    // started or ended.
    return platform::c_call(__func__, value, [&]() -> int32_t {
        engine().debug_flag = value;
        return value;
    });
}

LV2_API void* Lv2_Malloc(int32_t size) noexcept {
    // Without the test a negative size would turn into a huge unsigned one: -1 becomes the largest
    // size_t. The block belongs to the caller, who returns it through Lv2_Free so that the same C
    // library allocates and frees it.
    return size < 0 ? nullptr : std::malloc(static_cast<std::size_t>(size));
}
LV2_API void Lv2_Free(void* block) noexcept {
    std::free(block);
}

LV2_API Lv2Currency Lv2_GetMemoryAsCurrency(Lv2Currency* available_physical,
                                            Lv2Currency* available_virtual,
                                            Lv2Currency* total_virtual) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, [&]() -> Lv2Currency {
        // Virtual memory is counted as physical memory plus swap. With 4 GiB available and 2 GiB
        // of free swap, avail is 4 GiB and virt is 6 GiB.
        std::int64_t avail = meminfo_kib("MemAvailable") * 1024;
        std::int64_t virt = avail + meminfo_kib("SwapFree") * 1024;
        std::int64_t total = (meminfo_kib("MemTotal") + meminfo_kib("SwapTotal")) * 1024;
        struct rlimit lim {};
        // A limit on the process's address space caps both virtual figures: under a 5 GiB limit, 6
        // GiB becomes 5. The physical figure is left uncapped.
        if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
            std::int64_t cap = static_cast<std::int64_t>(lim.rlim_cur);
            if (virt > cap) virt = cap;
            if (total > cap) total = cap;
        }
        // Each out pointer may be null. The total is returned as well, so a caller can pass three
        // nulls and still get it.
        if (available_physical) *available_physical = platform::currency_from_count(avail);
        if (available_virtual) *available_virtual = platform::currency_from_count(virt);
        Lv2Currency t = platform::currency_from_count(total);
        if (total_virtual) *total_virtual = t;
        return t;
    });
}

LV2_API int32_t Lv2_PredictMemorySuccess(Lv2Currency bytes) noexcept {
    return platform::c_call(__func__, int32_t{LV2_MEMORY_TOO_MUCH}, [&]() -> int32_t {
        std::int64_t amount = platform::count_from_currency(bytes);
        if (amount < 0) return LV2_MEMORY_FITS;
        // The zeros matter if the call below ends before it writes its figures: any amount above
        // zero is then too much.
        Lv2Currency phys = 0, virt = 0, total = 0;
        Lv2_GetMemoryAsCurrency(&phys, &virt, &total);
        // The wider limit is tested first. With 4 GiB available and 2 GiB of free swap, 3 GiB
        // fits, 5 GiB needs swap and 7 GiB is too much. An amount equal to a limit still passes
        // it.
        if (amount > platform::count_from_currency(virt)) return LV2_MEMORY_TOO_MUCH;
        if (amount > platform::count_from_currency(phys)) return LV2_MEMORY_NEEDS_SWAP;
        return LV2_MEMORY_FITS;
    });
}

LV2_API void Lv2_OutputDebugString(const char* text) noexcept {
    platform::c_call(__func__, [&] {
        if (text != nullptr) platform::report_debug(text);
    });
}

LV2_API int32_t Lv2_IsDebugBuild(void) noexcept {
    return 0;
}

LV2_API BSTR Lv2Dll_GetFileVersionBstr(void) noexcept {
    // A new string on each call, owned by the caller.
    return platform::c_call(__func__, BSTR{nullptr},
                            [&]() -> BSTR { return make_bstr(LV2DLL_VERSION_TEXT); });
}

LV2_API Lv2Currency Lv2_EchoCurrency(int32_t n) noexcept {
    // Converts a plain count to a currency, so a caller can check that the type crosses the
    // interface intact.
    return platform::currency_from_count(n);
}
LV2_API double Lv2_EchoDouble(double n) noexcept {
    return n;
}

LV2_API Lv2TestUdt* Lv2_GetTestUdt(Lv2TestUdt* record) noexcept {
    return platform::c_call(__func__, static_cast<Lv2TestUdt*>(nullptr), [&]() -> Lv2TestUdt* {
        // Fills the caller's record with fixed values, positive and negative, whole and
        // fractional, against which a caller can check its own declaration of the record. Both
        // strings are allocated on every call and overwrite the old pointers, so a record used
        // again must have its strings freed first.
        if (record == nullptr) return nullptr;
        record->a = 0;
        record->b = 1;
        record->c = -1;
        record->d = 2;
        record->l = -12345678;
        record->dbl = 100.5;
        record->text_a = make_bstr("This is StringA!");
        record->text_b = make_bstr("--none--");
        record->e = 1234;
        return record;
    });
}

LV2_API void Lv2_FreeBstr(BSTR text) noexcept {
    platform::bstr_free(text);
}

LV2_API void Lv2_SetReportHook(Lv2ReportHook hook, void* context) noexcept {
    platform::c_call(__func__, [&] {
        // The address registered below is that of the engine's own member, which stays put as long
        // as the engine lives. The caller's context is passed through untouched and must stay
        // valid while the hook is installed.
        lv2::ReportHook& installed = engine().hook;
        // Stored before the trampoline is registered, so the first report already finds its
        // function. When a hook is removed, the trampoline sees the null function and returns.
        installed = {hook, context};
        platform::set_report_hook(hook ? hook_trampoline : nullptr, &installed);
    });
}

LV2_API void Lv2_SetDebugOutput(int32_t enabled) noexcept {
    platform::set_debug_enabled(enabled != 0);
}

LV2_API int32_t Lv2_GetRunStats(Lv2RunStats* out) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Gives 0 for a null record. With no run it gives 1 and a record of zeros, so 1 does not
        // prove that anything was read.
        if (out == nullptr) return 0;
        std::memset(out, 0, sizeof(*out));
        // Asked before run(), which would otherwise create a run just to report on it.
        if (!engine().has_run()) return 1;
        lv2::Run& run = engine().run();
        const lv2::RunStats& s = run.stats;
        out->lines_read = s.lines_read;
        out->lines_truncated = s.lines_truncated;
        out->read_errors = s.read_errors;
        out->files_opened = s.files_opened;
        out->files_failed = s.files_failed;
        // The loops run to the length of the engine's arrays, so a new skip reason, layout or
        // status there needs room in Lv2RunStats as well.
        for (std::size_t i = 0; i < s.skipped.size(); ++i) out->skipped[i] = s.skipped[i];
        for (std::size_t i = 0; i < s.lines_by_layout.size(); ++i)
            out->lines_by_layout[i] = s.lines_by_layout[i];
        out->hits = s.hits;
        out->hit_bytes = s.hit_bytes;
        out->visitors = s.visitors;
        out->visits_closed = s.visits_closed;
        // RunTotals fills these three as visits are reported. They differ from hits and hit_bytes
        // in that hits not kept are left out.
        out->visits_reported = s.visits_reported;
        out->hits_reported = s.hits_reported;
        out->bytes_reported = s.bytes_reported;
        out->redirects_pruned = s.redirects_pruned;
        out->first_time = s.first_time;
        out->last_time = s.last_time;
        // The dictionary sizes and the bytes analysed are not part of RunStats and are asked of
        // the visits and the reader at the time of the call.
        out->distinct_urls = static_cast<int64_t>(run.visits.url_count());
        out->distinct_referrers = static_cast<int64_t>(run.visits.referrer_count());
        out->bytes_analyzed = run.reader.bytes_analyzed();
        out->hits_held_peak = s.hits_held_peak;
        out->read_buffers_peak = s.read_buffer_bytes_peak;
        out->bad_bytes = s.bad_bytes;
        for (std::size_t i = 0; i < s.hits_by_status.size(); ++i)
            out->hits_by_status[i] = s.hits_by_status[i];
        return 1;
    });
}

// ---- Dictionary utilities ------------------------------------------------------------------

LV2_API Lv2PoolNode Pool_GetNode(const void* node) noexcept {
    return platform::c_call(__func__, Lv2PoolNode{nullptr, 0}, [&]() -> Lv2PoolNode {
        // The layout the pointer must have: a text pointer followed by a 32-bit value. The cast
        // below cannot check it, so the caller must pass a node of exactly this shape.
        struct Node {
            const char* text;
            int32_t value;
        };
        Lv2PoolNode out{nullptr, 0};
        if (node == nullptr) return out;
        const Node* n = static_cast<const Node*>(node);
        // The text is copied into a new string that the caller frees. A node without text gives a
        // null string but still its value.
        out.text = n->text ? make_bstr(n->text) : nullptr;
        out.value = n->value;
        return out;
    });
}

LV2_API int32_t Pool_WalkInit(int32_t value) noexcept {
    return value;
}

// ---- Dates and time zones ------------------------------------------------------------------

LV2_API void TimeZoneContext_Save(TimeZoneContext* context) noexcept {
    platform::c_call(__func__, [&] {
        if (context == nullptr) return;
        // Copies out the zone context in force, in the two values that TimeZoneContext_Use takes,
        // so a caller can save it, switch zones and put it back.
        lv2::ZoneContext c = engine().tz.current_context();
        context->daylight = c.daylight;
        context->offset_west = c.offset_west;
    });
}

LV2_API int32_t TimeZoneContext_Use(int32_t has_daylight, int32_t offset_west) noexcept {
    return platform::c_call(__func__, has_daylight, [&]() -> int32_t {
        // Sets the current context, which Lv2Date_mktime reads. The result is only the argument
        // handed back.
        engine().tz.use(has_daylight, offset_west);
        return has_daylight;
    });
}

LV2_API void TimeZoneContext_UseUtc(void) noexcept {
    platform::c_call(__func__, [&] { engine().tz.use_utc(); });
}

LV2_API int32_t TimeZoneContext_UseLocal(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Switches first and then reads the context, so the result is the daylight value of the
        // local zone and not of the one before.
        engine().tz.use_local();
        return engine().tz.current_context().daylight;
    });
}

LV2_API int32_t Lv2Date_SetTz(const char* zone) noexcept {
    return platform::c_call(__func__, int32_t{LV2_ZONE_UNKNOWN}, [&]() -> int32_t {
        // A null name is told apart from an unknown one. An empty name is valid and removes TZ
        // from the environment.
        if (zone == nullptr) return LV2_ZONE_MISSING_NAME;
        engine().tz.capture();
        std::size_t len = std::strlen(zone);
        if (len > 124) return LV2_ZONE_UNKNOWN;
        // Loaded before the environment is touched, so a name that cannot be loaded leaves TZ and
        // the runtime zone as they were.
        auto loaded = engine().tz.load(std::string_view(zone, len));
        if (!loaded) return LV2_ZONE_UNKNOWN;
        int rc = len == 0 ? ::unsetenv("TZ") : ::setenv("TZ", zone, 1);
        if (rc != 0) return LV2_ZONE_UNKNOWN;
        // Last, so that the engine's runtime zone changes only once the environment holds the same
        // name.
        engine().tz.set_runtime_zone(loaded);
        return LV2_ZONE_SET;
    });
}

LV2_API int32_t Lv2Date_SetLocalZone(const char* zone) noexcept {
    return platform::c_call(__func__, int32_t{LV2_ZONE_UNKNOWN}, [&]() -> int32_t {
        if (zone == nullptr) return LV2_ZONE_MISSING_NAME;
        // Sets the engine's local zone only. Unlike Lv2Date_SetTz it writes nothing to the
        // environment.
        return engine().tz.set_local_zone(zone) ? LV2_ZONE_SET : LV2_ZONE_UNKNOWN;
    });
}

LV2_API void Lv2Date_tzset(void) noexcept {
    platform::c_call(__func__, [&] {
        // Takes up a TZ changed outside Lv2Date_SetTz. Unset and empty are treated alike, and a
        // name that cannot be loaded falls back to UTC.
        const char* tz = std::getenv("TZ");
        auto zone = engine().tz.load(tz ? tz : "");
        engine().tz.set_runtime_zone(zone ? zone : lv2::Zone::utc());
    });
}

LV2_API void Lv2Date_DebugTz(void) noexcept {
    platform::c_call(__func__, [&] {
        const char* tz = std::getenv("TZ");
        if (tz == nullptr) {
            platform::report_debug("TZ does not exist");
            return;
        }
        // The marks around the value make spaces and an empty value visible: an empty TZ prints as
        // "TZ = ><", apart from the text for a missing one. At most 136 characters of the value
        // are printed.
        std::string text = "TZ = >";
        text.append(tz, std::min<std::size_t>(std::strlen(tz), 136));
        text += "<";
        platform::report_debug(text);
    });
}

LV2_API int64_t Lv2Date_time(void) noexcept {
    return static_cast<int64_t>(std::time(nullptr));
}

LV2_API int32_t Lv2Date_gmtime(int64_t time, Lv2Tm* out) noexcept {
    return platform::c_call(__func__, int32_t{1}, [&]() -> int32_t {
        // The switch to UTC comes before the checks, so even a refused call changes the zone that
        // Lv2Date_mktime uses next. Here 0 means success and 1 a negative time or null record, the
        // reverse of most exports.
        engine().tz.use_utc();
        if (time < 0 || out == nullptr) return 1;
        lv2::BrokenDownTime t;
        lv2::Zone::utc()->breakdown(time, t);
        to_c(t, out);
        return 0;
    });
}

LV2_API int32_t Lv2Date_localtime(int64_t time, Lv2Tm* out) noexcept {
    return platform::c_call(__func__, int32_t{1}, [&]() -> int32_t {
        // Leaves the local zone as the current context, also when the time is then refused. A
        // following Lv2Date_mktime therefore reads its fields as local time.
        engine().tz.use_local();
        if (time < 0 || out == nullptr) return 1;
        lv2::BrokenDownTime t;
        engine().tz.local()->breakdown(time, t);
        to_c(t, out);
        return 0;
    });
}

LV2_API int64_t Lv2Date_mktime(Lv2Tm* tm) noexcept {
    return platform::c_call(__func__, int64_t{-1}, [&]() -> int64_t {
        if (tm == nullptr) return -1;
        lv2::BrokenDownTime t = from_c(tm);
        // The fields are read in whichever zone was used last, so the result depends on earlier
        // calls: after Lv2Date_gmtime it is UTC, after Lv2Date_localtime the local zone.
        const lv2::Zone& zone = engine().tz.current();
        std::int64_t utc = zone.local_to_utc(lv2::fields_to_seconds(t), t.isdst);
        // Breaks the result down again and writes it over the caller's record, so that fields such
        // as the weekday and the day of the year agree with the time returned.
        zone.breakdown(utc, t);
        to_c(t, tm);
        return utc;
    });
}

LV2_API int64_t Lv2Date_UtcStringToUtc(const char* text) noexcept {
    return platform::c_call(__func__, int64_t{0}, [&]() -> int64_t {
        lv2::BrokenDownTime t;
        // Text that cannot be read gives 0, the same as the first second of 1970. The context
        // switches to UTC only after this test, so bad text leaves it alone.
        if (text == nullptr || !lv2::read_iso_fields(text, t)) return 0;
        engine().tz.use_utc();
        return lv2::fields_to_seconds(t);
    });
}

LV2_API int64_t Lv2Date_LocalStringToUtc(const char* text) noexcept {
    return platform::c_call(__func__, int64_t{0}, [&]() -> int64_t {
        lv2::BrokenDownTime t;
        if (text == nullptr || !lv2::read_iso_fields(text, t)) return 0;
        engine().tz.use_local();
        // The text does not say whether daylight time applies, so -1 is passed, the value mktime
        // uses for not known.
        return engine().tz.local()->local_to_utc(lv2::fields_to_seconds(t), -1);
    });
}

LV2_API int32_t ClfStringToLocalSecondsBehind(const char* text) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Gives the seconds to add to the local time to reach UTC: a zone of -0500 gives 18000. A
        // null text counts as no offset.
        return text == nullptr ? 0 : lv2::clf_seconds_behind(text);
    });
}

LV2_API int64_t ClfStringToUtc(const char* text) noexcept {
    return platform::c_call(__func__, int64_t{0}, [&]() -> int64_t {
        if (text == nullptr || *text == '\0') return 0;
        lv2::BrokenDownTime t;
        if (!lv2::read_clf_date(text, t)) return 0;
        // The date's fields are local to the log's own offset, and adding the seconds behind UTC
        // corrects them: 22:00:00 -0500 plus 18000 seconds is 03:00:00 the next day. The zone
        // context plays no part and is not changed.
        return lv2::fields_to_seconds(t) + lv2::clf_seconds_behind(text);
    });
}

// ---- Log sets and the merged reader ----------------------------------------------------------

LV2_API int32_t SuperLog2_Init(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Replaces the whole run, so set handles from SuperLog2_GetLogSet are no longer valid. It
        // also empties the default page names, which must be added after this call.
        engine().reset_reader();
        return 1;
    });
}

LV2_API int32_t SuperLog2_SetLogSetsCount(int32_t count) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Like the other calls that go through run(), this starts a run if there is none.
        return engine().run().reader.set_count(count) ? 1 : 0;
    });
}

LV2_API int32_t SuperLog2_AddLog(int32_t set_index, const char* full_path, int64_t file_size,
                                 int32_t first_time, int32_t last_time) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (full_path == nullptr) return 0;
        return engine().run().reader.add_log(set_index, full_path, file_size, first_time, last_time)
                   ? 1
                   : 0;
    });
}

LV2_API Lv2LogSet* SuperLog2_GetLogSet(int32_t set_index) noexcept {
    return platform::c_call(__func__, static_cast<Lv2LogSet*>(nullptr), [&]() -> Lv2LogSet* {
        // The set belongs to the current run's reader. The caller must not pass it to LogSet_Free
        // or keep it past SuperLog2_Init or Lv2_UnInitRun.
        return reinterpret_cast<Lv2LogSet*>(engine().run().reader.set(set_index));
    });
}

LV2_API int32_t SuperLog2_OpenNextLog(Lv2LogSet* set) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        lv2::LogSet* s = as_set(set);
        if (s == nullptr) return 0;
        // What opening the file counts goes to the current run's figures, even for a set made by
        // LogSet_New.
        return s->open_next(&engine().run().stats) ? 1 : 0;
    });
}

LV2_API void SuperLog2_CloseLog(Lv2LogSet* set) noexcept {
    platform::c_call(__func__, [&] {
        lv2::LogSet* s = as_set(set);
        // The reader's byte counter is handed over so that the bytes of this file can enter the
        // total of SuperLog2_GetBytesAnalyzed.
        if (s != nullptr) s->close(engine().run().reader.bytes_counter());
    });
}

LV2_API int32_t SuperLog2_ProcessSomeLines(int32_t count) noexcept {
    // Passes the reader's result on unchanged. The report threads count during the call and are
    // paused again before it returns.
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&]() -> int32_t { return engine().process_some_lines(count); });
}

LV2_API Lv2Currency SuperLog2_GetBytesAnalyzed(void) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, [&]() -> Lv2Currency {
        if (!engine().has_run()) return 0;
        return platform::currency_from_count(engine().run().reader.bytes_analyzed());
    });
}

LV2_API int32_t SuperLog2_GetStatus(void) noexcept {
    return platform::c_call(__func__, int32_t{-1}, [&]() -> int32_t {
        // With no run the answer is -1, and no run is created to find out.
        if (!engine().has_run()) return -1;
        return engine().run().reader.current_index();
    });
}

LV2_API Lv2LogSet* LogSet_New(void) noexcept {
    return platform::c_call(__func__, static_cast<Lv2LogSet*>(nullptr), [&]() -> Lv2LogSet* {
        // release() gives up ownership, so the set lives until the caller passes it to
        // LogSet_Free. It belongs to no run, and a new run does not free it.
        return reinterpret_cast<Lv2LogSet*>(std::make_unique<lv2::LogSet>().release());
    });
}

LV2_API void LogSet_Free(Lv2LogSet* set) noexcept {
    // The temporary owner deletes the set as the body ends, and a null handle deletes nothing.
    // Only sets from LogSet_New may come here, as the reader owns the others.
    platform::c_call(__func__, [&] { std::unique_ptr<lv2::LogSet> owned(as_set(set)); });
}

LV2_API Lv2LogSetStatus* LogSet_GetStatus(Lv2LogSetStatus* record, Lv2LogSet* set) noexcept {
    return platform::c_call(
        __func__, static_cast<Lv2LogSetStatus*>(nullptr), [&]() -> Lv2LogSetStatus* {
            if (record == nullptr) return nullptr;
            lv2::LogSet* s = as_set(set);
            // A null set and a set with no current file both take the placeholder texts, so the
            // two strings are filled in either way. The caller frees both, and must do so before
            // using the record again.
            const lv2::LogFileRecord* file = s ? s->current_file() : nullptr;
            record->current_path =
                make_bstr(file ? std::string_view(file->path) : std::string_view(kPlaceholder));
            record->state = s ? s->state() : LV2_SET_EMPTY;
            record->bytes_read = platform::currency_from_count(s ? s->bytes_read() : 0);
            record->zero = 0;
            record->current_line = make_bstr(file ? s->line() : std::string_view("no cur log"));
            return record;
        });
}

LV2_API void SuperLog2_DebugKnownFormat(void) noexcept {
    platform::c_call(__func__, [&] {
        // Looks up the current set only if there is a run, since run() would create one.
        lv2::LogSet* s = engine().has_run()
                             ? engine().run().reader.set(engine().run().reader.current_index())
                             : nullptr;
        if (s == nullptr) {
            platform::report_failure("mpCurLogSet->KnownFormatBuf", "mpCurLogSet is NULL");
            return;
        }
        // Sent as a failure although it is plain information, so an installed hook receives it as
        // LV2_HOOK_FAILURE.
        platform::report_failure("mpCurLogSet->KnownFormatBuf", s->layout.format);
    });
}

LV2_API void SuperLog2_DebugSummaryList(Lv2LogSet* set) noexcept {
    platform::c_call(__func__, [&] {
        // Begin and Done are reported even for a null set, so an empty list can be told from a
        // call that never came. Each file in between is a report of its own.
        platform::report_failure("debug", "Begin");
        if (lv2::LogSet* s = as_set(set)) {
            for (const auto& f : s->files()) platform::report_failure("pCur->FullPath", f.path);
        }
        platform::report_failure("debug", "Done");
    });
}

// ---- Dating ----------------------------------------------------------------------------------

LV2_API int32_t GetLogFileDateRange2(const char* path, int64_t file_size, int64_t* first,
                                     int64_t* last, const char* /*zone*/) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Cleared before the path is looked at, so a caller that ignores the result finds 0 and
        // not old values. Either pointer may be null.
        if (first) *first = 0;
        if (last) *last = 0;
        if (path == nullptr) return 0;
        std::int64_t f = 0, l = 0;
        // Times without a zone of their own can only be read through the cursor given here, the
        // engine's local zone. The zone argument of the export is ignored; Lv2Date_SetLocalZone is
        // the way to change it.
        bool opened = lv2::date_log_file(path, file_size, engine().tz.local_cursor(), f, l);
        if (first) *first = f;
        if (last) *last = l;
        return opened ? 1 : 0;
    });
}

LV2_API int32_t CountCommasSpacesAndTabs(const char* line, int32_t* commas, int32_t* spaces,
                                         int32_t* tabs) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // All four pointers are required. If one is null, none of the counts is written.
        if (line == nullptr || commas == nullptr || spaces == nullptr || tabs == nullptr) return 0;
        lv2::DelimiterCounts n = lv2::count_delimiters(line);
        *commas = n.commas;
        *spaces = n.spaces;
        *tabs = n.tabs;
        return 1;
    });
}

// ---- Site lists ------------------------------------------------------------------------------

LV2_API int32_t FileTypes_Init(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Starts the list again. Lv2_InitRun does not empty it, only this call and Lv2_UnInitRun
        // do.
        engine().site.file_types.clear();
        return 1;
    });
}

LV2_API int32_t FileTypes_Add(const char* pattern, int32_t content_type,
                              int32_t can_be_script) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (pattern == nullptr) return 0;
        // Added at the end without a search for the same pattern, so the list keeps the order of
        // the calls and any duplicates.
        engine().site.file_types.push_back({pattern, content_type, can_be_script != 0});
        return 1;
    });
}

LV2_API int32_t SpecialPaths_Init(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        engine().site.special_paths.clear();
        return 1;
    });
}

LV2_API int32_t SpecialPaths_Add(const char* pattern, int32_t content_type) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (pattern == nullptr) return 0;
        // Kept in the order of the calls, like the file types, but with no script mark.
        engine().site.special_paths.push_back({pattern, content_type});
        return 1;
    });
}

LV2_API int32_t DefaultPageNames_Add(const char* name) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (name == nullptr) return 0;
        engine().site.default_pages.emplace_back(name);
        // Gives the new length of the list, so the second name added returns 2. Names take effect
        // at the next SuperLog2_ProcessSomeLines, which builds its filter from this list.
        return static_cast<int32_t>(engine().site.default_pages.size());
    });
}

LV2_API int32_t DefaultPageNames_Free(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        engine().site.default_pages.clear();
        return 1;
    });
}

LV2_API int32_t TrackerDefs_Add(const char* name, int32_t kind) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (name == nullptr) return 0;
        // Stored in upper case, with a mark for names that hold an equals sign: "id=" is kept as
        // "ID=" and marked, "id" as "ID" and not. The mark must be worked out before the name is
        // moved into the list.
        std::string upper = lv2::upper_copy(name);
        bool eq = upper.find('=') != std::string::npos;
        engine().site.trackers.push_back({std::move(upper), eq, kind});
        return static_cast<int32_t>(engine().site.trackers.size());
    });
}

LV2_API int32_t Parse_GetContentType(const char* url, int32_t method) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // The answer follows the options in force, such as whether a slash is a page or a POST a
        // script, so the same URL can change type after SetOption_Long. A null URL is treated as
        // an empty one.
        return engine().site.content_type(url ? url : "", method, engine().classify_options());
    });
}

LV2_API int32_t ReferrerIsInternal(const char* referrer, const char* domain, int32_t domain_length,
                                   const char* prefix, int32_t prefix_length) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (domain == nullptr || domain_length < 1 || referrer == nullptr) return 0;
        // The length is an upper bound, and the text also ends at its first NUL: "example.com"
        // with a length of 50 is read as 11 characters. This also allows a text with no NUL inside
        // its length.
        std::string_view d(domain, strnlen(domain, static_cast<std::size_t>(domain_length)));
        std::string_view p;
        // The prefix is optional: null or a length below 1 leaves it empty. The domain and prefix
        // come from the caller, not from the options of the same names.
        if (prefix != nullptr && prefix_length > 0)
            p = std::string_view(prefix, strnlen(prefix, static_cast<std::size_t>(prefix_length)));
        return lv2::referrer_is_internal(referrer, d, p) ? 1 : 0;
    });
}

LV2_API int32_t lv_cmp_hostnames(const char* domain, const char* host) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        if (domain == nullptr || host == nullptr) return 0;
        // The two names are not interchangeable: the site's domain goes first and the host to test
        // second.
        return lv2::cmp_hostnames(domain, host) ? 1 : 0;
    });
}

// ---- Visitors --------------------------------------------------------------------------------

LV2_API int32_t Visitors_ExpireAll(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Call this after the last lines are read and before results are taken, or visits still
        // open are absent from the reports. It returns once the report threads have counted them.
        engine().expire_all();
        return 1;
    });
}

LV2_API int32_t Visitors_FreeAll(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        // Frees the visitors but keeps the run and its figures, so Lv2_GetRunStats still answers
        // afterwards.
        if (engine().has_run()) engine().run().visits.free_visitors();
        return 1;
    });
}

LV2_API int32_t Visitor_DebugList(int32_t) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&]() -> int32_t {
        std::string out = "<Visitor_DebugList>\n";
        // The list holds pointers into the run's visitors, in key order and without copies, so it
        // is good only within this call. With no run it is empty and reads the same as a run with
        // no active visitors.
        auto active = engine().has_run() ? engine().run().visits.active_in_key_order()
                                         : std::vector<const lv2::Visitor*>{};
        if (active.empty()) out += "gpDictVisitors is empty\n";
        for (const lv2::Visitor* v : active) {
            out += "<Visitor_Debug>\n  IpOrHost = ";
            out.append(v->ip_or_host);
            out += "\n  UserAgent = ";
            out.append(v->user_agent.text);
            out += "\n</Visitor_Debug>\n";
        }
        out += "</Visitor_DebugList>\n";
        // The whole list goes out as one debug report, so a hook gets a single text however many
        // visitors there are.
        platform::report_debug(out);
        return 1;
    });
}

}  // extern "C"
