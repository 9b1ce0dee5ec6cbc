/*
 * Loads the analysis engine as a shared library and makes each member a call through a table of
 * function pointers. Arguments are turned into C forms on the way in; on the way out, records and
 * strings become C++ values and the engine's strings are freed within the same call. Open fills
 * the whole table before it creates an object, so members call through it without checking for
 * null. Most members are generated by macros from the list of exports, and those with a different
 * shape are written by hand.
 */
#include "analyser/engine/engine_library.h"

#include <dlfcn.h>

#include <type_traits>
#include <utility>

#include "analyser/common/text_codec.h"
#include "analyser/engine/export_checks.h"
#include "lv2dll.h"
#include "platform/bstr.h"
#include "platform/report.h"

// Every export the analyser calls, bound by name when the library is opened.
struct Lv2Exports {
// The pointer type comes from the engine's own declaration, so a changed signature shows up at
// compile time. The slot bears the same name as the export, which is why the declaration is
// reached with a leading "::".
#define LV_BINDING_SLOT(name) decltype(&::name) name = nullptr;
#define LV_ANALYSER_SLOT(result, name, ...) LV_BINDING_SLOT(name)
    LV2_BINDING_EXPORTS(LV_BINDING_SLOT)
    LV2_ANALYSER_EXPORTS(LV_ANALYSER_SLOT)
#undef LV_ANALYSER_SLOT
#undef LV_BINDING_SLOT
};

