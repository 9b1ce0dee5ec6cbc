/*
 * Holds the browse window's commands as one constant table and answers, for a command id, which
 * row describes it, what running it does and whether it is enabled and checked at the moment. A
 * row's run function takes a BrowseCommandTarget and the id and calls an operation of the target,
 * while BrowseCommandState takes the id and a BrowseCmdContext and derives the state without
 * touching the target. The state lookup asks one group of rules after another; std::nullopt from a
 * group means the id belongs elsewhere, which is not the same as a disabled command. The other
 * functions choose a worker to connect or disconnect, trim a typed command, and merge and join DAV
 * locks. Nothing here keeps mutable state, so calls may come in any order, but a new command needs
 * both a row and a state rule.
 */
#include "transfer/client/browse/browse_cmd_rules.h"

#include <algorithm>
#include <array>

namespace tarvex {

namespace {

// What the rows run beyond one operation without arguments.
void RowFileOp(BrowseCommandTarget& target, int id) {
    // One handler serves many rows, so the id is handed on for the target to tell them apart:
    // kBcView and kBcEdit both pass through here and differ just in the number.
    target.FileOp(id);
}
// The extended clipboard commands come through here too. kBcPaste and kBcExtPaste reach the target
// as different ids, whereas Delete, NewDirectory, Lock and Unlock mark their extended form with a
// true argument.
void RowClipboard(BrowseCommandTarget& target, int id) {
    target.Clipboard(id);
}
// Serves the raw listings switch, the three transfer modes and the multi-part switch. Their check
// marks come from SideState, which passes the last four on to ModeState.
void RowManagerSetting(BrowseCommandTarget& target, int id) {
    target.ManagerSetting(id);
}
// Side and pane are looked up from the id, which spares the ten pane rows a lambda each. An id
// outside kPaneToggles does nothing, so a new pane command needs an entry there as well as its
// row.
void RowTogglePane(BrowseCommandTarget& target, int id) {
    if (const auto toggle = PaneToggleOf(id)) target.TogglePane(*toggle);
}
// Translates the id into the FrameCommand that the target takes. A row using this handler without
// a case in FrameCommandOf would run with no effect.
void RowFrame(BrowseCommandTarget& target, int id) {
    if (const auto frame = FrameCommandOf(id)) target.Frame(*frame);
}
// An id whose row uses this handler must also be listed in IsAppCommand, because that list decides
// its state; left out there, it ends in the default state of BrowseCommandState.
void RowApp(BrowseCommandTarget& target, int id) {
    target.App(id);
}

// The commands: menu texts of the window's menu (the context menus take some of them with other
// access keys), shortcuts, prompts and what each runs.
constexpr std::array kRows = std::to_array<BrowseCommandRow>({
    {.id = kBcOpen,
     .text = "&Open\tEnter",
     .toolbar = "Open",
     .prompt = "Open the file\nOpen",
     .run = RowFileOp},
    {.id = kBcView,
     .text = "&View\tF3",
     .keys = "F3",
     .prompt = "View the file\nView",
     .run = RowFileOp},
    {.id = kBcEdit,
     .text = "&Edit\tF4",
     .keys = "F4",
     .prompt = "Edit the file\nEdit",
     .run = RowFileOp},
    {.id = kBcEditWith,
     .text = "Edit With ...\tCtrl+F4",
     .keys = "Ctrl+F4",
     .prompt = "Edit the file\nEdit",
     .run = RowFileOp},
    {.id = kBcPrint,
     .text = "&Print",
     .toolbar = "Print",
     .prompt = "Print the file\nPrint",
     .run = RowFileOp},
    {.id = kBcDelete,
     .text = "&Delete\tDel",
     .toolbar = "Delete",
     .prompt = "Delete the file\nDelete",
     .run = [](BrowseCommandTarget& t, int) { t.Delete(false); }},
    {.id = kBcNewDirectory,
     .text = "&New Directory\tCtrl+N",
     .keys = "Ctrl+N",
     .prompt = "Create a new directory\nNew directory",
     .run = [](BrowseCommandTarget& t, int) { t.NewDirectory(false); }},
    {.id = kBcRename,
     .text = "&Rename",
     .prompt = "Rename the file\nRename",
     .run = [](BrowseCommandTarget& t, int) { t.Rename(); }},
    {.id = kBcRefresh,
     .text = "Re&fresh\tF5",
     .keys = "F5",
     .toolbar = "Refresh",
     .prompt = "Refresh the content\nRefresh",
     .run = [](BrowseCommandTarget& t, int) { t.Refresh(); }},
    {.id = kBcLock,
     .text = "&Lock\tCtrl+L",
     .keys = "Ctrl+L",
     .prompt = "Lock the file\nLock file",
     .run = [](BrowseCommandTarget& t, int) { t.Lock(false); }},
    {.id = kBcUnlock,
     .text = "&Unlock\tCtrl+U",
     .keys = "Ctrl+U",
     .prompt = "Unlock the file\nUnlock file",
     .run = [](BrowseCommandTarget& t, int) { t.Unlock(false); }},
    {.id = kBcProperties,
     .text = "Proper&ties",
     .toolbar = "Properties",
     .prompt = "Display file properties\nProperties",
     .run = [](BrowseCommandTarget& t, int) { t.Properties(); }},
    {.id = kBcHomeDirectory,
     .text = "&Home Directory\tCtrl+H",
     .keys = "Ctrl+H",
     .toolbar = "Home Directory",
     .prompt = "Switch to the home (default) directory\nHome directory",
     .run = [](BrowseCommandTarget& t, int) { t.HomeDirectory(); }},
    {.id = kBcParentDirectory,
     .text = "P&arent Directory\tCtrl+P",
     .keys = "Ctrl+P",
     .toolbar = "Up",
     .prompt = "Switch to the parent directory\nParent directory",
     .run = [](BrowseCommandTarget& t, int) { t.ParentDirectory(); }},
    {.id = kBcChangeDirectory,
     .text = "Chan&ge Directory\tCtrl+D",
     .keys = "Ctrl+D",
     .toolbar = "Change Directory",
     .prompt = "Change the current directory\nChange directory",
     .run = [](BrowseCommandTarget& t, int) { t.ChangeDirectory(); }},
    {.id = kBcClose,
     .text = "&Close\tAlt+F4",
     .prompt = "Close the browser\nClose",
     .run = [](BrowseCommandTarget& t, int) { t.CloseWindow(); }},
    {.id = kBcUndo,
     .text = "&Undo\tCtrl+Z",
     .keys = "Ctrl+Z; Alt+Backspace",
     .prompt = "Undo the last action\nUndo",
     .run = RowClipboard},
    {.id = kBcCut,
     .text = "Cu&t\tCtrl+X",
     .keys = "Ctrl+X",
     .toolbar = "Cut",
     .prompt = "Cut the selection and put it on the Clipboard\nCut",
     .run = RowClipboard},
    {.id = kBcCopy,
     .text = "&Copy\tCtrl+C",
     .keys = "Ctrl+C; Ctrl+Ins",
     .toolbar = "Copy",
     .prompt = "Copy the selection and put it on the Clipboard\nCopy",
     .run = RowClipboard},
    {.id = kBcPaste,
     .text = "&Paste\tCtrl+V",
     .keys = "Ctrl+V; Shift+Ins",
     .toolbar = "Paste",
     .prompt = "Insert Clipboard contents\nPaste",
     .run = RowClipboard},
    {.id = kBcExtPaste,
     .text = "E&xt. Paste\tCtrl+Alt+V",
     .keys = "Ctrl+Alt+V",
     .prompt = "Insert Clipboard contents using additional parameters (schedule, mirroring, "
               "...)\nPaste",
     .run = RowClipboard},
    {.id = kBcSelectAll,
     .text = "Select &All\tCtrl+A",
     .keys = "Ctrl+A",
     .prompt = "Select the entire text or all files\nSelect All",
     .run = RowClipboard},
    {.id = kBcRevertSelection,
     .text = "&Revert Selection\tCtrl+R",
     .keys = "Ctrl+R",
     .prompt = "Revert the current selection\nRevert Selection",
     .run = [](BrowseCommandTarget& t, int) { t.RevertSelection(); }},
    {.id = kBcCopyCurrentPath,
     .text = "C&opy Current Path\tCtrl+O",
     .keys = "Ctrl+O",
     .prompt = "Copy the current path to clipboard\nCopy Current Path",
     .run = [](BrowseCommandTarget& t, int) { t.CopyCurrentPath(); }},
    {.id = kBcFind,
     .text = "&Find (in this pane)\tCtrl+F",
     .keys = "Ctrl+F",
     .prompt = "Find the specified text in the active pane\nFind",
     .run = RowFrame},
    {.id = kBcFindNext,
     .text = "Find &Next\tCtrl+G",
     .keys = "Ctrl+G",
     .prompt = "Find the next occurrence of the specified text\nFind Next",
     .run = RowFrame},
    {.id = kBcFindFiles,
     .text = "&Find Files",
     .prompt = "Find specific files\nFind files",
     .run = RowFileOp},
    {.id = kBcMarkSource,
     .text = "&Mark Source File(s) ...",
     .prompt = "Mark the file(s) to be compared\nMark Source File(s)",
     .run = [](BrowseCommandTarget& t, int) { t.MarkCompare(true); }},
    {.id = kBcStartComparison,
     .text = "... &Start Comparison",
     .prompt = "Compares the file(s) previously selected with selected file(s)\nStart Comparison",
     .run = [](BrowseCommandTarget& t, int) { t.MarkCompare(false); }},
    {.id = kBcConvertNames,
     .text = "C&onvert File Names",
     .prompt = "Renames the selected file(s)\nConvert File Names",
     .run = [](BrowseCommandTarget& t, int) { t.ConvertNames(); }},
    {.id = kBcReplaceText,
     .text = "&Replace Text",
     .prompt = "Replace text in files\nReplace in Files",
     .run = RowFileOp},
    {.id = kBcToLowercase,
     .text = "Convert to &Lowercase",
     .prompt = "Converts the content of the selected file(s) to lowercase.\nConvert to lowercase",
     .run = RowFileOp},
    {.id = kBcToUppercase,
     .text = "Convert to &Uppercase",
     .prompt = "Converts the content of the selected file(s) to uppercase.\nConvert to uppercase",
     .run = RowFileOp},
    {.id = kBcUnixToWindows,
     .text = "&Unix to Windows (NL->CR+NL)",
     .prompt = "Convert the new-line indicators from Unix to Windows format.\nUnix to Windows",
     .run = RowFileOp},
    {.id = kBcWindowsToUnix,
     .text = "&Windows to Unix (CR+NL->NL)",
     .prompt = "Convert the new-line indicators from Windows to Unix format.\nWindows to Unix",
     .run = RowFileOp},
    {.id = kBcExtCopy,
     .text = "&Copy\tCtrl+Alt+C",
     .keys = "Ctrl+Alt+C",
     .prompt = "Copy the selected file(s) using additional parameters (schedule, mirroring "
               "...)\nExtended Copy",
     .run = RowClipboard},
    {.id = kBcExtCut,
     .text = "Cu&t\tCtrl+Alt+X",
     .keys = "Ctrl+Alt+X",
     .prompt = "Cut the selected file(s) using additional parameters (schedule, ...)\nExtended "
               "Cut",
     .run = RowClipboard},
    {.id = kBcExtDelete,
     .text = "&Delete\tAlt+Del",
     .keys = "Alt+Del",
     .prompt = "Delete the file using additional parameters (schedule, ...)\nExtended delete",
     .run = [](BrowseCommandTarget& t, int) { t.Delete(true); }},
    {.id = kBcExtOpen,
     .text = "&Open\tAlt+Enter",
     .keys = "Alt+Return; Alt+Enter",
     .prompt = "Open the selected file(s) using additional parameters\nOpen",
     .run = RowFileOp},
    {.id = kBcExtView,
     .text = "&View",
     .prompt = "View the selected file(s) using additional parameters\nView",
     .run = RowFileOp},
    {.id = kBcExtEdit,
     .text = "&Edit",
     .prompt = "Edit the selected file(s) using additional parameters\nEdit",
     .run = RowFileOp},
    {.id = kBcExtPrint,
     .text = "P&rint",
     .prompt = "Print the selected file(s) using additional parameters\nPrint",
     .run = RowFileOp},
    {.id = kBcExtNewDirectory,
     .text = "&New Directory\tCtrl+Alt+N",
     .keys = "Ctrl+Alt+N",
     .prompt = "Create a new directory using additional parameters\nNew Directory",
     .run = [](BrowseCommandTarget& t, int) { t.NewDirectory(true); }},
    {.id = kBcExtLock,
     .text = "&Lock\tCtrl+Alt+L",
     .keys = "Ctrl+Alt+L",
     .prompt = "Lock the selected file(s) using additional parameters\nLock",
     .run = [](BrowseCommandTarget& t, int) { t.Lock(true); }},
    {.id = kBcExtUnlock,
     .text = "&Unlock\tCtrl+Alt+U",
     .keys = "Ctrl+Alt+U",
     .prompt = "Unlock the selected file(s) using additional parameters\nUnlock",
     .run = [](BrowseCommandTarget& t, int) { t.Unlock(true); }},
    {.id = kBcAddBookmark,
     .text = "&Add Current Directory",
     .prompt = "Add the current directory to the bookmark list\nAdd Current Directory",
     .run = [](BrowseCommandTarget& t, int) { t.AddBookmark(); }},
    {.id = kBcEditBookmarks,
     .text = "&Edit Bookmarks",
     .prompt = "Edit/manage the list of bookmarks\nEdit Bookmarks",
     .run = [](BrowseCommandTarget& t, int) { t.EditBookmarks(); }},
    {.id = kBcNoBookmarks, .text = "<Empty>"},
    {.id = kBcToolBar,
     .text = "&Toolbar",
     .prompt = "Show or hide the toolbar\nToggle ToolBar",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.ToggleToolBar(); }},
    {.id = kBcStatusBar,
     .text = "&Status Bar",
     .prompt = "Show or hide the status bar\nToggle StatusBar",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.ToggleStatusBar(); }},
    {.id = kBcTransferBar,
     .text = "T&ransfer Bar",
     .prompt = "Show or hide the transferbar\nToggle TransferBar",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.ToggleTransferBar(); }},
    {.id = kBcAlwaysOnTop,
     .text = "&Always on Top",
     .prompt = "Set as the topmost window\nSet as topmost",
     .run = RowFrame},
    {.id = kBcTransparency,
     .text = "Transparen&cy",
     .prompt = "Enable/disable the window transparency\nWindow transparency",
     .run = RowFrame},
    {.id = kBcFilterMenu,
     .text = "&Filter",
     .prompt = "Set filter parameters\nParameters",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.Filter(false); }},
    {.id = kBcNextPane,
     .text = "&Next Pane\tTab",
     .keys = "Tab; F6",
     .prompt = "Switch to the next window pane\nNext Pane",
     .run = RowFrame},
    {.id = kBcPrevPane,
     .text = "&Prev. Pane\tShift+Tab",
     .keys = "Shift+Tab; Shift+F6",
     .prompt = "Switch back to the previous window pane\nPrevious Pane",
     .run = RowFrame},
    {.id = kBcLargeIcons,
     .text = "&Large icons",
     .prompt = "Display items by using large icons.\nLarge Icons",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.SetListStyle(ListStyle::kLargeIcons); }},
    {.id = kBcSmallIcons,
     .text = "&Small icons",
     .prompt = "Display items by using small icons.\nSmall Icons",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.SetListStyle(ListStyle::kSmallIcons); }},
    {.id = kBcListStyle,
     .text = "L&ist",
     .prompt = "Displays items in a list.\nList",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.SetListStyle(ListStyle::kList); }},
    {.id = kBcDetails,
     .text = "&Details",
     .prompt = "Displays detailed information about each item in the window.\nDetails",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.SetListStyle(ListStyle::kDetails); }},
    {.id = kBcListView,
     .text = "&List View",
     .toolbar = "List View",
     .prompt = "Select the style for the listing\nList View",
     .run = [](BrowseCommandTarget& t, int) { t.ListViewMenu(); }},
    {.id = kBcColumns,
     .text = "&Columns",
     .prompt = "Select the columns displayed in the list\nSelect columns",
     .run = [](BrowseCommandTarget& t, int) { t.Columns(); }},
    {.id = kBcLeftTree,
     .text = "&Tree",
     .prompt = "Show or hide the tree pane\nToggle tree pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcLeftList,
     .text = "&List",
     .prompt = "Show or hide the list pane\nToggle list pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcLeftConnections,
     .text = "&Connections",
     .prompt = "Show or hide the connections\nToggle connections pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcLeftProtocolLog,
     .text = "&Protocol Log",
     .prompt = "Show or hide the protocol log\nToggle protocol log pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcLeftSubrequests,
     .text = "&Subrequests",
     .prompt = "Show or hide the subrequests\nToggle subrequests pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcRightTree,
     .text = "&Tree",
     .prompt = "Show or hide the tree pane\nToggle tree pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcRightList,
     .text = "&List",
     .prompt = "Show or hide the list pane\nToggle list pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcRightConnections,
     .text = "&Connections",
     .prompt = "Show or hide the connections\nToggle connections pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcRightProtocolLog,
     .text = "&Protocol Log",
     .prompt = "Show or hide the protocol log\nToggle protocol log pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcRightSubrequests,
     .text = "&Subrequests",
     .prompt = "Show or hide the subrequests\nToggle subrequests pane",
     .checkable = true,
     .run = RowTogglePane},
    {.id = kBcTransferToRight,
     .text = "Transfer to the Right",
     .prompt = "Transfer file(s) selected in the primary data source.\nTransfer file(s) from left "
               "to right.",
     .run = [](BrowseCommandTarget& t, int) { t.Transfer(true); }},
    {.id = kBcTransferToLeft,
     .text = "Transfer to the Left",
     .prompt = "Transfer file(s) selected in the secondary data source.\nTransfer file(s) from "
               "right to left.",
     .run = [](BrowseCommandTarget& t, int) { t.Transfer(false); }},
    {.id = kBcExtendedTransfer,
     .text = "E&xtended Transfer",
     .prompt = "Open a configuration dialog before each transfer begins\nExtended transfer",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.ToggleExtendedTransfer(); }},
    {.id = kBcSyncBrowsing,
     .text = "&Synchronized Browsing",
     .prompt = "Synchronize directory browsing.\nSynchronized browsing",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.ToggleSyncBrowsing(); }},
    {.id = kBcFilter,
     .text = "Filter",
     .toolbar = "Filter",
     .prompt = "Filter the files\nFilter",
     .checkable = true,
     .run = [](BrowseCommandTarget& t, int) { t.Filter(true); }},
    {.id = kBcFilterParameters,
     .text = "Filter Parameters",
     .prompt = "Change filter parameters\nFilter parameters",
     .run = [](BrowseCommandTarget& t, int) { t.Filter(false); }},
    {.id = kBcConnect,
     .text = "&Connect",
     .prompt = "(Re)open the selected connection\nConnect",
     .run = [](BrowseCommandTarget& t, int) { t.Connect(true); }},
    {.id = kBcDisconnect,
     .text = "&Disconnect",
     .prompt = "Close the selected connection\nDisconnect",
     .run = [](BrowseCommandTarget& t, int) { t.Connect(false); }},
    {.id = kBcDisconnectAll,
     .text = "Disconnect &All",
     .prompt = "Close all connections\nClose all connections",
     .run = [](BrowseCommandTarget& t, int) { t.DisconnectAll(); }},
    {.id = kBcCustomCommand,
     .text = "C&ustom Command",
     .prompt = "Send a user defined command\nSend command",
     .run = [](BrowseCommandTarget& t, int) { t.CustomCommand(); }},
    {.id = kBcCreateSiteMap,
     .text = "Create Site &Map",
     .prompt = "Parse the site pages and generate the site map\nCreate Site Map",
     .run = [](BrowseCommandTarget& t, int) { t.CreateSiteMap(); }},
    {.id = kBcWatchServer,
     .text = "&Watch Server Status",
     .prompt = "Watch the status of the selected server.\nWatch server status",
     .run = [](BrowseCommandTarget& t, int) { t.WatchServer(); }},
    {.id = kBcRawListings,
     .text = "Show &Raw Dir. Listings",
     .prompt = "Include raw directory listings in the protocol log.\nShow raw directory "
               "listings",
     .checkable = true,
     .run = RowManagerSetting},
    {.id = kBcDsProperties,
     .text = "&Properties\tF2",
     .keys = "F2",
     .prompt = "Change the data source properties\nData source properties",
     .run = [](BrowseCommandTarget& t, int) { t.DsProperties(); }},
    {.id = kBcFindInControlWindow,
     .text = "&Find in Control Window",
     .prompt = "Find and select this data source in the data source view\nFind this data source",
     .run = [](BrowseCommandTarget& t, int) { t.FindInControlWindow(); }},
    {.id = kBcSetDefaultDirectory,
     .text = "&Set as Default Directory",
     .prompt = "Set the selected directory as default\nSet as default directory",
     .run = [](BrowseCommandTarget& t, int) { t.SetDefaultDirectory(); }},
    {.id = kBcModeAuto,
     .text = "&Automatic",
     .prompt = "Select the transfer mode automatically\nAutomatic transfer mode",
     .checkable = true,
     .run = RowManagerSetting},
    {.id = kBcModeAscii,
     .text = "A&SCII",
     .prompt = "Use the ASCII transfer mode for the file transfers\nASCII transfer mode",
     .checkable = true,
     .run = RowManagerSetting},
    {.id = kBcModeBinary,
     .text = "&Binary",
     .prompt = "Use the binary transfer mode for the file transfers\nBinary transfer mode",
     .checkable = true,
     .run = RowManagerSetting},
    {.id = kBcMultiPart,
     .text = "Allow &Multi-part Downloads",
     .prompt = "Enable/disable multi-part downloads on this data source.\nMulti-part downloads",
     .checkable = true,
     .run = RowManagerSetting},
    {.id = kBcTerminal,
     .text = "Open &Terminal Here",
     .prompt = "Open a terminal in the current directory\nTerminal",
     .run = [](BrowseCommandTarget& t, int) { t.Terminal(); }},
    {.id = kBcLogCopy, .text = "&Copy to Clipboard"},
    {.id = kBcLogClear, .text = "C&lear the Log"},
    {.id = kBcArrange,
     .text = "Arrange Icons",
     .prompt = "Arranges icons in a grid.",
     .run = [](BrowseCommandTarget& t, int) { t.ArrangeIcons(); }},
    {.id = kBcSortIcons, .text = "Sort Icons", .prompt = "Sorts the icons alphabetically."},
    // The application's commands of the Help and View menus.
    {.id = kBcAppLog, .text = "Application Lo&g", .checkable = true, .run = RowApp},
    {.id = kBcHelpContents, .text = "&Contents\tF1", .run = RowApp},
    {.id = kBcHelpIndex, .text = "&Index", .run = RowApp},
    {.id = kBcHelpSearch, .text = "&Search", .run = RowApp},
    {.id = kBcWebsite, .text = "Tarvex &Website", .run = RowApp},
    {.id = kBcSubmitBug, .text = "Submit a &Bug", .run = RowApp},
    {.id = kBcOnlineSupport, .text = "&Online Support", .run = RowApp},
    {.id = kBcAbout, .text = "&About Tarvex ...", .run = RowApp},
});

