// The copy sheet's own pages: the main page, whose form depends on the file operation (transfer
// options of a copy, the application prompt of open/view/edit, the comparison method, the
// replace texts), and the operating mode of a plain copy (copy, synchronise, the two mirror
// modes with their timing and difference tests).
#pragma once

#include <QString>

#include <cstdint>

#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTimeEdit;

namespace tarvex {

// A combo box whose items carry check boxes.
QComboBox* MakeCheckCombo(const QStringList& items, const char* name);
[[nodiscard]] bool ItemChecked(const QComboBox* combo, int index);
void SetItemChecked(QComboBox* combo, int index, bool checked);

class CTransParCpMain : public CTransParPage {
    Q_OBJECT

public:
    // `dialog` and `caption` of the file operation (CpForm); the data-source types decide which
    // transfer options apply.
    CTransParCpMain(int dialog, const QString& caption, KT_FileReqTransParamsCp* params,
                    KT_REQ_STAT status, std::uint16_t src_type, std::uint16_t dst_type);

    void OnInitDialog() override;
    // The mode in the record decides: the mirror modes keep the source files.
    void DelSrcRule();
    [[nodiscard]] int dialog() const { return dialog_; }

protected:
    bool Check() override;
    void Store() override;

private:
    [[nodiscard]] KT_FileReqTransParamsCp* cp() const;
    QCheckBox* AddCheck(const char* name, const QString& text);
    void DelSrcClicked();
    void ForcedClicked();
    void CompareClicked(bool bytes_clicked);
    [[nodiscard]] bool RootForced() const;

    int dialog_;
    CpMainOptions options_;
    QCheckBox* forced_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
    QCheckBox* del_src_ = nullptr;
    QCheckBox* dtrans_ = nullptr;
    QCheckBox* preserve_ = nullptr;
    QCheckBox* mfrag_ = nullptr;
    QCheckBox* sel_app_ = nullptr;
    QCheckBox* repl_case_ = nullptr;
    QCheckBox* cmp_sizes_ = nullptr;
    QCheckBox* cmp_times_ = nullptr;
    QCheckBox* cmp_bytes_ = nullptr;
    QComboBox* cmp_options_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QComboBox* tmode_ = nullptr;
};

class CTransParCpOpMode : public CTransParPage {
    Q_OBJECT

public:
    CTransParCpOpMode(KT_FileReqTransParamsCp* params, KT_REQ_STAT status);

    void OnInitDialog() override;
    [[nodiscard]] int timing() const { return timing_; }

protected:
    void Store() override;

private:
    [[nodiscard]] KT_FileReqTransParamsCp* cp() const;
    void ModeChanged();
    void TimingChosen(int timing);
    void TimingLabels();

    int timing_ = kTimingNone;
    QComboBox* mode_ = nullptr;
    QCheckBox* skip_ = nullptr;
    QRadioButton* radios_[4] = {};
    QComboBox* day_ = nullptr;
    QLabel* label_before_day_ = nullptr;
    QLabel* label_after_day_ = nullptr;
    QLabel* label_time_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QComboBox* diff_ = nullptr;
    QLabel* diff_label_ = nullptr;
};

}  // namespace tarvex
