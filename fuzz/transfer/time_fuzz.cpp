// Date texts of listings, HTTP headers and cookies: every form of KT_Time::from_str. The first
// byte picks the form; the rest is the text (UTF-8 bytes carried one per character). A parsed
// value must format without fault.
#include <cstddef>
#include <cstdint>

#include "core/kt_string.h"
#include "core/kt_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto kind = static_cast<KT_STR_TM_CONV>(data[0] % 5);
    KT_String text;
    if (!text.append(reinterpret_cast<const char*>(data + 1), static_cast<std::uint32_t>(size - 1),
                     false))
        return 0;
    KT_Time t;
    if (t.from_str(text, kind)) {
        (void)t.as_str(u"%c");
        (void)t.year();
        (void)t.week_day();
    }
    (void)KT_Time::std_year(text);
    (void)KT_Time::std_month(text);
    return 0;
}
