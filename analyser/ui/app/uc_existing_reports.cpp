/*
 * Shows the open web site's report runs in a sortable list and acts on the row that has both the
 * focus and the selection. FillReportList turns the run library into rows tagged with 1-based
 * positions, and RunAt turns such a tag back into a run. A change of focus or selection leads to
 * UpdateButtons, which takes a snapshot from RefreshSelectionState, sets the buttons and rebuilds
 * the format list from the selected runs. Actions on a run take a fresh snapshot, and those that
 * change the library call Commit before the rows are updated. Tags go stale once a run is removed,
 * so a removal must be followed by a refill.
 */
#include "analyser/ui/app/uc_existing_reports.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "analyser/ui/app/main_window_dialogs.h"
#include "analyser/common/file_utils.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "analyser/widgets/form_edit_comments.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"

namespace {

// Both lists keep a number under this role in column 0: a report row holds its run's position, a
// format row its format id. Both count from 1, which leaves 0 free to mean "none".
constexpr int kTagRole = Qt::UserRole;
// Must match the size of sort_orders_, since SortByColumn uses a column below this limit as an
// index into that array.
constexpr int kColumns = 4;
constexpr std::int32_t kHtml = 1;
constexpr std::int32_t kFormatCount = 3;

// Swaps the first 'T' for a blank, so "2006-03-05T10:20:30" is shown as "2006-03-05 10:20:30". A
// text without a 'T' is returned as it is.
std::string CreatedText(const LvDate::DateTime& when) {
    std::string text = LvDate::FormatIsoDateTime(when);
    if (const auto t = text.find('T'); t != std::string::npos) text[t] = ' ';
    return text;
}

// Accepts null, so callers can pass currentItem() straight in; no item and an item without a tag
// both give 0.
std::int32_t Tag(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kTagRole).toInt() : 0;
}

ClsWebsite* Site() {
    return Globals::CurrentWebsite();
}

}  // namespace