// Maps a pane command to a side and one bit of that side's pane mask. The bits are the same on
// both sides, so kBcLeftList and kBcRightList both carry 0x02 and differ in side. Sides count from
// 1 here, while the arrays of the context count from 0. Tree and list must keep the two lowest
// bits, because PaneToggleState recognises a file view by comparing with 0x02.
constexpr PaneToggle kPaneToggles[] = {
    {.id = kBcLeftTree, .side = 1, .pane = 0x01},
    {.id = kBcLeftList, .side = 1, .pane = 0x02},
    {.id = kBcLeftConnections, .side = 1, .pane = 0x04},
    {.id = kBcLeftProtocolLog, .side = 1, .pane = 0x08},
    {.id = kBcLeftSubrequests, .side = 1, .pane = 0x10},
    {.id = kBcRightTree, .side = 2, .pane = 0x01},
    {.id = kBcRightList, .side = 2, .pane = 0x02},
    {.id = kBcRightConnections, .side = 2, .pane = 0x04},
    {.id = kBcRightProtocolLog, .side = 2, .pane = 0x08},
    {.id = kBcRightSubrequests, .side = 2, .pane = 0x10},
};

// The pane toggles of the View menu: checked while the side has the pane; a pane that is there
// can go only while another file view remains; connections and the protocol log only on a
// remote side.
BrowseCmdState PaneToggleState(const PaneToggle& toggle, const BrowseCmdContext& c) {
    // Sides 1 and 2 become indexes 0 and 1 of side_exists, side_panes and side_local; any other
    // side value in kPaneToggles would need larger arrays.
    const int side = toggle.side - 1;
    // Tested before the mask is read, so the toggles of a side that does not exist get the default
    // state whatever its mask holds.
    if (!c.side_exists[side]) return {};
    // With a mask of 0x05 the side has the tree (0x01) and the connections (0x04): 0x05 & 0x04 is
    // not zero, so that toggle is checked, while 0x05 & 0x02 is zero and the list is unchecked.
    const bool has = (c.side_panes[side] & toggle.pane) != 0;
    // True for 0x01 and 0x02, the tree and the list; the larger bits are panes that show no files
    // and may be hidden regardless of the view count.
    const bool is_view = toggle.pane <= 0x02;
    // view_panes is one number, not indexed by side. At 1 the remaining tree or list is checked
    // but disabled; at 2 either may be hidden. A pane that is not shown can be switched on
    // whatever the count.
    bool enabled = !has || !is_view || c.view_panes > 1;
    // Comes after the general rule because it overrides it. On a local side even a pane that is
    // present becomes disabled but keeps its check mark, since checked is taken from has.
    // Subrequests, 0x10, are not affected.
    if ((toggle.pane == 0x04 || toggle.pane == 0x08) && c.side_local[side]) enabled = false;
    return {.enabled = enabled, .checked = has};
}

