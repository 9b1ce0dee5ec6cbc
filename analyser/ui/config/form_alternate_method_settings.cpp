/*
 * Edits how the search phrase is found in one search engine's result addresses. The constructor
 * builds and connects the controls without touching an engine; Init must run after Engine is set,
 * because it fills the lists and loads the current settings. From then on the row of the method
 * list decides which controls are usable and is the method number OnOk stores. A picked page fills
 * a helper list of path parts, and a click there sets the combo box that OnOk reads. Method, part
 * and prefix wait for OnOk, while a picked page can extend the engine's server names at once.
 */
#include "analyser/ui/config/form_alternate_method_settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_engines.h"
#include "analyser/config/search_engine_edits.h"
#include "analyser/ui/config/config_ui_support.h"

namespace {

using SearchEngineEdits::kEntirePath;
using SearchEngineEdits::kPartOfPath;

struct MethodRow {
    const char* name;
    const char* example;
};
// The position in this table is the method number: Init selects the row given by ParsingMethod()
// and SelectedMethod returns the row as it is. The order must therefore stay query string 0,
// entire path 1, part of the path 2. The constructor also quotes the examples by index.
constexpr MethodRow kMethods[] = {
    {.name = "Normal method (query string)", .example = "http://search.example.com/?q=photo"},
    {.name = "Entire path", .example = "http://dir.example.org/Arts/Photo/"},
    {.name = "Part of the path", .example = "http://search.example.net/web/photo/1/"},
};
// Entry k stands for part k + 1, so "3rd" at index 2 is part 3. The number of entries has to agree
// with SearchEngineEdits::kPathParts, which bounds the indexes set in Init and OnPathPartClicked.
constexpr const char* kParts[] = {"1st", "2nd", "3rd", "4th", "5th"};

}  // namespace

