/*
 * Assembles the local data source's sheet from six pages over one cloned node and implements the
 * options page among them. That page reads through Record(), which chooses between the node's
 * record and that of a private default node, but writes to the node alone. Its controls come from
 * OnInitDialog, which must therefore run before Load or Save.
 */
#include "transfer/client/dsprop/ui/ds_prop_std.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/dsprop/ui/ds_prop_main.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"

namespace tarvex {

namespace {

// Null for a node that is not a local data source; otherwise a pointer into the node's parameters,
// which the node still owns.
KT_FileManStdOpts* StdOptsOf(KT_DsTreeNode* node) {
    auto* local = dynamic_cast<KT_DsTreeNodeStd*>(node);
    return local ? &local->params_std().opts_std() : nullptr;
}

}  // namespace

// ---- CDsPropStdMain ----------------------------------------------------------------------------

CDsPropStdMain::CDsPropStdMain(KT_DsTreeNode* node, const KT_DsTree* tree)
    : CDsPropPage(0, node, nullptr, tree, QStringLiteral("Advanced")),
      defaults_(std::make_unique<KT_DsTreeNodeStd>()) {}

// Defined here because the header only forward-declares KT_DsTreeNodeStd, and unique_ptr needs the
// complete type to delete it.
CDsPropStdMain::~CDsPropStdMain() = default;

// The middle argument, the supplying group's record, is null since a local source has no group.
// The last comes from defaults_, a freshly constructed node that this page never writes to, so it
// keeps its initial values.
KT_FileManStdOpts* CDsPropStdMain::Record() const {
    return RecordOf<KT_FileManStdOpts>(StdOptsOf(node()), nullptr, StdOptsOf(defaults_.get()));
}

void CDsPropStdMain::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#main"));
    auto* page = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Number of threads used:"),
                 MakeNumberEdit(kIdcThreads, DsFieldRange{.min = 1, .max = 20}));
    page->addLayout(form);
    recycle_ = new QCheckBox(QStringLiteral("Use Recycle Bin when deleting files"), this);
    SetControlName(recycle_, kIdcRecycle);
    preserve_tm_ = new QCheckBox(QStringLiteral("Preserve file update times"), this);
    SetControlName(preserve_tm_, kIdcPreserveTm);
    resume_ = new QCheckBox(QStringLiteral("Resume transfers"), this);
    SetControlName(resume_, kIdcResume);
    page->addWidget(recycle_);
    page->addWidget(preserve_tm_);
    page->addWidget(resume_);
    page->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(MakeResetButton());
    page->addLayout(bottom);
    CDsPropPage::OnInitDialog();
}

void CDsPropStdMain::Load() {
    // Without a record the controls stay as they are, yet the base Load still runs.
    if (const KT_FileManStdOpts* opts = Record()) {
        SetNumber(kIdcThreads, opts->ngrells());
        recycle_->setChecked(opts->recycle());
        preserve_tm_->setChecked(opts->preserve_tm());
        resume_->setChecked(opts->can_resume_put());
    }
    CDsPropPage::Load();
}

void CDsPropStdMain::Save() {
    CDsPropPage::Save();
    // Always into the edited node, also after the defaults were loaded.
    KT_FileManStdOpts* opts = StdOptsOf(node());
    // A node of another type has nowhere to store these options; the base Save has already run by
    // then.
    if (opts == nullptr) return;
    // Values within the field's range of 1 to 20 pass through the cast unchanged.
    opts->set_ngrells(static_cast<std::uint32_t>(NumberOf(kIdcThreads)));
    opts->set_recycle(recycle_->isChecked());
    opts->set_preserve_tm(preserve_tm_->isChecked());
    opts->set_can_resume_put(resume_->isChecked());
}

// ---- CDsPropStd ---------------------------------------------------------------------------------

CDsPropStd::CDsPropStd(const DsSheetArgs& args) : CDsPropOwned(args.clone, kStdSheet, args.parent) {
    KT_DsTreeNode* node = args.clone;
    // Local data sources belong to no group: no page has a supplying group.
    Add<CDsPropMain>(CDsPropMain::Kind::Local, args.editable, node, nullptr, args.tree);
    Add<CDsPropLayout>(node, nullptr, args.tree);
    // Takes no group argument, unlike its neighbours, because its constructor passes the null
    // itself.
    Add<CDsPropStdMain>(node, args.tree);
    Add<CDsPropTransRules>(node, nullptr, args.tree);
    Add<CDsPropTransConvName>(node, nullptr, args.tree);
    Add<CDsPropAMode>(true, node, nullptr, args.tree);
}

}  // namespace tarvex
