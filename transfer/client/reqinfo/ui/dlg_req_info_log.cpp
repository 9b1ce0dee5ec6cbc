/*
 * Shows the log of one request in a single modeless window and passes the user's actions on it to
 * the library. ShowRequest creates or reuses the window, clears it and asks for the log under a
 * new query number. FillFromRequestLog takes the messages carrying that number; they go through
 * the model into the rows, and Refresh then brings the controls up to date. Buttons, menu entries
 * and shortcuts share the table kCommands, whose actions RunCommand calls with the selected row.
 * The window deletes itself when closed, which sets the guarded global pointer to null.
 */
#include "transfer/client/reqinfo/ui/dlg_req_info_log.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "facade/kt_tvx.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_params.h"
#include "model/kt_req_records.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "qtshared/message_boxes.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/dlg_find.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/window_placement.h"

namespace tarvex {

namespace {

QPointer<CDlgReqInfoLog> g_window;
// The number of the latest log query. Each ShowRequest raises it, so late answers to an earlier
// request or filter no longer match and are refused.
std::uint32_t g_query = 0;

constexpr int kExportedBox = 262;

QLineEdit* Field(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    field->setPalette(palette);
    return field;
}

// The status column draws the element's progress as a bar behind its text.
class ProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int percent = index.data(CReqInfoModel::kPercentRole).toInt();
        // A negative percent means no bar, and one above 100 is cut to keep the bar inside its
        // cell. In a cell 152 pixels wide the full bar has 150, so 40 percent gives 60.
        if (percent >= 0) {
            QRect bar = option.rect.adjusted(1, 2, -1, -2);
            bar.setWidth(bar.width() * std::min(percent, 100) / 100);
            painter->fillRect(bar, QColor(0xC8, 0xE6, 0xC8));
        }
        // The text is painted after the bar; the other way round the bar would cover it.
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// The differences of a compared file, read only.
class CDlgCmpDiff : public CKTDialog {
public:
    CDlgCmpDiff(const QString& text, QWidget* parent) : CKTDialog(parent, Default::kAccept) {
        setWindowTitle(QStringLiteral("File Differences"));
        auto* layout = new QVBoxLayout(this);
        auto* view = new QPlainTextEdit(text, this);
        view->setReadOnly(true);
        view->setFont(QFont(QStringLiteral("Monospace")));
        layout->addWidget(view);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(ok, 0, Qt::AlignRight);
        resize(480, 320);
    }
};

}  // namespace

CDlgReqInfoLog* CDlgReqInfoLog::Instance() {
    return g_window.data();
}

// The library holds the number of the shown request; it is asked only while the window exists, and
// 0 stands for none.
std::uint32_t CDlgReqInfoLog::ShownRequest() {
    return g_window ? KT_Tvx::shown_log_req() : 0;
}

// Qt deletes a window closed this way later, from the event loop, so Instance can still return it
// just after this call.
void CDlgReqInfoLog::CloseWindow() {
    if (g_window) g_window->close();
}

std::uint32_t CDlgReqInfoLog::Query() {
    return g_query;
}

// ---- the commands ----

namespace dlg_req_info_log {

// The test of Open, View, Edit and Print. Directories also count as file items, so they have to be
// excluded separately; a null row means that nothing is selected.
bool FileRow(const CDlgReqInfoLog&, const ReqInfoRow* row) {
    return row && row->file_item && !row->dir;
}

// Skip, pause or resume the logged transfer of the row, from its button or the menu. Resume
// without a row that resumes continues the request itself when it waits for its start time.
void LogCtrl(KT_Tvx& tvx, const ReqInfoLog& log, CDlgReqInfoLog::Command id,
             const ReqInfoRow* row) {
    const bool resume =
        id == CDlgReqInfoLog::kCmdResume || id == CDlgReqInfoLog::kCmdMenuResume;
    // Tested before the check for a missing row, because a suspended request can be continued with
    // nothing selected.
    if (resume && log.suspended() && !(row && (row->flags & kRowResume))) {
        (void)tvx.pause_req(KT_Tvx::shown_log_req(), false);
        return;
    }
    if (!row) return;
    // Skip is the starting value and the tests below replace it for pause and resume. A further
    // command sent through here without a test of its own would act as a skip.
    KT_REQ_LOG_CTRL_CMD cmd = KT_REQ_LOG_CTRL_SKIP;
    if (id == CDlgReqInfoLog::kCmdPause || id == CDlgReqInfoLog::kCmdMenuPause)
        cmd = KT_REQ_LOG_CTRL_PAUSE;
    if (id == CDlgReqInfoLog::kCmdResume || id == CDlgReqInfoLog::kCmdMenuResume)
        cmd = KT_REQ_LOG_CTRL_RESUME;
    (void)tvx.req_log_ctrl(row->id_log, row->seq, cmd);
}

}  // namespace dlg_req_info_log

// An entry holds the command's number, its text, its shortcut keys, an optional test and the
// action. Without a test CommandEnabled says yes, and buttons that depend on the log get their
// state from Refresh and UpdateButtons instead. RunCommand calls the action without applying the
// test, so an action must cope with a null row and with conditions its test would rule out.
const CDlgReqInfoLog::CommandRow CDlgReqInfoLog::kCommands[] = {
    {kCmdBrowse, "&Browse", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) {
         (void)d.tvx_.browse_req(KT_Tvx::shown_log_req());
     }},
    {kCmdParams, "&Parameters", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) {
         (void)d.tvx_.req_props(KT_Tvx::shown_log_req(), 0);
     }},
    {kCmdSkip, "&Skip", "", nullptr,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow* row) {
         dlg_req_info_log::LogCtrl(d.tvx_, d.model_.log(), id, row);
     }},
    {kCmdPause, "&Pause", "", nullptr,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow* row) {
         dlg_req_info_log::LogCtrl(d.tvx_, d.model_.log(), id, row);
     }},
    {kCmdResume, "&Resume", "", nullptr,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow* row) {
         dlg_req_info_log::LogCtrl(d.tvx_, d.model_.log(), id, row);
     }},
    {kCmdClone, "&Clone Subreq.", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) {
         // The part to clone is named by the path from the outermost row to the selected one. With
         // no selection the list stays empty and nothing is sent; a name that cannot be added also
         // ends the command, since a shortened path would name another element.
         KTTL::KT_ListVal<KT_String> names;
         for (const KT_String& name : d.model_.log().NamePath(d.SelectedRow()))
             if (!names.append(name)) return;
         if (names.list_count() > 0) (void)d.tvx_.clone_req(KT_Tvx::shown_log_req(), names);
     }},
    {kCmdExpandAll, "&Expand All", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) { d.tree_->expandAll(); }},
    {kCmdCollapseAll, "C&ollapse All", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) { d.tree_->collapseAll(); }},
    {kCmdErrorRow, "...", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) { d.SelectRow(d.model_.log().ErrorRow()); }},
    {kCmdExport, "Export", "", nullptr,
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) {
         CKTFileDlg dialog("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", true, "Unknown", &d,
                           "txt");
         if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
         // ExportTo sets export_error_ anew on each call, so the text passed on below belongs to
         // this attempt.
         if (d.ExportTo(dialog.selectedFiles().front()))
             (void)CDlgAppInfo::ShowBox(kExportedBox, &d);
         else
             d.tvx_.eh().set_err(2, ToKtString(d.export_error_));
     }},
    {kCmdCopy, "&Copy\tCtrl+C", "Ctrl+C",
     [](const CDlgReqInfoLog&, const ReqInfoRow* row) { return row && row->file_item; },
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) { d.ClipRow(d.SelectedRow(), false); }},
    {kCmdOpen, "&Open", "", dlg_req_info_log::FileRow,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow*) {
         // RunCommand has not applied the row test, so it is made here. RowFile alone would let a
         // directory through.
         if (d.CommandEnabled(id)) d.FileOp(id);
     }},
    {kCmdView, "&View", "", dlg_req_info_log::FileRow,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow*) {
         if (d.CommandEnabled(id)) d.FileOp(id);
     }},
    {kCmdEdit, "&Edit", "", dlg_req_info_log::FileRow,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow*) {
         if (d.CommandEnabled(id)) d.FileOp(id);
     }},
    {kCmdPrint, "&Print", "", dlg_req_info_log::FileRow,
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow*) {
         if (d.CommandEnabled(id)) d.FileOp(id);
     }},
    {kCmdMenuSkip, "&Skip", "",
     [](const CDlgReqInfoLog& d, const ReqInfoRow*) { return d.button(kCmdSkip)->isEnabled(); },
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow* row) {
         dlg_req_info_log::LogCtrl(d.tvx_, d.model_.log(), id, row);
     }},
    {kCmdMenuPause, "P&ause", "",
     [](const CDlgReqInfoLog& d, const ReqInfoRow*) { return d.button(kCmdPause)->isEnabled(); },
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow* row) {
         dlg_req_info_log::LogCtrl(d.tvx_, d.model_.log(), id, row);
     }},
    {kCmdMenuResume, "&Resume", "",
     [](const CDlgReqInfoLog& d, const ReqInfoRow*) { return d.button(kCmdResume)->isEnabled(); },
     [](CDlgReqInfoLog& d, Command id, const ReqInfoRow* row) {
         dlg_req_info_log::LogCtrl(d.tvx_, d.model_.log(), id, row);
     }},
    {kCmdFind, "&Find (in this window)\tCtrl+F", "Ctrl+F",
     [](const CDlgReqInfoLog& d, const ReqInfoRow*) { return d.model_.log().size() > 0; },
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) {
         ReqInfoLog& log = d.model_.log();
         CDlgFind find(ToQString(log.find_text), log.find_case, &d);
         if (find.exec() == QDialog::Accepted) d.FindText(find.text(), find.case_sensitive());
     }},
    {kCmdFindNext, "Find &Next\tCtrl+G", "Ctrl+G",
     [](const CDlgReqInfoLog& d, const ReqInfoRow*) {
         return d.model_.log().size() > 0 && !d.model_.log().find_text.empty();
     },
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow*) { d.FindNext(); }},
    {kCmdDifference, "Show &Difference", "",
     [](const CDlgReqInfoLog&, const ReqInfoRow* row) { return row && !row->difference.empty(); },
     [](CDlgReqInfoLog& d, Command, const ReqInfoRow* row) {
         // The text is converted before the box opens and `row` is not used after that, because a
         // log message applied while the box is open may move the rows.
         if (row && !row->difference.empty()) {
             CDlgCmpDiff diff(ToQString(row->difference), &d);
             (void)diff.exec();
         }
     }},
};

