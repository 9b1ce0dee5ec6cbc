/*
 * Lets the user set up a report set and hands the finished settings to whoever listens to
 * createButtonClicked. The constructor builds both tabs, connects their signals and then fills the
 * controls from the registry, the globals and the report lists. InitListDateRanges fills the
 * presets separately, because they depend on the open web site. Calendar, date labels and preset
 * list are kept in step by OnSelectionChanged, with in_update_ stopping them from answering each
 * other; in_tree_update_ does the same for the report tree. CreateReports first lets OkToCreate
 * check and complete the input, then BuildRunSettings copies it into a run and remembers the
 * choices.
 */
#include "analyser/ui/run/uc_new_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "analyser/common/display_text.h"
#include "analyser/common/pattern_text.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/ui/filters/uc_filters.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/ui/reports/form_report_options.h"
#include "analyser/ui/reports/report_lists.h"
#include "analyser/run/run_days.h"
#include "analyser/ui/run/calendar_range.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/date_ranges.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/drop_hook.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/help_topics.h"
#include "filter_text_format.h"

using FormParts::Button;
using FormParts::CaptionLabel;

namespace {

// These are the positions in which the constructor adds the tabs; change them together.
constexpr int kOptionsTab = 0;
constexpr int kFiltersTab = 1;
// Counted from 1, like the slider's values.
constexpr int kDefaultPosition = 4;

// Only year, month and day are carried over, here and in ToDate, so dates that went through the
// calendar compare as whole days.
QDate ToQDate(const LvDate::Date& date) {
    return {LvDate::YearOf(date), LvDate::MonthOf(date), LvDate::DayOf(date)};
}

LvDate::Date ToDate(const QDate& date) {
    return LvDate::MakeDate(date.year(), date.month(), date.day());
}

QString ShortDate(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QGroupBox* Group(const QString& name, const QString& caption, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    return group;
}

std::string DnsQuestion() {
    constexpr std::string_view kParagraph = "\n\n";
    return std::string(
               "You have defined a filter test which attempts to match a request's DNS name, "
               "but") +
           " the \"Perform DNS lookups\" option is turned off. This is a problem because" +
           " your web site log files probably only contain each request's IP address but not" +
           " the associated DNS name. Therefore, Logvane will not be able to compare each" +
           " request's host name to the desired test value, and the test will fail and each" +
           " request will be excluded." + std::string(kParagraph) +
           "Logvane needs to enable the \"Perform DNS lookups\" option in order to know each" +
           " request's DNS name." + std::string(kParagraph) + "\n" +
           "Click OK to allow Logvane to enable the \"Perform DNS lookups\" option and" +
           " continue. (Please note that enabling this option might increase the amount" +
           " of time required for Logvane to analyze your log files.)" + std::string(kParagraph) +
           "Or, click Cancel to stop the analysis and return to Logvane to manually change" +
           " your report options.";
}

// Whether any report of the tree is ticked (the group rows only follow their reports).
bool AnyReportChecked(const QTreeWidgetItem* item) {
    if (!item->data(0, ReportLists::kTagRole).toString().isEmpty() &&
        item->checkState(0) == Qt::Checked)
        return true;
    // OkToCreate starts this at the tree's invisible root, which has no tag of its own, and the
    // search ends at the first ticked report.
    for (int i = 0; i < item->childCount(); ++i)
        if (AnyReportChecked(item->child(i))) return true;
    return false;
}

}  // namespace

UcNewReport::UcNewReport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UcNewReport"));
    auto* layout = new QVBoxLayout(this);
    tab_main_ = new QTabWidget(this);
    tab_main_->setObjectName(QStringLiteral("TabMain"));
    // The Build methods create the controls that the connections below use, so both tabs must be
    // made first.
    tab_main_->addTab(BuildOptionsTab(), tr("Report Set Options"));
    tab_main_->addTab(BuildFiltersTab(), tr("Current Filters (0 Filters)"));
    HelpTopics::SetPage(tab_main_->widget(kOptionsTab), "UcNewReportOptions");
    HelpTopics::SetPage(tab_main_->widget(kFiltersTab), "UcNewReportFilters");
    layout->addWidget(tab_main_, 1);

