/*
 * Leads the user through eight stacked pages, checks each page's entries on Next, and hands the
 * answers back as one WizardAnswers value. The constructor builds every page once, Init fills the
 * technology list and shows the first step, and OnNext and OnBack then move through ShowStep. The
 * controls themselves hold the answers: checks, summary and final result read them through the
 * Answer_ methods, so they agree. The FTP page is visited only if download was chosen at step 6,
 * which also alters the last page's title. Extension rows, trackers_ and default_page_names_ are
 * derived from the ticked technologies and rebuilt together.
 */
#include "analyser/ui/site/form_wizard_new.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "analyser/common/entry_rules.h"
#include "analyser/common/file_utils.h"
#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/ui/site/site_ui_support.h"
#include "analyser/site/website_entries.h"
#include "analyser/site/website_folders.h"
#include "analyser/widgets/shell_api_widgets.h"
#include "analyser/widgets/utils_widgets.h"

using ConfigUi::Button;
using ConfigUi::CaptionLabel;
using ConfigUi::Q;
using ConfigUi::S;
using ConfigUi::Trimmed;

namespace {

// These values double as the ids of the two radio buttons in opt_where_, so checkedId() can be
// compared with them directly.
constexpr int kWhereLocal = WizardAnswers::kWhereLocal;
constexpr int kWhereDownload = WizardAnswers::kWhereDownload;

// Both checks of step 6 pass this to EntryRules::FolderPath, so the field goes by one name
// whichever option is chosen.
constexpr std::string_view kLocalFolderField = "Local folder";

// Indexed by step - 1, in the same order in which the constructor adds the pages. A step inserted
// in one place has to be inserted in the other, and in the step numbers of FocusStep and
// ValidateStep. StepTitle replaces the last entry when the FTP page is skipped.
const char* const kStepTitles[] = {
    "Step 1: Welcome",         "Step 2: Web Site Home Page URL",
    "Step 3: Web Site Name",   "Step 4: Reports Folder",
    "Step 5: File Types",      "Step 6: Location of Log Files",
    "Step 7: Tarvex Settings", "Step 8: Ready to Create Web Site Definition",
};

// A page of the wizard holding its texts and controls from top to bottom.
QWidget* Page(std::initializer_list<QWidget*> rows, QLayout* fields = nullptr) {
    // Rows come first, then the optional fields layout, then one stretch that keeps everything at
    // the top. The stretch is therefore the last layout item and the main content the one before
    // it, which MakeFileTypesStep and MakeSummaryStep rely on when they count back from the end.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* row : rows) {
        // The controls were created as children of the form. They have to belong to the page to be
        // shown and hidden with it by the stack.
        row->setParent(page);
        layout->addWidget(row);
    }
    if (fields != nullptr) layout->addLayout(fields);
    layout->addStretch(1);
    return page;
}

// The question of step 6 when the local folder is missing, cannot be listed (unreadable says
// why) or holds no file: Yes keeps it.
bool KeepLocalFolder(bool exists, const std::string& unreadable) {
    // The three pieces of wording that differ between the cases; the rest of the question is
    // shared.
    struct Problem {
        std::string what, keep, later;
    };
    // The order matters: a missing folder is reported as missing first, then an unreadable one
    // with its reason, and what remains is a folder without files. The caller must not ask about a
    // readable folder that does hold files, because it would be described as empty.
    const Problem problem =
        !exists ? Problem{"does not exist", "the folder", "if you will create the folder later"}
        : !unreadable.empty() ? Problem{"cannot be read (" + unreadable + ")", "the folder",
                                        "if you will allow Logvane to read it later"}
                              : Problem{"does not contain any files", "the (empty) folder",
                                        "if you will add files to the folder later"};
    const std::string text =
        "The local log files folder that you specified " + problem.what +
        ".\n\n"
        "Logvane needs to know which local folder on your hard drive (or an attached network "
        "drive) contains the log files for your web site.\n\n"
        "Would you still like to use " +
        problem.keep +
        " that you specified?\n\n"
        "Choose Yes to use the specified folder (" +
        problem.later +
        ").\n"
        "Choose No to specify a different folder (recommended).";
    // No is the preset button, so pressing Enter at once does not keep a doubtful folder. An
    // answer other than Yes counts as No.
    return UiHooks::MessageBox(text, {MsgButtons::YesNo, MsgDefault::Second},
                               MsgIcon::Exclamation) == MsgAnswer::Yes;
}

}  // namespace

