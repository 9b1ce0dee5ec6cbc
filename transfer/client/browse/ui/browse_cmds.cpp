/*
 * Runs the commands of a browse window's menus and keeps those menus' enabled and checked states
 * current. Context() gathers the facts about the focused text field, pane and side and about the
 * window into one record, and BrowseCommandState judges each command from it. Run() repeats that
 * judgement before it dispatches through the command table to one of the methods below, then
 * refreshes the states. Those methods look up their target from the keyboard focus at the moment
 * of the call, so a command acts on whatever is focused then and does nothing when the target is
 * gone. Changes to a data source go through UpdateDataSource, which edits a clone and hands it to
 * the library.
 */
#include "transfer/client/browse/ui/browse_cmds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_files.h"
#include "facade/kt_view_options.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "platform/registry.h"
#include "platform/spawn.h"
#include "transfer/client/browse/browse_dlg_rules.h"
#include "transfer/client/browse/ui/browse_clip.h"
#include "transfer/client/browse/ui/browse_dlgs.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/file_view.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/shell/ui/window_focus.h"

namespace tarvex {

namespace {

// Interval in milliseconds of the state refresh, so the active window's commands lag behind a
// changed selection by about a quarter of a second at most.
constexpr int kUpdateMs = 250;
// Each of these masks contains the bits of the one before: 0x82 is 0x02 with 0x80 added, and 0xA2
// is 0x82 with 0x20 added. They are passed to CFileView::GetSelection, which answers whether the
// selection suits that mask.
constexpr std::uint8_t kMaskReadOnly = 0x02;
constexpr std::uint8_t kMaskName = 0x82;
constexpr std::uint8_t kMaskFiles = 0xA2;

// The file operations that the focused pane carries out: operation, extended, choose program.
struct PaneFileOp {
    int id;
    KT_FILEOP op;
    bool extended;
    bool choose_program;
};
// FileOp() searches this table by command id, so a new pane operation needs a row here besides its
// command. Find, replace, the line end conversions and the case conversions have an extended row
// only. kBcEdit and kBcEditWith share one operation and differ just in choose_program.
constexpr PaneFileOp kPaneFileOps[] = {
    {.id = kBcOpen, .op = KT_FILEOP_OPEN, .extended = false, .choose_program = false},
    {.id = kBcExtOpen, .op = KT_FILEOP_OPEN, .extended = true, .choose_program = false},
    {.id = kBcView, .op = KT_FILEOP_VIEW, .extended = false, .choose_program = false},
    {.id = kBcExtView, .op = KT_FILEOP_VIEW, .extended = true, .choose_program = false},
    {.id = kBcEdit, .op = KT_FILEOP_EDIT, .extended = false, .choose_program = false},
    {.id = kBcExtEdit, .op = KT_FILEOP_EDIT, .extended = true, .choose_program = false},
    {.id = kBcEditWith, .op = KT_FILEOP_EDIT, .extended = false, .choose_program = true},
    {.id = kBcPrint, .op = KT_FILEOP_PRINT, .extended = false, .choose_program = false},
    {.id = kBcExtPrint, .op = KT_FILEOP_PRINT, .extended = true, .choose_program = false},
    {.id = kBcFindFiles, .op = KT_FILEOP_FIND, .extended = true, .choose_program = false},
    {.id = kBcReplaceText, .op = KT_FILEOP_REPLACE, .extended = true, .choose_program = false},
    {.id = kBcUnixToWindows, .op = KT_FILEOP_NL_TO_WIN, .extended = true, .choose_program = false},
    {.id = kBcWindowsToUnix, .op = KT_FILEOP_NL_TO_UNIX, .extended = true, .choose_program = false},
    {.id = kBcToLowercase, .op = KT_FILEOP_LOWER_CASE, .extended = true, .choose_program = false},
    {.id = kBcToUppercase, .op = KT_FILEOP_UPPER_CASE, .extended = true, .choose_program = false},
};

// The text entry field with the focus and what it offers.
struct EditField {
    // At most one of the three pointers is set, because the widget classes do not derive from one
    // another. All null means that no text entry field has the focus. The pointers are borrowed
    // from the widget tree and are meant for use within one call.
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;
};

// Finds the text widget behind the focused control. The result stays empty for null and for
// widgets that IsEditControl does not accept.
EditField EditOf(QWidget* widget) {
    EditField field;
    if (!widget || !IsEditControl(widget)) return field;
    // A combo box is replaced by its inner line edit. One that is not editable has none, so widget
    // becomes null, the casts below yield null and the field counts as no text entry.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) widget = combo->lineEdit();
    field.line = qobject_cast<QLineEdit*>(widget);
    field.text = qobject_cast<QTextEdit*>(widget);
    field.plain = qobject_cast<QPlainTextEdit*>(widget);
    return field;
}

bool Any(const EditField& f) {
    return f.line || f.text || f.plain;
}

// Call this only when Any(f) holds: without a line edit and a text edit, the plain text edit is
// dereferenced unchecked.
void FillEditContext(const EditField& f, BrowseCmdContext& c) {
    if (f.line) {
        c.edit = f.line->isReadOnly() ? EditFocus::kReadOnly : EditFocus::kWritable;
        c.edit_has_selection = f.line->hasSelectedText();
        c.edit_can_undo = f.line->isUndoAvailable();
        // selectionStart() is -1 without a selection, so an empty line edit does not count as
        // fully selected. With the text "abc" selected whole, the start is 0 and both sizes are 3.
        c.edit_all_selected =
            f.line->selectionStart() == 0 && f.line->selectedText().size() == f.line->text().size();
        return;
    }
    const bool read_only = f.text ? f.text->isReadOnly() : f.plain->isReadOnly();
    const QTextCursor cursor = f.text ? f.text->textCursor() : f.plain->textCursor();
    const QTextDocument* doc = f.text ? f.text->document() : f.plain->document();
    c.edit = read_only ? EditFocus::kReadOnly : EditFocus::kWritable;
    c.edit_has_selection = cursor.hasSelection();
    c.edit_can_undo = doc->isUndoAvailable();
    // characterCount() includes the final paragraph separator, hence the minus one: "abc" counts 4
    // and a full selection ends at 3. An empty document counts 1, so here 0 to 0 passes as all
    // selected, unlike an empty line edit.
    c.edit_all_selected =
        cursor.selectionStart() == 0 && cursor.selectionEnd() >= doc->characterCount() - 1;
}

// Tells which panes a side has as a bit mask; a missing side gives 0.
std::uint8_t SidePanes(const CBrowseFrm* side) {
    std::uint8_t mask = 0;
    if (!side) return mask;
    // The position in this array is the bit number: tree 0, list 1, connections 2, protocol log 3,
    // subrequests 4. A side with only tree and list gives 1 + 2 = 3. FillWindowContext tests the
    // two lowest bits directly, so the order must stay.
    const QString classes[] = {browse_panes::kTree, browse_panes::kList, browse_panes::kConnections,
                               browse_panes::kProtocolLog, browse_panes::kSubrequests};
    for (int bit = 0; bit < 5; ++bit)
        if (side->splitter().FindPane({.class_name = classes[bit]}))
            mask = static_cast<std::uint8_t>(mask | (1U << bit));
    return mask;
}

// Keeps just the data source part of a file manager's id and sets the remaining part to 0. That is
// the form in which the methods here look up a data source's node in the tree.
KT_FileManId DsInstance(const KT_FileManId& id) {
    return KT_FileManId(static_cast<const KT_DsId&>(id), 0);
}

// A sheet of the request's kind over the data source's parameters, without a file set; the
// edited record after OK, else null.
std::unique_ptr<KT_FileReqTransParams> Sheet(QWidget* parent, KT_Tvx& tvx,
                                             const KT_FileReqTransParams& params,
                                             const KT_FileManId& id, KT_FILEOP fileop) {
    // Callers dynamic_cast the result to the parameter class they expect. A cancelled sheet gives
    // null, which passes through that cast as null, so one test covers both cancel and a record of
    // another kind.
    RequestSheetInput input;
    input.fileop = fileop;
    input.id_src = id;
    return RunRequestSheet(parent, &tvx.tree(), params, input);
}

}  // namespace

namespace browse_cmds {

// An application command (help, application log) as the main window's commands on the
// application object say; disabled without a main window.
BrowseCmdState AppCommandState(int id) {
    const AppCommands* app = CTarvexApp::Get().app_commands;
    return app ? BrowseCmdState{.enabled = app->Enabled(id), .checked = app->Checked(id)}
               : BrowseCmdState{};
}

}  // namespace browse_cmds

// Hooks set in the client services take the place of dialogs and checks. Without them an empty
// default set is returned, and the call sites fall back to the real dialog or function for each
// hook that is not set.
const BrowseCmdHooks& BrowseCommandHooks() {
    if (const auto& hooks = ClientServices::Current().browse_commands) return *hooks;
    static const BrowseCmdHooks defaults;
    return defaults;
}

// Decides which lock tokens an unlock request carries. The result has all tokens of the merged
// locks plus the chosen ones; nullopt means that the user cancelled, which differs from an empty
// choice.
std::optional<UnlockTokens> ChooseUnlockTokens(QWidget* parent,
                                               const std::vector<const KT_FileData*>& entries) {
    std::vector<std::vector<KT_FileDavLock>> per_entry;
    for (const KT_FileData* entry : entries) {
        // Null entries and entries without a lock list add nothing, so the merge sees only entries
        // whose locks are known.
        const std::vector<KT_FileDavLock>* locks = entry ? entry->locks() : nullptr;
        if (locks != nullptr) per_entry.push_back(*locks);
    }
    const std::vector<KT_FileDavLock> locks = MergeLocks(per_entry);
    UnlockTokens tokens{.all = JoinAllTokens(locks), .chosen = {}};
    // When the locks leave nothing to ask, the choice comes back at once and no dialog opens.
    if (const auto without = UnlockTokensWithoutDialog(locks)) {
        tokens.chosen = *without;
        return tokens;
    }
    CDlgUnlock dialog(locks, parent);
    const auto& run = BrowseCommandHooks().run_dialog;
    const bool ok = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return std::nullopt;
    tokens.chosen = dialog.tokens();
    return tokens;
}

// Maps a menu command to the matching library call for one file manager. The three mode commands
// share one call, with the mode derived from the id. An id outside this switch returns false
// without reaching the library.
bool ApplyManagerCommand(KT_Tvx& tvx, const KT_FileManId& id, int command) {
    switch (command) {
        case kBcRawListings:
            return tvx.neg_raw_list(id);
        case kBcModeAuto:
        case kBcModeAscii:
        case kBcModeBinary:
            return tvx.set_tmode(id, TransferModeOfCommand(command));
        case kBcMultiPart:
            return tvx.neg_mfrag(id);
        default:
            return false;
    }
}

bool OpenTerminal(const std::string& folder, std::string* error) {
    const char* chosen = std::getenv("TERMINAL");
    // An unset and an empty TERMINAL both lead to x-terminal-emulator, the generic name that
    // Debian-style systems provide. The value is passed on as a single program name; it is not
    // split into arguments here.
    const std::string program = chosen && *chosen ? chosen : "x-terminal-emulator";
    return platform::SpawnIn({program}, platform::ProgramLookup::SearchPath, folder, error)
        .has_value();
}

std::vector<VolumeEntry> MountedVolumes() {
    std::vector<VolumeEntry> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out, since their names and paths could
        // not be relied on for the drive menu.
        if (!volume.isValid() || !volume.isReady()) continue;
        // The type filter spares the root directory: where "/" itself is an overlay, as in many
        // containers, it still has to appear in the list.
        const QByteArray type = volume.fileSystemType();
        // Kernel and virtual file systems are no places to keep files.
        if (type == "proc" || type == "sysfs" || type == "devpts" || type == "cgroup2" ||
            type == "tmpfs" || type == "devtmpfs" || type == "overlay" || type == "squashfs")
            if (volume.rootPath() != QStringLiteral("/")) continue;
        // displayName() falls back to the root path for a volume without a name. A volume "Data"
        // at /mnt/data is shown as "Data (/mnt/data)", while an unnamed one is shown as
        // "/mnt/data" without repeating the path.
        QString name = volume.displayName();
        if (name != volume.rootPath()) name += QStringLiteral(" (%1)").arg(volume.rootPath());
        volumes.push_back({.name = name, .path = volume.rootPath()});
    }
    return volumes;
}

