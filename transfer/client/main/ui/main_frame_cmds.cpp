// The main window's commands beyond the request list, one table each: the application's (quick
// connect, options, export and import of data sources, service mode, the console), the data-source
// pane's and the edit commands for the text fields of the window, and the facts their states read.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <string>

#include "core/kt_informer.h"
#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_req_params.h"
#include "platform/registry.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"
#include "transfer/client/main/ui/cmd_view.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/client_proto.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/service_mode.h"

namespace tarvex {
namespace main_frame {
// A user-interface value of the registry store (main_frame.cpp).
std::uint32_t UiValue(std::string_view name, std::uint32_t fallback);
}  // namespace main_frame
namespace main_frame_cmds {

// Label and pattern alternate between bars, and a double bar ends the list. The second pair lets
// the user pick a file whatever its extension.
constexpr const char* kDsFilter = "Tarvex Files (*.ds)|*.ds|All Files (*.*)|*.*||";
constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr const char* kIniFilter = "WS_FTP Sites (*.ini)|*.ini|All Files (*.*)|*.*||";
constexpr const char* kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||";
// Information boxes of the client by their string number.
constexpr int kBoxOptions = 251;
constexpr int kBoxDsInUseDelete = 258;
constexpr int kBoxDsInUseRename = 259;

// A null node counts as no folder, so callers that must have a node test for it separately.
bool IsFolder(const KT_DsTreeNode* node) {
    return node && node->type() == KT_DS_NODE_GRP;
}

// The template of a new folder in the selected folder, by the folder's kind; the root group
// takes a favourites folder only while favourites are shown.
std::unique_ptr<KT_DsTreeNode> NewFolder(const KT_DsTreeNode* node, bool favourites) {
    // Null here means that the selection is no group, or that nothing is selected, and then there
    // is no folder to make.
    const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(node);
    if (!group) return nullptr;
    // A group whose kind belongs to a protocol is settled here: its factory makes the folder, and
    // a protocol without a factory gives null. The switch below sees just the kinds that no
    // protocol claims.
    if (const KT_Protocol* protocol = KT_Protocols::find(group->type_grp()))
        return protocol->new_group ? protocol->new_group(nullptr) : nullptr;
    switch (group->type_grp()) {
        case KT_DS_NODE_FVRT:
            return std::make_unique<KT_DsTreeNodeGrpFvrt>();
        case KT_DS_NODE_GRP_DS:
            if (favourites) return std::make_unique<KT_DsTreeNodeGrpFvrt>();
            return nullptr;
        default:
            return nullptr;
    }
}

// A null node and a node without options both count as not temporary.
bool Temporary(const KT_DsTreeNode* node) {
    const KT_FileManOpts* opts = node ? node->opts() : nullptr;
    return opts && opts->temporary();
}

// What the edit commands need to know of a text field.
struct EditState {
    // The defaults describe the case of no text field. With all of them false, every edit command
    // is disabled.
    bool field = false;
    bool read_only = false;
    bool can_undo = false;
    bool selection = false;
    bool all_selected = false;
};

// QTextEdit and QPlainTextEdit offer the same calls but share no base class that declares them, so
// one template serves both.
template <class T>
EditState TextEditState(const T& edit) {
    // Everything is selected when the selection runs from 0 to at least the text's length: for
    // "abc" that is 0 to 3, while 1 to 3 is not enough. An empty document also counts as fully
    // selected, which keeps Select All disabled there.
    const QTextCursor cursor = edit.textCursor();
    const QString all = edit.document()->toPlainText();
    return {.field = true,
            .read_only = edit.isReadOnly(),
            .can_undo = edit.document()->isUndoAvailable(),
            .selection = cursor.hasSelection(),
            .all_selected = cursor.selectionStart() == 0 && cursor.selectionEnd() >= all.size() &&
                            (cursor.hasSelection() || all.isEmpty())};
}

// The casts give null for a null or unrelated widget, so both end in the default state. In a line
// edit the selected text is compared with the whole text; in an empty one both are empty, so it
// counts as fully selected, as in the larger editors.
EditState EditStateOf(const QWidget* focus) {
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) {
        return {.field = true,
                .read_only = line->isReadOnly(),
                .can_undo = line->isUndoAvailable(),
                .selection = line->hasSelectedText(),
                .all_selected = line->selectedText() == line->text()};
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus)) return TextEditState(*rich);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return TextEditState(*plain);
    return {};
}

