/*
 * Reads a login out of a typed server address, writes an edited user or password back into it, and
 * reduces the address to the host. Reading and checking go through Split, which leaves the parsing
 * to KT_UriMan::split_uri. Editing instead finds the login by position with FindLogin, cuts it
 * with RawOf and joins the pieces with Rebuild, so the untouched parts keep their typed spelling.
 * Both readings have to agree on where a login lies, or an edit would change other text than
 * LoginOfAddress returns.
 */
#include "transfer/client/dsprop/ds_server_addr.h"

#include "core/kt_string.h"
#include "core/kt_uri.h"

namespace tarvex {
namespace server_addr {

struct SplitAddress {
    KT_String scheme;
    KT_String host;
    KT_String path;
    KT_String user;
    KT_String password;
    bool has_login = false;
};

SplitAddress Split(std::u16string_view address) {
    SplitAddress out;
    KT_UriMan::split_uri(KT_String(address), out.scheme, out.host, out.path, nullptr, &out.user,
                         &out.password, &out.has_login);
    return out;
}

std::u16string Trimmed(std::u16string_view text) {
    return std::u16string(KT_String(text).trim().view());
}

// Where the login part of a trimmed address lies: [begin, at) with "@" at `at`. The same reading
// as KT_UriMan::split_uri: after "scheme://" when the text has one, the first "@" before the
// first "/".
struct LoginSpan {
    std::size_t begin = 0;
    std::size_t at = 0;
};

std::optional<LoginSpan> FindLogin(std::u16string_view text) {
    std::size_t begin = 0;
    const std::size_t sep = text.find(u"://");
    if (sep != std::u16string_view::npos) {
        const std::u16string_view before = text.substr(0, sep);
        if (before.find_first_of(u"?#") == std::u16string_view::npos) begin = sep + 3;
    }
    const std::size_t at = text.find(u'@', begin);
    if (at == std::u16string_view::npos) return std::nullopt;
    const std::size_t slash = text.find(u'/', begin);
    // An "@" behind the first "/" is part of the path: "host/a@b" has its slash at 4 and its "@"
    // at 6, so it has no login.
    if (slash != std::u16string_view::npos && slash < at) return std::nullopt;
    return LoginSpan{.begin = begin, .at = at};
}

// A login value as it may stand in an address without changing how the address splits.
std::u16string EscapeLoginValue(std::u16string_view value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (const char16_t c : value) {
        // The characters escaped here all lie below 0x80, so two hex digits hold them; ":" (0x3A)
        // becomes "%3A". "%" has to be among them, or a user named "%41" would later decode to
        // "A". Characters above 0x7F are copied unchanged.
        const bool escape = c <= u' ' || c == 0x7F || c == u':' || c == u'@' || c == u'/' ||
                            c == u'%' || c == u'?' || c == u'#';
        if (!escape) {
            out += c;
            continue;
        }
        out += u'%';
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
    }
    return out;
}

// The raw user and password texts of a login span (before decoding), and whether a ":" parts
// them.
struct RawLogin {
    std::u16string_view user;
    std::u16string_view password;
    bool has_colon = false;
};

RawLogin RawOf(std::u16string_view text, const LoginSpan& span) {
    const std::u16string_view info = text.substr(span.begin, span.at - span.begin);
    const std::size_t colon = info.find(u':');
    // Without a colon the whole span is the user. has_colon tells "bob@" from "bob:@", as the
    // password is empty in both.
    if (colon == std::u16string_view::npos) return RawLogin{.user = info, .password = {}};
    return RawLogin{
        .user = info.substr(0, colon), .password = info.substr(colon + 1), .has_colon = true};
}

// Takes user and password as they are to stand in the address, so a new value is escaped before
// the call and a kept one is passed raw. The tail copied from span.at begins with the "@" itself.
std::u16string Rebuild(std::u16string_view text, const LoginSpan& span, std::u16string_view user,
                       std::u16string_view password, bool with_password) {
    std::u16string out(text.substr(0, span.begin));
    out += user;
    if (with_password) {
        out += u':';
        out += password;
    }
    out += text.substr(span.at);
    return out;
}

}  // namespace server_addr

AddressLogin LoginOfAddress(std::u16string_view address) {
    const server_addr::SplitAddress split = server_addr::Split(address);
    if (!split.has_login) return {};
    return AddressLogin{.present = true,
                        .user = std::u16string(split.user.view()),
                        .password = std::u16string(split.password.view())};
}

std::optional<std::u16string> AddressWithUser(std::u16string_view address,
                                              std::u16string_view user) {
    const std::u16string text = server_addr::Trimmed(address);
    const std::optional<server_addr::LoginSpan> span = server_addr::FindLogin(text);
    if (!span) return std::nullopt;
    const server_addr::RawLogin raw = server_addr::RawOf(text, *span);
    // The old password goes back undecoded, as escaping it again would turn its "%" into "%25".
    // has_colon keeps the colon of "bob:@host" and adds none to "bob@host".
    return server_addr::Rebuild(text, *span, server_addr::EscapeLoginValue(user), raw.password,
                                raw.has_colon);
}

std::optional<std::u16string> AddressWithPassword(std::u16string_view address,
                                                  std::u16string_view password) {
    const std::u16string text = server_addr::Trimmed(address);
    const std::optional<server_addr::LoginSpan> span = server_addr::FindLogin(text);
    if (!span) return std::nullopt;
    const server_addr::RawLogin raw = server_addr::RawOf(text, *span);
    // An empty password counts as none, so neither "bob@host" nor "bob:@host" gains one by an
    // edit.
    if (raw.password.empty()) return std::nullopt;
    return server_addr::Rebuild(text, *span, raw.user, server_addr::EscapeLoginValue(password),
                                true);
}

std::u16string StoredServerAddress(std::u16string_view address) {
    return std::u16string(server_addr::Split(address).host.trim().view());
}

const char16_t* CheckServerAddress(std::u16string_view address) {
    if (server_addr::Trimmed(address).empty()) return kMsgInvalidServer;
    const server_addr::SplitAddress split = server_addr::Split(address);
    if (!split.scheme.empty()) return kMsgSchemeNotAllowed;
    // A host with blanks, control characters or a second "@" cannot name a server; storing it
    // would keep part of a login in the data-source file.
    const std::u16string host(split.host.trim().view());
    if (host.empty()) return kMsgInvalidServer;
    for (const char16_t c : host) {
        if (c <= u' ' || c == 0x7F || c == u'@') return kMsgInvalidServer;
    }
    return nullptr;
}

}  // namespace tarvex
