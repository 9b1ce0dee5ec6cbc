/*
 * Shows the referrers of a report and adds the ticked ones to the master list of spam referrers.
 * ImportSpam sets the path and calls Init, which only starts a timer; Load then reads the file
 * once the window is running its event loop. Controls are locked during the read. Afterwards the
 * enabled state of list_main_ tells real referrers from the "No referrers found" row, and OnOk and
 * OnOpenUrl check it before they use a row.
 */
#include "analyser/ui/logs/form_import_spam.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/cls_url.h"
#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/spam_import.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/ui/logs/form_spam_support.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/utils_widgets.h"

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

namespace {

constexpr int kUrlColumn = 0;
constexpr int kHitsColumn = 1;
// A short delay, so that the window can appear before the read blocks the event loop.
constexpr int kTimerMs = 50;

// Each key goes with one message: the warning before opening a URL and the two results of
// AddCheckedItems. The messages about a failed read or a refused scheme carry no key.
constexpr const char* kOpenUrlKey = "BnLv2006-OpenSpamUrl";
constexpr const char* kAddedKey = "BnLx2006-SpamRefAdded";
constexpr const char* kNoneKey = "BnLv2006-SpamRefNone";

std::string OpenUrlWarning(const std::string& url) {
    return "You have asked Logvane to open a browser window to this URL:\n\n" + url +
           "\n\nPlease be aware that web sites recommended by spam referrers may attempt to "
           "install spyware, viruses, or other malware on your computer. Do not answer \"Yes\" "
           "to any prompts by the web site to install software.\n\n"
           "If you are unsure of how to protect your system from malware, then you should use "
           "extreme caution when visiting any web site which may have been provided by a spam "
           "referrer.\n\n"
           "Are you sure you want to open a browser window to selected URL?";
}

}  // namespace

