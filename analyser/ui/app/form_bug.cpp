/*
 * Builds a four-tab support window and turns what the user leaves in it into an archive on disk.
 * The constructor makes the widgets through one builder per tab; Init then loads the stored
 * contact values and gathers the diagnostic rows, so it has to run before the window is used. The
 * list widget is the one store of the rows: AddInfoRow writes them in and Rows reads them back
 * with their checks. BuildZipFile collects the fields, writes the values file, packs the archive
 * and, on success, reveals the sending part of the last tab.
 */
#include "analyser/ui/app/form_bug.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/app/app_links.h"
#include "analyser/app/config_update.h"
#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/shell_api_widgets.h"
#include "qtshared/file_dialog.h"

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;
using FormParts::ValueLabel;

namespace {

// The row's type number is stored under this role in the type column, beside the name shown there,
// so Rows gets the number back without parsing displayed text.
constexpr int kTypeRole = Qt::UserRole;

// A label showing one link; a click opens it through the desktop.
QLabel* LinkLabel(QWidget* parent, const char* name, const QString& address, const QString& shown) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::RichText);
    // Both strings are escaped because the label renders rich text: an & or a quote in the address
    // could otherwise be read as markup or end the href early.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
    // QLabel emits linkActivated while openExternalLinks is off, its default. With that on, Qt
    // would open the link itself and bypass UiHooks.
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& link) { UiHooks::OpenUrl(S(link)); });
    return label;
}

}  // namespace

FormBug::FormBug(QWidget* parent) : ModalForm(parent) {
    setObjectName(QStringLiteral("FormBug"));
    setWindowTitle(QStringLiteral("Support Request"));
    auto* intro = CaptionLabel(
        this, "LabIntro",
        QStringLiteral("Use this window to report a bug or request help from Brindle Software. "
                       "Fill out the first three tabs, then follow the instructions on the final "
                       "tab to send the request to Brindle Software."));
    tab_main_ = new QTabWidget(this);
    tab_main_->setObjectName(QStringLiteral("TabMain"));
    tab_main_->addTab(BuildDescriptionTab(), QStringLiteral("Step 1 - Description"));
    tab_main_->addTab(BuildDiagnosticsTab(), QStringLiteral("Step 2 - Diagnostics"));
    tab_main_->addTab(BuildContactTab(), QStringLiteral("Step 3 - Contact"));
    tab_main_->addTab(BuildSendTab(), QStringLiteral("Step 4 - Build and Send"));
    auto* help = Button(this, "ButHelp", QStringLiteral("&Help"));
    auto* close = Button(this, "ButClose", QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(tab_main_, 1);
    layout->addLayout(buttons);
    resize(760, 640);
    // The button saves nothing: the contact values are stored by BuildZipFile, so text typed
    // without a build is not kept for the next Init.
    connect(close, &QPushButton::clicked, this, [this] { Finish(kOk); });
    connect(help, &QPushButton::clicked, this, [this] {
        // The page name follows the tab in view: on Step 3, index 2, it is FormBug2. Moving or
        // inserting a tab therefore changes which help page opens.
        Help::ShowOnlineHelp("FormBug" + std::to_string(tab_main_->currentIndex()));
    });
}

QWidget* FormBug::BuildDescriptionTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* caption = CaptionLabel(
        page, "LabDesc",
        QStringLiteral("Please enter a &description of the problem. Please provide as much detail "
                       "as possible, including any steps taken to reproduce the problem."));
    edit_desc_ = new QPlainTextEdit(page);
    edit_desc_->setObjectName(QStringLiteral("EditDesc"));
    // The & in the caption works through the buddy: Alt+D puts the cursor in the box below it.
    caption->setBuddy(edit_desc_);
    layout->addWidget(caption);
    layout->addWidget(edit_desc_, 1);
    return page;
}

