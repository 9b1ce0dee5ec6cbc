// FormTarvex ("Download Log Files"): the open web site's download log sets, each checked, and the
// action for the checked ones: download their remote files through Tarvex (one command after the
// other, each waited for) or open Tarvex's browse window on them. The caller calls Init, shows the
// dialog modally and reads Result (1 OK, 2 Cancel). Before the commands, a checked set the client
// does not yet know is registered with it; a download that fails is told to the user with the
// client's reason, all of them in one message once the last has ended.
#pragma once

#include "analyser/widgets/modal_form.h"

class QRadioButton;
class QPushButton;
class QTreeWidget;

class FormTarvex : public ModalForm {
    Q_OBJECT

public:
    explicit FormTarvex(QWidget* parent = nullptr);

    void Init();

    [[nodiscard]] QTreeWidget* ListLogSets() const { return list_log_sets_; }
    [[nodiscard]] QRadioButton* OptAction(int index) const {
        return index == 0 ? opt_download_ : opt_browse_;
    }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] int ListedCount() const { return listed_count_; }
    // After OK: the downloads the client reported done, and those that failed.
    [[nodiscard]] int DownloadsDone() const { return downloads_done_; }
    [[nodiscard]] int DownloadsFailed() const { return downloads_failed_; }

private:
    void OnOk();
    void CarryOut();

    int listed_count_ = 0;
    int downloads_done_ = 0;
    int downloads_failed_ = 0;
    QTreeWidget* list_log_sets_;
    QRadioButton* opt_download_;
    QRadioButton* opt_browse_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
