// The browse window's command rules without windows: which commands a focus in a text field, in
// a file pane with or without read-only entries, on a local or a remote side enables and checks
// (the frame's pane, always-on-top, transparency and find entries among them);
// the worker that Connect and Disconnect choose; the custom command's trimming; Unlock's merged
// locks; the bookmark entries of the menu.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "transfer/client/browse/browse_cmd_rules.h"

namespace browse_cmd_rules_test {

using namespace tarvex;

// Builds a KT_String from a UTF-16 literal. The view measures the text up to its terminating zero,
// so the pointer must not be null and a zero inside the literal would cut it short.
KT_String ku(const char16_t* s) {
    return KT_String(std::u16string_view(s));
}

// The focus in a file list of a remote side with a selection of plain files.
BrowseCmdContext RemoteFiles() {
    // Fields not set below keep the defaults of BrowseCmdContext, and several rows lean on that:
    // "paste without files" expects the command off because nothing here sets clip_can_paste.
    BrowseCmdContext c;
    c.focus_in = true;
    c.side = true;
    c.side_remote = true;
    c.side_can_refresh = true;
    c.tree_has_root = true;
    c.path_below_root = true;
    // Mode 1 is the automatic one, the value TransferModeOfCommand gives for kBcModeAuto, so the
    // unchanged context must show that item checked.
    c.transfer_mode = 1;
    c.ds_found = true;
    c.pane = true;
    // Four separate answers about the selection, named by the mask they test. All hold for plain
    // files; the change functions below switch some off to tell apart commands that depend on
    // different masks.
    c.sel_02 = c.sel_82 = c.sel_a2 = c.single_82 = true;
    c.can_rename = true;
    c.can_new_directory = true;
    c.has_path = c.has_target_path = c.target_dir = true;
    c.sel_names_below_root = true;
    c.focus_is_pane = true;
    c.list_pane = true;
    c.list_rows = 3;
    c.list_style = ListStyle::kDetails;
    c.side_exists[0] = true;
    // Index 0 is the side the kBcLeft commands look at. The two bits stand for the tree (0x01) and
    // the list (0x02), and view_panes must agree with them: two bits here, so 2.
    c.side_panes[0] = 0x03;
    c.view_panes = 2;
    c.frame.leaf_panes = 2;
    c.frame.can_find = true;
    return c;
}

// One row of the command table: the change is applied to a fresh RemoteFiles context, then the
// state of command `id` is compared with `enabled` and `checked`.
struct Case {
    const char* what;
    int id;
    // A plain function pointer, so each change is a named function without state and several rows
    // can share it.
    void (*change)(BrowseCmdContext&);
    bool enabled;
    // Rows that leave this out still assert that the command is unchecked; "automatic in binary"
    // relies on it.
    bool checked = false;
};

// For rows that test the RemoteFiles context as it stands.
void Nothing(BrowseCmdContext&) {}
// No mask test passes any more, so properties is off here, whereas FlagOnly leaves it on.
void OnlyReadOnly(BrowseCmdContext& c) {
    c.sel_02 = c.sel_82 = c.sel_a2 = c.single_82 = false;
}
// Keeping sel_02 separates properties, which stays on, from delete, which goes off.
void FlagOnly(BrowseCmdContext& c) {  // flag 0x80 on an entry: only the 0x02 mask passes
    c.sel_82 = c.sel_a2 = c.single_82 = false;
}
// Only the 0xA2 test fails, which turns open off while delete, still passing 0x82, stays on.
void DirectoryOnly(BrowseCmdContext& c) {
    c.sel_a2 = false;
}
// Only the test for a single entry fails, so rename goes off although the selection as a whole
// still passes every mask.
void TwoSelected(BrowseCmdContext& c) {
    c.single_82 = false;
}
// The focus moves from the pane into a text field while the file selection stays set. Cut must
// then follow the field: with no text selected it is off, even though files are selected in the
// pane.
void WritableEdit(BrowseCmdContext& c) {
    c.edit = EditFocus::kWritable;
    c.focus_is_pane = false;
}
// Adds to WritableEdit the selection that cut needs and the undo step that undo needs.
void WritableEditWithSelection(BrowseCmdContext& c) {
    WritableEdit(c);
    c.edit_has_selection = true;
    c.edit_can_undo = true;
}
// Everything but writability is granted, including a text on the clipboard and a step to undo.
// When cut, undo and paste still come out disabled, the read-only field is the only reason left;
// copy stays on.
void ReadOnlyEditWithSelection(BrowseCmdContext& c) {
    c.edit = EditFocus::kReadOnly;
    c.edit_has_selection = true;
    c.edit_can_undo = true;
    c.clipboard_has_text = true;
}
// Serves three rows: with text on the clipboard plain paste is on but extended paste is off, and
// select all is off because nothing is left to select.
void WritableEditAllSelected(BrowseCmdContext& c) {
    WritableEdit(c);
    c.edit_all_selected = true;
    c.clipboard_has_text = true;
}
// The selection and pane facts stay as they were, so copy and refresh going off shows that
// focus_in alone can veto them.
void FocusOutside(BrowseCmdContext& c) {
    c.focus_in = false;
}
// The three fields change together to keep the context consistent: a side that is not remote has
// no transfer mode and is marked local. The mode items and the connections pane go off, and the
// terminal comes on.
void LocalSide(BrowseCmdContext& c) {
    c.side_remote = false;
    c.transfer_mode = 0;
    c.side_local[0] = true;
}
// Locking hangs on this ability of the side; without it the same selection leaves lock disabled.
void WebDav(BrowseCmdContext& c) {
    c.side_can_lock = true;
}
// The side can lock, so a disabled unlock must come from the selection.
void WebDavReadOnly(BrowseCmdContext& c) {
    c.side_can_lock = true;
    OnlyReadOnly(c);
}
// Mode 3 is the value TransferModeOfCommand gives for kBcModeBinary. The rows using it expect
// binary and multi-part checked together, and automatic enabled but no longer checked.
void Binary(BrowseCmdContext& c) {
    c.transfer_mode = 3;
    c.multi_part = true;
}
// The tree still has a root; only the position below it is gone, which turns off both going to the
// parent and adding a bookmark.
void RootPath(BrowseCmdContext& c) {
    c.path_below_root = false;
}
// The first field enables the raw listings command, the second gives it its check mark.
void WithProtocolLog(BrowseCmdContext& c) {
    c.side_has_protocol_log = true;
    c.raw_list = true;
}
void ClipboardFiles(BrowseCmdContext& c) {
    c.clip_can_paste = true;
}
// Differs from ClipboardFiles only in focus_is_pane, so the pair shows that pasting files needs
// the focus on the pane itself.
void ClipboardFilesFocusInHeader(BrowseCmdContext& c) {
    c.clip_can_paste = true;
    c.focus_is_pane = false;
}
// Leaves the list bit alone. The list's command is then checked but disabled, since hiding it
// would leave the side without a view, while the tree's command is enabled and unchecked.
void OnlyView(BrowseCmdContext& c) {
    c.side_panes[0] = 0x02;
    c.view_panes = 1;
}
// Columns belong to the details style and go off here, while arranging is on in an icon style.
void IconView(BrowseCmdContext& c) {
    c.list_style = ListStyle::kSmallIcons;
}
// An empty list gives select all nothing to select.
void NoRows(BrowseCmdContext& c) {
    c.list_rows = 0;
}
// Sets both the connections pane and the state of the worker selected in it. Disconnect is
// expected on with the two of them; connect is off in the base context, which sets neither.
void ConnectedSelected(BrowseCmdContext& c) {
    c.conn = true;
    c.selected_worker_connected = true;
}
// The data source is still found, so only the open sheet can turn its properties command off.
void SheetOpen(BrowseCmdContext& c) {
    c.ds_sheet_open = true;
}
// Moving to the next or previous pane needs a second one to go to; the base context has two.
void OneLeafPane(BrowseCmdContext& c) {
    c.frame.leaf_panes = 1;
}
void OnTop(BrowseCmdContext& c) {
    c.frame.always_on_top = true;
}
// Together with Fading this shows that the transparency item is checked in either mode, not in one
// of them only.
void FixedTransparency(BrowseCmdContext& c) {
    c.frame.mode = TransparencyMode::Fixed;
}
void Fading(BrowseCmdContext& c) {
    c.frame.mode = TransparencyMode::Automatic;
}
// Find next needs a text and something to search; the base context already supplies can_find.
void SearchText(BrowseCmdContext& c) {
    c.frame.has_search_text = true;
}
// The text alone is not enough: with can_find off, find next stays disabled.
void SearchTextNothingToSearch(BrowseCmdContext& c) {
    c.frame.has_search_text = true;
    c.frame.can_find = false;
}

// Each row starts from the same remote file selection and changes one circumstance, so that a
// failing row, named by its `what`, points at a single rule.
TEST(BrowseCmdRules, TableOfRepresentativeCommands) {
    // Rows often come in pairs that share a command and differ in the change, one on and one off.
    // Add both when a rule is added: a single row would also pass if the command ignored the
    // changed field.
    const Case cases[] = {
        {.what = "open a file", .id = kBcOpen, .change = Nothing, .enabled = true},
        {.what = "open a folder", .id = kBcOpen, .change = DirectoryOnly, .enabled = false},
        {.what = "delete a folder", .id = kBcDelete, .change = DirectoryOnly, .enabled = true},
        {.what = "delete read-only", .id = kBcDelete, .change = OnlyReadOnly, .enabled = false},
        {.what = "delete flagged", .id = kBcDelete, .change = FlagOnly, .enabled = false},
        {.what = "properties flagged", .id = kBcProperties, .change = FlagOnly, .enabled = true},
        {.what = "properties read-only",
         .id = kBcProperties,
         .change = OnlyReadOnly,
         .enabled = false},
        {.what = "rename one", .id = kBcRename, .change = Nothing, .enabled = true},
        {.what = "rename two", .id = kBcRename, .change = TwoSelected, .enabled = false},
        {.what = "copy files", .id = kBcCopy, .change = Nothing, .enabled = true},
        {.what = "copy read-only files", .id = kBcCopy, .change = OnlyReadOnly, .enabled = false},
        {.what = "copy, focus outside", .id = kBcCopy, .change = FocusOutside, .enabled = false},
        {.what = "cut in an edit without selection",
         .id = kBcCut,
         .change = WritableEdit,
         .enabled = false},
        {.what = "cut in an edit",
         .id = kBcCut,
         .change = WritableEditWithSelection,
         .enabled = true},
        {.what = "cut in a read-only edit",
         .id = kBcCut,
         .change = ReadOnlyEditWithSelection,
         .enabled = false},
        {.what = "copy in a read-only edit",
         .id = kBcCopy,
         .change = ReadOnlyEditWithSelection,
         .enabled = true},
        {.what = "undo in a read-only edit",
         .id = kBcUndo,
         .change = ReadOnlyEditWithSelection,
         .enabled = false},
        {.what = "undo in an edit",
         .id = kBcUndo,
         .change = WritableEditWithSelection,
         .enabled = true},
        {.what = "paste text into a read-only edit",
         .id = kBcPaste,
         .change = ReadOnlyEditWithSelection,
         .enabled = false},
        {.what = "paste text into an edit",
         .id = kBcPaste,
         .change = WritableEditAllSelected,
         .enabled = true},
        {.what = "extended paste into an edit",
         .id = kBcExtPaste,
         .change = WritableEditAllSelected,
         .enabled = false},
        {.what = "select all, all selected",
         .id = kBcSelectAll,
         .change = WritableEditAllSelected,
         .enabled = false},
        {.what = "select all in the list", .id = kBcSelectAll, .change = Nothing, .enabled = true},
        {.what = "select all in an empty list",
         .id = kBcSelectAll,
         .change = NoRows,
         .enabled = false},
        {.what = "paste without files", .id = kBcPaste, .change = Nothing, .enabled = false},
        {.what = "paste files", .id = kBcPaste, .change = ClipboardFiles, .enabled = true},
        {.what = "paste files, focus not the pane itself",
         .id = kBcPaste,
         .change = ClipboardFilesFocusInHeader,
         .enabled = false},
        {.what = "lock on FTP", .id = kBcLock, .change = Nothing, .enabled = false},
        {.what = "lock on WebDAV", .id = kBcLock, .change = WebDav, .enabled = true},
        {.what = "unlock read-only on WebDAV",
         .id = kBcExtUnlock,
         .change = WebDavReadOnly,
         .enabled = false},
        {.what = "parent of a root",
         .id = kBcParentDirectory,
         .change = RootPath,
         .enabled = false},
        {.what = "bookmark a root", .id = kBcAddBookmark, .change = RootPath, .enabled = false},
        {.what = "parent", .id = kBcParentDirectory, .change = Nothing, .enabled = true},
        {.what = "refresh, focus outside",
         .id = kBcRefresh,
         .change = FocusOutside,
         .enabled = false},
        {.what = "automatic mode",
         .id = kBcModeAuto,
         .change = Nothing,
         .enabled = true,
         .checked = true},
        {.what = "binary mode",
         .id = kBcModeBinary,
         .change = Binary,
         .enabled = true,
         .checked = true},
        {.what = "automatic in binary", .id = kBcModeAuto, .change = Binary, .enabled = true},
        {.what = "multi-part",
         .id = kBcMultiPart,
         .change = Binary,
         .enabled = true,
         .checked = true},
        {.what = "modes on the local side",
         .id = kBcModeAscii,
         .change = LocalSide,
         .enabled = false},
        {.what = "raw listings without a log",
         .id = kBcRawListings,
         .change = Nothing,
         .enabled = false},
        {.what = "raw listings",
         .id = kBcRawListings,
         .change = WithProtocolLog,
         .enabled = true,
         .checked = true},
        {.what = "connections pane, remote side",
         .id = kBcLeftConnections,
         .change = Nothing,
         .enabled = true},
        {.what = "connections pane, local side",
         .id = kBcLeftConnections,
         .change = LocalSide,
         .enabled = false},
        {.what = "hide the list beside the tree",
         .id = kBcLeftList,
         .change = Nothing,
         .enabled = true,
         .checked = true},
        {.what = "hide the last view",
         .id = kBcLeftList,
         .change = OnlyView,
         .enabled = false,
         .checked = true},
        {.what = "show the tree again", .id = kBcLeftTree, .change = OnlyView, .enabled = true},
        {.what = "columns in details", .id = kBcColumns, .change = Nothing, .enabled = true},
        {.what = "columns in icons", .id = kBcColumns, .change = IconView, .enabled = false},
        {.what = "arrange in icons", .id = kBcArrange, .change = IconView, .enabled = true},
        {.what = "details mark",
         .id = kBcDetails,
         .change = Nothing,
         .enabled = true,
         .checked = true},
        {.what = "connect without a connections pane",
         .id = kBcConnect,
         .change = Nothing,
         .enabled = false},
        {.what = "disconnect the selected worker",
         .id = kBcDisconnect,
         .change = ConnectedSelected,
         .enabled = true},
        {.what = "data-source properties",
         .id = kBcDsProperties,
         .change = Nothing,
         .enabled = true},
        {.what = "data-source properties while a sheet is open",
         .id = kBcDsProperties,
         .change = SheetOpen,
         .enabled = false},
        {.what = "terminal on a remote side",
         .id = kBcTerminal,
         .change = Nothing,
         .enabled = false},
        {.what = "terminal on the local side",
         .id = kBcTerminal,
         .change = LocalSide,
         .enabled = true},
        {.what = "the empty bookmark entry",
         .id = kBcNoBookmarks,
         .change = Nothing,
         .enabled = false},
        {.what = "next pane of two", .id = kBcNextPane, .change = Nothing, .enabled = true},
        {.what = "prev. pane of two", .id = kBcPrevPane, .change = Nothing, .enabled = true},
        {.what = "next pane of one", .id = kBcNextPane, .change = OneLeafPane, .enabled = false},
        {.what = "prev. pane of one", .id = kBcPrevPane, .change = OneLeafPane, .enabled = false},
        {.what = "always on top, off", .id = kBcAlwaysOnTop, .change = Nothing, .enabled = true},
        {.what = "always on top, on",
         .id = kBcAlwaysOnTop,
         .change = OnTop,
         .enabled = true,
         .checked = true},
        {.what = "transparency off", .id = kBcTransparency, .change = Nothing, .enabled = true},
        {.what = "fixed transparency",
         .id = kBcTransparency,
         .change = FixedTransparency,
         .enabled = true,
         .checked = true},
        {.what = "fading transparency",
         .id = kBcTransparency,
         .change = Fading,
         .enabled = true,
         .checked = true},
        {.what = "find in a pane with entries", .id = kBcFind, .change = Nothing, .enabled = true},
        {.what = "find next without a text",
         .id = kBcFindNext,
         .change = Nothing,
         .enabled = false},
        {.what = "find next with a text", .id = kBcFindNext, .change = SearchText, .enabled = true},
        {.what = "find next with nothing to search",
         .id = kBcFindNext,
         .change = SearchTextNothingToSearch,
         .enabled = false},
        {.what = "an unknown id", .id = 12345, .change = Nothing, .enabled = false},
    };
    for (const Case& row : cases) {
        // A new context for every row, because the changes are never undone and would otherwise
        // leak into the rows after it.
        BrowseCmdContext c = RemoteFiles();
        row.change(c);
        const BrowseCmdState state = BrowseCommandState(row.id, c);
        // The two states are compared separately, since a command may be checked and disabled at
        // once, as "hide the last view" is.
        EXPECT_EQ(state.enabled, row.enabled) << row.what;
        EXPECT_EQ(state.checked, row.checked) << row.what;
    }
}

TEST(BrowseCmdRules, WithoutAFocusedSideOrPaneTheFileCommandsAreOff) {
    // Apart from the focus being in the window, everything keeps its default, so no side and no
    // pane is set.
    BrowseCmdContext c;
    c.focus_in = true;
    for (const int id : std::initializer_list<int>{kBcOpen, kBcDelete, kBcProperties, kBcRefresh,
                                                   kBcChangeDirectory, kBcLock, kBcCustomCommand,
                                                   kBcWatchServer, kBcModeBinary, kBcNewDirectory,
                                                   kBcSetDefaultDirectory, kBcDriveFirst})
        EXPECT_FALSE(BrowseCommandState(id, c).enabled) << id;
    // The window's own commands stay.
    EXPECT_TRUE(BrowseCommandState(kBcClose, c).enabled);
    // The bookmark entries need no focused side either.
    EXPECT_TRUE(BrowseCommandState(kBcBookmarkFirst, c).enabled);
}

TEST(BrowseCmdRules, EveryCommandOfTheTableIsKnownOnceWithItsPromptAndTooltip) {
    std::set<int> ids;
    // Taken by reference, because the address of the row is compared below; a copy would have an
    // address of its own.
    for (const BrowseCommandRow& row : BrowseCommandTable()) {
        // insert reports false in `second` when the id is already there, so a duplicate fails at
        // its second row.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_NE(std::string(row.text), "") << row.id;
        // The lookup must return the table's own row, not a copy or another row with the same id.
        EXPECT_EQ(FindBrowseCommand(row.id), &row);
    }
    EXPECT_EQ(std::string(FindBrowseCommand(kBcRefresh)->keys), "F5");
    // Several shortcuts of one command stand in one string, separated by a semicolon and a blank.
    EXPECT_EQ(std::string(FindBrowseCommand(kBcCopy)->keys), "Ctrl+C; Ctrl+Ins");
    EXPECT_EQ(std::string(FindBrowseCommand(kBcParentDirectory)->toolbar), "Up");
    EXPECT_EQ(std::string(FindBrowseCommand(kBcNextPane)->keys), "Tab; F6");
    EXPECT_EQ(std::string(FindBrowseCommand(kBcPrevPane)->keys), "Shift+Tab; Shift+F6");
    for (const int id : {kBcAlwaysOnTop, kBcTransparency, kBcNextPane, kBcPrevPane})
        EXPECT_NE(FindBrowseCommand(id), nullptr) << id;
    // An id without a row gives null, which callers such as RunRow have to check before using the
    // result.
    EXPECT_EQ(FindBrowseCommand(4711), nullptr);
}

TEST(BrowseCmdRules, ConnectAndDisconnectChooseTheirWorker) {
    // Worker id to whether it is connected. Two workers are free, so that the choice of a selected
    // one (3) can be told from the choice of the first (2).
    const std::map<std::uint32_t, bool> workers = {{1, true}, {2, false}, {3, false}};
    // The selected worker when it is not connected; else the first that is not.
    EXPECT_EQ(ConnectWorker(3, workers), 3U);
    // Worker 1 is connected already, so the choice passes on to 2, the lowest free id.
    EXPECT_EQ(ConnectWorker(1, workers), 2U);
    EXPECT_EQ(ConnectWorker(std::nullopt, workers), 2U);
    // A selection that is not in the map counts as no selection.
    EXPECT_EQ(ConnectWorker(9, workers), 2U);
    // All connected: the manager chooses.
    EXPECT_EQ(ConnectWorker(1, {{1, true}, {2, true}}), 0U);
    // Disconnecting never falls back to another worker: with 2 selected the result is empty,
    // although 1 is connected and could be cut off.
    EXPECT_EQ(DisconnectWorker(1, workers), std::optional<std::uint32_t>(1));
    EXPECT_EQ(DisconnectWorker(2, workers), std::nullopt);
    EXPECT_EQ(DisconnectWorker(std::nullopt, workers), std::nullopt);
    EXPECT_EQ(DisconnectWorker(9, workers), std::nullopt);
}

TEST(BrowseCmdRules, CustomCommandIsTrimmedOfBlanksAndLineEnds) {
    // Only the ends are trimmed; the blanks between the words belong to the command and stay.
    EXPECT_EQ(TrimmedCommand(ku(u" \tSITE CHMOD 644 x\r\n")), ku(u"SITE CHMOD 644 x"));
    // A command of nothing but blanks and line ends becomes empty.
    EXPECT_TRUE(TrimmedCommand(ku(u" \t\r\n ")).empty());
    EXPECT_EQ(TrimmedCommand(ku(u"NOOP")), ku(u"NOOP"));
}

TEST(BrowseCmdRules, LocksOfSeveralEntriesAreMergedInOrderEachOnce) {
    const KT_FileDavLock a(ku(u"opaquelocktoken:a"), ku(u"me"), ku(u"exclusive"), ku(u"0"), {});
    const KT_FileDavLock b(ku(u"opaquelocktoken:b"), ku(u"you"), ku(u"shared"), ku(u"0"), {});
    // Each inner list holds the locks of one entry. Lock a occurs in both and must come out once,
    // and it comes before b although b is met first, so the result does not simply follow the
    // order of the input.
    const auto merged = MergeLocks({{b, a}, {a}});
    ASSERT_EQ(merged.size(), 2U);
    EXPECT_EQ(merged[0].token(), a.token());
    EXPECT_EQ(merged[1].token(), b.token());
    // The line end stands between the tokens only, with none after the last.
    EXPECT_EQ(JoinAllTokens(merged), ku(u"opaquelocktoken:a\r\nopaquelocktoken:b"));
    EXPECT_TRUE(JoinAllTokens({}).empty());
    EXPECT_TRUE(MergeLocks({}).empty());
}

TEST(BrowseCmdRules, OnlyTheFirst201BookmarksHaveMenuEntries) {
    // The second argument is the number of bookmarks; the result is a zero-based index into them.
    EXPECT_EQ(BookmarkIndexOfCommand(kBcBookmarkFirst, 3), std::optional<std::size_t>(0));
    // With three bookmarks the indexes are 0 to 2, so the fourth entry has no bookmark behind it
    // even though its id lies in the menu's range.
    EXPECT_EQ(BookmarkIndexOfCommand(kBcBookmarkFirst + 3, 3), std::nullopt);
    // With 300 bookmarks the range of ids sets the limit: the last id gives index 200, and 0 to
    // 200 makes 201 entries. The next id gives nothing, although bookmark 201 exists.
    EXPECT_EQ(BookmarkIndexOfCommand(kBcBookmarkLast, 300), std::optional<std::size_t>(200));
    EXPECT_EQ(BookmarkIndexOfCommand(kBcBookmarkLast + 1, 300), std::nullopt);
    // Ids of the drive entries must not be taken for bookmarks.
    EXPECT_EQ(BookmarkIndexOfCommand(kBcDriveLast, 300), std::nullopt);
}

TEST(BrowseCmdRules, TheModeItemsNameTheirTransferMode) {
    EXPECT_EQ(TransferModeOfCommand(kBcModeAuto), 1U);
    EXPECT_EQ(TransferModeOfCommand(kBcModeAscii), 2U);
    EXPECT_EQ(TransferModeOfCommand(kBcModeBinary), 3U);
    // Multi-part sits among the mode settings but is no mode of its own, so it gives 0.
    EXPECT_EQ(TransferModeOfCommand(kBcMultiPart), 0U);
}

// Records the operation a row runs, with its argument.
class RecordingTarget : public BrowseCommandTarget {
public:
    // One text per call, in call order: the name of the operation, followed by its argument if it
    // has one.
    std::vector<std::string> ran;

