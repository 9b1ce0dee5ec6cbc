// FormDeleteOptions ("Web Site Deletion Options"): the folders of a web site that is to be
// deleted (its main folder, its reports folder, its log folders, its files in the unzipped-log
// cache), each ticked or not, and whether its Tarvex data source goes too. Delete asks about each
// ticked folder (FormConfirmDeletion) and deletes it, to the trash where there is one.
//
// Every location is resolved and shown as resolved; one that deleting would take more than the
// site (the root, the home folder, a mount point, a link, a folder holding the program's own
// folders) is shown unticked, cannot be ticked, and is never deleted. The reports folder is
// ticked only when it holds nothing but reports. Cancel in the confirmation stops the deletion
// and leaves the data source registered.
//
// The main window's Delete Web Site calls DeleteWebsite; the result 1 means the deletion ran and
// the list of sites must be refilled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/widgets/modal_form.h"

class ClsWebsite;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class FormDeleteOptions : public ModalForm {
    Q_OBJECT

public:
    // Columns of ListMain.
    static constexpr int kColType = 0;
    static constexpr int kColLocation = 1;

    explicit FormDeleteOptions(QWidget* parent = nullptr);
    ~FormDeleteOptions() override;

    // The public entry of Delete Web Site: refuses the open web site, else shows this window for
    // the site's folder name ("Website<n>") over owner. 1 when the deletion ran, else 2.
    static std::int32_t DeleteWebsite(QWidget* owner, std::string_view site_id);

    // Opens the site (with its log sets) from its folder name; false (empty list) when that fails.
    bool Init(std::string_view site_id);
    void UpdateUi();
    void DoDelete();
    void UnInit();

    [[nodiscard]] QLabel* LabWebsiteId() const { return lab_website_id_; }
    [[nodiscard]] QLabel* LabWebsiteName() const { return lab_website_name_; }
    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QCheckBox* CheckTarvex() const { return check_tarvex_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    void AddRow(const QString& type, const std::string& location, bool checked,
                const std::vector<std::string>& protected_folders);
    void DeleteFolder(const std::string& location, bool unzipped, bool to_trash);

    std::unique_ptr<ClsWebsite> website_;
    std::string unzipped_location_;
    QLabel* lab_website_id_;
    QLabel* lab_website_name_;
    QTreeWidget* list_main_;
    QCheckBox* check_tarvex_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
