// FormReportOptions: the modal "Advanced Options" dialog in which the user edits a copy of the run
// options. The caller sets RunOptions (a copy), calls Init, shows the dialog modally, reads
// ModalValue (1 after OK, 2 after Cancel) and takes the copy over when it is 1. OK checks the two
// depths first and stays open on a bad one; Cancel leaves RunOptions untouched. Closing from the
// title bar is refused; Escape counts as Cancel.
#pragma once

#include <array>
#include <cstdint>

#include "analyser/widgets/modal_form.h"

class ClsRunOptions;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FormReportOptions : public ModalForm {
    Q_OBJECT

public:
    explicit FormReportOptions(QWidget* parent = nullptr);

    // The options being edited, in place; set before Init, cleared by the caller afterwards.
    ClsRunOptions* RunOptions = nullptr;
    // 1 after OK, 2 after Cancel, 0 before either.
    [[nodiscard]] std::int32_t ModalValue() const { return Result(); }

    // Shows the fields of RunOptions in the controls.
    void Init();
    // Checks the two depths (Top Directories first); on a bad one tells the user, puts the focus
    // on its box and answers false.
    [[nodiscard]] bool OkToOk();
    // Writes the controls into RunOptions (after OkToOk).
    void SaveValues();

    [[nodiscard]] QCheckBox* CheckCreateCharts() const { return check_create_charts_; }
    [[nodiscard]] QCheckBox* CheckShowQueryStrings() const { return check_show_query_strings_; }
    [[nodiscard]] QCheckBox* CheckDnsLookups() const { return check_dns_lookups_; }
    [[nodiscard]] QCheckBox* CheckWrapUrls() const { return check_wrap_urls_; }
    [[nodiscard]] QLineEdit* EditPathAnalysisDepth() const { return edit_path_analysis_depth_; }
    [[nodiscard]] QLineEdit* EditTopDirsLevels() const { return edit_top_dirs_levels_; }
    // Element 0: Internet Explorer only; element 1: all browsers.
    [[nodiscard]] QRadioButton* OptNetClrAllBrands(int element) const {
        return opt_net_clr_all_brands_[static_cast<std::size_t>(element)];
    }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButHelp() const { return but_help_; }

private:
    // OK: checks, saves and closes; stays open on a bad depth.
    void AcceptOK();
    // False, after telling the user and focusing the box, for a depth below 1.
    [[nodiscard]] bool DepthIsValid(QLineEdit* edit, const char* message);

    QCheckBox* check_create_charts_;
    QCheckBox* check_show_query_strings_;
    QCheckBox* check_dns_lookups_;
    QCheckBox* check_wrap_urls_;
    QLineEdit* edit_path_analysis_depth_;
    QLineEdit* edit_top_dirs_levels_;
    std::array<QRadioButton*, 2> opt_net_clr_all_brands_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
