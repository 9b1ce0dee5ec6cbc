// The connection wizard's protocols (the library's server protocols with their schemes) and the
// address it builds from its server page: the typed address, the chosen protocol and the port text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/kt_string.h"

struct KT_Protocol;

namespace tarvex {

// One protocol of the wizard's list: a protocol of the library's table that a user makes data
// sources of (KT_PROTO_CAP_SERVER) with its plain or its secured scheme, in the table's order
// (FTP, FTPS, HTTP, HTTPS, SFTP); the list's place of each is its button's id.
struct WizardProtocol {
    const KT_Protocol* protocol = nullptr;
    bool secured = false;
    friend bool operator==(const WizardProtocol&, const WizardProtocol&) = default;
};

// How many protocols the list has, the one at a place (the first for a place outside the list)
// and the place of one (-1 for none).
[[nodiscard]] int WizardProtocolCount();
[[nodiscard]] WizardProtocol WizardProtocolAt(int index);
[[nodiscard]] int WizardProtocolIndex(const WizardProtocol& protocol);
// The protocol of a scheme word (case ignored); nullopt for an empty or unknown word.
[[nodiscard]] std::optional<WizardProtocol> WizardProtocolOf(const KT_String& scheme);
// The protocol's word ("FTPS", ...) and its default port as text ("990", ...).
[[nodiscard]] std::u16string WizardScheme(const WizardProtocol& protocol);
[[nodiscard]] std::u16string WizardDefaultPort(const WizardProtocol& protocol);
// What the login page asks of the protocol: whether it offers an anonymous login (FTP, FTPS) and
// whether a data source may go without any login (HTTP, HTTPS).
[[nodiscard]] bool WizardOffersAnonymous(const WizardProtocol& protocol);
[[nodiscard]] bool WizardLoginOptional(const WizardProtocol& protocol);

// The address split into its parts; an empty scheme takes the protocol's word ("FTP", "FTPS",
// "HTTP", "HTTPS", "SFTP"); an address without port takes the port text (trimmed) unless it is
// the protocol's default. User and password of the address are kept only with_login.
[[nodiscard]] std::u16string WizardUri(std::u16string_view address, const WizardProtocol& protocol,
                                       std::u16string_view port_text, bool with_login);

}  // namespace tarvex
