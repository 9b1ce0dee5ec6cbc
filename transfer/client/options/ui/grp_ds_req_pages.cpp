/*
 * Builds four option pages for transfer requests: processing limits and the temp folder,
 * resumption, default parameters, and what happens to terminated requests and their history. Most
 * values live in a KT_FileTransManOpts record reached through the page's node, while the temp
 * folder and the startup list flag have stores of their own. Load copies the record, or the
 * defaults during a reset, into the controls, and OnApply copies the controls back once
 * CheckFields passes. OnInitDialog has to run before either, because both use the widgets it
 * creates. A reset therefore changes only what is displayed until the page is applied.
 */
#include "transfer/client/options/ui/grp_ds_req_pages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/kt_file.h"
#include "facade/kt_view_options.h"
#include "facade/kt_view_trans_opts.h"
#include "transfer/client/dsprop/ui/check_combo.h"
#include "transfer/client/options/app_options.h"
#include "transfer/client/options/option_ranges.h"
#include "transfer/client/options/own_cert.h"
#include "transfer/client/options/ui/option_controls.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {
namespace {

// Built on the first call and shared by the pages from then on. The object is const and lives
// until the program ends, so references to it can be handed out.
const KT_FileTransManOpts& Defaults() {
    static const KT_FileTransManOpts defaults;
    return defaults;
}

// The record a page of this file shows: the defaults while resetting, else the clone's.
const KT_FileTransManOpts& Shown(const CDsPropPage& page) {
    // A node without a record also yields the defaults, so Load needs no null check. OnApply must
    // not write through this function: it asks TransOptsOf again and skips the setters on null.
    const KT_FileTransManOpts* own = TransOptsOf(page.node());
    return page.loading_defaults() || own == nullptr ? Defaults() : *own;
}

}  // namespace

// ---- Requests ----------------------------------------------------------------------------------

CDsPropGrpDsReqMain::CDsPropGrpDsReqMain(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Requests")),
      folder_(QString::fromStdString(options::ReadInitText("Temp"))) {
    // With no stored folder the standard requests path is displayed instead. Nothing is stored
    // here; that waits for OnApply.
    if (folder_.isEmpty()) folder_ = ToQString(KT_File::path(KT_PATH_REQUESTS, false));
}

void CDsPropGrpDsReqMain::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#requests"));
    auto* form = new QFormLayout;
    form->addRow(tr("Number of simultaneously processed requests:"),
                 MakeNumberEdit(kIdcParallel, options::kParallelRequestsRange));
    form->addRow(tr("Number of retries (0 = always retry):"),
                 MakeNumberEdit(kIdcRetries, options::kRetriesRange));
    form->addRow(tr("Number of retries for a particular operation (0 = always retry):"),
                 MakeNumberEdit(kIdcFileRetries, options::kRetriesRange));
    // The temp file limit and both retry counts share kRetriesRange, so changing that range moves
    // all three limits.
    form->addRow(tr("Number of temp. files simultaneously opened (0 = unlimited):"),
                 MakeNumberEdit(kIdcTempFiles, options::kRetriesRange));
    folder_edit_ = new QLineEdit(this);
    SetControlName(folder_edit_, kIdcFolder);
    QPushButton* browse = MakeBrowseButton(this, kIdcFolderBrowse);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The picker is an optional hook; without one a click on the button does nothing.
        if (!GetOptionsHooks().pick_folder) return;
        const QString picked = GetOptionsHooks().pick_folder(
            this, tr("Please select a folder for temporary files."), folder_edit_->text());
        // An empty result means nothing was picked, so the typed path stays.
        if (!picked.isEmpty()) folder_edit_->setText(picked);
    });
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder_edit_, 1);
    folder_row->addWidget(browse);
    auto* page = new QVBoxLayout(this);
    page->addLayout(form);
    page->addWidget(new QLabel(tr("Directory for temporary request log files:"), this));
    page->addLayout(folder_row);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    // The folder is filled in here because Load touches this edit only during a reset.
    folder_edit_->setText(folder_);
    // The base call comes last, so whatever it does finds all the controls in place.
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsReqMain::Load() {
    const KT_FileTransManOpts& opts = Shown(*this);
    SetNumber(kIdcParallel, opts.ngrells());
    SetNumber(kIdcRetries, opts.nretries());
    SetNumber(kIdcFileRetries, opts.nfretries());
    SetNumber(kIdcTempFiles, opts.ntmpfiles());
    if (loading_defaults()) {
        // No separator is inserted between the two parts: a data path of "/d/" gives
        // "/d/requests". If the path comes back empty, the edit keeps its text.
        const KT_String data = KT_File::path(KT_PATH_USER_DATA, true);
        if (!data.empty()) folder_edit_->setText(ToQString(data) + QStringLiteral("requests"));
    }
    CDsPropPage::Load();
}