// The order of the context menu. No command has the number 0, so FindCommand returns null for it
// and ContextMenu puts a separator there.
const int CDlgReqInfoLog::kMenu[] = {kCmdCopy,
                                     0,
                                     kCmdOpen,
                                     kCmdView,
                                     kCmdEdit,
                                     kCmdPrint,
                                     0,
                                     kCmdMenuSkip,
                                     kCmdMenuPause,
                                     kCmdMenuResume,
                                     0,
                                     kCmdFind,
                                     kCmdFindNext,
                                     0,
                                     kCmdDifference};

CDlgReqInfoLog::CDlgReqInfoLog(KT_Tvx& tvx, QWidget* parent)
    : CKTDialog(parent), tvx_(tvx), model_(this) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // A window to watch, not a question: it stays open while the library runs without a user.
    set_ends_by_itself();
    setObjectName(QStringLiteral("CDlgReqInfoLog"));
    setProperty("helpTopic", QStringLiteral("html/reqinfownd.htm"));
    caption_ = QStringLiteral("Request Info");
    setWindowTitle(caption_);

    auto* grid = new QGridLayout;
    const auto add_field = [&](int row, const char* label, QLineEdit*& field) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        field = Field(this);
        grid->addWidget(field, row, 1);
    };
    add_field(0, "Type:", type_);
    add_field(1, "Status:", status_);
    add_field(2, "Start time:", start_);
    add_field(3, "Error:", error_);
    QFont bold = type_->font();
    bold.setBold(true);
    type_->setFont(bold);
    error_->setFont(bold);
    QPalette red = error_->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    error_->setPalette(red);
    // The number stored on the button is what button() searches for later. FindCommand's result is
    // used untested, so a button for a new command needs its entry in kCommands first.
    const auto make_button = [this](int command) {
        auto* button = new QPushButton(QString::fromUtf8(FindCommand(command)->text), this);
        button->setProperty("command", command);
        // Inside a dialog Qt would otherwise let the Enter key press one of these buttons.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
        return button;
    };
    QPushButton* dots = make_button(kCmdErrorRow);
    dots->setEnabled(false);
    grid->addWidget(dots, 3, 2);

    auto* buttons = new QVBoxLayout;
    for (const int command : {kCmdBrowse, kCmdParams, kCmdSkip, kCmdPause, kCmdResume, kCmdClone,
                              kCmdExpandAll, kCmdCollapseAll})
        buttons->addWidget(make_button(command));
    buttons->addStretch();

    tree_ = new QTreeView(this);
    tree_->setModel(&model_);
    // Qt then measures one row and takes its height for all, which keeps long logs quick to lay
    // out.
    tree_->setUniformRowHeights(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree's own dragging stays off because eventFilter starts the drag itself.
    tree_->setDragEnabled(false);
    // A drag of a logged file starts from its row, selected or not.
    tree_->viewport()->installEventFilter(this);
    tree_->setItemDelegateForColumn(kColStatus, new ProgressDelegate(tree_));
    for (int c = 0; c < kColCount; ++c) tree_->setColumnWidth(c, ReqInfoLog::kColumnWidths[c]);
    QPalette tip = tree_->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tree_->setPalette(tip);
    // A child of the viewport, so it lies over the area of the rows; no layout manages it, and
    // Refresh sets its size.
    empty_ = new QLabel(tree_->viewport());
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setContentsMargins(0, 8, 0, 0);
    empty_->hide();
    connect(tree_, &QTreeView::customContextMenuRequested, this, &CDlgReqInfoLog::ContextMenu);
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        const std::int32_t row = SelectedRow();
        // Directories are left out here because RowFile accepts them. Messages and other rows
        // without a file are turned away inside FileOp.
        if (row >= 0 && !model_.log().rows()[static_cast<std::size_t>(row)].dir) FileOp(kCmdOpen);
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CDlgReqInfoLog::UpdateButtons);
    connect(&model_, &CReqInfoModel::FirstChildren, this, [this](const QModelIndex& parent) {
        // With a filter on, the parent row is opened at once, so that the matches of a child
        // request show without expanding them by hand.
        if (model_.log().filter() != kReqInfoAll) tree_->expand(parent);
    });

    auto* middle = new QHBoxLayout;
    middle->addWidget(tree_, 1);
    middle->addLayout(buttons);

    filter_ = new QComboBox(this);
    for (const char16_t* text : ReqInfoLog::kFilterTexts)
        filter_->addItem(QString::fromUtf16(text));
    // `activated` comes only from a choice by the user. A signal for every index change would also
    // fire when Refresh sets the index and would start the query again.
    connect(filter_, &QComboBox::activated, this, [this](int index) {
        model_.log().set_filter(index);
        // Elements skipped by the filter are not kept in the log, so a new filter needs the whole
        // log to be asked for again.
        if (const std::uint32_t shown = KT_Tvx::shown_log_req()) ShowRequest(tvx_, shown, false);
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(make_button(kCmdExport));
    bottom->addStretch();
    bottom->addWidget(filter_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(760, 480);
    setMinimumSize(sizeHint());

    for (const CommandRow& row : kCommands) {
        if (!*row.keys) continue;
        const int command = row.id;
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(row.keys)), this);
        // The command is queued and runs once the shortcut event is finished; Find, for one, opens
        // a dialog with its own event loop. With the window as context, Qt drops the call if the
        // window is gone by then.
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            QMetaObject::invokeMethod(
                this, [this, command] { RunCommand(command); }, Qt::QueuedConnection);
        });
    }
    (void)RestoreWindowPlacement(this, kLayoutKey);
    // Comes last, because it reaches for the fields, the filter list and most of the buttons,
    // which must all exist by now.
    Refresh();
}

