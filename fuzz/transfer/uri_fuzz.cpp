// URI splitting, comparison and percent-coding over any text (the input read as UTF-16 units):
// decoding what was encoded gives the text back, and an address always names the same server as
// itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/kt_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const KT_String text{std::u16string_view(units)};
    KT_String scheme, host, path, port, user, pass;
    bool has_user = false;
    KT_UriMan::split_uri(text, scheme, host, path, &port, &user, &pass, &has_user);
    (void)KT_UriMan::build_uri(scheme, host, path, &port, &user, &pass);
    (void)KT_UriMan::url_decode(text, true);
    if (!(KT_UriMan::url_decode(KT_UriMan::url_encode(text), false) == text)) std::abort();
    if (!KT_UriMan::cmp_uri(text, text, KT_String(u"http"))) std::abort();
    (void)KT_UriMan::is_html(text);
    return 0;
}
