// The browse window's commands without windows (their ids are in shell/command_ids.h): the table
// of their texts, shortcuts, toolbar labels, status prompts and what each runs, and the rule by
// which the window enables and checks each one from a snapshot of what the focus, the focused
// side and the focused pane offer. The window gathers the snapshot; the rules only read it, so a
// table of cases covers them. What a command runs is an operation of `BrowseCommandTarget`, which
// the window's command set implements: the window runs a command by its row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "transfer/client/shell/command_ids.h"
#include "transfer/client/shell/frame_settings.h"

namespace tarvex {

// The bookmark behind a menu id; no value outside the range or beyond the list.
[[nodiscard]] std::optional<std::size_t> BookmarkIndexOfCommand(int id, std::size_t count);

class BrowseCommandTarget;

// One command: its menu text ("&" before the access key, "\t" before the shortcut shown), the
// shortcuts (Qt's portable text, "; " between two), the toolbar label, the status prompt with
// the tooltip after "\n", whether its action is checkable, and what it runs (with the command's
// id; null: nothing).
struct BrowseCommandRow {
    int id;
    const char* text;
    const char* keys = "";
    const char* toolbar = "";
    const char* prompt = "";
    bool checkable = false;
    void (*run)(BrowseCommandTarget& target, int id) = nullptr;
};

[[nodiscard]] std::span<const BrowseCommandRow> BrowseCommandTable();
// The row of a command id; null when the table has none.
[[nodiscard]] const BrowseCommandRow* FindBrowseCommand(int id);

// What the focus offers, gathered by the window before the rules are read.
enum class EditFocus { kNone, kReadOnly, kWritable };
// How a list pane presents its entries.
enum class ListStyle { kNone, kLargeIcons, kSmallIcons, kList, kDetails };

struct BrowseCmdContext {
    // The keyboard focus is in this window.
    bool focus_in = false;
    // The focus widget is a text entry field; its state.
    EditFocus edit = EditFocus::kNone;
    bool edit_has_selection = false;
    bool edit_can_undo = false;
    bool edit_all_selected = false;
    bool clipboard_has_text = false;

    // The focused side with its file-manager data.
    bool side = false;
    bool side_remote = false;
    bool side_can_lock = false;
    bool side_can_refresh = false;
    bool tree_has_root = false;
    bool home_valid_and_elsewhere = false;
    bool path_below_root = false;
    bool tree_has_filter = false;
    bool tree_uses_filter = false;
    // Transfer mode of the side's manager (0: the protocol has none).
    std::uint32_t transfer_mode = 0;
    bool multi_part = false;
    bool raw_list = false;
    bool side_has_protocol_log = false;
    bool ds_found = false;
    bool ds_sheet_open = false;
    bool default_dir_allowed = true;

    // The focused pane, a file view.
    bool pane = false;
    bool sel_02 = false;     // GetSelection(0x02)
    bool sel_82 = false;     // GetSelection(0x82)
    bool sel_a2 = false;     // GetSelection(0xA2)
    bool single_82 = false;  // GetSelection(0x82) with exactly one entry
    bool can_rename = false;
    bool can_new_directory = false;
    bool has_path = false;         // HasPath(false)
    bool has_target_path = false;  // HasPath(true)
    bool target_dir = false;       // GetTargetDir not empty
    bool sel_names_below_root = false;
    bool focus_is_pane = false;   // the focus widget itself is the file pane
    bool clip_can_paste = false;  // the clipboard's files can go into the target directory
    bool compare_marked = false;

    // The list pane of the focused side.
    bool list_pane = false;
    int list_rows = 0;
    ListStyle list_style = ListStyle::kNone;

    // The connections of the focused side.
    bool conn = false;
    bool any_worker_disconnected = false;
    bool selected_worker_connected = false;
    bool any_session_running = false;

    // Panes of each side: tree, list, connections, protocol log, subrequests (bits 0 to 4), the
    // number of file views in the window, and whether each side's data is local.
    std::uint8_t side_panes[2] = {0, 0};
    bool side_exists[2] = {false, false};
    bool side_local[2] = {false, false};
    int view_panes = 0;

    bool toolbar_visible = false;
    bool status_bar_visible = false;
    bool transfer_bar = false;
    bool transfer_bar_shown = false;
    bool can_transfer_right = false;
    bool can_transfer_left = false;
    bool extended_transfer = false;
    bool sync_browsing = false;

