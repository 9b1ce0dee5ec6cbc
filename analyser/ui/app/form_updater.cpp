/*
 * Runs a four-step wizard that fetches a signed list of configuration files, compares it with the
 * installed copies and downloads the ones the user checks. Init must run before the wizard is
 * used, since the constructor leaves step_ at 0. The list passes from FetchList through TakeList
 * into latest_, FillFileList turns it into rows, and DownloadCheckedFiles hands the checked rows
 * in turn to DownloadListItem. The flags busy_, list_downloaded_ and files_downloaded_ decide
 * which buttons work, and UpdateUi applies them after a change.
 */
#include "analyser/ui/app/form_updater.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

#include "analyser/ui/app/config_download.h"
#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/uc_3d_line.h"
#include "platform/atomic_file.h"

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;
using FormParts::ValueLabel;

namespace {

// The last step, where Next reads Finish and ends the wizard. The pages added in the constructor,
// StepCaption, GoToStep and CanAdvance are written for the same four steps, so a new step has to
// be fitted into all of them.
constexpr int kSteps = 4;
// Stored under Qt::UserRole in the file name column of a row whose installed copy was edited by
// the user. OnItemChanged looks for it, and DownloadListItem clears it once that copy is replaced.
const QString kUserEditedTag = QStringLiteral("Yes");

// A child widget hidden explicitly stays hidden when its page is shown, until setVisible(true) is
// called. The label is returned so that the call can wrap its creation.
QLabel* Hidden(QLabel* label) {
    label->setVisible(false);
    return label;
}

// "Downloading Search.xml... (12 KB)".
QString ProgressText(std::string_view name, std::int64_t bytes) {
    // Whole kilobytes, rounded down: 12,800 bytes gives 12 and 1,000 bytes gives 0. The English
    // locale groups thousands with commas whatever the system uses, so 2,048,000 bytes reads
    // 2,000. Both values go into one arg call, so a "%2" inside the name would not be taken for a
    // place marker.
    return QStringLiteral("Downloading %1... (%2 KB)")
        .arg(Q(name), QLocale(QLocale::English).toString(static_cast<qlonglong>(bytes / 1024)));
}

}  // namespace

// The pages are built before the connections are made, because the Build methods create the
// buttons and the list that the connections use. The step and its caption are set later, by Init.
FormUpdater::FormUpdater(QWidget* parent)
    : ModalForm(parent), download_(std::make_unique<ConfigDownload>()) {
    setObjectName(QStringLiteral("FormUpdater"));
    setWindowTitle(QStringLiteral("Update Configuration Files Wizard"));
    lab_step_desc_ = CaptionLabel(this, "LabStepDesc", QString());
    // The size is scaled from the label's own font, so a 10-point font becomes 12-point bold.
    QFont bold = lab_step_desc_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lab_step_desc_->setFont(bold);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("ShapeMain"));
    // The order matters: GoToStep shows index step - 1, so step 3 is the page at index 2. The
    // stack takes ownership of the pages, which are created without a parent.
    pages_->addWidget(BuildWelcomePage());
    pages_->addWidget(BuildListPage());
    pages_->addWidget(BuildFilesPage());
    pages_->addWidget(BuildDonePage());
    but_back_ = Button(this, "ButBack", QStringLiteral("<  &Back"));
    but_next_ = Button(this, "ButNext", QStringLiteral("&Next  >"));
    but_cancel_ = Button(this, "ButCancel", QStringLiteral("Cancel"));
    but_help_ = Button(this, "ButHelp", QStringLiteral("&Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(but_help_);
    buttons->addStretch();
    buttons->addWidget(but_back_);
    buttons->addWidget(but_next_);
    buttons->addSpacing(8);
    buttons->addWidget(but_cancel_);
    but_next_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lab_step_desc_);
    layout->addWidget(pages_, 1);
    layout->addWidget(new Uc3dLine(this));
    layout->addLayout(buttons);
    resize(700, 480);

    connect(but_next_, &QPushButton::clicked, this, &FormUpdater::Next);
    connect(but_back_, &QPushButton::clicked, this, &FormUpdater::Back);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, &FormUpdater::ShowHelp);
    connect(but_download_list_, &QPushButton::clicked, this, &FormUpdater::DownloadList);
    // Both Stop buttons share one handler, since the list and the files go through the same
    // ConfigDownload.
    connect(but_stop_download_list_, &QPushButton::clicked, this, &FormUpdater::StopDownload);
    connect(but_download_file_, &QPushButton::clicked, this, &FormUpdater::DownloadCheckedFiles);
    connect(but_stop_download_file_, &QPushButton::clicked, this, &FormUpdater::StopDownload);
    // itemChanged is also emitted for changes made by code. The methods that alter rows therefore
    // do so with filling_ or busy_ set, which makes OnItemChanged ignore them.
    connect(list_files_, &QTreeWidget::itemChanged, this, &FormUpdater::OnItemChanged);
}