namespace {

using FreeBstr = decltype(&::Lv2_FreeBstr);

// A text argument as the engine takes it: a NUL-terminated copy, or a null pointer.
class CText {
public:
    explicit CText(std::optional<std::string> text) : text_(std::move(text)) {}
    // Valid only while this object lives. Members write Text(x).get() inside the argument list,
    // where the temporary lasts until the export has returned; a pointer kept in a variable beyond
    // that statement would dangle.
    [[nodiscard]] const char* get() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::string> text_;
};

CText Text(std::string_view text) {
    return CText(TextCodec::TextToEngineBytes(text));
}
// No conversion takes place, so file paths and log lines reach the engine byte for byte. The copy
// supplies the closing NUL that a string_view does not promise.
CText Bytes(std::string_view bytes) {
    return CText(std::string(bytes));
}
// Keeps "not given" apart from "empty": nullopt becomes a null pointer, while "" becomes a pointer
// to an empty string.
CText OptionalText(std::optional<std::string_view> text) {
    return CText(text ? std::optional<std::string>(TextCodec::TextToEngineBytes(*text))
                      : std::nullopt);
}

// Callers carry the engine's pointer as a number and so need not know its type. This is the
// reverse of the cast in LV_BODY_ENGINE.
Lv2SearchEngineHandle* Handle(SearchEngineHandle handle) {
    return reinterpret_cast<Lv2SearchEngineHandle*>(static_cast<std::uintptr_t>(handle));
}

// The engine's bytes as text; the BSTR is freed.
std::string TakeText(BSTR text, FreeBstr free_bstr) {
    // The copy has to come before the free, because the view looks into the BSTR's own memory.
    std::string out = TextCodec::BytesToText(platform::bstr_view(text));
    if (text != nullptr) free_bstr(text);
    return out;
}

// ---- The engine's records as the analyser's rows, field by field (texts taken and freed) -----

#define LV_TAKE_TEXT(field) row.field = TakeText(record.field, free_bstr);
#define LV_TAKE_COUNT(field) row.field = record.field;
#define LV_TAKE_NUMBER(field) row.field = record.field;
#define LV_TAKE_TIME(field) row.field = record.field;
// Expands to nothing, so reserved fields never reach the row.
#define LV_TAKE_RESERVED(field)
// The kind selects the macro by pasting: a field x of kind TEXT becomes LV_TAKE_TEXT(x), which
// assigns TakeText(record.x, free_bstr) to row.x.
#define LV_TAKE_FIELD(field, kind) LV_TAKE_##kind(field)
// Makes one overload of Take per record type, and the argument picks it. A record may be taken
// once only, since its text pointers are freed but not cleared. A record without texts leaves
// free_bstr unused, hence the cast to void.
#define LV_DEFINE_TAKE(Record, Row)                                 \
    [[maybe_unused]] Row Take(Record& record, FreeBstr free_bstr) { \
        (void)free_bstr;                                            \
        Row row;                                                    \
        LV2_FIELDS_##Record(LV_TAKE_FIELD);                         \
        return row;                                                 \
    }
LV_ENGINE_ROWS(LV_DEFINE_TAKE)
LV_ENGINE_ROW_ALIASES(LV_DEFINE_TAKE)
#undef LV_DEFINE_TAKE

// ---- Lists and records: the row while the engine's more-flag is set ---------------------------

// The record an export fills: the one its first parameter points to.
template <typename Fn>
struct FilledRecord;
// Matches exports whose first parameter is a record pointer. As noexcept is part of a function's
// type, an export declared without it would find only the undefined primary template and not
// compile.
template <typename Result, typename Record, typename... Rest>
struct FilledRecord<Result (*)(Record*, Rest...) noexcept> {
    using type = Record;
};
template <typename Fn>
using FilledRecordOf = typename FilledRecord<Fn>::type;

// NEXT and ENUM: Name(&record, arguments..., &more).
template <typename Fn, typename... Arguments>
std::optional<EngineRow<FilledRecordOf<Fn>>> NextRow(Fn next, FreeBstr f, Arguments... arguments) {
    // Zeroing matters: a text the export leaves alone is then null, and TakeText does not free a
    // stray pointer.
    FilledRecordOf<Fn> record{};
    std::int32_t more = 0;
    next(&record, arguments..., &more);
    // Taken before the flag is looked at, so texts the engine set together with a cleared flag are
    // freed as well.
    auto row = Take(record, f);
    if (more == 0) return std::nullopt;
    return row;
}

// TOTALS: Name(&record, arguments...).
template <typename Fn, typename... Arguments>
EngineRow<FilledRecordOf<Fn>> RecordRow(Fn totals, FreeBstr f, Arguments... arguments) {
    // There is no flag here, so a row is returned in any case, with zeros and empty texts where
    // the export wrote nothing.
    FilledRecordOf<Fn> record{};
    totals(&record, arguments...);
    return Take(record, f);
}

// ITEM: the value of Name(arguments..., &ok) while ok is set.
template <typename Fn, typename... Arguments>
std::optional<Currency> Item(Fn get, Arguments... arguments) {
    // The flag separates a real value of 0 from no value at all, and starting at 0 it also gives
    // nullopt when the export never sets it.
    std::int32_t ok = 0;
    const Currency value = get(arguments..., &ok);
    if (ok == 0) return std::nullopt;
    return value;
}

// NEXT_TEXT: the text of Name(arguments..., &more) while more is set (taken and freed either way).
template <typename Fn, typename... Arguments>
std::optional<std::string> NextText(Fn next, FreeBstr f, Arguments... arguments) {
    std::int32_t more = 0;
    std::string text = TakeText(next(arguments..., &more), f);
    if (more == 0) return std::nullopt;
    return text;
}

// The engine's failures and debug texts reach the analyser's own report hook.
void ForwardEngineReport(std::int32_t kind, const char* caption, const char* text,
                         void* /*context*/) {
    // A string_view must not be built from a null pointer, so a missing text becomes an empty one.
    const std::string_view message = text != nullptr ? text : "";
    if (kind == 0)
        platform::report_failure(caption != nullptr ? caption : "Lv2Dll", message);
    else
        platform::report_debug(message);
}

// Records just the first name not found and lets the remaining binds run; Open then discards the
// whole table. The cast is unchecked at run time, so the types rest on the engine's header
// matching the loaded library.
template <typename Fn>
void Bind(void* handle, const char* name, Fn& slot, std::string& missing) {
    slot = reinterpret_cast<Fn>(::dlsym(handle, name));
    if (slot == nullptr && missing.empty()) missing = name;
}

}  // namespace