// The window is the QObject parent, so it owns this object and window_ stays valid for the
// object's working life. The menus report a chosen command back through Run(), whose result is not
// needed there.
CBrowseCmds::CBrowseCmds(CBrowseSplt& window)
    : QObject(&window),
      window_(window),
      menus_(window, [this](int id) { (void)Run(id); }),
      timer_(new QTimer(this)) {
    timer_->setInterval(kUpdateMs);
    // Only the active window follows the selection on the timer; the others are brought up to
    // date when the focus comes back, a menu opens or a command runs.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (window_.isVisible() && window_.isActiveWindow()) UpdateStates();
    });
    timer_->start();
    // Nearly every state depends on the focused widget, so a focus change refreshes at once
    // instead of waiting for the timer. The active window is not required here: a visible window
    // that has just lost the focus must also bring its commands up to date.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (window_.isVisible()) UpdateStates();
    });
}

CBrowseCmds::~CBrowseCmds() = default;

QMenuBar* CBrowseCmds::BuildMenuBar(bool two_sides) {
    QMenuBar* bar = menus_.BuildMenuBar(two_sides);
    // States are refreshed just before a menu opens, so the user does not see the result of an
    // older timer tick.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateStates(); });
    connect(menus_.bookmarks_menu(), &QMenu::aboutToShow, this, [this] { RebuildBookmarks(); });
    connect(menus_.data_source_menu(), &QMenu::aboutToShow, this,
            [this] { RebuildDataSourceMenu(); });
    // Fills the bookmarks menu once now, because the connection above does so only when the menu
    // is about to open.
    RebuildBookmarks();
    return bar;
}

// ---- the targets

CBrowseFrm* CBrowseCmds::FocusSide() const {
    // Returns the side that holds the focus, and only if it belongs to this window and has its
    // data. Callers such as ChooseDrive rely on this and use side->data() without another test.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || CBrowseSplt::FromChildWnd(focus) != &window_) return nullptr;
    CBrowseFrm* side = CBrowseFrm::FromChildWnd(focus);
    return side && side->data() ? side : nullptr;
}

