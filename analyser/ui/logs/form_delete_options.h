// FormDeleteOptions ("Web Site Deletion Options"): the folders of a web site that is to be
// deleted (its main folder, its reports folder, its log folders, its files in the unzipped-log
// cache), each ticked or not, and whether its Tarvex data source goes too. Delete asks about each
// ticked folder (FormConfirmDeletion) and deletes it, to the trash where there is one.
//
// Every location is resolved and shown as resolved; one that deleting would take more than the
// site (the root, the home folder, a mount point, a link, a folder holding the program's own
// folders), or that the program did not make for this site, is shown unticked with the reason,
// cannot be ticked, and is never deleted: a reports folder that holds anything but this site's
// run folders (those its report-set library records) with "Reports.htm" and "CommonFiles", and a
// logs folder outside the site's downloaded-logs folder. Delete judges each ticked folder again
// and names those it keeps. Cancel in the confirmation stops the deletion and leaves the data
// source registered.
//
// The main window's Delete Web Site calls DeleteWebsite; the result 1 means the deletion ran and
// the list of sites must be refilled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/logs/folder_deletion.h"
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
    // What a row stands for, which decides what may be deleted there.
    enum class Kind { Main, Reports, Logs, Unzipped };

    // FolderDeletion::Check, and for a reports folder that it holds only this site's reports,
    // for a logs folder that it lies in the folder the program downloads this site's logs to.
    [[nodiscard]] FolderDeletion::Verdict Judge(
        Kind kind, const std::string& location,
        const std::vector<std::string>& protected_folders) const;
    // The downloaded-logs folder of this site ("" without settings).
    [[nodiscard]] std::string SiteDownloadsFolder() const;
    // A row ticked (logs folders unticked), or refused: unticked, not tickable, with the reason.
    void AddRow(Kind kind, const QString& type, const std::string& location,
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