CDlgReqInfoLog::~CDlgReqInfoLog() {
    // However the window ended (Esc, the close box, the request list), its place is kept.
    (void)SaveWindowPlacement(this, kLayoutKey);
    KT_Tvx::clr_log_query();
}

// Starts drags by hand. A left press on a row remembers the point and the row, a move far enough
// with the button held hands the row to ClipRow, and a release forgets it. A press_row_ of -1
// means that no drag is pending.
bool CDlgReqInfoLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            press_ = mouse->position().toPoint();
            press_row_ =
                mouse->button() == Qt::LeftButton ? model_.RowOf(tree_->indexAt(press_)) : -1;
        } else if (event->type() == QEvent::MouseMove && press_row_ >= 0) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The distance is the sum of both directions: with a start distance of 10, a move of 6
            // right and 5 down starts the drag, and one of 6 right and 3 down does not.
            if ((mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - press_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // Forgotten before ClipRow runs, so that further moves with the button still held
                // do not start a second drag.
                const std::int32_t row = std::exchange(press_row_, -1);
                ClipRow(row, true);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            press_row_ = -1;
        }
    }
    return CKTDialog::eventFilter(watched, event);
}

// The window has nothing to confirm, so accepting it ends it the same way as cancelling.
void CDlgReqInfoLog::accept() {
    reject();
}

