/*
 * Runs the property page that edits a layout record: the default panes, the pane layouts and the
 * data source opened in the same window. Load copies the record that Record() picks into the
 * controls and panes_, and Save writes them back, so OnInitDialog must have created the controls
 * before either runs. entries_ mirrors the open-with combo, shifted by one for its "<disabled>"
 * item, and Selected() translates between the two. The enabling rules, the pane rules and the
 * check in OnApply all depend on that translation.
 */
#include "transfer/client/dsprop/ui/ds_prop_layout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "transfer/client/dsprop/layout_rules.h"
#include "transfer/client/dsprop/ui/check_combo.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace {

// The pane-layout dialog of the services record (a copy: it may install another record).
std::function<bool(KT_PaneInfo& panes, QWidget* owner)> PaneDialogHook() {
    return ClientServices::Current().edit_pane_layouts;
}

QStringList PaneNames() {
    return {QStringLiteral("Tree"), QStringLiteral("List"), QStringLiteral("Connections"),
            QStringLiteral("Protocol Log"), QStringLiteral("Subrequests")};
}

}  // namespace

CDsPropLayout::CDsPropLayout(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                             const KT_DsTree* tree)
    : CDsPropPage(KT_OPT_LAYOUT, node, tree_node, tree, QStringLiteral("Data Source::Layout")) {}

// Points into the node's options, not at a copy, so setters called through it change the options
// directly. Null without a node or options.
KT_LayoutInfo* CDsPropLayout::Own() const {
    return node() && node()->opts() ? &node()->opts()->layout() : nullptr;
}

KT_LayoutInfo* CDsPropLayout::Parent() const {
    return parent_grp() && parent_grp()->opts() ? &parent_grp()->opts()->layout() : nullptr;
}

// Can be null, which Load and Save both check before using it.
KT_LayoutInfo* CDsPropLayout::Record() const {
    return RecordOf<KT_LayoutInfo>(Own(), Parent(), nullptr);
}

// Index 0 is "<disabled>" and -1 is no selection, and both give null; index 3 gives entries_[2].
// The pointer is into entries_, so it must not be kept across FillDataSources, which rebuilds the
// vector. The test of open_with_ allows calls before the dialog is built.
const CDsPropLayout::Entry* CDsPropLayout::Selected() const {
    const int index = open_with_ ? open_with_->currentIndex() : -1;
    if (index <= 0 || static_cast<std::size_t>(index) > entries_.size()) return nullptr;
    return &entries_[static_cast<std::size_t>(index - 1)];
}

bool CDsPropLayout::IsControlEnabled(std::string_view id) const {
    // Decided before the base class is asked, because the directory has its own inheritance rule:
    // with a data source selected it is locked only if the page inherits and the parent has a
    // non-empty path.
    if (id == kIdcPathDef) {
        if (Selected() == nullptr) return false;
        const KT_LayoutInfo* parent = Parent();
        return !(IsInheriting() && parent != nullptr && !parent->path_def().empty());
    }
    if (id == kIdcWindowLayout && !ClientServices::Current().edit_pane_layouts) return false;
    if (!CDsPropPage::IsControlEnabled(id)) return false;
    if (id == kIdcSecondPanes || id == kIdcSide || id == kIdcSecondLabel)
        return Selected() != nullptr;
    return true;
}

