// CBrowseSplt: the browse window, a top-level window with one or two sides side by side, each a
// CBrowseFrm bound to one file manager. It sizes and cascades new windows, creates each side's
// panes from the layout word, keeps its layout per pair of data sources, shows the sides' items
// and errors in its status bar, and follows one side with the other (synchronised browsing).
// Closing it only hides it while a request still uses one of its file managers; it is destroyed
// once they are no longer used.
//
// OpenBrowseWindow is the application's browse action: the data-source tree and the command
// processor's BROWSE open windows through it.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "transfer/client/browse/browse_cmd_rules.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/panes/pane_record.h"
#include "transfer/client/shell/ui/inner_frm.h"

class KT_DsTreeNode;
class KT_FileTreeItem;
class KT_Tvx;
class QAction;
class QLabel;
class QStatusBar;
class QToolBar;

namespace tarvex {

class CBrowseCmds;
class CFileTreeFrm;
class CBrowseFrm;
class CFileManData;
class CFileView;
class StatusMessagePane;

// A "UI" value of the client's settings, or the fallback.
[[nodiscard]] std::uint32_t BrowseUiValue(std::string_view name, std::uint32_t fallback);

class CBrowseSplt : public CInnerFrm {
    Q_OBJECT

public:
    // Command ids of some of the window's commands (browse_cmd_rules.h has them all).
    enum Command : int {
        kCmdSyncBrowsing = kBcSyncBrowsing,
        kCmdFindInControlWindow = kBcFindInControlWindow,
        kCmdCopyCurrentPath = kBcCopyCurrentPath,
        kCmdTransferToLeft = kBcTransferToLeft,
        kCmdTransferToRight = kBcTransferToRight,
        kCmdUp = kBcParentDirectory,
        kCmdRefresh = kBcRefresh,
        kCmdLeftList = kBcLeftList,
        kCmdLeftTree = kBcLeftTree,
        kCmdRightList = kBcRightList,
        kCmdRightTree = kBcRightTree,
        kCmdClose = kBcClose,
    };
    static constexpr int kDefaultMinWidth = 360;
    static constexpr int kDefaultMinHeight = 320;
    // Room kept right of a window widened for its tool bar for a frame not known yet.
    static constexpr int kFrameAllowance = 8;
    // What a tree keeps at least where a small screen makes it give way to its list.
    static constexpr int kLeastTreeWidth = 150;

    CBrowseSplt(KT_Tvx& tvx, const KT_FileManId& left, std::uint16_t layout,
                const KT_String& left_path, const KT_String& right_path, const KT_FileManId& right,
                QWidget* owner = nullptr);
    ~CBrowseSplt() override;

    // Creates the sides and panes, applies the stored layout and, with `show`, shows the window.
    // False when side 1 cannot be made (no side for its data source, or its file manager could
    // not be registered); the caller then deletes the window.
    bool CreateFrame(bool show);

    // ---- the process's browse windows
    [[nodiscard]] static std::vector<CBrowseSplt*> Windows();
    [[nodiscard]] static int Count();
    [[nodiscard]] static BrowseCascade& Cascade();
    // The browse window holding the widget; null when none.
    [[nodiscard]] static CBrowseSplt* FromChildWnd(const QWidget* widget);
    // The window whose side is the target of the manager's informer; null when none.
    [[nodiscard]] static CBrowseSplt* OfManager(KT_Tvx& tvx, const KT_FileManId& id);

    [[nodiscard]] KT_Tvx& tvx() const { return tvx_; }
    [[nodiscard]] const KT_FileManId& left_id() const { return left_; }
    [[nodiscard]] const KT_FileManId& right_id() const { return right_; }
    [[nodiscard]] std::uint16_t layout_word() const { return layout_; }
    // The start paths, handed to the first side that asks (then cleared).
    void TakeStartPaths(KT_String& left, KT_String& right);

    [[nodiscard]] CBrowseFrm* Side(int side) const;
    // The file-manager id of a side's data (empty without it); `data` gets the data or null.
    [[nodiscard]] KT_FileManId GetLeftManId(CFileManData** data = nullptr) const;
    [[nodiscard]] KT_FileManId GetRightManId(CFileManData** data = nullptr) const;
    [[nodiscard]] bool HasTwoSides() const;
    [[nodiscard]] bool IsListHidden(int side) const;

    // Destroys a hidden window whose sides' managers have no user but the window; true when the
    // window is going away.
    bool CloseIfUnused();
    // At a manager's idle note: CloseIfUnused once no request holds a side's manager and no
    // side's connections work (a note that a request or new work overtook is waited past).
    bool CloseIfIdle();