FormAlternateMethodSettings::FormAlternateMethodSettings(QWidget* parent)
    : ModalForm(parent),
      list_methods_(new QListWidget(this)),
      lab1_(ConfigUi::CaptionLabel(this, "Lab1",
                                   tr("&Which part of the path holds the search phrase?"))),
      list_path_part_index_(new QComboBox(this)),
      lab_path_prefix_(ConfigUi::CaptionLabel(this, "LabPathPrefix",
                                              tr("&Text to match at the start of the path:"))),
      edit_path_prefix_(new QLineEdit(this)),
      lab_prefix_example_(ConfigUi::CaptionLabel(this, "LabPrefixExample", tr("Example:  /Top"))),
      lab4_(ConfigUi::CaptionLabel(this, "Lab4",
                                   tr("You will probably want to leave the last field blank in "
                                      "most cases. You can use * and ? as wildcards."))),
      list_path_parts_(new QListWidget(this)),
      but_use_browser_(ConfigUi::Button(this, "ButUseBrowser", tr("Pic&k with Browser..."))),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormAlternateMethodSettings"));
    setWindowTitle(tr("Alternate Method Settings"));
    list_methods_->setObjectName(QStringLiteral("ListMethods"));
    list_path_part_index_->setObjectName(QStringLiteral("ListPathPartIndex"));
    edit_path_prefix_->setObjectName(QStringLiteral("EditPathPrefix"));
    list_path_parts_->setObjectName(QStringLiteral("ListPathParts"));
    list_path_parts_->setMaximumHeight(96);
    // Push buttons in a dialog are auto-default. Without this, Enter in the prefix field could
    // open the picker, since this button is created before OK.
    but_use_browser_->setAutoDefault(false);
    lab1_->setBuddy(list_path_part_index_);
    lab_path_prefix_->setBuddy(edit_path_prefix_);

    auto* overview = new QGroupBox(tr("Overview"), this);
    overview->setObjectName(QStringLiteral("Frame1"));
    auto* overview_layout = new QVBoxLayout(overview);
    overview_layout->addWidget(ConfigUi::CaptionLabel(
        overview, "Label1",
        tr("Most search engines pass the search phrase in the query string of their result "
           "pages, for example:\n    %1\nSome search engines and directories pass it in the URL "
           "path instead, as the entire path or as one part of it, for example:\n    %2\n    %3")
            .arg(QString::fromLatin1(kMethods[0].example), QString::fromLatin1(kMethods[1].example),
                 QString::fromLatin1(kMethods[2].example))));
    overview_layout->addWidget(ConfigUi::CaptionLabel(
        overview, "Label2",
        tr("Logvane assumes that most search engines use the first method (query string), but "
           "you can use this window to configure a search engine or directory that uses the "
           "alternate method (URL path).")));

    QLabel* lab_methods = ConfigUi::CaptionLabel(this, "Lab0", tr("&Method used:"));
    lab_methods->setBuddy(list_methods_);
    auto* part_row = new QGridLayout;
    part_row->addWidget(lab1_, 0, 0);
    part_row->addWidget(list_path_part_index_, 0, 1);
    part_row->addWidget(list_path_parts_, 1, 0);
    part_row->addWidget(but_use_browser_, 1, 1, Qt::AlignTop);
    part_row->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(overview);
    layout->addWidget(lab_methods);
    layout->addWidget(list_methods_);
    layout->addLayout(part_row);
    layout->addWidget(lab_path_prefix_);
    layout->addWidget(edit_path_prefix_);
    layout->addWidget(lab_prefix_example_);
    layout->addWidget(lab4_);
    layout->addStretch(1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(660, 0);

    connect(list_methods_, &QListWidget::currentRowChanged, this, [this] { UpdateEnabled(); });
    // itemClicked answers mouse clicks, not changes made by code, so refilling the list after a
    // pick leaves the part chosen earlier alone.
    connect(list_path_parts_, &QListWidget::itemClicked, this, [this] { OnPathPartClicked(); });
    connect(but_use_browser_, &QPushButton::clicked, this, [this] { OnUseBrowser(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormAlternateMethodSettings::Init() {
    list_methods_->clear();
    for (const MethodRow& method : kMethods)
        list_methods_->addItem(QString::fromLatin1(method.name) + tr(" -- for example: ") +
                               QString::fromLatin1(method.example));
    ConfigUi::FitListToRows(list_methods_, list_methods_->count());
    list_path_part_index_->clear();
    for (const char* part : kParts) list_path_part_index_->addItem(QString::fromLatin1(part));
    list_path_parts_->clear();
    if (Engine == nullptr) {
        // A QComboBox makes the first item added to it current, so the choice must be cleared here
        // or "1st" would look selected.
        list_path_part_index_->setCurrentIndex(-1);
        UpdateEnabled();
        ConfigUi::FitHeightToContents(this);
        return;
    }
    list_methods_->setCurrentRow(Engine->ParsingMethod());
    // The engine counts parts from 1 and the combo box from 0: part 3 selects index 2. A value
    // outside 1 to kPathParts, 0 for example, shows no choice.
    const std::int32_t part = Engine->PathPartIndex;
    list_path_part_index_->setCurrentIndex(
        part >= 1 && part <= SearchEngineEdits::kPathParts ? part - 1 : -1);
    edit_path_prefix_->setText(ConfigUi::Q(TextCodec::TrimBlanks(Engine->PathPrefix)));
    // currentRowChanged is emitted only when the row really changes, so the state is also set
    // directly. This comes before the height is fitted because it can replace label texts.
    UpdateEnabled();
    ConfigUi::FitHeightToContents(this);
}

int FormAlternateMethodSettings::SelectedMethod() const {
    return list_methods_->currentRow();
}

// The part controls need method 2 and the prefix controls method 1 or 2; with method 0 or no row
// (-1) both groups are disabled. Disabled controls keep their contents, so switching methods back
// and forth loses nothing.
void FormAlternateMethodSettings::UpdateEnabled() {
    const int method = SelectedMethod();
    const bool part = method == kPartOfPath;
    const bool path = method == kEntirePath || method == kPartOfPath;
    for (QWidget* control : std::initializer_list<QWidget*>{list_path_part_index_, list_path_parts_,
                                                            but_use_browser_, lab1_})
        control->setEnabled(part);
    for (QWidget* control : std::initializer_list<QWidget*>{edit_path_prefix_, lab_path_prefix_,
                                                            lab_prefix_example_, lab4_})
        control->setEnabled(path);
    if (method == kEntirePath) {
        lab_path_prefix_->setText(tr("&Text to match at the start of the path:"));
        lab_prefix_example_->setText(tr("Example:  /Top"));
    } else if (method == kPartOfPath) {
        lab_path_prefix_->setText(tr("&Text to match before the specified part of the path:"));
        lab_prefix_example_->setText(tr("Example:  /en/web/search/"));
    }
}

void FormAlternateMethodSettings::OnUseBrowser() {
    if (Engine == nullptr) return;
    const auto picked = ConfigUi::PickUrl(this, but_use_browser_, Engine->HomePageUrl);
    if (!picked) return;
    const std::vector<std::string> parts = SearchEngineEdits::PathParts(picked->url.Uri());
    // A page without path parts, such as a bare home page, changes neither the list nor the server
    // names; the user is told to run a real search first.
    if (parts.empty()) {
        (void)UiHooks::MessageBox(
            "You can use the pop-up browser to perform an actual search. When you close the "
            "pop-up browser, Logvane will break down the path returned by the search engine. You "
            "can then easily choose the desired part of the path from the list.",
            MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    list_path_parts_->clear();
    for (const std::string& part : parts) list_path_parts_->addItem(ConfigUi::Q(part));
    // This goes into Engine without waiting for OK. Cancel does not undo it here, so the caller
    // has to discard its copy. Without a result from WithServerName the names stay as they are.
    if (const auto names = SearchEngineEdits::WithServerName(Engine->ServerNames.AsJoinedString(),
                                                             picked->url.Host()))
        Engine->ServerNames.SetAsJoinedString(*names);
}

void FormAlternateMethodSettings::OnPathPartClicked() {
    // List and combo box share the same offset, so the row carries over unchanged: clicking the
    // third entry sets index 2, which OnOk reads as part 3. Longer paths are listed in full, but
    // rows from kPathParts on have no combo box entry and are ignored.
    const int row = list_path_parts_->currentRow();
    if (row >= 0 && row < SearchEngineEdits::kPathParts)
        list_path_part_index_->setCurrentIndex(row);
}

void FormAlternateMethodSettings::OnOk() {
    const int method = SelectedMethod();
    // The prefix field is disabled for the query string method, so a control character left in it
    // must not block OK there: the user could not reach the field to correct it.
    const bool uses_prefix = method == kEntirePath || method == kPartOfPath;
    if (uses_prefix && !ConfigUi::RefuseControlCharacters({{edit_path_prefix_, "Text to match"}}))
        return;
    // With nothing chosen the index is -1 and the part becomes 0; "2nd" is index 1 and gives part
    // 2.
    const std::int32_t part = list_path_part_index_->currentIndex() + 1;
    const std::string prefix = ConfigUi::Trimmed(edit_path_prefix_);
    // Nothing is written until this check passes. On a problem the dialog stays open with the
    // focus on the field concerned.
    if (const auto problem = SearchEngineEdits::CheckMethod(method, part, prefix)) {
        (void)UiHooks::MessageBox(problem->message, MsgButtons::Ok, MsgIcon::Exclamation);
        if (problem->field == SearchEngineEdits::MethodProblem::Field::PathPart)
            list_path_part_index_->setFocus();
        else
            edit_path_prefix_->setFocus();
        return;
    }
    if (Engine != nullptr) SearchEngineEdits::ApplyMethod(*Engine, method, part, prefix);
    Finish(kOk);
}