CFileManData* CBrowseCmds::FocusData() const {
    CBrowseFrm* side = FocusSide();
    return side ? side->data() : nullptr;
}

CFileView* CBrowseCmds::FocusPane() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || CBrowseSplt::FromChildWnd(focus) != &window_) return nullptr;
    // The focus is often on a widget inside the pane, such as an inner list or a name editor, so
    // the parents are searched up to the window. The nearest CFileView wins.
    for (QWidget* w = focus; w && w != &window_; w = w->parentWidget())
        if (auto* view = dynamic_cast<CFileView*>(w)) return view;
    return nullptr;
}

CFileView* CBrowseCmds::ListPane(const CBrowseFrm* side) const {
    if (!side) return nullptr;
    // Null when the side shows no list, and also when the pane found under that class name is not
    // a CFileView.
    return dynamic_cast<CFileView*>(side->splitter().FindPane({.class_name = browse_panes::kList}));
}

std::optional<std::uint32_t> CBrowseCmds::SelectedWorker(const CBrowseFrm* side) const {
    QWidget* pane =
        side ? side->splitter().FindPane({.class_name = browse_panes::kConnections}) : nullptr;
    // The connections pane names its selected worker in this property (0: none; workers are
    // numbered from 1, 0 asks the manager for any).
    const QVariant selected = pane ? pane->property("selectedWorker") : QVariant();
    // A missing pane or property leaves the variant invalid, and text that is no number clears ok.
    // Together with 0 these cases mean that no worker is selected.
    bool ok = false;
    const std::uint32_t id = selected.toUInt(&ok);
    if (!selected.isValid() || !ok || id == 0) return std::nullopt;
    return id;
}

std::map<std::uint32_t, bool> CBrowseCmds::Workers(const CFileManData& data) const {
    // Maps each worker's number to whether it is connected. A worker without a record, or with the
    // login state KT_LOGIN_NONE, counts as not connected; any other login state counts as
    // connected. Without session information the map is empty.
    std::map<std::uint32_t, bool> workers;
    if (const KT_GrellInfoMan* info = data.GetGrellInfo())
        for (const auto& [id, record] : info->map_info())
            workers[id] = record && record->login() != KT_LOGIN_NONE;
    return workers;
}

// ---- states

void CBrowseCmds::FillSideContext(BrowseCmdContext& c) const {
    // Without a focused side the context keeps its initial values, so the rules see a window with
    // no side in focus.
    const CBrowseFrm* side = FocusSide();
    CFileManData* data = side ? side->data() : nullptr;
    if (!data) return;
    c.side = true;
    c.side_remote = data->IsRemote();
    c.side_can_lock = data->CanLock();
    c.side_can_refresh = data->CanRefresh();
    const KT_PathDef current = data->GetPathCurr();
    c.path_below_root = current.valid();
    if (const KT_FileTree* tree = data->GetTree()) {
        c.tree_has_root = tree->root() != nullptr;
        // Going home makes sense only when a home path is set and differs from the current folder.
        c.home_valid_and_elsewhere =
            tree->path_home().entries() > 0 && !(tree->path_home() == current);
        c.tree_has_filter = tree->filter().ff_set();
        c.tree_uses_filter = tree->use_filter();
    }
    c.transfer_mode = data->GetTransferMode();
    c.multi_part = data->GetMultiPart();
    c.raw_list = data->GetRawList();
    c.side_has_protocol_log =
        side->splitter().FindPane({.class_name = browse_panes::kProtocolLog}) != nullptr;
    // The data source can vanish from the tree while its window is open, so its node is looked up
    // anew each time.
    c.ds_found = window_.tvx().tree().find(DsInstance(data->GetId())) != nullptr;
    c.ds_sheet_open = CTarvexApp::Get().open_ds_sheet != nullptr;
    // The connection commands need both the connections pane, where a worker is selected, and the
    // manager's session information.
    if (side->splitter().FindPane({.class_name = browse_panes::kConnections}) &&
        data->GetGrellInfo()) {
        c.conn = true;
        const auto workers = Workers(*data);
        c.any_worker_disconnected =
            std::any_of(workers.begin(), workers.end(), [](const auto& w) { return !w.second; });
        // Connect(false) asks the same DisconnectWorker rule, so the command is enabled exactly
        // for a worker that it would disconnect.
        c.selected_worker_connected = DisconnectWorker(SelectedWorker(side), workers).has_value();
    }
    // This stands apart from the block above because running sessions count even when the
    // connections pane is not shown.
    if (const KT_GrellInfoMan* info = data->GetGrellInfo())
        for (const auto& [id, record] : info->map_info())
            c.any_session_running = c.any_session_running || (record && record->ctrl().running());
    if (CFileView* list = ListPane(side)) {
        c.list_pane = true;
        c.list_rows = list->ItemCount();
        c.list_style = list->GetListStyle();
    }
}

void CBrowseCmds::FillPaneContext(BrowseCmdContext& c) const {
    // Without a focused pane the pane facts keep their initial values.
    CFileView* pane = FocusPane();
    if (!pane) return;
    c.pane = true;
    // The selection is asked once for each mask, because commands differ in what they accept. The
    // names are fetched for the middle mask only, to tell a single entry from several.
    c.sel_02 = pane->GetSelection(kMaskReadOnly, nullptr);
    CFileSel sel;
    c.sel_82 = pane->GetSelection(kMaskName, &sel);
    c.single_82 = c.sel_82 && sel.names.entries() == 1;
    c.sel_a2 = pane->GetSelection(kMaskFiles, nullptr);
    c.can_rename = pane->CanRename();
    c.can_new_directory = pane->CanNewDirectory();
    c.has_path = pane->HasPath(false);
    c.has_target_path = pane->HasPath(true);
    c.target_dir = !pane->GetTargetDir().empty();
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = false;
    // The order matters: GetSelNames fills dir, and only then can dir.valid() be tested.
    c.sel_names_below_root = pane->GetSelNames(dir, names, has_dir) && dir.valid();
    // The view of a list style other than details stands in for its list (the list's focus
    // proxy); a name editor inside a pane does not count.
    QWidget* focus = QApplication::focusWidget();
    // When the parent names the focused widget as its focus proxy, the parent is the widget to
    // compare with the pane.
    if (focus && focus->parentWidget() && focus->parentWidget()->focusProxy() == focus)
        focus = focus->parentWidget();
    // Narrower than c.pane: while a name is being edited inside the pane, c.pane is true and this
    // is false, so rules can leave the keys to the editor.
    c.focus_is_pane = dynamic_cast<CFileView*>(focus) == pane;
    if (const auto& can_paste = BrowseCommandHooks().can_paste) {
        c.clip_can_paste = can_paste(*pane);
    } else {
        c.clip_can_paste = BrowseClip::CanPaste(*pane);
    }
    KT_FileSpec& cmp = window_.tvx().cmp();
    // A comparison source counts as marked only when both its file manager and its path are set.
    c.compare_marked = cmp.id_man_src().valid() && !cmp.set_src().path().empty();
    // The right side's default folder is stored in the left data source's layout, unless that
    // layout names one already.
    const CBrowseFrm* side = pane->side();
    // Only a side other than the first reaches this check; for the first side default_dir_allowed
    // keeps its initial value. It also keeps that value when the left data source has no node or
    // no options.
    if (side && side != window_.Side(1)) {
        const KT_DsTreeNode* node = window_.tvx().tree().find(DsInstance(window_.GetLeftManId()));
        const auto bound = node ? window_.tvx().tree().clone(node, true) : nullptr;
        if (bound && bound->opts())
            c.default_dir_allowed = bound->opts()->layout().path_def().empty();
    }
}

