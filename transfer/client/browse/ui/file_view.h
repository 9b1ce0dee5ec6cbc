// CFileView: what every file pane of a browse side (the list and the folder tree) has in common,
// next to its Qt view class. It binds the pane to its side: the pane registers with the side's
// cached directory tree and hears every change of it through its receiver, gets a requester id
// unique in the process (the tree's notes with another nonzero id are for another pane), and
// offers the operations by which the browse window's commands act on the focused pane without
// knowing its kind. The base answers "nothing to do" to every command.
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "facade/kt_view_files.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/browse/browse_cmd_rules.h"
#include "transfer/client/browse/file_sel.h"

class QWidget;

namespace tarvex {

class CBrowseFrm;
class CFileManData;

class CFileView {
public:
    CFileView();
    CFileView(const CFileView&) = delete;
    CFileView& operator=(const CFileView&) = delete;
    virtual ~CFileView();

    // Binds the pane to the side: the pane starts empty, then (with `clear_files_in_tree`, as a
    // list does) the side's tree shows folders only, and the receiver joins the side's cached
    // tree. False when the side has no file-manager data.
    bool Attach(QWidget* pane, CBrowseFrm* side, bool clear_files_in_tree);
    // Leaves the side's cached tree; with `files_in_tree` the side's tree shows files again.
    virtual void Detach(bool files_in_tree);
    // The side is going away: the pane detaches and forgets it.
    void Unbind();

    // ---- the commands' operations (the base does nothing)
    virtual void NewDirectory(const KT_FileReqTransParamsMkdir& params);
    virtual void Rename() {}
    virtual void MarkCompare(bool source);
    virtual void ConvertNames() {}
    virtual void Delete(bool extended);
    virtual void ClipCopy(bool cut, bool extended);
    virtual void ClipPaste(bool extended);
    virtual void FileOp(KT_FILEOP op, bool extended, bool choose_program);
    // The side's views re-read what they show.
    virtual void SyncState() {}
    // A list pane: selects every entry that is not read-only, or with `invert` turns the
    // selection of each such entry over.
    virtual void SelectEntries(bool invert);
    // A list pane's presentation: large icons, small icons, list or details; arranging icons on
    // their grid; the shown columns in order (indexes of the file list's column table).
    virtual void SetListStyle(ListStyle style);
    virtual void ArrangeIcons() {}
    virtual void SetColumns(const std::vector<int>& order);
    virtual void OnTreeMsg(const KT_MsgTreeNtf& msg);
    // A change of the cached tree: `dir` is the folder holding the item; `requester` 0 is for
    // every pane.
    virtual void OnTreeNode(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind,
                            const KT_PathDef& dir, std::uint32_t requester);

    // ---- the enable rules' questions (the base answers no)
    [[nodiscard]] virtual bool GetSelection(std::uint8_t excluded_flags, CFileSel* selection);
    [[nodiscard]] virtual bool CanNewDirectory() { return false; }
    [[nodiscard]] virtual bool CanRename() { return false; }
    [[nodiscard]] virtual bool HasPath(bool target);
    [[nodiscard]] virtual bool GetSelNames(KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names,
                                           bool& has_dir);
    [[nodiscard]] virtual KT_PathDef GetTargetDir();
    // The rows a list pane shows (0 for a pane that lists nothing) and its presentation.
    [[nodiscard]] virtual int ItemCount() { return 0; }
    [[nodiscard]] virtual ListStyle GetListStyle() { return ListStyle::kNone; }

    // The side's current folder becomes `path`; the window gets the focus back after the listing.
    bool SelectDir(QWidget* window, const KT_PathDef& path, bool compare);

    [[nodiscard]] CBrowseFrm* side() const { return side_; }
    [[nodiscard]] CFileManData* GetFileManData() const;
    [[nodiscard]] std::uint32_t requester() const { return requester_; }
    [[nodiscard]] bool attached() const { return attached_; }
    [[nodiscard]] QWidget* return_focus() const { return return_focus_; }
    void set_return_focus(QWidget* window) { return_focus_ = window; }
    [[nodiscard]] KT_FileReqTransParamsMkdir& mkdir_params() { return mkdir_params_; }

private:
    class Receiver : public KT_FileTreeNtfRecv {
    public:
        explicit Receiver(CFileView* view) : view_(view) {}
        void tree_msg(const KT_MsgTreeNtf& msg) override;
        void tree_item(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef& dir,
                       std::uint32_t number) override;

    private:
        CFileView* view_;
    };

    Receiver receiver_{this};
    KT_FileTree* registered_ = nullptr;
    std::uint32_t requester_;
    CBrowseFrm* side_ = nullptr;
    QWidget* return_focus_ = nullptr;
    KT_FileReqTransParamsMkdir mkdir_params_;
    bool attached_ = false;
};

}  // namespace tarvex