// Creates the controls first and then lets the Make...Step methods arrange them on pages. The four
// FTP pointers are borrowed from remote_fields_, so that member has to be declared, and thus
// initialised, before them. The technology list is still empty afterwards and no step has been
// prepared; Init does both.
FormWizardNew::FormWizardNew(QWidget* parent)
    : ModalForm(parent),
      lab_header_(new QLabel(this)),
      steps_(new QStackedWidget(this)),
      but_back_(Button(this, "ButBack", tr("<  &Back"))),
      but_next_(Button(this, "ButNext", tr("&Next  >"))),
      but_cancel_(Button(this, "ButCancel", tr("Cancel"))),
      but_help_(Button(this, "ButHelp", tr("&Help"))),
      edit_home_page_url_(SiteUi::Edit(this, "EditHomePageUrl")),
      but_pick_with_ie_(Button(this, "ButPickWithIe", tr("Pic&k with Browser..."))),
      edit_web_site_name_(SiteUi::Edit(this, "EditWebSiteName")),
      lab_name_display_sample_(SiteUi::NameSampleLabel(this, "LabNameDisplaySample", 12)),
      edit_reports_folder_(SiteUi::Edit(this, "EditReportsFolder")),
      but_reports_folder_browse_(Button(this, "ButReportsFolderBrowse", tr("Brows&e..."))),
      but_reports_folder_auto_select_(
          Button(this, "ButReportsFolderAutoSelect", tr("&Auto-select"))),
      list_technologies_(new QListWidget(this)),
      but_check_all_(Button(this, "ButCheckAll", tr("&Check All"))),
      but_check_none_(Button(this, "ButCheckNone", tr("&Uncheck All"))),
      list_file_extensions_(new QTreeWidget(this)),
      opt_where_(new QButtonGroup(this)),
      lab_local_desc_(CaptionLabel(this, "LabLocalDesc", QString())),
      lab_edit_local_full_path_(
          SiteUi::FieldLabel(this, "LabEditLocalFullPath", tr("&Local folder:"))),
      edit_local_full_path_(SiteUi::Edit(this, "EditLocalFullPath")),
      but_browse_local_(Button(this, "ButBrowseLocal", tr("Brows&e..."))),
      lab_but_auto_select_(
          CaptionLabel(this, "LabButAutoSelect",
                       tr("To automatically select a local folder, click this button:"))),
      but_auto_select_(Button(this, "ButAutoSelect", tr("&Auto-select"))),
      remote_fields_(new UcRemoteLogFields(this)),
      edit_host_name_(remote_fields_->EditHostName()),
      edit_user_name_(remote_fields_->EditUserName()),
      check_anonymous_(remote_fields_->CheckAnonymous()),
      edit_logs_dir_(remote_fields_->EditLogsDir()),
      edit_summary_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FormWizardNew"));
    setWindowTitle(tr("New Web Site Wizard"));
    lab_header_->setObjectName(QStringLiteral("LabHeader"));
    QFont header_font = lab_header_->font();
    header_font.setBold(true);
    header_font.setPointSizeF(header_font.pointSizeF() * 1.3);
    lab_header_->setFont(header_font);
    lab_header_->setTextFormat(Qt::PlainText);
    ShellApi::EnableAutoComplete(edit_home_page_url_, ShellApi::kAutoCompleteUrls);
    ShellApi::EnableAutoComplete(edit_reports_folder_, ShellApi::kAutoCompleteFolders);
    ShellApi::EnableAutoComplete(edit_local_full_path_, ShellApi::kAutoCompleteFolders);

    // The position in the stack is the step number less one, and ShowStep depends on it. The FTP
    // page is added even though a local site never shows it, so the numbers stay the same on both
    // routes.
    for (QWidget* step :
         {MakeWelcomeStep(), MakeHomePageStep(), MakeNameStep(), MakeReportsFolderStep(),
          MakeFileTypesStep(), MakeLogsStep(), MakeFtpStep(), MakeSummaryStep()})
        steps_->addWidget(step);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(but_help_);
    buttons->addStretch(1);
    buttons->addWidget(but_back_);
    buttons->addWidget(but_next_);
    buttons->addSpacing(12);
    buttons->addWidget(but_cancel_);
    // Makes Enter act as Next, or as Finish on the last page.
    but_next_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lab_header_);
    layout->addWidget(line);
    layout->addWidget(steps_, 1);
    layout->addLayout(buttons);
    resize(640, 520);

    // Back and Cancel run no checks; only Next does. Cancel ends the dialog with kCancel, upon
    // which RunNewWebsiteWizard leaves the caller's answers alone.
    connect(but_next_, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(but_back_, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [this] { OnHelp(); });
}

// This page asks for nothing, so ValidateStep lets it pass and FocusStep puts the focus on Next.
QWidget* FormWizardNew::MakeWelcomeStep() {
    return Page({
        CaptionLabel(this, "LabWelcome1", tr("Welcome to the New Web Site Wizard.")),
        CaptionLabel(this, "LabWelcome2",
                     tr("Use this wizard to provide the information that Logvane needs in order "
                        "to analyze a web site.")),
        CaptionLabel(this, "LabWelcome3",
                     tr("In each step of this wizard, please provide the requested information, "
                        "then click the Next button below to advance to the next step.")),
        CaptionLabel(this, "LabWelcome4", tr("Click Next to begin.")),
    });
}

// The address can be typed or picked in a browser window. Either way it ends up in the same field,
// and it is judged only when Next is pressed.
QWidget* FormWizardNew::MakeHomePageStep() {
    QLabel* label = SiteUi::FieldLabel(this, "LabHomePageUrl", tr("Home page &URL:"));
    label->setBuddy(edit_home_page_url_);
    auto* fields = new QGridLayout;
    fields->addWidget(label, 0, 0);
    fields->addWidget(edit_home_page_url_, 0, 1);
    fields->addWidget(CaptionLabel(this, "LabPick",
                                   tr("You can click the \"Pick with Browser...\" button to use "
                                      "a browser window to select the value.")),
                      1, 0, 1, 2);
    fields->addWidget(but_pick_with_ie_, 2, 1, Qt::AlignLeft);
    fields->setColumnStretch(1, 1);
    connect(but_pick_with_ie_, &QPushButton::clicked, this, [this] { OnPickHomePage(); });
    return Page({CaptionLabel(this, "LabHomePage",
                              tr("Please enter the URL of your web site's home page."))},
                fields);
}

