/*
 * Builds the wizard's protocol rows from the library's protocol table and turns the server page's
 * input into one address. The rows are shared by the lookups here: a place, a scheme word and a
 * WizardProtocol are matched by walking the same list. Name and port come from the scheme that a
 * row's secured flag selects. WizardUri splits the typed address, fills its gaps from the protocol
 * and the port text, and joins the parts again.
 */
#include "transfer/client/shell/wizard_uri.h"

#include <vector>

#include "core/kt_uri.h"
#include "model/kt_protocol.h"

namespace tarvex {
namespace wizard_uri {

// The list: each server protocol's plain scheme, then its secured one when it has one of its own.
const std::vector<WizardProtocol>& List() {
    // Built on the first call and unchanged afterwards, so a row's place stays the same for the
    // whole run.
    static const std::vector<WizardProtocol> list = [] {
        std::vector<WizardProtocol> rows;
        // Taken by reference because each row stores the entry's address; the address of a loop
        // copy would dangle.
        for (const KT_Protocol& protocol : KT_Protocols::all()) {
            if (!protocol.can(KT_PROTO_CAP_SERVER)) continue;
            rows.push_back({.protocol = &protocol, .secured = false});
            if (protocol.secure.name != nullptr)
                rows.push_back({.protocol = &protocol, .secured = true});
        }
        return rows;
    }();
    return list;
}

const KT_ProtocolScheme& SchemeOf(const WizardProtocol& protocol) {
    return protocol.secured ? protocol.protocol->secure : protocol.protocol->plain;
}

}  // namespace wizard_uri

int WizardProtocolCount() {
    return static_cast<int>(wizard_uri::List().size());
}

WizardProtocol WizardProtocolAt(int index) {
    const std::vector<WizardProtocol>& list = wizard_uri::List();
    // front() needs at least one row, so the table must hold a protocol with the server
    // capability.
    return index >= 0 && index < static_cast<int>(list.size())
               ? list[static_cast<std::size_t>(index)]
               : list.front();
}

int WizardProtocolIndex(const WizardProtocol& protocol) {
    const std::vector<WizardProtocol>& list = wizard_uri::List();
    // Rows are equal when they point at the same table entry and have the same secured flag; names
    // are not compared.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == protocol) return static_cast<int>(i);
    return -1;
}

std::optional<WizardProtocol> WizardProtocolOf(const KT_String& scheme) {
    for (const WizardProtocol& protocol : wizard_uri::List()) {
        if (scheme.compare(KT_String(wizard_uri::SchemeOf(protocol).name), false) == 0)
            return protocol;
    }
    return std::nullopt;
}

std::u16string WizardScheme(const WizardProtocol& protocol) {
    return wizard_uri::SchemeOf(protocol).name;
}

std::u16string WizardDefaultPort(const WizardProtocol& protocol) {
    const std::string port = std::to_string(wizard_uri::SchemeOf(protocol).port);
    return {port.begin(), port.end()};
}

bool WizardOffersAnonymous(const WizardProtocol& protocol) {
    return protocol.protocol->can(KT_PROTO_CAP_ANONYMOUS);
}

bool WizardLoginOptional(const WizardProtocol& protocol) {
    return protocol.protocol->can(KT_PROTO_CAP_LOGIN_OPTIONAL);
}

std::u16string WizardUri(std::u16string_view address, const WizardProtocol& protocol,
                         std::u16string_view port_text, bool with_login) {
    KT_String scheme;
    KT_String host;
    KT_String path;
    KT_String port;
    KT_String user;
    KT_String password;
    KT_UriMan::split_uri(KT_String(address), scheme, host, path, &port, &user, &password);
    if (scheme.empty()) scheme = KT_String(WizardScheme(protocol));
    if (port.empty()) {
        const KT_String typed = KT_String(port_text).trim();
        // An empty text also differs from the default, but then port just stays empty.
        if (typed.view() != std::u16string_view(WizardDefaultPort(protocol))) port = typed;
    }
    const KT_String uri = KT_UriMan::build_uri(
        scheme, host, path, &port, with_login ? &user : nullptr, with_login ? &password : nullptr);
    return std::u16string(uri.view());
}

}  // namespace tarvex
