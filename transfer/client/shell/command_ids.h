// Every command id of the client, each defined here once: the ids of the menu items, toolbar
// buttons, context menus, shortcuts and tabs of every window, one block per window. A window's
// QActions carry these ids (QAction::data). No id is stored (a layout keeps the bars' switches
// and the panes, not commands), so the blocks of the application, Request Info and the browse
// window take the compiler's values, one after the other from kFirstCommandId; the main window
// and its request commands keep the numbers they have always had, by which the main window's
// tests drive it. Two windows share an id only where they show the same command (the
// application's Help commands in the browse window).
//
// Each window builds its QActions from a table, one row a command (id, text, shortcut, when it is
// enabled and checked, what it runs), and runs a command by its row: Request Info's kCommands
// (reqinfo/ui/dlg_req_info_log.h); the main window's kReqCommands, kViewCommands (main_frame.cpp),
// kAppCommands, kDsCommands and kEditCommands (main_frame_cmds.cpp), each row's state read from
// the facts its table's update gathers once; the browse window's BrowseCommandTable()
// (browse/browse_cmd_rules.h, without windows), whose rows run operations of BrowseCommandTarget.
// Only the numbered entries of a range (the browse window's drives and bookmarks) run by their
// range. A new command is a row of its window's table and its id here. Dialogs have no command
// ids (shell/ui/kt_dialog.h).
//
// scripts/check-command-ids refuses a command id given a number anywhere else in the client, a
// number given twice, and a command added or looked up by its number.
#pragma once

