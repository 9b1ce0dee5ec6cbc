/*
 * Implements the option pages that several sheets share, each a form over part of one option
 * record. OnInitDialog builds the controls, Load copies the record into them and then calls the
 * base class, and Save calls the base class first and then writes the record. The record is looked
 * up anew on each Load and Save, through Opts, NetOpts or Record, because it may be the node's
 * own, the parent group's or the page's set of defaults. When there is no fitting record, Load
 * leaves the controls as they are and Save writes nothing to it. OnInitDialog must come first,
 * since the other two use the controls it creates.
 */
#include "transfer/client/dsprop/ui/ds_prop_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdint>
#include <limits>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_dst_rules.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace {

// Gives null both for a null record and for one that is not a network record, so callers need a
// single test.
KT_FileManNetOpts* AsNet(KT_FileManOpts* opts) {
    return dynamic_cast<KT_FileManNetOpts*>(opts);
}

// The ASCII record inside an option record: the local record's own, a network record's session
// options.
KT_AModeOpts* AModeOf(KT_FileManOpts* opts) {
    return opts ? opts->ascii() : nullptr;
}

QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// File sizes in bytes, used for both overwrite rules; the upper end is the largest value a signed
// 64-bit number holds.
constexpr DsFieldRange kSizeRange{.min = 0, .max = std::numeric_limits<std::int64_t>::max()};

}  // namespace

// ---- CDsPropOptsPage ---------------------------------------------------------------------------

CDsPropOptsPage::CDsPropOptsPage(std::uint16_t group_bit, KT_DsTreeNode* node,
                                 const KT_DsTreeNode* tree_node, const KT_DsTree* tree,
                                 const QString& caption)
    : CDsPropPage(group_bit, node, tree_node, tree, caption), defaults_(DefaultOptsOf(node)) {}

// Defined here and not in the header, where KT_FileManOpts is only forward-declared: unique_ptr
// needs the complete type to delete the defaults.
CDsPropOptsPage::~CDsPropOptsPage() = default;

// Offers RecordOf three candidates: the node's record, the parent group's and the page's defaults.
// The group's record is dropped if its net() is null, so a node never gets options from a group
// without network options. A missing node or group simply counts as a null candidate.
KT_FileManOpts* CDsPropOptsPage::Opts() const {
    KT_FileManOpts* parent = parent_grp() ? parent_grp()->opts() : nullptr;
    if (parent != nullptr && !parent->net()) parent = nullptr;
    return RecordOf<KT_FileManOpts>(node() ? node()->opts() : nullptr, parent, defaults_.get());
}

KT_FileManNetOpts* CDsPropOptsPage::NetOpts() const {
    return AsNet(Opts());
}

// Installs the page's top-level layout, so a page calls it once, after filling the body. The
// stretch keeps the body at the top and pushes the inherit box and the reset button to the bottom
// edge.
void CDsPropOptsPage::Finish(QLayout* body, const QString& reset_label) {
    auto* page = new QVBoxLayout(this);
    page->addLayout(body);
    page->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeInheritBox(), 1);
    bottom->addWidget(MakeResetButton(reset_label));
    page->addLayout(bottom);
}

// ---- CDsPropAMode ------------------------------------------------------------------------------

CDsPropAMode::CDsPropAMode(bool compare, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                           const KT_DsTree* tree)
    : CDsPropPage(KT_OPT_ASCII, node, tree_node, tree,
                  compare ? QStringLiteral("ASCII Mode") : QStringLiteral("Transfers::ASCII Mode")),
      compare_(compare),
      defaults_(DefaultOptsOf(node)) {}

// Out of line for the same reason as in CDsPropOptsPage: the defaults are held by a unique_ptr to
// a type the header leaves incomplete.
CDsPropAMode::~CDsPropAMode() = default;

// Makes the same choice as CDsPropOptsPage::Opts, but on the ASCII part of each record. This page
// does not derive from that class, so it repeats the test that a group counts only with a network
// record. AModeOf passes null through, which makes missing options a null candidate.
KT_AModeOpts* CDsPropAMode::Record() const {
    KT_FileManOpts* parent = parent_grp() ? parent_grp()->opts() : nullptr;
    KT_AModeOpts* parent_amode = parent && parent->net() ? AModeOf(parent) : nullptr;
    return RecordOf<KT_AModeOpts>(node() ? AModeOf(node()->opts()) : nullptr, parent_amode,
                                  AModeOf(defaults_.get()));
}

