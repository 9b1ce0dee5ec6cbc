/*
 * Fills a two-level tree from the bound log sets and turns clicks on it and on the buttons into
 * scans, dialogs and signals. The rows carry raw values beside their texts: a set's Id, a file's
 * full path, times and size; sorting and the menu commands work from these instead of pointers
 * into the log sets. SetLogSets comes first and UpdateUi after it, since binding alone leaves the
 * old rows standing. Folder selection, download and re-scan all end in DoRefresh, which scans, and
 * refills, saves and signals only on a change. While a scan runs, its progress reports reach
 * OnProgress through the subscription made in SetLogSets.
 */
#include "analyser/ui/logs/uc_log_files.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analyser/common/file_utils.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/form_tarvex.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/engine_dates.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/utils_widgets.h"
#include "analyser/widgets/win_api_widgets.h"

namespace {

using FormParts::Q;
using FormParts::S;

// Kept apart from the row's text because DisplayName may have replaced characters in it, so the
// text cannot be turned back into a path.
constexpr int kFullPathRole = Qt::UserRole + 1;  // column 0 of a file row: the file's full path
// Doubles as a marker: MenuItemsForSelection compares cell texts with it, so it is put into the
// cells untranslated.
constexpr const char* kNoneFound = "None found";
constexpr const char* kNewLine = "\n";

// A name from the disk as one line of plain text: control characters (a newline in a file name)
// are shown as the replacement character.
QString DisplayName(std::string_view name) {
    QString text = Q(name);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
    return text;
}

// A time of zero or below counts as no time at all. Others are written in the zone the engine
// holds at the moment of the call, so ListLogs_Fill sets a log set's zone before it adds that
// set's files.
QString TimeText(std::int64_t time) {
    return time > 0 ? Q(EngineBinding::FormatTimeInZone(time)) : QString::fromLatin1(kNoneFound);
}

MsgAnswer Box(const std::string& text, MsgButtonSet buttons, MsgIcon icon, std::string_view key) {
    return UiHooks::MessageBox(text, buttons, icon, key);
}

}  // namespace

// Looked up afresh at each call, so a change of the open site needs no word to this host.
ClsWebsite* GlobalsLogFilesHost::OpenWebsite() {
    return Globals::CurrentWebsite();
}

