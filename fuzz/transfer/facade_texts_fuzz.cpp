// The facade's readers of stored and downloaded text, over any input (read as UTF-16 units; the
// first unit picks the reader): the bookmark list of a data source (what it reads it writes back
// unchanged) and the version line of the update definition (a version read prints and reads
// back as itself).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "facade/kt_auto_updt.h"
#include "model/kt_bookmark.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    if (units.empty()) return 0;
    const char16_t kind = units[0];
    const KT_String text{std::u16string_view(units).substr(1)};
    if (kind % 2 == 0) {
        KT_BookmarkMan read;
        (void)read.init(text);
        KT_BookmarkMan again;
        if (!again.init(read.as_str()) || !(again == read)) std::abort();
        for (const KT_Bookmark& b : read.list())
            if (!b.valid()) std::abort();
        return 0;
    }
    std::uint64_t version = 0;
    if (!KT_AutoUpdtMan::parse_version(text, version)) return 0;
    KT_String printed;
    printed.format(u"%u.%u.%u.%u", static_cast<unsigned>(version >> 48),
                   static_cast<unsigned>(version >> 32 & 0xFFFF),
                   static_cast<unsigned>(version >> 16 & 0xFFFF),
                   static_cast<unsigned>(version & 0xFFFF));
    std::uint64_t back = 0;
    if (!KT_AutoUpdtMan::parse_version(printed, back) || back != version) std::abort();
    return 0;
}
