/*
 * Walks the user through up to three pages that decide where a log set's files come from, and
 * writes the answers into the caller's log set. Init fills the controls from the log set and from
 * what the Tarvex client already holds, and keeps a copy of the client's values. After that, step_
 * and the two option buttons drive everything: ShowStep changes page, and UpdateUi works out
 * captions and button states again. OnFinish checks the input before it stores it, while OnCancel
 * uses the kept copy to put the client back if its settings were registered along the way.
 */
#include "analyser/ui/logs/form_log_set.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "analyser/common/entry_rules.h"
#include "analyser/common/file_utils.h"
#include "analyser/common/help.h"
#include "analyser/common/notices.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/shell_api_widgets.h"
#include "analyser/widgets/uc_3d_line.h"
#include "analyser/widgets/uc_remote_log_fields.h"

namespace {

using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

// Indexed by step_ - 1, so the order must follow the kStep constants: step 3 shows "Local Folder"
// even when the caption counts it as step 2 of 2.
constexpr const char* kTitles[] = {"Use Tarvex to Download Logs?", "Download Settings for Tarvex",
                                   "Local Folder"};

// Blanks around the text don't count, so a folder field holding just spaces is treated as empty
// and keeps Finish disabled.
std::string Trimmed(const QLineEdit* edit) {
    return std::string(TextCodec::TrimBlanks(S(edit->text())));
}

QWidget* Page(QWidget* parent, const char* name) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

}  // namespace

