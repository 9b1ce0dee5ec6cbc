/*
 * Builds the option pages of six request kinds and moves values between their widgets and the
 * sheet's parameter record. Each page follows the same path: OnInitDialog creates the widgets and
 * fills them from params(), and Store writes them back; the lock and watch pages also have a Check
 * that tests typed fields. The widget pointers stay null until OnInitDialog has run, so it must
 * come before Check and Store. The casts of params() to a derived record hold because each page's
 * constructor takes that record type.
 */
#include "transfer/client/reqparams/ui/trans_par_main.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace {

// The box is created without a parent. The callers pass a layout already installed on the page, so
// adding the box makes the page its Qt parent, which then deletes it.
QCheckBox* AddBox(QLayout* layout, const char* name, const QString& text) {
    auto* box = Named(new QCheckBox(text), name);
    layout->addWidget(box);
    return box;
}

// TriState turns the record's forced-execution value into a check state, and the Store methods
// turn the box back into a KT_FEXEC_TYPE with OnOffValue. The two conversions have to stay a
// matching pair.
QCheckBox* AddForced(QLayout* layout, const KT_FileReqTransParams& params) {
    auto* box =
        Named(new CTriStateBox(QCheckBox::tr("&Forced execution (don't prompt):")), "forced");
    layout->addWidget(box);
    box->setCheckState(TriState(params.forced_exec()));
    return box;
}

QCheckBox* AddNoHist(QLayout* layout, const KT_FileReqTransParams& params) {
    auto* box =
        AddBox(layout, "noHistory", QCheckBox::tr("Don't move to History upon completion:"));
    box->setChecked(params.no_hist());
    return box;
}

}  // namespace

// ---- site map

CTransParCrawlMain::CTransParCrawlMain(KT_FileReqTransParamsCrawl* params, KT_REQ_STAT status)
    : CTransParPage(tr("Main"), params, status) {}

void CTransParCrawlMain::OnInitDialog() {
    SetTopicFromSheet("#advanced");
    auto* layout = new QVBoxLayout(this);
    auto* p = static_cast<KT_FileReqTransParamsCrawl*>(params());
    store_ = AddBox(layout, "storeSiteMap", tr("Store the site map to the following file:"));
    auto* group = new QGroupBox(tr("Destination file"));
    auto* grid = new QGridLayout(group);
    format_ = Named(new QComboBox, "siteMapFormat");
    format_->addItems({tr("Google Site Map"), tr("Text file (one URL per line)")});
    path_ = Named(new QLineEdit, "siteMapPath");
    path_->setMaxLength(kExportPathMax);
    browse_ = Named(new QToolButton, "browse");
    browse_->setText(QStringLiteral("..."));
    grid->addWidget(new QLabel(tr("Site map format:")), 0, 0);
    grid->addWidget(format_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Destination file name:")), 1, 0);
    grid->addWidget(path_, 1, 1);
    grid->addWidget(browse_, 1, 2);
    layout->addWidget(group);
    web_only_ = AddBox(layout, "webPagesOnly", tr("Include web pages only"));
    no_hist_ = AddNoHist(layout, *p);
    layout->addStretch();

    path_->setText(ToQString(p->export_path()));
    // The combo has two entries, so any stored type above 1 is shown as entry 1, the text file. A
    // stored 5 would therefore be written back as 1 by Store.
    format_->setCurrentIndex(std::min<int>(p->export_type(), 1));
    store_->setChecked(p->export_file());
    web_only_->setChecked(p->only_web_pages());
    // Filling the boxes with setChecked does not emit clicked, so the initial enabled state has to
    // be set by hand, after store_ has its value.
    Enable();
    connect(store_, &QCheckBox::clicked, this, [this] { Enable(); });
    connect(browse_, &QToolButton::clicked, this, [this] {
        QString chosen;
        // A set choose_file replaces the dialog completely. On both routes an empty result means
        // nothing was chosen, and the path in the edit stays as it was.
        if (choose_file) {
            chosen = choose_file(path_->text());
        } else {
            CKTFileDlg dialog("All Files (*.*)|*.*||", true, path_->text().toStdString(), this,
                              "txt");
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().constFirst();
        }
        if (!chosen.isEmpty()) path_->setText(chosen);
    });
}

// Fields are only greyed out, not cleared. Store still saves their contents when the site map is
// switched off, so path and format are there again when it is switched on. The history box is left
// out because it does not depend on the site map.
void CTransParCrawlMain::Enable() {
    const bool on = store_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{format_, path_, browse_, web_only_})
        w->setEnabled(on);
}