// Members are initialised in the order of their declaration, so pic_loading_ must be declared
// before progress_loading_, which takes it as its parent.
FormImportSpam::FormImportSpam(QWidget* parent)
    : ModalForm(parent),
      list_main_(new QTreeWidget(this)),
      but_check_all_(Button(this, "ButCheckAll", tr("&Check All"))),
      but_uncheck_all_(Button(this, "ButUncheckAll", tr("&Uncheck All"))),
      but_open_url_(Button(this, "ButOpenUrl", tr("&Open URL"))),
      but_ok_(Button(this, "ButOK", tr("OK"))),
      but_cancel_(Button(this, "ButCancel", tr("Cancel"))),
      but_help_(Button(this, "ButHelp", tr("&Help"))),
      pic_loading_(new QWidget(this)),
      progress_loading_(new QProgressBar(pic_loading_)),
      timer_main_(new QTimer(this)) {
    setObjectName(QStringLiteral("FormImportSpam"));
    setWindowTitle(tr("Import Spam Referrers"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setHeaderLabels({tr("Referrer"), tr("Hits")});
    SpamUi::PrepareList(list_main_, 420);
    // Without this the last column, Hits, would stretch too; now it keeps its 80 pixels and the
    // referrers take the rest.
    list_main_->header()->setStretchLastSection(false);
    list_main_->header()->setSectionResizeMode(kUrlColumn, QHeaderView::Stretch);
    list_main_->setColumnWidth(kHitsColumn, 80);
    but_open_url_->setEnabled(false);
    pic_loading_->setObjectName(QStringLiteral("PicLoading"));
    progress_loading_->setObjectName(QStringLiteral("ProgressLoading"));
    progress_loading_->setRange(0, 100);
    timer_main_->setObjectName(QStringLiteral("TimerMain"));
    // One shot is enough, as Load does its work only once.
    timer_main_->setSingleShot(true);
    timer_main_->setInterval(kTimerMs);

    auto* loading = new QVBoxLayout(pic_loading_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(
        CaptionLabel(pic_loading_, "Label4",
                     tr("Loading the list of referrers from the selected report. Please wait...")));
    loading->addWidget(progress_loading_);
    // Hidden until SetLoading shows it for the time of the read.
    pic_loading_->hide();

    QLabel* lab_list = CaptionLabel(this, "Label2", tr("&List of referrers:"));
    lab_list->setBuddy(list_main_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(but_check_all_);
    buttons->addWidget(but_uncheck_all_);
    buttons->addSpacing(12);
    buttons->addWidget(but_open_url_);
    buttons->addStretch(1);
    auto* list = new QGridLayout;
    list->addWidget(lab_list, 0, 0);
    list->addWidget(list_main_, 1, 0);
    list->addLayout(buttons, 1, 1);
    list->addWidget(pic_loading_, 2, 0);
    list->setColumnStretch(0, 1);

    auto* closing = new QHBoxLayout;
    closing->addWidget(CaptionLabel(this, "Label5", tr("Click Help for more information")), 1);
    closing->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel(
        this, "Label1",
        tr("Use this window to import spam referrers from an existing report set and add them to "
           "Logvane' master list of spam referrers.")));
    layout->addWidget(CaptionLabel(
        this, "Label3",
        tr("Below is a list of all referrers found in the selected report set. Place a check "
           "mark by each referrer which should be marked as spam, and uncheck legitimate "
           "referrers. (Referrers which have only a host name but no path are checked by "
           "default.)")));
    layout->addSpacing(6);
    layout->addLayout(list, 1);
    layout->addLayout(closing);
    resize(640, 480);

    connect(timer_main_, &QTimer::timeout, this, [this] { Load(); });
    // current is null when the list has no current row, which turns the button off.
    connect(list_main_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { but_open_url_->setEnabled(current != nullptr); });
    connect(but_check_all_, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(but_uncheck_all_, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(but_open_url_, &QPushButton::clicked, this, [this] { OnOpenUrl(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// Returns at once, before anything is read. ReferrersXmlPath must be set by the time the timer
// fires.
void FormImportSpam::Init() {
    timer_main_->start();
}

void FormImportSpam::Load() {
    // Cancels a pending shot in case Load is called directly before the timer fires.
    timer_main_->stop();
    if (loaded_) return;
    // Set before the read, so a second call does nothing, even while a message is open, and a
    // failed read is not repeated.
    loaded_ = true;
    SpamUi::StartSpamList();
    SetLoading(true);
    {
        const BusyPointer busy;
        (void)LoadFromReferrersXml(ReferrersXmlPath);
    }
    SetLoading(false);
    // Must follow SetLoading(false), which enables the list and the buttons that this call turns
    // off again when there are no rows.
    ShowNoReferrers();
}

// Replaces the rows with those of the file. On failure it shows the reader's problem text and
// returns false with the list empty, which Load then fills with the "No referrers found" row.
bool FormImportSpam::LoadFromReferrersXml(const std::string& path) {
    list_main_->clear();
    const SpamImport::ReadResult read = SpamImport::ReadReferrersXml(path, [this](int percent) {
        progress_loading_->setValue(percent);
        // Paints at once: the read holds up the event loop, so an ordinary update would not show
        // until the end.
        progress_loading_->repaint();
    });
    if (!read.Read) {
        (void)UiHooks::MessageBox(read.Problem, MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    for (const SpamImport::Referrer& referrer : read.Referrers) {
        auto* row = new QTreeWidgetItem(list_main_);
        row->setText(kUrlColumn, Q(referrer.Url));
        row->setText(kHitsColumn, QString::number(referrer.Hits));
        row->setTextAlignment(kHitsColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // The reader marks the referrers that are ticked from the start. Setting a state on the
        // others as well is what gives them a check box.
        row->setCheckState(kUrlColumn, referrer.Bare ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

// Locks everything that could change or close the form during the read, Cancel included; Help is
// left alone.
void FormImportSpam::SetLoading(bool loading) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             but_ok_, but_cancel_, but_check_all_, but_uncheck_all_, but_open_url_, list_main_})
        control->setEnabled(!loading);
    pic_loading_->setVisible(loading);
    // The loop has just enabled Open URL whatever the selection, so it is set again from the
    // current row.
    if (!loading) but_open_url_->setEnabled(list_main_->currentItem() != nullptr);
}

// Adds a row that is only a notice. It gets no check state, and the disabled list keeps its text
// from being taken for a URL. OK and Cancel stay usable.
void FormImportSpam::ShowNoReferrers() {
    if (list_main_->topLevelItemCount() > 0) return;
    auto* row = new QTreeWidgetItem(list_main_);
    row->setText(kUrlColumn, tr("No referrers found"));
    list_main_->setEnabled(false);
    but_open_url_->setEnabled(false);
    but_check_all_->setEnabled(false);
    but_uncheck_all_->setEnabled(false);
}

void FormImportSpam::SetAllChecked(bool checked) {
    // The two buttons that lead here are off while the notice row is shown, so it is not given a
    // tick.
    Utils::CheckAllItems(list_main_, checked);
}

void FormImportSpam::OnOpenUrl() {
    const QTreeWidgetItem* item = list_main_->currentItem();
    // The second test keeps the notice row from being opened as an address.
    if (item == nullptr || !list_main_->isEnabled()) return;
    const std::string url = S(item->text(kUrlColumn));
    // The scheme is checked before the warning, so a silenced warning cannot let a file: or
    // javascript: referrer from a log through to the desktop's opener.
    const ClsUrl parsed(url);
    if (parsed.GetProtocol() != ClsUrl::Http && parsed.GetProtocol() != ClsUrl::Https) {
        (void)UiHooks::MessageBox(
            "Only web addresses (http and https) can be opened in the browser. This referrer is "
            "not opened:\n\n" +
                url,
            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // Any answer but Yes leaves the browser closed.
    if (UiHooks::MessageBox(OpenUrlWarning(url), MsgButtons::YesNo, MsgIcon::Exclamation,
                            kOpenUrlKey) != MsgAnswer::Yes)
        return;
    // Opens the address as parsed, the same object whose scheme was tested above, rather than the
    // raw text of the row.
    UiHooks::OpenUrl(parsed.FullUrl());
}

// Hands each ticked referrer to the master list and returns the number of ticked rows. That number
// includes refused URLs: three ticks with one refused give 3. Zero selects the other message.
int FormImportSpam::AddCheckedItems() {
    int count = 0;
    for (int row = 0; row < list_main_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list_main_->topLevelItem(row);
        if (item->checkState(kUrlColumn) != Qt::Checked) continue;
        (void)SpamMgr::AddSpamUrl(S(item->text(kUrlColumn)));  // a refused URL is left out
        ++count;
    }
    if (count > 0)
        (void)UiHooks::MessageBox(
            "All checked referrers were added to the master list of referrers, and therefore "
            "should not show up in future reports.",
            MsgButtons::Ok, MsgIcon::Information, kAddedKey);
    else
        (void)UiHooks::MessageBox(
            "No URLs had checkmarks, so none were added to the master list of spam referrers.",
            MsgButtons::Ok, MsgIcon::Information, kNoneKey);
    return count;
}

void FormImportSpam::OnOk() {
    // A disabled list holds no referrers, so OK then closes the window without a message. With
    // real rows but no ticks, the message appears and the window still closes.
    if (list_main_->isEnabled()) (void)AddCheckedItems();
    Finish(kOk);
}

// The path is set before Init, as the timer started there leads to the read. The form lives on the
// stack, and ShowModal keeps it alive while Load runs.
void ImportSpam(QWidget* parent, const std::string& referrersXmlPath) {
    FormImportSpam form(parent);
    Utils::OffsetFormFromOwner(parent, &form);
    form.ReferrersXmlPath = referrersXmlPath;
    form.Init();
    form.ShowModal();
}

void ImportSpamFromRun(QWidget* parent, const ClsRunSettings& run) {
    // The folder already ends in a slash, so the file name is simply appended.
    ImportSpam(parent, run.Path_XmlSubFolderWithSlash() + SpamImport::kReferrersXmlName);
}