// Shortens the rules below. The check mark defaults to false, so commands that have none pass just
// their enabling condition.
BrowseCmdState On(bool enabled, bool checked = false) {
    return {.enabled = enabled, .checked = checked};
}

// Cut and Copy: an edit focus works on its text (Cut only while writable), else the selection.
BrowseCmdState ClipState(int id, const BrowseCmdContext& c) {
    // Without the focus in the window neither the edit text nor the file selection counts.
    if (!c.focus_in) return {};
    // Both commands pass in a writable edit, Copy alone in a read-only one. From here the text
    // selection decides, and the file selection is not looked at.
    if (c.edit == EditFocus::kWritable || (id == kBcCopy && c.edit == EditFocus::kReadOnly))
        return On(c.edit_has_selection);
    // Reached in a read-only edit by Cut alone, as Copy has returned above. Without this line Cut
    // would fall through and be enabled by files selected in the pane while the focus is on text.
    if (c.edit == EditFocus::kReadOnly) return {};
    // No edit has the focus here, so the selection in the pane decides.
    return On(c.pane && c.sel_82);
}

// Decides Paste and its extended form. The clipboard is asked for text when an edit has the focus
// and for something pasteable as files otherwise, so the same clipboard can enable Paste in one
// place and not in the other.
BrowseCmdState PasteState(int id, const BrowseCmdContext& c) {
    if (!c.focus_in) return {};
    if (c.edit != EditFocus::kNone) {
        // The extended paste has no meaning for text, so it is refused before the edit is checked
        // for being writable.
        if (id == kBcExtPaste) return {};
        return On(c.edit == EditFocus::kWritable && c.clipboard_has_text);
    }
    // Pasting files needs every one of these at once: a side, the focus on a pane, a target
    // directory with a path, and clipboard content that can be pasted.
    return On(c.side && c.focus_is_pane && c.target_dir && c.clip_can_paste && c.has_target_path);
}

