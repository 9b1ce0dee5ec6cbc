// The update check's reader of a downloaded definition file, over any bytes (the first byte sets
// the running version's first part): a newer version is reported only above the running one,
// with a release page on the configured host over https (an address without blanks) and notes that
// hold text besides blanks and no control characters other than tab and line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "facade/kt_auto_updt.h"

namespace {

bool page_on_host(const KT_String& uri) {
    const std::u16string_view v = uri.view();
    for (const char16_t c : v)
        if (c <= 0x20 || c == 0x7F) return false;
    constexpr std::u16string_view kStart = u"https://updates.example";
    if (v.size() < kStart.size()) return false;
    if (KT_String(v.substr(0, kStart.size())).compare(KT_String(kStart), false) != 0) return false;
    const std::u16string_view rest = v.substr(kStart.size());
    return rest.empty() || rest.front() == u'/' || rest.front() == u'?' || rest.front() == u'#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint64_t current = static_cast<std::uint64_t>(data[0]) << 48;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    KT_AutoUpdtMan man;
    man.set_host(KT_String(u"updates.example"));
    KT_String uri;
    KT_String text;
    std::uint64_t version = 0;
    man.read_def(bytes, current, uri, text, version);
    if (version == 0) return 0;
    if (version <= current) std::abort();
    if (!page_on_host(uri)) std::abort();
    if (text.trim(3, u" \t\r\n").empty()) std::abort();
    for (const char16_t c : text.view()) {
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
        if (control && c != u'\t' && c != u'\r' && c != u'\n') std::abort();
    }
    return 0;
}
