// AppLinks: the maker's addresses the Links and Help menus and the support request open. Each is
// a per-user setting under the product key; unset, the web pages are the maker's web address
// (ClsSettings::MakerWebAddress, by default the installed help's contents page), the
// documentation is the installed help, and the support address is the maker's support mailbox.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace AppLinks {

enum class Link {
    ProductHome,     // Links 1
    Documentation,   // Links 2, Help > Online Documentation
    Support,         // Links 3, the support request's web link
    Sales,           // Links 4
    MakerHome,       // Links 5
    TransferClient,  // the transfer client's page
    SupportEmail,    // the support request's mailbox (an address, not a link)
};

struct LinkSetting {
    Link link;
    std::string_view value_name;
};
inline constexpr std::array<LinkSetting, 7> kLinkSettings{{
    {Link::ProductHome, "LinkProductHome"},
    {Link::Documentation, "LinkDocumentation"},
    {Link::Support, "LinkSupport"},
    {Link::Sales, "LinkSales"},
    {Link::MakerHome, "LinkMakerHome"},
    {Link::TransferClient, "LinkTransferClient"},
    {Link::SupportEmail, "SupportEmail"},
}};
inline constexpr std::string_view kDefaultSupportEmail = "support@logvane.example";

// The setting (trimmed), else its default.
[[nodiscard]] std::string Address(Link link);
// Stores address (trimmed); "" goes back to the default.
void SetAddress(Link link, std::string_view address);

}  // namespace AppLinks