// Rules for the commands that act on the file list; without a list pane all of them get the
// default state. The four style commands behave like radio buttons: each is compared with the one
// current style, so at most one is checked.
BrowseCmdState ListStyleState(int id, const BrowseCmdContext& c) {
    if (!c.list_pane) return {};
    switch (id) {
        case kBcLargeIcons:
            return On(true, c.list_style == ListStyle::kLargeIcons);
        case kBcSmallIcons:
            return On(true, c.list_style == ListStyle::kSmallIcons);
        case kBcListStyle:
            return On(true, c.list_style == ListStyle::kList);
        case kBcDetails:
            return On(true, c.list_style == ListStyle::kDetails);
        // Arranging applies to the two icon styles; in the list and details styles the command is
        // disabled.
        case kBcArrange:
            return On(c.list_style == ListStyle::kLargeIcons ||
                      c.list_style == ListStyle::kSmallIcons);
        // Catches kBcSortIcons and kBcListView, the two remaining ids that BrowseCommandState
        // sends here. They need the list pane but no particular style.
        default:
            return On(true);
    }
}

// Rules for the three transfer modes and the multi-part switch. A transfer_mode of 0 disables all
// four; otherwise the value uses the numbers of TransferModeOfCommand.
BrowseCmdState ModeState(int id, const BrowseCmdContext& c) {
    const bool enabled = c.side && c.transfer_mode != 0;
    // Must return before the comparison below, as kBcMultiPart is no mode and has a flag of its
    // own. That flag is shown even while the command is disabled.
    if (id == kBcMultiPart) return On(enabled, c.multi_part);
    // With transfer_mode 2, kBcModeAscii maps to 2 and is checked, while kBcModeAuto (1) and
    // kBcModeBinary (3) are not. Repeating enabled in the second argument keeps the check mark
    // away when there is no side, even if a mode is set.
    return On(enabled, enabled && c.transfer_mode == TransferModeOfCommand(id));
}