// Runs an edit operation on the text field with the focus, whatever its kind.
template <class Op>
void OnEdit(QWidget* focus, Op op) {
    // The operation is a generic lambda compiled once for each of the three classes, so it may
    // only use calls that all of them have. A null focus matches no branch and nothing happens.
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        op(*edit);
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        op(*rich);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        op(*plain);
    }
}

}  // namespace main_frame_cmds

// ---- application commands ----

QString CMainFrame::ChooseFile(const QString& filter, bool save, const QString& initial,
                               const QString& extension) {
    // A hook that is set replaces the dialog completely, and its result is returned unchecked.
    if (hooks_.choose_file) return hooks_.choose_file(filter, save, initial, extension);
    // These copies are declared before the dialog and therefore outlive it.
    const std::string f = filter.toStdString();
    const std::string i = initial.toStdString();
    const std::string e = extension.toStdString();
    CKTFileDlg dialog(f, save, i, this, e);
    // Cancelling and accepting without a file both give an empty string, which the export and
    // import functions take as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// False has two meanings: an empty path, as after a cancelled dialog, returns quietly, while a
// failed save reports an error first. A path of blanks alone counts as empty.
bool CMainFrame::ExportDataSources(const QString& path, bool text) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) return false;
    if (facade_.tree().save(ToKtString(trimmed), text)) return true;
    // Unlike the optional hooks, this one is called without a test, so it has to be set before any
    // export.
    hooks_.report_error(QStringLiteral("Unable to save data sources."));
    return false;
}

// The type number tells the hook which format to read: 0 for .ds, 1 for the text file, 2 for
// WS_FTP, 3 for CuteFTP and 4 for FTP Voyager. Types 1 and 3 use the same filter, so the file's
// extension cannot replace the number.
void CMainFrame::ImportFromFile(const QString& filter, int type, const QString& initial) {
    const QString path = ChooseFile(filter, false, initial, {}).trimmed();
    if (!path.isEmpty() && hooks_.import_file) hooks_.import_file(path, type);
}

void CMainFrame::ToggleConsole() {
    // Without a console neither the stored value nor the command's tick changes.
    if (!console_) return;
    // isVisibleTo asks whether the console would show if this window were shown. Plain isVisible
    // would report false for a console that is merely inside a hidden window, and the toggle would
    // go the wrong way.
    const bool show = !console_->isVisibleTo(this);
    (void)platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, "CmdView",
                                    platform::RegValue::dword(show ? 1 : 0));
    console_->setVisible(show);
    if (show) console_->setFocus();
    // The tick is set from the new state because this function can change the console without a
    // click on the command. setChecked does not emit triggered, so the command does not run again.
    command(kCmdConsole)->setChecked(show);
}

// What the application's, the data-source pane's and the edit commands' states read.
struct CMainFrame::UiFacts {
    // UpdateAppCommandStates fills this once per update, so all rows of the three tables judge the
    // same moment.
    bool editing = false;  // a data source's name is being edited
    bool focus = false;    // the data-source pane has the focus
    bool favourites = false;
    // Left null without the pane's focus, which switches off the rows that need a selected node
    // even though the tree may still have a selection.
    KT_DsTreeNode* node = nullptr;  // the selected data source while the pane has the focus
    // The default is the value used when there is no node; it makes neither changeable nor
    // temporary true.
    KT_DS_NODE_RDONLY rdonly = KT_DS_RDONLY_FIXED;
    // Allows Rename and Delete to be chosen. It does not promise that they go through, since both
    // check the read-only state again when run.
    bool changeable = false;
    bool can_make = false;  // a data source of some protocol can be made in the selected group
    bool temporary = false;
    main_frame_cmds::EditState text;  // the text field with the focus
    bool clip = false;                // the clipboard holds text
};