    auto* generate = Group(QStringLiteral("FrameGenerate"), tr("Generate"), this);
    auto* generate_row = new QHBoxLayout(generate);
    auto* generate_text =
        CaptionLabel(generate, "LabGenerate",
                     tr("Fill out the Report Set Options and the Current Filters tabs, then click "
                        "here to generate the report set:"));
    but_create_reports_ = Button(generate, "ButCreateReports", tr("Create &Report Set"));
    but_create_reports_->setDefault(true);
    generate_row->addWidget(generate_text, 1);
    generate_row->addWidget(but_create_reports_);
    layout->addWidget(generate);

    // Clicking the button and pressing Enter on it, as the default button, both come through
    // CreateReports.
    connect(but_create_reports_, &QPushButton::clicked, this, &UcNewReport::CreateReports);
    connect(but_report_options_, &QPushButton::clicked, this, &UcNewReport::ShowReportOptions);
    connect(but_select_standard_, &QPushButton::clicked, this, [this] { CheckAllReports(true); });
    connect(but_select_none_, &QPushButton::clicked, this, [this] { CheckAllReports(false); });
    connect(cal_main_, &CalendarRange::rangeChanged, this, &UcNewReport::OnSelectionChanged);
    connect(list_date_ranges_, &QComboBox::activated, this, &UcNewReport::OnPresetChosen);
    connect(list_reports_, &QTreeWidget::itemChanged, this, &UcNewReport::OnReportItemChanged);
    connect(filters_main_, &UcFilters::editorLoaded, this, &UcNewReport::dialogAboutToShow);
    connect(filters_main_, &UcFilters::filtersCountChanged, this,
            &UcNewReport::UpdateFiltersCountDisplay);

    // These controls pass on both the dragging and the drop. The slider's group and its number
    // labels, further down, are registered with false and pass on the drop alone.
    for (QWidget* control :
         {static_cast<QWidget*>(but_create_reports_), static_cast<QWidget*>(generate),
          static_cast<QWidget*>(generate_text), static_cast<QWidget*>(this)})
        ForwardDrops(control, true);
    ForwardDrops(list_number_of_results_->parentWidget(), false);
    for (QLabel* mark : scale_labels_) ForwardDrops(mark, false);
    ForwardDrops(list_number_of_results_, true);
    ForwardDrops(list_reports_, true);
    ForwardDrops(tab_main_, true);

    // Comes last because it selects a day and fills controls, which needs the controls built and
    // their signals connected.
    InitView();
}

UcNewReport::~UcNewReport() = default;