// Builds the controls, wires their signals and leaves the view without log sets: the list is empty
// and the three buttons stay disabled until SetLogSets and UpdateUi are called.
UcLogFiles::UcLogFiles(QWidget* parent, LogFilesHost* host)
    : QWidget(parent),
      host_(host),
      label1_(FormParts::CaptionLabel(this, "Label1", tr("&List of log files:"))),
      list_logs_(new QTreeWidget(this)),
      but_select_folder_(FormParts::Button(this, "ButSelectFolder", tr("&Select Log Folder..."))),
      but_download_(FormParts::Button(this, "ButDownload", tr("D&ownload Files..."))),
      but_refresh_(FormParts::Button(this, "ButRefresh", tr("&Re-scan Folder"))),
      progress_main_(new QProgressBar(this)),
      menu_log_file_(new QMenu(this)) {
    // Without a host from the caller the view owns one, so the rest of the code can use host_
    // without a null check. A host passed in is not owned and must outlive the view's use of it.
    if (host_ == nullptr) {
        own_host_ = std::make_unique<GlobalsLogFilesHost>();
        host_ = own_host_.get();
    }
    setObjectName(QStringLiteral("UcLogFiles"));
    list_logs_->setObjectName(QStringLiteral("ListLogs"));
    list_logs_->setHeaderLabels(
        {tr("File Name"), tr("First Date / Time"), tr("Last Date / Time"), tr("Bytes")});
    list_logs_->headerItem()->setTextAlignment(kColBytes, Qt::AlignRight | Qt::AlignVCenter);
    // SelectedLogSet answers only for exactly one selected row.
    list_logs_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_logs_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_logs_->setUniformRowHeights(true);
    list_logs_->header()->setSectionsClickable(true);
    list_logs_->header()->setSortIndicatorShown(false);
    // Gives the label's shortcut a target: Alt+L moves the focus to the list.
    label1_->setBuddy(list_logs_);
    // The viewport, not the tree, is watched, because its width is the room the columns really
    // have, without a vertical scroll bar.
    list_logs_->viewport()->installEventFilter(this);
    progress_main_->setObjectName(QStringLiteral("ProgressMain"));
    // The same scale as ProgressPercent, whose results go straight into the bar.
    progress_main_->setRange(0, 100);
    progress_main_->setValue(0);
    menu_log_file_->setObjectName(QStringLiteral("MenuLogFile"));
    // The order must match kOpenFolder, kSelectDateRange, kViewFile and kOpenFile (0 to 3): an
    // action's position here is the number MenuItemClicked receives and ShowContextMenu looks for.
    const char* captions[] = {"&Open Folder in File Manager", "&Select Date Range for Analysis",
                              "&View File in Folder", "&Open File"};
    for (int i = 0; i < 4; ++i) {
        QAction* item = menu_log_file_->addAction(tr(captions[i]));
        item->setObjectName(QStringLiteral("ItemLogFile%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { MenuItemClicked(i); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(but_select_folder_);
    buttons->addWidget(but_download_);
    buttons->addWidget(but_refresh_);
    buttons->addWidget(progress_main_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(list_logs_, 1);
    layout->addLayout(buttons);

    connect(list_logs_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(column); });
    connect(list_logs_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list_logs_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(at); });
    connect(but_select_folder_, &QPushButton::clicked, this, [this] { ButSelectFolder_Click(); });
    connect(but_download_, &QPushButton::clicked, this, [this] { ButDownload_Click(); });
    connect(but_refresh_, &QPushButton::clicked, this, [this] { ButRefresh_Click(); });
    UpdateButtons();
}

// The subscription's callback holds this view's address, so it must be withdrawn before the view
// goes. Log sets still bound at this point must therefore still exist; whoever deletes them
// earlier calls SetLogSets(nullptr) first.
UcLogFiles::~UcLogFiles() {
    SetLogSets(nullptr);
}

// Moves the progress subscription from the old log sets to the new ones; the old ones must still
// be alive for that. Neither the list nor the buttons change here, which is the work of UpdateUi.
// Binding the same log sets again leaves a single subscription.
void UcLogFiles::SetLogSets(ClsLogSets* log_sets) {
    if (log_sets_ != nullptr) log_sets_->LogSetsUpdateProgress.Unsubscribe(progress_subscription_);
    log_sets_ = log_sets;
    progress_subscription_ = 0;
    if (log_sets_ != nullptr)
        progress_subscription_ = log_sets_->LogSetsUpdateProgress.Subscribe(
            [this](const std::string& path, std::int32_t done, std::int32_t total, std::int32_t) {
                OnProgress(path, done, total);
            });
}

void UcLogFiles::UpdateUi() {
    progress_main_->setValue(log_sets_ != nullptr ? 100 : 0);
    progress_main_->setToolTip(QString());
    ListLogs_Fill();
}

// Two conditions are joined here, a bound site and an enabled view, so ending a run with
// SetViewEnabled(true) does not wake the buttons of a view that has no site.
void UcLogFiles::UpdateButtons() {
    const bool open = log_sets_ != nullptr && enabled_;
    for (QPushButton* button : {but_select_folder_, but_download_, but_refresh_})
        button->setEnabled(open);
}

// Rebuilds the tree in three steps: rows from the log sets, the sort order last chosen, then the
// column widths. The old row items are deleted, so no QTreeWidgetItem pointer may be kept across
// this call, and the selection is lost.
void UcLogFiles::ListLogs_Fill() {
    list_logs_->clear();
    if (log_sets_ == nullptr) {
        UpdateButtons();
        return;
    }
    BusyPointer busy;
    // No repainting while rows are added one by one; it is switched on again once the last set is
    // in.
    list_logs_->setUpdatesEnabled(false);
    const QLocale locale;
    for (const auto& set : *log_sets_) {
        // An empty zone is no zone at all: the engine keeps the one it has.
        if (!set->TzStr.empty()) (void)Engine::Current().Lv2Date_SetTz(set->TzStr);
        auto* set_row = new QTreeWidgetItem(list_logs_);
        set_row->setText(kColName, tr("Log folder: ") + DisplayName(set->Path()));
        // The Id leads back from a row to its log set (SelectedLogSet). File rows hold no Id and
        // go through their parent row.
        set_row->setData(kColName, Qt::UserRole, set->Id);
        set_row->setFirstColumnSpanned(true);
        for (const auto& file : *set) {
            auto* row = new QTreeWidgetItem(set_row);
            row->setText(kColName, DisplayName(file->BaseExt));
            row->setData(kColName, Qt::UserRole, QString());
            // The path is built from the name as it is on disk, not from the displayed one, so the
            // file can still be opened when its name holds control characters.
            row->setData(kColName, kFullPathRole, Q(set->PathWithSlash() + file->BaseExt));
            // An unreadable file shows why in place of its dates, which no run can use.
            const bool unreadable = !file->Unreadable.empty();
            row->setText(kColFirst, unreadable ? tr("Cannot be read: %1").arg(Q(file->Unreadable))
                                               : TimeText(file->FirstDateTime_t));
            // The raw time serves both the sorting and the date range that MenuItemClicked sends;
            // the text is for reading only.
            row->setData(kColFirst, Qt::UserRole, static_cast<qlonglong>(file->FirstDateTime_t));
            // For an unreadable file this text also takes the date-range item out of its menu: the
            // first column then holds the reason, so it is the last column that matches
            // kNoneFound.
            row->setText(kColLast, unreadable ? QString::fromLatin1(kNoneFound)
                                              : TimeText(file->LastDateTime_t));
            row->setData(kColLast, Qt::UserRole, static_cast<qlonglong>(file->LastDateTime_t));
            row->setText(kColBytes, locale.toString(static_cast<qlonglong>(file->Size)));
            row->setData(kColBytes, Qt::UserRole, static_cast<qlonglong>(file->Size));
            row->setTextAlignment(kColBytes, Qt::AlignRight | Qt::AlignVCenter);
            // Shows in full what a narrow column cuts off. The rows of unreadable files get the
            // reason instead, just below.
            for (int column = 0; column < 4; ++column) row->setToolTip(column, row->text(column));
            if (unreadable) {
                row->setIcon(kColName, style()->standardIcon(QStyle::SP_MessageBoxWarning));
                for (int column = 0; column < 4; ++column)
                    row->setToolTip(column, tr("This file cannot be read (%1), so report sets "
                                               "leave it out.")
                                                .arg(Q(file->Unreadable)));
            }
        }
        set_row->setExpanded(true);
    }
    list_logs_->setUpdatesEnabled(true);
    // A refill keeps the order the user chose. The stored order is applied as it is; only
    // SortByColumn toggles it, so a re-scan does not turn the list round.
    if (sort_active_)
        Utils::SortTreeDependents(list_logs_, sort_column_, sort_orders_[sort_column_],
                                  sort_column_ != kColName);
    // The log-set rows span the columns, so the file names alone decide the first one's width.
    for (int column = 1; column < 4; ++column) list_logs_->resizeColumnToContents(column);
    // The header's own text plus a margin is the least width, which also covers a list without
    // files.
    int name_width =
        list_logs_->fontMetrics().horizontalAdvance(list_logs_->headerItem()->text(kColName)) + 16;
    const QFontMetrics metrics = list_logs_->fontMetrics();
    for (int i = 0; i < list_logs_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* set_row = list_logs_->topLevelItem(i);
        // File rows sit one level down, so two indentations are added to the text: with an
        // indentation of 20, a name 100 wide asks for 140.
        for (int j = 0; j < set_row->childCount(); ++j)
            name_width =
                std::max(name_width, metrics.horizontalAdvance(set_row->child(j)->text(0)) +
                                         2 * list_logs_->indentation());
    }
    // What resizeColumnToContents measured, not the section on show (the last one stretches).
    const QAbstractItemView* view = list_logs_;
    // The call goes through the base class because QTreeView makes sizeHintForColumn protected
    // while QAbstractItemView has it public. The larger of the widest cell and the header counts,
    // so a short column still shows its caption.
    for (int column = 0; column < 4; ++column)
        text_widths_[static_cast<std::size_t>(column)] =
            column == kColName ? name_width
                               : std::max(view->sizeHintForColumn(column),
                                          list_logs_->header()->sectionSizeHint(column));
    FitColumns();
    UpdateButtons();
}

// Runs after each fill and at each resize of the viewport. It starts from the stored text widths,
// not from the present column widths, so repeated calls do not add spacing upon spacing.
void UcLogFiles::FitColumns() {
    // Zero means the list has not been measured yet; a resize before the first fill with log sets
    // has nothing to fit.
    if (text_widths_[kColName] == 0) return;
    constexpr int kSpacing = 25;
    int total = 0;
    for (const int width : text_widths_) total += width;
    // What the spacing may take: the room left beside the texts, split between the two columns.
    const int room = list_logs_->viewport()->width() - total;
    // With texts of 600 in all, a viewport of 630 leaves 30 and each column gets 15; 700 would
    // give 50 each and is held to 25; 500 gives a negative share and is raised to 0.
    const int spacing = std::clamp(room / 2, 0, kSpacing);
    list_logs_->setColumnWidth(kColName, text_widths_[kColName] + spacing);
    list_logs_->setColumnWidth(kColFirst, text_widths_[kColFirst] + spacing);
}

// The event is only observed: the base class's answer is passed on, so the list still handles its
// own resize.
bool UcLogFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_logs_->viewport() && event->type() == QEvent::Resize) FitColumns();
    return QWidget::eventFilter(watched, event);
}