// Leaves the list empty for Init and AddFile to fill. The header labels have to keep the order of
// the Column enum, which addresses the cells everywhere else.
QWidget* FormBug::BuildDiagnosticsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* caption = CaptionLabel(
        page, "LabValues",
        QStringLiteral("Here is a list of the diagnostic &values which will be sent along with "
                       "your request. Clear the checkbox for any value that you do not want "
                       "included."));
    list_main_ = new QTreeWidget(page);
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setRootIsDecorated(false);
    list_main_->setHeaderLabels(
        {QStringLiteral("Type"), QStringLiteral("Value"), QStringLiteral("Description")});
    list_main_->header()->setSectionResizeMode(QHeaderView::Interactive);
    list_main_->setColumnWidth(kType, 140);
    list_main_->setColumnWidth(kValue, 340);
    caption->setBuddy(list_main_);
    auto* add = Button(page, "ButAddFile", QStringLiteral("&Add File..."));
    auto* check = Button(page, "ButCheckAll", QStringLiteral("&Check All"));
    auto* uncheck = Button(page, "ButUncheckAll", QStringLiteral("&Uncheck All"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addStretch();
    buttons->addWidget(check);
    buttons->addWidget(uncheck);
    layout->addWidget(caption);
    layout->addWidget(list_main_, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &FormBug::PickFile);
    connect(check, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(uncheck, &QPushButton::clicked, this, [this] { CheckAll(false); });
    return page;
}

QWidget* FormBug::BuildContactTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* caption = CaptionLabel(
        page, "LabContact",
        QStringLiteral("Please &enter your contact information. All fields are optional."));
    layout->addWidget(caption);
    auto* form = new QFormLayout;
    const auto line = [&](const char* name, const QString& caption) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, edit);
        return edit;
    };
    edit_name_ = line("EditName", QStringLiteral("Name:"));
    edit_company_ = line("EditCompany", QStringLiteral("Company:"));
    edit_phone_ = line("EditPhone", QStringLiteral("Phone:"));
    edit_email_ = line("EditEmail", QStringLiteral("Email:"));
    caption->setBuddy(edit_name_);
    edit_other_comments_ = new QPlainTextEdit(page);
    edit_other_comments_->setObjectName(QStringLiteral("EditOtherComments"));
    form->addRow(QStringLiteral("Other / comments:"), edit_other_comments_);
    layout->addLayout(form, 1);
    return page;
}