void CBrowseCmds::FillWindowContext(BrowseCmdContext& c) const {
    // Sides are numbered from 1 and the context's arrays from 0, hence i = side - 1.
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = window_.Side(side);
        const int i = side - 1;
        c.side_exists[i] = frame != nullptr;
        c.side_panes[i] = SidePanes(frame);
        // False for a missing side and for one without data as well, so a false value alone does
        // not mean that the side is remote.
        c.side_local[i] = frame && frame->data() && !frame->data()->IsRemote();
        // Counts the tree and list panes of both sides through bits 0 and 1. Two sides with tree
        // and list each give 4; one side with only a list gives 1.
        c.view_panes += ((c.side_panes[i] & 1U) ? 1 : 0) + ((c.side_panes[i] & 2U) ? 1 : 0);
    }
    // isHidden() tells whether the bar itself was switched off. isVisible() would also be false
    // whenever the whole window is not shown, and the check mark would then be wrong.
    c.toolbar_visible = window_.tool_bar() && !window_.tool_bar()->isHidden();
    c.status_bar_visible = window_.status_bar() && !window_.status_bar()->isHidden();
    c.extended_transfer = window_.extended_transfer;
    c.sync_browsing = window_.sync_browsing();
    if (const CFileTreeFrm* frame = window_.TransferBarFrame())
        c.transfer_bar = frame->GetTransferBarState(&c.transfer_bar_shown);
    // Left and right mean the sides as shown on the screen. If side 2 is shown at the left, first
    // is side 2 and second is side 1, and a transfer to the right goes from 2 to 1. Transfer()
    // resolves the sides in the same way.
    if (window_.HasTwoSides()) {
        const int left = window_.LeftShownSide();
        const CBrowseFrm* first = window_.Side(left);
        const CBrowseFrm* second = window_.Side(left == 1 ? 2 : 1);
        c.can_transfer_right = window_.CanTransfer(first, second);
        c.can_transfer_left = window_.CanTransfer(second, first);
    }
}

// Collects the facts for one judgement of the commands. It is built fresh on each call and nothing
// is cached, so it matches the focus and selection at that moment.
BrowseCmdContext CBrowseCmds::Context() const {
    BrowseCmdContext c;
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() stops at window borders, so the focus in a dialog opened over the browse
    // window does not count as being inside it.
    c.focus_in = focus && (focus == &window_ || window_.isAncestorOf(focus));
    if (c.focus_in) {
        const EditField field = EditOf(focus);
        if (Any(field)) FillEditContext(field, c);
        // The clipboard may offer no data object at all, so the pointer is tested before its
        // formats are asked for.
        c.clipboard_has_text = QGuiApplication::clipboard()->mimeData() &&
                               QGuiApplication::clipboard()->mimeData()->hasText();
    }
    FillSideContext(c);
    FillPaneContext(c);
    FillWindowContext(c);
    c.frame = window_.facts();
    return c;
}

BrowseCmdState CBrowseCmds::State(int id) const {
    // kBcAbout has an application command id, but its state comes from the browse rules;
    // UpdateStates makes the same exception.
    if (IsAppCommand(id) && id != kBcAbout) return browse_cmds::AppCommandState(id);
    return BrowseCommandState(id, Context());
}

void CBrowseCmds::UpdateStates() {
    // One context serves all actions of this pass. Calling State() for each action would collect
    // everything again each time.
    const BrowseCmdContext c = Context();
    for (const auto& [id, action] : menus_.actions()) {
        if (IsFrameCommand(id)) continue;  // the frame keeps these
        BrowseCmdState state;
        if (IsAppCommand(id) && id != kBcAbout)
            state = browse_cmds::AppCommandState(id);
        else
            state = BrowseCommandState(id, c);
        action->setEnabled(state.enabled);
        if (action->isCheckable()) action->setChecked(state.checked);
    }
    window_.UpdateCommands();
}

// ---- running

bool CBrowseCmds::RunDialog(QDialog& dialog) const {
    // A run_dialog hook answers in place of the modal dialog; true means that the dialog was
    // accepted.
    const auto& run = BrowseCommandHooks().run_dialog;
    return run ? run(dialog) : dialog.exec() == QDialog::Accepted;
}

bool CBrowseCmds::Run(int id) {
    // The states on the menu can be older than the present focus or selection, so the command is
    // judged again here. False means that it was disabled and nothing ran.
    if (!State(id).enabled) return false;
    // Drives and bookmarks are built at run time and have id ranges instead of table rows, so the
    // ranges are tested before the table.
    if (id >= kBcDriveFirst && id <= kBcDriveLast) {
        ChooseDrive(id);
    } else if (id >= kBcBookmarkFirst && id <= kBcBookmarkLast) {
        ChooseBookmark(id);
    } else if (const BrowseCommandRow* row = FindBrowseCommand(id); row && row->run) {
        row->run(*this, id);
    }
    // The command may have changed the selection, folder or layout, so the states follow at once
    // rather than on the next timer tick.
    UpdateStates();
    return true;
}

// ---- the focused pane

void CBrowseCmds::FileOp(int id) {
    // An id without a row falls through the loop and does nothing; a matching row ends the search
    // even when no pane has the focus.
    for (const PaneFileOp& row : kPaneFileOps) {
        if (row.id != id) continue;
        if (CFileView* pane = FocusPane()) pane->FileOp(row.op, row.extended, row.choose_program);
        return;
    }
}

void CBrowseCmds::Delete(bool extended) {
    if (CFileView* pane = FocusPane()) pane->Delete(extended);
}

void CBrowseCmds::Rename() {
    if (CFileView* pane = FocusPane()) pane->Rename();
}

void CBrowseCmds::ConvertNames() {
    if (CFileView* pane = FocusPane()) pane->ConvertNames();
}

void CBrowseCmds::MarkCompare(bool source) {
    if (CFileView* pane = FocusPane()) pane->MarkCompare(source);
}

void CBrowseCmds::CopyCurrentPath() {
    window_.CopyCurrentPath();
}

// ---- the focused side

void CBrowseCmds::ParentDirectory() {
    CFileManData* data = FocusData();
    // A path of one entry has no parent to go to, so ".." is sent only from two entries on.
    if (data && data->GetPathCurr().entries() >= 2)
        (void)data->ChangeDir(KT_String(u".."), true, true);
}

void CBrowseCmds::HomeDirectory() {
    CFileManData* data = FocusData();
    // The home path is the one kept in the file tree, which SetDefaultDirectory also replaces.
    if (const KT_FileTree* tree = data ? data->GetTree() : nullptr)
        (void)data->SetPath(tree->path_home(), true, true);
}

void CBrowseCmds::Refresh() {
    if (CFileManData* data = FocusData()) (void)data->Refresh();
}

