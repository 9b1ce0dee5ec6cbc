// FormTarvex ("Download Log Files"): the open web site's download log sets, each checked, and the
// action for the checked ones: download their remote files through Tarvex (one command after the
// other, each waited for) or open Tarvex's browse window on them. The caller calls Init, shows the
// dialog modally and reads Result (1 OK, 2 Cancel).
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

private:
    void OnOk();
    void CarryOut();

    int listed_count_ = 0;
    QTreeWidget* list_log_sets_;
    QRadioButton* opt_download_;
    QRadioButton* opt_browse_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
