/*
 * Builds the two pages on which a copy-family request is set up: the main page, whose controls
 * depend on a dialog number, and the operating mode page with its timing and comparison settings.
 * Each page fills its controls from the parameter record in OnInitDialog and writes them back in
 * Store. The pages are coupled through the record's operating mode: a mode change is written there
 * at once, and the main pages of the sheet are then told to apply the delete-source rule. That
 * rule also works on a main page not yet created, by changing the record it will load from.
 */
#include "transfer/client/reqparams/ui/trans_par_cp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

// Makes a combo box whose entries each carry their own check box, for options that can be
// combined. The combo owns the model and the model owns its items, so nothing has to be freed by
// the caller. Read and write the boxes through ItemChecked and SetItemChecked, since the current
// index says nothing about them.
QComboBox* MakeCheckCombo(const QStringList& items, const char* name) {
    auto* combo = Named(new QComboBox, name);
    auto* model = new QStandardItemModel(combo);
    for (const QString& text : items) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Views draw a check box only for an item that has check state data, so the unchecked
        // state must be set explicitly.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model->appendRow(item);
    }
    combo->setModel(model);
    return combo;
}

bool ItemChecked(const QComboBox* combo, int index) {
    // A missing index yields an empty variant, which converts to 0, the unchecked state, so the
    // answer is false.
    return combo->itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void SetItemChecked(QComboBox* combo, int index, bool checked) {
    combo->setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// ---- main page

CTransParCpMain::CTransParCpMain(int dialog, const QString& caption,
                                 KT_FileReqTransParamsCp* params, KT_REQ_STAT status,
                                 std::uint16_t src_type, std::uint16_t dst_type)
    : CTransParPage(caption, params, status),
      dialog_(dialog),
      options_(CpOptions(src_type, dst_type, kt_req_running(status))) {}

// The cast holds because the constructor accepts only a copy-family record and hands that same
// pointer to the base.
KT_FileReqTransParamsCp* CTransParCpMain::cp() const {
    return static_cast<KT_FileReqTransParamsCp*>(params());
}

// Appends to the page's own layout, so OnInitDialog must install the layout before the first call.
// Boxes appear in the order of the calls.
QCheckBox* CTransParCpMain::AddCheck(const char* name, const QString& text) {
    auto* box = Named(new QCheckBox(text), name);
    layout()->addWidget(box);
    return box;
}

// Without a sheet or a data-source tree the root group counts as not forcing execution.
bool CTransParCpMain::RootForced() const {
    const KT_DsTree* tree = trans_par() ? trans_par()->ds_tree() : nullptr;
    return tree && tree->forced_exec();
}

// Creates the controls the dialog number asks for, loads them from the record and connects the
// handlers. Controls that belong to another dialog number stay null, and the rest of the class
// uses that null as the sign that an option does not apply.
void CTransParCpMain::OnInitDialog() {
    SetTopicFromSheet("#advanced");
    auto* layout = new QVBoxLayout(this);
    if (dialog_ == 182) {
        auto* group = new QGroupBox(tr("Comparison method"));
        auto* inner = new QVBoxLayout(group);
        // Each tuple carries the address of the member to fill, so one loop creates the three
        // boxes and assigns them.
        for (auto [box, name, text] :
             {std::tuple{&cmp_sizes_, "compareSizes", tr("Compare file sizes")},
              std::tuple{&cmp_times_, "compareTimes", tr("Compare file update times")},
              std::tuple{&cmp_bytes_, "compareBytes", tr("Byte-by-byte comparison")}}) {
            *box = Named(new QCheckBox(text), name);
            inner->addWidget(*box);
        }
        cmp_options_ =
            MakeCheckCombo({tr("Ignore Case"), tr("Ignore White Spaces")}, "compareOptions");
        inner->addWidget(cmp_options_);
        layout->addWidget(group);
    }
    if (dialog_ == 201) {
        layout->addWidget(new QLabel(tr("Search for:")));
        search_ = Named(new QLineEdit, "search");
        search_->setMaxLength(static_cast<int>(KT_FileReqTransParamsCp::kReplField) - 1);
        layout->addWidget(search_);
        layout->addWidget(new QLabel(tr("Replace with:")));
        replace_ = Named(new QLineEdit, "replace");
        replace_->setMaxLength(static_cast<int>(KT_FileReqTransParamsCp::kReplField) - 1);
        layout->addWidget(replace_);
        repl_case_ = AddCheck("replaceCase", tr("Case sensitive"));
    }
    forced_ = Named(new CTriStateBox(tr("&Forced execution (don't prompt):")), "forced");
    layout->addWidget(forced_);
    no_hist_ = AddCheck("noHistory", tr("Don't move to History upon completion:"));
    if (dialog_ == 185) {
        del_src_ =
            AddCheck("deleteSource", tr("Delete the source file(s) upon transfer completion:"));
        dtrans_ =
            AddCheck("directTransfer", tr("Direct server-to-server transfer (FTP->FTP only):"));
        preserve_ = AddCheck("preserveTimes",
                             tr("Preserve original file update times (local and SFTP only):"));
        mfrag_ = AddCheck("multiPart",
                          tr("Allow multi-part downloads (available for binary transfers only):"));
        layout->addWidget(new QLabel(tr("Preferred transfer mode:")));
        tmode_ = Named(new QComboBox, "transferMode");
        // The entry order is the stored value: the index is cast straight to KT_TRANS_MODE in
        // Store. Only the wording of the third entry depends on the options, never its position.
        tmode_->addItems({tr("Default (use the global settings)"), tr("Binary"),
                          options_.ascii_emulated ? tr("ASCII (emulation)") : tr("ASCII")});
        layout->addWidget(tmode_);
    }
    if (dialog_ == 192)
        sel_app_ = AddCheck("selectApplication",
                            tr("Prompt for an application to open the file(s) with:"));
    layout->addStretch();

    KT_FileReqTransParamsCp* p = cp();
    forced_->setCheckState(TriState(p->forced_exec()));
    no_hist_->setChecked(p->no_hist());
    if (del_src_) del_src_->setChecked(p->del_src());
    if (dtrans_) dtrans_->setChecked(p->dtrans());
    if (preserve_) preserve_->setChecked(p->preserve_tm());
    if (mfrag_) mfrag_->setChecked(p->mfrag());
    if (sel_app_) sel_app_->setChecked(p->sel_app());
    if (repl_case_) repl_case_->setChecked(p->repl_csens());
    // The three comparison boxes and the options combo are created together, so testing one of
    // them covers all four.
    if (cmp_sizes_) {
        cmp_sizes_->setChecked(p->cmp_method() & kCmpSizes);
        cmp_times_->setChecked(p->cmp_method() & kCmpTimes);
        cmp_bytes_->setChecked(p->cmp_method() & kCmpBytes);
        SetItemChecked(cmp_options_, 0, p->cmp_method() & kCmpIgnoreCase);
        SetItemChecked(cmp_options_, 1, p->cmp_method() & kCmpIgnoreSpace);
        cmp_options_->setEnabled(cmp_bytes_->isChecked());
        // The handlers hang on clicked, which setChecked does not emit, so the boxes they change
        // do not call them again.
        connect(cmp_sizes_, &QCheckBox::clicked, this, [this] { CompareClicked(false); });
        connect(cmp_times_, &QCheckBox::clicked, this, [this] { CompareClicked(false); });
        connect(cmp_bytes_, &QCheckBox::clicked, this, [this] { CompareClicked(true); });
    }
    if (search_) {
        search_->setText(ToQString(p->repl_srch()));
        replace_->setText(ToQString(p->repl_new()));
    }
    // These options depend on the source and destination types and on whether the request is
    // running. Disabling does not clear a box: it still shows the record's value, and Store writes
    // that value back.
    if (dtrans_) dtrans_->setEnabled(options_.dtrans);
    if (preserve_) preserve_->setEnabled(options_.preserve_tm);
    if (mfrag_) mfrag_->setEnabled(options_.mfrag);
    if (tmode_) {
        tmode_->setEnabled(options_.tmode);
        // Values outside the list are pulled to its ends, so a record holding 5 shows the third
        // entry.
        tmode_->setCurrentIndex(std::clamp(static_cast<int>(p->tmode()), 0, 2));
    }
    if (del_src_) connect(del_src_, &QCheckBox::clicked, this, [this] { DelSrcClicked(); });
    connect(forced_, &QCheckBox::clicked, this, [this] { ForcedClicked(); });
    DelSrcRule();
}

// Brings delete-source and forced execution into line with the record's operating mode. The
// operating mode page calls it after each mode change, so the record must already hold the new
// mode. It works on the record alone before the page exists, and on both boxes and record
// afterwards.
void CTransParCpMain::DelSrcRule() {
    KT_FileReqTransParamsCp* p = cp();
    if (dialog_ != 185) return;
    if (!created()) {
        // Not shown yet: the record follows the rule, and the page loads it from there.
        const DelSrcState after =
            MirrorRule(p->op_mode(), {.del_src = p->del_src(), .forced_exec = p->forced_exec()});
        p->set_del_src(after.del_src);
        p->set_forced_exec(static_cast<KT_FEXEC_TYPE>(after.forced_exec));
        return;
    }
    const bool mirror = IsMirrorMode(p->op_mode());
    del_src_->setEnabled(!mirror);
    const DelSrcState before{.del_src = del_src_->isChecked(), .forced_exec = TriValue(forced_)};
    const DelSrcState after = MirrorRule(p->op_mode(), before);
    // When the rule leaves delete-source as it was, the forced box keeps the user's choice and the
    // record waits for Store.
    if (after.del_src == before.del_src) return;
    del_src_->setChecked(after.del_src);
    forced_->setCheckState(TriState(after.forced_exec));
    p->set_del_src(after.del_src);
    p->set_forced_exec(static_cast<KT_FEXEC_TYPE>(after.forced_exec));
}

// Clicked arrives after the box has toggled, so the new delete-source state goes into the rule,
// along with the present forced state and the root group's setting.
void CTransParCpMain::DelSrcClicked() {
    forced_->setCheckState(
        TriState(ForcedExecOnDelSrc(del_src_->isChecked(), TriValue(forced_), RootForced())));
}

// Runs after the box has moved to its next state and may replace that state, depending on
// delete-source. Dialogs without a delete-source box count as not deleting.
void CTransParCpMain::ForcedClicked() {
    const bool del_src = del_src_ && del_src_->isChecked();
    forced_->setCheckState(TriState(ForcedExecClicked(del_src, TriValue(forced_))));
}

// Keeps byte comparison and the size and time comparisons exclusive after a click, with at least
// one method on. Ticking bytes clears sizes and times; unticking it ticks both. If sizes is
// unticked while times is off, bytes comes on; ticking sizes again turns bytes off. The rule acts
// on clicks only, so a loaded record is shown as it is.
void CTransParCpMain::CompareClicked(bool bytes_clicked) {
    if (bytes_clicked) {
        const bool other = !cmp_bytes_->isChecked();
        cmp_sizes_->setChecked(other);
        cmp_times_->setChecked(other);
    } else {
        cmp_bytes_->setChecked(!(cmp_sizes_->isChecked() || cmp_times_->isChecked()));
    }
    cmp_options_->setEnabled(cmp_bytes_->isChecked());
}

// The search edit is null except in the replace dialog, and a null edit passes. The replacement
// text is not checked, so it may be empty.
bool CTransParCpMain::Check() {
    return CheckNotEmpty(search_);
}

// The null tests leave the record's fields alone where this dialog has no control for them, so
// settings of other request kinds survive an OK.
void CTransParCpMain::Store() {
    KT_FileReqTransParamsCp* p = cp();
    p->set_forced_exec(static_cast<KT_FEXEC_TYPE>(TriValue(forced_)));
    p->set_no_hist(no_hist_->isChecked());
    if (del_src_) p->set_del_src(del_src_->isChecked());
    if (dtrans_) p->set_dtrans(dtrans_->isChecked());
    if (preserve_) p->set_preserve_tm(preserve_->isChecked());
    if (mfrag_) p->set_mfrag(mfrag_->isChecked());
    if (sel_app_) p->set_sel_app(sel_app_->isChecked());
    if (repl_case_) p->set_repl_csens(repl_case_->isChecked());
    if (cmp_sizes_) {
        // Rebuilt from zero, so an unticked box clears its bit and bits without a control here are
        // dropped.
        unsigned method = (cmp_sizes_->isChecked() ? kCmpSizes : 0U) |
                          (cmp_times_->isChecked() ? kCmpTimes : 0U) |
                          (cmp_bytes_->isChecked() ? kCmpBytes : 0U);
        // The ignore options are read even while their combo is disabled, so they are kept when
        // another comparison method is selected.
        if (ItemChecked(cmp_options_, 0)) method |= kCmpIgnoreCase;
        if (ItemChecked(cmp_options_, 1)) method |= kCmpIgnoreSpace;
        p->set_cmp_method(static_cast<std::uint8_t>(method));
    }
    if (search_) {
        p->set_repl_srch(ToKtString(search_->text()));
        p->set_repl_new(ToKtString(replace_->text()));
    }
    if (tmode_) p->set_tmode(static_cast<KT_TRANS_MODE>(tmode_->currentIndex()));
}

// ---- operating mode

CTransParCpOpMode::CTransParCpOpMode(KT_FileReqTransParamsCp* params, KT_REQ_STAT status)
    : CTransParPage(tr("Operating Mode"), params, status) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageOpMode));
}

