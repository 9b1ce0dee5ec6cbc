// The main window's commands beyond the request list: the application's (quick connect, options,
// export and import of data sources, service mode, the console), the data-source pane's and the
// edit commands for the text fields of the window.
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
#include "facade/kt_view_requests.h"
#include "platform/registry.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"
#include "transfer/client/main/ui/cmd_view.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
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

constexpr const char* kDsFilter = "Tarvex Files (*.ds)|*.ds|All Files (*.*)|*.*||";
constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr const char* kIniFilter = "WS_FTP Sites (*.ini)|*.ini|All Files (*.*)|*.*||";
constexpr const char* kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||";
// Information boxes of the client by their string number.
constexpr int kBoxOptions = 251;
constexpr int kBoxDsInUseDelete = 258;
constexpr int kBoxDsInUseRename = 259;

bool IsFolder(const KT_DsTreeNode* node) {
    return node && node->type() == KT_DS_NODE_GRP;
}

// The template of a new folder in the selected folder, by the folder's kind; the root group
// takes a favourites folder only while favourites are shown.
std::unique_ptr<KT_DsTreeNode> NewFolder(const KT_DsTreeNode* node, bool favourites) {
    const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(node);
    if (!group) return nullptr;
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

bool Temporary(const KT_DsTreeNode* node) {
    const KT_FileManOpts* opts = node ? node->opts() : nullptr;
    return opts && opts->temporary();
}

// What the edit commands need to know of a text field.
struct EditState {
    bool field = false;
    bool read_only = false;
    bool can_undo = false;
    bool selection = false;
    bool all_selected = false;
};

template <class T>
EditState TextEditState(const T& edit) {
    const QTextCursor cursor = edit.textCursor();
    const QString all = edit.document()->toPlainText();
    return {.field = true,
            .read_only = edit.isReadOnly(),
            .can_undo = edit.document()->isUndoAvailable(),
            .selection = cursor.hasSelection(),
            .all_selected = cursor.selectionStart() == 0 && cursor.selectionEnd() >= all.size() &&
                            (cursor.hasSelection() || all.isEmpty())};
}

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

}  // namespace main_frame_cmds

// ---- application commands ----

QString CMainFrame::ChooseFile(const QString& filter, bool save, const QString& initial,
                               const QString& extension) {
    if (hooks_.choose_file) return hooks_.choose_file(filter, save, initial, extension);
    const std::string f = filter.toStdString();
    const std::string i = initial.toStdString();
    const std::string e = extension.toStdString();
    CKTFileDlg dialog(f, save, i, this, e);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool CMainFrame::ExportDataSources(const QString& path, bool text) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) return false;
    if (facade_.tree().save(ToKtString(trimmed), text)) return true;
    hooks_.report_error(QStringLiteral("Unable to save data sources."));
    return false;
}

void CMainFrame::ImportFromFile(const QString& filter, int type, const QString& initial) {
    const QString path = ChooseFile(filter, false, initial, {}).trimmed();
    if (!path.isEmpty() && hooks_.import_file) hooks_.import_file(path, type);
}

void CMainFrame::ToggleConsole() {
    if (!console_) return;
    const bool show = !console_->isVisibleTo(this);
    (void)platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, "CmdView",
                                    platform::RegValue::dword(show ? 1 : 0));
    console_->setVisible(show);
    if (show) console_->setFocus();
    command(kCmdConsole)->setChecked(show);
}

