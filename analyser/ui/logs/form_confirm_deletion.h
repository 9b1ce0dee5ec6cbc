// FormConfirmDeletion ("Confirm Deletion"): asks before a folder, a file or a site's cached files
// go: Yes, Yes to All, No, No to All or Cancel, and whether a local item goes to the trash
// (network folders have none, so they are deleted permanently). After Yes to All, No to All or
// Cancel the answer holds for every further question without showing the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/widgets/modal_form.h"

class QCheckBox;
class QLabel;
class QPushButton;

class FormConfirmDeletion : public ModalForm {
    Q_OBJECT

public:
    static constexpr std::int32_t kYes = 6;
    static constexpr std::int32_t kNo = 7;
    // Cancel is ModalForm::kCancel (2).

    explicit FormConfirmDeletion(QWidget* parent = nullptr);

    // Whether more than one question will follow: with false, Yes to All and No to All are
    // hidden. Clears the remembered answer.
    void InitAll(bool will_be_called_multiple_times);
    // The item and its kind: "Dir", "File" or "Unzipped".
    void Init(std::string_view full_path, std::string_view kind);
    // The answer: the remembered one after a "to all" answer or Cancel, else the user's.
    [[nodiscard]] std::int32_t GetConfirmation();
    [[nodiscard]] bool UseRecycleBin() const;
    [[nodiscard]] bool ResultToAll() const { return result_to_all_; }
    [[nodiscard]] bool ShowsTrashPicture() const { return trash_picture_; }

    void reject() override;  // Escape: Cancel

    [[nodiscard]] QLabel* LabMain() const { return lab_main_; }
    [[nodiscard]] QLabel* LabFullPath() const { return lab_full_path_; }
    [[nodiscard]] QCheckBox* CheckRecycleBin() const { return check_recycle_bin_; }
    [[nodiscard]] QPushButton* ButYes() const { return but_yes_; }
    [[nodiscard]] QPushButton* ButYesToAll() const { return but_yes_to_all_; }
    [[nodiscard]] QPushButton* ButNo() const { return but_no_; }
    [[nodiscard]] QPushButton* ButNoToAll() const { return but_no_to_all_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    void Answer(std::int32_t answer, bool to_all);
    void UpdatePicture();

    bool result_to_all_ = false;
    bool local_ = true;
    bool trash_picture_ = true;
    std::string kind_;
    QLabel* lab_main_;
    QLabel* lab_full_path_;
    QLabel* img_main_;
    QCheckBox* check_recycle_bin_;
    QPushButton* but_yes_;
    QPushButton* but_yes_to_all_;
    QPushButton* but_no_;
    QPushButton* but_no_to_all_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
