/*
 * Provides two dialogs, one to open and one to delete a web site, on top of a shared base that
 * lists the sites by title and shows the ID of the selected one. Init loads the summaries, fills
 * the list and selects the row for WebsiteId. From then on a selection change goes to
 * OnRowSelected, which each dialog implements its own way. In the open dialog WebsiteId follows
 * the selection and carries the result; the delete dialog compares it with the chosen row and
 * refuses a match.
 */
#include "analyser/ui/app/form_websites.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/ui/app/main_window_dialogs.h"
#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/site/cls_website_summaries.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/screen_pointer.h"

namespace {

// The row's text is the title, so the ID is kept as data beside it.
constexpr int kIdRole = Qt::UserRole;

// Used for comparing only; rows and results keep the ID as it was stored.
std::string Normalised(std::string_view id) {
    return TextCodec::AsciiLower(TextCodec::TrimBlanks(id));
}

// Rows sort by title as the user reads them: letter case does not count.
class TitleItem final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // The list calls this to place a row when it is added. "Shop" and "SHOP" compare as equal, so
    // neither goes before the other.
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// No item gives an empty ID, which the callers treat as no selection.
std::string RowId(const QListWidgetItem* item) {
    return item != nullptr ? item->data(kIdRole).toString().toStdString() : std::string();
}

}  // namespace

