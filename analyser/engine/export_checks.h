// Compile-time checks that the list of exports (lv2dll_exports.def) and the field lists of the
// records (lv2dll_rows.def) say what the engine's public headers declare: each row's export
// exists with exactly the C signature its kinds stand for, and each record holds exactly the
// listed fields, in that order, of the listed kinds. A header and a list that drift apart stop
// the build of the binding (and of its tests, which include this too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "analyser/common/engine_exports.h"
#include "lv2dll.h"

namespace engine_checks {

// ---- Exports
// --------------------------------------------------------------------------------------

template <typename... P>
struct Params {};
template <typename R>
struct Plain {};
template <typename Record>
struct Next {};
template <typename Record>
struct Enum {};
template <typename Record>
struct Totals {};
struct Item {};
struct NextText {};
struct Own {};

// The C function type a row stands for; void for OWN (whose shape the binding writes out).
template <typename Result, typename P>
struct Expected;
template <typename R, typename... P>
struct Expected<Plain<R>, Params<P...>> {
    using type = R (*)(P...) noexcept;
};
template <typename Record, typename... P>
struct Expected<Next<Record>, Params<P...>> {
    using type = Record* (*)(Record*, P..., std::int32_t*) noexcept;
};
template <typename Record, typename... P>
struct Expected<Enum<Record>, Params<P...>> {
    using type = void (*)(Record*, P..., std::int32_t*) noexcept;
};
template <typename Record, typename... P>
struct Expected<Totals<Record>, Params<P...>> {
    using type = Record* (*)(Record*, P...) noexcept;
};
template <typename... P>
struct Expected<Item, Params<P...>> {
    using type = Lv2Currency (*)(P..., std::int32_t*) noexcept;
};
template <typename... P>
struct Expected<NextText, Params<P...>> {
    using type = BSTR (*)(P..., std::int32_t*) noexcept;
};
template <typename... P>
struct Expected<Own, Params<P...>> {
    using type = void;
};

template <typename Declared, typename Result, typename P>
inline constexpr bool kSignatureMatches =
    std::is_void_v<typename Expected<Result, P>::type> ||
    std::is_same_v<Declared, typename Expected<Result, P>::type>;

#define LV_C_PARAM_I32 std::int32_t
#define LV_C_PARAM_I64 std::int64_t
#define LV_C_PARAM_F32 float
#define LV_C_PARAM_TIME std::int64_t
#define LV_C_PARAM_TEXT const char*
#define LV_C_PARAM_BYTES const char*
#define LV_C_PARAM_OPT_TEXT const char*
#define LV_C_PARAM_ENGINE Lv2SearchEngineHandle*
#define LV_C_PARAM_TM_OUT Lv2Tm*
#define LV_C_PARAM(kind, name) LV_C_PARAM_##kind

#define LV_C_RESULT_I32 Plain<std::int32_t>
#define LV_C_RESULT_TIME Plain<std::int64_t>
#define LV_C_RESULT_CUR Plain<Lv2Currency>
#define LV_C_RESULT_BOOL Plain<std::intptr_t>
#define LV_C_RESULT_ENGINE Plain<Lv2SearchEngineHandle*>
#define LV_C_RESULT_TEXT Plain<BSTR>
#define LV_C_RESULT_NEXT(Record) Next<Record>
#define LV_C_RESULT_ENUM(Record) Enum<Record>
#define LV_C_RESULT_TOTALS(Record) Totals<Record>
#define LV_C_RESULT_ITEM Item
#define LV_C_RESULT_NEXT_TEXT NextText
#define LV_C_RESULT_OWN(Type) Own

#define LV_CHECK_EXPORT(result, name, ...)                                         \
    static_assert(kSignatureMatches<decltype(&::name), LV_C_RESULT_##result,       \
                                    Params<LV_MAP_LIST(LV_C_PARAM, __VA_ARGS__)>>, \
                  "the row of " #name " differs from its declaration in lv2dll.h");
LV2_ANALYSER_EXPORTS(LV_CHECK_EXPORT)
#undef LV_CHECK_EXPORT

// ---- Records
// --------------------------------------------------------------------------------------

#define LV_C_FIELD_TEXT BSTR
#define LV_C_FIELD_COUNT Lv2Currency
#define LV_C_FIELD_NUMBER std::int32_t
#define LV_C_FIELD_TIME std::int64_t
#define LV_C_FIELD_RESERVED std::int32_t

// A field's offset and size, in the list's order.
struct Field {
    std::size_t offset;
    std::size_t size;
};

// The fields follow each other as the record's layout puts them: packed (no gap at all) or
// natural (each at the next multiple of its own size), and nothing follows the last but padding
// to the record's alignment.
template <std::size_t N>
constexpr bool LaidOutInOrder(const Field (&fields)[N], std::size_t record_size,
                              std::size_t alignment) {
    const auto aligned = [](std::size_t at, std::size_t to) { return (at + to - 1) / to * to; };
    bool packed = true;
    bool natural = true;
    std::size_t packed_end = 0;
    std::size_t natural_end = 0;
    for (const Field& field : fields) {
        packed = packed && field.offset == packed_end;
        natural = natural && field.offset == aligned(natural_end, field.size);
        packed_end = field.offset + field.size;
        natural_end = field.offset + field.size;
    }
    if (packed && record_size == packed_end) return true;
    return natural && record_size == aligned(natural_end, alignment);
}

#define LV_FIELD_LAYOUT(field, kind) Field{offsetof(Record, field), sizeof(LV_C_FIELD_##kind)},
#define LV_FIELD_TYPE(field, kind)                                            \
    static_assert(std::is_same_v<decltype(Record::field), LV_C_FIELD_##kind>, \
                  "a field's kind differs from its type in the record: " #field);
#define LV_CHECK_RECORD(RecordName)                                                          \
    namespace check_##RecordName {                                                           \
        using Record = ::RecordName;                                                         \
        LV2_FIELDS_##RecordName(LV_FIELD_TYPE) inline constexpr Field kFields[] = {          \
            LV2_FIELDS_##RecordName(LV_FIELD_LAYOUT)};                                       \
        static_assert(LaidOutInOrder(kFields, sizeof(Record), alignof(Record)),              \
                      "the field list of " #RecordName " misses, adds or reorders a field"); \
    }
LV2_ROW_RECORDS(LV_CHECK_RECORD)
#undef LV_CHECK_RECORD
#undef LV_FIELD_TYPE
#undef LV_FIELD_LAYOUT

}  // namespace engine_checks
