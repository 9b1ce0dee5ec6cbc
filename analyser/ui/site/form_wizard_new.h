// FormWizardNew ("New Web Site Wizard"): defines a new web site in eight steps: welcome, home page
// URL, name, reports folder, the server technologies (which give the file types, default page
// names and tracking cookies), where the log files are, the transfer client's FTP settings (only
// when the logs are downloaded) and a summary. Every step is checked before Next moves on; the
// wizard creates nothing: Finish hides it with Result 1 and the caller reads the answers
// (Answers(), or the Answer_ getters) and creates the site, its folders and its first log set.
//
// Calling order: construct, Init, ShowModal, read Result (1 Finish, 2 Cancel) and the answers,
// destroy. The close box is refused; Escape is Cancel.
//
// The home page, the name and the reports folder are checked by the rules Web Site Properties
// uses too (SiteUi): the name is one folder name unique among the user's sites, the reports
// folder a full path that is not the home, documents or root folder; the logs folder is a full
// path.
//
// The FTP server, user name and logs directory reach the transfer client's command line: a double
// quote or a control character in them is refused. Browsers on this system do not show FTP
// folders, so step 7 has no picking button in use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/entry_rules.h"
#include "analyser/config/tech_default_picks.h"
#include "analyser/config/tech_defaults.h"
#include "analyser/site/wizard_answers.h"
#include "analyser/widgets/modal_form.h"
#include "analyser/widgets/uc_remote_log_fields.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

class FormWizardNew : public ModalForm {
    Q_OBJECT

public:
    static constexpr int kFirstStep = 1;
    static constexpr int kLastStep = 8;
    static constexpr int kStepFtp = 7;

    explicit FormWizardNew(QWidget* parent = nullptr);

    // TechDefaults.XML; "" means the one in the program's roaming folder.
    std::string TechDefaultsPath;

    // Resets step 6, lists the technologies of TechDefaults.XML and shows step 1.
    void Init();
    // Buttons and the controls of step 6 as the current step and option ask.
    void UpdateUi();

    [[nodiscard]] int CurrentStep() const { return step_; }
    // Shows step n (1 to 8) as it is, without checking the step being left (Next checks it).
    void ShowStep(int step);

    // The answers, read from the controls when asked (setters write them the same way).
    [[nodiscard]] std::string Answer_HomePageUrl() const;
    void SetAnswer_HomePageUrl(std::string_view url);
    [[nodiscard]] std::string Answer_WebSiteName() const;
    void SetAnswer_WebSiteName(std::string_view name);
    [[nodiscard]] std::string Answer_ReportsFolder() const;
    void SetAnswer_ReportsFolder(std::string_view folder);
    [[nodiscard]] std::string Answer_TechnologiesIndices() const;
    [[nodiscard]] std::string Answer_DefaultPageNames() const;
    // 1 user trackers, 2 session trackers.
    [[nodiscard]] std::string Answer_Trackers(std::int32_t type) const;
    [[nodiscard]] std::int16_t Answer_Where() const;
    void SetAnswer_Where(std::int16_t where);
    [[nodiscard]] std::string Answer_LocalFullPath() const;
    void SetAnswer_LocalFullPath(std::string_view folder);
    [[nodiscard]] std::string Answer_FtpHostName() const;
    void SetAnswer_FtpHostName(std::string_view host);
    [[nodiscard]] std::string Answer_FtpLogsDir() const;
    void SetAnswer_FtpLogsDir(std::string_view directory);
    [[nodiscard]] std::string Answer_FtpUserName() const;
    void SetAnswer_FtpUserName(std::string_view user);
    [[nodiscard]] bool Answer_FtpAnonymous() const;
    void SetAnswer_FtpAnonymous(bool anonymous);
    [[nodiscard]] WizardAnswers Answers() const;

    // Ticks or clears the technology with that Index; false when none is listed.
    bool SetTechnologyTicked(std::int32_t index, bool ticked);

