// FormImportSpam ("Import Spam Referrers"): turns the referrers of a finished run into entries of
// the referrer-spam list. The window lists every referrer of the run's Referrers report with its
// hits, the bare hosts first and ticked; OK adds the ticked ones as always-spam entries (host
// without "www.", path and query, in lower case) and says so in a box the user can silence.
//
// The caller sets ReferrersXmlPath, calls Init (which loads the list about 50 ms later, once the
// window is on screen), shows the window modally and destroys it. A document that is missing,
// damaged or of another program version is named in a message and leaves "No referrers found".
// Referrers come from web-server logs: they are shown as plain text, and Open URL opens only
// http and https addresses (after a warning the user can silence) and refuses every other one.
#pragma once

#include <string>

#include "analyser/widgets/modal_form.h"

class ClsRunSettings;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QWidget;

class FormImportSpam : public ModalForm {
    Q_OBJECT

public:
    explicit FormImportSpam(QWidget* parent = nullptr);

    // The run's Referrers report document; set before Init.
    std::string ReferrersXmlPath;

    // Arms the one-shot timer that loads the list.
    void Init();
    // Starts the spam list and loads ReferrersXmlPath (what the timer does; once only).
    void Load();
    // Fills the list from the document; false (empty list, the user told why) when it could not
    // be read.
    bool LoadFromReferrersXml(const std::string& path);
    // Adds the ticked rows to the spam list and tells the user; answers the number of rows.
    int AddCheckedItems();

    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButCheckAll() const { return but_check_all_; }
    [[nodiscard]] QPushButton* ButUncheckAll() const { return but_uncheck_all_; }
    [[nodiscard]] QPushButton* ButOpenUrl() const { return but_open_url_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QProgressBar* ProgressLoading() const { return progress_loading_; }

private:
    void SetLoading(bool loading);
    void ShowNoReferrers();
    void SetAllChecked(bool checked);
    void OnOpenUrl();
    void OnOk();

    QTreeWidget* list_main_;
    QPushButton* but_check_all_;
    QPushButton* but_uncheck_all_;
    QPushButton* but_open_url_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    QWidget* pic_loading_;
    QProgressBar* progress_loading_;
    QTimer* timer_main_;
    bool loaded_ = false;
};

// The Existing Reports view's "Import Spam Referrers..." command for the document of one run
// (its XML folder's Referrers.xml): the window over parent, until OK or Cancel.
void ImportSpam(QWidget* parent, const std::string& referrersXmlPath);
// The same for a run's settings.
void ImportSpamFromRun(QWidget* parent, const ClsRunSettings& run);
