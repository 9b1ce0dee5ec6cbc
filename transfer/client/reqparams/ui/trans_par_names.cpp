/*
 * Edits how destination file names are converted and which existing files are overwritten or
 * skipped without a prompt, both held in a KT_DstFileNameMan. One base page builds the conversion
 * choices; the advanced page uses it with first_ 0 and the rename page with first_ 1, which drops
 * "No conversion" and shifts the button indexes by one. OnInitDialog must run before Check and
 * Store, since it creates the widgets they read. With a null names_ the pages still appear, but
 * nothing is loaded from or stored to it.
 */
#include "transfer/client/reqparams/ui/trans_par_names.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

// ---- name conversion

CTransParConvNameBase::CTransParConvNameBase(int dialog, const QString& caption,
                                             KT_FileReqTransParams* params, KT_REQ_STAT status,
                                             KT_DstFileNameMan* names, std::uint8_t first)
    : CTransParPage(caption, params, status), dialog_(dialog), names_(names), first_(first) {}

void CTransParConvNameBase::OnInitDialog() {
    // The layout is installed before the early return because CTransParRenMain fetches it with
    // layout() and inserts its own boxes, also for dialog 200.
    auto* layout = new QVBoxLayout(this);
    // The rename sheet's main page (200) has no conversion of its own.
    if (dialog_ == 200) return;
    auto* group = new QGroupBox(tr("Conversion type"));
    auto* grid = new QGridLayout(group);
    radios_ = new QButtonGroup(this);
    QStringList texts;
    // Button index plus first_ gives the conversion command. "Replace:" has index 1 when first_ is
    // 0 and index 0 when first_ is 1, so the sum is 1 both times. New entries must keep this
    // order.
    if (first_ == 0) texts << tr("No conversion");
    texts << tr("Replace:") << tr("To lowercase") << tr("To uppercase")
          << tr("First letter in each word to uppercase");
    int row = 0;
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i]);
        if (i == 0) Named(radio, "firstConversion");
        radios_->addButton(radio, i);
        grid->addWidget(radio, row++, 0);
        // Only the replace row gets text fields. row has already moved on, hence row - 1: with
        // first_ 0 the radio sits in grid row 1, row is 2, and the fields go to row 1.
        if (i + first_ != KT_DST_REN_REPLACE) continue;
        search_ = Named(new QLineEdit, "search");
        replace_ = Named(new QLineEdit, "replace");
        grid->addWidget(search_, row - 1, 1);
        grid->addWidget(new QLabel(tr("with:")), row - 1, 2);
        grid->addWidget(replace_, row - 1, 3);
    }
    layout->addWidget(group);
    layout->addStretch();
    if (!names_) return;
    const int index = ConvIndex(names_->cmd(), first_);
    // button() returns null for an index that has no radio, in which case none is checked.
    if (QAbstractButton* radio = radios_->button(index)) radio->setChecked(true);
    search_->setText(ToQString(names_->ren_srch()));
    replace_->setText(ToQString(names_->ren_repl()));
}

// Dialog 200 has no radios and passes at once. Both texts are required only for the replace
// conversion; with another one chosen they may be empty.
bool CTransParConvNameBase::Check() {
    if (!radios_ || !ConvIsReplace(radios_->checkedId(), first_)) return true;
    return CheckNotEmpty(search_) && CheckNotEmpty(replace_);
}

// The radios_ test also covers search_ and replace_, which are null for dialog 200 as well. The
// texts are saved whichever conversion is chosen.
void CTransParConvNameBase::Store() {
    if (!names_ || !radios_) return;
    // checkedId() is -1 when no radio is checked; the lower bound turns that into index 0, the
    // first row.
    names_->set_cmd(ConvCommand(std::max(radios_->checkedId(), 0), first_));
    names_->set_ren_srch(ToKtString(search_->text()));
    names_->set_ren_repl(ToKtString(replace_->text()));
}

CTransParConvName::CTransParConvName(KT_FileReqTransParams* params, KT_REQ_STAT status,
                                     KT_DstFileNameMan* names)
    : CTransParConvNameBase(183, tr("Advanced::Name Conversions"), params, status, names, 0) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageConvName));
}

void CTransParConvName::OnInitDialog() {
    SetTopic(QStringLiteral("html\\nameconv.htm"));
    CTransParConvNameBase::OnInitDialog();
}

// ---- rename and convert-names main page

CTransParRenMain::CTransParRenMain(int dialog, KT_FileReqTransParams* params, KT_REQ_STAT status,
                                   KT_DstFileNameMan* names)
    : CTransParConvNameBase(dialog, dialog == 184 ? tr("Main") : tr("Advanced"), params, status,
                            names, 1) {}

