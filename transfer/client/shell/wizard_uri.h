// The address the connection wizard builds from its server page: the typed address, the chosen
// protocol and the port text.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// Protocols of the wizard's list, in its order, with their default ports.
enum class WizardProtocol { Ftp = 0, Ftps = 1, Http = 2, Https = 3, Sftp = 4 };

// How many protocols the list has (its rows, in the enumeration's order).
[[nodiscard]] int WizardProtocolCount();
// The protocol's word ("FTP", ...) and its default port as text ("21", ...).
[[nodiscard]] const char16_t* WizardScheme(WizardProtocol protocol);
[[nodiscard]] const char16_t* WizardDefaultPort(WizardProtocol protocol);
// What the login page asks of the protocol: whether it offers an anonymous login (FTP, FTPS) and
// whether a data source may go without any login (HTTP, HTTPS).
[[nodiscard]] bool WizardOffersAnonymous(WizardProtocol protocol);
[[nodiscard]] bool WizardLoginOptional(WizardProtocol protocol);

// The address split into its parts; an empty scheme takes the protocol's word ("FTP", "FTPS",
// "HTTP", "HTTPS", "SFTP"); an address without port takes the port text (trimmed) unless it is
// the protocol's default. User and password of the address are kept only with_login.
[[nodiscard]] std::u16string WizardUri(std::u16string_view address, WizardProtocol protocol,
                                       std::u16string_view port_text, bool with_login);

}  // namespace tarvex