void CMainFrame::CreateAppCommands() {
    using namespace main_frame_cmds;
    AddCommand(
        kCmdQuickConnect, QStringLiteral("&Quick Connect\tF11"),
        [this] {
            if (hooks_.quick_connect) hooks_.quick_connect();
        },
        QKeySequence(Qt::Key_F11));
    AddCommand(kCmdOptions, QStringLiteral("&Options"), [this] {
        KT_DsTreeNode* root = facade_.tree().find(KT_DS_NODE_GRP_DS, true);
        if (!root || !hooks_.edit_ds) return;
        (void)CDlgAppInfo::ShowBox(kBoxOptions, this);
        (void)hooks_.edit_ds(root);
    });
    AddCommand(kCmdExportDs, QStringLiteral("&Tarvex Data Sources (*.ds)"), [this] {
        (void)ExportDataSources(
            ChooseFile(QString::fromLatin1(kDsFilter), true, {}, QStringLiteral("ds")), false);
    });
    AddCommand(kCmdExportText, QStringLiteral("All Sites to a Text File  (*.txt)"), [this] {
        (void)ExportDataSources(
            ChooseFile(QString::fromLatin1(kTextFilter), true, {}, QStringLiteral("txt")), true);
    });
    for (const auto& [id, text, filter, type] :
         {std::tuple{kCmdImportDs, "&Tarvex Data Sources (*.ds)", kDsFilter, 0},
          std::tuple{kCmdImportText, "Sites from a Text File  (*.txt)", kTextFilter, 1},
          std::tuple{kCmdImportWsFtp, "WS_FTP Sites (*.ini)", kIniFilter, 2},
          std::tuple{kCmdImportCuteFtp, "Sites exported from CuteFTP (*.txt)", kTextFilter, 3},
          std::tuple{kCmdImportVoyager, "Sites exported from FTP Voyager (*.csv)", kCsvFilter,
                     4}}) {
        const QString f = QString::fromLatin1(filter);
        const int t = type;
        AddCommand(id, QString::fromLatin1(text), [this, f, t] { ImportFromFile(f, t); });
    }
    AddCommand(kCmdServiceMode, QStringLiteral("&Run as Background Service"), [this] {
        const bool on = !app_.service_mode;
        std::string error;
        if (ServiceMode::Save(on, &error))
            app_.service_mode = on;
        else
            hooks_.report_error(error.empty()
                                    ? QStringLiteral("Service mode could not be switched.")
                                    : QString::fromStdString(error));
        command(kCmdServiceMode)->setChecked(app_.service_mode);
    });
    command(kCmdServiceMode)->setCheckable(true);
    AddCommand(kCmdConsole, QStringLiteral("Conso&le"), [this] { ToggleConsole(); });
    command(kCmdConsole)->setCheckable(true);
    command(kCmdConsole)->setStatusTip(QStringLiteral("Show or hide the console"));
}

// ---- data-source commands ----

CDsView* CMainFrame::DsView() const {
    const auto* frame = qobject_cast<CDsFrm*>(DataSourcePane());
    return frame ? frame->View() : nullptr;
}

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
            if (CDsView* v = DsView(); v && node) v->SelectNode(node->id());
        };
    if (!view.show_favorites)
        view.show_favorites = [this](bool favourites) {
            if (auto* frame = qobject_cast<CDsFrm*>(DataSourcePane()))
                frame->SwitchMode(favourites);
            else
                facade_.tree().set_fvrts(favourites);
        };
}

bool CMainFrame::DsFocus() const {
    return hooks_.ds_view.has_focus && hooks_.ds_view.has_focus();
}

bool CMainFrame::LabelEditing() const {
    return hooks_.ds_view.editing_label && hooks_.ds_view.editing_label();
}

KT_DsTreeNode* CMainFrame::SelectedDs() const {
    return hooks_.ds_view.selected ? hooks_.ds_view.selected() : nullptr;
}

void CMainFrame::EditSelectedDs() {
    KT_DsTreeNode* node = SelectedDs();
    if (node && node->type() == KT_DS_NODE_FVRT)
        if (const auto* fvrt = dynamic_cast<const KT_DsTreeNodeFvrt*>(node))
            node = facade_.tree().find(fvrt->id_ref());
    if (node && hooks_.edit_ds) (void)hooks_.edit_ds(node);
}