// The sample below the field shows the name as it will head the reports, so the user can see
// whether it fits.
QWidget* FormWizardNew::MakeNameStep() {
    QLabel* label = CaptionLabel(this, "LabWebSiteName",
                                 tr("&Please enter a descriptive name for your web site:"));
    label->setBuddy(edit_web_site_name_);
    // textChanged also fires when the program sets the text, so a name taken over by
    // OnPickHomePage appears in the sample just as a typed one does.
    connect(edit_web_site_name_, &QLineEdit::textChanged, lab_name_display_sample_,
            &QLabel::setText);
    return Page({label, edit_web_site_name_, lab_name_display_sample_,
                 CaptionLabel(this, "LabSample",
                              tr("This is how your web site name will appear at the top of "
                                 "Logvane reports.  Make sure that it fits in the given space."))});
}

// Browse and Auto-select only write into the folder field. Whatever is there, typed or chosen, is
// checked by ValidateStep on Next.
QWidget* FormWizardNew::MakeReportsFolderStep() {
    QLabel* label = SiteUi::FieldLabel(this, "LabReportsFolder", tr("&Folder:"));
    label->setBuddy(edit_reports_folder_);
    auto* fields = new QGridLayout;
    fields->addWidget(label, 0, 0);
    fields->addWidget(edit_reports_folder_, 0, 1);
    fields->addWidget(but_reports_folder_browse_, 0, 2);
    fields->addWidget(CaptionLabel(this, "LabAutoSelect",
                                   tr("To have Logvane suggest a folder, click this button:")),
                      1, 0, 1, 2);
    fields->addWidget(but_reports_folder_auto_select_, 1, 2);
    fields->addWidget(CaptionLabel(this, "LabNetwork",
                                   tr("Note:  Be sure to specify a folder on a network drive if "
                                      "you want other users to be able to directly view the "
                                      "reports.")),
                      2, 0, 1, 3);
    fields->setColumnStretch(1, 1);
    connect(but_reports_folder_auto_select_, &QPushButton::clicked, this,
            [this] { OnReportsFolderAutoSelect(); });
    connect(but_reports_folder_browse_, &QPushButton::clicked, this,
            [this] { OnBrowseReportsFolder(); });
    return Page({CaptionLabel(this, "LabWhere",
                              tr("Where should Logvane save reports for this web site?"))},
                fields);
}

// Ticks on the left decide the extensions on the right. The right-hand list is output only: it is
// refilled from the ticks, and step 5 passes only when it has at least one row.
QWidget* FormWizardNew::MakeFileTypesStep() {
    list_technologies_->setObjectName(QStringLiteral("ListTechnologies"));
    list_file_extensions_->setObjectName(QStringLiteral("ListFileExtensions"));
    list_file_extensions_->setHeaderLabels({tr("Extension"), tr("Description")});
    list_file_extensions_->setRootIsDecorated(false);
    list_file_extensions_->setUniformRowHeights(true);
    list_file_extensions_->setColumnWidth(0, 90);
    QLabel* lab_technologies = CaptionLabel(this, "LabTechnologies", tr("&List of technologies:"));
    lab_technologies->setBuddy(list_technologies_);
    QLabel* lab_extensions =
        CaptionLabel(this, "LabExtensions", tr("&File extensions to be used:"));
    lab_extensions->setBuddy(list_file_extensions_);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(but_check_all_);
    ticks->addWidget(but_check_none_);
    ticks->addStretch(1);
    auto* fields = new QGridLayout;
    fields->addWidget(lab_technologies, 0, 0);
    fields->addWidget(lab_extensions, 0, 1);
    fields->addWidget(list_technologies_, 1, 0);
    fields->addWidget(list_file_extensions_, 1, 1);
    fields->addLayout(ticks, 2, 0);
    fields->addWidget(CaptionLabel(this, "LabUnsure",
                                   tr("If you are unsure of which technologies to select, just "
                                      "click the \"Check All\" button.")),
                      3, 0, 1, 2);
    // itemChanged fires for ticks set by code as well as by the user. SetAllTechnologies raises
    // bulk_tick_ around its loop so that this handler stays quiet until the whole change is done.
    connect(list_technologies_, &QListWidget::itemChanged, this, [this] {
        if (!bulk_tick_) RebuildTechnologyLists();
    });
    connect(but_check_all_, &QPushButton::clicked, this, [this] { SetAllTechnologies(true); });
    connect(but_check_none_, &QPushButton::clicked, this, [this] { SetAllTechnologies(false); });
    QWidget* page = Page(
        {CaptionLabel(this, "LabFileTypes",
                      tr("Now Logvane needs to know what types of files your web site uses.  Use "
                         "the list below to quickly select common file extensions used by "
                         "popular web technologies.  Simply place a checkmark next to each "
                         "technology used by your web site, and the appropriate file types will "
                         "be added to the list."))},
        fields);
    // The lists take the room, not the space below them.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    // The page holds the caption at 0, the fields at 1 and the stretch at 2, so count() - 2 is the
    // grid with the lists and count() - 1 the stretch that Page added.
    layout->setStretch(layout->count() - 2, 1);
    layout->setStretch(layout->count() - 1, 0);
    return page;
}