// Lays out one group to build the archive and one to send it. The second group, the password note
// and the status line start hidden, until a password is typed or a build runs.
QWidget* FormBug::BuildSendTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* build = new QGroupBox(QStringLiteral("Build ZIP file"), page);
    auto* build_layout = new QVBoxLayout(build);
    build_layout->addWidget(CaptionLabel(
        build, "LabBuildIntro",
        QStringLiteral("When you have filled in the values on the other tabs, click below to "
                       "collect all selected data into a new file named support.zip that you can "
                       "send to Brindle Software.")));
    build_layout->addWidget(CaptionLabel(
        build, "LabPasswordIntro",
        QStringLiteral("You can assign a password to the ZIP file if desired. Leave the Password "
                       "field blank to omit a password. Please note that you will need to send "
                       "the password to Brindle Software somehow, and if you choose an insecure "
                       "method then the ZIP file will not be well-protected.")));
    auto* password_row = new QHBoxLayout;
    auto* password_caption = CaptionLabel(build, "LabPassword", QStringLiteral("&Password:"));
    password_caption->setWordWrap(false);
    edit_password_ = new QLineEdit(build);
    edit_password_->setObjectName(QStringLiteral("EditPassword"));
    edit_password_->setEchoMode(QLineEdit::Password);
    password_caption->setBuddy(edit_password_);
    password_row->addWidget(password_caption);
    password_row->addWidget(edit_password_, 1);
    build_layout->addLayout(password_row);
    lab_password_note_ = CaptionLabel(
        build, "LabPasswordNote",
        QStringLiteral("Note: the password is used exactly as typed (capital letters count) and "
                       "is not stored."));
    lab_password_note_->setVisible(false);
    build_layout->addWidget(lab_password_note_);
    but_build_zip_file_ =
        Button(build, "ButBuildZipFile", QStringLiteral("&Build support.zip File"));
    auto* build_row = new QHBoxLayout;
    build_row->addWidget(but_build_zip_file_);
    build_row->addStretch();
    build_layout->addLayout(build_row);
    lab_build_status_ = ValueLabel(build, "LabBuildStatus");
    lab_build_status_->setVisible(false);
    build_layout->addWidget(lab_build_status_);
    layout->addWidget(build);

    group_send_ = new QGroupBox(QStringLiteral("Send ZIP file"), page);
    group_send_->setObjectName(QStringLiteral("GroupSend"));
    auto* send = new QVBoxLayout(group_send_);
    send->addWidget(CaptionLabel(group_send_, "LabCreated",
                                 QStringLiteral("The following file has been created:")));
    lab_support_zip_full_path_ = ValueLabel(group_send_, "LabSupportZipFullPath");
    send->addWidget(lab_support_zip_full_path_);
    but_view_file_ = Button(group_send_, "ButViewFile", QStringLiteral("View File in Fold&er"));
    auto* view_row = new QHBoxLayout;
    view_row->addWidget(but_view_file_);
    view_row->addStretch();
    send->addLayout(view_row);
    send->addWidget(CaptionLabel(group_send_, "LabSendTo",
                                 QStringLiteral("Please send the support.zip file via email to:")));
    const QString email = Q(AppLinks::Address(AppLinks::Link::SupportEmail));
    lab_link_email_ =
        LinkLabel(group_send_, "LabLinkEmail", QStringLiteral("mailto:") + email, email);
    send->addWidget(lab_link_email_);
    send->addWidget(CaptionLabel(
        group_send_, "LabWebIntro",
        QStringLiteral("You can also click here to open the support web site in a browser:")));
    const QString web = Q(AppLinks::Address(AppLinks::Link::Support));
    lab_link_web_ = LinkLabel(group_send_, "LabLinkWeb", web, web);
    send->addWidget(lab_link_web_);
    group_send_->setVisible(false);
    layout->addWidget(group_send_);
    layout->addStretch();

    // This works in one direction: the first character typed shows the note, and clearing the
    // field again leaves it visible.
    connect(edit_password_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) lab_password_note_->setVisible(true);
    });
    connect(but_build_zip_file_, &QPushButton::clicked, this, &FormBug::BuildZipFile);
    // The path is taken from the label, which doubles as its store, so the label has to hold the
    // plain path with no added wording.
    connect(but_view_file_, &QPushButton::clicked, this,
            [this] { ShellApi::ExplorerSelect(S(lab_support_zip_full_path_->text())); });
    return page;
}

void FormBug::Init() {
    BusyPointer busy;
    const SupportRequest::Contact contact = SupportRequest::LoadContactValues();
    edit_name_->setText(Q(contact.name));
    edit_company_->setText(Q(contact.company));
    edit_phone_->setText(Q(contact.phone));
    edit_email_->setText(Q(contact.email));
    edit_other_comments_->setPlainText(Q(contact.other));
    // Without this a second Init would list the diagnostics twice. It also removes the rows of
    // files the user added.
    list_main_->clear();
    for (const SupportRequest::InfoRow& row :
         SupportRequest::GatherDiagnostics(Globals::CurrentWebsite()))
        AddInfoRow(row);
    edit_desc_->setFocus();
}

void FormBug::AddInfoRow(const SupportRequest::InfoRow& row) {
    // Giving the list as parent appends the item at the end and makes the list its owner, so
    // clear() frees it.
    auto* item = new QTreeWidgetItem(
        list_main_, {Q(SupportRequest::InfoTypeName(row.type)), Q(row.value), Q(row.description)});
    item->setData(kType, kTypeRole, row.type);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // New rows start ticked whatever flag the passed row carries, so the user leaves values out by
    // unticking. Setting a state is also what makes the box appear: Qt draws none for an item
    // without one.
    item->setCheckState(kType, Qt::Checked);
}

