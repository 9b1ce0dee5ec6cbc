// CFileManData: a browse side's access to its file manager. It registers the side as one user of
// the manager (and unregisters it), keeps the manager's id and path syntax, forwards the side's
// queries, navigation and requests to the library's top-level object under that id, and for the
// extended forms of the user's actions asks a request parameter sheet first. Its subclasses answer
// what the protocol offers (columns, locks, login state, tree expansion). One object per side,
// living as long as the side; user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/kt_ds_id.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "facade/kt_view_options.h"
#include "model/kt_layout.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"

class KT_FileManParams;
class KT_FileReqInfoMan;
class KT_FileTree;
class KT_FileTreeGlobalNtfRecv;
class KT_GrellInfoMan;
class KT_Informer;
class KT_Tvx;
class QWidget;

namespace tarvex {

class CBrowseFrm;

// The request parameter sheets the extended actions show before a request is made. Each answers
// true when the user confirmed (the sheet wrote the parameters back); an empty entry creates the
// request with the parameters as they are.
struct FileRequestSheets {
    std::function<bool(QWidget* owner, const KT_FileManId& src, const KT_FileManId& dst,
                       KT_FileReqTransParamsCp& params, const KT_TransFileSet& src_set,
                       const KT_TransFileSet& dst_set)>
        copy;
    std::function<bool(QWidget* owner, const KT_FileManId& id, KT_FileReqTransParamsRen& params,
                       const KT_TransFileSet& src_set, const KT_TransFileSet& dst_set)>
        rename;
    std::function<bool(QWidget* owner, const KT_FileManId& id, KT_FileReqTransParamsRm& params,
                       const KT_TransFileSet& set)>
        remove;
    // The copy sheet of a file operation (no destination) and the rename sheet converting names.
    std::function<bool(QWidget* owner, const KT_FileManId& id, KT_FileReqTransParamsCp& params,
                       KT_FILEOP op, const KT_TransFileSet& set)>
        fileop;
    std::function<bool(QWidget* owner, const KT_FileManId& id, KT_FileReqTransParamsRen& params,
                       const KT_TransFileSet& set)>
        convert;
};

class CFileManData {
public:
    // The kinds of text a list column shows.
    enum Column : int { kName = 1, kType, kSize, kTime, kPermissions, kUser, kGroup };

    explicit CFileManData(KT_Tvx& tvx);
    CFileManData(const CFileManData&) = delete;
    CFileManData& operator=(const CFileManData&) = delete;
    virtual ~CFileManData();

    // The sheets of the program (set once by whoever provides them).
    static FileRequestSheets& sheets();

    // Registers the side on the manager `wanted` (found or created and started) with the side's
    // receiver, the two start paths and the side as the informer's target; then refreshes. False
    // for an id without a data source or when the refresh failed.
    bool Init(CBrowseFrm* side, KT_FileTreeGlobalNtfRecv* receiver, const KT_FileManId& wanted,
              const KT_String& start, const KT_String& start_peer);

    // ---- what the protocol offers
    [[nodiscard]] virtual bool IsColumnHidden(int column) const;
    [[nodiscard]] virtual bool IsRemote() const { return true; }
    [[nodiscard]] virtual bool CanLock() const { return false; }
    // `value`: the "UI" value "AutoExpandTree" (0 never, 1 every side, 2 remote sides).
    [[nodiscard]] virtual bool AutoExpands(std::uint32_t value) const { return value > 0; }
    [[nodiscard]] virtual bool HasLoginState() const { return false; }

    // ---- queries (the neutral value once the manager is gone)
    [[nodiscard]] const KT_FileManId& GetId() const { return id_; }
    [[nodiscard]] const KT_PathMan& path_syntax() const { return path_man_; }
    [[nodiscard]] CBrowseFrm* side() const { return side_; }
    [[nodiscard]] KT_Tvx& tvx() const { return tvx_; }
    [[nodiscard]] KT_PathDef GetPathCurr() const;
    [[nodiscard]] KT_PathDef GetPathScan() const;
    // The text with the syntax's directory separator at its end.
    [[nodiscard]] KT_String CompleteDir(const KT_String& text) const;
    // The path as text in the side's syntax, without a trailing separator; empty on failure.
    [[nodiscard]] KT_String PathText(const KT_PathDef& path) const;
    [[nodiscard]] bool CanRefresh() const;
    [[nodiscard]] KT_PaneLayout GetPaneLayout(const KT_String& pane) const;
    [[nodiscard]] KT_BookmarkMan GetBookmarks() const;
    // The users of the manager other than requests: the browse sides bound to it and its file
    // operations.
    [[nodiscard]] std::uint32_t GetLockCount() const;
    // The transfer requests that hold the manager (running, waiting, or kept in the history).
    [[nodiscard]] std::uint32_t GetRequestCount() const;
    [[nodiscard]] std::uint32_t GetTransferMode() const;
    [[nodiscard]] std::uint32_t GetType() const;
    [[nodiscard]] KT_Informer* GetInformer() const;
    [[nodiscard]] KT_FileTree* GetTree() const;
    [[nodiscard]] KT_FileReqInfoMan* GetReqInfo() const;
    [[nodiscard]] KT_GrellInfoMan* GetGrellInfo() const;
    [[nodiscard]] std::unique_ptr<KT_FileManParams> CloneParams() const;
    [[nodiscard]] bool GetMultiPart() const;
    [[nodiscard]] bool GetRawList() const;