// Neither option is checked at first, so the user has to choose before going on: UpdateUi keeps
// Next disabled until then. The folder field serves both options, as the place where the logs are
// or the place to download them to.
QWidget* FormWizardNew::MakeLogsStep() {
    auto* opt_download = new QRadioButton(
        tr("&Yes, Logvane should use Tarvex to download the log files from a remote web server "
           "and store a local copy for analysis"),
        this);
    opt_download->setObjectName(QStringLiteral("OptWhere2"));
    auto* opt_local = new QRadioButton(
        tr("N&o, the log files are stored locally (or you will download them manually and store "
           "them locally)"),
        this);
    opt_local->setObjectName(QStringLiteral("OptWhere1"));
    QLabel* lab_where = CaptionLabel(this, "LabWhere",
                                     tr("&Should Logvane use the Tarvex FTP utility to download "
                                        "the log files from your web server?"));
    // A label's shortcut goes to its buddy, so the question's shortcut key leads to the first
    // option.
    lab_where->setBuddy(opt_download);
    // The ids are the values that Answer_Where returns. Without a choice checkedId() is -1, which
    // equals neither of them.
    opt_where_->addButton(opt_download, kWhereDownload);
    opt_where_->addButton(opt_local, kWhereLocal);
    lab_edit_local_full_path_->setBuddy(edit_local_full_path_);
    auto* fields = new QGridLayout;
    fields->addWidget(lab_local_desc_, 0, 0, 1, 3);
    fields->addWidget(lab_edit_local_full_path_, 1, 0);
    fields->addWidget(edit_local_full_path_, 1, 1);
    fields->addWidget(but_browse_local_, 1, 2);
    fields->addWidget(lab_but_auto_select_, 2, 0, 1, 2);
    fields->addWidget(but_auto_select_, 2, 2);
    fields->setColumnStretch(1, 1);
    // idClicked reports clicks but not setChecked, which is why SetAnswer_Where calls UpdateUi
    // itself.
    connect(opt_where_, &QButtonGroup::idClicked, this, [this] { UpdateUi(); });
    connect(but_auto_select_, &QPushButton::clicked, this, [this] { OnLocalAutoSelect(); });
    connect(but_browse_local_, &QPushButton::clicked, this, [this] { OnBrowseLocal(); });
    return Page(
        {CaptionLabel(this, "LabLogs1",
                      tr("Now Logvane needs to know how to access your web site's log files and "
                         "whether to download them from your web server.")),
         CaptionLabel(this, "LabLogs2",
                      tr("If your web site is hosted on a remote web server somewhere, the log "
                         "files will need to be downloaded to your local computer so that "
                         "Logvane can analyze them.  Logvane can use the included Tarvex utility "
                         "to do this, or you can use your favorite FTP utility to do it "
                         "manually.")),
         CaptionLabel(this, "LabLogs3",
                      tr("If your web site is hosted on your local network, then Logvane "
                         "probably already has direct access to the log files.")),
         lab_where, opt_download, opt_local,
         CaptionLabel(this, "LabLocalCopy",
                      tr("Logvane can only analyze a local copy of your web site's log files.  "
                         "Your computer's hard drive (or an attached network drive) must have "
                         "enough space to hold a copy of your log files."))},
        fields);
}

// The panel brings its own fields; the constructor keeps pointers to four of them for the checks
// and the answers. ValidateFtp judges them when Next is pressed here, so a local site never meets
// those rules.
QWidget* FormWizardNew::MakeFtpStep() {
    TarvexUi::ConnectPicker(*remote_fields_);
    return Page({CaptionLabel(this, "LabFtp",
                              tr("Please provide the values which Tarvex will use to download "
                                 "the log files from your web server.")),
                 CaptionLabel(this, "LabOtherProgram",
                              tr("If you will be using a different FTP program to download your "
                                 "log files, please click the Back button below to return to the "
                                 "previous step in this wizard, then choose the \"No\" option.")),
                 remote_fields_});
}

// The text is not filled in here, because the answers do not exist yet. UpdateUi has FillSummary
// write it each time the last step is shown.
QWidget* FormWizardNew::MakeSummaryStep() {
    edit_summary_->setObjectName(QStringLiteral("EditSummary"));
    edit_summary_->setReadOnly(true);
    // Each summary line stays on one row; long folders scroll sideways instead of breaking.
    edit_summary_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QLabel* label = CaptionLabel(this, "LabSummary", tr("&Summary:"));
    label->setBuddy(edit_summary_);
    QWidget* page = Page(
        {CaptionLabel(this, "LabEnd1",
                      tr("You have reached the end of the New Web Site Wizard.  The wizard now "
                         "has enough information to create your web site definition.")),
         CaptionLabel(this, "LabEnd2",
                      tr("Please review the following summary.  If everything appears correct, "
                         "press Finish to exit the wizard and define your web site using the "
                         "values shown below.  Or, press Back to return to a previous step and "
                         "change any value desired.")),
         label, edit_summary_});
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    // Here Page received no fields layout, so the four rows take 0 to 3 and the stretch 4: count()
    // - 2 is the summary box itself, which gets the spare height.
    layout->setStretch(layout->count() - 2, 1);
    layout->setStretch(layout->count() - 1, 0);
    return page;
}

// Has to run once after TechDefaultsPath is set and before ShowModal. The folder name is fetched a
// single time, so pressing Auto-select at step 6 repeatedly suggests the same folder throughout
// this run.
void FormWizardNew::Init() {
    suggested_folder_ = WebsiteFolders::NextFreeWebsiteFolder();
    lab_local_desc_->setText(tr("Where are the log files located?"));
    // The folder fields start disabled because their meaning depends on the choice at step 6.
    // UpdateUi only ever enables them, so this is the one place that sets the starting state.
    for (QWidget* control : std::initializer_list<QWidget*>{
             lab_local_desc_, lab_edit_local_full_path_, edit_local_full_path_, but_browse_local_})
        control->setEnabled(false);
    // Auto-select is offered for downloads only; UpdateUi shows the button and its label once that
    // option is chosen.
    lab_but_auto_select_->hide();
    but_auto_select_->hide();
    FillTechnologies();
    ShowStep(kFirstStep);
}

// Reads TechDefaultsPath, so a path set after Init has no effect. The explicit rebuild brings the
// derived lists into line with the ticks the list starts with, whether or not filling it raised
// any signals.
void FormWizardNew::FillTechnologies() {
    ConfigUi::FillTechnologies(list_technologies_, defaults_, TechDefaultsPath,
                               TechDefaultPicks::Kind::FileTypes);
    RebuildTechnologyLists();
}