// The controls start as children of the wizard and pass to their page when its layout takes them.
// Both option buttons must land on the same page, because Qt makes radio buttons exclude each
// other by their common parent.
FormLogSet::FormLogSet(QWidget* parent)
    : ModalForm(parent),
      steps_(new QStackedWidget(this)),
      opt_local_(new QRadioButton(
          tr("N&o - the logs are either locally stored, or you will download them manually "
             "using another FTP program"),
          this)),
      opt_download_(new QRadioButton(
          tr("Y&es - Logvane should use Tarvex to download the log files from your web server"),
          this)),
      remote_fields_(new UcRemoteLogFields(this)),
      but_edit_tarvex_(
          FormParts::Button(this, "ButEditTarvex", tr("&Edit All Tarvex Settings..."))),
      lab_local_desc_(CaptionLabel(this, "LabLocalDesc", {})),
      edit_local_full_path_(new QLineEdit(this)),
      but_browse_local_(FormParts::Button(this, "ButBrowseLocal", tr("B&rowse..."))),
      lab_but_auto_select_(CaptionLabel(this, "LabButAutoSelect",
                                        tr("To automatically select a local folder, click this "
                                           "button:"))),
      but_auto_select_(FormParts::Button(this, "ButAutoSelect", tr("&Auto-select"))),
      lab_step_desc_(CaptionLabel(this, "LabStepDesc", {})),
      but_back_(FormParts::Button(this, "ButBack", tr("<  &Back"))),
      but_next_(FormParts::Button(this, "ButNext", tr("&Next  >"))),
      but_cancel_(FormParts::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FormParts::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormLogSet"));
    setWindowTitle(tr("Log Folder Wizard"));
    opt_local_->setObjectName(QStringLiteral("OptWhere1"));
    opt_download_->setObjectName(QStringLiteral("OptWhere2"));
    edit_local_full_path_->setObjectName(QStringLiteral("EditLocalFullPath"));
    lab_step_desc_->setStyleSheet(QStringLiteral("font-weight: bold"));
    // In a dialog, Qt lets a focused push button take over the Enter key. Switching that off for
    // the others leaves Enter to Next/Finish, which is why but_next_ is not in this list.
    for (QPushButton* button :
         {but_edit_tarvex_, but_browse_local_, but_auto_select_, but_back_, but_cancel_, but_help_})
        button->setAutoDefault(false);

    QWidget* step1 = Page(steps_, "PicStep1");
    auto* step1_layout = new QVBoxLayout(step1);
    step1_layout->addWidget(CaptionLabel(
        step1, "Label1",
        tr("Should Logvane use the included FTP program (Tarvex) to download your web site's log "
           "files from a remote server?")));
    step1_layout->addWidget(opt_local_);
    step1_layout->addWidget(opt_download_);
    step1_layout->addWidget(CaptionLabel(
        step1, "Label2",
        tr("In order to analyze your web site's log files, Logvane needs to be able to read them "
           "from a folder on one of your local (or network) hard drives.")));
    step1_layout->addWidget(CaptionLabel(
        step1, "Label3",
        tr("Logvane includes a companion File Transfer Protocol (FTP) program called Tarvex which "
           "it can use to download log files from a remote server. If your log files need to be "
           "downloaded you can either let Logvane download them via the Tarvex program, or you "
           "can use your own preferred FTP program.")));
    step1_layout->addStretch(1);

    QWidget* step2 = Page(steps_, "PicStep2");
    auto* step2_layout = new QGridLayout(step2);
    step2_layout->addWidget(CaptionLabel(step2, "Label4",
                                         tr("Please provide the values necessary to download log "
                                            "files from the web server.")),
                            0, 0, 1, 2);
    step2_layout->addWidget(remote_fields_, 1, 0, 1, 2);
    TarvexUi::ConnectPicker(*remote_fields_);
    step2_layout->addWidget(CaptionLabel(step2, "Label6",
                                         tr("Click this button to edit all advanced settings for "
                                            "this data set in Tarvex:")),
                            2, 0, 1, 2);
    step2_layout->addWidget(but_edit_tarvex_, 3, 1, Qt::AlignRight);
    step2_layout->addWidget(CaptionLabel(step2, "Label7",
                                         tr("You can leave these settings blank if you will not "
                                            "be using Tarvex to download the log files.")),
                            4, 0, 1, 2);
    step2_layout->setRowStretch(5, 1);
    step2_layout->setColumnStretch(1, 1);

    QWidget* step3 = Page(steps_, "PicStep3");
    auto* step3_layout = new QGridLayout(step3);
    QLabel* lab_local = CaptionLabel(step3, "LabEditLocalFullPath", tr("&Local folder:"));
    lab_local->setBuddy(edit_local_full_path_);
    step3_layout->addWidget(lab_local_desc_, 0, 0, 1, 3);
    step3_layout->addWidget(lab_local, 1, 0);
    step3_layout->addWidget(edit_local_full_path_, 1, 1);
    step3_layout->addWidget(but_browse_local_, 1, 2);
    step3_layout->addWidget(lab_but_auto_select_, 2, 0, 1, 2);
    step3_layout->addWidget(but_auto_select_, 2, 2);
    step3_layout->setRowStretch(3, 1);
    step3_layout->setColumnStretch(1, 1);

    // The order of adding fixes the page index: ShowStep selects page step - 1, so step1 must be
    // index 0 and step3 index 2.
    for (QWidget* page : {step1, step2, step3}) steps_->addWidget(page);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(but_help_);
    buttons->addStretch(1);
    buttons->addWidget(but_back_);
    buttons->addWidget(but_next_);
    buttons->addWidget(but_cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lab_step_desc_);
    layout->addWidget(steps_, 1);
    layout->addWidget(new Uc3dLine(this));
    layout->addLayout(buttons);
    resize(560, 400);

    ShellApi::EnableAutoComplete(edit_local_full_path_, ShellApi::kAutoCompleteFolders);
    // Both options are watched because either one changes the number of steps, the folder texts
    // and whether Next is enabled.
    connect(opt_local_, &QRadioButton::toggled, this, [this] { UpdateUi(); });
    connect(opt_download_, &QRadioButton::toggled, this, [this] { UpdateUi(); });
    connect(edit_local_full_path_, &QLineEdit::textChanged, this, [this] { UpdateUi(); });
    connect(but_next_, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(but_back_, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(but_browse_local_, &QPushButton::clicked, this, [this] { OnBrowseLocal(); });
    connect(but_edit_tarvex_, &QPushButton::clicked, this, [this] { OnEditTarvex(); });
    // Without a log set the click does nothing. Setting the text fires textChanged, so UpdateUi
    // enables Finish without a separate call here.
    connect(but_auto_select_, &QPushButton::clicked, this, [this] {
        if (LogSet != nullptr)
            edit_local_full_path_->setText(
                Q(FileUtils::DirWithoutSlash(LogSet->Path_DownloadedLogsFolder())));
    });
    connect(but_help_, &QPushButton::clicked, this, [this] {
        // The topic name is built from the step and the chosen option: step 1 with download ticked
        // gives "FormLogSet12", step 3 with local logs gives "FormLogSet31". With neither option
        // ticked the last digit is 1.
        Help::ShowOnlineHelp("FormLogSet" + std::to_string(step_) +
                             (opt_download_->isChecked() ? "2" : "1"));
    });
}

// LogSet must be set before this call; with none, the controls stay unfilled and no step is shown.
void FormLogSet::Init() {
    if (LogSet == nullptr) return;
    ClsRemoteLogSetInfo& remote = LogSet->RemoteLogSetInfo;
    // The id tells the client which data source to look up, so it has to be set before the read.
    // From here on initial_fields_ is the snapshot that OnCancel registers again, and OnEditTarvex
    // must leave it untouched.
    initial_fields_.LogSetId = LogSet->Id;
    // The answer is kept because it decides how OnCancel undoes a registration: restore the old
    // values when a node was found, remove the node when there was none.
    node_found_ = Tarvex::ReadDataSourceNode(initial_fields_, TarvexUi::CurrentSiteId(),
                                             TarvexUi::UseTarvex());
    if (node_found_) {
        // Values held by the client win over the ones stored in the log set, and this must happen
        // before the controls are filled from remote below.
        remote.Server = initial_fields_.Server;
        remote.UserName = initial_fields_.UserName;
        remote.Anonymous = initial_fields_.Anonymous;
    }
    client_edited_ = false;
    // Neither option for a value that is neither: the user must choose.
    opt_local_->setAutoExclusive(false);
    // An exclusive radio button that is ticked cannot be unticked by setChecked(false). With
    // exclusivity off, both can be cleared, so a stored value that is neither local nor remote
    // leaves Next disabled on step 1. It is switched on again once both states are set.
    opt_download_->setAutoExclusive(false);
    opt_local_->setChecked(remote.Where == ClsRemoteLogSetInfo::kWhereLocal);
    opt_download_->setChecked(remote.Where == ClsRemoteLogSetInfo::kWhereRemote);
    opt_local_->setAutoExclusive(true);
    opt_download_->setAutoExclusive(true);
    edit_local_full_path_->setText(Q(LogSet->Path()));
    remote_fields_->Show({.Server = remote.Server,
                          .Anonymous = remote.Anonymous,
                          .UserName = remote.UserName,
                          .LogsDir = remote.LogsDir});
    // Comes last because the focus and the button states are worked out from the options and the
    // folder text filled in above.
    ShowStep(kStepWhere);
}

// Also false while neither option is ticked, so callers that need a real choice rely on step 1
// keeping Next disabled until there is one.
bool FormLogSet::LocalSelected() const {
    return opt_local_->isChecked();
}

// Works everything out afresh from step_, the options and the folder text, so it can be called
// after a change to any of them, in any order.
void FormLogSet::UpdateUi() {
    but_back_->setEnabled(step_ >= kStepDownload);
    but_next_->setText(step_ == kStepLocal ? tr("&Finish") : tr("&Next  >"));
    // Step 1 needs a choice and step 3 a folder that is not blank. The download step can be passed
    // with empty fields, as its page text tells the user.
    if (step_ == kStepWhere)
        but_next_->setEnabled(opt_local_->isChecked() || opt_download_->isChecked());
    else if (step_ == kStepLocal)
        but_next_->setEnabled(!Trimmed(edit_local_full_path_).empty());
    else
        but_next_->setEnabled(true);
    // Makes Enter press Next or Finish.
    but_next_->setDefault(true);
    const bool local = LocalSelected();
    lab_local_desc_->setText(local ? tr("Where are the log files located?")
                                   : tr("Where should the log files be stored locally?"));
    // The auto-selected folder is the one for downloaded logs, so the button and its label are
    // hidden when the logs are already local.
    lab_but_auto_select_->setVisible(!local);
    but_auto_select_->setVisible(!local);
    const int count = local ? 2 : 3;
    // Local logs skip the download step, so the number shown differs from step_: with local
    // chosen, step_ 3 reads "Step 2 of 2: Local Folder"; with download chosen it reads "Step 3 of
    // 3: Local Folder".
    const int shown = step_ == kStepLocal && count == 2 ? 2 : step_;
    lab_step_desc_->setText(
        tr("Step %1 of %2: %3").arg(shown).arg(count).arg(QString::fromLatin1(kTitles[step_ - 1])));
}

// The one place where step_ changes after construction. step_ is set before UpdateUi, which reads
// it, and must be from 1 to 3 because it indexes both the pages and kTitles.
void FormLogSet::ShowStep(int step) {
    step_ = step;
    steps_->setCurrentIndex(step - 1);
    UpdateUi();
    // With neither option ticked, the focus goes to the local one.
    if (step == kStepWhere)
        (opt_download_->isChecked() ? opt_download_ : opt_local_)->setFocus();
    else if (step == kStepDownload)
        remote_fields_->EditHostName()->setFocus();
    else
        edit_local_full_path_->setFocus();
}

// The same button serves as Next and Finish: on the last step it hands over to OnFinish, which may
// keep the wizard open.
void FormLogSet::OnNext() {
    if (step_ == kStepWhere)
        ShowStep(LocalSelected() ? kStepLocal : kStepDownload);
    else if (step_ == kStepDownload)
        ShowStep(kStepLocal);
    else
        OnFinish();
}

// Mirrors OnNext, so local logs go from step 3 straight back to step 1. On step 1 it does nothing.
void FormLogSet::OnBack() {
    if (step_ == kStepDownload)
        ShowStep(kStepWhere);
    else if (step_ == kStepLocal)
        ShowStep(LocalSelected() ? kStepWhere : kStepDownload);
}

// Reads the page as it stands, without checking it; OnFinish and OnEditTarvex pass the result
// through RefuseCommand before using it. The id is -1 when there is no log set.
Tarvex::RemoteFields FormLogSet::FieldsFromControls() const {
    const UcRemoteLogFields::Values values = remote_fields_->Read();
    Tarvex::RemoteFields fields;
    fields.LogSetId = LogSet != nullptr ? LogSet->Id : -1;
    fields.Server = values.Server;
    fields.Anonymous = values.Anonymous;
    fields.UserName = values.UserName;
    fields.LogsDir = values.LogsDir;
    return fields;
}

// Checks in order of cost to the user: first the form of the path, then whether it exists, and
// then the question about creating it. Each way of failing puts the focus back in the folder
// field.
bool FormLogSet::FolderReady(const std::string& folder) {
    if (const EntryRules::Problem problem = EntryRules::FolderPath("Local folder", folder)) {
        (void)UiHooks::MessageBox(*problem, MsgButtons::Ok, MsgIcon::Exclamation);
        edit_local_full_path_->setFocus();
        return false;
    }
    // With an error_code, is_directory reports trouble instead of throwing. A path that cannot be
    // examined counts as missing and leads to the question below.
    std::error_code error;
    if (std::filesystem::is_directory(FileUtils::DirWithoutSlash(folder), error)) return true;
    // A mistyped folder is not made behind the user's back: No (the default) goes back to it.
    const MsgAnswer create = UiHooks::MessageBox(
        "The following local folder does not exist:\n\n" + folder +
            "\n\nDo you want Logvane to create it?\n\nChoose No to correct the folder.",
        {MsgButtons::YesNo, MsgDefault::Second}, MsgIcon::Question);
    // Tests for Yes rather than No, so an answer other than Yes creates nothing.
    if (create != MsgAnswer::Yes) {
        edit_local_full_path_->setFocus();
        return false;
    }
    if (FileUtils::CreateFolderTree(folder)) return true;
    (void)UiHooks::MessageBox("The following local folder could not be created:\n\n" + folder +
                                  "\n\nPlease specify a different folder.",
                              MsgButtons::Ok, MsgIcon::Exclamation);
    edit_local_full_path_->setFocus();
    return false;
}

// Every check that can keep the wizard open comes before the first write to the log set, so a
// refused Finish stores nothing and the user can correct the input and try again.
void FormLogSet::OnFinish() {
    if (LogSet == nullptr) return;
    const std::string folder = Trimmed(edit_local_full_path_);
    // Read once, so the values that are checked, stored and registered are the same.
    const Tarvex::RemoteFields fields = FieldsFromControls();
    const bool download = !LocalSelected();
    // A download set's texts go to the client: one it may not be given keeps the wizard open.
    if (download &&
        TarvexUi::RefuseCommand(Tarvex::RegisterCommand(TarvexUi::CurrentSiteId(), fields)))
        return;
    // Comes after the client check because it may create a folder on disk, which should not happen
    // while the texts for the client are still refused.
    if (!FolderReady(folder)) return;
    ClsRemoteLogSetInfo& remote = LogSet->RemoteLogSetInfo;
    // Server, user and directory are stored for local logs too, so they are there if the user
    // later switches to downloading.
    remote.Where = download ? ClsRemoteLogSetInfo::kWhereRemote : ClsRemoteLogSetInfo::kWhereLocal;
    remote.Server = fields.Server;
    remote.UserName = fields.UserName;
    remote.LogsDir = fields.LogsDir;
    remote.Anonymous = fields.Anonymous;
    LogSet->SetPath(folder);
    // Registers with the client when support is switched on and the client is installed. The
    // result is ignored: the choices are already in the log set, and the wizard closes with kOk
    // either way.
    if (download && TarvexUi::UseTarvex() && Tarvex::IsClientInstalled()) {
        BusyPointer busy;
        (void)TarvexUi::Run(Tarvex::RegisterCommand(TarvexUi::CurrentSiteId(), fields));
    }
    Finish(kOk);
}

void FormLogSet::OnCancel() {
    // There is something to undo just when OnEditTarvex has registered the set during this run of
    // the wizard; otherwise the client is left alone.
    if (LogSet != nullptr && TarvexUi::UseTarvex() && client_edited_ &&
        Tarvex::IsClientInstalled()) {
        BusyPointer busy;
        const std::string site = TarvexUi::CurrentSiteId();
        // Example: a set the client knew with server A, edited to server B, is registered again
        // with A. A set it did not know is unregistered.
        if (node_found_)
            (void)TarvexUi::Run(Tarvex::RegisterCommand(site, initial_fields_));
        else
            (void)TarvexUi::Run(Tarvex::UnregisterCommand(site, LogSet->Id));
    }
    Finish(kCancel);
}

void FormLogSet::OnBrowseLocal() {
    // An empty answer leaves the typed folder as it is.
    const std::string chosen =
        ShellApi::BrowseForFolder(Trimmed(edit_local_full_path_), this,
                                  LocalSelected() ? "&Please select a folder containing log files:"
                                                  : "&Please select a folder to store log files:");
    if (!chosen.empty()) edit_local_full_path_->setText(Q(chosen));
}

// Registers what is on the page, lets the user edit it in the client, then shows the client's
// values. Nothing is written to the log set here; that waits for OnFinish.
void FormLogSet::OnEditTarvex() {
    if (LogSet == nullptr) return;
    if (!TarvexUi::UseTarvex()) {
        (void)UiHooks::MessageBox(
            "You cannot edit the Tarvex settings since you have chosen to disable Tarvex support "
            "in the main Options window.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    if (!Tarvex::IsClientInstalled()) {
        TarvexUi::OfferInstall("You cannot edit the Tarvex settings");
        return;
    }
    Tarvex::RemoteFields fields = FieldsFromControls();
    const std::string site = TarvexUi::CurrentSiteId();
    // The command is checked before it is run, so refused texts neither reach the client nor set
    // client_edited_.
    if (TarvexUi::RefuseCommand(Tarvex::RegisterCommand(site, fields))) return;
    (void)TarvexUi::Run(Tarvex::RegisterCommand(site, fields));
    // Set before the client's window opens, so Cancel undoes the registration even if the editing
    // or the reading back below fails.
    client_edited_ = true;
    // The window has to close before the node is read, or the user's changes would be missed. If
    // either call fails, the controls keep what was typed.
    if (TarvexUi::Run(Tarvex::EditDataSourceCommand(site, LogSet->Id)) &&
        Tarvex::ReadDataSourceNode(fields, site, true)) {
        remote_fields_->Show({.Server = fields.Server,
                              .Anonymous = fields.Anonymous,
                              .UserName = fields.UserName,
                              .LogsDir = fields.LogsDir});
    }
    // The client's window was in front until now, so the wizard asks for the foreground again.
    activateWindow();
    raise();
}