namespace tarvex {

// The first of the ids the compiler counts.
inline constexpr int kFirstCommandId = 2000;

// The application's own commands (the Help menu, the application log, the wizards), in every
// window that offers them.
enum AppCommandId : int {
    kCmdAppLog = kFirstCommandId,
    kCmdSubmitBug,
    kCmdOnlineSupport,
    kCmdStartTips,
    kCmdWebsite,
    kCmdConnectWizard,
    kCmdNetworkWizard,
    kCmdHelpContents,
    kCmdAbout,
    kCmdHelpIndex,
    kCmdHelpSearch,
    kAppCommandsEnd,
};

// The Request Info window's buttons and context menu (CDlgReqInfoLog).
namespace req_info {
enum Command : int {
    kCmdBrowse = kAppCommandsEnd,
    kCmdParams,
    kCmdSkip,
    kCmdPause,
    kCmdResume,
    kCmdClone,
    kCmdExpandAll,
    kCmdCollapseAll,
    kCmdErrorRow,
    kCmdExport,
    kCmdCopy,
    kCmdOpen,
    kCmdView,
    kCmdEdit,
    kCmdPrint,
    kCmdMenuSkip,
    kCmdMenuPause,
    kCmdMenuResume,
    kCmdFind,
    kCmdFindNext,
    kCmdDifference,
    kReqInfoCommandsEnd,
};
}  // namespace req_info

// The browse window's commands (menu, context menus, toolbar, accelerators), then the generated
// entries: the drives of a side's caption bar and the bookmarks.
enum BrowseCmd : int {
    kBcOpen = req_info::kReqInfoCommandsEnd,
    kBcView,
    kBcEdit,
    kBcEditWith,
    kBcPrint,
    kBcDelete,
    kBcNewDirectory,
    kBcRename,
    kBcRefresh,
    kBcLock,
    kBcUnlock,
    kBcProperties,
    kBcHomeDirectory,
    kBcParentDirectory,
    kBcChangeDirectory,
    kBcClose,
    kBcUndo,
    kBcCut,
    kBcCopy,
    kBcPaste,
    kBcExtPaste,
    kBcSelectAll,
    kBcRevertSelection,
    kBcCopyCurrentPath,
    kBcFind,
    kBcFindNext,
    kBcFindFiles,
    kBcMarkSource,
    kBcStartComparison,
    kBcConvertNames,
    kBcReplaceText,
    kBcToLowercase,
    kBcToUppercase,
    kBcUnixToWindows,
    kBcWindowsToUnix,
    kBcExtCopy,
    kBcExtCut,
    kBcExtDelete,
    kBcExtOpen,
    kBcExtView,
    kBcExtEdit,
    kBcExtPrint,
    kBcExtNewDirectory,
    kBcExtLock,
    kBcExtUnlock,
    kBcAddBookmark,
    kBcEditBookmarks,
    kBcNoBookmarks,
    kBcToolBar,
    kBcStatusBar,
    kBcTransferBar,
    kBcAlwaysOnTop,
    kBcTransparency,
    kBcFilterMenu,
    kBcNextPane,
    kBcPrevPane,
    kBcLargeIcons,
    kBcSmallIcons,
    kBcListStyle,
    kBcDetails,
    kBcArrange,
    kBcSortIcons,
    kBcListView,
    kBcColumns,
    kBcLeftTree,
    kBcLeftList,
    kBcLeftConnections,
    kBcLeftProtocolLog,
    kBcLeftSubrequests,
    kBcRightTree,
    kBcRightList,
    kBcRightConnections,
    kBcRightProtocolLog,
    kBcRightSubrequests,
    kBcTransferToRight,
    kBcTransferToLeft,
    kBcExtendedTransfer,
    kBcSyncBrowsing,
    kBcFilter,
    kBcFilterParameters,
    kBcConnect,
    kBcDisconnect,
    kBcDisconnectAll,
    kBcCustomCommand,
    kBcCreateSiteMap,
    kBcWatchServer,
    kBcRawListings,
    kBcDsProperties,
    kBcFindInControlWindow,
    kBcSetDefaultDirectory,
    kBcModeAuto,
    kBcModeAscii,
    kBcModeBinary,
    kBcMultiPart,
    kBcTerminal,
    kBcLogCopy,
    kBcLogClear,
    kBcDriveFirst,
    kBcDriveLast = kBcDriveFirst + 99,
    kBcBookmarkFirst,
    kBcBookmarkLast = kBcBookmarkFirst + 200,
    kBrowseCommandsEnd,
    // The application's commands in the browse window's menus.
    kBcAppLog = kCmdAppLog,
    kBcHelpContents = kCmdHelpContents,
    kBcHelpIndex = kCmdHelpIndex,
    kBcHelpSearch = kCmdHelpSearch,
    kBcWebsite = kCmdWebsite,
    kBcSubmitBug = kCmdSubmitBug,
    kBcOnlineSupport = kCmdOnlineSupport,
    kBcAbout = kCmdAbout,
};

// The main window's commands (CMainFrame, which takes them in as its own names), at their old
// numbers, above the blocks counted from kFirstCommandId.
namespace main_window {
enum Command : int {
    kCmdAutoExit = 32774,
    kCmdAutoShutdown = 32775,
    kCmdAutoSuspend = 32776,
    kCmdRestore = 32899,
    kCmdExit = 57665,
    kCmdQuickConnect = 32878,
    kCmdOptions = 32875,
    kCmdExportDs = 32819,
    kCmdExportText = 32820,
    kCmdImportDs = 32861,
    kCmdImportText = 32863,
    kCmdImportWsFtp = 32864,
    kCmdImportCuteFtp = 32860,
    kCmdImportVoyager = 32862,
    kCmdServiceMode = 32906,
    kCmdConsole = 32927,
    kCmdViewToolBar = 59392,
    kCmdViewStatusBar = 59393,
    // The data-source pane's commands; the pane sends Browse and Delete to the window.
    kCmdDsBrowse = 32796,
    kCmdDsFtp = 32802,
    kCmdDsHttp = 32803,
    kCmdDsSftp = 32804,
    kCmdDsNew = 57600,
    kCmdDsRename = 32806,
    kCmdDsDelete = 32798,
    kCmdDsProperties = 32805,
    kCmdDsFavorite = 32800,
    kCmdDsAll = 32795,
    kCmdDsFavorites = 32799,
    kCmdCloseBrowse = 32784,
    kCmdDsFolder = 32801,
    kCmdDsClose = 32797,
    kCmdDsTemporary = 32807,
    kCmdDsWatch = 32808,
    // Del and F2: the data-source pane's or the request list's command, by the focus.
    kCmdDelete = 32790,
    kCmdProperties = 32876,
    kCmdUndo = 57643,
    kCmdCut = 57635,
    kCmdCopy = 57634,
    kCmdPaste = 57637,
    kCmdSelectAll = 57642,
    // The toolbar's "Browse": the selected data source's or the selected request's.
    kCmdToolBrowse = 32781,
};
}  // namespace main_window

// The request commands of the main window's "&Request" menu and the request list's context menu;
// the list sends Cancel, Delete and Info to its owner, the traffic-light lamps act on the
// selected request.
enum ReqCommand : int {
    kCmdReqCancel = 32884,
    kCmdReqDelete = 32886,
    kCmdReqInfo = 32889,
    kCmdTlGreen = 32911,
    kCmdTlRed = 32912,
    kCmdTlYellow = 32913,
    kCmdReqRestart = 32893,
    kCmdReqPause = 32891,
    kCmdReqContinue = 32895,
    kCmdReqToHistory = 32881,
    kCmdReqBrowse = 32883,
    kCmdReqParams = 32890,
    kCmdReqSkipErrors = 32897,
    // "&All available".
    kCmdAllCancel = 32885,
    kCmdAllDelete = 32887,
    kCmdAllRestart = 32894,
    kCmdAllPause = 32892,
    kCmdAllResume = 32896,
    kCmdAllToHistory = 32882,
    kCmdClearHistory = 32858,
    // The transfer window's views (its tabs and the "S&how" menu).
    kCmdViewActive = 32880,
    kCmdViewHistory = 32888,
    kCmdViewTraffic = 32898,
};

}  // namespace tarvex