// In each row the first function gives the enabled state, the second the tick and the third runs
// the command. A key after the tab in the text is only displayed; the string after it is what
// binds a key. Rows whose key is handled elsewhere leave that string empty.
const CMainFrame::CommandRow<CMainFrame::UiFacts> CMainFrame::kAppCommands[] = {
    {kCmdQuickConnect, "&Quick Connect\tF11", "F11", false,
     [](const CMainFrame& m, const UiFacts& f) {
         // Like most rows here, this one is off while a data source's name is being edited.
         return !f.editing && static_cast<bool>(m.hooks_.quick_connect);
     },
     nullptr,
     [](CMainFrame& m) {
         if (m.hooks_.quick_connect) m.hooks_.quick_connect();
     }},
    {kCmdOptions, "&Options", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return !f.editing && static_cast<bool>(m.hooks_.edit_ds);
     },
     nullptr,
     [](CMainFrame& m) {
         // The options are edited as the properties of the tree's root group, through the same
         // hook as any data source. Without the root or the hook, the information box is not shown
         // either.
         KT_DsTreeNode* root = m.facade_.tree().find(KT_DS_NODE_GRP_DS, true);
         if (!root || !m.hooks_.edit_ds) return;
         (void)CDlgAppInfo::ShowBox(main_frame_cmds::kBoxOptions, &m);
         (void)m.hooks_.edit_ds(root);
     }},
    {kCmdExportDs, "&Tarvex Data Sources (*.ds)", "", false,
     [](const CMainFrame&, const UiFacts& f) { return !f.editing; }, nullptr,
     [](CMainFrame& m) {
         (void)m.ExportDataSources(m.ChooseFile(QString::fromLatin1(main_frame_cmds::kDsFilter),
                                                true, {}, QStringLiteral("ds")),
                                   false);
     }},
    {kCmdExportText, "All Sites to a Text File  (*.txt)", "", false,
     [](const CMainFrame&, const UiFacts& f) { return !f.editing; }, nullptr,
     [](CMainFrame& m) {
         (void)m.ExportDataSources(m.ChooseFile(QString::fromLatin1(main_frame_cmds::kTextFilter),
                                                true, {}, QStringLiteral("txt")),
                                   true);
     }},
    {kCmdImportDs, "&Tarvex Data Sources (*.ds)", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return !f.editing && static_cast<bool>(m.hooks_.import_file);
     },
     nullptr,
     [](CMainFrame& m) { m.ImportFromFile(QString::fromLatin1(main_frame_cmds::kDsFilter), 0); }},
    {kCmdImportText, "Sites from a Text File  (*.txt)", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return !f.editing && static_cast<bool>(m.hooks_.import_file);
     },
     nullptr,
     [](CMainFrame& m) { m.ImportFromFile(QString::fromLatin1(main_frame_cmds::kTextFilter), 1); }},
    {kCmdImportWsFtp, "WS_FTP Sites (*.ini)", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return !f.editing && static_cast<bool>(m.hooks_.import_file);
     },
     nullptr,
     [](CMainFrame& m) { m.ImportFromFile(QString::fromLatin1(main_frame_cmds::kIniFilter), 2); }},
    {kCmdImportCuteFtp, "Sites exported from CuteFTP (*.txt)", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return !f.editing && static_cast<bool>(m.hooks_.import_file);
     },
     nullptr,
     [](CMainFrame& m) { m.ImportFromFile(QString::fromLatin1(main_frame_cmds::kTextFilter), 3); }},
    {kCmdImportVoyager, "Sites exported from FTP Voyager (*.csv)", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return !f.editing && static_cast<bool>(m.hooks_.import_file);
     },
     nullptr,
     [](CMainFrame& m) { m.ImportFromFile(QString::fromLatin1(main_frame_cmds::kCsvFilter), 4); }},
    {kCmdServiceMode, "&Run as Background Service", "", true, nullptr,
     [](const CMainFrame& m, const UiFacts&) { return m.app_.service_mode; },
     [](CMainFrame& m) {
         // The flag in the application changes only after the new mode has been saved, so it keeps
         // matching the stored setting when saving fails.
         const bool on = !m.app_.service_mode;
         std::string error;
         if (ServiceMode::Save(on, &error))
             m.app_.service_mode = on;
         else
             m.hooks_.report_error(error.empty()
                                       ? QStringLiteral("Service mode could not be switched.")
                                       : QString::fromStdString(error));
         // Clicking a checkable action has already flipped its tick. If the mode was off and
         // saving failed, the tick is on while service_mode is still false, and this line takes it
         // back.
         m.command(kCmdServiceMode)->setChecked(m.app_.service_mode);
     }},
    // Without a console its state stays as it is.
    {kCmdConsole, "Conso&le", "", true, nullptr, nullptr, [](CMainFrame& m) { m.ToggleConsole(); }},
};

