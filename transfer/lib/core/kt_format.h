// The library's printf-style formatter over UTF-16 text.
//
// Format texts follow the platform's wide printf rules that the library was written against:
// "%s" takes UTF-16 text (a `const char16_t*`, a `KT_String` or a `std::u16string`), never 8-bit
// text; an 8-bit `const char*` argument is converted from the current locale's code page. The
// arguments are captured with their types, so a conversion never reads a value of the wrong type:
// a mismatch is converted (a real given to "%d" is truncated, text given to "%d" prints 0) and a
// missing argument prints nothing. Supported: flags "-+ 0#", width and precision (also "*"),
// the length modifiers hh h l ll L q j z t I I32 I64 w, and the conversions d i u o x X c C s S
// e E f F g G a A p and "%%". "%n" is ignored.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/kt_export.h"

struct KT_FmtArg {
    enum class Kind { Int, UInt, Real, Str16, Str8, Ptr };

    Kind kind;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char16_t* s16;
        const char* s8;
        const void* p;
    };

    template <class I>
    requires(std::is_integral_v<I>&& std::is_signed_v<I> && !std::is_same_v<I, char>) KT_FmtArg(I v)
        : kind(Kind::Int), i(v) {}
    template <class I>
    requires(std::is_integral_v<I>&& std::is_unsigned_v<I> && !std::is_same_v<I, bool>)
        KT_FmtArg(I v)
        : kind(Kind::UInt), u(v) {}
    KT_FmtArg(char v) : kind(Kind::Int), i(v) {}
    KT_FmtArg(bool v) : kind(Kind::Int), i(v ? 1 : 0) {}
    template <class E>
    requires std::is_enum_v<E> KT_FmtArg(E v)
        : KT_FmtArg(static_cast<std::underlying_type_t<E>>(v)) {}
    KT_FmtArg(double v) : kind(Kind::Real), d(v) {}
    KT_FmtArg(float v) : kind(Kind::Real), d(v) {}
    KT_FmtArg(long double v) : kind(Kind::Real), d(static_cast<double>(v)) {}
    KT_FmtArg(const char16_t* v) : kind(Kind::Str16), s16(v) {}
    KT_FmtArg(char16_t* v) : kind(Kind::Str16), s16(v) {}
    KT_FmtArg(const char* v) : kind(Kind::Str8), s8(v) {}
    KT_FmtArg(char* v) : kind(Kind::Str8), s8(v) {}
    KT_FmtArg(std::nullptr_t) : kind(Kind::Ptr), p(nullptr) {}
    KT_FmtArg(const void* v) : kind(Kind::Ptr), p(v) {}
    // Text objects that hand out their UTF-16 units (KT_String, std::u16string); the object must
    // outlive the formatting call, which a temporary argument does.
    template <class S>
    requires requires(const S& s) {
        { s.data() } -> std::convertible_to<const char16_t*>;
    }
    KT_FmtArg(const S& s) : kind(Kind::Str16), s16(s.data()) {}
};

// Formats into a std::u16string; the empty text when memory ran out.
KT_API std::u16string kt_vformat(const char16_t* format, const KT_FmtArg* args,
                                 std::size_t count) noexcept;

template <class... A>
std::u16string kt_format(const char16_t* format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return kt_vformat(format, nullptr, 0);
    } else {
        const KT_FmtArg list[] = {KT_FmtArg(args)...};
        return kt_vformat(format, list, sizeof...(A));
    }
}
