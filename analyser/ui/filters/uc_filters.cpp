/*
 * Shows a shared filter list as a tree and turns button clicks and drops into changes to it. After
 * a change UpdateUi refills the tree, picks the sentence for the new include and exclude counts
 * and sets the buttons. A drop takes a detour: it only starts a short timer, and ApplyDrop later
 * reads what was dropped from the shared OleDnd state. Hosts learn of a possible new count through
 * filtersCountChanged, which NewFilter leaves to its callers and AddFilter does not emit.
 */
#include "analyser/ui/filters/uc_filters.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/ui/filters/drop_target.h"
#include "analyser/ui/filters/filter_grid.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/ui/filters/filter_views_host.h"

namespace {

// 0, 1, or 2 for two or more.
int Bucket(int count) {
    // Maps even a negative count into 0 to 2, which keeps both subscripts of kSentences in range;
    // 5 gives 2.
    return count <= 0 ? 0 : (count == 1 ? 1 : 2);
}

}  // namespace

UcFilters::UcFilters(QWidget* parent)
    : QWidget(parent),
      list_filters_(new QTreeWidget(this)),
      but_add_(FilterUi::Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(FilterUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(FilterUi::Button(this, "ButDelete", tr("&Delete..."))),
      lab_desc_(FilterUi::ValueLabel(this, "LabDesc")) {
    setObjectName(QStringLiteral("UcFilters"));
    list_filters_->setObjectName(QStringLiteral("ListFilters"));
    FilterGrid::Prepare(list_filters_);
    // Stands in only until the first UpdateUi replaces it with the sentence for the real counts.
    lab_desc_->setText(CombinedEffect(2, 2));
    timer_dnd_.setObjectName(QStringLiteral("TimerDnd"));
    // The drop is handled from the event loop 10 ms later, so a modal editor or message box does
    // not open inside the drop handler. Starting a running QTimer restarts it, so two starts
    // within that time lead to one ApplyDrop.
    timer_dnd_.setInterval(10);
    timer_dnd_.setSingleShot(true);

    auto* label1 = FilterUi::CaptionLabel(this, "Label1", tr("&List of filters:"));
    label1->setBuddy(list_filters_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(but_add_);
    buttons->addWidget(but_edit_);
    buttons->addWidget(but_delete_);
    buttons->addStretch(1);
    auto* list_row = new QHBoxLayout;
    list_row->addWidget(list_filters_, 1);
    list_row->addLayout(buttons);
    auto* frame1 = new QGroupBox(tr("Combined effect of filters"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* frame1_layout = new QVBoxLayout(frame1);
    frame1_layout->addWidget(lab_desc_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(list_row, 1);
    layout->addWidget(frame1);

    new DropTarget(this, QString::fromLatin1(kAcceptedDrops), &timer_dnd_);
    connect(list_filters_, &QTreeWidget::itemSelectionChanged, this, &UcFilters::UpdateButtons);
    connect(list_filters_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    // The signal is emitted here and not in NewFilter because ApplyDrop calls NewFilter too and
    // emits it once for all its branches. It also goes out after a cancelled editor.
    connect(but_add_, &QPushButton::clicked, this, [this] {
        NewFilter(false);
        emit filtersCountChanged();
    });
    connect(but_edit_, &QPushButton::clicked, this, &UcFilters::EditSelected);
    connect(but_delete_, &QPushButton::clicked, this, &UcFilters::DeleteSelected);
    connect(&timer_dnd_, &QTimer::timeout, this, &UcFilters::ApplyDrop);
    UpdateButtons();
}

void UcFilters::SetFilters(ClsFilters* filters) {
    filters_ = filters;
    UpdateUi();
}

// Without a list the filter is dropped silently. A caller that needs the new count must read it
// itself.
void UcFilters::AddFilter(std::shared_ptr<ClsFilter> filter) {
    if (filters_ == nullptr) return;
    filters_->Add(std::move(filter), false);
    UpdateUi();
}

// The row is chosen by the includes and the column by the excludes: 3 includes and 1 exclude read
// kSentences[2][1], "at least one Include filter" with "the Exclude filter".
QString UcFilters::CombinedEffect(int includes, int excludes) {
    static const char* const kSentences[3][3] = {
        {"There are no filters defined, so all hits will be counted.",
         "Hits will be counted unless they match the Exclude filter.",
         "Hits will be counted unless they match an Exclude filter."},
        {"Hits will be counted if they match the Include filter.",
         "Hits will be counted if they match the Include filter and do not match the Exclude "
         "filter.",
         "Hits will be counted if they match the Include filter and do not match an Exclude "
         "filter."},
        {"Hits will be counted if they match at least one Include filter.",
         "Hits will be counted if they match at least one Include filter and do not match the "
         "Exclude filter.",
         "Hits will be counted if they match at least one Include filter and do not match any "
         "Exclude filter."},
    };
    return tr(kSentences[Bucket(includes)][Bucket(excludes)]);
}

void UcFilters::UpdateUi() {
    FilterGrid::Fill(list_filters_, filters_, FilterGrid::GeneralDateText);
    // No list counts as no filters, which gives the sentence that all hits will be counted.
    const int includes = filters_ != nullptr ? filters_->IncludeFiltersCount() : 0;
    const int excludes = filters_ != nullptr ? filters_->ExcludeFiltersCount() : 0;
    lab_desc_->setText(CombinedEffect(includes, excludes));
    UpdateButtons();
}

void UcFilters::UpdateButtons() {
    const bool filter_row = FilterGrid::SelectedPosition(list_filters_).has_value();
    but_edit_->setEnabled(filter_row);
    but_delete_->setEnabled(filter_row);
}

int UcFilters::EditFilter(ClsFilter& filter, bool take_drop) {
    return FilterGrid::EditFilter(this, filter, take_drop,
                                  [this](QWidget* form) { emit editorLoaded(form); });
}

void UcFilters::NewFilter(bool take_drop) {
    auto filter = std::make_shared<ClsFilter>();
    // The filter joins the list only after the editor answers 1, so a cancelled drop or Add leaves
    // the list alone.
    if (EditFilter(*filter, take_drop) != 1 || filters_ == nullptr) return;
    filters_->Add(filter, false);
    UpdateUi();
}

void UcFilters::EditSelected() {
    const std::optional<int> position = FilterGrid::SelectedPosition(list_filters_);
    // The position counts from 1, hence the test against Count() itself. The check is repeated
    // here because a double click can arrive with no filter row selected.
    if (!position || filters_ == nullptr || *position > filters_->Count()) return;
    std::shared_ptr<ClsFilter> copy = filters_->Item(*position)->Clone();
    if (EditFilter(*copy, false) != 1) return;
    // Cancel has already returned with only the clone touched. Removing before adding keeps
    // position valid and keeps the old version from meeting the list's duplicate rule.
    filters_->Remove(*position);
    filters_->Add(copy, false);
    UpdateUi();
}

void UcFilters::DeleteSelected() {
    const std::optional<int> position = FilterGrid::SelectedPosition(list_filters_);
    if (!position || filters_ == nullptr || *position > filters_->Count()) return;
    // This may refer to text inside the filter itself, so it must not be read after Remove below.
    const std::string& name = filters_->Item(*position)->Name();
    std::string question = "Are you sure that you want to delete the selected filter";
    if (!name.empty()) question += " (\"" + name + "\") ";
    question += " from the list of current filters?";
    if (UiHooks::MessageBox(question, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::No)
        return;
    filters_->Remove(*position);
    UpdateUi();
    // Sent after UpdateUi, so receivers find the list, the tree and the sentence already up to
    // date.
    emit filtersCountChanged();
}

void UcFilters::ApplyDrop() {
    // Matters when ApplyDrop is called directly: a tick still pending would otherwise apply the
    // same drop a second time.
    timer_dnd_.stop();
    if (OleDnd::DropKind != OleDnd::kDropLink)
        UiHooks::MessageBox("Please only drop special links from generated reports.",
                            MsgButtons::Ok, MsgIcon::Exclamation);
    else if (OleDnd::DropIsLinkWithTestId())
        NewFilter(true);
    else
        FilterViewsHost::Current().EnableDropActionTimer();
    // Reached by each branch, even a refused drop or a link passed to the main window, so
    // receivers must not take it as proof of a change.
    emit filtersCountChanged();
}