void CBrowseCmds::DisconnectAll() {
    if (CFileManData* data = FocusData())
        (void)window_.tvx().grell_man_all(data->GetId(), KT_MANAGE_DISCONNECT, KT_String());
}

void CBrowseCmds::ManagerSetting(int id) {
    if (CFileManData* data = FocusData())
        (void)ApplyManagerCommand(window_.tvx(), data->GetId(), id);
}

void CBrowseCmds::DsProperties() {
    CFileManData* data = FocusData();
    KT_Tvx& tvx = window_.tvx();
    // The node is searched by the data source's id, so nothing opens once the data source is gone
    // from the tree.
    if (KT_DsTreeNode* node = data ? tvx.tree().find(DsInstance(data->GetId())) : nullptr)
        (void)EditDsProperties(node, nullptr, &window_, false, &tvx);
}

void CBrowseCmds::FindInControlWindow() {
    window_.SelectDsInControlWindow(true);
}

// ---- the window

void CBrowseCmds::TogglePane(const PaneToggle& toggle) {
    window_.TogglePane(toggle.side, static_cast<BrowsePane>(toggle.pane));
}

void CBrowseCmds::SetListStyle(ListStyle style) {
    // The style applies to the list pane of the focused side, even when the focus is in its tree.
    // ArrangeIcons and RevertSelection choose their target in the same way.
    if (CFileView* list = ListPane(FocusSide())) list->SetListStyle(style);
}

void CBrowseCmds::ArrangeIcons() {
    if (CFileView* list = ListPane(FocusSide())) list->ArrangeIcons();
}

void CBrowseCmds::ListViewMenu() {
    if (QMenu* menu = menus_.list_view_menu()) menu->popup(QCursor::pos());
}

void CBrowseCmds::RevertSelection() {
    if (CFileView* list = ListPane(FocusSide())) {
        list->SelectEntries(true);
        // CFileView is not a widget type itself, hence the cast. The focus moves to the list so
        // that the next command finds the pane whose selection was just changed.
        if (auto* widget = dynamic_cast<QWidget*>(list)) widget->setFocus();
    }
}

void CBrowseCmds::ToggleToolBar() {
    // Uses the same isHidden() test as the check mark in FillWindowContext, so the mark and the
    // toggle agree.
    if (QToolBar* bar = window_.tool_bar()) bar->setVisible(bar->isHidden());
}

void CBrowseCmds::ToggleStatusBar() {
    if (QStatusBar* bar = window_.status_bar()) bar->setVisible(bar->isHidden());
}

void CBrowseCmds::ToggleTransferBar() {
    if (CFileTreeFrm* frame = window_.TransferBarFrame()) {
        bool visible = false;
        // visible is used only when GetTransferBarState returns true; otherwise there is no bar to
        // switch and the click has no effect.
        if (frame->GetTransferBarState(&visible)) frame->ShowTransferBar(!visible);
    }
}

void CBrowseCmds::ToggleExtendedTransfer() {
    window_.extended_transfer = !window_.extended_transfer;
}

void CBrowseCmds::ToggleSyncBrowsing() {
    window_.SetSyncBrowsing(!window_.sync_browsing());
}

void CBrowseCmds::CloseWindow() {
    window_.close();
}

void CBrowseCmds::Frame(FrameCommand command) {
    // Triggers the frame's own action, so the command takes the same way as a click on that
    // action.
    window_.action(command)->trigger();
}

void CBrowseCmds::App(int id) {
    if (AppCommands* app = CTarvexApp::Get().app_commands)
        (void)app->Run(id, QApplication::focusWidget());
}

// ---- edit and clipboard

void CBrowseCmds::Clipboard(int id) {
    QWidget* focus = QApplication::focusWidget();
    const EditField field = EditOf(focus);
    // A focused text field goes first: Ctrl+C in a name editor copies the marked text, not the
    // files. RunEdit has no case for the extended commands, so they do nothing in a field.
    if (Any(field)) {
        RunEdit(id);
        return;
    }
    // Select All marks the list pane even when the tree has the focus, then moves the focus there
    // so that a following Copy takes the new selection.
    if (id == kBcSelectAll) {
        if (CFileView* list = ListPane(FocusSide())) {
            list->SelectEntries(false);
            if (auto* widget = dynamic_cast<QWidget*>(list)) widget->setFocus();
        }
        return;
    }
    CFileView* pane = FocusPane();
    if (!pane) return;
    switch (id) {
        case kBcCut:
        case kBcCopy:
            pane->ClipCopy(id == kBcCut, false);
            break;
        case kBcExtCut:
        // The hint comes before the clipboard is changed. Its result is not used, so the cut or
        // copy follows in any case.
        case kBcExtCopy: {
            const bool cut = id == kBcExtCut;
            (void)CDlgAppInfo::ShowInfo(
                cut ? "InfoExtCut" : "InfoExtCopy",
                cut ? "The files are cut with additional parameters: the request options open when "
                      "they are pasted."
                    : "The files are copied with additional parameters: the request options open "
                      "when they are pasted.",
                &window_, false);
            pane->ClipCopy(cut, true);
            break;
        }
        case kBcPaste:
        case kBcExtPaste:
            pane->ClipPaste(id == kBcExtPaste);
            break;
        default:
            break;
    }
}

void CBrowseCmds::RunEdit(int id) {
    // At most one pointer in f is set, so each case below reaches a single widget although it
    // tests all three.
    const EditField f = EditOf(QApplication::focusWidget());
    if (!Any(f)) return;
    switch (id) {
        case kBcUndo:
            if (f.line) f.line->undo();
            if (f.text) f.text->undo();
            if (f.plain) f.plain->undo();
            break;
        case kBcCut:
            if (f.line) f.line->cut();
            if (f.text) f.text->cut();
            if (f.plain) f.plain->cut();
            break;
        case kBcCopy:
            if (f.line) f.line->copy();
            if (f.text) f.text->copy();
            if (f.plain) f.plain->copy();
            break;
        case kBcPaste:
            if (f.line) f.line->paste();
            if (f.text) f.text->paste();
            if (f.plain) f.plain->paste();
            break;
        case kBcSelectAll:
            if (f.line) f.line->selectAll();
            if (f.text) f.text->selectAll();
            if (f.plain) f.plain->selectAll();
            break;
        default:
            break;
    }
}

// ---- navigation and bookmarks

void CBrowseCmds::ChangeDirectory() {
    CFileManData* data = FocusData();
    if (!data) return;
    CDlgChdir dialog(&window_);
    if (!RunDialog(dialog)) return;
    // The separator comes from the focused side, because local and remote folders can follow
    // different path syntaxes.
    const KT_String path = ChdirPath(ToKtString(dialog.directory()), data->path_syntax().dir_sep());
    // An invalid path is reported by the library.
    (void)data->SetPathText(path, true, true);
}

// Changes a data source's stored settings. The change function works on a clone, and the node in
// the tree is replaced through the library only if it returns true. A false result means that the
// data source is unknown, has no options, declined the change or was not updated.
bool CBrowseCmds::UpdateDataSource(const KT_FileManId& id,
                                   const std::function<bool(KT_DsTreeNode& clone)>& change) {
    KT_Tvx& tvx = window_.tvx();
    KT_DsTreeNode* node = tvx.tree().find(DsInstance(id));
    std::unique_ptr<KT_DsTreeNode> clone = node ? tvx.tree().clone(node, false) : nullptr;
    // opts() is tested before change runs, so the change functions may use clone.opts() without a
    // test of their own.
    if (!clone || !clone->opts() || !change(*clone)) return false;
    return tvx.update_ds(node, clone.get(), 0, nullptr);
}