bool CDsPropGrpDsReqMain::OnApply() {
    // Checked ahead of the first write, so a refused page leaves both the record and the stored
    // folder as they were.
    if (!CheckFields()) return false;
    if (KT_FileTransManOpts* opts = TransOptsOf(node())) {
        // The casts are to unsigned, where -1 would become 4294967295, so the ranges given to the
        // number edits must not go below 0.
        opts->set_ngrells(static_cast<std::uint32_t>(NumberOf(kIdcParallel)));
        opts->set_nretries(static_cast<std::uint32_t>(NumberOf(kIdcRetries)));
        opts->set_nfretries(static_cast<std::uint32_t>(NumberOf(kIdcFileRetries)));
        opts->set_ntmpfiles(static_cast<std::uint32_t>(NumberOf(kIdcTempFiles)));
    }
    const QString folder = folder_edit_->text().trimmed();
    // Only a folder that exists is stored. An empty or missing one is reported, but the numbers
    // above are already in the record and the apply still goes on.
    if (!folder.isEmpty() && KT_File::exists(ToKtString(folder))) {
        // Read before the write, since afterwards the two would compare equal and the restart
        // notice would not appear. The comparison uses the stored text, not the displayed one: if
        // nothing was stored and the fallback "/d/requests" is applied untouched, "" differs from
        // it and the notice is given.
        const std::string stored = options::ReadInitText("Temp");
        (void)options::WriteInitText("Temp", folder.toStdString());
        if (stored != folder.toStdString() && GetOptionsHooks().inform)
            GetOptionsHooks().inform(QString::fromLatin1(kRestartNotice), this);
        folder_ = folder;
    } else {
        ReportError(QString::fromStdString(options::InvalidPathMessage(folder.toStdString())),
                    this);
    }
    return CDsPropPage::OnApply();
}

// ---- Resumption --------------------------------------------------------------------------------

CDsPropGrpDsReqRes::CDsPropGrpDsReqRes(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Requests::Resumption")),
      show_list_(options::ReadUi(options::kReqResume) != 0) {}

void CDsPropGrpDsReqRes::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#requests-resumption"));
    show_box_ =
        MakeCheck(this, kIdcShowList, tr("Show the list with incomplete requests at startup"));
    auto* group = new QGroupBox(tr("Request types"), this);
    QStringList kinds;
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer. The rows follow the order of kResumeKinds.
    for (const std::string_view kind : options::kResumeKinds)
        kinds << QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()));
    kinds_ = new CCheckCombo(kinds, group);
    SetControlName(kinds_, kIdcKinds);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(new QLabel(tr("Resume requests of the following types:"), group));
    group_layout->addWidget(kinds_);
    auto* page = new QVBoxLayout(this);
    page->addWidget(show_box_);
    page->addWidget(group);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsReqRes::Load() {
    // The reset value is the literal true here, not a field of the defaults record, because this
    // flag is kept outside that record.
    show_box_->setChecked(loading_defaults() ? true : show_list_);
    // Unlike the flag above, the kinds come from the record, so a reset takes them from
    // Defaults().
    kinds_->setCheckedBits(Shown(*this).resume());
    CDsPropPage::Load();
}