// A column outside 0 to 3 is ignored, since the number indexes sort_orders_.
void UcLogFiles::SortByColumn(int column) {
    if (column < 0 || column > kColBytes) return;
    sort_active_ = true;
    sort_column_ = column;
    // Each column remembers its own order, so returning to a column continues from the order it
    // last had, whatever was sorted in between.
    sort_orders_[column] = Utils::ToggleSortOrder(sort_orders_[column]);
    // Dates sort by their time and sizes by their byte count, never by their text.
    Utils::SortTreeDependents(list_logs_, column, sort_orders_[column], column != kColName);
    UpdateButtons();
}

// Rounds down, so 2 of 3 gives 66 and 100 is not shown early. A total of zero or less gives 0
// before any division, and 4 of 3 gives 100. The division is done in double, since whole numbers
// would yield 0 until the end.
int UcLogFiles::ProgressPercent(std::int32_t done, std::int32_t total) {
    if (total <= 0) return 0;
    if (done > total) return 100;
    return static_cast<int>(std::floor(static_cast<double>(done) / total * 100.0));
}

// Called during the scan, on whose progress reports the window depends for repainting.
void UcLogFiles::OnProgress(const std::string& path, std::int32_t done, std::int32_t total) {
    progress_main_->setValue(ProgressPercent(done, total));
    progress_main_->setToolTip(DisplayName(path));
    host_->ShowStatusText(path.empty() ? std::string() : "Scanning " + path);
    // Lets the bar and the status line be drawn while the scan holds the thread. Waiting input is
    // delivered as well, so other handlers can run in the middle of a scan; DoRefresh has told the
    // host it is busy before the first report.
    QCoreApplication::processEvents();
    emit logSetsUpdateProgressed(Q(path), done, total);
}