// ---- data-source commands ----

CDsView* CMainFrame::DsView() const {
    // Null when the pane is missing or is of another class. The default hooks below all allow for
    // that.
    const auto* frame = qobject_cast<CDsFrm*>(DataSourcePane());
    return frame ? frame->View() : nullptr;
}

// Fills in only the hooks that are still empty, so one set beforehand stays in force. The defaults
// capture this window and must not be called after it is gone. Each looks the view up when called
// instead of keeping a pointer, so it follows whatever pane is there at the time.
void CMainFrame::WithDsViewDefaults(MainFrameHooks::DsView& view) {
    if (!view.selected)
        view.selected = [this]() -> KT_DsTreeNode* {
            const CDsView* v = DsView();
            return v ? v->SelectedNode() : nullptr;
        };
    if (!view.has_focus)
        view.has_focus = [this] {
            const CDsView* v = DsView();
            const QWidget* focus = QApplication::focusWidget();
            // Focus on a child widget of the view counts as focus on the pane too.
            return v && focus && (focus == v || v->isAncestorOf(focus));
        };
    if (!view.editing_label)
        view.editing_label = [this] {
            const CDsView* v = DsView();
            return v && v->IsEditingLabel();
        };
    if (!view.open_item)
        view.open_item = [this](KT_DsTreeNode* node, bool reuse) {
            CDsView* v = DsView();
            if (v) (void)v->OpenItem(v->ItemOf(node), reuse);
        };
    if (!view.create_node)
        view.create_node = [this](const KT_DsTreeNode& node) {
            if (CDsView* v = DsView()) (void)v->CreateNode(node);
        };
    if (!view.sel_in_group)
        view.sel_in_group = [this](int kind) {
            const CDsView* v = DsView();
            return v && v->IsSelInGroup(static_cast<KT_DS_NODE_TYPE>(kind));
        };
    if (!view.rename)
        view.rename = [this] {
            if (CDsView* v = DsView()) (void)v->EditLabel();
        };
    if (!view.select_node)
        view.select_node = [this](const KT_DsTreeNode* node) {
            // The node is selected by its id, not by its address; a null node leaves the selection
            // alone.
            if (CDsView* v = DsView(); v && node) v->SelectNode(node->id());
        };
    if (!view.show_favorites)
        view.show_favorites = [this](bool favourites) {
            // With a pane, the frame switches the mode. Without one, the tree's flag is set
            // directly so that the choice still takes effect.
            if (auto* frame = qobject_cast<CDsFrm*>(DataSourcePane()))
                frame->SwitchMode(favourites);
            else
                facade_.tree().set_fvrts(favourites);
        };
}

// A missing hook reads as no focus; LabelEditing and SelectedDs treat theirs in the same way.
bool CMainFrame::DsFocus() const {
    return hooks_.ds_view.has_focus && hooks_.ds_view.has_focus();
}

bool CMainFrame::LabelEditing() const {
    return hooks_.ds_view.editing_label && hooks_.ds_view.editing_label();
}

// This does not ask for the focus, unlike the node in UiFacts. The commands fetch their node here
// again when they run, and so must test it for null.
KT_DsTreeNode* CMainFrame::SelectedDs() const {
    return hooks_.ds_view.selected ? hooks_.ds_view.selected() : nullptr;
}

void CMainFrame::EditSelectedDs() {
    KT_DsTreeNode* node = SelectedDs();
    // A favourite only refers to a data source by id, so the source itself is looked up and
    // edited. If it can no longer be found, node becomes null and nothing opens.
    if (node && node->type() == KT_DS_NODE_FVRT)
        if (const auto* fvrt = dynamic_cast<const KT_DsTreeNodeFvrt*>(node))
            node = facade_.tree().find(fvrt->id_ref());
    if (node && hooks_.edit_ds) (void)hooks_.edit_ds(node);
}