QWidget* UcNewReport::BuildOptionsTab() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);

    auto* days = Group(QStringLiteral("FrameDays"), tr("Da&ys to analyze"), page);
    auto* days_layout = new QGridLayout(days);
    cal_main_ = new CalendarRange(days);
    days_layout->addWidget(cal_main_, 0, 0, 1, 4);
    auto* range_label = CaptionLabel(days, "", tr("Date ra&nge:"));
    list_date_ranges_ = new QComboBox(days);
    list_date_ranges_->setObjectName(QStringLiteral("ListDateRanges"));
    list_date_ranges_->setMaxVisibleItems(20);
    range_label->setBuddy(list_date_ranges_);
    days_layout->addWidget(range_label, 1, 0);
    days_layout->addWidget(list_date_ranges_, 1, 1, 1, 3);
    lab_date_from_ = FormParts::ValueLabel(days, "LabDateFrom");
    lab_date_to_ = FormParts::ValueLabel(days, "LabDateTo");
    days_layout->addWidget(CaptionLabel(days, "", tr("From:")), 2, 0);
    days_layout->addWidget(lab_date_from_, 2, 1);
    days_layout->addWidget(CaptionLabel(days, "", tr("To:")), 2, 2);
    days_layout->addWidget(lab_date_to_, 2, 3);
    days_layout->setColumnStretch(1, 1);
    days_layout->setColumnStretch(3, 1);
    // The days take the left column beside the four groups on the right, hence the span of four
    // rows.
    grid->addWidget(days, 0, 0, 4, 1);

    auto* formats = Group(QStringLiteral("FrameFormats"), tr("Report formats"), page);
    auto* formats_layout = new QVBoxLayout(formats);
    auto* formats_label =
        CaptionLabel(formats, "", tr("In which &formats should the reports be generated?"));
    list_formats_ = new QListWidget(formats);
    list_formats_->setObjectName(QStringLiteral("ListFormats"));
    // Room for about four lines of text plus a small margin for the frame.
    list_formats_->setMaximumHeight(list_formats_->fontMetrics().height() * 4 + 8);
    formats_label->setBuddy(list_formats_);
    formats_layout->addWidget(formats_label);
    formats_layout->addWidget(list_formats_);
    grid->addWidget(formats, 0, 1);

    auto* results =
        Group(QStringLiteral("FrameNumberOfResults"), tr("Number of results to &show"), page);
    // The slider runs from the middle of the first mark to the middle of the last, so each
    // position stands over its number: fourteen equal half-columns, two per mark.
    auto* results_layout = new QGridLayout(results);
    list_number_of_results_ = new QSlider(Qt::Horizontal, results);
    list_number_of_results_->setObjectName(QStringLiteral("ListNumberOfResults"));
    // Positions count from 1; ResultsAtPosition and PositionOfResults translate between them and
    // the array, which counts from 0.
    list_number_of_results_->setRange(1, static_cast<int>(kResultsAtPosition.size()));
    list_number_of_results_->setPageStep(1);
    list_number_of_results_->setTickPosition(QSlider::TicksBelow);
    list_number_of_results_->setTickInterval(1);
    const int marks = static_cast<int>(kResultsAtPosition.size());
    // With 7 marks there are 14 half-columns. The slider starts at column 1 and spans 12, so it
    // leaves out one half-column at each end and each of its 6 steps is 2 wide, the distance
    // between two labels.
    results_layout->addWidget(list_number_of_results_, 0, 1, 1, 2 * marks - 2);
    for (int mark = 0; mark < marks; ++mark) {
        const std::int32_t results_count = kResultsAtPosition[static_cast<std::size_t>(mark)];
        auto* label = CaptionLabel(results, "",
                                   results_count < 0 ? tr("All") : QString::number(results_count));
        label->setObjectName(QStringLiteral("LabNumberScale%1").arg(mark + 1));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        results_layout->addWidget(label, 1, 2 * mark, 1, 2);
        scale_labels_.push_back(label);
    }
    // Equal stretch keeps the half-columns the same width; without it a long label would widen its
    // own pair and shift the marks away from the positions.
    for (int column = 0; column < 2 * marks; ++column) results_layout->setColumnStretch(column, 1);
    grid->addWidget(results, 1, 1);

    auto* advanced = Group(QStringLiteral("FrameAdvanced"), tr("Advanced options"), page);
    auto* advanced_layout = new QHBoxLayout(advanced);
    check_create_charts_ = new QCheckBox(tr("&Create charts"), advanced);
    check_create_charts_->setObjectName(QStringLiteral("CheckCreateCharts"));
    but_report_options_ = Button(advanced, "ButReportOptions", tr("All Advanced &Options..."));
    advanced_layout->addWidget(check_create_charts_);
    advanced_layout->addStretch(1);
    advanced_layout->addWidget(but_report_options_);
    grid->addWidget(advanced, 2, 1);

    auto* comments = Group(QStringLiteral("FrameComments"), tr("Comments"), page);
    auto* comments_layout = new QVBoxLayout(comments);
    auto* comments_label =
        CaptionLabel(comments, "", tr("Enter any co&mments to save with the report set:"));
    edit_comments_ = new QPlainTextEdit(comments);
    edit_comments_->setObjectName(QStringLiteral("EditComments"));
    edit_comments_->setTabChangesFocus(true);
    comments_label->setBuddy(edit_comments_);
    comments_layout->addWidget(comments_label);
    comments_layout->addWidget(edit_comments_);
    grid->addWidget(comments, 3, 1);

    // The engine's debug texts: for support, so not shown to the user.
    check_debug_ = new QCheckBox(tr("Debug"), page);
    check_debug_->setObjectName(QStringLiteral("CheckDebug"));
    // The box is hidden but stays in use: BuildRunSettings takes the run's DebugFlag from it.
    check_debug_->setVisible(false);
    grid->addWidget(check_debug_, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* UcNewReport::BuildFiltersTab() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    // The view starts without a filter list; InitView gives it the one kept here.
    filters_main_ = new UcFilters(page);
    filters_main_->setObjectName(QStringLiteral("FiltersMain"));
    layout->addWidget(filters_main_, 3);

    auto* reports = new QVBoxLayout;
    reports->addWidget(CaptionLabel(page, "", tr("List of available reports:")));
    list_reports_ = new QTreeWidget(page);
    list_reports_->setObjectName(QStringLiteral("ListReports"));
    list_reports_->setHeaderHidden(true);
    reports->addWidget(list_reports_, 1);
    auto* buttons = new QHBoxLayout;
    but_select_standard_ = Button(page, "ButSelectStandard", tr("Select All"));
    but_select_none_ = Button(page, "ButSelectNone", tr("Select None"));
    buttons->addWidget(but_select_standard_);
    buttons->addWidget(but_select_none_);
    buttons->addStretch(1);
    reports->addLayout(buttons);
    layout->addLayout(reports, 2);
    return page;
}