void CBrowseCmds::AddBookmark() {
    CFileManData* data = FocusData();
    if (!data) return;
    // The test below also keeps path.at(path.entries() - 1) from being asked of an empty path,
    // where the subtraction would have no valid index. With first_ind() 1, a path of one entry
    // ends here and one of two goes on.
    const KT_PathDef path = data->GetPathCurr();
    // A root cannot be bookmarked.
    if (path.first_ind() >= path.entries()) return;
    const KT_String text = data->CompleteDir(data->PathText(path));
    if (text.empty()) return;
    const KT_BookmarkMan list = data->GetBookmarks();
    CDlgBookmark dialog(list, ToQString(path.at(path.entries() - 1)), ToQString(text), &window_);
    if (!RunDialog(dialog)) return;
    const KT_Bookmark bookmark(ToKtString(dialog.name()), ToKtString(dialog.directory()));
    // The bookmark is added to the list in the clone, taken after the dialog closed, not to the
    // copy shown in the dialog. If add() declines it, false drops the clone and the data source
    // stays as it was.
    if (UpdateDataSource(data->GetId(), [&bookmark](KT_DsTreeNode& clone) {
            KT_BookmarkMan changed = clone.opts()->bookmarks();
            if (!changed.add(bookmark)) return false;
            // changed is a separate copy, so it must be put back into the options to take effect.
            clone.opts()->set_bookmarks(changed);
            return true;
        }))
        RebuildBookmarks();
}

void CBrowseCmds::EditBookmarks() {
    CFileManData* data = FocusData();
    if (!data) return;
    // A working copy for the dialog. After OK it replaces the data source's whole bookmark list;
    // after Cancel it is dropped.
    KT_BookmarkMan list = data->GetBookmarks();
    CDlgBookmarkMan dialog(list, &window_);
    if (!RunDialog(dialog)) return;
    if (UpdateDataSource(data->GetId(), [&list](KT_DsTreeNode& clone) {
            clone.opts()->set_bookmarks(list);
            return true;
        }))
        RebuildBookmarks();
}

void CBrowseCmds::ChooseBookmark(int id) {
    CFileManData* data = FocusData();
    if (!data) return;
    // A bookmark command id stands for a position, which is looked up in the present list. An id
    // without an entry in that list is ignored.
    const KT_BookmarkMan list = data->GetBookmarks();
    if (const auto index = BookmarkIndexOfCommand(id, list.entries()))
        (void)data->SetPathText(list.at(*index).path(), true, true);
}

void CBrowseCmds::RebuildBookmarks() {
    QMenu* menu = menus_.bookmarks_menu();
    if (!menu) return;
    // Only the actions made for single bookmarks are deleted, recognised by the id in their data.
    // Add, Edit and the placeholder belong to menus_ and are used again below. An action without
    // data reads as 0.
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id >= kBcBookmarkFirst && id <= kBcBookmarkLast) delete action;
    }
    menu->clear();
    menu->addAction(menus_.action(kBcAddBookmark));
    menu->addAction(menus_.action(kBcEditBookmarks));
    menu->addSeparator();
    const CFileManData* data = FocusData();
    const KT_BookmarkMan list = data ? data->GetBookmarks() : KT_BookmarkMan();
    // With no bookmarks, or no focused side, the menu shows the placeholder entry instead of
    // ending in a bare separator.
    if (list.entries() == 0) {
        menu->addAction(menus_.action(kBcNoBookmarks));
        return;
    }
    for (std::size_t i = 0; i < list.entries(); ++i) {
        // The id is the first bookmark id plus the position, so the third bookmark gets
        // kBcBookmarkFirst + 2. ChooseBookmark turns it back into the position.
        const int id = kBcBookmarkFirst + static_cast<int>(i);
        auto* action = new QAction(ToQString(list.at(i).name()), menu);
        // Besides naming the command, this id marks the action for deletion at the next rebuild.
        action->setData(id);
        action->setStatusTip(ToQString(list.at(i).path()));
        connect(action, &QAction::triggered, this, [this, id] { (void)Run(id); });
        menu->addAction(action);
    }
}

void CBrowseCmds::RebuildDataSourceMenu() {
    QMenu* menu = menus_.data_source_menu();
    if (!menu) return;
    menu->clear();
    const CBrowseFrm* side = FocusSide();
    // The first side stands in when neither side has the focus, so the menu still has entries.
    if (!side) side = window_.Side(1);
    const char* name = side ? side->GetDsMenuName() : nullptr;
    QMenu* popup = name ? menus_.ContextMenu(QString::fromUtf8(name)) : nullptr;
    if (!popup) return;
    // The same action objects appear in both menus, so their enabled and checked states need to be
    // set only once.
    for (QAction* action : popup->actions()) menu->addAction(action);
}

void CBrowseCmds::FillDriveMenu(QMenu& menu, int side) {
    // Each side has its own map from command id to mount path. It is filled together with the menu
    // and read later by ChooseDrive.
    if (side != 1 && side != 2) return;
    auto& drives = drives_[side - 1];
    drives.clear();
    menu.clear();
    int id = kBcDriveFirst;
    for (const VolumeEntry& volume : MountedVolumes()) {
        // The id range limits the menu; volumes beyond it are left out rather than running into
        // the ids of other commands.
        if (id > kBcDriveLast) break;
        // The menu is the parent, so menu.clear() at the next filling deletes this action.
        auto* action = new QAction(volume.name, &menu);
        action->setData(id);
        drives[id] = volume.path;
        connect(action, &QAction::triggered, this, [this, id] { (void)Run(id); });
        menu.addAction(action);
        ++id;
    }
}

void CBrowseCmds::ChooseDrive(int id) {
    CBrowseFrm* side = FocusSide();
    if (!side) return;
    const int number = side == window_.Side(2) ? 2 : 1;
    // The map of the focused side is read, so an id is understood as that side's menu was last
    // filled. An id that is not in the map does nothing.
    const auto& drives = drives_[number - 1];
    const auto found = drives.find(id);
    if (found != drives.end())
        (void)side->data()->SetPathText(ToKtString(found->second), true, true);
}

void CBrowseCmds::ShowContextMenu(const QString& title, const QPoint& global) {
    // The states are refreshed first, so the popup opens with entries that fit the current
    // selection.
    UpdateStates();
    if (QMenu* menu = menus_.ContextMenu(title)) menu->popup(global);
}

void CBrowseCmds::Terminal() {
    CFileManData* data = FocusData();
    // A remote folder has no place on this computer where a terminal could start.
    if (!data || data->IsRemote()) return;
    const KT_String folder = data->PathText(data->GetPathCurr());
    // An empty text means that the path could not be written out, and a terminal must not start in
    // some other folder instead.
    if (folder.empty()) return;
    std::string error;
    if (!OpenTerminal(ToQString(folder).toStdString(), &error))
        ReportError(QStringLiteral("The terminal could not be started: %1")
                        .arg(QString::fromStdString(error)),
                    &window_);
}