// Rules for commands that work on the files or the path of the current pane; each of them requires
// c.pane. std::nullopt means the id is not in this group and the caller goes on searching, so a
// disabled command must be returned as a state, not as nullopt.
std::optional<BrowseCmdState> SelectionState(int id, const BrowseCmdContext& c) {
    switch (id) {
        case kBcOpen:
        case kBcView:
        case kBcEdit:
        case kBcEditWith:
        case kBcPrint:
        case kBcExtOpen:
        case kBcExtView:
        case kBcExtEdit:
        case kBcExtPrint:
            // The normal and extended forms share one condition here. The groups below test other
            // selection flags (sel_82, sel_02), so moving an id between groups changes which
            // selections enable it.
            return On(c.pane && c.sel_a2);
        case kBcDelete:
        case kBcExtCopy:
        case kBcExtCut:
        case kBcExtDelete:
            return On(c.pane && c.sel_82);
        case kBcProperties:
            return On(c.pane && c.sel_02);
        // Needs exactly the single-item flag, not the flag for a selection of any size, and in
        // addition the permission to rename.
        case kBcRename:
            return On(c.pane && c.single_82 && c.can_rename);
        case kBcNewDirectory:
        case kBcExtNewDirectory:
            return On(c.pane && c.has_path && c.can_new_directory);
        // Locking depends on the side as well as on the pane: a selection alone is not enough when
        // the side cannot lock. Lock and Unlock are enabled alike; whether the files are already
        // locked is not considered.
        case kBcLock:
        case kBcUnlock:
        case kBcExtLock:
        case kBcExtUnlock:
            return On(c.side && c.side_can_lock && c.pane && c.sel_02);
        // These work from the path of the pane and do not ask for a selection, so they are enabled
        // with nothing selected.
        case kBcFindFiles:
        case kBcMarkSource:
        case kBcConvertNames:
        case kBcReplaceText:
        case kBcToLowercase:
        case kBcToUppercase:
        case kBcUnixToWindows:
        case kBcWindowsToUnix:
            return On(c.pane && c.has_path);
        // The second half of a comparison: besides a path it needs a source marked earlier, which
        // kBcMarkSource requests through MarkCompare(true).
        case kBcStartComparison:
            return On(c.pane && c.has_path && c.compare_marked);
        case kBcCopyCurrentPath:
            return On(c.pane && c.sel_names_below_root);
        case kBcSetDefaultDirectory:
            return On(c.pane && c.target_dir && c.default_dir_allowed);
        default:
            return std::nullopt;
    }
}