// The common path of all three commands. SetBusy(true) and SetBusy(false) must stay paired around
// the scan, since the host may keep other views disabled in between.
void UcLogFiles::DoRefresh(bool update_mode) {
    if (log_sets_ == nullptr) return;
    progress_main_->setValue(0);
    // Shows the emptied bar before the scan starts.
    QCoreApplication::processEvents();
    host_->SetBusy(true);
    const bool changed = log_sets_->Update(update_mode ? 1 : 0);
    // The list is refilled and the file written before the signal, so a receiver of logSetsChanged
    // finds both up to date. Without a change the rows and the selection stay as they are.
    if (changed) {
        ListLogs_Fill();
        (void)log_sets_->SaveTo(log_sets_->Path_SettingsFile());
        emit logSetsChanged();
    }
    progress_main_->setValue(100);
    host_->ShowStatusText({});
    host_->SetBusy(false);
    QCoreApplication::processEvents();
}

// The buttons are left to UpdateButtons because they also depend on a bound site; the other
// controls follow the flag alone.
void UcLogFiles::SetViewEnabled(bool enabled) {
    enabled_ = enabled;
    for (QWidget* control : std::initializer_list<QWidget*>{label1_, list_logs_, progress_main_})
        control->setEnabled(enabled);
    UpdateButtons();
}