// These are the technologies' own indices, as TechnologyByIndex takes them, and should not be used
// as row numbers.
std::vector<std::int32_t> FormWizardNew::TickedIndices() const {
    return ConfigUi::TickedTechnologies(list_technologies_);
}

bool FormWizardNew::SetTechnologyTicked(std::int32_t index, bool ticked) {
    return ConfigUi::SetTechnologyTicked(list_technologies_, index, ticked);
}

// Recomputes everything that follows from the ticks: the extension rows, trackers_ and
// default_page_names_. Each is emptied or replaced first, so unticking a technology removes what
// it had contributed. Call it after any change of the ticks that the itemChanged handler did not
// see.
void FormWizardNew::RebuildTechnologyLists() {
    const std::vector<std::int32_t> ticked = TickedIndices();
    // Collects problems found while reading the definitions. They are dropped here, and the lists
    // hold whatever could be read.
    ConfigReadProblems ignored;
    list_file_extensions_->clear();
    for (const auto& extension : TechDefaultPicks::Extensions(defaults_, ticked, ignored)) {
        auto* row = new QTreeWidgetItem(list_file_extensions_);
        row->setText(0, Q(extension.Ext));
        row->setText(1, Q(extension.Description));
    }
    trackers_ = TechDefaultPicks::Trackers(defaults_, ticked, ignored);
    default_page_names_.clear();
    // Merges the default page names in the order of the ticked technologies. Names that differ
    // only in ASCII case count as one and the first spelling stays: Default.htm and index.html
    // from one technology, then default.HTM from the next, give Default.htm and index.html.
    for (const std::int32_t index : ticked) {
        xmlNode* technology = defaults_.TechnologyByIndex(std::to_string(index));
        // An index without a definition adds no page names; the others are still handled.
        if (technology == nullptr) continue;
        for (std::string& name : TechDefaults::DefaultPageNamesOf(technology, ignored)) {
            const std::string key = TextCodec::AsciiLower(name);
            bool listed = false;
            for (const std::string& present : default_page_names_)
                listed = listed || TextCodec::AsciiLower(present) == key;
            // The name may be moved from only now, after its lower-case key has been made and
            // compared.
            if (!listed) default_page_names_.push_back(std::move(name));
        }
    }
}

// Without bulk_tick_, each changed row would rebuild all the derived lists: with 12 rows to tick,
// 12 times instead of once. The flag has to be lowered again before the user's next tick, and the
// single rebuild afterwards makes up for the suppressed ones.
void FormWizardNew::SetAllTechnologies(bool ticked) {
    const int current = list_technologies_->currentRow();
    bulk_tick_ = true;
    for (int row = 0; row < list_technologies_->count(); ++row)
        list_technologies_->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    // Keeps the user's place in the list; a list without a current row gives -1, which stays
    // "none".
    list_technologies_->setCurrentRow(current);
    bulk_tick_ = false;
    RebuildTechnologyLists();
}

// Reads the rows back from the list, so the summary names exactly the extensions that the user saw
// at step 5.
std::vector<std::string> FormWizardNew::ListedExtensions() const {
    std::vector<std::string> extensions;
    for (int row = 0; row < list_file_extensions_->topLevelItemCount(); ++row)
        extensions.push_back(S(list_file_extensions_->topLevelItem(row)->text(0)));
    return extensions;
}

// Gives null for a number that is not the id of one of the two options.
QRadioButton* FormWizardNew::OptWhere(int index) const {
    return qobject_cast<QRadioButton*>(opt_where_->button(index));
}

// False also while nothing is chosen, so titles, help topics and navigation then follow the local
// route. Next is disabled at step 6 in that state, so the user cannot move past it without
// choosing.
bool FormWizardNew::Download() const {
    return opt_where_->checkedId() == kWhereDownload;
}

QString FormWizardNew::StepTitle(int step) const {
    // The local route skips the FTP page, so its user sees the last page directly after step 6.
    // The heading says 7 to keep the count unbroken, while step_ remains kLastStep.
    if (step == kLastStep && !Download()) return tr("Step 7: Ready to Create Web Site Definition");
    return tr(kStepTitles[step - 1]);
}

// The one way to change steps; the number must be that of an existing page, counted from 1. step_
// is set first because UpdateUi and FocusStep work from it. UpdateUi precedes FocusStep because a
// disabled control cannot take the focus.
void FormWizardNew::ShowStep(int step) {
    step_ = step;
    steps_->setCurrentIndex(step - 1);
    lab_header_->setText(StepTitle(step));
    UpdateUi();
    FocusStep();
}

void FormWizardNew::FocusStep() {
    switch (step_) {
        case 2:
            edit_home_page_url_->setFocus();
            break;
        case 3:
            edit_web_site_name_->setFocus();
            break;
        case 4:
            edit_reports_folder_->setFocus();
            break;
        case 5:
            list_technologies_->setFocus();
            break;
        case 6:
            // With no choice made yet the focus goes to the local option. That does not check it,
            // so Next stays disabled.
            OptWhere(Download() ? kWhereDownload : kWhereLocal)->setFocus();
            break;
        case 7:
            edit_host_name_->setFocus();
            break;
        // The welcome and summary pages have nothing to fill in, so Enter or the space bar can go
        // straight on.
        default:
            but_next_->setFocus();
            break;
    }
}

