/*
 * Lets the user choose which folders of one web site go, and deletes those that are confirmed.
 * DeleteWebsite turns away the open site, then Init opens the chosen one into website_ and
 * UpdateUi lists its folders, keeping path and kind in each row's item data. Judge decides whether
 * a folder may go, once when AddRow lists it and again in DoDelete. DoDelete puts each ticked
 * location to FormConfirmDeletion and passes the confirmed ones to DeleteFolder. The rows and the
 * later steps depend on website_, so Init has to succeed first.
 */
#include "analyser/ui/logs/form_delete_options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <optional>

#include "analyser/common/file_utils.h"
#include "analyser/common/help.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/folder_deletion.h"
#include "analyser/logs/local_cache.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/logs/form_confirm_deletion.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/utils_widgets.h"
#include "analyser/widgets/win_api_widgets.h"

namespace {

using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

// A role of its own, since Qt::UserRole in the same column already holds the path.
constexpr int kKindRole = Qt::UserRole + 1;

bool Exists(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // present. The error argument keeps a failed look-up from throwing.
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The folders no deletion may take with it. Both UpdateUi and DoDelete build the list afresh, so a
// judgement uses the settings of that moment; without settings no extra folders are passed on.
std::vector<std::string> ProgramFolders() {
    std::vector<std::string> extra;
    if (const ClsSettings* settings = Globals::Settings()) {
        extra.push_back(settings->Path_WebsitesFolderWithSlash());
        extra.push_back(settings->Path_DownloadedLogsFolderWithSlash());
        extra.push_back(settings->Path_UnzippedLogsFolderWithSlash());
    }
    return FolderDeletion::ProtectedFolders(extra);
}

}  // namespace

FormDeleteOptions::FormDeleteOptions(QWidget* parent)
    : ModalForm(parent),
      lab_website_id_(FormParts::ValueLabel(this, "LabWebsiteId")),
      lab_website_name_(FormParts::ValueLabel(this, "LabWebsiteName")),
      list_main_(new QTreeWidget(this)),
      check_tarvex_(new QCheckBox(tr("Delete the Tarvex data source for this web site"), this)),
      but_ok_(FormParts::Button(this, "ButOK", tr("&Delete..."))),
      but_cancel_(FormParts::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FormParts::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormDeleteOptions"));
    setWindowTitle(tr("Web Site Deletion Options"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setHeaderLabels({tr("Type"), tr("Location")});
    // The list is flat, so no room is kept for expanders.
    list_main_->setRootIsDecorated(false);
    list_main_->setMinimumHeight(140);
    check_tarvex_->setObjectName(QStringLiteral("CheckTarvex"));

    QLabel* lab_list = CaptionLabel(this, "Label4", tr("&List of items to delete:"));
    lab_list->setBuddy(list_main_);
    auto* site = new QGridLayout;
    site->addWidget(CaptionLabel(this, "Label2", tr("Web site ID:")), 0, 0);
    site->addWidget(lab_website_id_, 0, 1);
    site->addWidget(CaptionLabel(this, "Label3", tr("Web site name:")), 1, 0);
    site->addWidget(lab_website_name_, 1, 1);
    site->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel(this, "Label1",
                                   tr("You have chosen to delete a web site. Please select the "
                                      "files and folders that you would like to delete.")));
    layout->addLayout(site);
    layout->addWidget(lab_list);
    layout->addWidget(list_main_, 1);
    layout->addWidget(CaptionLabel(this, "Label5", tr("(Items with a checkmark will be deleted)")));
    layout->addWidget(CaptionLabel(
        this, "Label6",
        tr("Note: deleted files and folders on local drives will be moved to the Trash. Network "
           "drives do not have a Trash so any network files and folders will not be "
           "recoverable.")));
    layout->addWidget(check_tarvex_);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(640, 440);

    connect(but_ok_, &QPushButton::clicked, this, [this] { DoDelete(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// Defined here, where ClsWebsite is a complete type: the header only declares it, and unique_ptr
// needs the full type to destroy it.
FormDeleteOptions::~FormDeleteOptions() = default;

std::int32_t FormDeleteOptions::DeleteWebsite(QWidget* owner, std::string_view site_id) {
    const ClsWebsite* open = Globals::CurrentWebsite();
    if (open != nullptr && open->Id() == site_id) {
        (void)UiHooks::MessageBox("You cannot delete the currently open web site.", MsgButtons::Ok,
                                  MsgIcon::Exclamation);
        return kCancel;
    }
    FormDeleteOptions form(owner);
    // Over the window it was asked from (the small list of sites), not cascaded off its corner.
    WinApi::CentreFormOver(owner, &form);
    {
        // The block ends the busy pointer before the window waits for the user. A failed Init is
        // not reported here: the window opens with an empty list, and Delete then says that
        // nothing is selected.
        BusyPointer busy;
        (void)form.Init(site_id);
    }
    return form.ShowModal();
}

// Drops the old site and its rows first, so a failure cannot leave another site's folders on show.
// website_ is set only once the site has opened; a non-null pointer therefore means a readable
// site. An id of blanks alone trims to "" and fails.
bool FormDeleteOptions::Init(std::string_view site_id) {
    const std::string id(TextCodec::TrimBlanks(site_id));
    website_.reset();
    list_main_->clear();
    if (id.empty() || !ClsWebsite::IsValidId(id)) return false;
    auto website = std::make_unique<ClsWebsite>(Globals::Settings());
    if (!website->OpenViaSubfolder(id, true)) return false;
    website_ = std::move(website);
    UpdateUi();
    return true;
}

FolderDeletion::Verdict FormDeleteOptions::Judge(
    Kind kind, const std::string& location,
    const std::vector<std::string>& protected_folders) const {
    // The general check comes first and its refusal is final. The tests by kind only add reasons
    // to refuse, and they look at the resolved path, the one that is shown and deleted.
    FolderDeletion::Verdict verdict = FolderDeletion::Check(location, protected_folders);
    if (verdict.refusal || website_ == nullptr) return verdict;
    switch (kind) {
        case Kind::Reports: {
            const ClsRunLibrary& runs = website_->RunLibrary();
            // A reports folder can be set to a place that holds other things, so each run name
            // found there is compared with those the site's own library records.
            if (!FolderDeletion::HoldsOnlyReports(verdict.resolved, [&runs](std::string_view name) {
                    return runs.RecordsRunName(name);
                }))
                verdict.refusal = "It holds more than this web site's reports.";
            break;
        }
        case Kind::Logs:
            if (!FolderDeletion::LiesWithin(verdict.resolved, SiteDownloadsFolder()))
                verdict.refusal = "Logvane did not make this folder for this web site.";
            break;
        // These two kinds have no test beyond the general check.
        case Kind::Main:
        case Kind::Unzipped:
            break;
    }
    return verdict;
}

// With the downloads folder "/data/logs/" and the id "Website3" this gives "/data/logs/Website3".
// An empty id gives "" as well, because the bare downloads folder is shared by all sites and would
// let another site's logs pass as this one's.
std::string FormDeleteOptions::SiteDownloadsFolder() const {
    const ClsSettings* settings = Globals::Settings();
    if (settings == nullptr || website_ == nullptr || website_->Id().empty()) return {};
    return settings->Path_DownloadedLogsFolderWithSlash() + website_->Id();
}

void FormDeleteOptions::AddRow(Kind kind, const QString& type, const std::string& location,
                               const std::vector<std::string>& protected_folders) {
    const FolderDeletion::Verdict verdict = Judge(kind, location, protected_folders);
    auto* row = new QTreeWidgetItem(list_main_, {type, Q(verdict.resolved)});
    // DoDelete takes the path from here, not from the visible text, to which a refused row adds
    // its reason.
    row->setData(kColLocation, Qt::UserRole, Q(verdict.resolved));
    row->setData(kColLocation, kKindRole, static_cast<int>(kind));
    if (verdict.refusal) {
        row->setCheckState(kColType, Qt::Unchecked);
        // Drawn greyed as well, so the box plainly cannot be ticked.
        row->setFlags(row->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        // The reason goes on a line of its own: it reads whole without the scroll bar.
        row->setText(kColLocation,
                     Q(verdict.resolved) + tr("\n(never deleted: %1)").arg(Q(*verdict.refusal)));
        row->setToolTip(kColLocation, Q(*verdict.refusal));
        // Leaves before the tick below, so a refused row stays unticked and DoDelete passes over
        // it.
        return;
    }
    // The site's log folders are kept unless the user ticks them: they may hold the only copy.
    row->setCheckState(kColType, kind == Kind::Logs ? Qt::Unchecked : Qt::Checked);
}

// Rebuilds the list from website_. The order of the rows matters to DoDelete: the row of the
// unzipped files comes last, after all rows for whole folders.
void FormDeleteOptions::UpdateUi() {
    list_main_->clear();
    unzipped_location_.clear();
    if (website_ == nullptr) return;
    lab_website_id_->setText(Q(website_->Id()));
    lab_website_name_->setText(Q(website_->Title));
    const std::vector<std::string> protected_folders = ProgramFolders();
    AddRow(Kind::Main, tr("Main folder"), website_->Path_SettingsFolder(), protected_folders);
    AddRow(Kind::Reports, tr("Reports folder"), website_->ReportsFolder, protected_folders);
    std::string downloads;
    ClsLogSets& sets = website_->LogSets();
    for (const auto& set : sets) {
        AddRow(Kind::Logs, tr("Logs folder"), set->Path(), protected_folders);
        // Remembers the folder above a remote set, so that it can be offered as well as the folder
        // of each set. With several remote sets the last one decides.
        if (set->RemoteLogSetInfo.Where == ClsRemoteLogSetInfo::kWhereRemote)
            downloads = FileUtils::ParentFolder(set->Path());
    }
    // Leaves out "" (no remote set) and a one-character path such as "/".
    if (downloads.size() > 1) AddRow(Kind::Logs, tr("Logs folder"), downloads, protected_folders);
    if (const ClsSettings* settings = Globals::Settings()) {
        const std::string cache = settings->Path_UnzippedLogsFolderWithSlash();
        // The row appears only when the cache holds something of this site.
        if (LocalCache::SiteCacheExists(cache, website_->Id())) {
            unzipped_location_ = FileUtils::DirWithoutSlash(cache);
            // Only the site's own files go; the folder itself is the program's and stays.
            auto* row =
                new QTreeWidgetItem(list_main_, {tr("Unzipped files in:"), Q(unzipped_location_)});
            // Built without AddRow, and so without Judge, whose question is whether a whole folder
            // may be deleted. The kind stored next makes DoDelete treat the row differently too.
            row->setData(kColLocation, Qt::UserRole, Q(unzipped_location_));
            row->setData(kColLocation, kKindRole, static_cast<int>(Kind::Unzipped));
            row->setCheckState(kColType, Qt::Checked);
        }
    }
    list_main_->resizeColumnToContents(kColType);
    list_main_->resizeColumnToContents(kColLocation);
    list_main_->setColumnWidth(kColLocation, list_main_->columnWidth(kColLocation) + 20);
    // The null test below covers a site that has no such set.
    const ClsLogSet* first = sets.Item(1);
    const bool client = first != nullptr &&
                        first->RemoteLogSetInfo.Where == ClsRemoteLogSetInfo::kWhereRemote &&
                        Tarvex::IsClientInstalled();
    check_tarvex_->setEnabled(client);
    // Disabled always goes with unticked, because DoDelete looks only at the tick.
    check_tarvex_->setChecked(client);
}

// Works in three stages: collect the ticked rows, confirm and delete location by location, then
// report the refusals and remove the data source.
void FormDeleteOptions::DoDelete() {
    // Ticked rows by location: sorted, a folder comes before the folders inside it, which are
    // then gone and skipped without a question. A location listed twice goes as the strictest
    // of its rows allows.
    std::map<std::string, std::vector<Kind>> ticked;
    for (int i = 0; i < list_main_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_main_->topLevelItem(i);
        if (row->checkState(kColType) != Qt::Checked) continue;
        // Rows with the same path share one entry, so the user is asked once and all their kinds
        // are judged.
        ticked[S(row->data(kColLocation, Qt::UserRole).toString())].push_back(
            static_cast<Kind>(row->data(kColLocation, kKindRole).toInt()));
    }
    if (ticked.empty()) {
        (void)UiHooks::MessageBox("No items have been selected for deletion.", MsgButtons::Ok,
                                  MsgIcon::Exclamation);
        // Returns without Finish, so the window stays open for another choice.
        return;
    }
    const std::vector<std::string> protected_folders = ProgramFolders();
    std::string refused;
    bool cancelled = false;
    {
        FormConfirmDeletion confirm(this);
        Utils::OffsetFormFromOwner(this, &confirm);
        // Counts locations, not rows: two ticked rows with one path make a single question,
        // without the "to all" buttons.
        confirm.InitAll(ticked.size() > 1);
        for (const auto& [location, kinds] : ticked) {
            // Once "/a/Website3" is deleted, "/a/Website3/logs" no longer exists and is passed
            // over here. If the outer folder was kept, the inner one still gets its own question.
            if (!Exists(location)) continue;
            // As the unzipped row is added last, it comes first in kinds only if no other row has
            // this path. Otherwise the location is judged and handled as a whole folder.
            const bool unzipped = kinds.front() == Kind::Unzipped;
            // Judged again: the folder may have changed since the list was made.
            if (!unzipped) {
                std::optional<std::string> refusal;
                // Keeps the first refusal found; one refusing kind is enough to keep the folder.
                for (const Kind kind : kinds)
                    if (!refusal) refusal = Judge(kind, location, protected_folders).refusal;
                if (refusal) {
                    // Collected for a single message after the loop, so refusals do not interrupt
                    // the questions.
                    refused += "\n\n" + location + "\n" + *refusal;
                    continue;
                }
            }
            confirm.Init(location, unzipped ? "Unzipped" : "Dir");
            const std::int32_t answer = confirm.GetConfirmation();
            // Stops the loop; folders deleted before this point stay deleted.
            if (answer == FormConfirmDeletion::kCancel) {
                cancelled = true;
                break;
            }
            // After No to All each remaining location ends here, without a window.
            if (answer != FormConfirmDeletion::kYes) continue;
            // The trash choice is read now because the next Init sets the box anew for another
            // location.
            DeleteFolder(location, unzipped, confirm.UseRecycleBin());
        }
    }
    if (!refused.empty())
        (void)UiHooks::MessageBox("These folders were not deleted:" + refused, MsgButtons::Ok,
                                  MsgIcon::Exclamation);
    // Cancel stops everything, the data source included.
    if (!cancelled && check_tarvex_->isChecked() && website_ != nullptr) {
        // This is the same set UpdateUi tested when it decided whether to offer the box.
        if (const ClsLogSet* first = website_->LogSets().Item(1))
            (void)TarvexUi::Run(Tarvex::UnregisterCommand(website_->Id(), first->Id));
    }
    // Also reached after Cancel, since folders confirmed earlier may be gone and the caller has to
    // refill its list of sites.
    Finish(kOk);
}

// Carries out one confirmed deletion. Cached files are removed by site id, which needs website_; a
// whole folder goes to the trash or is deleted for good.
void FormDeleteOptions::DeleteFolder(const std::string& location, bool unzipped, bool to_trash) {
    BusyPointer busy;
    if (unzipped) {
        (void)LocalCache::DeleteSiteCache(FileUtils::DirWithSlash(location), website_->Id());
        return;
    }
    if (to_trash) {
        // Any result but kDeleteFailed ends the work here. After a failure the user must agree
        // anew, as the first Yes was given for a move to the trash; Yes then falls through to the
        // permanent deletion below.
        if (ShellApi::DeleteToRecycleBin(location, false) != ShellApi::kDeleteFailed) return;
        const MsgAnswer answer = UiHooks::MessageBox(
            "The following folder could not be moved to the Trash:\n\n" + location +
                "\n\nDo you want to delete it permanently? It cannot be recovered afterwards.",
            MsgButtons::YesNo, MsgIcon::Exclamation);
        if (answer != MsgAnswer::Yes) return;
    }
    if (!FolderDeletion::DeletePermanently(location))
        (void)UiHooks::MessageBox(
            "The following folder could not be deleted completely:\n\n" + location, MsgButtons::Ok,
            MsgIcon::Exclamation);
}

// Releases the site but leaves the rows, so Init must run again before the list is used for a
// deletion.
void FormDeleteOptions::UnInit() {
    website_.reset();
}