// Rules for commands about a side, its connections or its data source. As in SelectionState,
// std::nullopt passes the id on to the next group.
std::optional<BrowseCmdState> SideState(int id, const BrowseCmdContext& c) {
    switch (id) {
        case kBcRefresh:
            return On(c.focus_in && c.side && c.side_can_refresh);
        case kBcHomeDirectory:
            return On(c.side && c.home_valid_and_elsewhere);
        // path_below_root makes both commands unavailable at the root, where there is no parent to
        // go to; a bookmark of the root itself is therefore not offered either.
        case kBcParentDirectory:
        case kBcAddBookmark:
            return On(c.focus_in && c.side && c.path_below_root);
        case kBcChangeDirectory:
            return On(c.side && c.tree_has_root);
        case kBcEditBookmarks:
            return On(c.focus_in && c.side);
        case kBcFilterMenu:
            return On(c.side && c.tree_has_root, c.tree_uses_filter);
        // The two ids share their enabling condition, but only kBcFilter shows whether the tree
        // uses a filter; kBcFilterParameters stays unchecked.
        case kBcFilter:
        case kBcFilterParameters:
            return On(c.side && c.tree_has_root, id == kBcFilter && c.tree_uses_filter);
        // Any disconnected worker is enough, because ConnectWorker falls back to another one when
        // the selected worker is already connected.
        case kBcConnect:
            return On(c.conn && c.any_worker_disconnected);
        // Stricter than Connect: the selected worker itself must be connected, matching
        // DisconnectWorker, which has no fallback.
        case kBcDisconnect:
            return On(c.conn && c.selected_worker_connected);
        case kBcDisconnectAll:
            return On(c.side && c.any_session_running);
        case kBcCustomCommand:
        case kBcCreateSiteMap:
        case kBcWatchServer:
            return On(c.side);
        // Excluded on a remote side, since a terminal opens in a local directory. At the root of
        // the path it is disabled as well.
        case kBcTerminal:
            return On(c.side && !c.side_remote && c.path_below_root);
        case kBcRawListings:
            return On(c.side && c.side_has_protocol_log, c.raw_list);
        // Disabled while the properties sheet is open, so that a second one is not requested.
        // Neither this nor the next command asks for a side; finding the data source is enough.
        case kBcDsProperties:
            return On(!c.ds_sheet_open && c.ds_found);
        case kBcFindInControlWindow:
            return On(c.ds_found);
        case kBcModeAuto:
        case kBcModeAscii:
        case kBcModeBinary:
        case kBcMultiPart:
            return ModeState(id, c);
        default:
            return std::nullopt;
    }
}

}  // namespace