// Leaves the layout and the first button update to the derived constructors, because their buttons
// do not exist yet at this point.
FormWebsiteList::FormWebsiteList(QWidget* parent, const QString& object_name, const QString& prompt)
    : ModalForm(parent),
      label1_(new QLabel(prompt, this)),
      list_websites_(new QListWidget(this)),
      label2_(new QLabel(tr("Web site ID:"), this)),
      lab_website_id_(new QLabel(this)),
      but_help_(new QPushButton(tr("&Help"), this)) {
    setObjectName(object_name);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setBuddy(list_websites_);
    list_websites_->setObjectName(QStringLiteral("ListWebsites"));
    list_websites_->setSortingEnabled(true);
    list_websites_->setSelectionMode(QAbstractItemView::SingleSelection);
    label2_->setObjectName(QStringLiteral("Label2"));
    lab_website_id_->setObjectName(QStringLiteral("LabWebsiteId"));
    // Shows the ID literally, even if it contains something that looks like markup.
    lab_website_id_->setTextFormat(Qt::PlainText);
    but_help_->setObjectName(QStringLiteral("Command1"));
    setMinimumSize(380, 300);
    connect(list_websites_, &QListWidget::itemSelectionChanged, this, [this] { OnRowSelected(); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

FormWebsiteList::~FormWebsiteList() = default;

// Called once by each derived constructor, after it has put its own buttons into the row.
void FormWebsiteList::LayOut(QHBoxLayout* buttons) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(list_websites_);
    auto* id_row = new QHBoxLayout;
    id_row->addWidget(label2_);
    id_row->addWidget(lab_website_id_, 1);
    layout->addLayout(id_row);
    layout->addLayout(buttons);
}

// Can be called again to refresh: DeleteSelected does so after a deletion, and the new summaries
// replace the old ones.
void FormWebsiteList::Init() {
    websites_ = std::make_unique<ClsWebsiteSummaries>(Globals::Settings());
    ListWebsites_Fill();
    ListWebsites_Select(WebsiteId);
}

void FormWebsiteList::UnInit() {
    list_websites_->clear();
    websites_.reset();
}

void FormWebsiteList::ListWebsites_Fill() {
    // Clearing the list would otherwise report a selection change, and the open dialog would empty
    // WebsiteId before Init uses it to select the row.
    const QSignalBlocker blocker(list_websites_);
    list_websites_->clear();
    for (const auto& site : *websites_) {
        // Plain text: a QListWidget never reads markup, whatever the title holds.
        auto* item = new TitleItem(QString::fromStdString(site->Title));
        item->setData(kIdRole, QString::fromStdString(site->Id()));
        list_websites_->addItem(item);
    }
}

// Selects the first row whose ID matches without regard to letter case or surrounding blanks. An
// empty or unknown ID leaves nothing selected.
void FormWebsiteList::ListWebsites_Select(const std::string& id) {
    const std::string wanted = Normalised(id);
    {
        // Holds back the signals of the single steps, so that OnRowSelected runs once, below, with
        // the final selection. It runs even if no row matched, to bring the buttons and the ID
        // label up to date.
        const QSignalBlocker blocker(list_websites_);
        list_websites_->clearSelection();
        list_websites_->setCurrentItem(nullptr);
        for (int row = 0; !wanted.empty() && row < list_websites_->count(); ++row) {
            QListWidgetItem* item = list_websites_->item(row);
            if (Normalised(RowId(item)) != wanted) continue;
            list_websites_->setCurrentItem(item);
            item->setSelected(true);
            break;
        }
    }
    OnRowSelected();
}

// Reads the selection and not the current item, which can exist without being selected.
std::string FormWebsiteList::SelectedId() const {
    const QList<QListWidgetItem*> selected = list_websites_->selectedItems();
    return selected.isEmpty() ? std::string() : RowId(selected.front());
}

FormWebsites::FormWebsites(QWidget* parent)
    : FormWebsiteList(parent, QStringLiteral("FormWebsites"),
                      tr("&Please select a web site to open:")),
      but_ok_(new QPushButton(tr("OK"), this)),
      but_close_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Open Web Site"));
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_close_->setObjectName(QStringLiteral("ButClose"));
    LayOut(ClosingButtons(but_ok_, but_close_, but_help_));
    connect(but_ok_, &QPushButton::clicked, this, &FormWebsites::ChooseSelected);
    connect(but_close_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(list_websites_, &QListWidget::itemDoubleClicked, this, &FormWebsites::ChooseSelected);
    EnableButtons();
}

void FormWebsites::ChooseSelected() {
    // A double click arrives here without passing the OK button, so its condition is checked
    // again.
    if (SelectedId().empty()) return;
    Finish(kOk);
}

void FormWebsites::OnRowSelected() {
    // Must come first, because EnableButtons shows WebsiteId.
    WebsiteId = SelectedId();
    EnableButtons();
}

void FormWebsites::EnableButtons() {
    but_ok_->setEnabled(!SelectedId().empty());
    lab_website_id_->setText(QString::fromStdString(WebsiteId));
}

FormDeleteWebsites::FormDeleteWebsites(QWidget* parent)
    : FormWebsiteList(parent, QStringLiteral("FormDeleteWebsites"),
                      tr("&Please select a web site to delete:")),
      but_delete_(new QPushButton(tr("&Delete..."), this)),
      but_close_(new QPushButton(tr("Close"), this)) {
    setWindowTitle(tr("Delete Web Site"));
    but_delete_->setObjectName(QStringLiteral("ButDelete"));
    but_close_->setObjectName(QStringLiteral("ButClose"));
    // No default button: Enter must never delete.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {but_delete_, but_close_, but_help_}) {
        // Buttons in a Qt dialog are auto-default unless told otherwise, so one of them would
        // answer Enter.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    LayOut(buttons);
    connect(but_delete_, &QPushButton::clicked, this, &FormDeleteWebsites::DeleteSelected);
    connect(but_close_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    EnableButtons();
}

void FormDeleteWebsites::DeleteSelected() {
    // A copy of the ID, which stays valid when Init rebuilds the rows.
    const std::string id = SelectedId();
    if (id.empty()) return;
    if (id == WebsiteId) {
        (void)UiHooks::MessageBox("You cannot delete the currently open web site.", MsgButtons::Ok,
                                  MsgIcon::Exclamation);
        return;
    }
    // The list is reloaded only if the options dialog ended with kOk; after any other answer the
    // rows and the selection stay as they are.
    if (MainWindowDialogs::Current().ShowDeleteOptions(this, id) == kOk) Init();
}

void FormDeleteWebsites::OnRowSelected() {
    if (SelectedId().empty()) WebsiteId.clear();
    EnableButtons();
}

// Shows the selected row's ID and not WebsiteId, since the two differ in this dialog.
void FormDeleteWebsites::EnableButtons() {
    const std::string selected = SelectedId();
    but_delete_->setEnabled(!selected.empty());
    lab_website_id_->setText(QString::fromStdString(selected));
}
