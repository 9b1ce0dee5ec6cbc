// FormUpdater: the Update Configuration Files wizard. Step 1 welcomes; step 2 downloads the signed
// update list from the update folder (ConfigUpdate::UpdateAddress) and checks it (config_update.h);
// step 3 lists each data file it offers with the latest and the installed version, pre-checks
// those that are out of date or not installed, marks user-edited files with " *" (and asks before
// one of them is checked again), shows the change notes as plain text, and downloads the checked
// files, each checked before it replaces the installed copy; step 4 ends the wizard.
//
// While a transfer runs every button but Stop is off, and the window cannot be closed. Every
// failure is shown in the status with its reason and never counted as done; a failed file leaves
// its installed copy as it was. After Search.xml is replaced the program's search definitions are
// reloaded. Result: 1 after Finish, 2 after Cancel (or Close).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "analyser/app/cls_config_file.h"
#include "analyser/app/config_update.h"
#include "analyser/widgets/modal_form.h"

class ConfigDownload;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class FormUpdater : public ModalForm {
    Q_OBJECT

public:
    // The columns of ListFiles.
    enum Column { kFileName = 0, kDescription, kLatest, kCurrent };

    explicit FormUpdater(QWidget* parent = nullptr);
    ~FormUpdater() override;

    // Resets the state and shows step 1.
    void Init();
    [[nodiscard]] int Step() const { return step_; }
    void GoToStep(int step);
    // The caption of a step.
    [[nodiscard]] static QString StepCaption(int step);

    // The buttons' commands.
    void Next();
    void Back();
    void DownloadList();
    // Takes a verified update list as the current one (what DownloadList does once the list and
    // its signature passed) and fills the file list from it.
    void TakeList(ConfigUpdate::UpdateList list);
    void DownloadCheckedFiles();
    void StopDownload();

    [[nodiscard]] ConfigDownload& Download() { return *download_; }
    [[nodiscard]] QLabel* LabStepDesc() const { return lab_step_desc_; }
    [[nodiscard]] QPushButton* ButBack() const { return but_back_; }
    [[nodiscard]] QPushButton* ButNext() const { return but_next_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButDownloadList() const { return but_download_list_; }
    [[nodiscard]] QPushButton* ButStopDownloadList() const { return but_stop_download_list_; }
    [[nodiscard]] QLabel* LabStatusDownloadList() const { return lab_status_download_list_; }
    [[nodiscard]] QLabel* LabDownloadList404() const { return lab_download_list_404_; }
    [[nodiscard]] QLabel* LabListNotes() const { return lab_list_notes_; }
    [[nodiscard]] QLabel* LabNoAddress() const { return lab_no_address_; }
    [[nodiscard]] QTreeWidget* ListFiles() const { return list_files_; }
    [[nodiscard]] QLabel* LabExplainAsterisk() const { return lab_explain_asterisk_; }
    [[nodiscard]] QPushButton* ButDownloadFile() const { return but_download_file_; }
    [[nodiscard]] QPushButton* ButStopDownloadFile() const { return but_stop_download_file_; }
    [[nodiscard]] QLabel* LabStatusDownloadFile() const { return lab_status_download_file_; }
    [[nodiscard]] QTabWidget* TabFiles() const { return tab_files_; }
    [[nodiscard]] QPlainTextEdit* BrowserDesc() const { return browser_desc_; }

    void reject() override;  // Escape: Cancel, but not during a transfer

private:
    QWidget* BuildWelcomePage();
    QWidget* BuildListPage();
    QWidget* BuildFilesPage();
    QWidget* BuildDonePage();
    void UpdateUi();
    [[nodiscard]] bool CanAdvance() const;
    void SetBusy(bool busy);
    void FillFileList();
    void EnableDownloadButton();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    // One file of the list; "" when it was installed, else the status it ends with.
    [[nodiscard]] QString DownloadListItem(QTreeWidgetItem* item);
    // Fetches the list and its signature and reads them; "" or the reason they are refused.
    [[nodiscard]] std::string FetchList(bool& not_found);
    void ShowHelp();

    int step_ = 0;
    bool list_downloaded_ = false;
    bool files_downloaded_ = false;
    int files_need_update_ = 0;
    bool busy_ = false;
    bool stop_requested_ = false;
    bool filling_ = false;
    ClsConfigFiles installed_;
    ConfigUpdate::UpdateList latest_;
    std::unique_ptr<ConfigDownload> download_;

    QLabel* lab_step_desc_;
    QStackedWidget* pages_;
    QPushButton* but_back_;
    QPushButton* but_next_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    QLabel* lab_no_address_ = nullptr;
    QPushButton* but_download_list_ = nullptr;
    QPushButton* but_stop_download_list_ = nullptr;
    QLabel* lab_status_download_list_ = nullptr;
    QLabel* lab_download_list_404_ = nullptr;
    QLabel* lab_list_notes_ = nullptr;
    QLabel* lab_download_list_next_step_ = nullptr;
    QTabWidget* tab_files_ = nullptr;
    QTreeWidget* list_files_ = nullptr;
    QLabel* lab_explain_asterisk_ = nullptr;
    QPushButton* but_download_file_ = nullptr;
    QPushButton* but_stop_download_file_ = nullptr;
    QLabel* lab_status_download_file_ = nullptr;
    QLabel* lab_download_file_next_step_ = nullptr;
    QPlainTextEdit* browser_desc_ = nullptr;
};
