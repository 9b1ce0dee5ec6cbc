/*
 * Edits a test whose value is a set of numbers by letting the user choose names from a list. A
 * Table gives each window its number range, the function that names a number, and the choice
 * between check boxes and plain selection. Init fills the list and then loads the test's line of
 * numbers into it; OK writes the chosen numbers back as such a line. A row is tied to its number
 * only by the table's first number, so the rows must stay in the order Init created them.
 */
#include "analyser/ui/filters/set_test_forms.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/content_types.h"
#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/filters/i_test.h"
#include "analyser/filters/test_names.h"
#include "analyser/ui/filters/filter_ui_support.h"

using FilterUi::Q;

FormSetTest::FormSetTest(Table table, QWidget* parent)
    : TestEditForm(parent),
      table_(std::move(table)),
      list_main_(new QListWidget(this)),
      lab_unlisted_(FilterUi::ValueLabel(this, "LabUnlisted")),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QString::fromLatin1(table_.object_name));
    setWindowTitle(table_.caption);
    list_main_->setObjectName(QStringLiteral("ListMain"));
    // With check boxes the ticks hold the choice and the selection is only a cursor. Without them
    // the selection is the choice, so several rows must be selectable.
    list_main_->setSelectionMode(table_.check_boxes ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
    lab_unlisted_->hide();

    auto* layout = new QVBoxLayout(this);
    if (!table_.prompt.isEmpty())
        layout->addWidget(FilterUi::CaptionLabel(this, "Label2", table_.prompt));
    auto* list_label = FilterUi::CaptionLabel(this, "Label1", table_.list_label);
    list_label->setBuddy(list_main_);
    layout->addWidget(list_label);
    layout->addWidget(list_main_, 1);
    layout->addWidget(lab_unlisted_);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(380, table_.check_boxes ? 440 : 320);

    connect(but_ok_, &QPushButton::clicked, this, &FormSetTest::OnOk);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// Can be called again, since it starts from an empty list. Without a test the names are shown with
// nothing chosen.
void FormSetTest::Init() {
    list_main_->clear();
    for (int number = table_.first_number; number <= table_.last_number; ++number) {
        auto* item = new QListWidgetItem(Q(table_.name_of(number)), list_main_);
        // An item shows a check box only once it has a check state, so even an unticked one is
        // set.
        if (table_.check_boxes) item->setCheckState(Qt::Unchecked);
    }
    if (test_ == nullptr) return;
    // The rows must exist by now, as SetAsSingleLine can only choose rows already in the list.
    const std::string unlisted = SetAsSingleLine(test_->AsSingleLine());
    lab_unlisted_->setText(
        tr("Values that cannot be chosen here are removed by OK: %1").arg(Q(unlisted)));
    lab_unlisted_->setVisible(!unlisted.empty());
}

bool FormSetTest::IsChosen(int row) const {
    const QListWidgetItem* item = list_main_->item(row);
    // The list returns null for a row outside its range; such a row counts as not chosen, and
    // SetChosen ignores it.
    if (item == nullptr) return false;
    return table_.check_boxes ? item->checkState() == Qt::Checked : item->isSelected();
}

void FormSetTest::SetChosen(int row, bool chosen) {
    QListWidgetItem* item = list_main_->item(row);
    if (item == nullptr) return;
    if (table_.check_boxes)
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    else
        item->setSelected(chosen);
}

// Writes the numbers in ascending order with one blank between them. With a first number of 2,
// chosen rows 0 and 3 give "2 5"; no choice gives an empty line.
std::string FormSetTest::AsSingleLine() const {
    std::string line;
    for (int row = 0; row < list_main_->count(); ++row) {
        if (!IsChosen(row)) continue;
        if (!line.empty()) line += ' ';
        line += std::to_string(row + table_.first_number);
    }
    return line;
}

// Replaces the current choice and returns the words it could not place. For the range 2 to 7, "3 9
// 5" chooses rows 1 and 3 and returns "9". A repeated number just chooses its row again.
std::string FormSetTest::SetAsSingleLine(std::string_view line) {
    for (int row = 0; row < list_main_->count(); ++row) SetChosen(row, false);
    std::string unlisted;
    std::string_view rest = TextCodec::TrimBlanks(line);
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        // Two blanks in a row produce an empty word, which is skipped.
        if (word.empty()) continue;
        const int number = Utils::LeadingNumber(word);
        if (number >= table_.first_number && number <= table_.last_number) {
            SetChosen(number - table_.first_number, true);
            continue;
        }
        if (!unlisted.empty()) unlisted += ' ';
        unlisted += word;
    }
    return unlisted;
}

// The line is built from the list alone, so numbers without a row disappear from the test here, as
// the label warns. Cancel leaves the test untouched.
void FormSetTest::OnOk() {
    if (test_ != nullptr) test_->SetAsSingleLine(AsSingleLine());
    Finish(kOk);
}

// The empty prompt makes the base constructor leave out the Label2 text.
FormContentTypes::FormContentTypes(QWidget* parent)
    : FormSetTest({.object_name = "FormContentTypes",
                   .caption = tr("Test: Content Types"),
                   .prompt = {},
                   .list_label = tr("&List of content types:"),
                   .first_number = 1,
                   .last_number = 10,
                   .name_of = ContentTypes::PluralName,
                   .check_boxes = false},
                  parent) {}

// Numbering starts at 2, so row 0 stands for brand 2 and row 5 for brand 7.
FormBrowserBrands::FormBrowserBrands(QWidget* parent)
    : FormSetTest({.object_name = "FormBrowserBrands",
                   .caption = tr("Test: Browser Brands"),
                   .prompt = tr("Please select the browser brands to match."),
                   .list_label = tr("&List of browser brands:"),
                   .first_number = 2,
                   .last_number = 7,
                   .name_of = BrowserBrands::BrandName,
                   .check_boxes = false},
                  parent) {}

// Uses check boxes, so clicking one category does not drop the others, and the window opens taller
// for its 18 rows.
FormUserAgentCategories::FormUserAgentCategories(QWidget* parent)
    : FormSetTest({.object_name = "FormUserAgentCategories",
                   .caption = tr("Test: User Agent Categories"),
                   .prompt = tr("Please select the user agent categories to match."),
                   .list_label = tr("&List of user agent categories:"),
                   .first_number = 1,
                   .last_number = 18,
                   .name_of = UserAgentCategories::CategoryName,
                   .check_boxes = true},
                  parent) {}