// Defined here because the header only forward-declares ConfigDownload, and unique_ptr needs the
// complete type to delete it.
FormUpdater::~FormUpdater() = default;

QWidget* FormUpdater::BuildWelcomePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PicStep1"));
    auto* layout = new QVBoxLayout(page);
    for (const char* text :
         {"Welcome to the Update Configuration Files Wizard.",
          "Logvane uses several configuration files to store lists of search engines, user "
          "agents, and other types of information. From time to time new versions of these files "
          "may be made available. You can use this wizard to check for and install newer "
          "versions of these files.",
          "At each step of this wizard, you will need to read the instructions and fill out any "
          "fields in the main part of this window. When you have completed the necessary actions "
          "for that step, click the Next button at the bottom of the window to advance to the "
          "next step of the wizard.",
          "This wizard requires an active connection to the Internet so that any updated files "
          "may be downloaded from the Brindle Software web site.",
          "Please click the Next button below to advance to the next step of this wizard."})
        layout->addWidget(CaptionLabel(page, "LabWelcome", QString::fromUtf8(text)));
    layout->addStretch();
    return page;
}

// The error, notes and next-step labels start hidden. DownloadList hides them again at the start
// of a new try, and the outcome decides which of them appear.
QWidget* FormUpdater::BuildListPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PicStep2"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CaptionLabel(page, "LabDownloadList",
                                   QStringLiteral("Click this button to download the list of "
                                                  "current configuration files available from "
                                                  "the Brindle Software web site:")));
    // This label also acts as a flag: while it is shown, UpdateUi keeps the download button off.
    lab_no_address_ = Hidden(ValueLabel(page, "LabNoAddress"));
    layout->addWidget(lab_no_address_);
    but_download_list_ =
        Button(page, "ButDownloadList", QStringLiteral("&Download List of Configuration Files"));
    but_stop_download_list_ = Button(page, "ButStopDownloadList", QStringLiteral("&Stop Download"));
    but_stop_download_list_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(but_download_list_);
    row->addWidget(but_stop_download_list_);
    row->addStretch();
    layout->addLayout(row);
    auto* status = new QHBoxLayout;
    status->addWidget(CaptionLabel(page, "LabStatusCaption", QStringLiteral("Status:")), 0);
    lab_status_download_list_ = ValueLabel(page, "LabStatusDownloadList");
    lab_status_download_list_->setText(QStringLiteral("Ready"));
    status->addWidget(lab_status_download_list_, 1);
    layout->addLayout(status);
    lab_download_list_404_ = Hidden(CaptionLabel(
        page, "LabDownloadList404",
        QStringLiteral("There was an error trying to download the list of current configuration "
                       "files. Please retry the download. Should it fail again, please write to "
                       "Brindle Software support.")));
    layout->addWidget(lab_download_list_404_);
    lab_list_notes_ = Hidden(ValueLabel(page, "LabListNotes"));
    layout->addWidget(lab_list_notes_);
    lab_download_list_next_step_ = Hidden(CaptionLabel(
        page, "LabDownloadListNextStep",
        QStringLiteral("The list of current configuration files has been downloaded. Please "
                       "press the Next button below to advance to the next step of this wizard.")));
    layout->addWidget(lab_download_list_next_step_);
    layout->addStretch();
    return page;
}