// Returns null with error set when loading or binding fails, and closes the library again in the
// second case. The leading dlerror call clears an older message, so the one read below belongs to
// this dlopen.
std::unique_ptr<EngineLibrary> EngineLibrary::Open(const std::string& path, std::string& error) {
    (void)::dlerror();
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails at loading
    // and not in the middle of a run. RTLD_LOCAL keeps its symbols from libraries loaded later;
    // dlsym with the handle still finds them.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = "The analysis engine " + path +
                " could not be loaded: " + (why != nullptr ? why : "unknown error");
        return nullptr;
    }
    auto exports = std::make_unique<Lv2Exports>();
    std::string missing;
// The text and the slot come from the same word, so they cannot drift apart: Lv2_FreeBstr gives
// Bind(handle, "Lv2_FreeBstr", exports->Lv2_FreeBstr, missing).
#define LV_BIND_EXPORT(name) Bind(handle, #name, exports->name, missing);
#define LV_BIND_ANALYSER_EXPORT(result, name, ...) LV_BIND_EXPORT(name)
    LV2_BINDING_EXPORTS(LV_BIND_EXPORT)
    LV2_ANALYSER_EXPORTS(LV_BIND_ANALYSER_EXPORT)
#undef LV_BIND_ANALYSER_EXPORT
#undef LV_BIND_EXPORT
    if (!missing.empty()) {
        ::dlclose(handle);
        error = "The analysis engine " + path + " lacks the export '" + missing +
                "'. Please re-install the program.";
        return nullptr;
    }
    // Possible only now, as the hook is itself set through a bound export.
    exports->Lv2_SetReportHook(&ForwardEngineReport, nullptr);
    return std::make_unique<EngineLibrary>(path, handle, std::move(exports));
}

// The object takes over the open handle and closes it in its destructor, so the handle must not be
// closed elsewhere.
EngineLibrary::EngineLibrary(std::string path, void* handle, std::unique_ptr<Lv2Exports> exports)
    : path_(std::move(path)), handle_(handle), exports_(std::move(exports)) {}

EngineLibrary::~EngineLibrary() {
    // The hook is removed while the library is still loaded; after dlclose every pointer in the
    // table is dead.
    exports_->Lv2_SetReportHook(nullptr, nullptr);
    ::dlclose(handle_);
}

// ---- The members of kind OWN: their shape differs from the export's
// ------------------------------------------

MemoryFigures EngineLibrary::Lv2_GetMemoryAsCurrency() {
    MemoryFigures figures;
    exports_->Lv2_GetMemoryAsCurrency(&figures.available_physical, &figures.available_virtual,
                                      &figures.total_virtual);
    return figures;
}

RunLineFigures EngineLibrary::Lv2_GetRunStats() {
    Lv2RunStats stats{};
    RunLineFigures figures;
    figures.result = exports_->Lv2_GetRunStats(&stats);
    // On 0 just the result is meaningful, and the other figures keep their initial values.
    if (figures.result == 0) return figures;
    figures.lines_read = stats.lines_read;
    figures.hits = stats.hits;
    figures.unknown_layout = stats.skipped[LV2_SKIP_UNKNOWN_LAYOUT];
    figures.no_url = stats.skipped[LV2_SKIP_NO_URL];
    figures.no_date = stats.skipped[LV2_SKIP_NO_DATE];
    figures.bad_date = stats.skipped[LV2_SKIP_BAD_DATE];
    figures.other_service = stats.skipped[LV2_SKIP_WRONG_SERVICE];
    // Two of the engine's counters become one figure: 3 lines before the window and 4 after it
    // give 7.
    figures.outside_window =
        stats.skipped[LV2_SKIP_BEFORE_WINDOW] + stats.skipped[LV2_SKIP_AFTER_WINDOW];
    figures.too_long = stats.skipped[LV2_SKIP_TOO_LONG];
    return figures;
}