// Loads the remembered choices into the controls. The run options come first because the charts
// box is set from them at the end.
void UcNewReport::InitView() {
    (void)run_options_.LoadFromRegistry(true);
    // The site and the settings are looked up at each call and not captured, so after another site
    // is opened a repaint is enough to show its days. Without a site or settings no day is bold.
    cal_main_->SetBoldDays([](const QDate& day) {
        ClsWebsite* site = Globals::CurrentWebsite();
        const ClsSettings* settings = Globals::Settings();
        return site != nullptr && settings != nullptr && settings->HighlightValidDates() &&
               site->LogSets().HasDate(ToDate(day));
    });
    cal_main_->SelectDay(ToQDate(LvDate::Today()));
    // With nothing stored the count is 25. A stored count that is not on the scale puts the slider
    // at the default position.
    list_number_of_results_->setValue(PositionOfResults(RegUtil::GetNumber(
        RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kResultsToShowValue, 25)));
    // Filling the tree sets check marks, and each one raises itemChanged; the flag keeps
    // OnReportItemChanged from changing further rows while the tree is incomplete.
    in_tree_update_ = true;
    ReportLists::TreeView_Fill(reports_, list_reports_);
    in_tree_update_ = false;
    // The stored selections must be read before the list is filled, because the list shows the
    // state it finds.
    report_formats_.Selections_ReadFromRegistry();
    ReportLists::ListBox_Fill(report_formats_, list_formats_);
    // The filter view works on this object's own list, so the tab's count, the DNS check and
    // BuildRunSettings see the user's edits without copying them back.
    filters_main_->SetFilters(&filters_);
    enabled_ = true;
    check_create_charts_->setChecked(run_options_.CreateCharts);
}

// The inverse of ResultsAtPosition: a count found at index 3 gives position 4, and position 4
// leads back to index 3.
int UcNewReport::PositionOfResults(std::int32_t results) {
    const auto found = std::find(kResultsAtPosition.begin(), kResultsAtPosition.end(), results);
    return found == kResultsAtPosition.end()
               ? kDefaultPosition
               : static_cast<int>(found - kResultsAtPosition.begin()) + 1;
}

std::int32_t UcNewReport::ResultsAtPosition(int position) {
    // A position outside the scale, such as 0 or 8 with seven marks, counts as the default
    // position and does not read past the array.
    if (position < 1 || position > static_cast<int>(kResultsAtPosition.size()))
        position = kDefaultPosition;
    return kResultsAtPosition[static_cast<std::size_t>(position - 1)];
}