    void UpdateTitle();
    // The item count and size of the shown folder; count -1 clears both.
    void SetStatusItems(std::uint64_t size, int count);
    // An error count n > 0 shows the text as an error.
    void SetStatusText(unsigned n, const QString& text);
    void SetStatusReady();
    // The message pane's text as drawn (without an error's prefix), and whether it is an error.
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] bool StatusIsError() const;
    void OnNodeActivated(const KT_FileTreeItem* node);
    // A side went to another folder: the status bar counts that folder when the side has the
    // focus.
    void OnSideFolderChanged(const CFileManData* side, const KT_FileTreeItem* folder);
    // The other side follows a side that moved from `old_path` to `new_path`, when the
    // synchronised browsing of side 1's transfer bar is on.
    void SyncBrowse(CFileManData* data, const KT_PathDef& old_path, const KT_PathDef& new_path);
    // "Synchronized browsing" of side 1's tree frame.
    [[nodiscard]] bool sync_browsing() const;
    void SetSyncBrowsing(bool on);
    // The first side's tree frame, which carries the transfer bar of a two-sided window; null
    // when the side shows neither tree nor list.
    [[nodiscard]] CFileTreeFrm* TransferBarFrame() const;
    // Gives that frame its transfer bar when the window has two sides (once).
    void UpdateTransferBar();
    // Adds or removes a pane of a side (kCmdLeftTree and the others).
    void TogglePane(int side, BrowsePane pane);
    // The side shown on the left (1, or 2 when the sides are swapped) and the other one.
    [[nodiscard]] int LeftShownSide() const;
    // Whether the selection of the source side's pane can be copied into the destination side's
    // current folder, and the copy (with `extended` its request sheet first).
    [[nodiscard]] bool CanTransfer(const CBrowseFrm* src, const CBrowseFrm* dst) const;
    void Transfer(const CBrowseFrm* src, const CBrowseFrm* dst);
    bool extended_transfer = false;
    // The selected entries of the focused pane as full paths, one a line, or its folder with a
    // separator at the end; empty when the focus is in no file pane.
    [[nodiscard]] QString CurrentPathText() const;
    void CopyCurrentPath();
    // Selects the focused side's data source in the data-source tree; only with `activate`
    // (which also activates the main window) or the "UI" value "DsAutosel" set.
    void SelectDsInControlWindow(bool activate);

    // ---- layout per pair of data sources
    [[nodiscard]] KT_String GetLayoutKey() const;
    bool LoadLayout();
    bool SaveLayout();

    // The action of a command, its state brought up to date; null for an unknown id.
    [[nodiscard]] QAction* command(int id) const;
    // The window's commands; null until the frame is created.
    [[nodiscard]] CBrowseCmds* commands() const { return commands_; }
    // Runs a command when its rule allows it now; false when it was disabled.
    bool RunCommand(int id);
    // The one-time notice about an active filter is no longer shown for this window.
    bool filter_notice_handled = false;
    [[nodiscard]] QToolBar* tool_bar() const { return tool_bar_; }
    // The tool bar's second row: the bar's second part when one row is too narrow for every
    // button, hidden otherwise.
    [[nodiscard]] QToolBar* tool_bar_row2() const { return tool_row2_; }
    [[nodiscard]] QStatusBar* status_bar() const { return status_bar_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void OnPaneCreated(QWidget* pane) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateSidePanes(int side, std::uint8_t mask);
    void FitToolBarAtFirstSize(const QRect& area);
    // Puts the tool bar's second part on a second row when the window is narrower than one row
    // of every button needs, and back when it is wide enough again.
    void ArrangeToolBar();
    void CreateCommands();
    // The focused side's data, or side 1's.
    [[nodiscard]] CFileManData* FocusData() const;
    void Destroy();
    // Whether a request holds one of the sides' managers.
    [[nodiscard]] bool HeldByRequests() const;

    KT_Tvx& tvx_;
    KT_FileManId left_;
    KT_FileManId right_;
    std::uint16_t layout_;
    KT_String left_path_;
    KT_String right_path_;
    CBrowseCmds* commands_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    QToolBar* tool_row2_ = nullptr;
    int one_row_need_ = 0;  // the width of every button in one row
    QStatusBar* status_bar_ = nullptr;
    QLabel* items_pane_ = nullptr;
    QLabel* size_pane_ = nullptr;
    StatusMessagePane* message_pane_ = nullptr;
    // Pane records of the stored layout, applied once the window is first shown and its panes
    // have their sizes.
    std::vector<PaneRecord> pending_panes_;
    bool panes_placed_ = false;
    BrowseSize first_size_;  // the panes' widths a new window asks for
    bool created_ = false;
    bool destroying_ = false;
};

// The application's browse action for a node of the data-source tree: a running manager instance
// shows the window it is open in (a hidden one is revived) or opens a window of one side; a data
// source opens a new window with its "open with" data source as the right side and its layout
// word. `left_path` and `right_path` are the sides' start paths (empty: where they would start
// anyway). Null when no window was opened (a group, an incomplete definition, a side that could
// not be made).
CBrowseSplt* OpenBrowseWindow(KT_Tvx& tvx, KT_DsTreeNode* node, const KT_String& left_path,
                              const KT_String& right_path, QWidget* owner = nullptr);
namespace browse_frm {
// The pane of a side that a command takes: the focused file pane, else the tree, else the list.
CFileView* TransferView(const CBrowseFrm* side);
}  // namespace browse_frm

// What the library's threads learn of a side's window: shown or not, and that the side is gone.
void SetSideShown(const CBrowseFrm* side, bool shown);
void ForgetSide(const CBrowseFrm* side);

// A finished request: the browse sides showing the data source a copy wrote into read their
// folders again, so that what arrived shows without Refresh.
void RefreshAfterRequest(KT_Tvx& tvx, std::uint32_t request);

// The end of a manager's last connection: its hidden browse window goes when no longer used.
void OnBrowseManagerIdle(KT_Tvx& tvx, const KT_FileManId& id);

}  // namespace tarvex