// The page starts without rows; FillFileList adds them when a list has been taken. The status
// label stays hidden until there is something to report.
QWidget* FormUpdater::BuildFilesPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PicStep3"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CaptionLabel(
        page, "LabFilesIntro",
        QStringLiteral("Here is a list of the latest versions available along with your current "
                       "versions. You can also choose the Changes tab for a description of the "
                       "changes which have been made since your files were last updated.")));
    tab_files_ = new QTabWidget(page);
    tab_files_->setObjectName(QStringLiteral("SSTab1"));
    auto* files = new QWidget;
    auto* files_layout = new QVBoxLayout(files);
    auto* caption =
        CaptionLabel(files, "LabListFiles", QStringLiteral("&List of configuration files:"));
    list_files_ = new QTreeWidget(files);
    list_files_->setObjectName(QStringLiteral("ListFiles"));
    list_files_->setRootIsDecorated(false);
    list_files_->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Description"),
                                  QStringLiteral("Latest Available"),
                                  QStringLiteral("Your Current Version ")});
    // Description takes the spare width and the other columns fit their contents. The last column
    // must not stretch, or it would compete for that width. The call without a column sets the
    // mode of all columns, so the exception for Description has to follow it, and both must come
    // after the header labels, which create the columns.
    list_files_->header()->setStretchLastSection(false);
    list_files_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_files_->header()->setSectionResizeMode(kDescription, QHeaderView::Stretch);
    // Makes the caption's shortcut, Alt+L, move the focus to the list.
    caption->setBuddy(list_files_);
    files_layout->addWidget(caption);
    files_layout->addWidget(list_files_, 1);
    lab_explain_asterisk_ = Hidden(CaptionLabel(
        files, "LabExplainAsterisk",
        QStringLiteral("Files with an asterisk in the 'Your Current Version' field have been "
                       "changed by you.")));
    files_layout->addWidget(lab_explain_asterisk_);
    but_download_file_ =
        Button(files, "ButDownloadFile", QStringLiteral("&Download Checked Files"));
    but_stop_download_file_ =
        Button(files, "ButStopDownloadFile", QStringLiteral("&Stop Download"));
    but_stop_download_file_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(but_download_file_);
    row->addWidget(but_stop_download_file_);
    row->addStretch();
    files_layout->addLayout(row);
    auto* status = new QHBoxLayout;
    status->addWidget(CaptionLabel(files, "LabStatusFileCaption", QStringLiteral("Status:")), 0);
    lab_status_download_file_ = Hidden(ValueLabel(files, "LabStatusDownloadFile"));
    status->addWidget(lab_status_download_file_, 1);
    files_layout->addLayout(status);
    lab_download_file_next_step_ = Hidden(CaptionLabel(
        files, "LabDownloadFileNextStep",
        QStringLiteral("Click the Next button below to advance to the next step of the wizard.")));
    files_layout->addWidget(lab_download_file_next_step_);
    tab_files_->addTab(files, QStringLiteral("Files"));
    // Change notes come from the download: shown as plain text, never rendered.
    browser_desc_ = new QPlainTextEdit(page);
    browser_desc_->setObjectName(QStringLiteral("BrowserDesc"));
    browser_desc_->setReadOnly(true);
    tab_files_->addTab(browser_desc_, QStringLiteral("Changes"));
    layout->addWidget(tab_files_, 1);
    return page;
}

QWidget* FormUpdater::BuildDonePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PicStep4"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CaptionLabel(page, "LabNewChartTemplates",
                                   QStringLiteral("You have reached the end of the Update "
                                                  "Configuration Files wizard.  Click Finish "
                                                  "below to exit the wizard.")));
    layout->addStretch();
    return page;
}

