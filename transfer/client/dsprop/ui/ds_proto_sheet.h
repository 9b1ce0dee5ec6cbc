// What the FTP, HTTP and SFTP data-source sheets share: the pages around their own (main page,
// layout, the server page, connections, transfers, overwrite rules, name conversions, ASCII
// mode), the start on the server page and the notice for a data source that requests use; and
// the registration of the three sheets and of the groups' protocol pages; and the built-in part of
// each protocol's group sheet (its proxy record, its own pages before the proxy page).
#pragma once

#include <initializer_list>

#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

namespace tarvex {

struct DsProxyAccess;

// Adds the pages that come before the protocol pages; the sheet's server pages (the server page,
// and the site map of HTTP) follow the layout page.
void AddProtoSheetPages(CDsProp& sheet, const DsSheetArgs& args,
                        std::initializer_list<CDsPropPage*> server_pages);
// After the pages are added: the server page opens first when the caller asks for it, and a
// data source that may not change because requests use it says so (unless switched off).
void FinishProtoSheet(CDsProp& sheet, const DsSheetArgs& args, CDsPropPage* server);

// What a protocol's group sheet has built in after its shared and protocol pages: the pages of
// its own (FTP's anonymous password) and the proxy page over its record.
struct DsGroupSheetRow {
    DsSheetKind kind;
    const DsProxyAccess& (*proxy)();
    // Null: none.
    void (*add_pages)(CDsProp& sheet, const DsSheetArgs& args) = nullptr;
};
// The row of a group sheet kind; null for a kind that is no protocol's group.
[[nodiscard]] const DsGroupSheetRow* DsGroupSheetOf(DsSheetKind kind);

// Registers the FTP, HTTP and SFTP sheets and the protocol pages of their group sheets; with
// false, takes them out of the registry again.
void RegisterDsProtoSheets(bool on = true);

}  // namespace tarvex
