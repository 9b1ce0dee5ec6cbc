// The engine's exports as the analyser calls them, made from the one list of exports
// (engine/include/lv2dll_exports.def): what each parameter and result kind of the list is on the
// analyser's side, and the macros that expand a row of the list into a member's result type,
// parameter list and call record. IEngine declares its members with them, the fallbacks and the
// bound library define theirs with them, so a member added to the list is added everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/engine_rows.h"
#include "lv2dll_exports.def"

// A search engine made by SearchEngines_Add, valid until the run ends; None for null.
enum class SearchEngineHandle : std::uintptr_t { None = 0 };

// ---- Mapping a macro over the parameters of a row (up to six)
// ------------------------------------

#define LV_MAP_PICK(_1, _2, _3, _4, _5, _6, NAME, ...) NAME
// M applied to each (KIND, name) pair, separated by commas.
#define LV_MAP_LIST(M, ...)                                                                     \
    __VA_OPT__(LV_MAP_PICK(__VA_ARGS__, LV_MAP_LIST6, LV_MAP_LIST5, LV_MAP_LIST4, LV_MAP_LIST3, \
                           LV_MAP_LIST2, LV_MAP_LIST1)(M, __VA_ARGS__))
#define LV_MAP_LIST1(M, a) M a
#define LV_MAP_LIST2(M, a, ...) M a, LV_MAP_LIST1(M, __VA_ARGS__)
#define LV_MAP_LIST3(M, a, ...) M a, LV_MAP_LIST2(M, __VA_ARGS__)
#define LV_MAP_LIST4(M, a, ...) M a, LV_MAP_LIST3(M, __VA_ARGS__)
#define LV_MAP_LIST5(M, a, ...) M a, LV_MAP_LIST4(M, __VA_ARGS__)
#define LV_MAP_LIST6(M, a, ...) M a, LV_MAP_LIST5(M, __VA_ARGS__)
// M applied to each pair, one after the other (M supplies its own separators).
#define LV_MAP_SEQ(M, ...)                                                                  \
    __VA_OPT__(LV_MAP_PICK(__VA_ARGS__, LV_MAP_SEQ6, LV_MAP_SEQ5, LV_MAP_SEQ4, LV_MAP_SEQ3, \
                           LV_MAP_SEQ2, LV_MAP_SEQ1)(M, __VA_ARGS__))
#define LV_MAP_SEQ1(M, a) M a
#define LV_MAP_SEQ2(M, a, ...) M a LV_MAP_SEQ1(M, __VA_ARGS__)
#define LV_MAP_SEQ3(M, a, ...) M a LV_MAP_SEQ2(M, __VA_ARGS__)
#define LV_MAP_SEQ4(M, a, ...) M a LV_MAP_SEQ3(M, __VA_ARGS__)
#define LV_MAP_SEQ5(M, a, ...) M a LV_MAP_SEQ4(M, __VA_ARGS__)
#define LV_MAP_SEQ6(M, a, ...) M a LV_MAP_SEQ5(M, __VA_ARGS__)

// ---- Parameter kinds
// ------------------------------------------------------------------------------

#define LV_PARAM_TYPE_I32 std::int32_t
#define LV_PARAM_TYPE_I64 std::int64_t
#define LV_PARAM_TYPE_F32 float
#define LV_PARAM_TYPE_TIME EngineTime
#define LV_PARAM_TYPE_TEXT std::string_view
#define LV_PARAM_TYPE_BYTES std::string_view
#define LV_PARAM_TYPE_OPT_TEXT std::optional<std::string_view>
#define LV_PARAM_TYPE_ENGINE SearchEngineHandle
#define LV_PARAM_TYPE_TM_OUT BrokenDownTime&

// A member's parameter list.
#define LV_ENGINE_PARAM(kind, name) LV_PARAM_TYPE_##kind name
#define LV_ENGINE_PARAMS(...) LV_MAP_LIST(LV_ENGINE_PARAM, __VA_ARGS__)

// The arguments a call record shows, each after a comma: every parameter that goes in (a filled
// record is no argument).
#define LV_CALL_ARG_I32(name) , name
#define LV_CALL_ARG_I64(name) , name
#define LV_CALL_ARG_F32(name) , name
#define LV_CALL_ARG_TIME(name) , name
#define LV_CALL_ARG_TEXT(name) , name
#define LV_CALL_ARG_BYTES(name) , name
#define LV_CALL_ARG_OPT_TEXT(name) , name
#define LV_CALL_ARG_ENGINE(name) , name
#define LV_CALL_ARG_TM_OUT(name)
#define LV_CALL_ARG(kind, name) LV_CALL_ARG_##kind(name)
#define LV_CALL_ARGS(...) LV_MAP_SEQ(LV_CALL_ARG, __VA_ARGS__)

// ---- Result kinds
// ---------------------------------------------------------------------------------

#define LV_RESULT_TYPE_I32 std::int32_t
#define LV_RESULT_TYPE_TIME EngineTime
#define LV_RESULT_TYPE_CUR Currency
#define LV_RESULT_TYPE_BOOL bool
#define LV_RESULT_TYPE_ENGINE SearchEngineHandle
#define LV_RESULT_TYPE_TEXT std::string
#define LV_RESULT_TYPE_NEXT(Record) std::optional<EngineRow<Record>>
#define LV_RESULT_TYPE_ENUM(Record) std::optional<EngineRow<Record>>
#define LV_RESULT_TYPE_TOTALS(Record) EngineRow<Record>
#define LV_RESULT_TYPE_ITEM std::optional<Currency>
#define LV_RESULT_TYPE_NEXT_TEXT std::optional<std::string>
#define LV_RESULT_TYPE_OWN(Type) Type
#define LV_ENGINE_RESULT(result) LV_RESULT_TYPE_##result