// A number outside 1 to 4 gives "Step ?", for example 0, the value of step_ before Init.
QString FormUpdater::StepCaption(int step) {
    switch (step) {
        case 1:
            return QStringLiteral("Step 1: Welcome");
        case 2:
            return QStringLiteral("Step 2: Get List of Latest Available Files");
        case 3:
            return QStringLiteral("Step 3: Select and Download Updated Files");
        case 4:
            return QStringLiteral("Step 4: Done");
        default:
            return QStringLiteral("Step ?");
    }
}

// Discards the result of an earlier run, so both downloads have to be done again before Next works
// on steps 2 and 3.
void FormUpdater::Init() {
    list_downloaded_ = false;
    files_downloaded_ = false;
    files_need_update_ = 0;
    latest_ = ConfigUpdate::UpdateList();
    browser_desc_->clear();
    // An empty text means that the address can be used. The label has to be set before GoToStep,
    // whose UpdateUi reads whether it is hidden.
    const std::string problem = ConfigUpdate::AddressProblem(ConfigUpdate::UpdateAddress());
    lab_no_address_->setText(Q(problem));
    lab_no_address_->setVisible(!problem.empty());
    GoToStep(1);
}

// Does not check the range itself: Next ends the wizard at step 4 instead of going on, and Back
// does nothing at step 1. Other callers must pass 1 to 4.
void FormUpdater::GoToStep(int step) {
    step_ = step;
    pages_->setCurrentIndex(step - 1);
    lab_step_desc_->setText(StepCaption(step));
    // Must come before the focus is chosen, because it decides which widgets are enabled.
    UpdateUi();
    QWidget* focus = but_next_;
    if (step == 2) focus = but_download_list_;
    if (step == 3) focus = list_files_;
    // A disabled widget cannot take the focus. This happens on step 2 when the update address has
    // a problem and the download button is off.
    if (focus->isEnabled()) focus->setFocus();
}

// Steps 1 and 4 can always be left. Step 2 needs an accepted list and step 3 a finished download
// run, so a user with nothing to update leaves step 3 through Cancel.
bool FormUpdater::CanAdvance() const {
    if (step_ == 2) return list_downloaded_;
    if (step_ == 3) return files_downloaded_;
    return true;
}

// Derives the state of the buttons from step_, busy_ and the two download flags. It can be called
// at any time and has to be called after one of these changes.
void FormUpdater::UpdateUi() {
    but_back_->setEnabled(step_ >= 2 && !busy_);
    but_next_->setText(step_ == kSteps ? QStringLiteral("&Finish") : QStringLiteral("&Next  >"));
    but_next_->setEnabled(CanAdvance() && !busy_);
    // Once a download run has ended there may be nothing left to cancel, so the button reads
    // Close. It still finishes with kCancel.
    but_cancel_->setText(files_downloaded_ ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    but_cancel_->setEnabled(!busy_);
    but_help_->setEnabled(!busy_);
    // isHidden reports only whether the label itself was hidden. isVisible would also be false
    // while another page is in front, and so could not tell whether there is an address problem.
    but_download_list_->setEnabled(!busy_ && lab_no_address_->isHidden());
    but_stop_download_list_->setEnabled(busy_);
    but_stop_download_file_->setEnabled(busy_);
    list_files_->setEnabled(!busy_);
    EnableDownloadButton();
}

// Brackets a transfer: SetBusy(true) must be followed by one SetBusy(false) on every path, or the
// pointer stays busy and the buttons stay off. The callers keep this by having no return between
// the two.
void FormUpdater::SetBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        // Forgets a stop from an earlier run, which would otherwise end the next run before its
        // first file.
        stop_requested_ = false;
        ScreenPointer::Instance().PushPointer(ScreenPointer::kBusy);
    } else {
        ScreenPointer::Instance().RestorePointer();
    }
    UpdateUi();
}