void UcNewReport::AddFilter(std::shared_ptr<ClsFilter> filter) {
    filters_main_->AddFilter(std::move(filter));
    // Refreshes the tab's title here, whether or not the filter view announces the addition
    // itself.
    UpdateFiltersCountDisplay();
}

int UcNewReport::CurTab() const {
    return tab_main_->currentIndex();
}

void UcNewReport::SetViewEnabled(bool enabled) {
    enabled_ = enabled;
    // findChildren goes down through all levels, so controls inside the groups and tabs are set
    // one by one as well.
    for (QWidget* control : findChildren<QWidget*>()) control->setEnabled(enabled);
}

void UcNewReport::EnableDndTimer() {
    filters_main_->EnableDndTimer();
}

void UcNewReport::UpdateFiltersCountDisplay() {
    // The singular has its own text; 0 and 2 or more take the plural, as in "0 Filters".
    const int count = filters_.Count();
    tab_main_->setTabText(kFiltersTab, count == 1 ? tr("Current Filters (1 Filter)")
                                                  : tr("Current Filters (%1 Filters)").arg(count));
}

// Call this when the open site may have changed: the fiscal presets are offered only if the site's
// first quarter does not start in January.
void UcNewReport::InitListDateRanges() {
    const ClsWebsite* site = Globals::CurrentWebsite();
    const bool fiscal = site != nullptr && site->Q1Month() != 1;
    const bool had_selection = cal_main_->Selection().has_value();
    // Clearing and filling the list must not be taken for a choice by the user.
    in_update_ = true;
    list_date_ranges_->clear();
    for (int id = DateRanges::kFirstPreset; id <= DateRanges::kLastPreset; ++id) {
        // For a calendar-year site the separators and the fiscal entries are left out. List
        // positions then no longer follow the preset numbers, which is why each entry carries its
        // number as item data.
        if (!fiscal && (id == DateRanges::kCalendarSeparator || id >= DateRanges::kFiscalSeparator))
            continue;
        list_date_ranges_->addItem(QString::fromStdString(DateRanges::PresetText(id)), id);
    }
    in_update_ = false;
    // An empty selection becomes today, while an existing one is kept across the refill.
    if (!had_selection) cal_main_->SelectDay(ToQDate(LvDate::Today()));
    cal_main_->ShowSelection();
    // The refilled list has no meaningful current entry yet; this finds the one that fits the
    // selected days.
    OnSelectionChanged();
}

void UcNewReport::RedrawCalendar() {
    cal_main_->Redraw();
}

void UcNewReport::SelectDateRange(const LvDate::Date& start, const LvDate::Date& end) {
    const LvDate::Date earliest = LvDate::MakeDate(1980, 1, 1);
    // Both dates must be 1 January 1980 or later; otherwise the request is ignored and the
    // selection stays as it is.
    if (start < earliest || end < earliest) return;
    cal_main_->SelectRange(ToQDate(start), ToQDate(end));
    cal_main_->ShowSelection();
    // Called directly so that labels and preset are right even if the calendar has no change to
    // announce.
    OnSelectionChanged();
}

bool UcNewReport::SelectedDays(LvDate::Date& first, LvDate::Date& last) const {
    const std::optional<CalendarRange::Range> range = cal_main_->Selection();
    // With an empty selection first and last are left untouched, so a caller's starting values
    // remain. BuildRunSettings relies on this to fall back to today.
    if (!range) return false;
    first = ToDate(range->first);
    last = ToDate(range->last);
    return true;
}