void CTransParRenMain::OnInitDialog() {
    SetTopicFromSheet("#convname");
    CTransParConvNameBase::OnInitDialog();
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (dialog_ == 200) {
        forced_ = Named(new CTriStateBox(tr("&Forced execution (don't prompt):")), "forced");
        forced_->setCheckState(TriState(params()->forced_exec()));
        box->insertWidget(0, forced_);
    }
    no_hist_ = Named(new QCheckBox(tr("Don't move to History upon completion:")), "noHistory");
    no_hist_->setChecked(params()->no_hist());
    // For dialog 200 the layout holds only the forced box at 0, so this one goes to 1. Otherwise
    // it holds the group at 0 and the stretch at 1; count() - 1 is 1, which places the box between
    // them.
    box->insertWidget(dialog_ == 200 ? 1 : box->count() - 1, no_hist_);
    if (dialog_ == 200) box->addStretch();
}

// forced_ exists only for dialog 200, so the other form leaves the record's forced-execution value
// alone. For dialog 200 the base Store returns without touching the names.
void CTransParRenMain::Store() {
    if (forced_) params()->set_forced_exec(static_cast<KT_FEXEC_TYPE>(OnOffValue(forced_)));
    params()->set_no_hist(no_hist_->isChecked());
    CTransParConvNameBase::Store();
}

// ---- overwrite rules

CTransParRules::CTransParRules(KT_FileReqTransParams* params, KT_REQ_STAT status,
                               KT_DstFileNameMan* names)
    : CTransParPage(tr("Advanced::Overwrite Rules"), params, status), names_(names) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageRules));
}

void CTransParRules::AddRule(Rule& rule, const QString& title, const char* types_name,
                             const char* rule_name, const char* size_name) {
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("Comma-separated list of file types (e.g. \".tmp, *dummy*\"):")),
                    0, 0, 1, 3);
    rule.types = Named(new QLineEdit, types_name);
    grid->addWidget(rule.types, 1, 0, 1, 3);
    rule.sz_type = Named(new QComboBox, rule_name);
    rule.sz_type->addItems({QStringLiteral("-----"), tr("Or the file size is smaller than"),
                            tr("And the file size is smaller than"),
                            tr("Or the file size is larger than"),
                            tr("And the file size is larger than")});
    rule.sz = DigitsEdit(size_name);
    grid->addWidget(rule.sz_type, 2, 0);
    grid->addWidget(rule.sz, 2, 1);
    grid->addWidget(new QLabel(tr("bytes")), 2, 2);
    layout()->addWidget(group);
    QComboBox* combo = rule.sz_type;
    QLineEdit* size = rule.sz;
    // Entry 0, "-----", means no size test, so the size field is usable from entry 1 on. The
    // lambda copies the two widget pointers and does not refer to the rule itself.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [combo, size] { size->setEnabled(combo->currentIndex() > 0); });
}

void CTransParRules::OnInitDialog() {
    SetTopic(QStringLiteral("html\\ovrwrtrules.htm"));
    // Has to be installed before the AddRule calls, which add their groups through layout().
    auto* layout = new QVBoxLayout(this);
    AddRule(ovrwrt_, tr("Always overwrite the following files (don't prompt):"), "overwriteTypes",
            "overwriteSizeRule", "overwriteSize");
    AddRule(skip_, tr("Always skip the following files (don't prompt):"), "skipTypes",
            "skipSizeRule", "skipSize");
    layout->addStretch();
    if (!names_) return;
    Load(ovrwrt_, names_->rules_ovrwrt());
    Load(skip_, names_->rules_skip());
}

void CTransParRules::Load(const Rule& rule, const KT_DstFileRules& values) {
    rule.types->setText(ToQString(values.file_types()));
    rule.sz->setText(QString::number(values.sz()));
    // The combo's five entries have indexes 0 to 4, so a stored 7 is shown as entry 4.
    rule.sz_type->setCurrentIndex(std::min<int>(values.sz_type(), 4));
    // Set directly because currentIndexChanged is not emitted when the stored entry is 0, the one
    // already current.
    rule.sz->setEnabled(rule.sz_type->currentIndex() > 0);
}

// Both sizes are tested even if their rule is "-----" and the field is disabled, since Store saves
// the number in either case.
bool CTransParRules::Check() {
    return CheckNumber(ovrwrt_.sz, kSizeRange) && CheckNumber(skip_.sz, kSizeRange);
}

// Starts from a copy of the old rules, so whatever the page does not edit, and a size that does
// not parse, keeps its previous value.
KT_DstFileRules CTransParRules::Stored(const Rule& rule, const KT_DstFileRules& old) {
    KT_DstFileRules values = old;
    values.set_file_types(ToKtString(rule.types->text()));
    if (const auto size = ParseField(rule.sz->text().toStdString(), kSizeRange))
        values.set_sz(static_cast<std::int64_t>(*size));
    values.set_sz_type(static_cast<std::uint8_t>(std::max(rule.sz_type->currentIndex(), 0)));
    return values;
}

void CTransParRules::Store() {
    if (!names_) return;
    names_->set_rules_ovrwrt(Stored(ovrwrt_, names_->rules_ovrwrt()));
    names_->set_rules_skip(Stored(skip_, names_->rules_skip()));
}

}  // namespace tarvex