void CMainFrame::CreateDsCommands() {
    using namespace main_frame_cmds;
    AddCommand(kCmdDsBrowse, QStringLiteral("&Browse\tEnter"), [this] {
        KT_DsTreeNode* node = SelectedDs();
        if (node && !IsFolder(node) && hooks_.ds_view.open_item)
            hooks_.ds_view.open_item(node, true);
    });
    const auto create = [this](int kind) {
        if (!hooks_.ds_view.create_node) return;
        if (kind == KT_DS_NODE_FTP) {
            hooks_.ds_view.create_node(KT_DsTreeNodeFtp());
        } else if (kind == KT_DS_NODE_SFTP) {
            hooks_.ds_view.create_node(KT_DsTreeNodeSftp());
        } else {
            KT_DsTreeNodeHttp http;
            bool changed = false;
            (void)http.node_doc_add(KT_String(u"/"), changed, false);
            hooks_.ds_view.create_node(http);
        }
    };
    const auto in_group = [this](int kind) {
        return hooks_.ds_view.sel_in_group && hooks_.ds_view.sel_in_group(kind);
    };
    AddCommand(
        kCmdDsFtp, QStringLiteral("F&tp\tCtrl+1"), [create] { create(KT_DS_NODE_FTP); },
        QKeySequence(Qt::CTRL | Qt::Key_1));
    AddCommand(
        kCmdDsHttp, QStringLiteral("&Http/WebDAV\tCtrl+2"), [create] { create(KT_DS_NODE_HTTP); },
        QKeySequence(Qt::CTRL | Qt::Key_2));
    AddCommand(
        kCmdDsSftp, QStringLiteral("&SFtp\tCtrl+3"), [create] { create(KT_DS_NODE_SFTP); },
        QKeySequence(Qt::CTRL | Qt::Key_3));
    AddCommand(
        kCmdDsNew, QStringLiteral("Create a new data source."),
        [create, in_group] {
            for (const int kind : {KT_DS_NODE_FTP, KT_DS_NODE_HTTP, KT_DS_NODE_SFTP})
                if (in_group(kind)) return create(kind);
        },
        QKeySequence(Qt::CTRL | Qt::Key_N));
    AddCommand(kCmdDsRename, QStringLiteral("&Rename"), [this] {
        const KT_DsTreeNode* node = SelectedDs();
        if (!node) return;
        if (facade_.tree().rdonly(node->id(), KT_DS_RDONLY_NO) == KT_DS_RDONLY_NO) {
            if (hooks_.ds_view.rename) hooks_.ds_view.rename();
        } else {
            (void)CDlgAppInfo::ShowBox(kBoxDsInUseRename, this);
        }
    });
    AddCommand(kCmdDsDelete, QStringLiteral("&Delete\tDel"), [this] {
        KT_DsTreeNode* node = SelectedDs();
        if (!node) return;
        if (facade_.tree().rdonly(node->id(), KT_DS_RDONLY_NO) != KT_DS_RDONLY_NO) {
            (void)CDlgAppInfo::ShowBox(kBoxDsInUseDelete, this);
            return;
        }
        if (!facade_.tree().fvrts() && main_frame::UiValue("PromptDelDs", 1) != 0) {
            const KT_String question = KT_String::format_impl(
                u"Are you sure you want to delete the data source %s ?", node->name());
            if (facade_.informer().prompt(question, KT_ANS_NO, static_cast<KT_ASK>(0), nullptr) !=
                KT_ANS_YES)
                return;
        }
        (void)facade_.remove_ds(node);
    });
    AddCommand(kCmdDsProperties, QStringLiteral("&Properties\tF2"), [this] { EditSelectedDs(); });
    AddCommand(
        kCmdDsFolder, QStringLiteral("&Folder\tCtrl+0"),
        [this] {
            const auto folder = NewFolder(SelectedDs(), facade_.tree().fvrts());
            if (folder && hooks_.ds_view.create_node) hooks_.ds_view.create_node(*folder);
        },
        QKeySequence(Qt::CTRL | Qt::Key_0));
    AddCommand(kCmdDsClose, QStringLiteral("&Close"), [this] {
        const KT_DsTreeNode* node = SelectedDs();
        if (node && node->id().valid_man() && hooks_.close_browse) hooks_.close_browse(node->id());
    });
    AddCommand(kCmdDsTemporary, QStringLiteral("&Temporary"), [this] {
        KT_DsTreeNode* node = SelectedDs();
        if (!Temporary(node)) return;
        std::unique_ptr<KT_DsTreeNode> copy = facade_.tree().clone(node, false);
        if (!copy || !copy->opts()) return;
        copy->opts()->set_temporary(false);
        (void)facade_.update_ds(node, copy.get(), 0, nullptr);
    });
    command(kCmdDsTemporary)->setCheckable(true);
    AddCommand(kCmdDsWatch, QStringLiteral("&Watch Server Status"), [this] {
        const KT_DsTreeNode* node = SelectedDs();
        if (!node || !hooks_.edit_watch) return;
        KT_FileReqTransParamsWatch params;
        if (hooks_.edit_watch(node->id(), params)) (void)facade_.watch(node->id(), params);
    });
    AddCommand(kCmdDsFavorite, QStringLiteral("&Add to Favorites"), [this] {
        const KT_DsTreeNode* node = SelectedDs();
        if (!node) return;
        KT_DsTreeNode* made = facade_.tree().create_fvrt(node);
        if (!made || facade_.tree().fvrts()) return;
        if (hooks_.ds_view.show_favorites) hooks_.ds_view.show_favorites(true);
        if (hooks_.ds_view.select_node) hooks_.ds_view.select_node(made);
    });
    for (const auto& [id, text, favourites] :
         {std::tuple{kCmdDsAll, "&All", false}, std::tuple{kCmdDsFavorites, "&Favorites", true}}) {
        const bool f = favourites;
        AddCommand(id, QString::fromLatin1(text), [this, f] {
            if (hooks_.ds_view.show_favorites)
                hooks_.ds_view.show_favorites(f);
            else
                facade_.tree().set_fvrts(f);
            UpdateAppCommandStates();
        });
        command(id)->setCheckable(true);
    }
    AddCommand(
        kCmdCloseBrowse, QStringLiteral("C&lose all Browse Windows\tF9"),
        [this] {
            if (hooks_.close_browse_windows) hooks_.close_browse_windows();
        },
        QKeySequence(Qt::Key_F9));
    // Keys whose command depends on the pane with the focus.
    AddCommand(
        kCmdDelete, QStringLiteral("Delete the selected item"),
        [this] {
            QAction* a = command(DsFocus() ? static_cast<int>(kCmdDsDelete)
                                           : static_cast<int>(kCmdReqDelete));
            UpdateCommandStates(true);
            if (a->isEnabled()) a->trigger();
        },
        QKeySequence(Qt::Key_Delete));
    AddCommand(
        kCmdProperties, QStringLiteral("Change the properties of the selected item"),
        [this] {
            QAction* a = command(DsFocus() ? static_cast<int>(kCmdDsProperties) : kCmdReqParams);
            UpdateCommandStates(true);
            if (a->isEnabled()) a->trigger();
        },
        QKeySequence(Qt::Key_F2));
}

