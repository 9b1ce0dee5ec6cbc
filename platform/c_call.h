// The boundary of every exported C function: nothing thrown inside a library may cross into a C
// caller. Each export runs its body through c_call, which answers the body's result, or, when
// the body throws, reports what was thrown through the library's report hook (caption: the
// export's name) and answers the export's failure value.
#pragma once

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

// Reports an exception that reached an export; never throws.
void report_exception(const char* export_name, const char* what) noexcept;

// A text argument of an export: its bytes up to the NUL; empty for null.
[[nodiscard]] inline std::string_view c_text(const char* text) noexcept {
    return text == nullptr ? std::string_view{} : std::string_view(text);
}

// Runs body(); returns its result, or fallback when it throws.
template <class Result, class Body>
[[nodiscard]] Result c_call(const char* export_name, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        report_exception(export_name, e.what());
    } catch (...) {
        report_exception(export_name, "an exception of an unknown type");
    }
    return fallback;
}

// The same for an export without a result.
template <class Body>
void c_call(const char* export_name, Body&& body) noexcept {
    static_assert(std::is_void_v<decltype(body())>);
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& e) {
        report_exception(export_name, e.what());
    } catch (...) {
        report_exception(export_name, "an exception of an unknown type");
    }
}

}  // namespace platform
