/*
 * Lists the current web site's remote log sets with check boxes and runs a Tarvex command for the
 * checked ones. Init builds the rows and stores the log set number in each, and that number is the
 * link back to the site when OK is clicked. OK first makes sure the client is installed, then
 * registers missing sources, runs the commands row by row and closes the dialog last. Running,
 * waiting and refusing unfit texts are left to TarvexUi; this code keeps the counts and gathers
 * the reasons for failed downloads into one message.
 */
#include "analyser/ui/logs/form_tarvex.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"

namespace {

using FormParts::CaptionLabel;
using FormParts::Q;

// Widths in pixels: a column is as wide as its longest text but at least kColumnStart, plus
// kColumnExtra. A longest text of 150 gives 220, one of 300 gives 320.
constexpr int kColumnExtra = 20;
constexpr int kColumnStart = 200;

}  // namespace

FormTarvex::FormTarvex(QWidget* parent)
    : ModalForm(parent),
      list_log_sets_(new QTreeWidget(this)),
      opt_download_(new QRadioButton(tr("&Download all current log files"), this)),
      opt_browse_(new QRadioButton(
          tr("&Browse current files (display within Tarvex but don't download)"), this)),
      but_ok_(FormParts::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FormParts::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FormParts::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormTarvex"));
    setWindowTitle(tr("Download Log Files"));
    list_log_sets_->setObjectName(QStringLiteral("ListLogSets"));
    list_log_sets_->setHeaderLabels({tr("ID"), tr("Remote Location"), tr("Local Folder")});
    list_log_sets_->setRootIsDecorated(false);
    list_log_sets_->setMinimumHeight(120);
    opt_download_->setObjectName(QStringLiteral("OptAction0"));
    opt_browse_->setObjectName(QStringLiteral("OptAction1"));

    QLabel* lab_list = CaptionLabel(this, "Label2", tr("&List of log folders:"));
    lab_list->setBuddy(list_log_sets_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel(
        this, "Label1",
        tr("Use this window to download or browse remote log files via the Tarvex program. "
           "Please make sure that your log folder and the desired action are selected, then "
           "click OK.")));
    layout->addWidget(lab_list);
    layout->addWidget(list_log_sets_, 1);
    QLabel* lab_action = CaptionLabel(this, "Label3", tr("&Action to take:"));
    lab_action->setBuddy(opt_download_);
    layout->addWidget(lab_action);
    layout->addWidget(opt_download_);
    layout->addWidget(opt_browse_);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(620, 360);

    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// May be called again: the old rows and their count are dropped first. Without an open site, or
// with no remote set, the list holds just the "None" row and ListedCount stays 0.
void FormTarvex::Init() {
    list_log_sets_->clear();
    listed_count_ = 0;
    const QFontMetrics metrics = fontMetrics();
    int remote_width = kColumnStart;
    int local_width = kColumnStart;
    if (ClsWebsite* site = Globals::CurrentWebsite()) {
        for (const auto& set : site->LogSets()) {
            // Log sets that are not remote have nothing to fetch and get no row.
            if (set->RemoteLogSetInfo.Where != ClsRemoteLogSetInfo::kWhereRemote) continue;
            const QString remote =
                Q(set->RemoteLogSetInfo.Server) + Q(set->RemoteLogSetInfo.LogsDir);
            auto* row = new QTreeWidgetItem(
                list_log_sets_, {QStringLiteral("LogSet%1").arg(set->Id), remote, Q(set->Path())});
            row->setCheckState(0, Qt::Checked);
            // CarryOut finds the log set by this number; the text "LogSet3" in the first column is
            // for display.
            row->setData(0, Qt::UserRole, set->Id);
            ++listed_count_;
            remote_width = std::max(remote_width, metrics.horizontalAdvance(remote));
            local_width = std::max(local_width, metrics.horizontalAdvance(Q(set->Path())));
        }
    }
    if (listed_count_ == 0) {
        auto* none = new QTreeWidgetItem(list_log_sets_, {tr("None")});
        none->setCheckState(0, Qt::Unchecked);
    }
    // Column widths are set after the rows are in, since the first column is measured from its
    // contents.
    list_log_sets_->resizeColumnToContents(0);
    list_log_sets_->setColumnWidth(1, remote_width + kColumnExtra);
    list_log_sets_->setColumnWidth(2, local_width + kColumnExtra);
    opt_download_->setChecked(true);
}

// Without the client the user is offered its installation and the dialog stays open, so OK can be
// clicked again afterwards. A result of kOk means that the commands were run, not that they
// succeeded: failed downloads show in DownloadsFailed.
void FormTarvex::OnOk() {
    if (!Tarvex::IsClientInstalled()) {
        TarvexUi::OfferInstall(opt_download_->isChecked() ? "You cannot download your log files"
                                                          : "You cannot browse your log files");
        return;
    }
    // Runs before Finish, so the counts are complete by the time the caller sees the result.
    CarryOut();
    Finish(kOk);
}

// Both counts start again at 0 on each call and stay 0 when browsing. With three checked sets of
// which the second fails to download, they end as 2 done and 1 failed, and the message names that
// one set.
void FormTarvex::CarryOut() {
    downloads_done_ = 0;
    downloads_failed_ = 0;
    ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr) return;
    const std::string site_id = site->Id();
    // A set the client has no data source for would only get "Invalid data source." back.
    (void)TarvexUi::RegisterMissingSources(*site, true);
    std::string failures;
    for (int i = 0; i < list_log_sets_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_log_sets_->topLevelItem(i);
        // The user can clear a check mark after Init, so the state is read at this point.
        if (row->checkState(0) != Qt::Checked) continue;
        // The "None" row has no number; no log set has the number 0.
        const ClsLogSet* set = site->LogSets().ItemById(row->data(0, Qt::UserRole).toInt());
        if (set == nullptr) continue;
        // A browse command's result is dropped: it adds neither to the counts nor to the message.
        if (!opt_download_->isChecked()) {
            (void)TarvexUi::Run(Tarvex::BrowseCommand(site_id, set->Id));
            continue;
        }
        const Tarvex::Outcome outcome =
            TarvexUi::RunWithReason(Tarvex::DownloadCommand(site_id, *set));
        if (outcome.ok) {
            ++downloads_done_;
            continue;
        }
        // A command refused for its text also arrives here as a failure, with its own reason,
        // after the user has already been told of the refused text. The loop goes on with the next
        // set.
        ++downloads_failed_;
        failures += "LogSet" + std::to_string(set->Id) + " (" + set->RemoteLogSetInfo.Server +
                    set->RemoteLogSetInfo.LogsDir + " to " + set->Path() + "):\n" + outcome.why +
                    "\n\n";
    }
    if (failures.empty()) return;
    (void)UiHooks::MessageBox(
        "The log files of the following log folders could not be downloaded:\n\n" + failures +
            "Please check the server, user name and logs directory with the Select Log Folder "
            "button (or in Tarvex), then try again.",
        MsgButtons::Ok, MsgIcon::Exclamation);
}