void FormUpdater::reject() {
    // Closing is ignored during a transfer, because the method that started it is still running
    // and goes on to use the form's widgets.
    if (!busy_) ModalForm::reject();
}

void FormUpdater::Next() {
    // Next can also be called directly, so the conditions that disable the button are checked
    // again here.
    if (!CanAdvance() || busy_) return;
    if (step_ == kSteps) {
        Finish(kOk);
        return;
    }
    GoToStep(step_ + 1);
    // files_need_update_ was counted when the list was taken on step 2, so it is known on arrival.
    // The message comes after GoToStep so that step 3 is already showing behind it.
    if (step_ == 3 && files_need_update_ == 0)
        UiHooks::MessageBox(
            "You do not need to update any files. Click Cancel to close the Update Configuration "
            "Files Wizard.",
            MsgButtons::Ok, MsgIcon::Information, "BnLv2006-ConfigUpToDate");
}

void FormUpdater::Back() {
    if (step_ >= 2 && !busy_) GoToStep(step_ - 1);
}

// Two things have to stop: Cancel ends the transfer in progress, and stop_requested_ keeps
// DownloadCheckedFiles from starting the next file.
void FormUpdater::StopDownload() {
    stop_requested_ = true;
    download_->Cancel();
}

void FormUpdater::ShowHelp() {
    // The topic is the name with the step number, so step 2 gives "FormUpdater2". The last step
    // gets an extra zero and gives "FormUpdater40".
    std::string topic = "FormUpdater" + std::to_string(step_);
    if (step_ == kSteps) topic += "0";
    Help::ShowOnlineHelp(topic);
}

std::string FormUpdater::FetchList(bool& not_found) {
    not_found = false;
    const std::string key_path = ConfigUpdate::PinnedKeyPath();
    // The key is read first, so nothing is downloaded when there is no key to check it with.
    const std::optional<std::string> key = platform::read_file(key_path);
    if (!key)
        return "The key that signs the updates (" + key_path +
               ") is missing, so no update can be checked.";
    const std::string folder = ConfigUpdate::RoamingFolder();
    const std::string address = ConfigUpdate::UpdateAddress();
    std::string pieces[2];
    const std::string_view names[2] = {ConfigUpdate::kListName, ConfigUpdate::kSignatureName};
    // Limits passed to Fetch, in the same order as names: index 0 is the list and index 1 its
    // signature. The same index is used for pieces.
    const std::size_t caps[2] = {ConfigUpdate::kMaxListBytes, ConfigUpdate::kMaxSignatureBytes};
    for (int i = 0; i < 2; ++i) {
        const std::string temp = folder + "Temp-" + std::string(names[i]);
        lab_status_download_list_->setText(Q("Downloading " + std::string(names[i]) + "..."));
        const ConfigDownload::Result result =
            download_->Fetch(Q(ConfigUpdate::FileAddress(address, names[i])), Q(temp),
                             static_cast<std::int64_t>(caps[i]), [&](std::int64_t bytes) {
                                 lab_status_download_list_->setText(ProgressText(names[i], bytes));
                             });
        // The three results are told apart because only a missing file sets not_found, which makes
        // DownloadList show the longer explanation about retrying.
        if (result.outcome == ConfigDownload::Outcome::Cancelled) return "Cancelled";
        if (result.outcome == ConfigDownload::Outcome::NotFound) {
            not_found = true;
            return "Error 404";
        }
        if (result.outcome != ConfigDownload::Outcome::Done) return "Error! " + result.error;
        // A temporary file that cannot be read becomes an empty piece and goes on to the signature
        // check like any other content.
        pieces[i] = platform::read_file(temp).value_or(std::string());
        QFile::remove(Q(temp));
    }
    // The signature is checked before the list is parsed, so the content of a refused list never
    // reaches latest_. What is checked, parsed and saved are the same bytes in memory, not a
    // second read of the file.
    if (const std::string bad = ConfigUpdate::VerifySignature(pieces[0], pieces[1], *key);
        !bad.empty())
        return "Error! The list of configuration files was refused: " + bad + ".";
    if (const std::string bad = ConfigUpdate::ReadUpdateList(pieces[0], latest_); !bad.empty())
        return "Error! " + bad;
    // The list is saved under its own name only after it passed both checks. A failed save counts
    // as a failure of the whole step although latest_ is already filled; DownloadList then empties
    // it again.
    std::string error;
    if (!platform::write_file_atomic(folder + std::string(ConfigUpdate::kListName), pieces[0],
                                     &error))
        return "Error! " + error;
    return {};
}