// ---- filter

void CBrowseCmds::Filter(bool toggle) {
    // Set before any test, so the notice counts as handled even if there is no tree to filter.
    window_.filter_notice_handled = true;
    CFileManData* data = FocusData();
    KT_FileTree* tree = data ? data->GetTree() : nullptr;
    if (!tree) return;
    // Toggling with a filter already defined only flips its use, without a dialog: a filter in use
    // goes off, an idle one comes on. The listing is read again to show the result.
    if (toggle && tree->filter().ff_set()) {
        tree->set_filter(tree->filter(), !tree->use_filter(), tree->req_filter());
        (void)data->Refresh();
        return;
    }
    KT_FileFilter filter = tree->filter();
    // Toggling without a defined filter opens the dialog with the use switched on, since the user
    // has just asked for filtering. The plain command starts from the current setting.
    bool use = toggle || tree->use_filter();
    bool requests = tree->req_filter();
    CDlgFileFilter dialog(filter, use, requests, &window_);
    if (!RunDialog(dialog)) return;
    // The tree is changed only here, after OK, so a cancelled dialog leaves the filter and the
    // listing alone.
    tree->set_filter(filter, use, requests);
    (void)data->Refresh();
}

// ---- requests

void CBrowseCmds::NewDirectory(bool extended) {
    CFileView* pane = FocusPane();
    // The plain command hands the pane default parameters. The extended one starts from the data
    // source's parameters and lets the user edit them, and a cancelled sheet creates nothing.
    if (!extended) {
        if (pane) pane->NewDirectory(KT_FileReqTransParamsMkdir());
        return;
    }
    CFileManData* data = pane ? pane->GetFileManData() : nullptr;
    if (!data) return;
    KT_Tvx& tvx = window_.tvx();
    const auto edited =
        Sheet(&window_, tvx, tvx.params_mkdir(data->GetId()), data->GetId(), KT_FILEOP_NONE);
    if (const auto* params = dynamic_cast<const KT_FileReqTransParamsMkdir*>(edited.get()))
        pane->NewDirectory(*params);
}

void CBrowseCmds::Lock(bool extended) {
    CFileManData* data = FocusData();
    CFileView* pane = FocusPane();
    CFileSel sel;
    // The selection is taken before a sheet opens, so the request covers the entries that were
    // selected when the command was given.
    if (!data || !pane || !pane->GetSelection(kMaskReadOnly, &sel)) return;
    KT_Tvx& tvx = window_.tvx();
    const KT_TransFileSet set(sel.dir, sel.names);
    const KT_FileReqTransParamsSetPerm params = tvx.params_setperm(data->GetId(), KT_FILEOP_LOCK);
    if (!extended) {
        (void)tvx.set_perm(data->GetId(), set, params, KT_FILEOP_LOCK);
        return;
    }
    // The extended command sends the edited parameters in place of the data source's own; cancel
    // sends nothing.
    const auto edited = Sheet(&window_, tvx, params, data->GetId(), KT_FILEOP_LOCK);
    if (const auto* p = dynamic_cast<const KT_FileReqTransParamsSetPerm*>(edited.get()))
        (void)tvx.set_perm(data->GetId(), set, *p, KT_FILEOP_LOCK);
}

void CBrowseCmds::Unlock(bool extended) {
    CFileManData* data = FocusData();
    CFileView* pane = FocusPane();
    CFileSel sel;
    if (!data || !pane || !pane->GetSelection(kMaskReadOnly, &sel)) return;
    KT_Tvx& tvx = window_.tvx();
    const KT_FileTree* tree = data->GetTree();
    const KT_FileTreeItem* folder = tree ? tree->find(sel.dir) : nullptr;
    std::vector<const KT_FileData*> entries;
    // Entries that the file tree does not know are skipped for the lock lookup, but they stay in
    // the request's file set built below.
    for (unsigned i = 0; i < sel.names.entries(); ++i)
        if (const KT_FileTreeItem* item = folder ? folder->find(sel.names.at(i)) : nullptr)
            entries.push_back(&item->fdc());
    const KT_TransFileSet set(sel.dir, sel.names);
    KT_FileReqTransParamsSetPerm params =
        tvx.params_setperm(data->GetId(), KT_FILEOP_UNLOCK);
    if (extended) {
        // Every lock of the selection, in selection order, offered on the sheet.
        std::vector<KT_FileDavLock> locks;
        // The lists are joined as they are, without the merging that ChooseUnlockTokens does for
        // the plain command.
        for (const KT_FileData* entry : entries)
            if (const std::vector<KT_FileDavLock>* listed = entry->locks())
                locks.insert(locks.end(), listed->begin(), listed->end());
        // The chosen tokens start empty, because the choice is made on the sheet.
        params.set_tkns(JoinAllTokens(locks), KT_String());
        const auto edited = Sheet(&window_, tvx, params, data->GetId(), KT_FILEOP_UNLOCK);
        if (const auto* p = dynamic_cast<const KT_FileReqTransParamsSetPerm*>(edited.get()))
            (void)tvx.set_perm(data->GetId(), set, *p, KT_FILEOP_UNLOCK);
        return;
    }
    const auto tokens = ChooseUnlockTokens(&window_, entries);
    // Nothing is sent after Cancel; an empty choice is a valid answer and goes on.
    if (!tokens) return;
    // Without a chosen token every lock below the entries goes.
    KT_FileFilter filter;
    filter.set_recursive(tokens->chosen.empty());
    params.set_tkns(tokens->all, tokens->chosen);
    params.set_filter(filter);
    (void)tvx.set_perm(data->GetId(), set, params, KT_FILEOP_UNLOCK);
}

void CBrowseCmds::Properties() {
    CFileManData* data = FocusData();
    CFileView* pane = FocusPane();
    if (!data || !pane || !pane->GetSelection(kMaskReadOnly, nullptr)) return;
    FilePropSelection selection;
    // The narrower 0x82 selection is preferred, as its single entry may be renamable. Selections
    // that fail it are still shown through the 0x02 mask, already tested above.
    if (!pane->GetSelection(kMaskName, &selection.sel) &&
        !pane->GetSelection(kMaskReadOnly, &selection.sel))
        return;
    const bool renamable = pane->GetSelection(kMaskName, nullptr) &&
                           selection.sel.names.entries() == 1 && pane->CanRename();
    const KT_FileTree* tree = data->GetTree();
    const KT_FileTreeItem* folder = tree ? tree->find(selection.sel.dir) : nullptr;
    for (unsigned i = 0; i < selection.sel.names.entries(); ++i) {
        const KT_FileTreeItem* item = folder ? folder->find(selection.sel.names.at(i)) : nullptr;
        // An entry missing from the tree gets a bare record with its name, so entries keeps one
        // record for each name and in the same order.
        selection.entries.push_back(
            item ? item->fdc().clone()
                 : std::make_unique<KT_FileData>(selection.sel.names.at(i), false));
    }
    const std::unique_ptr<KT_FileManParams> params = data->CloneParams();
    if (!params) return;
    FilePropTexts texts;
    // Name and type are filled for a single entry only; with several they stay empty.
    if (selection.sel.names.entries() == 1) {
        texts.name = ToQString(selection.sel.names.at(0));
        const QMimeDatabase mime;
        // The type is derived from the name's extension alone, so "report.pdf" is recognised
        // without opening the file, which may be on a server.
        texts.type =
            selection.sel.has_dir
                ? mime.mimeTypeForName(QStringLiteral("inode/directory")).comment()
                : mime.mimeTypeForFile(texts.name, QMimeDatabase::MatchExtension).comment();
    }
    texts.server = ToQString(params->addr());
    texts.name_editable = renamable;
    (void)ShowFileProperties(&window_, window_.tvx(), data->GetId(), selection, texts,
                             BrowseCommandHooks().run_properties);
}

