/*
 * Builds the copy form over a CpChoice owned by the caller and writes the user's answers back into
 * it. The constructor lays out both halves, fills them and settles the first selection before it
 * connects its handlers, so its own filling triggers none of them. Later, combo changes go through
 * SourceSelected and DestinationSelected, and typing in the source goes through SourceEdited,
 * which may rewrite the destination. The source entry is stored at each selection; the destination
 * entry and both paths reach the CpChoice only in OnOk.
 */
#include "transfer/client/cmd/ui/dlg_file_cp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_req_types.h"
#include "transfer/client/cmd/cmd_dlg_rules.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

CDlgFileCp::CDlgFileCp(const CDlgFileEnv& env, CpChoice& cp)
    : CDlgFileBase(env, tr("Tarvex: File Transfer"), 260, 162, Default::kAccept), cp_(cp) {
    AddGroup(tr("Source file"), 7, 6, 246, 58);
    src_edit_ = AddEdit(kPath, 16, 19, 205, 14);
    src_browse_ = AddBrowse(kBrowseSource, 228, 19);
    src_combo_ = AddCombo(kCombo, 15, 42, 172);
    src_props_ = AddButton(tr("Properties"), kProperties, 194, 42);
    AddGroup(tr("Destination file"), 7, 70, 246, 58);
    dst_edit_ = AddEdit(kPath2, 15, 84, 205, 14);
    dst_browse_ = AddBrowse(kBrowseDest, 228, 84);
    dst_combo_ = AddCombo(kDstCombo, 15, 106, 172);
    dst_props_ = AddButton(tr("Properties"), kDstProperties, 194, 106);
    AddOkCancel(138);
    QPushButton* options = AddRequestOptions(166, 138);

    src_edit_->setText(ToQString(cp_.src_path));
    dst_edit_->setText(ToQString(cp_.dst_path));
    // PlaceBrowse may widen an edit over its hidden button, so the laid-out geometry is saved
    // before the first selection can change it.
    src_rect_ = src_edit_->geometry();
    dst_rect_ = dst_edit_->geometry();
    Fill(src_combo_, cp_.src.info);
    Fill(dst_combo_, cp_.dst.info);
    // Must precede the folder test further down, which reads the cp_.src.sel stored here.
    SourceSelected();
    // The file operations open one file where it was fetched: no destination to choose.
    if (cp_.fop != KT_FILEOP_NONE) {
        dst_combo_->setEnabled(false);
        dst_props_->setEnabled(false);
    }
    // The update of a file (13) has no request options of its own.
    if (cp_.fop == KT_FILEOP_UPDATE_FILE) options->setEnabled(false);
    // A source that names a folder lets the destination follow it.
    if (const KT_FileManOpts* opts = DsEntryOpts(cp_.src.sel)) {
        // dst_fixed_ starts true and is replaced only when PathNamesFile gives an answer; without
        // one the destination stays fixed.
        if (const auto file = PathNamesFile(cp_.src_path, opts->man_path())) dst_fixed_ = *file;
    }
    // With dst_entry_ seeded, the previous and the next entry are the same in the call below: an
    // empty destination is worked out from that entry's own default folder, and a path given by
    // the command stays.
    dst_entry_ = Current(dst_combo_, cp_.dst.info);
    DestinationSelected(cp_.dst_path.empty());

    connect(src_combo_, &QComboBox::currentIndexChanged, this, [this] { SourceSelected(); });
    connect(dst_combo_, &QComboBox::currentIndexChanged, this,
            [this] { DestinationSelected(true); });
    connect(src_edit_, &QLineEdit::textChanged, this, [this] { SourceEdited(); });
    connect(dst_edit_, &QLineEdit::textChanged, this, [this] { dst_fixed_ = true; });
    connect(src_props_, &QPushButton::clicked, this,
            [this] { OpenProperties(Current(src_combo_, cp_.src.info)); });
    connect(dst_props_, &QPushButton::clicked, this,
            [this] { OpenProperties(Current(dst_combo_, cp_.dst.info)); });
    connect(options, &QPushButton::clicked, this, [this] { RequestOptionsClicked(); });
    connect(src_browse_, &QToolButton::clicked, this, [this] {
        if (BrowseFile(src_edit_, false)) dst_fixed_ = true;
    });
    connect(dst_browse_, &QToolButton::clicked, this, [this] {
        if (BrowseFile(dst_edit_, true)) dst_fixed_ = true;
    });
}

