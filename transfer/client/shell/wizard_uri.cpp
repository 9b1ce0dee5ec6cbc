#include "transfer/client/shell/wizard_uri.h"

#include <iterator>

#include "core/kt_string.h"
#include "core/kt_uri.h"

namespace tarvex {
namespace wizard_uri {

struct ProtocolRow {
    WizardProtocol protocol;
    const char16_t* scheme;
    const char16_t* default_port;
    bool anonymous = false;
    bool login_optional = false;
};

constexpr ProtocolRow kProtocols[] = {
    {.protocol = WizardProtocol::Ftp, .scheme = u"FTP", .default_port = u"21", .anonymous = true},
    {.protocol = WizardProtocol::Ftps,
     .scheme = u"FTPS",
     .default_port = u"990",
     .anonymous = true},
    {.protocol = WizardProtocol::Http,
     .scheme = u"HTTP",
     .default_port = u"80",
     .login_optional = true},
    {.protocol = WizardProtocol::Https,
     .scheme = u"HTTPS",
     .default_port = u"443",
     .login_optional = true},
    {.protocol = WizardProtocol::Sftp, .scheme = u"SFTP", .default_port = u"22"},
};

const ProtocolRow& RowOf(WizardProtocol protocol) {
    for (const ProtocolRow& row : kProtocols)
        if (row.protocol == protocol) return row;
    return kProtocols[0];
}

}  // namespace wizard_uri

const char16_t* WizardScheme(WizardProtocol protocol) {
    return wizard_uri::RowOf(protocol).scheme;
}

int WizardProtocolCount() {
    return static_cast<int>(std::size(wizard_uri::kProtocols));
}

bool WizardOffersAnonymous(WizardProtocol protocol) {
    return wizard_uri::RowOf(protocol).anonymous;
}

bool WizardLoginOptional(WizardProtocol protocol) {
    return wizard_uri::RowOf(protocol).login_optional;
}

const char16_t* WizardDefaultPort(WizardProtocol protocol) {
    return wizard_uri::RowOf(protocol).default_port;
}

std::u16string WizardUri(std::u16string_view address, WizardProtocol protocol,
                         std::u16string_view port_text, bool with_login) {
    const wizard_uri::ProtocolRow& row = wizard_uri::RowOf(protocol);
    KT_String scheme;
    KT_String host;
    KT_String path;
    KT_String port;
    KT_String user;
    KT_String password;
    KT_UriMan::split_uri(KT_String(address), scheme, host, path, &port, &user, &password);
    if (scheme.empty()) scheme = row.scheme;
    if (port.empty()) {
        const KT_String typed = KT_String(port_text).trim();
        if (typed.view() != std::u16string_view(row.default_port)) port = typed;
    }
    const KT_String uri = KT_UriMan::build_uri(
        scheme, host, path, &port, with_login ? &user : nullptr, with_login ? &password : nullptr);
    return std::u16string(uri.view());
}

}  // namespace tarvex