void CDsPropAMode::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\dspropamode.htm"));
    auto* page = new QVBoxLayout(this);
    page->addWidget(Note(compare_ ? QStringLiteral("Use ASCII comparison mode for the following "
                                                   "file extensions (comma separated):")
                                  : QStringLiteral("Use ASCII transfer mode for the following "
                                                   "file extensions (comma separated):"),
                         this));
    exts_ = new QLineEdit(this);
    SetControlName(exts_, kIdcExts);
    page->addWidget(exts_);
    // The warning is about restarting transfers, so the comparison variant leaves it out.
    if (!compare_) {
        page->addWidget(Note(QStringLiteral("Warning: Broaken ASCII transfers cannot be restarted "
                                            "at the end position."),
                             this));
    }
    // The same bottom row that Finish builds; it is written out because Finish belongs to
    // CDsPropOptsPage.
    page->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeInheritBox(), 1);
    bottom->addWidget(MakeResetButton());
    page->addLayout(bottom);
    CDsPropPage::OnInitDialog();
}

void CDsPropAMode::Load() {
    if (const KT_AModeOpts* record = Record()) exts_->setText(ToQString(record->amode_exts()));
    CDsPropPage::Load();
}

void CDsPropAMode::Save() {
    CDsPropPage::Save();
    if (KT_AModeOpts* record = Record()) record->set_amode_exts(ToKtString(exts_->text()));
}

// ---- CDsPropConn -------------------------------------------------------------------------------

CDsPropConn::CDsPropConn(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropOptsPage(KT_OPT_CONNECTIONS, node, tree_node, tree, QStringLiteral("Connections")) {}

// Reads the number now in the field, not the one in the record, so the limits that depend on it
// follow unsaved edits.
std::int64_t CDsPropConn::Total() const {
    return NumberOf(kIdcTotal);
}

void CDsPropConn::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\dspropconn.htm"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Total number of connections used by this data source:"),
                 MakeNumberEdit(kIdcTotal, DsFieldRange{.min = 1, .max = 50}));
    // The range is passed as a function because its upper end depends on the total field. At least
    // one connection is left unreserved: with a total of 4 the range is 0 to 3, and with a total
    // of 1 only 0 is valid.
    form->addRow(QStringLiteral("Number of connections reserved for browsing:"),
                 MakeNumberEdit(kIdcReserved,
                                [this] { return DsFieldRange{.min = 0, .max = Total() - 1}; }));
    // Unlike the reserved number, this one may equal the total: with a total of 4, from 0 to 4
    // sessions can be logged in at the start.
    form->addRow(
        QStringLiteral("Number of initially logged in sessions:"),
        MakeNumberEdit(kIdcInitial, [this] { return DsFieldRange{.min = 0, .max = Total()}; }));
    form->addRow(QStringLiteral("Number of cached scan requests (0 = unlimited):"),
                 MakeNumberEdit(kIdcScanCache, DsFieldRange{.min = 0, .max = 32767}));
    Finish(form);
    CDsPropPage::OnInitDialog();
}

// The fields are filled only from a network record; with any other record they keep what they
// show.
void CDsPropConn::Load() {
    if (const KT_FileManNetOpts* opts = NetOpts()) {
        SetNumber(kIdcTotal, opts->ngrells());
        SetNumber(kIdcReserved, opts->ngrells_rsrv());
        SetNumber(kIdcInitial, opts->ngrells_conn());
        SetNumber(kIdcScanCache, opts->scan_cache());
    }
    CDsPropPage::Load();
}

void CDsPropConn::Save() {
    CDsPropPage::Save();
    // Looked up after the base class has saved, so the numbers go to the record that is in view
    // from then on.
    KT_FileManNetOpts* opts = NetOpts();
    if (opts == nullptr) return;
    // The total first: the other two are held below it.
    opts->set_ngrells(static_cast<std::uint32_t>(NumberOf(kIdcTotal)));
    opts->set_ngrells_rsrv(static_cast<std::uint32_t>(NumberOf(kIdcReserved)));
    opts->set_ngrells_conn(static_cast<std::uint32_t>(NumberOf(kIdcInitial)));
    opts->set_scan_cache(static_cast<std::uint32_t>(NumberOf(kIdcScanCache)));
}

// ---- CDsPropTrans ------------------------------------------------------------------------------

CDsPropTrans::CDsPropTrans(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                           const KT_DsTree* tree)
    : CDsPropOptsPage(KT_OPT_TRANSFERS, node, tree_node, tree, QStringLiteral("Transfers")) {}

void CDsPropTrans::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\dsproptrans.htm"));
    auto* body = new QVBoxLayout;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Minimum part size (Kb, 0 = disabled):"),
                 MakeNumberEdit(kIdcMinPart, DsFieldRange{.min = 0, .max = 32767}));
    body->addLayout(form);
    resume_get_ = new QCheckBox(QStringLiteral("Resume downloads"), this);
    SetControlName(resume_get_, kIdcResumeGet);
    resume_put_ = new QCheckBox(QStringLiteral("Resume uploads"), this);
    SetControlName(resume_put_, kIdcResumePut);
    body->addWidget(resume_get_);
    body->addWidget(resume_put_);
    body->addWidget(Note(QStringLiteral("Please note that some servers do not implement the "
                                        "resumption of interrupted transfers properly (take extra "
                                        "care by uploads)."),
                         this));
    Finish(body);
    CDsPropPage::OnInitDialog();
}