// Turns a bookmark command into a position in a list of count bookmarks. With count 3,
// kBcBookmarkFirst + 2 gives index 2, while kBcBookmarkFirst + 3 gives std::nullopt although it
// lies within the command range.
std::optional<std::size_t> BookmarkIndexOfCommand(int id, std::size_t count) {
    // Comes before the cast: an id below the range would give a negative difference, which turns
    // into a huge unsigned index.
    if (id < kBcBookmarkFirst || id > kBcBookmarkLast) return std::nullopt;
    const auto index = static_cast<std::size_t>(id - kBcBookmarkFirst);
    // The list may be shorter than the reserved range; with count 0 every id ends here.
    if (index >= count) return std::nullopt;
    return index;
}

// The span refers to a constant array that lives as long as the program, so it can be kept. In a
// row, the key named after the tab in text is separate from keys: kBcOpen shows Enter and
// kBcDelete shows Del, yet neither has keys. Some rows leave out prompt or run.
std::span<const BrowseCommandRow> BrowseCommandTable() {
    return kRows;
}

// Searches from the top and returns the first match, so a second row with the same id would be
// unreachable. The result is null for an id without a row, which callers must check; otherwise it
// points into the constant table and stays valid.
const BrowseCommandRow* FindBrowseCommand(int id) {
    const auto found = std::find_if(kRows.begin(), kRows.end(),
                                    [id](const BrowseCommandRow& row) { return row.id == id; });
    return found == kRows.end() ? nullptr : &*found;
}

// Finds the rule for an id by trying the groups in turn and then the switch below. The first group
// that knows the id decides, so an id listed in two groups would follow the earlier one. An id
// that no group knows gets the default state.
BrowseCmdState BrowseCommandState(int id, const BrowseCmdContext& c) {
    if (const auto toggle = PaneToggleOf(id)) return PaneToggleState(*toggle, c);
    // The application commands are enabled regardless of panes and selection, except About, which
    // needs the focus in the window.
    if (IsAppCommand(id)) return On(id != kBcAbout || c.focus_in);
    // The rule for these lies with FrameCommandRule and works on the frame part of the context;
    // here its result is just repacked into the state type of this table.
    if (const auto frame = FrameCommandOf(id)) {
        const FrameCommandState state = FrameCommandRule(*frame, c.frame);
        return {.enabled = state.enabled, .checked = state.checked};
    }
    // The test is whether a rule exists, not whether the command is enabled: a disabled state from
    // SelectionState is returned too and ends the search.
    if (auto state = SelectionState(id, c)) return *state;
    if (auto state = SideState(id, c)) return *state;
    // Drive commands are a range of ids and share one rule, so adding drives needs no further
    // case.
    if (id >= kBcDriveFirst && id <= kBcDriveLast) return On(c.side);
    // Enabled for the whole range, without knowing how many bookmarks exist;
    // BookmarkIndexOfCommand rejects the ids beyond the list.
    if (id >= kBcBookmarkFirst && id <= kBcBookmarkLast) return On(true);
    switch (id) {
        // Undo concerns text edits alone; file operations do not enable it.
        case kBcUndo:
            return On(c.focus_in && c.edit == EditFocus::kWritable && c.edit_can_undo);
        case kBcCut:
        case kBcCopy:
            return ClipState(id, c);
        case kBcPaste:
        case kBcExtPaste:
            return PasteState(id, c);
        // Three cases: no focus gives the default state, a focused edit offers the command until
        // all its text is selected, and otherwise the list needs at least one row.
        case kBcSelectAll:
            if (!c.focus_in) return {};
            if (c.edit != EditFocus::kNone) return On(!c.edit_all_selected);
            return On(c.list_pane && c.list_rows > 0);
        case kBcRevertSelection:
            return On(c.list_pane && c.list_rows > 0);
        case kBcLargeIcons:
        case kBcSmallIcons:
        case kBcListStyle:
        case kBcDetails:
        case kBcArrange:
        case kBcSortIcons:
        case kBcListView:
            return ListStyleState(id, c);
        // Columns exist in the details style alone, so the other three styles disable the choice.
        case kBcColumns:
            return On(c.list_pane && c.list_style == ListStyle::kDetails);
        case kBcToolBar:
            return On(true, c.toolbar_visible);
        case kBcStatusBar:
            return On(true, c.status_bar_visible);
        // Two separate facts: transfer_bar decides whether the command is available,
        // transfer_bar_shown whether it is checked.
        case kBcTransferBar:
            return On(c.transfer_bar, c.transfer_bar_shown);
        case kBcTransferToRight:
            return On(c.can_transfer_right);
        case kBcTransferToLeft:
            return On(c.can_transfer_left);
        case kBcExtendedTransfer:
            return On(true, c.extended_transfer);
        case kBcSyncBrowsing:
            return On(true, c.sync_browsing);
        // The <Empty> entry is a label in the menu and has no run function, so it gets the default
        // state explicitly.
        case kBcNoBookmarks:
            return {};
        case kBcClose:
        case kBcLogCopy:
        case kBcLogClear:
            return On(true);
        default:
            return {};
    }
}