// Brings the date labels and the preset list in line with the calendar. It runs on each
// rangeChanged and is also called directly after changes from code. Without an open site it does
// nothing, since the presets are worked out from the site.
void UcNewReport::OnSelectionChanged() {
    const ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr) return;
    LvDate::Date first{};
    LvDate::Date last{};
    // An empty selection shows no dates and matches no preset.
    const bool selected = SelectedDays(first, last);
    lab_date_from_->setText(selected ? ShortDate(ToQDate(first)) : QString());
    lab_date_to_->setText(selected ? ShortDate(ToQDate(last)) : QString());
    // The labels are already up to date here. Only the search for a preset is skipped while
    // another method is changing the list or the calendar.
    if (in_update_) return;
    in_update_ = true;
    // Entry 0 stands for days that match no preset, and it stays chosen if the loop finds nothing.
    int match = 0;
    for (int entry = 0; selected && entry < list_date_ranges_->count(); ++entry) {
        const int id = list_date_ranges_->itemData(entry).toInt();
        LvDate::Date preset_first = first;
        LvDate::Date preset_last = last;
        if (id == DateRanges::kCustom || DateRanges::IsSeparator(id)) continue;
        DateRanges::GetDateRange(id, preset_first, preset_last, site);
        // Both ends must agree. When two presets cover the same days, the one higher in the list
        // wins.
        if (preset_first == first && preset_last == last) {
            match = entry;
            break;
        }
    }
    // An empty list, as before the first InitListDateRanges, has no entry 0, so -1 leaves it
    // without a current one.
    list_date_ranges_->setCurrentIndex(list_date_ranges_->count() > 0 ? match : -1);
    in_update_ = false;
}

void UcNewReport::OnPresetChosen(int entry) {
    const ClsWebsite* site = Globals::CurrentWebsite();
    // Entry 0 sets no days of its own, so choosing it leaves the calendar alone.
    if (site == nullptr || in_update_ || entry <= 0) return;
    const int id = list_date_ranges_->itemData(entry).toInt();
    if (DateRanges::IsSeparator(id)) return;
    LvDate::Date first = LvDate::Today();
    LvDate::Date last = first;
    DateRanges::GetDateRange(id, first, last, site);
    // While the flag is set, OnSelectionChanged updates the labels only. Without it, a preset
    // covering the same days as one higher up would jump to that other entry right after the user
    // chose it.
    in_update_ = true;
    cal_main_->SelectRange(ToQDate(first), ToQDate(last));
    cal_main_->ShowSelection();
    OnSelectionChanged();
    in_update_ = false;
}

// Keeps a group's tick and its reports' ticks consistent: ticking or clearing a group does the
// same to its reports, and a change to a report decides the group's tick again.
void UcNewReport::OnReportItemChanged(QTreeWidgetItem* item) {
    if (in_tree_update_ || item == nullptr) return;
    // setCheckState raises itemChanged again. Without the flag, clearing one report would clear
    // its group, and that in turn would clear the group's other reports.
    in_tree_update_ = true;
    const bool is_group = item->data(0, ReportLists::kKeyRole).toString().isEmpty();
    if (is_group) {
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
    } else if (QTreeWidgetItem* group = item->parent()) {
        // The group is ticked only while all its reports are: with 4 of 5 ticked it is clear, and
        // ticking the fifth sets it.
        bool all = true;
        for (int i = 0; i < group->childCount(); ++i)
            all = all && group->child(i)->checkState(0) == Qt::Checked;
        group->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
    }
    in_tree_update_ = false;
}