void CTransParCrawlMain::Store() {
    auto* p = static_cast<KT_FileReqTransParamsCrawl*>(params());
    p->set_export_path(ToKtString(path_->text()));
    // A combo box without a current entry reports -1, which the cast to an 8-bit unsigned value
    // would turn into 255; the lower bound makes it 0.
    p->set_export_type(static_cast<std::uint8_t>(std::max(format_->currentIndex(), 0)));
    p->set_export_file(store_->isChecked());
    p->set_only_web_pages(web_only_->isChecked());
    p->set_no_hist(no_hist_->isChecked());
}

// ---- lock

CTransParLockMain::CTransParLockMain(KT_FileReqTransParamsSetPerm* params, KT_REQ_STAT status)
    : CTransParPage(tr("Advanced"), params, status) {}

void CTransParLockMain::OnInitDialog() {
    SetTopicFromSheet("#advanced");
    auto* layout = new QVBoxLayout(this);
    forced_ = AddForced(layout, *params());
    no_hist_ = AddNoHist(layout, *params());
    auto* grid = new QGridLayout;
    type_ = Named(new QComboBox, "lockType");
    type_->addItems({tr("Exclusive lock"), tr("Shared lock")});
    timeout_ = DigitsEdit("lockTimeout");
    grid->addWidget(new QLabel(tr("Lock type:")), 0, 0);
    grid->addWidget(type_, 0, 1);
    grid->addWidget(new QLabel(tr("Lock timeout (in secs, 0 = infinite):")), 1, 0);
    grid->addWidget(timeout_, 1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    // Any lock type other than KT_LOCK_SHARED is shown as exclusive, and Store writes it back as
    // KT_LOCK_EXCLUSIVE.
    type_->setCurrentIndex(params()->lock_type() == KT_LOCK_SHARED ? 1 : 0);
    timeout_->setText(QString::number(params()->lock_tmout()));
}

// Uses the same range as the parse in Store, so both must change together; otherwise a number
// accepted here could be dropped there.
bool CTransParLockMain::Check() {
    return CheckNumber(timeout_, kLockTimeoutRange);
}

void CTransParLockMain::Store() {
    params()->set_forced_exec(static_cast<KT_FEXEC_TYPE>(OnOffValue(forced_)));
    params()->set_no_hist(no_hist_->isChecked());
    params()->set_lock_type(type_->currentIndex() == 1 ? KT_LOCK_SHARED : KT_LOCK_EXCLUSIVE);
    // Text that does not parse within the range leaves the record's timeout unchanged instead of
    // storing a substitute.
    if (const auto timeout = ParseField(timeout_->text().toStdString(), kLockTimeoutRange))
        params()->set_lock_tmout(static_cast<std::uint32_t>(*timeout));
}

// ---- unlock

CTransParUnlockMain::CTransParUnlockMain(KT_FileReqTransParamsSetPerm* params, KT_REQ_STAT status)
    : CTransParPage(tr("Advanced"), params, status) {}

void CTransParUnlockMain::OnInitDialog() {
    SetTopicFromSheet("#advanced");
    auto* p = static_cast<KT_FileReqTransParamsSetPerm*>(params());
    // No selected tokens stands for "all locks"; at least one token checks the "selected locks
    // only" button further down. Store uses the same convention when it writes the record.
    const std::vector<KT_String> selected = SplitTokens(p->tkn_sel());
    all_ = SplitTokens(p->tkn_all());
    auto* layout = new QVBoxLayout(this);
    forced_ = AddForced(layout, *p);
    no_hist_ = AddNoHist(layout, *p);
    auto* group = new QGroupBox(tr("Remove"));
    auto* inner = new QVBoxLayout(group);
    all_locks_ = Named(new QRadioButton(tr("all locks")), "allLocks");
    selected_ = Named(new QRadioButton(tr("selected locks only:")), "selectedLocks");
    list_ = Named(new QTreeWidget, "list");
    list_->setRootIsDecorated(false);
    // In this mode a click toggles one row and leaves the others as they are, so several locks can
    // be picked without a modifier key.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setHeaderLabels({tr("Lock identifier")});
    for (QWidget* w : std::initializer_list<QWidget*>{all_locks_, selected_, list_})
        inner->addWidget(w);
    layout->addWidget(group);
    (selected.empty() ? all_locks_ : selected_)->setChecked(true);
    // Rows are added in the order of all_ and the list is not sorted, so row i belongs to all_[i].
    // Store depends on this to get from a row back to its token; sorting the list would break it.
    // A token that is selected but absent from all_ gets no row.
    for (const KT_String& token : all_) {
        auto* item = new QTreeWidgetItem(list_, {ToQString(token)});
        item->setSelected(std::find(selected.begin(), selected.end(), token) != selected.end());
    }
    list_->resizeColumnToContents(0);
    Enable();
    connect(all_locks_, &QRadioButton::clicked, this, [this] { Enable(); });
    connect(selected_, &QRadioButton::clicked, this, [this] { Enable(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { Enable(); });
}

// Disabling the list keeps its highlighted rows, so changing to "all locks" and back does not lose
// the user's choice. Store ignores those rows while "all locks" is checked.
void CTransParUnlockMain::Enable() {
    list_->setEnabled(selected_->isChecked());
}

void CTransParUnlockMain::Store() {
    auto* p = static_cast<KT_FileReqTransParamsSetPerm*>(params());
    p->set_forced_exec(static_cast<KT_FEXEC_TYPE>(OnOffValue(forced_)));
    p->set_no_hist(no_hist_->isChecked());
    std::vector<KT_String> chosen;
    if (selected_->isChecked()) {
        for (int row = 0; row < list_->topLevelItemCount(); ++row) {
            // Tokens are taken from all_ and not from the row's text, which is only the display
            // form. The size test keeps the index inside the vector.
            if (list_->topLevelItem(row)->isSelected() &&
                static_cast<std::size_t>(row) < all_.size())
                chosen.push_back(all_[static_cast<std::size_t>(row)]);
        }
    }
    // With "all locks" checked, chosen is still empty here, and that is what OnInitDialog reads as
    // all locks. Any earlier selection in the record is overwritten.
    p->set_tkn_sel(JoinTokens(chosen));
}

// ---- make directory

CTransParMkdirMain::CTransParMkdirMain(KT_FileReqTransParamsMkdir* params, KT_REQ_STAT status)
    : CTransParPage(tr("Main"), params, status) {}

void CTransParMkdirMain::OnInitDialog() {
    SetTopicFromSheet("#main");
    auto* layout = new QVBoxLayout(this);
    crparent_ = AddBox(layout, "createParents",
                       tr("Automatically create parent directories (if don't exist):"));
    crparent_->setChecked(static_cast<KT_FileReqTransParamsMkdir*>(params())->crparent());
    no_hist_ = AddNoHist(layout, *params());
    layout->addStretch();
}

// The parent-directory flag belongs to the make-directory record and needs the cast, while the
// history flag is reached through the base record.
void CTransParMkdirMain::Store() {
    static_cast<KT_FileReqTransParamsMkdir*>(params())->set_crparent(crparent_->isChecked());
    params()->set_no_hist(no_hist_->isChecked());
}

// ---- remove

CTransParRmMain::CTransParRmMain(KT_FileReqTransParamsRm* params, KT_REQ_STAT status,
                                 std::uint16_t ds_type)
    : CTransParPage(tr("Advanced"), params, status),
      recycle_allowed_(
          KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(ds_type), KT_PROTO_CAP_DELETE_TREE) &&
          !kt_req_running(status)) {}

void CTransParRmMain::OnInitDialog() {
    SetTopicFromSheet("#advanced");
    auto* layout = new QVBoxLayout(this);
    forced_ = AddForced(layout, *params());
    no_hist_ = AddNoHist(layout, *params());
    at_once_ = AddBox(layout, "deleteAtOnce",
                      tr("Use Recycle Bin / Delete at Once  (My Computer / WebDAV only)"));
    at_once_->setChecked(static_cast<KT_FileReqTransParamsRm*>(params())->del_at_once());
    // A disabled box still shows the stored value, and Store reads it regardless of the enabled
    // state. Where the choice is not available, the record thus keeps the value it had.
    at_once_->setEnabled(recycle_allowed_);
    layout->addStretch();
}

void CTransParRmMain::Store() {
    params()->set_forced_exec(static_cast<KT_FEXEC_TYPE>(OnOffValue(forced_)));
    params()->set_no_hist(no_hist_->isChecked());
    static_cast<KT_FileReqTransParamsRm*>(params())->set_del_at_once(at_once_->isChecked());
}

// ---- watch

CTransParWatchMain::CTransParWatchMain(KT_FileReqTransParamsWatch* params, KT_REQ_STAT status,
                                       bool pwd_allowed)
    : CTransParPage(tr("Main"), params, status), pwd_allowed_(pwd_allowed) {}

void CTransParWatchMain::OnInitDialog() {
    SetTopicFromSheet("#main");
    auto* p = static_cast<KT_FileReqTransParamsWatch*>(params());
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    interval_ = DigitsEdit("interval");
    spin_ = Named(new QSpinBox, "intervalSpin");
    // The range has to be set before the value: a new QSpinBox covers 0 to 99 and would cut a
    // stored 120 down to 99.
    spin_->setRange(static_cast<int>(kWatchPollRange.min), static_cast<int>(kWatchPollRange.max));
    row->addWidget(new QLabel(tr("Polling interval (in minutes):")));
    row->addWidget(interval_);
    row->addWidget(spin_);
    layout->addLayout(row);
    use_pwd_ =
        AddBox(layout, "usePwd", tr("Use the PWD command to check the current server status"));
    auto* group = new QGroupBox(tr("Server status notification"));
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(
        new QLabel(tr("Send a notification message to the following e-mail adress "
                      "whenever the server status changes:")));
    email_ = Named(new QLineEdit, "email");
    email_->setMaxLength(128);
    inner->addWidget(email_);
    layout->addWidget(group);
    layout->addStretch();

    interval_->setText(QString::number(p->tm_poll()));
    // The spin box is filled before its valueChanged signal is connected, so the edit keeps the
    // stored number even if the spin box limits it. A stored 12000 stays 12000 in the edit, while
    // setValue receives 9999.
    spin_->setValue(static_cast<int>(std::min<std::uint32_t>(p->tm_poll(), 9999)));
    // Unlike a box that is merely disabled, this one is also cleared when the command is not
    // allowed, so Store then writes false whatever the record held.
    use_pwd_->setChecked(p->use_pwd() && pwd_allowed_);
    use_pwd_->setEnabled(pwd_allowed_);
    email_->setText(ToQString(p->email()));
    // The spin box steps the edit; a number typed in the edit moves the spin box.
    connect(spin_, &QSpinBox::valueChanged, this,
            [this](int value) { interval_->setText(QString::number(value)); });
    // textEdited is emitted for typing but not for setText, so steps of the spin box do not come
    // back through here. In the other direction the blocker is needed: without it setValue would
    // emit valueChanged, and setText would replace the text being typed and move the cursor to its
    // end. Input outside the range leaves the spin box where it was.
    connect(interval_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = ParseField(text.toStdString(), kWatchPollRange)) {
            const QSignalBlocker block(spin_);
            spin_->setValue(static_cast<int>(*value));
        }
    });
}

// The interval is tested first, and a failure there returns before the address is looked at, so
// one problem is reported at a time. The address is trimmed just as in Store, so the text tested
// is the text saved.
bool CTransParWatchMain::Check() {
    if (!CheckNumber(interval_, kWatchPollRange)) return false;
    if (MailAddressAcceptable(email_->text().trimmed().toStdString())) return true;
    Report(tr("Please enter one e-mail address (name@host) or leave the field empty."));
    email_->setFocus();
    return false;
}

// The interval comes from the edit, not from the spin box, which may lag behind while the typed
// text is out of range. A number that does not parse leaves the old interval in the record.
void CTransParWatchMain::Store() {
    auto* p = static_cast<KT_FileReqTransParamsWatch*>(params());
    if (const auto value = ParseField(interval_->text().toStdString(), kWatchPollRange))
        p->set_tm_poll(static_cast<std::uint32_t>(*value));
    p->set_use_pwd(use_pwd_->isChecked());
    p->set_email(ToKtString(email_->text().trimmed()));
}

}  // namespace tarvex