// ---- edit commands ----

QWidget* CMainFrame::FocusEdit() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) return nullptr;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus))
        return focus;
    if (auto* box = qobject_cast<QComboBox*>(focus); box && box->lineEdit()) return box->lineEdit();
    return nullptr;
}

void CMainFrame::CreateEditCommands() {
    const auto on_edit = [this](auto line, auto text) {
        return [this, line, text] {
            QWidget* focus = FocusEdit();
            if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
                line(*edit);
            } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
                text(*rich);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
                text(*plain);
            }
        };
    };
    AddCommand(kCmdUndo, QStringLiteral("&Undo\tCtrl+Z"),
               on_edit([](QLineEdit& e) { e.undo(); }, [](auto& e) { e.undo(); }));
    AddCommand(kCmdCut, QStringLiteral("Cu&t\tCtrl+X"),
               on_edit([](QLineEdit& e) { e.cut(); }, [](auto& e) { e.cut(); }));
    AddCommand(kCmdCopy, QStringLiteral("&Copy\tCtrl+C"),
               on_edit([](QLineEdit& e) { e.copy(); }, [](auto& e) { e.copy(); }));
    AddCommand(kCmdPaste, QStringLiteral("&Paste\tCtrl+V"),
               on_edit([](QLineEdit& e) { e.paste(); }, [](auto& e) { e.paste(); }));
    AddCommand(kCmdSelectAll, QStringLiteral("Select &All\tCtrl+A"),
               on_edit([](QLineEdit& e) { e.selectAll(); }, [](auto& e) { e.selectAll(); }));
}

// ---- states ----

