// FormFileType ("File Type"): creates or changes one file-type rule. The caller sets FileType to
// a copy of the rule, calls Init, shows the dialog modally and reads Result (1 OK, 2 Cancel);
// after OK the copy holds the entries.
//
// Choosing "Script" ticks the script box: at once when chosen with the mouse, when the list loses
// the focus when chosen with the keyboard; OK ticks it again for a Script. OK does nothing while
// no content type is chosen. An empty extension is accepted: it clears the rule (the caller then
// adds nothing, or drops the rule it edited). Extension and description must hold no control
// character.
#pragma once

#include "analyser/widgets/modal_form.h"

class ClsFileType;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class FormFileType : public ModalForm {
    Q_OBJECT

public:
    explicit FormFileType(QWidget* parent = nullptr);

    ClsFileType* FileType = nullptr;  // the caller's copy

    void Init();

    [[nodiscard]] QLineEdit* EditExt() const { return edit_ext_; }
    [[nodiscard]] QListWidget* ListTypes() const { return list_types_; }
    [[nodiscard]] QCheckBox* CheckScript() const { return check_script_; }
    [[nodiscard]] QLineEdit* EditDesc() const { return edit_desc_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class ChosenWith { Nothing, Mouse, Keyboard };

    [[nodiscard]] bool ScriptChosen() const;
    void OnChoice();
    void OnOk();

    QLineEdit* edit_ext_;
    QListWidget* list_types_;
    QCheckBox* check_script_;
    QLineEdit* edit_desc_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    ChosenWith chosen_with_ = ChosenWith::Nothing;
};
