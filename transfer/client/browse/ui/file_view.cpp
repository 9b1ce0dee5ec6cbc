/*
 * Ties a file pane to a browse side and to the change notes of that side's cached directory tree.
 * Attach registers the receiver with the tree, the receiver passes the notes on to the virtual
 * OnTreeMsg and OnTreeNode, and Detach or Unbind takes it off again. The registered tree is
 * remembered so that leaving can tell whether the side still has the same one. The remaining
 * bodies are do-nothing defaults for a concrete pane to override.
 */
#include "transfer/client/browse/ui/file_view.h"

#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"

namespace tarvex {

namespace {

// Counting up before returning makes the first id 1, so 0 stays free as the number that addresses
// every pane.
std::uint32_t NextRequester() {
    static std::uint32_t last = 0;
    return ++last;
}

}  // namespace

CFileView::CFileView() : requester_(NextRequester()) {}

// A virtual call made from here reaches CFileView's own Detach, not an override, so a derived pane
// that needs more must do it in its own destructor.
CFileView::~CFileView() {
    Unbind();
}

void CFileView::Receiver::tree_msg(const KT_MsgTreeNtf& msg) {
    if (view_) view_->OnTreeMsg(msg);
}

void CFileView::Receiver::tree_item(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind,
                                    const KT_PathDef& dir, std::uint32_t number) {
    if (view_) view_->OnTreeNode(item, kind, dir, number);
}

bool CFileView::Attach(QWidget* /*pane*/, CBrowseFrm* side, bool clear_files_in_tree) {
    // Leaving comes first, while side_ still names the old side, because Detach looks up the old
    // tree through it.
    Detach(false);
    side_ = side;
    CFileManData* data = GetFileManData();
    if (!data) return false;
    if (clear_files_in_tree) data->SetFilesInTree(side_, false);
    if (KT_FileTree* tree = data->GetTree()) {
        tree->reg(&receiver_);
        registered_ = tree;
    }
    attached_ = true;
    return true;
}

void CFileView::Detach(bool files_in_tree) {
    CFileManData* data = GetFileManData();
    if (registered_) {
        // The tree may have been replaced while the pane was bound; only a live one is told.
        if (data && data->GetTree() == registered_) registered_->unreg(&receiver_);
        registered_ = nullptr;
    }
    if (data && files_in_tree) data->SetFilesInTree(side_, true);
}

void CFileView::Unbind() {
    // Detach finds the tree through side_, so the pointer is cleared only afterwards.
    Detach(false);
    side_ = nullptr;
    attached_ = false;
}

CFileManData* CFileView::GetFileManData() const {
    return side_ ? side_->data() : nullptr;
}

bool CFileView::SelectDir(QWidget* window, const KT_PathDef& path, bool compare) {
    return_focus_ = window;
    CFileManData* data = GetFileManData();
    return data && data->SetPath(path, compare, true);
}

void CFileView::NewDirectory(const KT_FileReqTransParamsMkdir& /*params*/) {}
void CFileView::MarkCompare(bool /*source*/) {}
void CFileView::Delete(bool /*extended*/) {}
void CFileView::ClipCopy(bool /*cut*/, bool /*extended*/) {}
void CFileView::ClipPaste(bool /*extended*/) {}
void CFileView::SelectEntries(bool /*invert*/) {}
void CFileView::SetListStyle(ListStyle /*style*/) {}
void CFileView::SetColumns(const std::vector<int>& /*order*/) {}
void CFileView::FileOp(KT_FILEOP /*op*/, bool /*extended*/, bool /*choose_program*/) {}
void CFileView::OnTreeMsg(const KT_MsgTreeNtf& /*msg*/) {}
void CFileView::OnTreeNode(const KT_FileTreeItem* /*item*/, KT_TREE_ITEM_NTF /*kind*/,
                           const KT_PathDef& /*dir*/, std::uint32_t /*requester*/) {}

bool CFileView::GetSelection(std::uint8_t /*excluded_flags*/, CFileSel* /*selection*/) {
    return false;
}

bool CFileView::HasPath(bool /*target*/) {
    return false;
}

bool CFileView::GetSelNames(KT_PathDef& /*dir*/, KTTL::KT_ListVal<KT_String>& /*names*/,
                            bool& /*has_dir*/) {
    return false;
}

KT_PathDef CFileView::GetTargetDir() {
    return {};
}

}  // namespace tarvex