// Answers with the log set of the selected row, and hands out the row itself in file_row when it
// is a file's. A null file_row with a log set returned means the set's own row is selected; a null
// result means there is nothing to act on. The file_row argument itself must not be null.
ClsLogSet* UcLogFiles::SelectedLogSet(QTreeWidgetItem** file_row) const {
    *file_row = nullptr;
    const QList<QTreeWidgetItem*> selected = list_logs_->selectedItems();
    if (selected.size() != 1 || log_sets_ == nullptr) return nullptr;
    QTreeWidgetItem* row = selected.front();
    QTreeWidgetItem* set_row = row->parent() != nullptr ? row->parent() : row;
    if (row->parent() != nullptr) *file_row = row;
    // The log set is found by its Id at the time of use, so a row holds no pointer that a rescan
    // could leave dangling.
    return log_sets_->ItemById(set_row->data(kColName, Qt::UserRole).toInt());
}

// A set's row gives {0}; a file with both dates gives {1, 2, 3}; a file lacking either date, or an
// unreadable one, gives {2, 3}, since it has no range to offer.
std::vector<int> UcLogFiles::MenuItemsForSelection() const {
    QTreeWidgetItem* file_row = nullptr;
    if (SelectedLogSet(&file_row) == nullptr) return {};
    if (file_row == nullptr) return {kOpenFolder};
    std::vector<int> items;
    if (file_row->text(kColFirst) != QLatin1String(kNoneFound) &&
        file_row->text(kColLast) != QLatin1String(kNoneFound))
        items.push_back(kSelectDateRange);
    items.push_back(kViewFile);
    items.push_back(kOpenFile);
    return items;
}

void UcLogFiles::ShowContextMenu(const QPoint& at) {
    const std::vector<int> items = MenuItemsForSelection();
    if (items.empty()) return;
    const QList<QAction*> actions = menu_log_file_->actions();
    // The one menu is shared by both kinds of row, so each action is set to shown or hidden at
    // every opening; otherwise the choice made for the previous row would remain.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setVisible(std::ranges::find(items, i) != items.end());
    // For a scroll area Qt gives the point in viewport coordinates, so it is the viewport that
    // maps it. popup returns at once, and the choice arrives later in MenuItemClicked.
    menu_log_file_->popup(list_logs_->viewport()->mapToGlobal(at));
}

