// KT_UriMan: static operations on URI texts: splitting into scheme, user, password, host, port and
// path and building back, percent-encoding, default ports, comparison for the same server, and a
// few classifications. Besides the ordinary schemes it knows the client's own, "TARVEX", whose
// address part is a data source's tree path ("Group|Site|") followed by a path inside it.
//
// Nothing here fails: malformed input gives partial results (a port text with a letter stays in
// the host).
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_UriMan {
public:
    // The client's own scheme.
    static constexpr const char16_t* kSchemeTarvex = u"TARVEX";

    // Loads the page suffix list (comma-separated name endings) from the file of that name in
    // the per-user data folder; false when it cannot be read (the list is then empty).
    static bool init(const KT_String& file_name);
    static void set_exts_html(const KT_String& list);

    // HTTP 80, HTTPS 443 -> HTTP; FTP 21, FTPS 990 -> FTP; SFTP 22 (case ignored): the scheme
    // becomes the plain one and the port the default. Other schemes are left as they are.
    static void conv_prot(KT_String& scheme, std::uint16_t& port);

    // Unsafe and reserved characters as "%XX"; characters from 128 on as the escaped bytes of
    // their UTF-8 form, each UTF-16 unit by itself. "/" is kept, "%" escaped again.
    static KT_String url_encode(const KT_String& text);
    // "%XX" escapes (UTF-8 sequences joined into one character); "+" is a blank with the flag.
    // An escape that is not two hex digits is copied as it stands.
    static KT_String url_decode(const KT_String& text, bool plus_is_blank);

    // Splits an address. Outputs that are null are not written; `scheme` is only written when
    // the text has one. `has_user` tells whether an "@" introduced user information.
    static void split_uri(const KT_String& uri, KT_String& scheme, KT_String& host, KT_String& path,
                          KT_String* port = nullptr, KT_String* user = nullptr,
                          KT_String* pass = nullptr, bool* has_user = nullptr);
    static KT_String build_uri(const KT_String& scheme, const KT_String& host,
                               const KT_String& path, const KT_String* port = nullptr,
                               const KT_String* user = nullptr, const KT_String* pass = nullptr);

    // Whether "host:port" carries a decimal port (a bracketed IPv6 address alone has none).
    static bool cont_port(const KT_String& host, KT_String* port = nullptr,
                          KT_String* host_out = nullptr);
    // Appends ":port" to a host text without a port, unless the port is 0.
    static void set_def_port(KT_String& host, std::uint16_t port);

    // Same scheme (after conv_prot, the default filling an empty one), host (case ignored),
    // path, port, and user when both name one.
    static bool cmp_uri(const KT_String& a, const KT_String& b, const KT_String& def_scheme);

    static bool is_dir(const KT_String& uri);
    // No "." at all, or an ending of the page suffix list (case ignored).
    static bool is_html(const KT_String& uri);
    // Not a URI (no "://"); `absolute` tells whether it starts with "/".
    static bool is_path(const KT_String& text, bool* absolute = nullptr);
    // A Windows drive path: a letter, ":" and "\".
    static bool is_local_path(const KT_String& text);
};