    // The window's frame: its panes, always on top, transparency and search.
    FrameFacts frame;
};

struct BrowseCmdState {
    bool enabled = false;
    bool checked = false;
};

// The state of a command; commands the table does not know are disabled. The frame's own
// commands (find, pane focus, always on top, transparency) follow the frame's rule over the
// context's frame facts; the application's are answered by their owner and come out enabled here.
[[nodiscard]] BrowseCmdState BrowseCommandState(int id, const BrowseCmdContext& context);

// The pane a View menu toggle adds or removes: side 1 or 2 and the pane's bit of the layout word
// (tree 0x01, list 0x02, connections 0x04, protocol log 0x08, subrequests 0x10).
struct PaneToggle {
    int id;
    int side;
    std::uint8_t pane;
};
[[nodiscard]] std::optional<PaneToggle> PaneToggleOf(int id);

// What the commands run, one operation each, implemented by the window's command set (CBrowseCmds
// in browse/ui). The operations act on the focused side and pane and do nothing without them.
class BrowseCommandTarget {
public:
    // ---- the focused pane
    // Open, View, Edit, Edit With, Print and the file tools, extended or not, by the command id.
    virtual void FileOp(int id) = 0;
    virtual void Delete(bool extended) = 0;
    virtual void NewDirectory(bool extended) = 0;
    virtual void Rename() = 0;
    virtual void ConvertNames() = 0;
    virtual void MarkCompare(bool source) = 0;
    virtual void Properties() = 0;
    virtual void Lock(bool extended) = 0;
    virtual void Unlock(bool extended) = 0;
    virtual void SetDefaultDirectory() = 0;
    // Undo, Cut, Copy, Paste (extended or not) and Select All by the command id: on the text
    // field with the focus, else on the files.
    virtual void Clipboard(int id) = 0;
    virtual void CopyCurrentPath() = 0;

    // ---- the focused side
    virtual void ParentDirectory() = 0;
    virtual void HomeDirectory() = 0;
    virtual void ChangeDirectory() = 0;
    virtual void Refresh() = 0;
    virtual void AddBookmark() = 0;
    virtual void EditBookmarks() = 0;
    // The filter switched on or off (`toggle`), or its parameters.
    virtual void Filter(bool toggle) = 0;
    virtual void CreateSiteMap() = 0;
    virtual void WatchServer() = 0;
    virtual void Connect(bool connect) = 0;
    virtual void DisconnectAll() = 0;
    virtual void CustomCommand() = 0;
    // Raw listings, a transfer mode or multi-part downloads of the side's manager, by the id.
    virtual void ManagerSetting(int id) = 0;
    virtual void DsProperties() = 0;
    virtual void FindInControlWindow() = 0;
    virtual void Terminal() = 0;

    // ---- the window
    virtual void TogglePane(const PaneToggle& toggle) = 0;
    virtual void SetListStyle(ListStyle style) = 0;
    virtual void ArrangeIcons() = 0;
    virtual void ListViewMenu() = 0;
    virtual void Columns() = 0;
    virtual void RevertSelection() = 0;
    virtual void ToggleToolBar() = 0;
    virtual void ToggleStatusBar() = 0;
    virtual void ToggleTransferBar() = 0;
    virtual void Transfer(bool to_right) = 0;
    virtual void ToggleExtendedTransfer() = 0;
    virtual void ToggleSyncBrowsing() = 0;
    virtual void CloseWindow() = 0;
    // The frame's own commands (find, pane focus, always on top, transparency).
    virtual void Frame(FrameCommand command) = 0;
    // The application's commands (help, About, application log), run by their owner.
    virtual void App(int id) = 0;

protected:
    ~BrowseCommandTarget() = default;
};
// The application's commands (help, About, application log) and the frame's own (find, pane
// focus, always on top, transparency), whose owners answer their states.
[[nodiscard]] bool IsAppCommand(int id);
[[nodiscard]] bool IsFrameCommand(int id);
// The frame command behind a menu id; none for the window's other commands.
[[nodiscard]] std::optional<FrameCommand> FrameCommandOf(int id);

// ---- what some commands do, without windows

// Connect: the selected worker when it exists and is not connected; else the first worker of the
// model that is not connected; else 0 (any worker). Workers map id to "connected".
[[nodiscard]] std::uint32_t ConnectWorker(std::optional<std::uint32_t> selected,
                                          const std::map<std::uint32_t, bool>& workers);
// Disconnect: the selected worker when it exists and is connected; else none.
[[nodiscard]] std::optional<std::uint32_t> DisconnectWorker(
    std::optional<std::uint32_t> selected, const std::map<std::uint32_t, bool>& workers);

// The text of Custom Command with blanks, tabs, CR and LF removed at both ends.
[[nodiscard]] KT_String TrimmedCommand(const KT_String& typed);

// Unlock: the locks of the entries merged into one list in lock order, each token once.
[[nodiscard]] std::vector<KT_FileDavLock> MergeLocks(
    const std::vector<std::vector<KT_FileDavLock>>& per_entry);
// The tokens of the locks in their order, joined by CR LF.
[[nodiscard]] KT_String JoinAllTokens(const std::vector<KT_FileDavLock>& locks);

// The three transfer modes of the FTP menu's radio items: 1 automatic, 2 ASCII, 3 binary; 0 for
// another command.
[[nodiscard]] std::uint32_t TransferModeOfCommand(int id);

}  // namespace tarvex