// Builds the controls, lays them out and connects them, but loads no runs; the report list stays
// empty until Init or UpdateUi fills it.
UcExistingReports::UcExistingReports(QWidget* parent)
    : QWidget(parent),
      label1_(new QLabel(tr("&List of existing report sets:"), this)),
      list_reports_(new QTreeWidget(this)),
      label2_(new QLabel(tr("Open in &format:"), this)),
      list_report_formats_(new QTreeWidget(this)),
      but_open_(new QPushButton(tr("&Open"), this)),
      but_edit_comments_(new QPushButton(tr("&Edit Comments..."), this)),
      but_spam_(new QPushButton(tr("Import &Spam Referrers..."), this)),
      but_delete_(new QPushButton(tr("&Delete..."), this)),
      but_view_list_(new QPushButton(tr("View List in &Browser"), this)) {
    setObjectName(QStringLiteral("UcExistingReports"));
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setBuddy(list_reports_);
    list_reports_->setObjectName(QStringLiteral("ListReports"));
    list_reports_->setHeaderLabels(
        {tr("From Date"), tr("To Date"), tr("Created at"), tr("Comments")});
    list_reports_->setRootIsDecorated(false);
    list_reports_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_reports_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_reports_->header()->setSectionsClickable(true);
    list_reports_->setColumnWidth(0, 90);
    list_reports_->setColumnWidth(1, 90);
    list_reports_->setColumnWidth(2, 140);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setBuddy(list_report_formats_);
    list_report_formats_->setObjectName(QStringLiteral("ListReportFormats"));
    list_report_formats_->setHeaderLabels({tr("Format")});
    list_report_formats_->setRootIsDecorated(false);
    list_report_formats_->setMaximumHeight(90);
    but_open_->setObjectName(QStringLiteral("ButOpen"));
    but_open_->setDefault(true);
    but_edit_comments_->setObjectName(QStringLiteral("ButEditComments"));
    but_spam_->setObjectName(QStringLiteral("ButSpam"));
    but_delete_->setObjectName(QStringLiteral("ButDelete"));
    but_view_list_->setObjectName(QStringLiteral("ButViewListInBrowser"));

    // Adding the widgets to this frame's layout makes them children of the frame instead of the
    // view. SetViewEnabled relies on that: switching the frame switches the format list and its
    // buttons with it.
    auto* frame = new QGroupBox(tr("Selected report sets"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* frame_layout = new QGridLayout(frame);
    frame_layout->addWidget(label2_, 0, 0);
    frame_layout->addWidget(list_report_formats_, 1, 0, 3, 1);
    frame_layout->addWidget(but_open_, 1, 1);
    frame_layout->addWidget(but_edit_comments_, 2, 1);
    frame_layout->addWidget(but_spam_, 3, 1);
    frame_layout->addWidget(but_delete_, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(list_reports_, 1);
    layout->addWidget(frame);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(but_view_list_);
    layout->addLayout(bottom);

    // Selection and focus can change independently, for example when Ctrl+click deselects the
    // focused row. The buttons depend on both, so both signals lead to UpdateButtons.
    connect(list_reports_, &QTreeWidget::itemSelectionChanged, this,
            &UcExistingReports::UpdateButtons);
    connect(list_reports_, &QTreeWidget::currentItemChanged, this,
            &UcExistingReports::UpdateButtons);
    connect(list_reports_, &QTreeWidget::itemDoubleClicked, this, &UcExistingReports::OpenReport);
    connect(list_reports_->header(), &QHeaderView::sectionClicked, this,
            &UcExistingReports::SortByColumn);
    // The "Report" pop-up menu, for exactly one selected run that has the focus.
    connect(list_reports_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The state is read when the menu is requested, and MenuItemClicked checks it again
        // because it can also be called from outside.
        const Selection state = RefreshSelectionState();
        if (state.selected != 1 || !state.focused_selected) return;
        QMenu menu(this);
        menu.addAction(tr("&Select Date Range for Analysis"), this, [this] { MenuItemClicked(0); });
        menu.exec(list_reports_->viewport()->mapToGlobal(at));
    });
    connect(list_report_formats_, &QTreeWidget::currentItemChanged, this,
            &UcExistingReports::OnFormatClicked);
    connect(list_report_formats_, &QTreeWidget::itemDoubleClicked, this,
            &UcExistingReports::OpenReport);
    connect(but_open_, &QPushButton::clicked, this, &UcExistingReports::OpenReport);
    connect(but_edit_comments_, &QPushButton::clicked, this, &UcExistingReports::EditComments);
    connect(but_spam_, &QPushButton::clicked, this, &UcExistingReports::ImportSpamReferrers);
    connect(but_delete_, &QPushButton::clicked, this, &UcExistingReports::DeleteCurItems);
    connect(but_view_list_, &QPushButton::clicked, this, &UcExistingReports::ViewListInBrowser);
    // With the list still empty this disables the buttons that need a selected run, so none can be
    // clicked before the first fill.
    UpdateButtons();
}

// Disabling covers the direct children and, through the frame, the controls inside it. Enabling
// cannot simply switch everything on, because some buttons depend on the selection, so
// UpdateButtons then decides about those. enabled_ has to be stored first, as UpdateButtons reads
// it.
void UcExistingReports::SetViewEnabled(bool enabled) {
    enabled_ = enabled;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(enabled);
    if (enabled) UpdateButtons();
}

// Looks the run up in the site that is open at the time of the call. Callers must test for null,
// which is the result when no site is open.
ClsRunSettings* UcExistingReports::RunAt(std::int32_t position) const {
    ClsWebsite* site = Site();
    return site != nullptr ? site->RunLibrary().Item(position) : nullptr;
}

// Sorting moves rows but not their tags, so a position cannot be used as a row number: after a
// sort the run at position 3 may stand in row 0. Returns null when no row has that position.
QTreeWidgetItem* UcExistingReports::RowOfPosition(std::int32_t position) const {
    for (int row = 0; row < list_reports_->topLevelItemCount(); ++row)
        if (Tag(list_reports_->topLevelItem(row)) == position)
            return list_reports_->topLevelItem(row);
    return nullptr;
}

// Counting stops at the second selected row, so 2 stands for two or more. With nothing selected
// the other fields keep their defaults, and a caller sees position 0 and format 0 even if a row
// has the focus. Otherwise position belongs to the focused row, selected or not, which is why
// callers test focused_selected before they use it.
UcExistingReports::Selection UcExistingReports::RefreshSelectionState() const {
    Selection state;
    for (int row = 0; row < list_reports_->topLevelItemCount() && state.selected < 2; ++row)
        if (list_reports_->topLevelItem(row)->isSelected()) ++state.selected;
    if (state.selected == 0) return state;
    state.focused = list_reports_->currentItem();
    if (state.focused != nullptr) {
        state.focused_selected = state.focused->isSelected();
        state.position = Tag(state.focused);
    }
    state.format_id = Tag(list_report_formats_->currentItem());
    return state;
}

// Rebuilds the rows from the library and leaves the top row as the sole selected and focused one.
// An earlier selection is lost, and item pointers taken before the call are no longer valid
// because clear() deletes the items.
void UcExistingReports::FillReportList() {
    {
        // Clearing and selecting would otherwise run UpdateButtons on a half-filled list. The
        // blocker ends with this block, and the single call after it brings the buttons up to
        // date.
        const QSignalBlocker blocker(list_reports_);
        list_reports_->clear();
        ClsWebsite* site = Site();
        std::int32_t position = 0;
        if (site != nullptr) {
            for (const auto& run : site->RunLibrary()) {
                // Counted before use, so the first run gets position 1, matching what RunAt passes
                // to the library.
                ++position;
                auto* item = new QTreeWidgetItem(list_reports_);
                item->setText(0, FormParts::Q(LvDate::FormatIsoDate(run->FirstDate)));
                item->setText(1, FormParts::Q(LvDate::FormatIsoDate(run->LastDate)));
                item->setText(2, FormParts::Q(CreatedText(run->CreateDate)));
                item->setText(3, FormParts::Q(run->Comments));
                item->setData(0, kTagRole, position);
            }
        }
        // Sorting comes before the selection so that the row selected below is the one the user
        // sees at the top.
        ApplySort();
        if (QTreeWidgetItem* first = list_reports_->topLevelItem(0)) {
            // Making a row current sets the focus and may also change the selection. Clearing and
            // then selecting explicitly leaves exactly this row selected.
            list_reports_->setCurrentItem(first);
            list_reports_->clearSelection();
            first->setSelected(true);
        }
    }
    UpdateButtons();
}

// Until a heading has been clicked the rows stay in library order. Rows are compared by their
// text; for the ISO dates in the first three columns, text order is also date order. The tags
// travel with the rows, so positions stay right after sorting.
void UcExistingReports::ApplySort() {
    if (!sort_active_) return;
    list_reports_->sortItems(sort_column_, sort_orders_[static_cast<std::size_t>(sort_column_)]);
    list_reports_->header()->setSortIndicatorShown(true);
    list_reports_->header()->setSortIndicator(sort_column_,
                                              sort_orders_[static_cast<std::size_t>(sort_column_)]);
}

// The order is flipped before sorting, so the starting values in sort_orders_ are the opposite of
// what a first click gives. Column 0 starts as descending: the first click sorts ascending, the
// second descending. Column 3 starts as ascending, so its first click sorts descending. Each
// column keeps its own order while others are used.
void UcExistingReports::SortByColumn(int column) {
    if (column < 0 || column >= kColumns) return;
    sort_active_ = true;
    sort_column_ = column;
    Qt::SortOrder& order = sort_orders_[static_cast<std::size_t>(column)];
    order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ApplySort();
}

// Editing comments and importing spam referrers need exactly one selected row that also has the
// focus, while deleting accepts several as long as the focused row is among them. Every condition
// is combined with enabled_, so a selection change in a disabled view cannot switch a button back
// on.
void UcExistingReports::UpdateButtons() {
    const Selection state = RefreshSelectionState();
    const bool one = state.selected == 1 && state.focused_selected;
    but_edit_comments_->setEnabled(enabled_ && one);
    but_spam_->setEnabled(enabled_ && one);
    but_delete_->setEnabled(enabled_ && state.selected >= 1 && state.focused_selected);
    bool open = false;
    if (state.selected == 1) open = state.focused_selected;
    // With several runs selected, opening also needs a format id above kHtml; with HTML as the
    // current format the button stays off.
    if (state.selected == 2) {
        open = state.focused_selected && state.format_id > kHtml;
        list_report_formats_->setEnabled(enabled_ && state.focused_selected);
    }
    but_open_->setEnabled(enabled_ && open);
    but_view_list_->setEnabled(enabled_ && Site() != nullptr);
    FillFormatList();
}

// Offers the union of the formats held by the selected runs. If one run has formats 1 and 3 and
// another has only 3, the list shows 1 and 3 once each. With no selected run it ends up empty.
void UcExistingReports::FillFormatList() {
    const QSignalBlocker blocker(list_report_formats_);
    list_report_formats_->clear();
    if (list_reports_->topLevelItemCount() == 0) return;
    // Indexed directly by format id, so slot 0 stays unused. A filled slot marks a format as
    // already found, and the first run that has it supplies the title.
    std::array<std::string, kFormatCount + 1> titles;
    int found = 0;
    // The scan ends early once all kFormatCount formats are found, as further runs could add
    // nothing.
    for (int row = 0; row < list_reports_->topLevelItemCount() && found < kFormatCount; ++row) {
        QTreeWidgetItem* item = list_reports_->topLevelItem(row);
        if (!item->isSelected()) continue;
        const ClsRunSettings* run = RunAt(Tag(item));
        if (run == nullptr) continue;
        for (const ClsReportFormat& format : run->ReportFormats()) {
            const std::int32_t id = format.Id();
            // The range check also protects the array access below: an id outside 1 to 3 would
            // index a wrong slot or run past the end.
            if (!format.Selected || id < 1 || id > kFormatCount) continue;
            std::string& title = titles[static_cast<std::size_t>(id)];
            if (!title.empty()) continue;
            title = format.Title();
            ++found;
        }
    }
    // Walking the ids upward gives the rows a fixed order, whatever order the runs or their
    // formats came in.
    for (std::int32_t id = 1; id <= kFormatCount; ++id) {
        const std::string& title = titles[static_cast<std::size_t>(id)];
        if (title.empty()) continue;
        auto* item = new QTreeWidgetItem(list_report_formats_);
        item->setText(0, FormParts::Q(title));
        item->setData(0, kTagRole, id);
    }
    SelectRememberedFormat();
}

// Goes back to the format the user last chose, or to the first row if the selected runs lack it.
// The fallback does not change remembered_format_: with 3 remembered, a run that has only format 1
// shows 1 as current, and a later run with format 3 gets 3 again. An empty list is left without a
// current row.
void UcExistingReports::SelectRememberedFormat() {
    moving_format_focus_ = true;
    QTreeWidgetItem* focus = nullptr;
    for (int row = 0; row < list_report_formats_->topLevelItemCount() && focus == nullptr; ++row)
        if (remembered_format_ != 0 &&
            Tag(list_report_formats_->topLevelItem(row)) == remembered_format_)
            focus = list_report_formats_->topLevelItem(row);
    if (focus == nullptr) focus = list_report_formats_->topLevelItem(0);
    if (focus != nullptr) list_report_formats_->setCurrentItem(focus);
    moving_format_focus_ = false;
}

void UcExistingReports::OnFormatClicked() {
    // A move made by SelectRememberedFormat is not a choice by the user and must not overwrite the
    // remembered format.
    if (moving_format_focus_) return;
    const Selection state = RefreshSelectionState();
    but_open_->setEnabled(enabled_ && state.focused_selected && state.format_id > kHtml);
    remembered_format_ = state.format_id;
}

// Used after a message that the focused row is not selected, so that the user's next click finds
// focus and selection on the same row. With no focused row the tag is 0 and everything is
// deselected.
void UcExistingReports::SelectFocusedReportOnly() {
    const std::int32_t tag = Tag(list_reports_->currentItem());
    for (int row = 0; row < list_reports_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_reports_->topLevelItem(row);
        item->setSelected(tag != 0 && Tag(item) == tag);
    }
}

void UcExistingReports::MenuItemClicked(int index) {
    if (index != 0) return;
    const Selection state = RefreshSelectionState();
    if (state.selected != 1 || !state.focused_selected) return;
    // The dates are read back from the row's text in columns 0 and 1, so the format written by
    // FillReportList must stay one that ParseDateText can read. If either fails to parse, no
    // signal is sent.
    const auto first = LvDate::ParseDateText(state.focused->text(0).toStdString());
    const auto last = LvDate::ParseDateText(state.focused->text(1).toStdString());
    if (!first || !last) return;
    emit dateRangeSelected(LvDate::DateOf(*first), LvDate::DateOf(*last));
}

// On Yes the run is removed, the library is written and the list refilled, in that order, because
// the later runs move down one position. Pointers to the run or to its row must not be used after
// a true result.
bool UcExistingReports::OfferToDropMissingRun(std::int32_t position, const std::string& folder) {
    const MsgAnswer answer =
        UiHooks::MessageBox("The folder of this report set no longer exists:\n\n" + folder +
                                "\n\nDo you want to remove the report set from the list?",
                            MsgButtons::YesNo, MsgIcon::Question);
    if (answer != MsgAnswer::Yes) return false;
    Site()->RunLibrary().Remove(position);
    Commit();
    FillReportList();
    return true;
}

// Opens the focused run only, even when several are selected. HTML leads to the index.htm page
// inside the format's folder, another format to the folder itself.
void UcExistingReports::OpenReport() {
    const Selection state = RefreshSelectionState();
    if (state.format_id == 0 || state.selected == 0 || !state.focused_selected) return;
    ClsRunSettings* run = RunAt(state.position);
    if (run == nullptr) return;
    const std::string folder = run->Path_RunSubFolderWithSlash(state.format_id);
    const std::string target = state.format_id == kHtml ? folder + "index.htm" : folder;
    // Passing an error code keeps exists() from throwing. A path that cannot be checked then gives
    // false and is handled like a missing one.
    std::error_code error;
    if (!std::filesystem::exists(target, error)) {
        (void)OfferToDropMissingRun(state.position, target);
        return;
    }
    UiHooks::OpenUrl(FileUtils::FileUrl(target));
}

// If the one selected row is not the focused one, the comments are not edited yet: the selection
// is moved to the focused row and the user has to click again, after seeing which run is meant.
void UcExistingReports::EditComments() {
    const Selection state = RefreshSelectionState();
    if (state.selected != 1) return;
    if (!state.focused_selected) {
        (void)UiHooks::MessageBox(
            "It is not clear which report's comments you want to edit since the report with the "
            "focus is not actually selected.\n\nPlease click OK to continue. The current report "
            "will become selected. Verify that the desired report is selected and then click Edit "
            "Comments again.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        SelectFocusedReportOnly();
        return;
    }
    ClsRunSettings* run = RunAt(state.position);
    if (run == nullptr) return;
    FormEditComments dialog(this);
    // Sent before ShowModal, which does not return until the dialog is closed, so a listener gets
    // hold of the dialog while it can still act on it.
    emit dialogAboutToShow(&dialog);
    dialog.SetTheString(FormParts::Q(TextCodec::TrimBlanks(run->Comments)));
    if (dialog.ShowModal() != ModalForm::kOk) return;
    run->Comments = std::string(TextCodec::TrimBlanks(dialog.TheString().toStdString()));
    Commit();
    // Updating the one cell keeps the user's selection, which a refill would reset to the top row.
    // The run and row pointers are held while the dialog is open, so the list must not be refilled
    // in that time.
    state.focused->setText(3, FormParts::Q(run->Comments));
    // The new text may belong elsewhere in the order if the list is sorted by comments.
    ApplySort();
}

// Follows the same rule as EditComments: one selected run that has the focus, otherwise the
// selection is corrected and the user clicks again.
void UcExistingReports::ImportSpamReferrers() {
    const Selection state = RefreshSelectionState();
    if (state.selected != 1) return;
    if (!state.focused_selected) {
        (void)UiHooks::MessageBox(
            "You cannot import spam referrers from any reports while the report with the focus is "
            "not actually selected.\n\nPlease click OK to continue.  The current report will "
            "become selected. Verify that the desired report is selected and then click Import "
            "Spam Referrers again.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        SelectFocusedReportOnly();
        return;
    }
    ClsRunSettings* run = RunAt(state.position);
    if (run == nullptr) return;
    MainWindowDialogs::Current().ShowImportSpam(this, *run);
}

// Works in three steps: collect the selected positions and folders, ask for confirmation, then
// delete folder by folder. A run leaves the library only after its folder was dealt with, and the
// library is written once at the end.
void UcExistingReports::DeleteCurItems() {
    const Selection state = RefreshSelectionState();
    if (state.selected == 0) return;
    if (!state.focused_selected) {
        (void)UiHooks::MessageBox(
            "You cannot delete any reports while the report with the focus is not actually "
            "selected.\n\nPlease click OK to continue. The current report will become selected. "
            "Re-check your selections and then click Delete again.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        SelectFocusedReportOnly();
        return;
    }
    ClsWebsite* site = Site();
    if (site == nullptr) return;
    ClsRunLibrary& library = site->RunLibrary();
    // The runs to delete, highest position first so removals keep the others' positions.
    std::vector<std::int32_t> positions;
    std::string folders;
    // Goes through library positions instead of rows, since rows may be sorted differently. With 2
    // and 5 selected the result is 5, 2: removing 5 leaves 2 where it was, whereas removing 2
    // first would turn 5 into 4.
    for (std::int32_t position = library.Count(); position >= 1; --position) {
        const QTreeWidgetItem* row = RowOfPosition(position);
        if (row == nullptr || !row->isSelected() || library.Item(position) == nullptr) continue;
        positions.push_back(position);
        folders += "\n" + library.Item(position)->Path_RunRootFolderWithSlash();
    }
    if (positions.empty()) return;
    const bool several = positions.size() > 1;
    const std::string question =
        several ? "Are you sure you want to delete the selected reports and all of their report "
                  "files?\n" +
                      folders
                : "Are you sure you want to delete this report and all of its report files?\n" +
                      folders;
    if (UiHooks::MessageBox(question, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    if (several)
        (void)UiHooks::MessageBox(
            "Deleting reports can take a while. Please do not do anything else in Logvane while "
            "the selected reports are being deleted. The mouse pointer will revent from an "
            "hourglass back to the normal arrow pointer when Logvane is done deleting the "
            "reports.",
            MsgButtons::Ok, MsgIcon::Exclamation, "BnLv2006-DelRptsWarn");
    // The processEvents call in the loop also delivers clicks and keys. A second deletion started
    // that way would shift the positions still waiting here, so listeners are asked to disable the
    // form first, and to enable it again after the refill.
    emit formEnableRequested(false);
    std::string kept;
    {
        const BusyPointer busy;
        for (const std::int32_t position : positions) {
            const ClsRunSettings& run = *library.Item(position);
            // Copied out before the removal below, after which run must not be used.
            const std::string folder =
                ShellApi::StripTrailingSlash(run.Path_RunRootFolderWithSlash());
            // A folder outside the site's reports folder is not touched on disk. It takes the
            // failed status, so it is reported and its run stays, just like a folder that could
            // not be moved.
            const bool inside = run.RunFolderIsInside(site->ReportsFolder);
            const int status =
                inside ? ShellApi::DeleteToRecycleBin(folder, false) : ShellApi::kDeleteFailed;
            if (status == ShellApi::kDeleteFailed)
                kept += "\n" + folder;
            else
                library.Remove(position);
            // Lets the window repaint between folders, as this loop keeps the event loop from
            // running.
            QApplication::processEvents();
        }
        Commit();
        FillReportList();
    }
    emit formEnableRequested(true);
    if (!kept.empty())
        (void)UiHooks::MessageBox(
            "These report folders were not moved to the trash, so their report sets stay in the "
            "list (a folder outside the web site's reports folder is never deleted from here):\n" +
                kept,
            MsgButtons::Ok, MsgIcon::Exclamation);
    if (several)
        (void)UiHooks::MessageBox(
            "Logvane has finished deleting the specified reports. Thank you for waiting.",
            MsgButtons::Ok, MsgIcon::Information, "BnLv2006-DelRptsDone");
}

void UcExistingReports::ViewListInBrowser() {
    if (ClsWebsite* site = Site()) ClsRunLibrary::GotoToC(site->Path_LibraryToC());
}

// Looks the open site up again instead of taking it from the caller. The same site must therefore
// still be open as when the library was changed, or the change would not be the one written.
// Without a site it does nothing.
void UcExistingReports::Commit() {
    if (ClsWebsite* site = Site()) (void)SiteReports::CommitLibrary(*site);
}