void CDlgFileCp::SourceSelected() {
    cp_.src.sel = Current(src_combo_, cp_.src.info);
    UpdateProperties(src_props_, cp_.src.sel);
    PlaceBrowse(src_edit_, src_browse_, src_rect_, DsEntryLocal(cp_.src.sel));
}

void CDlgFileCp::SourceEdited() {
    if (!cp_.src.sel || dst_fixed_) return;
    const KT_FileManOpts* src = DsEntryOpts(cp_.src.sel);
    const KT_FileManOpts* dst = DsEntryOpts(dst_entry_);
    if (!src || !dst) return;
    // Each text goes with the path rules of its own data source, since the two sides may differ;
    // without a result the destination text stays.
    const auto follows = FollowSource(ToKtString(src_edit_->text()), src->man_path(),
                                      ToKtString(dst_edit_->text()), dst->man_path());
    if (follows) dst_edit_->setText(ToQString(*follows));
}

void CDlgFileCp::DestinationSelected(bool recompute) {
    KT_DsTreeNodeInfo* next = Current(dst_combo_, cp_.dst.info);
    const KT_FileManOpts* prev_opts = DsEntryOpts(dst_entry_);
    const KT_FileManOpts* next_opts = DsEntryOpts(next);
    // dst_entry_ still names the previous entry here: its path rules go with the present text,
    // while the next entry supplies the folder and the new rules. It may be replaced only after
    // this step.
    if (recompute && dst_entry_ && prev_opts && next_opts) {
        const auto moved = FollowDestination(ToKtString(dst_edit_->text()), &prev_opts->man_path(),
                                             next_opts->path_down(), next_opts->man_path());
        if (moved) dst_edit_->setText(ToQString(*moved));
    }
    dst_entry_ = next;
    UpdateProperties(dst_props_, next);
    PlaceBrowse(dst_edit_, dst_browse_, dst_rect_, DsEntryLocal(next));
}

void CDlgFileCp::RequestOptionsClicked() {
    const KT_DsTreeNodeInfo* src = Current(src_combo_, cp_.src.info);
    const KT_DsTreeNodeInfo* dst = Current(dst_combo_, cp_.dst.info);
    // Both ids come from the entries' original nodes, so no sheet opens unless both sides have
    // one.
    if (!src || !src->orig() || !dst || !dst->orig()) return;
    RequestSheetInput input;
    input.fileop = cp_.fop;
    input.id_src = src->orig()->id();
    input.id_dst = dst->orig()->id();
    RequestOptions(cp_.params, input);
}

bool CDlgFileCp::OnOk() {
    dst_entry_ = Current(dst_combo_, cp_.dst.info);
    cp_.dst.sel = dst_entry_;
    cp_.src_path = ToKtString(src_edit_->text()).trim();
    cp_.dst_path = ToKtString(dst_edit_->text()).trim();
    // The trimmed paths and the chosen entry are already in cp_ here, so a refused OK still leaves
    // them changed.
    KT_FileManOpts* opts = DsEntryNodeOpts(dst_entry_);
    if (!opts) return false;
    const CpDestination dst = CheckCpDestination(cp_.dst_path, opts->man_path());
    switch (dst.outcome) {
        case CpDestination::Outcome::kStore:
            opts->set_path_down(dst.folder);
            return true;
        case CpDestination::Outcome::kNotAbsolute:
            // noerr drops only the message and the focus change; the path is refused either way.
            if (!cp_.noerr) {
                Report(KT_String(u"Absolute path expected."));
                dst_edit_->setFocus();
            }
            return false;
        case CpDestination::Outcome::kRefused:
            break;
    }
    return false;
}

}  // namespace tarvex