void CDsPropLayout::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\dsproplayout.htm"));
    auto* page = new QVBoxLayout(this);
    auto* panes_box = new QGroupBox(QStringLiteral("Default panes"), this);
    auto* panes_row = new QHBoxLayout(panes_box);
    default_panes_ = new CCheckCombo(PaneNames(), panes_box);
    SetControlName(default_panes_, kIdcPanes);
    auto* window_layout = new QPushButton(QStringLiteral("Window Layout"), panes_box);
    SetControlName(window_layout, kIdcWindowLayout);
    panes_row->addWidget(default_panes_, 1);
    panes_row->addWidget(window_layout);
    page->addWidget(panes_box);

    auto* with_box = new QGroupBox(QStringLiteral("Open in one window with:"), this);
    auto* form = new QFormLayout(with_box);
    open_with_ = new QComboBox(with_box);
    SetControlName(open_with_, kIdcOpenWith);
    form->addRow(open_with_);
    auto* second_label = new QLabel(QStringLiteral("Panes:"), with_box);
    SetControlName(second_label, kIdcSecondLabel);
    second_panes_ = new CCheckCombo(PaneNames(), with_box);
    SetControlName(second_panes_, kIdcSecondPanes);
    form->addRow(second_label, second_panes_);
    side_ = new QComboBox(with_box);
    side_->addItems({QStringLiteral("right pane"), QStringLiteral("left pane")});
    SetControlName(side_, kIdcSide);
    form->addRow(QStringLiteral("Position in the browse window:"), side_);
    path_def_ = new QLineEdit(with_box);
    SetControlName(path_def_, kIdcPathDef);
    form->addRow(QStringLiteral("Default directory:"), path_def_);
    page->addWidget(with_box);
    page->addStretch(1);
    page->addWidget(MakeInheritBox());

    connect(default_panes_, &CCheckCombo::checksChanged, this, [this] { ApplyDefaultPaneRule(); });
    connect(second_panes_, &CCheckCombo::checksChanged, this, [this] { ApplySecondPaneRule(); });
    connect(open_with_, &QComboBox::currentIndexChanged, this, [this] { OnOpenWithChanged(); });
    connect(window_layout, &QPushButton::clicked, this, [this] {
        // The dialog edits panes_ in place; the record gets the result only in Save.
        if (const auto dialog = PaneDialogHook(); dialog && dialog(panes_, this)) SetModified();
    });
    CDsPropPage::OnInitDialog();
}

// Both loops skip entries without an orig() node. The two filters must stay identical, or the
// combo index would no longer match entries_.
void CDsPropLayout::FillDataSources() {
    entries_.clear();
    KT_DsTreeInfo info;
    if (tree() != nullptr) {
        (void)tree()->get_info(info, KT_DS_NODE_NONE, KT_String(), nullptr, KT_DS_INFO_NO_INST,
                               KT_String());
    }
    for (const auto& entry : info.list()) {
        const KT_DsTreeNode* ds = entry->orig();
        if (ds == nullptr) continue;
        entries_.push_back({.id = ds->id(),
                            .type = ds->type(),
                            .path_def = ds->params() ? ds->params()->path_def() : KT_String()});
    }
    // Clearing and refilling moves the current index. Unblocked, that would run OnOpenWithChanged
    // with "<disabled>" current, applying the second-pane rule for no data source and clearing
    // chosen_.
    const QSignalBlocker block(open_with_);
    open_with_->clear();
    open_with_->addItem(QStringLiteral("<disabled>"));
    for (const auto& entry : info.list()) {
        if (entry->orig() != nullptr) open_with_->addItem(ToQString(entry->orig()->disp_name()));
    }
}