LogFileDateRange EngineLibrary::GetLogFileDateRange2(std::string_view path, std::int64_t file_size,
                                                     std::string_view zone) {
    LogFileDateRange range;
    // The path goes over as raw bytes but the zone as converted text; swapping the two helpers
    // would change what the engine receives.
    range.result = exports_->GetLogFileDateRange2(Bytes(path).get(), file_size, &range.first,
                                                  &range.last, Text(zone).get());
    return range;
}

SeparatorCounts EngineLibrary::CountCommasSpacesAndTabs(std::string_view line) {
    SeparatorCounts counts;
    counts.result = exports_->CountCommasSpacesAndTabs(Bytes(line).get(), &counts.commas,
                                                       &counts.spaces, &counts.tabs);
    return counts;
}

std::int32_t EngineLibrary::Lv2Date_localtime(EngineTime time, BrokenDownTime& out) {
    Lv2Tm tm{};
    const std::int32_t result = exports_->Lv2Date_localtime(time, &tm);
    // Only 0 means success. With another result out keeps what the caller had in it, so the result
    // has to be checked before out is used.
    if (result == 0)
        out = {.tm_sec = tm.tm_sec,
               .tm_min = tm.tm_min,
               .tm_hour = tm.tm_hour,
               .tm_mday = tm.tm_mday,
               .tm_mon = tm.tm_mon,
               .tm_year = tm.tm_year,
               .tm_wday = tm.tm_wday,
               .tm_yday = tm.tm_yday,
               .tm_isdst = tm.tm_isdst};
    return result;
}

std::optional<std::string> EngineLibrary::Lv2Res_GetRcData(std::string_view name) {
    BSTR data = exports_->Lv2Res_GetRcData(Text(name).get());
    // Null means there is no such data and gives nullopt; otherwise the bytes are copied as they
    // stand, without the text conversion that TakeText would apply.
    if (data == nullptr) return std::nullopt;
    std::string bytes(platform::bstr_view(data));
    exports_->Lv2_FreeBstr(data);
    return bytes;
}

// The export's own result is dropped here, as in the next two members, so values it does not write
// stay at their initial state.
BandwidthPair EngineLibrary::ReportBandwidthByHour_GetResult(std::int32_t hour) {
    BandwidthPair pair;
    (void)exports_->ReportBandwidthByHour_GetResult(hour, &pair.received, &pair.sent);
    return pair;
}

BandwidthPair EngineLibrary::ReportBandwidthByHour_Totals() {
    BandwidthPair pair;
    (void)exports_->ReportBandwidthByHour_Totals(&pair.received, &pair.sent);
    return pair;
}

VisitDurationResult EngineLibrary::ReportVisitDurations_GetResult(std::int32_t bucket) {
    VisitDurationResult result;
    (void)exports_->ReportVisitDurations_GetResult(bucket, &result.visits, &result.page_views);
    return result;
}

DayVisitsResult EngineLibrary::ReportVisitsSummary_GetResultForDayIndex(std::int32_t day) {
    DayVisitsResult result;
    result.visitors = exports_->ReportVisitsSummary_GetResultForDayIndex(
        day, &result.hits, &result.visits, &result.visitors);
    return result;
}

// ---- The members made from the list of exports -----------------------------------------------

// How a parameter reaches the export.
#define LV_C_ARG_I32(name) name
#define LV_C_ARG_I64(name) name
#define LV_C_ARG_F32(name) name
#define LV_C_ARG_TIME(name) name
#define LV_C_ARG_TEXT(name) Text(name).get()
#define LV_C_ARG_BYTES(name) Bytes(name).get()
#define LV_C_ARG_OPT_TEXT(name) OptionalText(name).get()
#define LV_C_ARG_ENGINE(name) Handle(name)
// Pastes the parameter's kind into the macro name: LV_C_ARG(TEXT, a) becomes Text(a).get().
#define LV_C_ARG(kind, name) LV_C_ARG_##kind(name)