bool CDsPropGrpDsReqRes::OnApply() {
    if (!CheckFields()) return false;
    // The flag is saved even when the node has no record. It is written as 1 or 0, and the
    // constructor reads any non-zero value as on.
    show_list_ = show_box_->isChecked();
    (void)options::WriteUi(options::kReqResume.name, show_list_ ? 1 : 0);
    // The mask is narrowed to 16 bits, so a checked bit above bit 15 would be lost.
    if (KT_FileTransManOpts* opts = TransOptsOf(node()))
        opts->set_resume(static_cast<std::uint16_t>(kinds_->checkedBits()));
    return CDsPropPage::OnApply();
}

// ---- Default Parameters ------------------------------------------------------------------------

CDsPropGrpDsReqPar::CDsPropGrpDsReqPar(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Requests::Default Parameters")) {}

void CDsPropGrpDsReqPar::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#requests-parameters"));
    forced_ =
        MakeCheck(this, kIdcForced, tr("Preset the \"Forced execution\" option for all requests"));
    // Qt emits clicked for user actions but not for setChecked, so Load can tick this box without
    // raising the warning. The box's answer is ignored: the option stays ticked whatever the user
    // does there.
    connect(forced_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) (void)CDlgAppInfo::ShowBox(kExpertWarningBox, this);
    });
    // This box and the content box pass true as the last argument; they are the two read and set
    // through TriStateOf and SetTriState, not as plain on or off.
    skip_ = MakeCheck(this, kIdcSkip,
                      tr("Skip files identical in name, time and length (or length only)"), true);
    auto* group = new QGroupBox(tr("File comparison"), this);
    length_ = MakeCheck(this, kIdcLength, tr("file length"));
    time_ = MakeCheck(this, kIdcTime, tr("update time"));
    content_ = MakeCheck(this, kIdcContent, tr("file content"), true);
    // Qt has already flipped the box when clicked arrives, so Shown() includes the new state.
    // CompareChoice then adjusts the combination and Show writes it back; its setChecked calls
    // emit no clicked, so they do not run this handler again.
    for (QCheckBox* box : {length_, time_}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            options::CompareChoice choice = Shown();
            choice.LengthOrTimeClicked();
            Show(choice);
        });
    }
    // The content box has its own rule, so it must not be added to the loop above.
    connect(content_, &QCheckBox::clicked, this, [this] {
        options::CompareChoice choice = Shown();
        choice.ContentClicked();
        Show(choice);
    });
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(length_);
    group_layout->addWidget(time_);
    group_layout->addWidget(content_);
    auto* page = new QVBoxLayout(this);
    page->addWidget(forced_);
    page->addWidget(skip_);
    page->addWidget(group);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

options::CompareChoice CDsPropGrpDsReqPar::Shown() const {
    options::CompareChoice choice;
    choice.length = length_->isChecked();
    choice.time = time_->isChecked();
    // State 0 means Off, 1 means On, and any other value, such as 2, is taken as Second.
    const std::int32_t content = TriStateOf(content_);
    choice.content = content == 0   ? options::ContentCompare::Off
                     : content == 1 ? options::ContentCompare::On
                                    : options::ContentCompare::Second;
    return choice;
}

void CDsPropGrpDsReqPar::Show(const options::CompareChoice& choice) {
    length_->setChecked(choice.length);
    time_->setChecked(choice.time);
    // The enum's number is used directly as the box state, so Off must stay 0 and On 1 to match
    // the decoding in Shown; otherwise a click would come back as a different choice.
    SetTriState(content_, static_cast<std::int32_t>(choice.content));
}

void CDsPropGrpDsReqPar::Load() {
    // The member Shown() hides the free function of the same name, so the namespace has to be
    // spelled out; a bare Shown(*this) would not compile.
    const KT_FileTransManOpts& opts = tarvex::Shown(*this);
    forced_->setChecked(opts.forced_exec());
    SetTriState(skip_, opts.skip_tmsz());
    // The record packs the three boxes into one method value. FromMethod unpacks it here and
    // ToMethod packs it again in OnApply, so the two must stay inverses.
    Show(options::CompareChoice::FromMethod(opts.cmp_method()));
    CDsPropPage::Load();
}

bool CDsPropGrpDsReqPar::OnApply() {
    if (!CheckFields()) return false;
    if (KT_FileTransManOpts* opts = TransOptsOf(node())) {
        opts->set_forced_exec(forced_->isChecked());
        opts->set_skip_tmsz(static_cast<std::uint8_t>(TriStateOf(skip_)));
        opts->set_cmp_method(Shown().ToMethod());
    }
    return CDsPropPage::OnApply();
}