void CDsPropTrans::Load() {
    if (const KT_FileManNetOpts* opts = NetOpts()) {
        SetNumber(kIdcMinPart, opts->min_frag_size() / 1024);
        resume_get_->setChecked(opts->can_resume_get());
        resume_put_->setChecked(opts->can_resume_put());
    }
    CDsPropPage::Load();
}

void CDsPropTrans::Save() {
    CDsPropPage::Save();
    KT_FileManNetOpts* opts = NetOpts();
    if (opts == nullptr) return;
    opts->set_min_frag_size(static_cast<std::uint32_t>(NumberOf(kIdcMinPart)));
    opts->set_can_resume_get(resume_get_->isChecked());
    opts->set_can_resume_put(resume_put_->isChecked());
}

// ---- CDsPropTransConvName ----------------------------------------------------------------------

CDsPropTransConvName::CDsPropTransConvName(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                                           const KT_DsTree* tree)
    : CDsPropOptsPage(KT_OPT_NAME_CONV, node, tree_node, tree,
                      QStringLiteral("Transfers::Name Conversions")) {}

// The position in the list is the stored value: labels, kIdcCmds and the button group ids share
// one order, so 0 is no conversion and 4 capitalises words. A new conversion has to be added at
// the same place in all of them, and the loop count raised.
void CDsPropTransConvName::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\nameconv.htm"));
    auto* body = new QVBoxLayout;
    cmd_ = new QButtonGroup(this);
    const QString labels[] = {QStringLiteral("No conversion"), QStringLiteral("Replace:"),
                              QStringLiteral("To lowercase"), QStringLiteral("To uppercase"),
                              QStringLiteral("First letter in each word to uppercase")};
    // Both edits are created before the loop because the row of button 1 takes them in.
    search_ = new QLineEdit(this);
    SetControlName(search_, kIdcSearch);
    replace_ = new QLineEdit(this);
    SetControlName(replace_, kIdcReplace);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(labels[i], this);
        SetControlName(button, kIdcCmds[static_cast<std::size_t>(i)]);
        cmd_->addButton(button, i);
        // Only "Replace:" shares its row with other controls; the other buttons go straight into
        // the body.
        if (i != 1) {
            body->addWidget(button);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addWidget(search_, 1);
        row->addWidget(new QLabel(QStringLiteral("with:"), this));
        row->addWidget(replace_, 1);
        body->addLayout(row);
    }
    Finish(body);
    CDsPropPage::OnInitDialog();
}

void CDsPropTransConvName::Load() {
    if (const KT_FileManOpts* opts = Opts()) {
        const KT_DstFileNameMan& names = opts->dfnm();
        // The group returns null for an id it does not have. A stored value of 7, say, then
        // selects button 0, "No conversion", so that one button is always checked after loading.
        QAbstractButton* button = cmd_->button(names.cmd());
        (button ? button : cmd_->button(0))->setChecked(true);
        search_->setText(ToQString(names.ren_srch()));
        replace_->setText(ToQString(names.ren_repl()));
    }
    CDsPropPage::Load();
}

void CDsPropTransConvName::Save() {
    CDsPropPage::Save();
    KT_FileManOpts* opts = Opts();
    if (opts == nullptr) return;
    KT_DstFileNameMan& names = opts->dfnm();
    // checkedId() is -1 when no button is checked, and max turns that into 0, "No conversion",
    // before the cast to an unsigned byte could make it 255.
    names.set_cmd(static_cast<std::uint8_t>(std::max(0, cmd_->checkedId())));
    // Both texts are stored whichever conversion is chosen, so they are still there when the user
    // returns to "Replace:".
    names.set_ren_srch(ToKtString(search_->text()));
    names.set_ren_repl(ToKtString(replace_->text()));
}

// ---- CDsPropTransRules -------------------------------------------------------------------------

CDsPropTransRules::CDsPropTransRules(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                                     const KT_DsTree* tree)
    : CDsPropOptsPage(KT_OPT_RULES, node, tree_node, tree,
                      QStringLiteral("Transfers::Overwrite Rules")) {}

// A size field is open only while its combo box stands on one of the real conditions; index 0 is
// "-----", no size condition. The pointers are tested because they are null until MakeRule has
// run. A control the base class has disabled stays disabled.
bool CDsPropTransRules::IsControlEnabled(std::string_view id) const {
    if (!CDsPropPage::IsControlEnabled(id)) return false;
    if (id == kIdcOvrSz) return ovrwrt_.sz_type && ovrwrt_.sz_type->currentIndex() > 0;
    if (id == kIdcSkipSz) return skip_.sz_type && skip_.sz_type->currentIndex() > 0;
    return true;
}

