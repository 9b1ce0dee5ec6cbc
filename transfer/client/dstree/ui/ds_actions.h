// The application's data-source actions behind quick connect and the two wizards: the data
// source for an address (an existing one of the same kind, server and user, else a new one filed
// in its protocol group), the network settings written into the root group's options, and the
// commands that run the dialogs and then do the rest.
#pragma once

#include <functional>

#include "core/kt_string.h"

class KT_DsTreeNode;
class KT_Tvx;
class QWidget;

namespace tarvex {

class AppCommands;
class CWizNet;
struct NetSetup;

// What quick connect and the connection wizard ask for.
struct DsAddressRequest {
    KT_String uri;  // FTP is the protocol of an address without one
    KT_String user;
    KT_String pass;
    bool anonymous = false;  // FTP only: no login is stored
    bool temporary = false;
    KT_String name;  // empty: named after the server
    KT_String comment;
};

// The data source of the address; a new one is selected in the data-source window. Null for an
// address of no remote kind or when the tree refused the new data source.
KT_DsTreeNode* FindOrCreateDs(KT_Tvx& tvx, const DsAddressRequest& request);

// Writes the proxy (none for a direct connection) and the speed limits into the options of the
// root group; false when the tree refused the change.
bool ApplyNetSetup(KT_Tvx& tvx, const NetSetup& setup);

// Opens a data source; empty: in the application's browse window.
using DsOpenHook = std::function<bool(KT_DsTreeNode* node)>;

// The commands: each runs its dialog modally and, when it ends with OK or Finish, carries the
// result out. False when the dialog was cancelled or the result could not be carried out.
bool RunQuickConnect(KT_Tvx& tvx, QWidget* parent, const DsOpenHook& open);
bool RunConnectWizard(KT_Tvx& tvx, QWidget* parent, const DsOpenHook& open);
// `with_last_page`: the wizard ends by offering the connection wizard, run when accepted.
bool RunNetworkWizard(KT_Tvx& tvx, QWidget* parent, bool with_last_page, const DsOpenHook& open);

// The network wizard of the first start, with the connection wizard offered at its end: open
// beside the other windows (nothing waits for it, so a start's own command line and the lines of
// other programs run meanwhile); it carries its result out after Finish and deletes itself when
// closed.
CWizNet* OpenNetworkWizard(KT_Tvx& tvx, QWidget* parent, DsOpenHook open);

// Fills the application's commands "Connect to a server" and "Network setup" with the wizards.
void InstallDsWizardCommands(AppCommands& commands, KT_Tvx& tvx, QWidget* parent, DsOpenHook open);

}  // namespace tarvex