// Derives the state of the buttons and of step 6 from step_ and the chosen option. It keeps no
// state of its own, so it can be called at any time, and has to be after either of the two
// changes.
void FormWizardNew::UpdateUi() {
    but_back_->setEnabled(step_ > kFirstStep);
    but_next_->setText(step_ == kLastStep ? tr("&Finish") : tr("&Next  >"));
    const int where = opt_where_->checkedId();
    // Step 6 is the only one that holds Next back by disabling it. The others let the user press
    // it and then explain what is missing.
    but_next_->setEnabled(step_ != 6 || where == kWhereLocal || where == kWhereDownload);
    if (step_ == 6) {
        const bool chosen = where == kWhereLocal || where == kWhereDownload;
        lab_local_desc_->setText(
            where == kWhereDownload
                ? tr("Into which folder should Logvane (via Tarvex) download the log files?")
                : tr("Where are the log files located?"));
        // Switching between the options leaves the fields enabled and their text untouched, so a
        // folder already entered survives a change of mind.
        if (chosen)
            for (QWidget* control :
                 std::initializer_list<QWidget*>{lab_local_desc_, lab_edit_local_full_path_,
                                                 edit_local_full_path_, but_browse_local_})
                control->setEnabled(true);
        lab_but_auto_select_->setVisible(where == kWhereDownload);
        but_auto_select_->setVisible(where == kWhereDownload);
        lab_but_auto_select_->setEnabled(where == kWhereDownload);
        but_auto_select_->setEnabled(where == kWhereDownload);
    }
    // Written anew on each arrival, so values changed after going Back appear in the summary.
    if (step_ == kLastStep) FillSummary();
}

// The test of the button also stops a call that does not come from a click while step 6 awaits its
// choice. ValidateStep comes next, and it has already told the user why when it returns false.
void FormWizardNew::OnNext() {
    if (!but_next_->isEnabled() || !ValidateStep()) return;
    if (step_ == kLastStep) {
        Finish(kOk);
        return;
    }
    // From step 6 the local route goes to the last page and the download route to step 7;
    // elsewhere the next number follows.
    ShowStep(step_ == 6 && !Download() ? kLastStep : step_ + 1);
}

// Mirrors the jump in OnNext: from the last page the local route returns to 6, the download route
// to 7. If only one of the two changed, the user could land on an FTP page that does not apply.
// Entries are neither checked nor cleared on the way back.
void FormWizardNew::OnBack() {
    if (step_ <= kFirstStep) return;
    ShowStep(step_ == kLastStep && !Download() ? 6 : step_ - 1);
}

// The topic is the step number, followed from step 6 on by a digit for the route. Step 3 gives
// FormWizardNew3; step 6 gives FormWizardNew62 for a download and FormWizardNew61 otherwise,
// including when nothing is chosen yet.
void FormWizardNew::OnHelp() const {
    std::string topic = "FormWizardNew" + std::to_string(step_);
    if (step_ >= 6) topic += Download() ? "2" : "1";
    Help::ShowOnlineHelp(topic);
}

// Always returns false, so a check can show its message and refuse in one return statement. The
// focus moves after the message is closed, taking the user to the field to correct; null leaves it
// where it was.
bool FormWizardNew::Refuse(const std::string& message, QWidget* field) {
    (void)UiHooks::MessageBox(message, MsgButtons::Ok, MsgIcon::Exclamation);
    if (field != nullptr) field->setFocus();
    return false;
}

// An empty problem means that the entry is fine, and no message appears.
bool FormWizardNew::Accept(const EntryRules::Problem& problem, QWidget* field) {
    return !problem || Refuse(*problem, field);
}

// Checks only the page on show. Earlier pages were checked when the user left them by Next, and
// the steps without a case have nothing to refuse.
bool FormWizardNew::ValidateStep() {
    switch (step_) {
        case 2:
            return Accept(SiteUi::HomePageProblem(Answer_HomePageUrl()), edit_home_page_url_);
        case 3:
            return Accept(SiteUi::SiteNameProblem(Answer_WebSiteName(), {}), edit_web_site_name_);
        case 4:
            return Accept(SiteUi::ReportsFolderProblem(Answer_ReportsFolder()),
                          edit_reports_folder_);
        case 5:
            // What counts is the resulting extensions, not the ticks: ticking only technologies
            // that bring no extension is still refused.
            if (list_file_extensions_->topLevelItemCount() > 0) return true;
            return Refuse(
                "Please select at least one technology used by your web site. If you are unsure "
                "of what to select, just click the Check All button.",
                list_technologies_);
        case 6:
            return Download() ? ValidateDownloadLogs() : ValidateLocalLogs();
        case kStepFtp:
            return ValidateFtp();
        default:
            return true;
    }
}

// An empty field or a malformed path is refused outright. A folder that is missing, unreadable or
// without files is merely questioned, since the user may put that right later.
bool FormWizardNew::ValidateLocalLogs() {
    const std::string folder = Answer_LocalFullPath();
    if (folder.empty())
        return Refuse(
            "Please select the local folder on your hard drive (or an attached network drive) "
            "which contains the log files for your web site.",
            edit_local_full_path_);
    if (!Accept(EntryRules::FolderPath(kLocalFolderField, folder), edit_local_full_path_))
        return false;
    std::error_code error;
    // With the error_code overload a failed lookup does not throw; it yields false and the folder
    // is treated as missing.
    const bool exists = std::filesystem::is_directory(FileUtils::DirWithoutSlash(folder), error);
    // The reason is asked for only when the folder exists, so KeepLocalFolder never gets both a
    // missing folder and a reading error.
    const std::string unreadable = exists ? WebsiteEntries::FolderUnreadableReason(folder) : "";
    if (unreadable.empty() && exists && WebsiteEntries::FolderHoldsFiles(folder)) return true;
    if (KeepLocalFolder(exists, unreadable)) return true;
    edit_local_full_path_->setFocus();
    return false;
}