// Reads the selection again instead of taking a row from the menu. It can also be called directly
// with any index, so the file commands check that a file's row is selected, and an unknown index
// does nothing.
void UcLogFiles::MenuItemClicked(int index) {
    QTreeWidgetItem* file_row = nullptr;
    ClsLogSet* set = SelectedLogSet(&file_row);
    if (set == nullptr) return;
    const std::string file =
        file_row != nullptr ? S(file_row->data(kColName, kFullPathRole).toString()) : std::string();
    switch (index) {
        case kOpenFolder:
            UiHooks::OpenUrl(FileUtils::FileUrl(set->Path()));
            break;
        case kSelectDateRange:
            if (file_row != nullptr) {
                // Turns the row's stored time into a calendar day, dropping the time of day: the
                // range sent covers whole days.
                const auto day = [&](int column) {
                    const qlonglong time = file_row->data(column, Qt::UserRole).toLongLong();
                    return LvDate::DateOf(EngineBinding::TimeToZoneDate(time));
                };
                emit dateRangeSelected(day(kColFirst), day(kColLast), true);
            }
            break;
        case kViewFile:
            if (file_row != nullptr) ViewFileInFolder(file);
            break;
        case kOpenFile:
            if (file_row != nullptr) OpenFile(file);
            break;
        default:
            break;
    }
}

// Tries the session bus first and falls back to opening the parent folder.
void UcLogFiles::ViewFileInFolder(const std::string& path) {
    // The file manager shows the file selected when it offers the freedesktop interface; else
    // the folder opens. Nothing is started through a command line.
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"),
                           QDBusConnection::sessionBus());
    if (manager.isValid()) {
        const QDBusMessage reply =
            manager.call(QStringLiteral("ShowItems"),
                         QStringList{QUrl::fromLocalFile(Q(path)).toString()}, QString());
        // Only a proper reply ends the work here; an error reply, or a file manager that does not
        // answer, leads on to the folder.
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    UiHooks::OpenUrl(FileUtils::FileUrl(FileUtils::ParentFolder(path)));
}

// The file may have gone since the last scan, so it is looked for before the desktop is asked to
// open it.
void UcLogFiles::OpenFile(const std::string& path) {
    std::error_code error;
    // With the error code passed in, a failed lookup counts as not found instead of throwing. A
    // directory of that name is refused too.
    if (!std::filesystem::is_regular_file(path, error)) {
        (void)Box("The file \"" + path + "\" could not be found.", MsgButtons::Ok,
                  MsgIcon::Exclamation, {});
        return;
    }
    // The desktop's handler for the file's type opens it; the file itself is never run.
    UiHooks::OpenUrl(FileUtils::FileUrl(path));
}