const CMainFrame::CommandRow<CMainFrame::UiFacts> CMainFrame::kDsCommands[] = {
    {kCmdDsBrowse, "&Browse\tEnter", "", false,
     [](const CMainFrame&, const UiFacts& f) {
         return f.node && !main_frame_cmds::IsFolder(f.node);
     },
     nullptr,
     [](CMainFrame& m) {
         KT_DsTreeNode* node = m.SelectedDs();
         // The conditions are tested again because the selection may have changed since the
         // enabled state was worked out.
         if (node && !main_frame_cmds::IsFolder(node) && m.hooks_.ds_view.open_item)
             m.hooks_.ds_view.open_item(node, true);
     }},
    {kCmdDsNew, "Create a new data source.", "Ctrl+N", false,
     [](const CMainFrame&, const UiFacts& f) { return f.can_make; }, nullptr,
     [](CMainFrame& m) {
         // The first protocol, in the order of the list, that can make a source and fits the
         // selected group wins. The return ends the loop, so one command never creates two
         // sources.
         for (const KT_Protocol& p : KT_Protocols::all())
             if (p.new_user_source && m.hooks_.ds_view.sel_in_group &&
                 m.hooks_.ds_view.sel_in_group(p.type))
                 return m.CreateDs(p.type);
     }},
    {kCmdDsRename, "&Rename", "", false,
     [](const CMainFrame&, const UiFacts& f) { return f.changeable; }, nullptr,
     [](CMainFrame& m) {
         const KT_DsTreeNode* node = m.SelectedDs();
         if (!node) return;
         // The command is also enabled for KT_DS_RDONLY_SHOWN, so the user can choose it and is
         // then told by the box why the name cannot change. Only KT_DS_RDONLY_NO starts the
         // rename.
         if (m.facade_.tree().rdonly(node->id(), KT_DS_RDONLY_NO) == KT_DS_RDONLY_NO) {
             if (m.hooks_.ds_view.rename) m.hooks_.ds_view.rename();
         } else {
             (void)CDlgAppInfo::ShowBox(main_frame_cmds::kBoxDsInUseRename, &m);
         }
     }},
    {kCmdDsDelete, "&Delete\tDel", "", false,
     [](const CMainFrame&, const UiFacts& f) { return f.changeable; }, nullptr,
     [](CMainFrame& m) {
         KT_DsTreeNode* node = m.SelectedDs();
         if (!node) return;
         // The same check as for Rename, made before the question so that nobody confirms a
         // deletion that would then be refused.
         if (m.facade_.tree().rdonly(node->id(), KT_DS_RDONLY_NO) != KT_DS_RDONLY_NO) {
             (void)CDlgAppInfo::ShowBox(main_frame_cmds::kBoxDsInUseDelete, &m);
             return;
         }
         // No question is asked while favourites are shown, or when PromptDelDs is stored as 0.
         // Without a stored value the fallback of 1 applies and the user is asked.
         if (!m.facade_.tree().fvrts() && main_frame::UiValue("PromptDelDs", 1) != 0) {
             const KT_String question = KT_String::format_impl(
                 u"Are you sure you want to delete the data source %s ?", node->name());
             // Anything but a clear yes keeps the data source.
             if (m.facade_.informer().prompt(question, KT_ANS_NO, static_cast<KT_ASK>(0),
                                             nullptr) != KT_ANS_YES)
                 return;
         }
         (void)m.facade_.remove_ds(node);
     }},
    {kCmdDsProperties, "&Properties\tF2", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         // Stays off while a property sheet is open, so a second one cannot be started from here.
         return f.node && !f.editing && f.node->valid_prop() &&
                !(m.hooks_.ds_sheet_open && m.hooks_.ds_sheet_open());
     },
     nullptr, [](CMainFrame& m) { m.EditSelectedDs(); }},
    // Any folder that takes child folders; one of a kind without folders of its own gets none.
    {kCmdDsFolder, "&Folder\tCtrl+0", "Ctrl+0", false,
     [](const CMainFrame& m, const UiFacts& f) {
         const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(f.node);
         return !f.editing && group && group->add_chldrn(&m.facade_.tree());
     },
     nullptr,
     [](CMainFrame& m) {
         // The template belongs to this function and is destroyed when it returns, so the hook
         // must copy whatever it wants to keep.
         const auto folder = main_frame_cmds::NewFolder(m.SelectedDs(), m.facade_.tree().fvrts());
         if (folder && m.hooks_.ds_view.create_node) m.hooks_.ds_view.create_node(*folder);
     }},
    {kCmdDsClose, "&Close", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         // The informer is only looked up for an id that passes valid_man. Other nodes give null,
         // which disables the command.
         const KT_Informer* browse =
             f.node && f.node->id().valid_man() ? m.facade_.man_informer(f.node->id()) : nullptr;
         return browse && browse->visible() && m.hooks_.close_browse;
     },
     nullptr,
     [](CMainFrame& m) {
         const KT_DsTreeNode* node = m.SelectedDs();
         if (node && node->id().valid_man() && m.hooks_.close_browse)
             m.hooks_.close_browse(node->id());
     }},
    {kCmdDsTemporary, "&Temporary", "", true,
     [](const CMainFrame&, const UiFacts& f) { return f.temporary; },
     [](const CMainFrame&, const UiFacts& f) { return f.temporary; },
     [](CMainFrame& m) {
         // This works in one direction: a temporary source becomes permanent, after which the
         // command is disabled and cannot turn it back.
         KT_DsTreeNode* node = m.SelectedDs();
         if (!main_frame_cmds::Temporary(node)) return;
         // The option is cleared on a copy, which is then handed to update_ds with the original
         // node. The node in the tree is thus changed by the facade and not behind its back.
         std::unique_ptr<KT_DsTreeNode> copy = m.facade_.tree().clone(node, false);
         if (!copy || !copy->opts()) return;
         copy->opts()->set_temporary(false);
         (void)m.facade_.update_ds(node, copy.get(), 0, nullptr);
     }},
    {kCmdDsWatch, "&Watch Server Status", "", false,
     [](const CMainFrame& m, const UiFacts& f) {
         // Folders and sources of protocols with the local capability have no server to watch.
         return f.node && !f.editing && m.hooks_.edit_watch && f.node->type() != KT_DS_NODE_GRP &&
                !KT_Protocols::can(f.node->type(), KT_PROTO_CAP_LOCAL);
     },
     nullptr,
     [](CMainFrame& m) {
         const KT_DsTreeNode* node = m.SelectedDs();
         if (!node || !m.hooks_.edit_watch) return;
         KT_FileReqTransParamsWatch params;
         // The hook fills in the parameters; if it returns false, no watch is started.
         if (m.hooks_.edit_watch(node->id(), params)) (void)m.facade_.watch(node->id(), params);
     }},
    {kCmdDsFavorite, "&Add to Favorites", "", false,
     [](const CMainFrame&, const UiFacts& f) {
         return f.node && !main_frame_cmds::IsFolder(f.node) && !f.node->id().valid_man();
     },
     nullptr,
     [](CMainFrame& m) {
         const KT_DsTreeNode* node = m.SelectedDs();
         if (!node) return;
         KT_DsTreeNode* made = m.facade_.tree().create_fvrt(node);
         // If favourites are already on show there is nothing to switch. Otherwise the view is
         // switched first and the new node selected second, because the selection has to be made
         // in the view that shows it.
         if (!made || m.facade_.tree().fvrts()) return;
         if (m.hooks_.ds_view.show_favorites) m.hooks_.ds_view.show_favorites(true);
         if (m.hooks_.ds_view.select_node) m.hooks_.ds_view.select_node(made);
     }},
    {kCmdDsAll, "&All", "", true, [](const CMainFrame&, const UiFacts& f) { return f.favourites; },
     [](const CMainFrame&, const UiFacts& f) { return !f.favourites; },
     [](CMainFrame& m) { m.ShowFavourites(false); }},
    {kCmdDsFavorites, "&Favorites", "", true,
     [](const CMainFrame&, const UiFacts& f) { return !f.favourites; },
     [](const CMainFrame&, const UiFacts& f) { return f.favourites; },
     [](CMainFrame& m) { m.ShowFavourites(true); }},
    {kCmdCloseBrowse, "C&lose all Browse Windows\tF9", "F9", false,
     [](const CMainFrame& m, const UiFacts&) {
         return m.hooks_.browse_window_visible && m.hooks_.browse_window_visible();
     },
     nullptr,
     [](CMainFrame& m) {
         if (m.hooks_.close_browse_windows) m.hooks_.close_browse_windows();
     }},
    // Keys whose command depends on the pane with the focus (after that pane's rows).
    {kCmdDelete, "Delete the selected item", "Del", false,
     [](const CMainFrame& m, const UiFacts& f) {
         // This reads the state of another action instead of working it out again, which is why
         // the rows of both panes must have been applied before this one.
         return m.command(f.focus ? static_cast<int>(kCmdDsDelete) : kCmdReqDelete)->isEnabled();
     },
     nullptr,
     [](CMainFrame& m) {
         // Del is bound to this one action and passed on by focus. Binding it to both delete
         // commands would make the shortcut ambiguous in Qt, and neither would run.
         QAction* a = m.command(m.DsFocus() ? static_cast<int>(kCmdDsDelete)
                                            : static_cast<int>(kCmdReqDelete));
         // The states may date from before the last change of selection or focus, so they are
         // refreshed before the chosen action is tested and triggered.
         m.UpdateCommandStates(true);
         if (a->isEnabled()) a->trigger();
     }},
    {kCmdProperties, "Change the properties of the selected item", "F2", false,
     [](const CMainFrame& m, const UiFacts& f) {
         return m.command(f.focus ? static_cast<int>(kCmdDsProperties) : kCmdReqParams)
             ->isEnabled();
     },
     nullptr,
     [](CMainFrame& m) {
         // F2 is shared in the same way: the properties of a data source with the focus in its
         // pane, the parameters of a request otherwise.
         QAction* a = m.command(m.DsFocus() ? static_cast<int>(kCmdDsProperties) : kCmdReqParams);
         m.UpdateCommandStates(true);
         if (a->isEnabled()) a->trigger();
     }},
};