    // Many commands share this operation, so the recorded id is what shows that the row passed on
    // its own.
    void FileOp(int id) override { Note("FileOp", id); }
    // A bool is promoted to int for Note, hence "Delete 0" and "Delete 1" in the expectations.
    void Delete(bool extended) override { Note("Delete", extended); }
    void NewDirectory(bool extended) override { Note("NewDirectory", extended); }
    void Rename() override { Note("Rename"); }
    void ConvertNames() override { Note("ConvertNames"); }
    void MarkCompare(bool source) override { Note("MarkCompare", source); }
    void Properties() override { Note("Properties"); }
    void Lock(bool extended) override { Note("Lock", extended); }
    void Unlock(bool extended) override { Note("Unlock", extended); }
    void SetDefaultDirectory() override { Note("SetDefaultDirectory"); }
    void Clipboard(int id) override { Note("Clipboard", id); }
    void CopyCurrentPath() override { Note("CopyCurrentPath"); }
    void ParentDirectory() override { Note("ParentDirectory"); }
    void HomeDirectory() override { Note("HomeDirectory"); }
    void ChangeDirectory() override { Note("ChangeDirectory"); }
    void Refresh() override { Note("Refresh"); }
    void AddBookmark() override { Note("AddBookmark"); }
    void EditBookmarks() override { Note("EditBookmarks"); }
    void Filter(bool toggle) override { Note("Filter", toggle); }
    void CreateSiteMap() override { Note("CreateSiteMap"); }
    void WatchServer() override { Note("WatchServer"); }
    // Connect and disconnect share this operation: 1 for connect, 0 for disconnect.
    void Connect(bool connect) override { Note("Connect", connect); }
    void DisconnectAll() override { Note("DisconnectAll"); }
    void CustomCommand() override { Note("CustomCommand"); }
    void ManagerSetting(int id) override { Note("ManagerSetting", id); }
    void DsProperties() override { Note("DsProperties"); }
    void FindInControlWindow() override { Note("FindInControlWindow"); }
    void Terminal() override { Note("Terminal"); }
    // Writes its text directly because it has two numbers to record and Note takes one.
    void TogglePane(const PaneToggle& toggle) override {
        ran.push_back("TogglePane " + std::to_string(toggle.side) + " " +
                      std::to_string(toggle.pane));
    }
    void SetListStyle(ListStyle style) override { Note("SetListStyle", static_cast<int>(style)); }
    void ArrangeIcons() override { Note("ArrangeIcons"); }
    void ListViewMenu() override { Note("ListViewMenu"); }
    void Columns() override { Note("Columns"); }
    void RevertSelection() override { Note("RevertSelection"); }
    void ToggleToolBar() override { Note("ToggleToolBar"); }
    void ToggleStatusBar() override { Note("ToggleStatusBar"); }
    void ToggleTransferBar() override { Note("ToggleTransferBar"); }
    void Transfer(bool to_right) override { Note("Transfer", to_right); }
    void ToggleExtendedTransfer() override { Note("ToggleExtendedTransfer"); }
    void ToggleSyncBrowsing() override { Note("ToggleSyncBrowsing"); }
    void CloseWindow() override { Note("CloseWindow"); }
    // The command is recorded by its number; the expectations apply the same cast, so they hold if
    // the enumerators are renumbered.
    void Frame(FrameCommand command) override { Note("Frame", static_cast<int>(command)); }
    void App(int id) override { Note("App", id); }

private:
    // For operations without an argument: nothing follows the name, not even a blank.
    void Note(const char* what) { ran.emplace_back(what); }
    void Note(const char* what, int argument) {
        ran.push_back(std::string(what) + " " + std::to_string(argument));
    }
};

// Runs a command by its row, as the window does; what it ran ("" for nothing).
std::string RunRow(int id) {
    const BrowseCommandRow* row = FindBrowseCommand(id);
    // Not an ASSERT, which needs a function returning void; the test goes on after a failure, so
    // the row is checked again before it is used.
    EXPECT_NE(row, nullptr) << id;
    RecordingTarget target;
    // A row may have no function, which means that the command does nothing of its own. The id is
    // passed along because rows that share an operation hand it on.
    if (row && row->run) row->run(target, id);
    // Only the first text is returned, so a row that ran two operations would go unnoticed without
    // this check.
    EXPECT_LE(target.ran.size(), 1U) << id;
    return target.ran.empty() ? std::string() : target.ran.front();
}

TEST(BrowseCmdRules, EachRowRunsItsOperationWithItsArgument) {
    // Builds a text the same way as RecordingTarget::Note, so the two must change together.
    const auto with = [](const char* what, int argument) {
        return std::string(what) + " " + std::to_string(argument);
    };
    // Local to this test and hides the Case of the command table above.
    struct Case {
        int id;
        std::string ran;
    };
    // A sample of the rows with the argument each must pass. For the panes the numbers are the
    // side, 1 left and 2 right, and the pane's bit, so kBcLeftConnections gives "TogglePane 1 4".
    const Case cases[] = {
        {kBcOpen, with("FileOp", kBcOpen)},
        {kBcExtPrint, with("FileOp", kBcExtPrint)},
        {kBcToUppercase, with("FileOp", kBcToUppercase)},
        {kBcDelete, "Delete 0"},
        {kBcExtDelete, "Delete 1"},
        {kBcNewDirectory, "NewDirectory 0"},
        {kBcExtNewDirectory, "NewDirectory 1"},
        {kBcMarkSource, "MarkCompare 1"},
        {kBcStartComparison, "MarkCompare 0"},
        {kBcLock, "Lock 0"},
        {kBcExtLock, "Lock 1"},
        {kBcUnlock, "Unlock 0"},
        {kBcExtUnlock, "Unlock 1"},
        {kBcExtCut, with("Clipboard", kBcExtCut)},
        {kBcUndo, with("Clipboard", kBcUndo)},
        {kBcSelectAll, with("Clipboard", kBcSelectAll)},
        {kBcCopyCurrentPath, "CopyCurrentPath"},
        {kBcParentDirectory, "ParentDirectory"},
        {kBcHomeDirectory, "HomeDirectory"},
        {kBcFilter, "Filter 1"},
        {kBcFilterMenu, "Filter 0"},
        {kBcFilterParameters, "Filter 0"},
        {kBcConnect, "Connect 1"},
        {kBcDisconnect, "Connect 0"},
        {kBcDisconnectAll, "DisconnectAll"},
        {kBcModeAscii, with("ManagerSetting", kBcModeAscii)},
        {kBcRawListings, with("ManagerSetting", kBcRawListings)},
        {kBcDsProperties, "DsProperties"},
        {kBcTerminal, "Terminal"},
        {kBcLeftConnections, "TogglePane 1 4"},
        {kBcRightSubrequests, "TogglePane 2 16"},
        {kBcSmallIcons, with("SetListStyle", static_cast<int>(ListStyle::kSmallIcons))},
        {kBcDetails, with("SetListStyle", static_cast<int>(ListStyle::kDetails))},
        {kBcArrange, "ArrangeIcons"},
        {kBcListView, "ListViewMenu"},
        {kBcTransferBar, "ToggleTransferBar"},
        {kBcTransferToRight, "Transfer 1"},
        {kBcTransferToLeft, "Transfer 0"},
        {kBcExtendedTransfer, "ToggleExtendedTransfer"},
        {kBcSyncBrowsing, "ToggleSyncBrowsing"},
        {kBcClose, "CloseWindow"},
        {kBcNextPane, with("Frame", static_cast<int>(FrameCommand::NextPane))},
        {kBcTransparency, with("Frame", static_cast<int>(FrameCommand::Transparency))},
        {kBcHelpIndex, with("App", kBcHelpIndex)},
        {kBcAbout, with("App", kBcAbout)},
        // Entries that do nothing of their own.
        {kBcNoBookmarks, ""},
        {kBcSortIcons, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunRow(c.id), c.ran) << c.id;
    // Every other row runs an operation; only the entries above and the protocol log's, which
    // its pane runs, have none.
    const std::set<int> idle = {kBcNoBookmarks, kBcSortIcons, kBcLogCopy, kBcLogClear};
    // Checks both directions: a row in `idle` must have no function, and a row outside it must
    // have one. A new command without an operation therefore fails until it is added to the set.
    for (const BrowseCommandRow& row : BrowseCommandTable())
        EXPECT_EQ(row.run == nullptr, idle.contains(row.id)) << row.id;
}

}  // namespace browse_cmd_rules_test