KT_FileReqTransParamsCp* CTransParCpOpMode::cp() const {
    return static_cast<KT_FileReqTransParamsCp*>(params());
}

// Builds the page and loads it in a fixed order: mode and timing first, then ModeChanged to fill
// the day list, then the day itself. The signals are connected last, so that loading does not run
// the handlers.
void CTransParCpOpMode::OnInitDialog() {
    SetTopicFromSheet("#opmode");
    auto* layout = new QGridLayout(this);
    mode_ = Named(new QComboBox, "mode");
    // The index is the operating mode value stored in the record, so entries may not be reordered
    // or inserted in the middle.
    mode_->addItems({tr("NORMAL (copy selected files)"),
                     tr("SYNCHRO (copy source and delete redundant destination files)"),
                     tr("MIRROR NORMAL (periodically copy)"),
                     tr("MIRROR SYNCHRO (periodically synchronize)")});
    skip_ = Named(new CTriStateBox(tr("Skip files identical in name, time and length (or "
                                      "length only):")),
                  "skipIdentical");
    auto* timing = new QGroupBox(tr("Timing"));
    auto* timing_layout = new QGridLayout(timing);
    auto* radios = new QButtonGroup(this);
    const std::pair<const char*, QString> radio_rows[] = {{"wait", tr("Wait")},
                                                          {"daily", tr("Daily")},
                                                          {"weekly", tr("Weekly")},
                                                          {"monthly", tr("Monthly")}};
    for (int i = 0; i < 4; ++i) {
        radios_[i] = Named(new QRadioButton(radio_rows[i].second), radio_rows[i].first);
        // The button id is the timing index itself, which arrives as the argument of TimingChosen
        // and is used to index radios_.
        radios->addButton(radios_[i], i);
        timing_layout->addWidget(radios_[i], 0, i);
    }
    label_before_day_ = Named(new QLabel, "dayLabelBefore");
    day_ = Named(new QComboBox, "day");
    label_after_day_ = Named(new QLabel, "dayLabelAfter");
    label_time_ = Named(new QLabel, "timeLabel");
    time_ = Named(new QTimeEdit, "time");
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timing_layout->addWidget(label_before_day_, 1, 0);
    timing_layout->addWidget(day_, 1, 1);
    timing_layout->addWidget(label_after_day_, 1, 2, 1, 2);
    timing_layout->addWidget(label_time_, 2, 0);
    timing_layout->addWidget(time_, 2, 1);
    timing_layout->addWidget(new QLabel(tr("hour(s)")), 2, 2);
    diff_label_ = Named(new QLabel(tr("Detect file differences using:")), "differencesLabel");
    diff_ = MakeCheckCombo({tr("File size"), tr("Modification time"), tr("ETag")}, "differences");
    layout->addWidget(new QLabel(tr("Operating mode:")), 0, 0);
    layout->addWidget(mode_, 0, 1);
    layout->addWidget(skip_, 1, 0, 1, 2);
    layout->addWidget(timing, 2, 0, 1, 2);
    layout->addWidget(diff_label_, 3, 0);
    layout->addWidget(diff_, 3, 1);
    layout->setRowStretch(4, 1);

    KT_FileReqTransParamsCp* p = cp();
    // A mode above 3 is shown as the last entry, and ModeChanged below then writes 3 into the
    // record.
    mode_->setCurrentIndex(std::min<int>(p->op_mode(), 3));
    skip_->setCheckState(p->skip_tmsz() == 1   ? Qt::Checked
                         : p->skip_tmsz() >= 2 ? Qt::PartiallyChecked
                                               : Qt::Unchecked);
    // The record counts timings from 1 and keeps 0 for none, while the page counts from 0 with -1
    // for none. So 0 gives -1 and no radio is ticked, 3 gives 2, the weekly radio, and 9 is
    // clamped to 3, monthly.
    timing_ = std::clamp(static_cast<int>(p->mirror_tm()) - 1, -1, 3);
    if (timing_ >= 0) radios_[timing_]->setChecked(true);
    const Hms hms = SplitTimeOfDay(p->tm_def());
    time_->setTime(QTime(static_cast<int>(hms.hour), static_cast<int>(hms.minute),
                         static_cast<int>(hms.second)));
    // Must come before the day is selected, because it clears and refills the day list and puts it
    // on its first entry.
    ModeChanged();
    const int day = DaySelection(timing_, p->dayspec());
    if (day >= 0 && day < day_->count()) day_->setCurrentIndex(day);
    // One bit per entry in list order: a stored 5 ticks file size (1) and ETag (4) but not
    // modification time (2).
    for (int i = 0; i < 3; ++i) SetItemChecked(diff_, i, p->mirror_cmp() & (1U << i));
    // The request status can lock the mode, while the other controls here do not depend on the
    // status.
    mode_->setEnabled(OpensOnFixedPage(status()));

    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
    connect(radios, &QButtonGroup::idClicked, this, [this](int id) { TimingChosen(id); });
}