// A member's body by its result kind; a kind with a record names the body to use.
#define LV_BODY_I32(name, ...) return exports_->name(__VA_ARGS__);
#define LV_BODY_TIME(name, ...) return exports_->name(__VA_ARGS__);
#define LV_BODY_CUR(name, ...) return exports_->name(__VA_ARGS__);
#define LV_BODY_BOOL(name, ...) return exports_->name(__VA_ARGS__) != 0;
#define LV_BODY_ENGINE(name, ...)           \
    return static_cast<SearchEngineHandle>( \
        reinterpret_cast<std::uintptr_t>(exports_->name(__VA_ARGS__)));
#define LV_BODY_TEXT(name, ...) \
    return TakeText(exports_->name(__VA_ARGS__), exports_->Lv2_FreeBstr);
// Kinds with a record expand in two steps: NEXT(Record) yields the name LV_BODY_NEXT_ROW, which
// then takes the argument list that follows. The record itself is dropped because NextRow deduces
// it from the export's type.
#define LV_BODY_NEXT(Record) LV_BODY_NEXT_ROW
#define LV_BODY_ENUM(Record) LV_BODY_NEXT_ROW
// __VA_OPT__ adds the comma only when there are arguments; an export without any would otherwise
// leave a trailing comma, which is an error.
#define LV_BODY_NEXT_ROW(name, ...) \
    return NextRow(exports_->name, exports_->Lv2_FreeBstr __VA_OPT__(, ) __VA_ARGS__);
#define LV_BODY_TOTALS(Record) LV_BODY_RECORD_ROW
#define LV_BODY_RECORD_ROW(name, ...) \
    return RecordRow(exports_->name, exports_->Lv2_FreeBstr __VA_OPT__(, ) __VA_ARGS__);
#define LV_BODY_ITEM(name, ...) return Item(exports_->name __VA_OPT__(, ) __VA_ARGS__);
#define LV_BODY_NEXT_TEXT(name, ...) \
    return NextText(exports_->name, exports_->Lv2_FreeBstr __VA_OPT__(, ) __VA_ARGS__);

// OWN members are written out below; every other row becomes a member forwarding to its export.
#define LV_DEFINE_MEMBER(result, name, ...) LV_DEFINE_##result(result, name, __VA_ARGS__)
// Uses the same two steps to swallow the row: OWN(Type) becomes LV_SKIP_MEMBER, which expands to
// nothing.
#define LV_DEFINE_OWN(Type) LV_SKIP_MEMBER
#define LV_SKIP_MEMBER(...)
// A row of kind TEXT named F with one TEXT parameter a ends up with the body return
// TakeText(exports_->F(Text(a).get()), exports_->Lv2_FreeBstr).
#define LV_DEFINE_FORWARD(result, name, ...)                                      \
    LV_ENGINE_RESULT(result) EngineLibrary::name(LV_ENGINE_PARAMS(__VA_ARGS__)) { \
        LV_BODY_##result(name __VA_OPT__(, LV_MAP_LIST(LV_C_ARG, __VA_ARGS__)))   \
    }
// A new result kind needs a line here as well as an LV_BODY_ macro, since both names are formed by
// pasting the kind.
#define LV_DEFINE_I32 LV_DEFINE_FORWARD
#define LV_DEFINE_TIME LV_DEFINE_FORWARD
#define LV_DEFINE_CUR LV_DEFINE_FORWARD
#define LV_DEFINE_BOOL LV_DEFINE_FORWARD
#define LV_DEFINE_ENGINE LV_DEFINE_FORWARD
#define LV_DEFINE_TEXT LV_DEFINE_FORWARD
#define LV_DEFINE_ITEM LV_DEFINE_FORWARD
#define LV_DEFINE_NEXT_TEXT LV_DEFINE_FORWARD
#define LV_DEFINE_NEXT(Record) LV_DEFINE_FORWARD
#define LV_DEFINE_ENUM(Record) LV_DEFINE_FORWARD
#define LV_DEFINE_TOTALS(Record) LV_DEFINE_FORWARD
// The same list also produced the slots and the binding in Open, so an added row gains all three
// together; a row of kind OWN still needs its member written by hand.
LV2_ANALYSER_EXPORTS(LV_DEFINE_MEMBER)
#undef LV_DEFINE_MEMBER
