// FormLogSet ("Log Folder Wizard"): where one log set's files come from, in three steps: whether
// Tarvex downloads them (step 1), the server, user and logs directory for Tarvex (step 2, skipped
// for local logs), and the local folder (step 3). The caller sets LogSet, calls Init, shows the
// wizard modally and reads Result (1 Finish, 2 Cancel).
//
// Finish stores the choices in the log set and registers a download log set with the client.
// The local folder must be a full path; one that does not exist is made only when the user says
// Yes to the question (No is the default and goes back to the field).
// "Edit All Tarvex Settings..." registers the set at once and opens the client's own settings
// window, waiting (cancellably, without a time-out) until it closes, then reads the client's
// values back; Cancel then undoes that registration: the values the client had when the wizard
// opened are registered again, or the data source is removed when the client had none.
#pragma once

#include <cstdint>
#include <string>

#include "analyser/logs/tarvex.h"
#include "analyser/widgets/modal_form.h"
#include "analyser/widgets/uc_remote_log_fields.h"

class ClsLogSet;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class FormLogSet : public ModalForm {
    Q_OBJECT

public:
    static constexpr int kStepWhere = 1;
    static constexpr int kStepDownload = 2;
    static constexpr int kStepLocal = 3;

    explicit FormLogSet(QWidget* parent = nullptr);

    ClsLogSet* LogSet = nullptr;  // the caller's log set, edited on Finish

    void Init();
    void UpdateUi();

    [[nodiscard]] int Step() const { return step_; }
    [[nodiscard]] QRadioButton* OptWhere(int index) const {
        return index == 1 ? opt_local_ : opt_download_;
    }
    [[nodiscard]] UcRemoteLogFields* RemoteFields() const { return remote_fields_; }
    [[nodiscard]] QLineEdit* EditHostName() const { return remote_fields_->EditHostName(); }
    [[nodiscard]] QLineEdit* EditUserName() const { return remote_fields_->EditUserName(); }
    [[nodiscard]] QCheckBox* CheckAnonymous() const { return remote_fields_->CheckAnonymous(); }
    [[nodiscard]] QLineEdit* EditLogsDir() const { return remote_fields_->EditLogsDir(); }
    [[nodiscard]] QLineEdit* EditLocalFullPath() const { return edit_local_full_path_; }
    [[nodiscard]] QLabel* LabStepDesc() const { return lab_step_desc_; }
    [[nodiscard]] QLabel* LabLocalDesc() const { return lab_local_desc_; }
    [[nodiscard]] QPushButton* ButAutoSelect() const { return but_auto_select_; }
    [[nodiscard]] QPushButton* ButBack() const { return but_back_; }
    [[nodiscard]] QPushButton* ButNext() const { return but_next_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButEditTarvex() const { return but_edit_tarvex_; }

    void OnEditTarvex();

private:
    [[nodiscard]] bool LocalSelected() const;
    [[nodiscard]] Tarvex::RemoteFields FieldsFromControls() const;
    void ShowStep(int step);
    void OnNext();
    void OnBack();
    void OnFinish();
    // The local folder checked (EntryRules::FolderPath) and, when missing, made after asking;
    // false (the user told, the field focused) when the wizard must stay on this step.
    [[nodiscard]] bool FolderReady(const std::string& folder);
    void OnCancel();
    void OnBrowseLocal();

    int step_ = kStepWhere;
    Tarvex::RemoteFields initial_fields_;
    bool node_found_ = false;
    bool client_edited_ = false;

    QStackedWidget* steps_;
    QRadioButton* opt_local_;
    QRadioButton* opt_download_;
    UcRemoteLogFields* remote_fields_;
    QPushButton* but_edit_tarvex_;
    QLabel* lab_local_desc_;
    QLineEdit* edit_local_full_path_;
    QPushButton* but_browse_local_;
    QLabel* lab_but_auto_select_;
    QPushButton* but_auto_select_;
    QLabel* lab_step_desc_;
    QPushButton* but_back_;
    QPushButton* but_next_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