// ---- Advanced ----------------------------------------------------------------------------------

CDsPropGrpDsReqAdv::CDsPropGrpDsReqAdv(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Requests::Advanced")) {}

void CDsPropGrpDsReqAdv::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#requests-advanced"));
    auto* ended = new QGroupBox(tr("Terminated requests:"), this);
    auto* ended_form = new QFormLayout(ended);
    // ids, labels and combos_ run in parallel: index 0 is completed, 1 erroneous, 2 cancelled.
    // kEndOutcomeBits and the array given to FromActions are indexed the same way, so reordering
    // one means reordering them all.
    const std::array<std::string_view, 3> ids = {kIdcCompleted, kIdcErroneous, kIdcCancelled};
    const std::array<QString, 3> labels = {tr("Completed requests"), tr("Errorneus requests"),
                                           tr("Cancelled requests")};
    for (std::size_t i = 0; i < combos_.size(); ++i) {
        combos_[i] = new QComboBox(ended);
        SetControlName(combos_[i], ids[i]);
        // The row number doubles as the EndAction value in Load and OnApply, so these texts must
        // keep the order of that enum.
        for (const std::string_view text : options::kEndActionTexts)
            combos_[i]->addItem(
                QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        ended_form->addRow(labels[i], combos_[i]);
    }
    auto* history = new QGroupBox(tr("History:"), this);
    truncate_ = MakeCheck(this, kIdcTruncate, tr("Truncate requests in history"));
    auto* history_form = new QFormLayout(history);
    history_form->addRow(truncate_);
    history_form->addRow(tr("Days to keep requests in history:"),
                         MakeNumberEdit(kIdcDays, options::kHistoryDaysRange));
    history_form->addRow(tr("Max. number of requests in history:"),
                         MakeNumberEdit(kIdcMax, options::kHistoryMaxRange));
    auto* page = new QVBoxLayout(this);
    page->addWidget(ended);
    page->addWidget(history);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsReqAdv::Load() {
    const KT_FileTransManOpts& opts = Shown(*this);
    // The record holds three sets, not one action per outcome. ActionOf derives the action for an
    // outcome's bit, and its number selects the row: value 2 picks the third entry.
    const options::EndActionSets sets{.auto_rm_req = opts.auto_rm_req(),
                                      .auto_rm_req_st = opts.auto_rm_req_st(),
                                      .auto_hist = opts.auto_hist()};
    for (std::size_t i = 0; i < combos_.size(); ++i)
        combos_[i]->setCurrentIndex(static_cast<int>(sets.ActionOf(options::kEndOutcomeBits[i])));
    truncate_->setChecked(opts.hist_trunc());
    SetNumber(kIdcDays, opts.hist_days());
    SetNumber(kIdcMax, opts.hist_max());
    CDsPropPage::Load();
}

bool CDsPropGrpDsReqAdv::OnApply() {
    if (!CheckFields()) return false;
    if (KT_FileTransManOpts* opts = TransOptsOf(node())) {
        // Collects one action per outcome by turning each row number back into the enum, the
        // reverse of the cast in Load.
        std::array<options::EndAction, 3> actions{};
        for (std::size_t i = 0; i < combos_.size(); ++i)
            actions[i] = static_cast<options::EndAction>(combos_[i]->currentIndex());
        // All three sets are rebuilt together from the rows. They have to be stored together too,
        // since Load derives each action from the three combined.
        const options::EndActionSets sets = options::EndActionSets::FromActions(actions);
        opts->set_auto_rm_req(sets.auto_rm_req);
        opts->set_auto_rm_req_st(sets.auto_rm_req_st);
        opts->set_auto_hist(sets.auto_hist);
        opts->set_hist_trunc(truncate_->isChecked());
        opts->set_hist_days(static_cast<std::uint32_t>(NumberOf(kIdcDays)));
        opts->set_hist_max(static_cast<std::uint32_t>(NumberOf(kIdcMax)));
    }
    return CDsPropPage::OnApply();
}

}  // namespace tarvex