void CMainFrame::CreateDs(int kind) {
    // Serves both Ctrl+N and the protocols' own commands. A kind that is unknown, or whose
    // protocol has no factory for user sources, is ignored.
    if (!hooks_.ds_view.create_node) return;
    const KT_Protocol* protocol = KT_Protocols::find(static_cast<KT_DS_NODE_TYPE>(kind));
    if (protocol && protocol->new_user_source)
        hooks_.ds_view.create_node(*protocol->new_user_source());
}

void CMainFrame::ShowFavourites(bool favourites) {
    if (hooks_.ds_view.show_favorites)
        hooks_.ds_view.show_favorites(favourites);
    else
        facade_.tree().set_fvrts(favourites);
    // The All and Favorites commands are each enabled only in the other's mode, so both states and
    // ticks must be refreshed right after the switch.
    UpdateAppCommandStates();
}

// ---- edit commands ----

QWidget* CMainFrame::FocusEdit() const {
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf holds only within one window, so a text field in a separate dialog is never
    // touched by these commands.
    if (!focus || !isAncestorOf(focus)) return nullptr;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus))
        return focus;
    // An editable combo box stands for its inner line edit. One without a line edit has no text to
    // edit and gives null.
    if (auto* box = qobject_cast<QComboBox*>(focus); box && box->lineEdit()) return box->lineEdit();
    return nullptr;
}