void CDsPropLayout::Load() {
    const KT_LayoutInfo* record = Record();
    if (record != nullptr) {
        panes_ = record->pane_info();
        const DsLayoutWord word = SplitDispInfo(record->disp_info());
        side_->setCurrentIndex(word.left ? 1 : 0);
        default_panes_->setCheckedBits(word.panes);
        second_panes_->setCheckedBits(word.second);
        const KT_LayoutInfo* parent = Parent();
        const KT_LayoutInfo* own = Own();
        // An inherited directory comes from the parent if it has one, otherwise from the node's
        // own path_def_parent. With an empty parent path and "/home" stored there, the field shows
        // "/home".
        if (IsInheriting() && parent != nullptr) {
            path_def_->setText(ToQString(!parent->path_def().empty()
                                             ? parent->path_def()
                                             : (own ? own->path_def_parent() : KT_String())));
        } else {
            path_def_->setText(ToQString(record->path_def()));
        }
        FillDataSources();
        // A stored id found at entries_[2] gives index 3. An id that is no longer listed gives -1,
        // which leaves the combo blank instead of showing "<disabled>".
        int index = 0;
        if (record->open_with().valid()) {
            index = -1;
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                if (entries_[i].id == record->open_with()) index = static_cast<int>(i) + 1;
            }
        }
        {
            // Blocked so that restoring the stored choice does not count as a new one, which would
            // reset the side and directory loaded above.
            const QSignalBlocker block(open_with_);
            open_with_->setCurrentIndex(index);
        }
        if (index >= 0) chosen_ = Selected() ? Selected()->id : KT_DsId();
    }
    CDsPropPage::Load();
    // The rules come after the combo is set, since the second one depends on the selected data
    // source.
    ApplyDefaultPaneRule();
    ApplySecondPaneRule();
}

void CDsPropLayout::Save() {
    CDsPropPage::Save();
    KT_LayoutInfo* record = Record();
    if (record == nullptr) return;
    (void)record->set_pane_info(panes_.list_pane());
    // Packs both pane masks and the side into the single value that Load splits; side index 1 is
    // the left pane.
    record->set_disp_info(
        JoinDispInfo({.panes = static_cast<std::uint8_t>(default_panes_->checkedBits()),
                      .second = static_cast<std::uint8_t>(second_panes_->checkedBits()),
                      .left = side_->currentIndex() == 1}));
    // While inheriting, the text goes to the node's own path_def_parent, the field Load falls back
    // on, and path_def is left untouched.
    if (IsInheriting()) {
        if (KT_LayoutInfo* own = Own()) own->set_path_def_parent(ToKtString(path_def_->text()));
    } else {
        record->set_path_def(ToKtString(path_def_->text()));
    }
    // Reset first, so that with nothing selected an empty id is stored.
    record->set_open_with(KT_DsId());
    if (const Entry* selected = Selected()) record->set_open_with(selected->id);
}

bool CDsPropLayout::OnApply() {
    if ((default_panes_->checkedBits() & kPaneAll) == 0) {
        ReportFieldError(kIdcPanes, this, QStringLiteral("Please select at least one pane."));
        return false;
    }
    // The second pane set counts only while a data source is selected. A failed check returns
    // before the base class applies anything.
    if (Selected() != nullptr && (second_panes_->checkedBits() & kPaneAll) == 0) {
        ReportFieldError(kIdcSecondPanes, this, QStringLiteral("Please select at least one pane."));
        return false;
    }
    return CDsPropPage::OnApply();
}

void CDsPropLayout::ApplyDefaultPaneRule() {
    const auto panes = static_cast<std::uint8_t>(default_panes_->checkedBits());
    default_panes_->setCheckedBits(WithLogConnections(panes));
}

// No selection is treated like a data source without the local capability.
void CDsPropLayout::ApplySecondPaneRule() {
    const Entry* selected = Selected();
    const auto panes = static_cast<std::uint8_t>(second_panes_->checkedBits());
    second_panes_->setCheckedBits(SecondPanes(
        panes, selected != nullptr && KT_Protocols::can(selected->type, KT_PROTO_CAP_LOCAL)));
    UpdateControls();
}

void CDsPropLayout::OnOpenWithChanged() {
    ApplySecondPaneRule();
    const Entry* selected = Selected();
    // Only a different data source resets the side to the right pane and loads its default
    // directory; choosing the same one again keeps the edits. Passing through "<disabled>" empties
    // chosen_, so returning to the former data source resets them too.
    if (selected != nullptr && !(selected->id == chosen_)) {
        side_->setCurrentIndex(0);
        path_def_->setText(ToQString(selected->path_def));
    }
    chosen_ = selected ? selected->id : KT_DsId();
    UpdateControls();
}

}  // namespace tarvex