void CMainFrame::UpdateAppCommandStates() {
    using namespace main_frame_cmds;
    const bool editing = LabelEditing();
    const auto set = [this](int id, bool enabled) {
        if (QAction* a = command(id)) a->setEnabled(enabled);
    };
    set(kCmdQuickConnect, !editing && hooks_.quick_connect);
    set(kCmdOptions, !editing && hooks_.edit_ds);
    set(kCmdExportDs, !editing);
    set(kCmdExportText, !editing);
    for (const int id :
         {kCmdImportDs, kCmdImportText, kCmdImportWsFtp, kCmdImportCuteFtp, kCmdImportVoyager})
        set(id, !editing && hooks_.import_file);
    command(kCmdServiceMode)->setChecked(app_.service_mode);
    if (console_) command(kCmdConsole)->setChecked(console_->isVisibleTo(this));

    // The data-source pane's commands.
    const bool focus = DsFocus();
    const bool favourites = facade_.tree().fvrts();
    KT_DsTreeNode* node = focus ? SelectedDs() : nullptr;
    const KT_DS_NODE_RDONLY rdonly =
        node ? facade_.tree().rdonly(node->id(), KT_DS_RDONLY_NO) : KT_DS_RDONLY_FIXED;
    const bool changeable = node && !editing && node->type() != KT_DS_NODE_MAN_INST &&
                            (rdonly == KT_DS_RDONLY_NO || rdonly == KT_DS_RDONLY_SHOWN);
    const auto in_group = [this, focus, editing](int kind) {
        return focus && !editing && hooks_.ds_view.sel_in_group &&
               hooks_.ds_view.sel_in_group(kind);
    };
    set(kCmdDsBrowse, node && !IsFolder(node));
    set(kCmdDsFtp, in_group(KT_DS_NODE_FTP));
    set(kCmdDsHttp, in_group(KT_DS_NODE_HTTP));
    set(kCmdDsSftp, in_group(KT_DS_NODE_SFTP));
    set(kCmdDsNew,
        in_group(KT_DS_NODE_FTP) || in_group(KT_DS_NODE_HTTP) || in_group(KT_DS_NODE_SFTP));
    set(kCmdDsRename, changeable);
    set(kCmdDsDelete, changeable);
    set(kCmdDsProperties, node && !editing && node->valid_prop() &&
                              !(hooks_.ds_sheet_open && hooks_.ds_sheet_open()));
    set(kCmdDsFavorite, node && !IsFolder(node) && !node->id().valid_man());
    // Any folder that takes child folders; one of a kind without folders of its own gets none.
    const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(node);
    set(kCmdDsFolder, !editing && group && group->add_chldrn(&facade_.tree()));
    const KT_Informer* browse =
        node && node->id().valid_man() ? facade_.man_informer(node->id()) : nullptr;
    set(kCmdDsClose, browse && browse->visible() && hooks_.close_browse);
    const bool temporary = node && rdonly == KT_DS_RDONLY_NO && Temporary(node);
    set(kCmdDsTemporary, temporary);
    command(kCmdDsTemporary)->setChecked(temporary);
    set(kCmdDsWatch, node && !editing && hooks_.edit_watch && node->type() != KT_DS_NODE_GRP &&
                         node->type() != KT_DS_NODE_STD);
    command(kCmdDsAll)->setChecked(!favourites);
    command(kCmdDsAll)->setEnabled(favourites);
    command(kCmdDsFavorites)->setChecked(favourites);
    command(kCmdDsFavorites)->setEnabled(!favourites);
    set(kCmdCloseBrowse, hooks_.browse_window_visible && hooks_.browse_window_visible());
    set(kCmdDelete,
        focus ? command(kCmdDsDelete)->isEnabled() : command(kCmdReqDelete)->isEnabled());
    set(kCmdProperties,
        focus ? command(kCmdDsProperties)->isEnabled() : command(kCmdReqParams)->isEnabled());
    if (focus) set(kCmdToolBrowse, command(kCmdDsBrowse)->isEnabled());

    // The edit commands follow the text field with the focus, whatever its kind.
    const EditState text = EditStateOf(FocusEdit());
    const bool clip =
        QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
    set(kCmdUndo, text.field && !text.read_only && text.can_undo);
    set(kCmdCut, text.selection && !text.read_only);
    set(kCmdCopy, text.selection);
    set(kCmdPaste, text.field && !text.read_only && clip);
    set(kCmdSelectAll, text.field && !text.all_selected);
}

}  // namespace tarvex