// The keys appear in the texts but are not bound, as Qt's text widgets handle them themselves.
// Each command looks for the field again when it runs, and does nothing if there is none.
const CMainFrame::CommandRow<CMainFrame::UiFacts> CMainFrame::kEditCommands[] = {
    {kCmdUndo, "&Undo\tCtrl+Z", "", false,
     [](const CMainFrame&, const UiFacts& f) {
         return f.text.field && !f.text.read_only && f.text.can_undo;
     },
     nullptr,
     [](CMainFrame& m) { main_frame_cmds::OnEdit(m.FocusEdit(), [](auto& e) { e.undo(); }); }},
    {kCmdCut, "Cu&t\tCtrl+X", "", false,
     [](const CMainFrame&, const UiFacts& f) { return f.text.selection && !f.text.read_only; },
     nullptr,
     [](CMainFrame& m) { main_frame_cmds::OnEdit(m.FocusEdit(), [](auto& e) { e.cut(); }); }},
    {kCmdCopy, "&Copy\tCtrl+C", "", false,
     [](const CMainFrame&, const UiFacts& f) { return f.text.selection; }, nullptr,
     [](CMainFrame& m) { main_frame_cmds::OnEdit(m.FocusEdit(), [](auto& e) { e.copy(); }); }},
    {kCmdPaste, "&Paste\tCtrl+V", "", false,
     [](const CMainFrame&, const UiFacts& f) {
         // Needs a field even without a selection, whereas Cut and Copy can rely on the selection
         // alone, which only a field can have.
         return f.text.field && !f.text.read_only && f.clip;
     },
     nullptr,
     [](CMainFrame& m) { main_frame_cmds::OnEdit(m.FocusEdit(), [](auto& e) { e.paste(); }); }},
    {kCmdSelectAll, "Select &All\tCtrl+A", "", false,
     [](const CMainFrame&, const UiFacts& f) { return f.text.field && !f.text.all_selected; },
     nullptr,
     [](CMainFrame& m) { main_frame_cmds::OnEdit(m.FocusEdit(), [](auto& e) { e.selectAll(); }); }},
};