// Called for user clicks only; code that ticks a radio itself has to set timing_ too, as
// ModeChanged does.
void CTransParCpOpMode::TimingChosen(int timing) {
    timing_ = timing;
    TimingLabels();
}

// Applies the selected mode to the controls, the record and the main page. It writes the mode
// without waiting for OK, so the sheet has to work on its own copy of the record for Cancel to
// have no effect.
void CTransParCpOpMode::ModeChanged() {
    // With no current entry the index is -1, which would become 255 in the unsigned byte, so it is
    // raised to 0, the normal copy.
    const auto mode = static_cast<std::uint8_t>(std::max(mode_->currentIndex(), 0));
    const bool mirror = IsMirrorMode(mode);
    time_->setEnabled(mirror);
    for (QRadioButton* radio : radios_) radio->setEnabled(mirror);
    // A mirror mode needs a timing, so a request without one gets Wait. Going back to a non-mirror
    // mode keeps the timing chosen.
    if (mirror && timing_ < 0) {
        timing_ = kTimingWait;
        radios_[timing_]->setChecked(true);
    }
    TimingLabels();
    // Has to precede the loop below, since DelSrcRule reads the mode from the record and not from
    // this combo.
    cp()->set_op_mode(mode);
    diff_->setVisible(mirror);
    diff_label_->setVisible(mirror);
    // The main page follows the mode at once (delete source is off in the mirror modes).
    if (CTransPar* owner = trans_par()) {
        // The page is found by type, so its position in the sheet does not matter, and a sheet
        // without a main page is simply passed over.
        for (int i = 0; i < owner->GetPageCount(); ++i)
            if (auto* main = qobject_cast<CTransParCpMain*>(owner->GetPage(i))) main->DelSrcRule();
    }
}