void CDlgReqInfoLog::ShowRequest(KT_Tvx& tvx, std::uint32_t request, bool find_mode) {
    if (!g_window) g_window = new CDlgReqInfoLog(tvx, nullptr);
    CDlgReqInfoLog& window = *g_window;
    // Holds only if the request's status counts as processed; otherwise Apply below puts the
    // filter back to all.
    if (find_mode) window.model_.log().set_filter(kReqInfoMatching);
    // A message made up on the spot clears the old rows and shows the new request's status at
    // once, before the library answers. It goes straight to the model, so it needs no query
    // number.
    KT_FileReqLog reset;
    reset.info().set_status(tvx.man_info().status(request), nullptr);
    reset.set_flags(KT_FILE_REQ_LOG_CLEAR | KT_FILE_REQ_LOG_INFO | KT_FILE_REQ_LOG_SHOW |
                    KT_FILE_REQ_LOG_ERR);
    window.model_.Apply(reset, KT_String(), KT_String(), 0);
    window.Refresh();
    window.show();
    window.raise();
    window.activateWindow();
    // Raised before the query is sent, so answers to older queries stop matching and the first
    // answer to this one already finds its number. The filter sent along is read after Apply,
    // which may have changed it.
    ++g_query;
    (void)tvx.req_log(request, g_query, static_cast<KT_PROC_CHECK>(window.model_.log().filter()));
}