    [[nodiscard]] QLabel* LabHeader() const { return lab_header_; }
    [[nodiscard]] QPushButton* ButBack() const { return but_back_; }
    [[nodiscard]] QPushButton* ButNext() const { return but_next_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QLineEdit* EditHomePageUrl() const { return edit_home_page_url_; }
    [[nodiscard]] QPushButton* ButPickWithIe() const { return but_pick_with_ie_; }
    [[nodiscard]] QLineEdit* EditWebSiteName() const { return edit_web_site_name_; }
    [[nodiscard]] QLabel* LabNameDisplaySample() const { return lab_name_display_sample_; }
    [[nodiscard]] QLineEdit* EditReportsFolder() const { return edit_reports_folder_; }
    [[nodiscard]] QPushButton* ButReportsFolderAutoSelect() const {
        return but_reports_folder_auto_select_;
    }
    [[nodiscard]] QListWidget* ListTechnologies() const { return list_technologies_; }
    [[nodiscard]] QPushButton* ButCheckAll() const { return but_check_all_; }
    [[nodiscard]] QPushButton* ButCheckNone() const { return but_check_none_; }
    [[nodiscard]] QTreeWidget* ListFileExtensions() const { return list_file_extensions_; }
    [[nodiscard]] QRadioButton* OptWhere(int index) const;
    [[nodiscard]] QLabel* LabLocalDesc() const { return lab_local_desc_; }
    [[nodiscard]] QLineEdit* EditLocalFullPath() const { return edit_local_full_path_; }
    [[nodiscard]] QPushButton* ButAutoSelect() const { return but_auto_select_; }
    [[nodiscard]] QLineEdit* EditHostName() const { return edit_host_name_; }
    [[nodiscard]] QLineEdit* EditUserName() const { return edit_user_name_; }
    [[nodiscard]] QCheckBox* CheckAnonymous() const { return check_anonymous_; }
    [[nodiscard]] QLineEdit* EditLogsDir() const { return edit_logs_dir_; }
    [[nodiscard]] QPushButton* ButBrowseUrl() const { return remote_fields_->ButBrowseUrl(); }
    [[nodiscard]] UcRemoteLogFields* RemoteFields() const { return remote_fields_; }
    [[nodiscard]] QPlainTextEdit* EditSummary() const { return edit_summary_; }

private:
    QWidget* MakeWelcomeStep();
    QWidget* MakeHomePageStep();
    QWidget* MakeNameStep();
    QWidget* MakeReportsFolderStep();
    QWidget* MakeFileTypesStep();
    QWidget* MakeLogsStep();
    QWidget* MakeFtpStep();
    QWidget* MakeSummaryStep();

    [[nodiscard]] QString StepTitle(int step) const;
    void FocusStep();
    [[nodiscard]] bool Download() const;
    void OnNext();
    void OnBack();
    void OnHelp() const;
    // Each answers true when the step may be left with Next (after telling the user otherwise).
    [[nodiscard]] bool ValidateStep();
    [[nodiscard]] bool ValidateLocalLogs();
    [[nodiscard]] bool ValidateDownloadLogs();
    [[nodiscard]] bool ValidateFtp();
    // Shows the message and focuses the field; answers false.
    bool Refuse(const std::string& message, QWidget* field);
    // True without a problem; otherwise refuses with its message.
    bool Accept(const EntryRules::Problem& problem, QWidget* field);

    void FillTechnologies();
    void RebuildTechnologyLists();
    void SetAllTechnologies(bool ticked);
    [[nodiscard]] std::vector<std::int32_t> TickedIndices() const;
    [[nodiscard]] std::vector<std::string> ListedExtensions() const;
    void FillSummary();

    void OnPickHomePage();
    void OnReportsFolderAutoSelect();
    void OnBrowseReportsFolder();
    void OnLocalAutoSelect();
    void OnBrowseLocal();

    QLabel* lab_header_;
    QStackedWidget* steps_;
    QPushButton* but_back_;
    QPushButton* but_next_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    // Step 2
    QLineEdit* edit_home_page_url_;
    QPushButton* but_pick_with_ie_;
    // Step 3
    QLineEdit* edit_web_site_name_;
    QLabel* lab_name_display_sample_;
    // Step 4
    QLineEdit* edit_reports_folder_;
    QPushButton* but_reports_folder_browse_;
    QPushButton* but_reports_folder_auto_select_;
    // Step 5
    QListWidget* list_technologies_;
    QPushButton* but_check_all_;
    QPushButton* but_check_none_;
    QTreeWidget* list_file_extensions_;
    // Step 6
    QButtonGroup* opt_where_;
    QLabel* lab_local_desc_;
    QLabel* lab_edit_local_full_path_;
    QLineEdit* edit_local_full_path_;
    QPushButton* but_browse_local_;
    QLabel* lab_but_auto_select_;
    QPushButton* but_auto_select_;
    // Step 7 (the fields of remote_fields_)
    UcRemoteLogFields* remote_fields_;
    QLineEdit* edit_host_name_;
    QLineEdit* edit_user_name_;
    QCheckBox* check_anonymous_;
    QLineEdit* edit_logs_dir_;
    // Step 8
    QPlainTextEdit* edit_summary_;

    int step_ = 0;
    bool bulk_tick_ = false;
    std::string suggested_folder_;
    TechDefaults defaults_;
    std::vector<std::string> default_page_names_;
    std::vector<TechDefaultPicks::Tracker> trackers_;
};

// The main window's New Web Site command, up to Finish: the wizard over parent. True after Finish,
// with the answers in out; false after Cancel (out unchanged).
bool RunNewWebsiteWizard(QWidget* parent, WizardAnswers& out);
