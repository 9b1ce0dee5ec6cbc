// The data-source operations of the application: editing a node in the property sheet of its
// kind. The sheets register by kind (the protocol sheets and the application options live in
// other folders and register theirs at start-up; the local and group sheets are built in).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "transfer/client/dsprop/ds_prop_rules.h"

class KT_DsTree;
class KT_DsTreeNode;
class KT_Tvx;
class QWidget;

namespace tarvex {

class CDsProp;

// What a sheet is built from.
struct DsSheetArgs {
    QWidget* parent = nullptr;
    // The clone the sheet edits (owned by the caller of the sheet).
    KT_DsTreeNode* clone = nullptr;
    // The original in the live tree (the supplying groups are found from it); null for none.
    const KT_DsTreeNode* tree_node = nullptr;
    const KT_DsTree* tree = nullptr;
    // The tree does not report the node as read-only.
    bool editable = true;
    // Requests use the data source.
    bool in_use = false;
    // Passed unchanged to the FTP, SFTP and HTTP sheets.
    bool sheet_flag = false;
};

using DsSheetFactory = std::function<std::unique_ptr<CDsProp>(const DsSheetArgs&)>;
// Replaces the sheet of a kind (null restores the built-in one, or none).
void RegisterDsSheet(DsSheetKind kind, DsSheetFactory factory);
// The sheet of the clone's kind; null when there is none.
[[nodiscard]] std::unique_ptr<CDsProp> MakeDsSheet(const DsSheetArgs& args);

// Adds the protocol pages of a group sheet (FTP, SFTP or HTTP group) after its shared pages and
// before its proxy page; registered by the protocol sheets' folder.
using DsGroupPagesFactory = std::function<void(CDsProp& sheet, const DsSheetArgs& args)>;
void RegisterDsGroupPages(DsSheetKind group_kind, DsGroupPagesFactory factory);
void AddDsGroupPages(DsSheetKind group_kind, CDsProp& sheet, const DsSheetArgs& args);

// How a sheet is run: DoModal by default; tests answer the sheet themselves (null restores).
using DsSheetRunner = std::function<int(CDsProp& sheet)>;
void SetDsSheetRunner(DsSheetRunner runner);

// Edits the node (or, when given, the detached copy `target` of it) in the sheet of its kind on
// a clone. OK on a tree node: the clone is applied with KT_Tvx::update_ds (false when that
// fails); OK with a target: the target takes over the clone and the tree is not touched. Cancel:
// true, nothing changes. False without a node, without a facade, or for a node without a sheet.
// `tvx` null: the application's facade.
bool EditDsProperties(KT_DsTreeNode* node, KT_DsTreeNode* target, QWidget* parent,
                      bool sheet_flag = false, KT_Tvx* tvx = nullptr);

// ---- browse windows, data sources from addresses, the wizards' answers

// Opens (or brings forward) the browse window of a data source whose clone can be opened; the
// browse windows register it. Left and right start paths may be empty.
using DsBrowseOpener = std::function<bool(KT_Tvx& tvx, KT_DsTreeNode& node,
                                          const QString& left_path, const QString& right_path)>;
void SetDsBrowseOpener(DsBrowseOpener opener);
// A group: true, nothing happens. A node without file-manager options: true, nothing happens. A
// data source that cannot be opened (incomplete definition): the error is reported and false.
// Otherwise the registered opener's answer (false without one).
bool OpenBrowseWnd(KT_DsTreeNode* node, const QString& left_path = {},
                   const QString& right_path = {}, KT_Tvx* tvx = nullptr);

// Files a data source for the address (when the tree makes exactly one definition for it), or
// marks the one it already has permanent; a path of the address becomes a document of it. Without
// `anonymous`, user and password (trimmed) are its login; a name and a description given replace
// the defaults. The node, or null for an unknown scheme or no single definition.
KT_DsTreeNode* CreateDsFromUri(const QString& name, const QString& description, const QString& uri,
                               const QString& user, const QString& password, bool anonymous,
                               bool open_window, KT_Tvx* tvx = nullptr);

// The answers of the connection wizard.
struct ConnectionAnswers {
    QString password;
    QString user;
    QString uri;
    QString description;
    QString name;
    bool anonymous = false;
    bool open_window = true;
};
// The connection wizard, run modally; nullopt when cancelled (registered by its window).
using ConnectionWizard = std::function<std::optional<ConnectionAnswers>(QWidget* parent)>;
void SetConnectionWizard(ConnectionWizard wizard);
// Runs the wizard and files its data source; false when there is no wizard or it was cancelled.
bool RunConnectionWizard(QWidget* parent = nullptr, KT_Tvx* tvx = nullptr);

// The answers of the network setup wizard.
struct NetworkSetupAnswers {
    bool limit_bandwidth = false;
    double speed_in = 0;   // KB/s
    double speed_out = 0;  // KB/s
    bool use_proxy = false;
    int proxy_choice = 0;  // 0 HTTP, 1 SOCKS 4, 2 SOCKS 5
    QString proxy_addr;
    QString proxy_port;
    QString proxy_user;
    QString proxy_pass;
    bool follow_up = false;  // the user asked for the connection wizard afterwards
};
// Writes the answers into the root group (bandwidth limits, the general proxy); false when the
// tree has no root group or the update failed. A limit outside 0 to 32767 KB/s is refused.
bool ApplyNetworkSetup(const NetworkSetupAnswers& answers, KT_Tvx* tvx = nullptr);
// The network setup wizard, run modally; nullopt when cancelled (registered by its window).
using NetworkWizard =
    std::function<std::optional<NetworkSetupAnswers>(QWidget* parent, bool offer_follow_up)>;
void SetNetworkWizard(NetworkWizard wizard);
// Runs the wizard, applies its answers and, when the follow-up was offered and chosen, the
// connection wizard; false when there is no wizard, it was cancelled or the answers did not apply.
bool RunNetworkWizard(bool offer_follow_up, QWidget* parent = nullptr, KT_Tvx* tvx = nullptr);

}  // namespace tarvex