// The wizard works on a copy of the first log set, or on a fresh one with Id 1 when there is none.
// Only OK carries the result over, so a cancelled wizard leaves the site's log sets untouched.
void UcLogFiles::ButSelectFolder_Click() {
    if (log_sets_ == nullptr) return;
    ClsLogSet* existing = log_sets_->Item(1);
    const bool is_new = existing == nullptr;
    auto working = std::make_unique<ClsLogSet>(std::make_shared<LogSourceSite>(log_sets_->Site()));
    if (is_new) {
        working->Id = 1;
    } else {
        working->Id = existing->Id;
        working->SetPath(existing->Path());
        working->TzStr = existing->TzStr;
        working->RemoteLogSetInfo.Absorb(existing->RemoteLogSetInfo);
    }
    {
        FormLogSet wizard(window());
        Utils::OffsetFormFromOwner(window(), &wizard);
        wizard.LogSet = working.get();
        wizard.Init();
        if (wizard.ShowModal() != FormLogSet::kOk) return;
    }
    // The wizard is gone: what it brought is told over the window that opened it.
    const WinApi::BoxOwner over(window());
    // Read before the move below, after which working is empty; the advice at the end still needs
    // it.
    const std::int32_t where = working->RemoteLogSetInfo.Where;
    if (is_new) {
        // The new set passes to the log sets here. An existing one is changed in place instead, so
        // its Id and its position stay the same.
        log_sets_->Add(std::move(working));
    } else {
        existing->RemoteLogSetInfo.Absorb(working->RemoteLogSetInfo);
        existing->TzStr = working->TzStr;
        existing->SetPath(working->Path());
    }
    DoRefresh(false);
    // The guidance that follows is for the first choice of a folder; changing an existing one ends
    // with the scan.
    if (!is_new) return;
    // Looked up again after the scan, which decides whether the folder holds any files.
    if (log_sets_->Item(1) != nullptr && log_sets_->Item(1)->Count() >= 1) {
        (void)Box(std::string("You have successfully selected your web site's log folder.") +
                      kNewLine + kNewLine +
                      "You can now switch to the New Report Set view, select a range of dates to "
                      "analyze, and click the Create Report Set button.",
                  MsgButtons::Ok, MsgIcon::Information, "BnLv2006-LogFolderSelected");
        return;
    }
    const std::string advice =
        where == ClsRemoteLogSetInfo::kWhereRemote
            ? "Click the Download Files button (or use your preferred FTP client) to download "
              "log files from your web server."
            : "Copy the log files from their original location to the log folder using your "
              "file manager.";
    (void)Box(std::string("You have selected your web site's log folder, but there are currently "
                          "no log files in the folder. You will need to add some log files to the "
                          "log folder before Logvane will be able to create any reports.") +
                  kNewLine + kNewLine + advice + kNewLine + kNewLine +
                  "After you have added log files to the log folder, be sure to click the Re-scan "
                  "Folder button (at the bottom of the Log Files view) so that Logvane can scan "
                  "the new files." +
                  kNewLine + kNewLine +
                  "After adding log files and re-scanning, you can switch to the New Report Set "
                  "view (along the left-hand side of the Logvane window), select a range of dates "
                  "to analyze, and click the Create Report Set button.",
              MsgButtons::Ok, MsgIcon::Information, "BnLv2006-LogFolderSelectedEmpty");
}

// Goes through the option, the installed client, the dialog and the scan in that order, and each
// can end the command. The count of new files comes from comparing the list before and after the
// scan.
void UcLogFiles::ButDownload_Click() {
    if (log_sets_ == nullptr) return;
    ClsSettings* settings = Globals::Settings();
    // Without settings there is no option to ask about, and the download goes on.
    if (settings != nullptr && !settings->UseTarvex()) {
        const MsgAnswer answer = UiHooks::MessageBox(
            std::string("The Download button is used to download log files using the Tarvex "
                        "utility.  You have disabled use of Tarvex in the Options window.") +
                kNewLine + kNewLine + "Would you like to continue and restore use of Tarvex?" +
                kNewLine + kNewLine +
                "Choose Yes to restore use of Tarvex and continue the download process." +
                kNewLine +
                "Choose No to not restore Tarvex but still continue the download process this "
                "one time." +
                kNewLine + "Choose Cancel to stop the download procedure.",
            {MsgButtons::YesNoCancel, MsgDefault::Second}, MsgIcon::Question);
        // Yes stores the option for good; No goes on with the option still off, so the question
        // returns at the next download.
        if (answer == MsgAnswer::Cancel) return;
        if (answer == MsgAnswer::Yes) settings->SetUseTarvex(true);
    }
    // The command ends here whether or not the user accepts the offer; the download has to be
    // started again afterwards.
    if (!Tarvex::IsClientInstalled()) {
        TarvexUi::OfferInstall("You cannot download your log files");
        return;
    }
    FormTarvex dialog(window());
    Utils::OffsetFormFromOwner(window(), &dialog);
    dialog.Init();
    // Closing with OK is not enough: without a finished download there is nothing to scan or to
    // report.
    if (dialog.ShowModal() != FormTarvex::kOk || dialog.DownloadsDone() < 1) return;
    const WinApi::BoxOwner over(window());
    // The downloaded files are scanned at once: the list shows them without a Re-scan.
    const std::set<std::string> before = FileKeys();
    DoRefresh(false);
    std::size_t came = 0;
    // Counts only keys that were not there before: with a.log and b.log listed earlier and a.log,
    // b.log and c.log now, came is 1. A file downloaded again under its old name adds nothing, and
    // a vanished file subtracts nothing.
    for (const std::string& key : FileKeys()) came += before.contains(key) ? 0 : 1;
    (void)Box(came == 0   ? std::string("The download brought no new log files.")
              : came == 1 ? std::string("1 new log file was downloaded. The list of log "
                                        "files now shows it.")
                          : std::to_string(came) +
                                " new log files were downloaded. The list of log files "
                                "now shows them.",
              MsgButtons::Ok, MsgIcon::Information, {});
}

