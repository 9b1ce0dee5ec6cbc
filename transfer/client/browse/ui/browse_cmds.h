// The browse window's commands: what each menu item, shortcut and toolbar button of the window
// does, on the focused side (the side frame around the keyboard focus, with its file-manager
// data) and the focused pane (the file view holding the focus). Commands without the side or the
// pane they need do nothing. Requests are handed to the library and never awaited. The commands
// also keep the actions' enabled and checked states up to date (on focus changes, before a menu
// shows and on a short timer while the window is the active one).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "transfer/client/browse/browse_cmd_rules.h"
#include "transfer/client/browse/ui/browse_menus.h"
#include "transfer/client/browse/ui/file_prop.h"

class KT_DsTreeNode;
class KT_FileManId;
class KT_Tvx;
class QDialog;
class QMenu;
class QMenuBar;
class QPoint;
class QTimer;

namespace tarvex {

class CBrowseFrm;
class CBrowseSplt;
class CFileManData;
class CFileView;

// What the commands reach outside the browse windows. Empty entries take the default (dialogs
// run modally, paste offered for files on the clipboard). The application's commands (help,
// application log) are the main window's, on the application object (CTarvexApp::app_commands).
struct BrowseCmdHooks {
    // Runs a browse dialog; true for OK. Tests answer the dialogs through it.
    std::function<bool(QDialog& dialog)> run_dialog;
    // Runs the file properties sheet.
    FilePropRunner run_properties;
    // Whether the clipboard's files can be pasted into the pane's target folder.
    std::function<bool(CFileView& pane)> can_paste;
};
// The hooks of the services record (ClientServices::browse_commands), the defaults while it has
// none.
[[nodiscard]] const BrowseCmdHooks& BrowseCommandHooks();

// The tokens of Unlock for the selected entries' directory data: all tokens of their locks
// (merged, each once, CR LF between) and the chosen ones: empty without locks, the token of a
// single lock, else what the unlock dialog returns. No value when the dialog was cancelled.
struct UnlockTokens {
    KT_String all;
    KT_String chosen;
};
[[nodiscard]] std::optional<UnlockTokens> ChooseUnlockTokens(
    QWidget* parent, const std::vector<const KT_FileData*>& entries);

// The commands that switch a setting of the side's file manager: raw listings in the protocol
// log, the transfer mode (automatic, ASCII, binary) and multi-part downloads. False for another
// command or a manager that is not registered.
bool ApplyManagerCommand(KT_Tvx& tvx, const KT_FileManId& id, int command);

// A terminal in the folder: $TERMINAL, else x-terminal-emulator, started without a shell with
// the folder as its working directory. False (with the reason) when it could not start.
bool OpenTerminal(const std::string& folder, std::string* error = nullptr);

// The mounted volumes a local side can change to: shown name and root path, in the system's
// order, pseudo file systems left out.
struct VolumeEntry {
    QString name;
    QString path;
};
[[nodiscard]] std::vector<VolumeEntry> MountedVolumes();

class CBrowseCmds : public QObject, private BrowseCommandTarget {
    Q_OBJECT

public:
    explicit CBrowseCmds(CBrowseSplt& window);
    ~CBrowseCmds() override;

    [[nodiscard]] BrowseMenus& menus() { return menus_; }
    // The menu bar, its menus' states refreshed when they open; the Bookmarks menu lists the
    // focused side's bookmarks and the Data Source menu its protocol's pop-up.
    [[nodiscard]] QMenuBar* BuildMenuBar(bool two_sides);
    void RebuildBookmarks();
    // Runs the command when its rule allows it now, by its row of the command table (a drive or
    // bookmark entry by its range); false when it was disabled.
    bool Run(int id);
    [[nodiscard]] BrowseCmdContext Context() const;
    [[nodiscard]] BrowseCmdState State(int id) const;
    // Brings every action's enabled and checked state up to date.
    void UpdateStates();

    // The drive menu of a local side: the mounted volumes as entries kBcDriveFirst upwards, kept
    // for the side until the menu is filled again.
    void FillDriveMenu(QMenu& menu, int side);
    // A context menu pop-up by its title ("&File", "FTP", "Ext. Paste"...), shown at the point.
    void ShowContextMenu(const QString& title, const QPoint& global);

    // ---- what the commands act on, found anew for each command
    [[nodiscard]] CBrowseFrm* FocusSide() const;
    [[nodiscard]] CFileManData* FocusData() const;
    [[nodiscard]] CFileView* FocusPane() const;
    [[nodiscard]] CFileView* ListPane(const CBrowseFrm* side) const;

private:
    bool RunDialog(QDialog& dialog) const;
    void RunEdit(int id);
    void ChooseBookmark(int id);
    void ChooseDrive(int id);
    // Stores a changed clone of the side's data-source node; `change` edits the clone's options.
    bool UpdateDataSource(const KT_FileManId& id,
                          const std::function<bool(KT_DsTreeNode& clone)>& change);
    void RebuildDataSourceMenu();

    // ---- the operations the command table's rows run (BrowseCommandTarget)
    void FileOp(int id) override;
    void Delete(bool extended) override;
    void NewDirectory(bool extended) override;
    void Rename() override;
    void ConvertNames() override;
    void MarkCompare(bool source) override;
    void Properties() override;
    void Lock(bool extended) override;
    void Unlock(bool extended) override;
    void SetDefaultDirectory() override;
    void Clipboard(int id) override;
    void CopyCurrentPath() override;
    void ParentDirectory() override;
    void HomeDirectory() override;
    void ChangeDirectory() override;
    void Refresh() override;
    void AddBookmark() override;
    void EditBookmarks() override;
    void Filter(bool toggle) override;
    void CreateSiteMap() override;
    void WatchServer() override;
    void Connect(bool connect) override;
    void DisconnectAll() override;
    void CustomCommand() override;
    void ManagerSetting(int id) override;
    void DsProperties() override;
    void FindInControlWindow() override;
    void Terminal() override;
    void TogglePane(const PaneToggle& toggle) override;
    void SetListStyle(ListStyle style) override;
    void ArrangeIcons() override;
    void ListViewMenu() override;
    void Columns() override;
    void RevertSelection() override;
    void ToggleToolBar() override;
    void ToggleStatusBar() override;
    void ToggleTransferBar() override;
    void Transfer(bool to_right) override;
    void ToggleExtendedTransfer() override;
    void ToggleSyncBrowsing() override;
    void CloseWindow() override;
    void Frame(FrameCommand command) override;
    void App(int id) override;

    // The worker selected in the side's connections pane, when it shows one.
    [[nodiscard]] std::optional<std::uint32_t> SelectedWorker(const CBrowseFrm* side) const;
    [[nodiscard]] std::map<std::uint32_t, bool> Workers(const CFileManData& data) const;
    void FillSideContext(BrowseCmdContext& c) const;
    void FillPaneContext(BrowseCmdContext& c) const;
    void FillWindowContext(BrowseCmdContext& c) const;

    CBrowseSplt& window_;
    BrowseMenus menus_;
    QTimer* timer_;
    std::map<int, QString> drives_[2];
};

}  // namespace tarvex