    // ---- navigation
    // Re-synchronises the side's views when the current folder is known, else asks the server
    // for it (the right side of a two-sided window starting from the left side's data source).
    bool Refresh();
    bool SetPathText(const KT_String& text, bool compare, bool notify);
    // With `compare` nothing happens for the current folder; with `notify` the side hears of the
    // change first (synchronised browsing). A change refreshes.
    bool SetPath(const KT_PathDef& path, bool compare, bool notify);
    // "." does nothing; ".." goes up (not above the root); any other name goes down. With
    // `apply` the new folder becomes current.
    bool ChangeDir(const KT_String& name, bool apply, bool notify);
    // Asks for a listing of the folder; `requester` lets the pane that asked know the answer.
    bool Scan(const KT_PathDef& path, std::uint32_t requester);
    [[nodiscard]] bool files_in_tree() const { return files_in_tree_; }
    // Stores the flag; with a side whose flag changed, its folder tree rebuilds.
    void SetFilesInTree(CBrowseFrm* side, bool on);

    // ---- requests (with an owner the sheet comes first; true when the user cancelled it)
    // A copy or move of the named entries of another side into `target` of this side; true when
    // a request was made (false also when the library refused it or the user cancelled the sheet).
    bool Transfer(const KTTL::KT_ListVal<KT_String>& names, const KT_FileManId& src,
                  const KT_PathDef& src_dir, const KT_PathDef& target, bool move, int flags,
                  QWidget* owner);
    // A copy without a sheet (files that come from the desktop); true when a request was made.
    bool CopyIn(const KT_FileManId& src, const KT_PathDef& src_dir, const KT_PathDef& target,
                const KTTL::KT_ListVal<KT_String>& names, bool move, bool check, bool move_or_copy);
    bool Remove(QWidget* owner, const KT_PathDef& dir, const KTTL::KT_ListVal<KT_String>& names);
    // A file operation on the named entries (none: the folder itself); with an owner the copy
    // sheet of the operation comes first. True when a request was made or the sheet cancelled.
    bool FileOp(QWidget* owner, KT_FILEOP op, const KT_PathDef& dir,
                const KTTL::KT_ListVal<KT_String>& names, bool choose_program);
    // The names converted by the rename sheet's conversion, after the "InfoRename" confirmation.
    bool ConvertNames(const KT_PathDef& dir, const KTTL::KT_ListVal<KT_String>& names,
                      QWidget* owner);
    // The comparison of the compare specification's two sides (the copy sheet first).
    bool Compare(QWidget* owner);

private:
    KT_Tvx& tvx_;
    CBrowseFrm* side_ = nullptr;
    KT_FileManId id_;
    KT_PathMan path_man_{u'\\'};
    bool files_in_tree_ = false;
};

class CFileManDataFtp : public CFileManData {
public:
    using CFileManData::CFileManData;
    [[nodiscard]] bool HasLoginState() const override { return true; }
};

class CFileManDataSftp : public CFileManData {
public:
    using CFileManData::CFileManData;
    [[nodiscard]] bool HasLoginState() const override { return true; }
};

class CFileManDataHttp : public CFileManData {
public:
    using CFileManData::CFileManData;
    [[nodiscard]] bool IsColumnHidden(int column) const override;
    [[nodiscard]] bool CanLock() const override { return true; }
};

// The local side: no connections, user and group not shown, its tree expands only when asked.
class CFileManDataStd : public CFileManData {
public:
    using CFileManData::CFileManData;
    [[nodiscard]] bool IsColumnHidden(int column) const override;
    [[nodiscard]] bool IsRemote() const override { return false; }
    [[nodiscard]] bool AutoExpands(std::uint32_t value) const override { return value == 1; }
};

}  // namespace tarvex