void UcNewReport::CheckAllReports(bool checked) {
    // Group rows and reports are both set here, so the handler need not pass the ticks on and is
    // kept out.
    in_tree_update_ = true;
    for (int i = 0; i < list_reports_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = list_reports_->topLevelItem(i);
        group->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        for (int j = 0; j < group->childCount(); ++j)
            group->child(j)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    in_tree_update_ = false;
}

void UcNewReport::ShowReportOptions() {
    // The dialog edits a copy, so leaving it without OK drops the changes and run_options_ stays
    // as it was.
    std::unique_ptr<ClsRunOptions> copy = run_options_.Clone();
    // The charts box on the tab may have been changed since the options were loaded, so its state
    // goes in before the dialog shows the copy.
    copy->CreateCharts = check_create_charts_->isChecked();
    FormReportOptions form(this);
    emit dialogAboutToShow(&form);
    form.RunOptions = copy.get();
    form.Init();
    if (form.ShowModal() == ModalForm::kOk) {
        // After taking over the copy, the charts box is set again because the dialog can change
        // the same option.
        run_options_.Absorb(*copy);
        check_create_charts_->setChecked(run_options_.CreateCharts);
    }
    // The form holds a plain pointer to the copy, which this method owns; it is taken back before
    // both are destroyed.
    form.RunOptions = nullptr;
}

// Tells whether a filter compares the client with a host name, which a run can do only with DNS
// lookups. Filters without a test of that kind are passed over.
bool UcNewReport::FiltersNeedDnsNames() const {
    for (const auto& filter : filters_) {
        const ITest* test =
            filter->Tests().ItemById(static_cast<int>(FilterTextFormat::FilterTestKind::IpOrHost));
        if (test == nullptr) continue;
        const ClsTestPatterns& patterns = test->TestPatterns();
        // Patterns are counted from 1, so the last one is Count() itself.
        for (int i = 1; i <= patterns.Count(); ++i) {
            const std::string pattern(TextCodec::TrimSpace(patterns.Item(i)));
            // Spaces around a pattern are dropped first. A single "-" and IP patterns need no
            // lookup; one other pattern is enough to answer true.
            if (pattern != "-" && !PatternText::IsIpPattern(pattern)) return true;
        }
    }
    return false;
}

// Checks the input in the order days, reports, DNS lookups, HTML format and stops at the first
// refusal. The first two lead the user to the control to correct; the last two offer to change the
// setting and carry on.
bool UcNewReport::OkToCreate() {
    const auto to_calendar = [this] {
        // The tab is brought forward first, because a control on a hidden page cannot show its
        // focus.
        tab_main_->setCurrentIndex(kOptionsTab);
        cal_main_->setFocus();
    };
    const std::optional<CalendarRange::Range> range = cal_main_->Selection();
    if (!range) {
        to_calendar();
        UiHooks::MessageBox("Please select the date(s) to analyze.", MsgButtons::Ok,
                            MsgIcon::Exclamation);
        return false;
    }
    // A selection can be present and still hold an invalid date, so both ends are tested and the
    // message names the one at fault.
    if (!range->first.isValid() || !range->last.isValid()) {
        const char* which = !range->first.isValid() && !range->last.isValid()
                                ? "The From and To dates are invalid."
                            : !range->first.isValid() ? "The From date is invalid."
                                                      : "The To date is invalid.";
        to_calendar();
        UiHooks::MessageBox(std::string("Please re-select the date(s) to analyze.\n\n") + which,
                            MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    if (!AnyReportChecked(list_reports_->invisibleRootItem())) {
        tab_main_->setCurrentIndex(kFiltersTab);
        list_reports_->setFocus();
        UiHooks::MessageBox("Please select at least one report to create.", MsgButtons::Ok,
                            MsgIcon::Exclamation);
        return false;
    }
    // The filters are searched only while lookups are off, as the question matters only then.
    if (!run_options_.DoDnsLookups && FiltersNeedDnsNames()) {
        if (UiHooks::MessageBox(DnsQuestion(), MsgButtons::OkCancel, MsgIcon::Question) !=
            MsgAnswer::Ok)
            return false;
        // The option is changed in run_options_, from which BuildRunSettings fills the run and
        // saves it for the next start.
        run_options_.DoDnsLookups = true;
    }
    // The first row is taken as HTML, so the order in which the formats are listed matters here.
    // An empty list skips the check.
    QListWidgetItem* html = list_formats_->count() > 0 ? list_formats_->item(0) : nullptr;
    if (html != nullptr && html->checkState() != Qt::Checked) {
        if (UiHooks::MessageBox("Logvane always needs to create reports in (at least) HTML "
                                "format.\n\nChoose OK to add HTML format and continue, or "
                                "Cancel to stop.",
                                MsgButtons::OkCancel, MsgIcon::Exclamation) != MsgAnswer::Ok)
            return false;
        html->setCheckState(Qt::Checked);
    }
    return true;
}

// Copies the state of the controls into a new run and stores the choices in the registry.
// CreateReports calls it only after OkToCreate, so days, reports and formats have been checked.
std::shared_ptr<ClsRunSettings> UcNewReport::BuildRunSettings() {
    // The box is read into run_options_ first, because Absorb below passes that record on to the
    // run.
    run_options_.CreateCharts = check_create_charts_->isChecked();
    auto run = std::make_shared<ClsRunSettings>();
    LvDate::Date first = LvDate::Today();
    LvDate::Date last = first;
    (void)SelectedDays(first, last);
    RunDays::Set(*run, first, last);
    run->CreateDate = LvDate::Now();
    run->RunOptions().Absorb(run_options_);
    // The run gets the number of results, not the slider's position, and the registry stores the
    // same number, so the setting survives a change of the scale.
    run->ResultsCount = ResultsAtPosition(list_number_of_results_->value());
    ReportLists::ListBox_GetCheckboxes(run->ReportFormats(), list_formats_);
    ReportLists::TreeView_GetCheckboxes(run->Reports(), list_reports_);
    // The run keeps copies: later edits of the current filters reach neither it nor the report
    // library that records it.
    auto filters = std::make_shared<ClsFilters>();
    for (const auto& filter : filters_) filters->Add(filter->Clone(), true);
    run->Filters = std::move(filters);
    run->DebugFlag = check_debug_->isChecked();
    run->Comments =
        XMLUtils::CDataEscape(TextCodec::TrimSpace(edit_comments_->toPlainText().toStdString()));
    // The status-code page goes with the two error reports; the tree does not offer it.
    ClsReports& reports = run->Reports();
    // Runs after the tree's ticks were copied, since it reads the reports' selected state. A
    // report that is not in the list counts as not selected.
    const auto selected = [&](const char* id) {
        const IReport* report = reports.Item(id);
        return report != nullptr && report->Selected();
    };
    // Set in both directions: with neither error report selected, the page is switched off as
    // well.
    if (IReport* codes = reports.Item("ErrorCodes"))
        codes->SetSelected(selected("Errors") || selected("ScriptErrors"));
    // What is saved here is what InitView loads the next time: run options, number of results and
    // formats. Days, filters and comments are not stored.
    run->RunOptions().SaveToRegistry();
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kResultsToShowValue,
                       std::to_string(run->ResultsCount));
    run->ReportFormats().Selections_SaveToRegistry();
    return run;
}

void UcNewReport::CreateReports() {
    if (!OkToCreate()) return;
    emit createButtonClicked(BuildRunSettings());
}

// Registers a control with this object's event filter. Each control goes into drop_controls_;
// drag_over_controls_ holds those that also ask while something is dragged over them. A null
// control is skipped.
void UcNewReport::ForwardDrops(QWidget* control, bool drag_over) {
    if (control == nullptr) return;
    control->setAcceptDrops(true);
    control->installEventFilter(this);
    drop_controls_.push_back(control);
    if (drag_over) drag_over_controls_.push_back(control);
    // In a scroll area such as the report tree the mouse and drag events go to the viewport, so it
    // must be watched and listed too; the outer widget alone would miss them.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
        area->viewport()->installEventFilter(this);
        drop_controls_.push_back(area->viewport());
        if (drag_over) drag_over_controls_.push_back(area->viewport());
    }
}

// Answers drags and drops on the registered controls through DropHook and leaves other events to
// the base class.
bool UcNewReport::eventFilter(QObject* watched, QEvent* event) {
    const auto listed = [](const std::vector<QObject*>& list, QObject* object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Events of a control that is not registered go on to normal handling.
            if (!listed(drop_controls_, watched)) break;
            // A drag-enter event is a kind of drag-move event in Qt, so one cast serves both
            // cases. The entering must be accepted too, or no move or drop would follow.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // A control whose drag-over is not passed on takes whatever the main window takes
            // when it is dropped.
            if (!listed(drag_over_controls_, watched) || DropHook::Offer(drag->mimeData(), false))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Returning true ends the handling here, so that the control, for example a list with
            // its own drop behaviour, does not change the answer.
            return true;
        }
        case QEvent::Drop: {
            if (!listed(drop_controls_, watched)) break;
            auto* drop = static_cast<QDropEvent*>(event);
            // The second argument is true for the drop itself and false while dragging. The drop
            // is offered for each registered control, including those that accepted the drag
            // without asking.
            if (DropHook::Offer(drop->mimeData(), true))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