void CBrowseCmds::CreateSiteMap() {
    CFileManData* data = FocusData();
    CFileView* pane = FocusPane();
    CFileSel sel;
    // The selection is fixed before the sheet opens, so later changes in the pane do not alter
    // what the site map request covers.
    if (!data || !pane || !pane->GetSelection(0, &sel)) return;
    KT_Tvx& tvx = window_.tvx();
    const auto edited =
        Sheet(&window_, tvx, tvx.params_crawl(data->GetId()), data->GetId(), KT_FILEOP_NONE);
    if (const auto* p = dynamic_cast<const KT_FileReqTransParamsCrawl*>(edited.get()))
        (void)tvx.crawl(data->GetId(), KT_TransFileSet(sel.dir, sel.names), *p);
}

void CBrowseCmds::WatchServer() {
    CFileManData* data = FocusData();
    // No pane or selection is needed, because the request names just the file manager and its
    // parameters.
    if (!data) return;
    KT_Tvx& tvx = window_.tvx();
    const auto edited =
        Sheet(&window_, tvx, tvx.params_watch(data->GetId()), data->GetId(), KT_FILEOP_NONE);
    if (const auto* p = dynamic_cast<const KT_FileReqTransParamsWatch*>(edited.get()))
        (void)tvx.watch(data->GetId(), *p);
}

void CBrowseCmds::Connect(bool connect) {
    CFileView* pane = FocusPane();
    const CBrowseFrm* side = pane ? pane->side() : FocusSide();
    CFileManData* data = FocusData();
    if (!side || !data) return;
    const auto workers = Workers(*data);
    const auto selected = SelectedWorker(side);
    KT_Tvx& tvx = window_.tvx();
    // Connecting goes ahead without a selected worker too, since ConnectWorker supplies a number
    // in any case.
    if (connect) {
        (void)tvx.grell_man(data->GetId(), ConnectWorker(selected, workers), KT_MANAGE_CONNECT,
                            KT_String());
        return;
    }
    // DisconnectWorker gives no number when there is no suitable worker, and then nothing is sent.
    if (const auto worker = DisconnectWorker(selected, workers))
        (void)tvx.grell_man(data->GetId(), *worker, KT_MANAGE_DISCONNECT, KT_String());
}

void CBrowseCmds::CustomCommand() {
    CFileView* pane = FocusPane();
    const CBrowseFrm* side = pane ? pane->side() : FocusSide();
    CFileManData* data = side ? side->data() : nullptr;
    if (!data) return;
    CDlgUsrDefCmd dialog(&window_);
    if (!RunDialog(dialog)) return;
    const KT_String text = TrimmedCommand(ToKtString(dialog.command()));
    // A command of nothing but blanks is dropped. Otherwise it goes to the selected worker, or
    // with 0 to any worker the manager picks.
    if (text.empty()) return;
    (void)window_.tvx().grell_man(data->GetId(), SelectedWorker(side).value_or(0),
                                  KT_MANAGE_USER_CMD, text);
}

void CBrowseCmds::SetDefaultDirectory() {
    CFileView* pane = FocusPane();
    CFileManData* data = pane ? pane->GetFileManData() : nullptr;
    if (!data) return;
    const KT_PathDef dir = pane->GetTargetDir();
    const KT_String plain = data->PathText(dir);
    if (plain.empty()) return;
    const KT_String text = data->CompleteDir(plain);
    // The right side's folder belongs to the pairing, so it is stored in the left data source's
    // layout. The left side's folder goes into its own connection parameters.
    const bool right = pane->side() == window_.Side(2);
    const KT_FileManId id = right ? window_.GetLeftManId() : data->GetId();
    (void)UpdateDataSource(id, [&](KT_DsTreeNode& clone) {
        if (!right) {
            KT_FileManParams* params = clone.params();
            if (!params) return false;
            params->set_path_def(text, false);
            return true;
        }
        // This is a reference into the clone, so the setters below take effect directly, unlike
        // bookmarks, which are copied and set back.
        KT_LayoutInfo& layout = clone.opts()->layout();
        if (clone.iparams(KT_OPT_LAYOUT))
            layout.set_path_def_parent(text);
        else
            layout.set_path_def(text);
        return true;
    });
    // The side starts here from now on, whether or not the data source took it.
    if (KT_FileTree* tree = data->GetTree()) tree->set_path_home(dir);
}

void CBrowseCmds::Columns() {
    CBrowseFrm* side = FocusSide();
    CFileView* list = ListPane(side);
    // ListPane(nullptr) returns null, so testing list first also keeps side->data() from being
    // called on a missing side.
    if (!list || !side->data()) return;
    CFileManData* data = side->data();
    // The index here is the column number that the dialog and the stored order use, so the
    // sequence must not change. A hidden type column, for example, is entered in hidden as 2.
    static constexpr int kKinds[kFileListColumns] = {
        CFileManData::kName,        CFileManData::kSize, CFileManData::kType, CFileManData::kTime,
        CFileManData::kPermissions, CFileManData::kUser, CFileManData::kGroup};
    std::vector<int> hidden;
    for (int i = 0; i < kFileListColumns; ++i)
        if (data->IsColumnHidden(kKinds[i])) hidden.push_back(i);
    // The order is kept separately for each type of file manager: type 3 would use the value
    // "FileListCols3".
    const std::string key = "FileListCols" + std::to_string(data->GetType());
    const auto stored =
        platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, key);
    // A missing value and one that is not text both lead to the default order.
    const auto text = stored ? stored->as_string() : std::nullopt;
    CDlgSelCols dialog(text ? ColumnOrderOfText(*text) : DefaultColumnOrder(), hidden, &window_);
    if (!RunDialog(dialog)) return;
    if (dialog.make_default())
        (void)platform::Registry::write(
            platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, key,
            platform::RegValue::string(ColumnOrderText(dialog.order())));
    // The order applies to this list in any case; the registry is written only when the user made
    // it the default.
    list->SetColumns(dialog.order());
}

void CBrowseCmds::Transfer(bool to_right) {
    // Direction follows the sides as shown: with side 2 at the left, to_right copies from side 2
    // to side 1.
    const int left = window_.LeftShownSide();
    const int right = left == 1 ? 2 : 1;
    const CBrowseFrm* src = window_.Side(to_right ? left : right);
    const CBrowseFrm* dst = window_.Side(to_right ? right : left);
    // Tested again here with the same rule that enables the command, so a pair of sides that
    // cannot exchange files starts nothing.
    if (window_.CanTransfer(src, dst)) window_.Transfer(src, dst);
}

}  // namespace tarvex