// This must run before the first state update, which looks the actions up by their ids.
void CMainFrame::CreateUiCommands() {
    AddCommands(kAppCommands);
    command(kCmdConsole)->setStatusTip(QStringLiteral("Show or hide the console"));
    AddCommands(kDsCommands);
    // Each protocol's "New" command, by its row.
    for (const ClientProtocol& protocol : ClientProtocols()) {
        // A command number of 0 marks a protocol without a "New" command; the state update skips
        // the same rows.
        if (protocol.new_command == 0) continue;
        // The type is captured by value, so the action does not depend on the loop's row.
        AddCommand(
            protocol.new_command, QString::fromLatin1(protocol.new_text),
            [this, type = protocol.type] { CreateDs(type); },
            QKeySequence(QString::fromLatin1(protocol.new_keys)));
    }
    AddCommands(kEditCommands);
}

// ---- states ----

void CMainFrame::UpdateAppCommandStates() {
    // All facts are gathered before any table is applied, since the rows only read them.
    UiFacts f;
    f.editing = LabelEditing();
    f.focus = DsFocus();
    f.favourites = facade_.tree().fvrts();
    f.node = f.focus ? SelectedDs() : nullptr;
    f.rdonly = f.node ? facade_.tree().rdonly(f.node->id(), KT_DS_RDONLY_NO) : KT_DS_RDONLY_FIXED;
    // Both KT_DS_RDONLY_NO and KT_DS_RDONLY_SHOWN pass, the latter so that Rename and Delete can
    // explain the refusal. A node of type KT_DS_NODE_MAN_INST never does.
    f.changeable = f.node && !f.editing && f.node->type() != KT_DS_NODE_MAN_INST &&
                   (f.rdonly == KT_DS_RDONLY_NO || f.rdonly == KT_DS_RDONLY_SHOWN);
    const auto in_group = [this, &f](int kind) {
        return f.focus && !f.editing && hooks_.ds_view.sel_in_group &&
               hooks_.ds_view.sel_in_group(kind);
    };
    for (const ClientProtocol& protocol : ClientProtocols()) {
        if (protocol.new_command == 0) continue;
        const bool here = in_group(protocol.type);
        SetEnabled(protocol.new_command, here);
        // One fitting protocol is enough to enable the general "new" command, so this loop has to
        // finish before kDsCommands is applied.
        f.can_make = f.can_make || here;
    }
    // Stricter than changeable: KT_DS_RDONLY_SHOWN is not enough here, because this command has no
    // box to explain a refusal.
    f.temporary = f.node && f.rdonly == KT_DS_RDONLY_NO && main_frame_cmds::Temporary(f.node);
    // The edit commands follow the text field with the focus, whatever its kind.
    f.text = main_frame_cmds::EditStateOf(FocusEdit());
    f.clip =
        QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
    ApplyStates(kAppCommands, f);
    // The console's row has no function for its tick, so it is set here from what is really
    // visible.
    if (console_) command(kCmdConsole)->setChecked(console_->isVisibleTo(this));
    ApplyStates(kDsCommands, f);
    // Follows the Browse row just applied, and only with the focus in this pane. Otherwise the
    // state of kCmdToolBrowse is left untouched.
    if (f.focus) SetEnabled(kCmdToolBrowse, command(kCmdDsBrowse)->isEnabled());
    ApplyStates(kEditCommands, f);
}

}  // namespace tarvex