// Rebuilds the day list and the labels for the current mode and timing. Every call puts the day
// back on the first entry, so a day picked earlier is lost when the mode or timing changes.
void CTransParCpOpMode::TimingLabels() {
    const bool mirror = IsMirrorMode(static_cast<std::uint8_t>(std::max(mode_->currentIndex(), 0)));
    const bool with_day = mirror && (timing_ == kTimingWeekly || timing_ == kTimingMonthly);
    day_->setVisible(with_day);
    day_->clear();
    label_before_day_->clear();
    label_after_day_->clear();
    label_time_->clear();
    for (const std::string& entry : DayEntries(timing_))
        day_->addItem(QString::fromStdString(entry));
    if (day_->count() > 0) day_->setCurrentIndex(0);
    switch (timing_) {
        case kTimingWeekly:
            label_before_day_->setText(tr("each"));
            label_time_->setText(tr("at"));
            break;
        case kTimingMonthly:
            label_before_day_->setText(tr("on the"));
            label_after_day_->setText(tr("day of the month"));
            label_time_->setText(tr("at"));
            break;
        case kTimingDaily:
            label_time_->setText(tr("at"));
            break;
        default:
            // Reached for Wait and for no timing at all. The time edit then holds a delay between
            // runs instead of a time of day.
            label_time_->setText(tr("after each run"));
            break;
    }
}