// False tells the caller that the message was not used: either no window is open or it answers an
// older query.
bool CDlgReqInfoLog::FillFromRequestLog(const KT_MsgReqLog& msg) {
    if (!g_window || msg.id_log_query() != g_query) return false;
    g_window->Apply(msg);
    return true;
}

void CDlgReqInfoLog::Apply(const KT_MsgReqLog& msg) {
    const std::int32_t selected = SelectedRow();
    model_.Apply(msg.log(), msg.log_this(), msg.log_parent(), msg.srt_parent());
    // Refresh leaves the title alone while the caption is empty, so without this the title of the
    // previous request would stay after a clear.
    if (msg.log().flags() & KT_FILE_REQ_LOG_CLEAR) setWindowTitle(caption_);
    Refresh();
    if (selected >= 0 && selected == SelectedRow()) UpdateButtons();
}

// Copies the log's present state to the controls and keeps nothing of its own, so it can run after
// any change of the log.
void CDlgReqInfoLog::Refresh() {
    const ReqInfoLog& log = model_.log();
    type_->setText(ToQString(log.type()));
    status_->setText(ToQString(log.status()));
    start_->setText(ToQString(log.start_time()));
    error_->setText(ToQString(log.error()));
    if (!log.caption().empty()) setWindowTitle(ToQString(log.caption()));
    button(kCmdErrorRow)->setEnabled(!log.error().empty());
    // The list was filled in the order of the ReqInfoFilter values, so the value is also the
    // index. This also shows the return to all when Apply has reset the filter.
    filter_->setCurrentIndex(log.filter());
    filter_->setEnabled(log.filter_enabled());
    button(kCmdExpandAll)->setEnabled(log.nested());
    button(kCmdCollapseAll)->setEnabled(log.nested());
    const bool show_empty = log.size() == 0 && !log.empty_text().empty();
    empty_->setText(ToQString(log.empty_text()));
    // Fitted to the viewport at each refresh, since its size may have changed since the last one.
    empty_->setGeometry(tree_->viewport()->rect());
    empty_->setVisible(show_empty);
    UpdateButtons();
}

