// FormBug: the Support Request window. Four tabs: the description of the problem; the diagnostic
// values (SupportRequest::GatherDiagnostics), each of which the user may leave out, and files the
// user adds; the contact values (kept per user); and the build of "support.zip" in the roaming
// folder with an optional password (masked, used as typed, never stored), after which the archive's
// path, the support mailbox and the support page are shown. Nothing is sent by the program.
// A failed build is shown with its reason, never as done.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "analyser/app/support_request.h"
#include "analyser/widgets/modal_form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class FormBug : public ModalForm {
    Q_OBJECT

public:
    enum Column { kType = 0, kValue, kDescription };

    explicit FormBug(QWidget* parent = nullptr);

    // Loads the contact values and gathers the diagnostic rows.
    void Init();
    // Adds a row for a file the user chose, with its description (an empty one adds nothing).
    bool AddFile(const QString& path, const QString& description);
    // The rows as the list shows them (checks included).
    [[nodiscard]] std::vector<SupportRequest::InfoRow> Rows() const;
    // Builds SupportValues.xml and support.zip; the status shows the outcome.
    void BuildZipFile();
    // The archive's and the values file's paths (in the roaming folder).
    [[nodiscard]] std::string ZipPath() const;
    [[nodiscard]] std::string ValuesPath() const;

    [[nodiscard]] QTabWidget* TabMain() const { return tab_main_; }
    [[nodiscard]] QPlainTextEdit* EditDesc() const { return edit_desc_; }
    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QLineEdit* EditName() const { return edit_name_; }
    [[nodiscard]] QLineEdit* EditPassword() const { return edit_password_; }
    [[nodiscard]] QLabel* LabPasswordNote() const { return lab_password_note_; }
    [[nodiscard]] QLabel* LabBuildStatus() const { return lab_build_status_; }
    [[nodiscard]] QGroupBox* GroupSend() const { return group_send_; }
    [[nodiscard]] QLabel* LabSupportZipFullPath() const { return lab_support_zip_full_path_; }
    [[nodiscard]] QLabel* LabLinkEmail() const { return lab_link_email_; }
    [[nodiscard]] QLabel* LabLinkWeb() const { return lab_link_web_; }
    [[nodiscard]] QPushButton* ButBuildZipFile() const { return but_build_zip_file_; }

private:
    QWidget* BuildDescriptionTab();
    QWidget* BuildDiagnosticsTab();
    QWidget* BuildContactTab();
    QWidget* BuildSendTab();
    void AddInfoRow(const SupportRequest::InfoRow& row);
    void CheckAll(bool checked);
    void PickFile();
    [[nodiscard]] SupportRequest::Contact ContactFields() const;

    QTabWidget* tab_main_;
    QPlainTextEdit* edit_desc_ = nullptr;
    QTreeWidget* list_main_ = nullptr;
    QLineEdit* edit_name_ = nullptr;
    QLineEdit* edit_company_ = nullptr;
    QLineEdit* edit_phone_ = nullptr;
    QLineEdit* edit_email_ = nullptr;
    QPlainTextEdit* edit_other_comments_ = nullptr;
    QLineEdit* edit_password_ = nullptr;
    QLabel* lab_password_note_ = nullptr;
    QPushButton* but_build_zip_file_ = nullptr;
    QLabel* lab_build_status_ = nullptr;
    QGroupBox* group_send_ = nullptr;
    QLabel* lab_support_zip_full_path_ = nullptr;
    QPushButton* but_view_file_ = nullptr;
    QLabel* lab_link_email_ = nullptr;
    QLabel* lab_link_web_ = nullptr;
};