// Tarvex comes first, because without it the download route cannot work whatever the folder. The
// user can install it and press Next again without leaving the wizard, as the test is repeated
// each time.
bool FormWizardNew::ValidateDownloadLogs() {
    if (!Tarvex::IsClientInstalled())
        return Refuse(
            "You have specified that Tarvex should be used to download your web site's log "
            "files, but Tarvex is not installed.\n\n"
            "The New Web Site Wizard cannot continue until Tarvex has been installed. Please "
            "install Tarvex with your system's package manager, then click Next again.",
            OptWhere(kWhereDownload));
    // Only the form of the path is checked, not its existence: unlike the local route, a download
    // folder may be created later.
    if (!Answer_LocalFullPath().empty())
        return Accept(EntryRules::FolderPath(kLocalFolderField, Answer_LocalFullPath()),
                      edit_local_full_path_);
    return Refuse(
        "Please select the local folder on your hard drive (or an attached network drive) into "
        "which Tarvex should download the log files for your web site.\n\n"
        "The folder will be created if necessary at the end of this wizard.",
        edit_local_full_path_);
}

// The server name is required first because the later messages quote it. Each failed check ends
// the method, so the user sees one message at a time with the focus on the field concerned.
bool FormWizardNew::ValidateFtp() {
    const std::string server = Answer_FtpHostName();
    if (server.empty())
        return Refuse(
            "Please specify the name of FTP server from which your web site's log files will be "
            "downloaded.",
            edit_host_name_);
    const struct {
        QLineEdit* edit;
        const char* name;
    } handed_on[] = {{.edit = edit_host_name_, .name = "FTP server"},
                     {.edit = edit_user_name_, .name = "User name"},
                     {.edit = edit_logs_dir_, .name = "Logs directory"}};
    // The text is tested as it stands in the field, before trimming. The user name is included
    // even when the anonymous log-on is checked.
    for (const auto& field : handed_on)
        if (WebsiteEntries::HoldsQuoteOrControl(S(field.edit->text())))
            return Refuse("The \"" + std::string(field.name) +
                              "\" field holds a double quote (\") or a control character. Tarvex "
                              "receives this value on its command line, where neither can be "
                              "passed. Please remove it.",
                          field.edit);
    if (!WebsiteEntries::IsLogsDirectory(Answer_FtpLogsDir()))
        return Refuse("Logvane needs to know the path to the directory on " + server +
                          " which contains your web site's log files.\n\nPlease provide the "
                          "correct log directory path. The path should start and end with a "
                          "slash.",
                      edit_logs_dir_);
    // A user name is needed only for a log-on that is not anonymous.
    if (Answer_FtpAnonymous() || !Answer_FtpUserName().empty()) return true;
    return Refuse("Logvane needs to know the user name with which to log in to " + server +
                      " in order to download your web site's log files.\n\nPlease specify the "
                      "correct user name. Or check \"Log on anonymously\" if no user name is "
                      "required by the server.",
                  edit_user_name_);
}

// Uses the same Answers() that the caller receives after Finish, so the summary shows what will be
// handed over. The extensions are passed separately because WizardAnswers does not carry them.
void FormWizardNew::FillSummary() {
    std::string text;
    for (const std::string& line : WizardSummaryLines(Answers(), ListedExtensions()))
        text += line + "\n";
    edit_summary_->setPlainText(Q(text));
}

void FormWizardNew::OnPickHomePage() {
    const auto picked = ConfigUi::PickUrl(this, but_pick_with_ie_, Trimmed(edit_home_page_url_));
    if (picked) {
        edit_home_page_url_->setText(Q(picked->url.FullUrl()));
        // The page's title is only a suggestion: it fills an empty name and never replaces one
        // that the user has entered.
        if (Answer_WebSiteName().empty()) SetAnswer_WebSiteName(picked->title);
    }
    // The focus returns to the button whether or not a page was picked.
    but_pick_with_ie_->setFocus();
}

// The suggestion is based on the site name from step 3. If none can be made, the field keeps its
// text.
void FormWizardNew::OnReportsFolderAutoSelect() {
    if (const auto folder = SiteUi::AutoSelectReportsFolder(Answer_WebSiteName(), {}))
        SetAnswer_ReportsFolder(*folder);
}

void FormWizardNew::OnBrowseReportsFolder() {
    SetAnswer_ReportsFolder(ShellApi::BrowseForFolder(S(edit_reports_folder_->text()), this,
                                                      SiteUi::kReportsFolderPrompt));
}

// Builds a path below the folder for downloaded logs: with /logs/ as that folder and Site3 as the
// suggested name, the field gets /logs/Site3/LogSet1. Only the text is set; no folder is created
// here. Without loaded settings the field stays as it is.
void FormWizardNew::OnLocalAutoSelect() {
    const ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return;
    SetAnswer_LocalFullPath(FileUtils::DirWithoutSlash(
        settings->Path_DownloadedLogsFolderWithSlash() + suggested_folder_ + "/LogSet1"));
}

void FormWizardNew::OnBrowseLocal() {
    const std::string start = Answer_LocalFullPath();
    const std::string chosen = ShellApi::BrowseForFolder(
        start, this,
        opt_where_->checkedId() == kWhereLocal ? "&Please select a folder containing log files:"
                                               : "&Please select a folder to store log files:");
    // An empty result means that no folder was chosen, and the earlier entry is kept.
    if (!chosen.empty()) SetAnswer_LocalFullPath(chosen);
}