// Builds one group box and records its controls in the rule, which LoadRule, SaveRule and
// IsControlEnabled then read. It runs once for each of the two rules, with different ids so that
// their controls can be told apart.
QLayout* CDsPropTransRules::MakeRule(Rule& rule, const QString& title, std::string_view types_id,
                                     std::string_view sz_type_id, std::string_view sz_id) {
    auto* box = new QGroupBox(title, this);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(new QLabel(
        QStringLiteral("Comma-separated list of file types (e.g. \".tmp, *dummy*\"):"), box));
    rule.types = new QLineEdit(box);
    SetControlName(rule.types, types_id);
    inner->addWidget(rule.types);
    rule.sz_type = new QComboBox(box);
    SetControlName(rule.sz_type, sz_type_id);
    // The item index is stored directly as the size type, so the order must match the stored
    // values. Index 1, for example, is "Or the file size is smaller than".
    rule.sz_type->addItems({QStringLiteral("-----"),
                            QStringLiteral("Or the file size is smaller than"),
                            QStringLiteral("And the file size is smaller than"),
                            QStringLiteral("Or the file size is larger than"),
                            QStringLiteral("And the file size is larger than")});
    // The number field is reached by its id and not by a pointer, so the rule keeps the id for
    // SetNumber and NumberOf.
    rule.sz_id = sz_id;
    QLineEdit* size = MakeNumberEdit(sz_id, kSizeRange);
    auto* row = new QHBoxLayout;
    row->addWidget(rule.sz_type);
    row->addWidget(size, 1);
    row->addWidget(new QLabel(QStringLiteral("bytes"), box));
    inner->addLayout(row);
    // Choosing or clearing a size condition has to open or close the size field at once.
    connect(rule.sz_type, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // The caller adds the result with addLayout, so the box is wrapped in a layout of its own.
    auto* holder = new QVBoxLayout;
    holder->addWidget(box);
    return holder;
}

void CDsPropTransRules::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\ovrwrtrules.htm"));
    auto* body = new QVBoxLayout;
    body->addLayout(MakeRule(ovrwrt_,
                             QStringLiteral("Always overwrite the following files (don't prompt):"),
                             kIdcOvrTypes, kIdcOvrSzType, kIdcOvrSz));
    body->addLayout(MakeRule(skip_,
                             QStringLiteral("Always skip the following files (don't prompt):"),
                             kIdcSkipTypes, kIdcSkipSzType, kIdcSkipSz));
    // The button is labelled "Clear" here in place of the default "Reset to Defaults".
    Finish(body, QStringLiteral("Clear"));
    CDsPropPage::OnInitDialog();
}

void CDsPropTransRules::LoadRule(const Rule& rule, const KT_DstFileRules& rules) {
    rule.types->setText(ToQString(rules.file_types()));
    // Keeps setCurrentIndex from triggering UpdateControls while the rule is only half loaded.
    const QSignalBlocker block(rule.sz_type);
    // A stored type above KT_DST_SZ_AND_ABOVE has no item to show and falls back to "-----".
    rule.sz_type->setCurrentIndex(rules.sz_type() <= KT_DST_SZ_AND_ABOVE ? rules.sz_type() : 0);
    SetNumber(rule.sz_id, rules.sz());
}

// Builds a new rule from the controls without touching the record. The size is kept even when the
// type is "-----", and a combo box without a selection, index -1, is saved as type 0.
KT_DstFileRules CDsPropTransRules::SaveRule(const Rule& rule) const {
    KT_DstFileRules rules;
    rules.set_file_types(ToKtString(rule.types->text()));
    rules.set_sz_type(static_cast<std::uint8_t>(std::max(0, rule.sz_type->currentIndex())));
    rules.set_sz(NumberOf(rule.sz_id));
    return rules;
}

void CDsPropTransRules::Load() {
    if (const KT_FileManOpts* opts = Opts()) {
        LoadRule(ovrwrt_, opts->dfnm().rules_ovrwrt());
        LoadRule(skip_, opts->dfnm().rules_skip());
    }
    CDsPropPage::Load();
}

// Each rule is replaced as a whole, so a field left empty also clears what was stored.
void CDsPropTransRules::Save() {
    CDsPropPage::Save();
    KT_FileManOpts* opts = Opts();
    if (opts == nullptr) return;
    opts->dfnm().set_rules_ovrwrt(SaveRule(ovrwrt_));
    opts->dfnm().set_rules_skip(SaveRule(skip_));
}

}  // namespace tarvex