// Reverses the conversions of OnInitDialog. The timing, time and day are stored for the non-mirror
// modes as well, although their controls are disabled or hidden there.
void CTransParCpOpMode::Store() {
    KT_FileReqTransParamsCp* p = cp();
    p->set_op_mode(static_cast<std::uint8_t>(std::max(mode_->currentIndex(), 0)));
    const Qt::CheckState skip = skip_->checkState();
    p->set_skip_tmsz(skip == Qt::Checked ? 1 : skip == Qt::PartiallyChecked ? 2 : 0);
    // Back to counting from 1: no timing (-1) is stored as 0 and monthly (3) as 4.
    p->set_mirror_tm(static_cast<std::uint8_t>(timing_ + 1));
    const QTime time = time_->time();
    p->set_tm_def(TimeOfDay(static_cast<unsigned>(time.hour()),
                            static_cast<unsigned>(time.minute()),
                            static_cast<unsigned>(time.second())));
    // The day index is -1 when the list is empty, so DaySpec is given the timing as well to tell
    // what the index refers to.
    p->set_dayspec(DaySpec(timing_, day_->currentIndex()));
    unsigned bits = 0;
    // Gathers the ticked entries as bits: modification time and ETag together give 2 + 4 = 6.
    for (int i = 0; i < 3; ++i)
        if (ItemChecked(diff_, i)) bits |= 1U << i;
    p->set_mirror_cmp(static_cast<std::uint8_t>(bits));
}

}  // namespace tarvex