// Runs one try from start to end: clears the old messages, fetches while busy, then either takes
// the list or falls back to having none.
void FormUpdater::DownloadList() {
    if (busy_) return;
    lab_download_list_404_->setVisible(false);
    lab_download_list_next_step_->setVisible(false);
    lab_list_notes_->setVisible(false);
    SetBusy(true);
    bool not_found = false;
    const std::string error = FetchList(not_found);
    // Busy has to end first, since TakeList moves the focus to Next, which stays disabled while
    // busy_ is set.
    SetBusy(false);
    if (error.empty()) {
        TakeList(std::move(latest_));
        return;
    }
    // A failed try also discards a list taken earlier. FillFileList then leaves the rows empty and
    // Next is off again.
    list_downloaded_ = false;
    latest_ = ConfigUpdate::UpdateList();
    lab_status_download_list_->setText(Q(error));
    FillFileList();
    UpdateUi();
    lab_download_list_404_->setVisible(not_found);
    // The button lost the focus when SetBusy disabled it, so it is given back for a retry.
    but_download_list_->setFocus();
}

void FormUpdater::TakeList(ConfigUpdate::UpdateList list) {
    latest_ = std::move(list);
    // Set before FillFileList, which adds no rows without it, and before UpdateUi, which enables
    // Next because of it.
    list_downloaded_ = true;
    lab_status_download_list_->setText(QStringLiteral("Done"));
    std::string notes;
    // One line for each entry that the reader of the list left out. Trimming removes the line
    // break after the last one, and the label stays hidden when there are none.
    for (const std::string& ignored : latest_.ignored) notes += "Not taken: " + ignored + "\n";
    lab_list_notes_->setText(Q(TextCodec::TrimSpace(notes)));
    lab_list_notes_->setVisible(!notes.empty());
    FillFileList();
    UpdateUi();
    lab_download_list_next_step_->setVisible(true);
    but_next_->setFocus();
}