// The description is trimmed before the test, so one made of blanks is refused like an empty one,
// and " log " is stored as "log". The file itself is not opened or looked for here.
bool FormBug::AddFile(const QString& path, const QString& description) {
    const QString trimmed = description.trimmed();
    if (path.isEmpty() || trimmed.isEmpty()) return false;
    AddInfoRow({SupportRequest::kTypeFile, S(path), S(trimmed)});
    return true;
}

void FormBug::PickFile() {
    const QString path =
        QtShared::PickOpenFile(this, QStringLiteral("Select file to add to support request"),
                               QString(), QStringLiteral("All files (*)"));
    if (path.isEmpty()) return;
    // Cancelling returns an empty string, which AddFile refuses, so the picked file is dropped
    // without a row. Accepting the prefilled word Description unchanged does add the file.
    const QString description = QInputDialog::getText(
        this, QStringLiteral("Get file description"),
        QStringLiteral("Please enter a brief description of this file (required)."),
        QLineEdit::Normal, QStringLiteral("Description"));
    (void)AddFile(path, description);
}

void FormBug::CheckAll(bool checked) {
    for (int i = 0; i < list_main_->topLevelItemCount(); ++i)
        list_main_->topLevelItem(i)->setCheckState(kType, checked ? Qt::Checked : Qt::Unchecked);
}

// Returns the rows in list order, unticked ones too, with the tick as the last field. Whoever
// takes the rows has to test that field.
std::vector<SupportRequest::InfoRow> FormBug::Rows() const {
    std::vector<SupportRequest::InfoRow> rows;
    for (int i = 0; i < list_main_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_main_->topLevelItem(i);
        rows.push_back({item->data(kType, kTypeRole).toInt(), S(item->text(kValue)),
                        S(item->text(kDescription)), item->checkState(kType) == Qt::Checked});
    }
    return rows;
}

// The values are matched to the members of Contact by position and are all text, so a swapped pair
// would compile and store, say, the phone number as the email.
SupportRequest::Contact FormBug::ContactFields() const {
    return {S(edit_name_->text()), S(edit_company_->text()), S(edit_phone_->text()),
            S(edit_email_->text()), S(edit_other_comments_->toPlainText())};
}

// The name is joined straight onto the folder, which relies on RoamingFolder ending in a
// separator. ValuesPath does the same.
std::string FormBug::ZipPath() const {
    return ConfigUpdate::RoamingFolder() + "support.zip";
}

std::string FormBug::ValuesPath() const {
    return ConfigUpdate::RoamingFolder() + "SupportValues.xml";
}

// Runs to its end within the click. Both steps report through one string, in which empty means
// success, and the second runs only if the first succeeded.
void FormBug::BuildZipFile() {
    BusyPointer busy;
    // The path is filled in before the outcome is known; its group is hidden just below, so it
    // stays out of sight after a failure.
    lab_support_zip_full_path_->setText(Q(ZipPath()));
    lab_build_status_->setText(QStringLiteral("Building support.zip file, please wait..."));
    lab_build_status_->setVisible(true);
    group_send_->setVisible(false);
    // The work below blocks the event loop, so the waiting text has to be painted now. User input
    // is held back, since a second click on the build button would enter this method again.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Saved before the build, so the contact values are kept for the next Init even when the
    // archive fails.
    SupportRequest::SaveContactValues(ContactFields());
    const std::vector<SupportRequest::InfoRow> rows = Rows();
    std::string error = SupportRequest::WriteSupportValues(
        ValuesPath(), S(edit_desc_->toPlainText()), ContactFields(), rows);
    // The values file has to be written first, because the archive step takes its path along with
    // the same rows.
    if (error.empty())
        error =
            SupportRequest::BuildSupportZip(ZipPath(), ValuesPath(), ConfigUpdate::RoamingFolder(),
                                            rows, S(edit_password_->text()));
    if (!error.empty()) {
        lab_build_status_->setText(QStringLiteral("Error - support.zip was not created: ") +
                                   Q(error));
        // Leaves the send group hidden, so an archive from an earlier build is not offered as the
        // new one.
        return;
    }
    lab_build_status_->setText(QStringLiteral("Done - support.zip created"));
    group_send_->setVisible(true);
    but_view_file_->setFocus();
}