// Doubles as the test for a pane command, since std::nullopt means the id is none. The entry is
// returned by value, so the result does not depend on the table.
std::optional<PaneToggle> PaneToggleOf(int id) {
    for (const PaneToggle& toggle : kPaneToggles)
        if (toggle.id == id) return toggle;
    return std::nullopt;
}

// These eight ids are the ones whose rows use RowApp; keep the two lists in step.
bool IsAppCommand(int id) {
    switch (id) {
        case kBcAppLog:
        case kBcHelpContents:
        case kBcHelpIndex:
        case kBcHelpSearch:
        case kBcWebsite:
        case kBcSubmitBug:
        case kBcOnlineSupport:
        case kBcAbout:
            return true;
        default:
            return false;
    }
}

// Asks FrameCommandOf rather than keeping a second list, so the two cannot disagree.
bool IsFrameCommand(int id) {
    return FrameCommandOf(id).has_value();
}

// The single place where command ids meet FrameCommand values: RowFrame uses it to run a command
// and BrowseCommandState to find its state, so a new case takes effect in both.
std::optional<FrameCommand> FrameCommandOf(int id) {
    switch (id) {
        case kBcFind:
            return FrameCommand::Find;
        case kBcFindNext:
            return FrameCommand::FindNext;
        case kBcNextPane:
            return FrameCommand::NextPane;
        case kBcPrevPane:
            return FrameCommand::PrevPane;
        case kBcAlwaysOnTop:
            return FrameCommand::AlwaysOnTop;
        case kBcTransparency:
            return FrameCommand::Transparency;
        default:
            return std::nullopt;
    }
}

// Chooses the worker to connect from a map of worker id to connected flag. With workers 3
// connected, 5 and 7 disconnected, selecting 7 gives 7, and selecting 3 or nothing gives 5. The
// result 0 means that no worker is disconnected, which includes an empty map.
std::uint32_t ConnectWorker(std::optional<std::uint32_t> selected,
                            const std::map<std::uint32_t, bool>& workers) {
    // The selection wins if it is still known and not connected. A selected id that is missing
    // from the map is treated like no selection.
    if (selected) {
        const auto found = workers.find(*selected);
        if (found != workers.end() && !found->second) return *selected;
    }
    // std::map iterates in ascending key order, so the fallback is the disconnected worker with
    // the lowest id.
    for (const auto& [id, connected] : workers)
        if (!connected) return id;
    return 0;
}

// Returns the selected worker if it is connected and std::nullopt otherwise. Unlike ConnectWorker
// it does not move on to another worker, so a connection that was not selected is not closed in
// its place.
std::optional<std::uint32_t> DisconnectWorker(std::optional<std::uint32_t> selected,
                                              const std::map<std::uint32_t, bool>& workers) {
    if (!selected) return std::nullopt;
    const auto found = workers.find(*selected);
    // Covers a selection whose worker has gone from the map as well as one already disconnected;
    // the end test must come first, before the iterator is read.
    if (found == workers.end() || !found->second) return std::nullopt;
    return *selected;
}

// Strips spaces, tabs and line ends from both ends of a typed command and leaves those inside it
// alone. Other white space, such as a no-break space, is kept.
KT_String TrimmedCommand(const KT_String& typed) {
    const std::u16string_view text = typed.view();
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    // Catches empty input and input of blanks alone. Past this point a non-blank character exists,
    // so the search from the end cannot fail and needs no test.
    if (first == std::u16string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    // Both positions are inclusive, hence the + 1. For two spaces, NOOP, a space and a line end,
    // first is 2 and last is 5, so 4 characters are taken.
    return KT_String(text.substr(first, last - first + 1));
}

// Merges the lock lists of several entries into one sorted list without duplicates. Lists {A, B}
// and {B, C} become A, B, B, C and then A, B, C. No entries, or entries without locks, give an
// empty list.
std::vector<KT_FileDavLock> MergeLocks(const std::vector<std::vector<KT_FileDavLock>>& per_entry) {
    std::vector<KT_FileDavLock> merged;
    for (const auto& locks : per_entry) merged.insert(merged.end(), locks.begin(), locks.end());
    // Sorting has to come first, because std::unique drops just neighbouring equals. This relies
    // on the < and == of KT_FileDavLock agreeing: locks that differ under == must also be ordered
    // by <, or equal ones could end up apart.
    std::stable_sort(merged.begin(), merged.end());
    // std::unique moves the kept locks to the front and leaves the size unchanged; the erase cuts
    // off the remainder.
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

// Puts the tokens on separate lines in the order given. Duplicates are kept, so a list from
// several entries should go through MergeLocks first. An empty list gives an empty string.
KT_String JoinAllTokens(const std::vector<KT_FileDavLock>& locks) {
    KT_String all;
    for (std::size_t i = 0; i < locks.size(); ++i) {
        // The separator goes before every token but the first, so three locks get two line breaks
        // and the text does not end with one.
        if (i > 0) all += KT_String(u"\r\n");
        all += locks[i].token();
    }
    return all;
}

// Numbers the modes as BrowseCmdContext::transfer_mode does; ModeState compares the two directly,
// so changing a number here would move the check mark.
std::uint32_t TransferModeOfCommand(int id) {
    switch (id) {
        case kBcModeAuto:
            return 1;
        case kBcModeAscii:
            return 2;
        case kBcModeBinary:
            return 3;
        // 0 says the id is no mode command. ModeState treats a transfer_mode of 0 as disabled, so
        // 0 must not be given to a real mode.
        default:
            return 0;
    }
}

}  // namespace tarvex
