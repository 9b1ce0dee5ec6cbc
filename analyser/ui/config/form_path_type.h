// FormPathType ("Special Path Properties"): creates or changes one special path. The caller sets
// PathType to a copy, calls Init (a blank path shows as "/"), shows the dialog modally and reads
// Result (1 OK, 2 Cancel); after OK the copy holds the path (trimmed) and the content type.
// OK does nothing while no content type is chosen or the path is blank; the path must hold no
// control character. The pattern itself is not checked: the engine takes any text.
#pragma once

#include "analyser/widgets/modal_form.h"

class ClsPathType;
class QLineEdit;
class QListWidget;
class QPushButton;

class FormPathType : public ModalForm {
    Q_OBJECT

public:
    explicit FormPathType(QWidget* parent = nullptr);

    ClsPathType* PathType = nullptr;  // the caller's copy

    void Init();

    [[nodiscard]] QLineEdit* EditPath() const { return edit_path_; }
    [[nodiscard]] QListWidget* ListTypes() const { return list_types_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    void OnOk();

    QLineEdit* edit_path_;
    QListWidget* list_types_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