std::string FormWizardNew::Answer_HomePageUrl() const {
    return Trimmed(edit_home_page_url_);
}
// The text goes in as given; the getter trims it on the way out.
void FormWizardNew::SetAnswer_HomePageUrl(std::string_view url) {
    edit_home_page_url_->setText(Q(url));
}
std::string FormWizardNew::Answer_WebSiteName() const {
    return Trimmed(edit_web_site_name_);
}
void FormWizardNew::SetAnswer_WebSiteName(std::string_view name) {
    edit_web_site_name_->setText(Q(TextCodec::TrimBlanks(name)));
}
std::string FormWizardNew::Answer_ReportsFolder() const {
    return Trimmed(edit_reports_folder_);
}
void FormWizardNew::SetAnswer_ReportsFolder(std::string_view folder) {
    edit_reports_folder_->setText(Q(TextCodec::TrimBlanks(folder)));
}
std::string FormWizardNew::Answer_TechnologiesIndices() const {
    return TechDefaultPicks::JoinedIndices(TickedIndices());
}
// One string with single spaces between the names, such as "Default.htm index.html", and empty
// when the ticked technologies name no pages.
std::string FormWizardNew::Answer_DefaultPageNames() const {
    std::string names;
    for (const std::string& name : default_page_names_) names += (names.empty() ? "" : " ") + name;
    return names;
}
// Answers() asks for type 1 as the user trackers and type 2 as the session trackers.
std::string FormWizardNew::Answer_Trackers(std::int32_t type) const {
    return TechDefaultPicks::JoinedTrackers(trackers_, type);
}
// Turns the group's "nothing checked" into kWhereNotChosen, so callers need not know about Qt's
// -1.
std::int16_t FormWizardNew::Answer_Where() const {
    const int where = opt_where_->checkedId();
    return where == kWhereLocal || where == kWhereDownload ? static_cast<std::int16_t>(where)
                                                           : WizardAnswers::kWhereNotChosen;
}
// A value that belongs to neither option clears the choice, which disables Next again at step 6.
void FormWizardNew::SetAnswer_Where(std::int16_t where) {
    if (QAbstractButton* button = opt_where_->button(where)) {
        button->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for the loop and then restored. Left off, both options could be checked at once.
        opt_where_->setExclusive(false);
        for (QAbstractButton* option : opt_where_->buttons()) option->setChecked(false);
        opt_where_->setExclusive(true);
    }
    // Checking a button from code does not emit idClicked, so the labels and buttons have to be
    // updated here.
    UpdateUi();
}
std::string FormWizardNew::Answer_LocalFullPath() const {
    return Trimmed(edit_local_full_path_);
}
void FormWizardNew::SetAnswer_LocalFullPath(std::string_view folder) {
    edit_local_full_path_->setText(Q(TextCodec::TrimBlanks(folder)));
}
// Lower-cased here as well as in the setter, because the user may type capitals straight into the
// field. Host names do not depend on case; the user name and the directory keep theirs.
std::string FormWizardNew::Answer_FtpHostName() const {
    return TextCodec::AsciiLower(Trimmed(edit_host_name_));
}
void FormWizardNew::SetAnswer_FtpHostName(std::string_view host) {
    edit_host_name_->setText(Q(TextCodec::AsciiLower(TextCodec::TrimBlanks(host))));
}
std::string FormWizardNew::Answer_FtpLogsDir() const {
    return Trimmed(edit_logs_dir_);
}
void FormWizardNew::SetAnswer_FtpLogsDir(std::string_view directory) {
    edit_logs_dir_->setText(Q(TextCodec::TrimBlanks(directory)));
}
// Returned even when the anonymous log-on is checked, so the two have to be read together.
std::string FormWizardNew::Answer_FtpUserName() const {
    return Trimmed(edit_user_name_);
}
void FormWizardNew::SetAnswer_FtpUserName(std::string_view user) {
    edit_user_name_->setText(Q(TextCodec::TrimBlanks(user)));
}
bool FormWizardNew::Answer_FtpAnonymous() const {
    return check_anonymous_->isChecked();
}
void FormWizardNew::SetAnswer_FtpAnonymous(bool anonymous) {
    check_anonymous_->setChecked(anonymous);
}

// A snapshot of the controls, which can be taken at any step and checks nothing itself. FTP values
// entered before the user switched to the local route are still included, so look at Where before
// using them.
WizardAnswers FormWizardNew::Answers() const {
    return WizardAnswers{.HomePageUrl = Answer_HomePageUrl(),
                         .WebSiteName = Answer_WebSiteName(),
                         .ReportsFolder = Answer_ReportsFolder(),
                         .TechnologiesIndices = Answer_TechnologiesIndices(),
                         .DefaultPageNames = Answer_DefaultPageNames(),
                         .UserTrackers = Answer_Trackers(1),
                         .SessionTrackers = Answer_Trackers(2),
                         .Where = Answer_Where(),
                         .LocalFullPath = Answer_LocalFullPath(),
                         .FtpHostName = Answer_FtpHostName(),
                         .FtpLogsDir = Answer_FtpLogsDir(),
                         .FtpUserName = Answer_FtpUserName(),
                         .FtpAnonymous = Answer_FtpAnonymous()};
}

// True only after Finish, with out replaced as a whole; after Cancel out keeps its earlier
// contents. The answers are copied out while the wizard still exists, as it is destroyed on
// return. Creating the site from them is left to the caller.
bool RunNewWebsiteWizard(QWidget* parent, WizardAnswers& out) {
    FormWizardNew wizard(parent);
    Utils::OffsetFormFromOwner(parent, &wizard);
    wizard.Init();
    if (wizard.ShowModal() != FormWizardNew::kOk) return false;
    out = wizard.Answers();
    return true;
}