// The folder is part of the key, so files of the same name in two log folders count separately.
std::set<std::string> UcLogFiles::FileKeys() const {
    std::set<std::string> keys;
    if (log_sets_ == nullptr) return keys;
    for (const auto& set : *log_sets_)
        for (const auto& file : *set) keys.insert(set->PathWithSlash() + file->BaseExt);
    return keys;
}

// Checks for a log folder, asks, scans, and then gives at most one further hint: how to get log
// files when none were found, or how to make a first report set.
void UcLogFiles::ButRefresh_Click() {
    if (log_sets_ == nullptr) return;
    if (log_sets_->Count() < 1) {
        (void)Box(
            "Your web site does not have a log folder defined. Please tell Logvane where to "
            "find the log files by clicking the Select Log Folder button and then following "
            "the prompts.",
            MsgButtons::Ok, MsgIcon::Exclamation, "BnLv2006-NoLogSets");
        return;
    }
    if (Box("You are about to re-scan the log files. This may take a while. Please wait until "
            "Logvane has finished scanning the log files before doing anything else within "
            "Logvane.",
            MsgButtons::OkCancel, MsgIcon::Information, "BnLv2006-RescanWait") == MsgAnswer::Cancel)
        return;
    DoRefresh(false);
    (void)Box("Logvane has finished scanning the log files. Thank you for waiting.", MsgButtons::Ok,
              MsgIcon::Information, "BnLv2006-RescanDone");
    if (log_sets_->LocalFsosCount() < 1) {
        const ClsLogSet* first = log_sets_->Item(1);
        const std::string hint =
            first != nullptr && first->RemoteLogSetInfo.Where == ClsRemoteLogSetInfo::kWhereRemote
                ? "Click the Download Files button to use the Tarvex FTP utility to download your "
                  "web site's log files (or use another FTP program if desired), then click "
                  "Re-scan Folder again."
                : "Add log files to your log folder by copying them over the network or download "
                  "them with your preferred FTP program, then click Re-scan Folder again.";
        (void)Box(std::string("Your log folder does not have any files. Logvane cannot analyze "
                              "your web site's statistics without log files.") +
                      kNewLine + kNewLine + hint,
                  MsgButtons::Ok, MsgIcon::Exclamation, "BnLv2006-NoLocalFsos");
        return;
    }
    ClsWebsite* site = host_->OpenWebsite();
    // The hint is for a site without any report sets yet; once it has one, the command ends with
    // the message that the scan is done.
    if (site != nullptr && site->RunLibrary().Count() < 1)
        (void)Box(std::string("You are now ready to analyze your web site.") + kNewLine + kNewLine +
                      "Select the New Report Set view on the left-hand side of the main Logvane "
                      "window. Select the range of dates to analyze in the calendar, then click "
                      "the Create Report Set button.",
                  MsgButtons::Ok, MsgIcon::Information, "BnLv2006-RescanNewReports");
}