// Rebuilds the rows, the change notes and the update count from latest_ and the installed files.
// Without a list it only clears them.
void FormUpdater::FillFileList() {
    files_need_update_ = 0;
    // Clearing and filling emit itemChanged for the rows, which would otherwise ask about
    // user-edited files while the list is being built. Both ways out of the method reset the flag.
    filling_ = true;
    list_files_->clear();
    browser_desc_->clear();
    lab_explain_asterisk_->setVisible(false);
    if (!list_downloaded_) {
        filling_ = false;
        return;
    }
    (void)installed_.CompileFromSeparateFiles(ConfigUpdate::RoamingFolder(), {});
    std::string notes;
    for (const ClsConfigFile& file : latest_.files) {
        const ClsConfigVersion* latest = file.Latest();
        auto* item = new QTreeWidgetItem(
            list_files_, {Q(file.BaseExt), Q(file.Description), Q(latest->Id), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Installed files are matched by the same name that the list uses as its key. A file
        // without an installed version leaves the last column blank.
        const ClsConfigFile* installed = installed_.ItemByKey(file.BaseExt);
        const ClsConfigVersion* current = installed != nullptr ? installed->Latest() : nullptr;
        // A file that is missing or unreadable counts as not installed and is offered.
        const bool newer =
            current == nullptr || current->CompareTo(latest) == ClsConfigVersion::kOtherNewer;
        // Counts the rows that start checked. If three files are listed, one of them newer and one
        // not installed, the count is 2 and the third row starts unchecked.
        if (newer) ++files_need_update_;
        item->setCheckState(kFileName, newer ? Qt::Checked : Qt::Unchecked);
        if (current != nullptr) {
            QString shown = Q(current->Id);
            // The asterisk is for the user; the tag in the row's data is what OnItemChanged tests,
            // so the shown text can change without affecting the question.
            if (current->UserEdited) {
                shown += QStringLiteral(" *");
                item->setData(kFileName, Qt::UserRole, kUserEditedTag);
                lab_explain_asterisk_->setVisible(true);
            }
            item->setText(kCurrent, shown);
        }
        notes += file.BaseExt + "\n";
        for (const ClsConfigVersion& version : file.Versions())
            notes += "Changes made in version " + version.Id + ":\n" +
                     std::string(TextCodec::TrimSpace(version.Comments)) + "\n\n";
        notes += "----------------------------------------\n";
    }
    filling_ = false;
    // Needed because OnItemChanged, which normally does this after a check mark changes, was kept
    // quiet during the fill.
    EnableDownloadButton();
    if (files_need_update_ == 0) {
        lab_status_download_file_->setText(
            QStringLiteral("No files need to be updated; press Cancel to close this window."));
        lab_status_download_file_->setVisible(true);
    }
    browser_desc_->setPlainText(Q(notes));
}

// One checked row is enough. An empty list leaves the button off.
void FormUpdater::EnableDownloadButton() {
    bool any = false;
    for (int i = 0; i < list_files_->topLevelItemCount(); ++i)
        any = any || list_files_->topLevelItem(i)->checkState(kFileName) == Qt::Checked;
    but_download_file_->setEnabled(any && !busy_);
}

void FormUpdater::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Ignores changes made by code, and changes in other columns, which have no check box.
    if (filling_ || busy_ || column != kFileName) return;
    // Asks when the row is checked, not when the download starts, so the user decides file by
    // file. Clearing a check mark needs no question.
    if (item->checkState(kFileName) == Qt::Checked &&
        item->data(kFileName, Qt::UserRole).toString() == kUserEditedTag) {
        const MsgAnswer answer = UiHooks::MessageBox(
            "Please note that your current version of this file has been edited by you. If you "
            "download the latest version from the Brindle Software web site then you will lose "
            "all of your local changes.\n\nAre you sure that you want to replace your "
            "locally-edited version of this file with the latest version from the Brindle "
            "Software web site?",
            MsgButtons::YesNo, MsgIcon::Exclamation);
        if (answer != MsgAnswer::Yes) {
            // Taking the check mark back emits itemChanged again; the flag keeps that from
            // entering this method a second time.
            filling_ = true;
            item->setCheckState(kFileName, Qt::Unchecked);
            filling_ = false;
        }
    }
    EnableDownloadButton();
}

void FormUpdater::DownloadCheckedFiles() {
    if (busy_) return;
    // The rows are collected first because DownloadListItem clears each check mark as it goes. The
    // pointers stay valid during the run, since DownloadList, which would rebuild the rows,
    // returns at once while busy_ is set.
    std::vector<QTreeWidgetItem*> checked;
    for (int i = 0; i < list_files_->topLevelItemCount(); ++i)
        if (list_files_->topLevelItem(i)->checkState(kFileName) == Qt::Checked)
            checked.push_back(list_files_->topLevelItem(i));
    if (checked.empty()) {
        UiHooks::MessageBox(
            "You must select at least one file to update before clicking the Download Checked "
            "Files button.",
            MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    lab_status_download_file_->clear();
    lab_status_download_file_->setVisible(true);
    lab_download_file_next_step_->setVisible(false);
    SetBusy(true);
    QStringList failures;
    for (QTreeWidgetItem* item : checked) {
        // Checked between files. With three files and a stop during the second, that one is
        // reported as Cancelled and the third is not started.
        if (stop_requested_) break;
        const QString failure = DownloadListItem(item);
        if (!failure.isEmpty()) failures << item->text(kFileName) + QStringLiteral(": ") + failure;
    }
    // Marks that a run has ended, whatever became of the single files, so Next is unlocked after
    // failures or a stop too. Set before SetBusy so that its UpdateUi already sees it.
    files_downloaded_ = true;
    SetBusy(false);
    QString status =
        stop_requested_ ? QStringLiteral("Cancelled") : QStringLiteral("Done downloading files");
    // Failures take precedence over the short status: a stop in the middle of a transfer is listed
    // here with its file name, and the plain "Cancelled" remains for a stop that left no failed
    // file.
    if (!failures.isEmpty()) {
        status = QStringLiteral("Not every file was updated:\n") + failures.join(QLatin1Char('\n'));
        UiHooks::MessageBox(S(status), MsgButtons::Ok, MsgIcon::Exclamation);
    }
    lab_status_download_file_->setText(status);
    lab_download_file_next_step_->setVisible(true);
    UpdateUi();
    but_download_file_->setFocus();
}

QString FormUpdater::DownloadListItem(QTreeWidgetItem* item) {
    const std::string name = S(item->text(kFileName));
    // The name has to be in the accepted list, which supplies the expected hash, and among the
    // known data files. If either lookup fails, nothing is fetched or written.
    const ClsConfigFile* listed = latest_.files.ItemByKey(name);
    const ConfigUpdate::DataFile* data = ConfigUpdate::FindDataFile(name);
    const std::string folder = ConfigUpdate::RoamingFolder();
    const std::string temp = folder + "Temp-" + name;
    QString failure;
    filling_ = true;
    // Cleared whatever the outcome, so a file that failed has to be checked again for another try.
    item->setCheckState(kFileName, Qt::Unchecked);
    filling_ = false;
    if (listed == nullptr || data == nullptr || folder.empty()) return QStringLiteral("Error!");
    lab_status_download_file_->setText(Q("Downloading " + name + "..."));
    const ConfigDownload::Result result = download_->Fetch(
        Q(ConfigUpdate::FileAddress(ConfigUpdate::UpdateAddress(), name)), Q(temp),
        static_cast<std::int64_t>(ConfigUpdate::kMaxDataFileBytes),
        [&](std::int64_t bytes) { lab_status_download_file_->setText(ProgressText(name, bytes)); });
    switch (result.outcome) {
        case ConfigDownload::Outcome::Cancelled:
            failure = QStringLiteral("Cancelled");
            break;
        case ConfigDownload::Outcome::NotFound:
            failure = QStringLiteral("Error 404");
            break;
        case ConfigDownload::Outcome::Failed:
            failure = QStringLiteral("Error! ") + Q(result.error);
            break;
        case ConfigDownload::Outcome::Done: {
            // The bytes are compared with the hash from the signed list before they replace
            // anything. Only an empty error leads to the write, and a failed write fills the same
            // error, so both end up in one message.
            const std::string bytes = platform::read_file(temp).value_or(std::string());
            std::string error = ConfigUpdate::CheckDataFile(*data, bytes, listed->Sha256);
            if (error.empty()) (void)platform::write_file_atomic(folder + name, bytes, &error);
            if (!error.empty()) failure = QStringLiteral("Error! ") + Q(error);
            break;
        }
    }
    // Reached after all four outcomes, so the temporary file does not stay behind.
    QFile::remove(Q(temp));
    lab_status_download_file_->setText(failure.isEmpty() ? QStringLiteral("Done") : failure);
    if (!failure.isEmpty()) return failure;
    // The row now shows the installed version, without the asterisk, and no longer asks when it is
    // checked. busy_ is still set, so these changes do not reach OnItemChanged.
    item->setText(kCurrent, item->text(kLatest));
    item->setData(kFileName, Qt::UserRole, QVariant());
    if (name == "Search.xml")
        if (ClsSettings* settings = Globals::Settings()) settings->ReloadSearchObjects();
    return {};
}