// Looks through the window's buttons, those of open child dialogs included. A button without the
// property reads as 0, another reason why no command may have that number. Callers use the result
// untested, so they may ask only for buttons the constructor made.
QPushButton* CDlgReqInfoLog::button(int command) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("command").toInt() == command) return b;
    return nullptr;
}

QString CDlgReqInfoLog::type_text() const {
    return type_->text();
}
QString CDlgReqInfoLog::status_text() const {
    return status_->text();
}
QString CDlgReqInfoLog::error_text() const {
    return error_->text();
}

// The tree's current row counts as the selected one; a negative result means there is none.
std::int32_t CDlgReqInfoLog::SelectedRow() const {
    return model_.RowOf(tree_->currentIndex());
}

// An invalid index leaves the selection as it is. Making another row current also updates the
// buttons, through currentChanged.
void CDlgReqInfoLog::SelectRow(std::int32_t row) {
    const QModelIndex index = model_.IndexOf(row);
    if (!index.isValid()) return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

// Without a row the flags are 0 and the row commands go off, except that Resume stays on for a
// suspended request. Flags 0x12, kRowPause with kRowMatches, enable Pause alone when the request
// is not suspended.
void CDlgReqInfoLog::UpdateButtons() {
    const std::int32_t row = SelectedRow();
    const std::uint8_t f = row >= 0 ? model_.log().rows()[static_cast<std::size_t>(row)].flags : 0;
    button(kCmdSkip)->setEnabled(f & kRowSkip);
    button(kCmdPause)->setEnabled(f & kRowPause);
    button(kCmdResume)->setEnabled((f & kRowResume) || model_.log().suspended());
    button(kCmdClone)->setEnabled(f & kRowClone);
}

// An unknown command and one without a test both count as enabled.
bool CDlgReqInfoLog::CommandEnabled(int command) const {
    const CommandRow* command_row = FindCommand(command);
    if (!command_row || !command_row->enabled) return true;
    const std::int32_t at = SelectedRow();
    const ReqInfoRow* row = at >= 0 ? &model_.log().rows()[static_cast<std::size_t>(at)] : nullptr;
    return command_row->enabled(*this, row);
}

void CDlgReqInfoLog::ContextMenu(const QPoint& at) {
    const QModelIndex index = tree_->indexAt(at);
    if (!index.isValid()) return;
    // The row under the mouse becomes current before the menu is built. That also runs
    // UpdateButtons, and the menu's Skip, Pause and Resume take their state from the buttons.
    tree_->setCurrentIndex(index);
    QMenu menu(this);
    for (const int command : kMenu) {
        const CommandRow* row = FindCommand(command);
        if (!row) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(row->text));
        action->setEnabled(CommandEnabled(command));
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    // For a scroll area the signal gives the position in viewport coordinates, so the viewport has
    // to translate it, not the tree.
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

// Builds the place of a row's file from the request's path and the names of the row and its
// ancestors. For the names `sub` and `a.txt`, `dir` becomes the path with `sub` appended and
// `name` becomes `a.txt`. On false the two may be partly filled and must not be used.
bool CDlgReqInfoLog::RowFile(std::int32_t at, KT_PathDef& dir, KT_String& name) const {
    const ReqInfoLog& log = model_.log();
    // The manager comes with the INFO part of a log message; until a valid one has arrived, no row
    // leads to a file.
    if (!log.man().valid() || at < 0) return false;
    if (!log.rows()[static_cast<std::size_t>(at)].file_item) return false;
    dir = log.path();
    const std::vector<KT_String> names = log.NamePath(at);
    // Stops before the last name, which is the file itself. The list has at least that one name,
    // because `at` is a row.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        if (!dir.append(names[i])) return false;
    name = names.back();
    return true;
}

void CDlgReqInfoLog::FileOp(int command) {
    KT_PathDef dir;
    KT_String name;
    if (!RowFile(SelectedRow(), dir, name)) return;
    KTTL::KT_ListVal<KT_String> files;
    if (!files.append(name)) return;
    const KT_TransFileSet set(dir, files);
    // Open is the starting value and also serves the double click; the other three commands
    // replace it.
    KT_FILEOP op = KT_FILEOP_OPEN;
    if (command == kCmdView) op = KT_FILEOP_VIEW;
    if (command == kCmdEdit) op = KT_FILEOP_EDIT;
    if (command == kCmdPrint) op = KT_FILEOP_PRINT;
    (void)tvx_.fileop(model_.log().man(), set, KT_FileReqTransParamsCp(), op);
}

// Copying and dragging share one hook, and `drag` tells it which of the two is meant. Without a
// hook, or for a row without a file, nothing happens.
void CDlgReqInfoLog::ClipRow(std::int32_t row, bool drag) {
    KT_PathDef dir;
    KT_String name;
    const ClipFile clip_file = ClientServices::Current().request_info_clip;
    if (!clip_file || !RowFile(row, dir, name)) return;
    clip_file(model_.log().man(), dir, name, model_.log().rows()[static_cast<std::size_t>(row)].dir,
              drag);
}

void CDlgReqInfoLog::Box(const QString& text, bool warning) {
    // Kept before the check, so the text is recorded even when no box is shown.
    last_box_ = text;
    if (!KT_Informer::interactive()) return;
    (void)QtShared::ShowBox(text.toStdString(), MsgButtons::Ok,
                            warning ? MsgIcon::Exclamation : MsgIcon::Information, "Search",
                            nullptr);
}

void CDlgReqInfoLog::FindText(const QString& text, bool case_sensitive) {
    ReqInfoLog& log = model_.log();
    // Find reads the text and the case setting from the log, so both are stored before the search,
    // which starts at the first row whatever is selected.
    log.find_text = ToKtString(text);
    log.find_case = case_sensitive;
    const std::int32_t row = log.Find(-1, true);
    if (row >= 0) {
        SelectRow(row);
        return;
    }
    // Dropping the text disables Find Next in the menu until a new search is entered.
    log.find_text = KT_String();
    Box(QStringLiteral("String not found."), true);
}

void CDlgReqInfoLog::FindNext() {
    ReqInfoLog& log = model_.log();
    if (log.find_text.empty()) return;
    const std::int32_t from = SelectedRow();
    // The selected row is left out, or the search would find the same row again and again. With
    // nothing selected it starts at the first row.
    const std::int32_t row = from < 0 ? log.Find(-1, true) : log.Find(from, false);
    if (row >= 0) {
        SelectRow(row);
        return;
    }
    // Reached after the last match too, since the search does not wrap around; the next search
    // then needs its text again.
    log.find_text = KT_String();
    Box(QStringLiteral("String not found."), true);
}

bool CDlgReqInfoLog::ExportTo(const QString& path) {
    export_error_.clear();
    // Binary mode writes the CR LF line ends unchanged, which the size comparison below relies on.
    KT_File file(ToKtString(path), u"wb");
    if (!file.open()) {
        export_error_ = QStringLiteral("The file couldn't be opened.");
        return false;
    }
    bool ok = model_.log().WriteTsv(file);
    // close() stands first so that it also runs after a failed write; with `ok` in front, the
    // short circuit would skip it. Its own result counts because a write error may show up only on
    // closing.
    ok = file.close() && ok;
    // The file must hold the whole text before the export counts as done.
    if (ok) ok = QFileInfo(path).size() == static_cast<qint64>(model_.log().TsvText().size());
    if (!ok) export_error_ = QStringLiteral("Errors occured during export.");
    return ok;
}

const CDlgReqInfoLog::CommandRow* CDlgReqInfoLog::FindCommand(int command) {
    for (const CommandRow& row : kCommands)
        if (row.id == command) return &row;
    return nullptr;
}

// The one way in for buttons, menu entries and shortcuts. The row is looked up at the moment of
// the call, so a queued shortcut acts on the selection as it is then.
void CDlgReqInfoLog::RunCommand(int command) {
    const CommandRow* command_row = FindCommand(command);
    if (!command_row) return;
    const std::int32_t at = SelectedRow();
    // Points into the vector of rows, so it holds only until a log message adds rows or clears
    // them.
    const ReqInfoRow* row = at >= 0 ? &model_.log().rows()[static_cast<std::size_t>(at)] : nullptr;
    command_row->run(*this, command_row->id, row);
}

}  // namespace tarvex
