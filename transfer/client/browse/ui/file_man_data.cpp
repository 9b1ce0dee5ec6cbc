/*
 * Turns the actions of a browse side into calls on the KT_Tvx object, passing the id that Init
 * obtained by registering. Init must run before the queries and requests, because they all use
 * that id; the destructor gives the registration back. Navigation ends in Refresh, which either
 * redraws the side or asks for the current folder. Requests follow a common path: fetch default
 * parameters, let an optional sheet edit them, then create the request and compare its result with
 * zero. The sheets live in one program-wide table, so replacing an entry affects every side.
 */
#include "transfer/client/browse/ui/file_man_data.h"

#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_files.h"
#include "facade/kt_view_requests.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/shell/ui/dlg_app_info.h"

namespace tarvex {

// Holds the KT_Tvx object by reference, so that object must outlive this one. No manager is
// registered yet; until Init succeeds the id stays as default-constructed.
CFileManData::CFileManData(KT_Tvx& tvx) : tvx_(tvx) {
    (void)tvx_.delete_zombies();
}

// The registration is given up before the cleanup, so delete_zombies runs when this side no longer
// counts as a user. An id that never became valid, because Init failed or was not called, has
// nothing to unregister.
CFileManData::~CFileManData() {
    if (id_.valid()) tvx_.unreg_man(id_);
    (void)tvx_.delete_zombies();
}

namespace file_man_data {

// Runs the request sheet of the record's kind over copies of the file sets (null: none); on OK
// the edited record replaces `params`.
template <class Params>
bool RunSheet(QWidget* owner, Params& params, const KT_FileManId& id_src,
              const KT_FileManId& id_dst, const KT_TransFileSet* src_set,
              const KT_TransFileSet* dst_set) {
    // The sheet works on these local copies, so changes it makes to the file sets are lost when
    // this function returns; only the parameters travel back to the caller.
    KT_TransFileSet src = src_set ? *src_set : KT_TransFileSet();
    KT_TransFileSet dst = dst_set ? *dst_set : KT_TransFileSet();
    RequestSheetInput input;
    input.id_src = id_src;
    input.id_dst = id_dst;
    // An absent set stays a null pointer instead of becoming an empty set, so the sheet can tell a
    // one-sided request from a two-sided one.
    input.set_src = src_set ? &src : nullptr;
    input.set_dst = dst_set ? &dst : nullptr;
    // The data sources' tree gives the sheet each side's path syntax (the Path fields).
    const auto* window = owner ? qobject_cast<const CBrowseSplt*>(owner->window()) : nullptr;
    // The tree comes from the browse window that holds the owner. Without an owner, or when its
    // top-level window is of another type, the sheet gets a null tree.
    const std::unique_ptr<KT_FileReqTransParams> edited =
        RunRequestSheet(owner, window ? &window->tvx().tree() : nullptr, params, input);
    // A null result means the sheet was not confirmed. The parameters are then left exactly as the
    // caller passed them.
    if (!edited) return false;
    // The sheet returns the common base record, so it is converted back to the request's own
    // record type before it replaces the caller's value.
    params = Params(*edited);
    return true;
}

// Fills the copy, rename and remove entries only. The fileop and convert entries stay empty, and
// FileOp and ConvertNames skip their sheet as long as nobody assigns one.
FileRequestSheets ProgramSheets() {
    FileRequestSheets sheets;
    sheets.copy = [](QWidget* owner, const KT_FileManId& src, const KT_FileManId& dst,
                     KT_FileReqTransParamsCp& params, const KT_TransFileSet& src_set,
                     const KT_TransFileSet& dst_set) {
        return RunSheet(owner, params, src, dst, &src_set, &dst_set);
    };
    sheets.rename = [](QWidget* owner, const KT_FileManId& id, KT_FileReqTransParamsRen& params,
                       const KT_TransFileSet& src_set, const KT_TransFileSet& dst_set) {
        return RunSheet(owner, params, id, KT_FileManId(), &src_set, &dst_set);
    };
    // A removal has one side, so the second id is a default one and the destination set is null.
    sheets.remove = [](QWidget* owner, const KT_FileManId& id, KT_FileReqTransParamsRm& params,
                       const KT_TransFileSet& set) {
        return RunSheet(owner, params, id, KT_FileManId(), &set, nullptr);
    };
    return sheets;
}

}  // namespace file_man_data

FileRequestSheets& CFileManData::sheets() {
    // Built on the first call and then shared by all objects. The reference is mutable, so a
    // caller can replace single entries at run time.
    static FileRequestSheets sheets = file_man_data::ProgramSheets();
    return sheets;
}

bool CFileManData::Init(CBrowseFrm* side, KT_FileTreeGlobalNtfRecv* receiver,
                        const KT_FileManId& wanted, const KT_String& start,
                        const KT_String& start_peer) {
    // The side is stored before Refresh runs, because Refresh redraws through it and asks its
    // window which side this is.
    side_ = side;
    id_ = tvx_.reg_man(wanted, receiver, start, start_peer, static_cast<QObject*>(side), path_man_);
    // When registration succeeds but the refresh fails, Init returns false with a valid id still
    // stored; the destructor then unregisters it.
    if (!id_.valid()) return false;
    return Refresh();
}

bool CFileManData::IsColumnHidden(int /*column*/) const {
    return false;
}

bool CFileManDataHttp::IsColumnHidden(int column) const {
    return column == kPermissions || column == kUser || column == kGroup;
}

bool CFileManDataStd::IsColumnHidden(int column) const {
    return column == kUser || column == kGroup;
}

KT_PathDef CFileManData::GetPathCurr() const {
    return tvx_.path_curr(id_);
}

KT_PathDef CFileManData::GetPathScan() const {
    return tvx_.path_scan(id_);
}

KT_String CFileManData::CompleteDir(const KT_String& text) const {
    KT_String out = text;
    const char16_t sep = path_man_.dir_sep();
    // The empty test must come first, since the index of the last character would wrap for length
    // zero. With a backslash as separator, "C:\a" becomes "C:\a\", "C:\a\" is unchanged and an
    // empty text becomes "\".
    if (out.empty() || out.data(out.length() - 1) != sep) (void)out.append(&sep, 1);
    return out;
}

KT_String CFileManData::PathText(const KT_PathDef& path) const {
    KT_String text;
    if (!path_man_.build_path(text, path, false, 0)) return {};
    return text;
}

bool CFileManData::CanRefresh() const {
    return tvx_.can_refresh(id_);
}

KT_PaneLayout CFileManData::GetPaneLayout(const KT_String& pane) const {
    return tvx_.pane_layout(id_, pane);
}

KT_BookmarkMan CFileManData::GetBookmarks() const {
    return tvx_.bookmarks(id_);
}

std::uint32_t CFileManData::GetLockCount() const {
    return tvx_.lock_cnt(id_);
}

std::uint32_t CFileManData::GetRequestCount() const {
    std::uint32_t users = 0;
    // The count covers all users of the manager, so the other users are subtracted: 5 users with 2
    // locks give 3 requests. The comparison below keeps the unsigned subtraction from wrapping, so
    // 1 user with 2 locks gives 0.
    if (!tvx_.man_nreqs(id_, users)) return 0;
    const std::uint32_t others = tvx_.lock_cnt(id_);
    return users > others ? users - others : 0;
}

std::uint32_t CFileManData::GetTransferMode() const {
    return tvx_.tmode(id_);
}

std::uint32_t CFileManData::GetType() const {
    return tvx_.type(id_);
}

KT_Informer* CFileManData::GetInformer() const {
    return tvx_.man_informer(id_);
}

KT_FileTree* CFileManData::GetTree() const {
    return tvx_.man_tree(id_);
}

KT_FileReqInfoMan* CFileManData::GetReqInfo() const {
    return tvx_.man_req_info(id_);
}

KT_GrellInfoMan* CFileManData::GetGrellInfo() const {
    return tvx_.man_grell_info(id_);
}

std::unique_ptr<KT_FileManParams> CFileManData::CloneParams() const {
    return tvx_.clone_params(id_);
}

bool CFileManData::GetMultiPart() const {
    return tvx_.mfrag(id_);
}

bool CFileManData::GetRawList() const {
    return tvx_.raw_list(id_);
}

// ---- navigation

bool CFileManData::Refresh() {
    // Three outcomes count as success: the folder is ready and the views are redrawn, the library
    // is not running and nothing is asked, or the question for the folder was accepted. In the
    // last case the views are not redrawn here.
    bool ready = false;
    if (!tvx_.refresh(id_, ready)) return false;
    if (ready) {
        if (side_) side_->RefreshViews();
        return true;
    }
    if (!tvx_.running()) return true;
    // The right side starts where the left side's data source would have it start.
    KT_FileManId other;
    // Only the right side passes the id of its neighbour. A left side, or a side without a window,
    // passes a default id.
    if (CBrowseSplt* window = side_ ? side_->Window() : nullptr) {
        if (window->GetRightManId() == id_) other = window->GetLeftManId();
    }
    return tvx_.pwd(id_, other);
}

bool CFileManData::SetPathText(const KT_String& text, bool compare, bool notify) {
    return tvx_.set_path(id_, text, compare, notify);
}

bool CFileManData::SetPath(const KT_PathDef& path, bool compare, bool notify) {
    // The library reports through this flag whether the folder really changed. An accepted call
    // without a change returns true and skips the refresh.
    bool changed = false;
    if (!tvx_.set_path(id_, path, compare, notify, changed)) return false;
    return changed ? Refresh() : true;
}

bool CFileManData::ChangeDir(const KT_String& name, bool apply, bool notify) {
    if (name == u".") return true;
    KT_PathDef path = GetPathCurr();
    if (name == u"..") {
        // A path with a single entry is the top, so going up leaves it alone and still counts as
        // success. A path of two entries loses its last one.
        if (path.entries() < 2) return true;
        (void)path.remove_last();
    } else if (!path.append(name)) {
        return false;
    }
    // Without `apply` the new path is only built and then dropped, so the result just tells
    // whether the name could be appended.
    return !apply || SetPath(path, false, notify);
}

bool CFileManData::Scan(const KT_PathDef& path, std::uint32_t requester) {
    (void)requester;  // the listing's notes reach every pane of the side
    return tvx_.scan(id_, path, true, false);
}

void CFileManData::SetFilesInTree(CBrowseFrm* side, bool on) {
    // An unchanged flag returns early, which avoids rebuilding the folder tree for nothing.
    if (on == files_in_tree_) return;
    files_in_tree_ = on;
    if (side) side->FilesInTreeChanged();
}

// ---- requests

bool CFileManData::Transfer(const KTTL::KT_ListVal<KT_String>& names, const KT_FileManId& src,
                            const KT_PathDef& src_dir, const KT_PathDef& target, bool move,
                            int flags, QWidget* owner) {
    // Any nonzero flag turns the check on; the individual bits are not looked at.
    const bool check = flags != 0;
    const KT_TransFileSet src_set(src_dir, names);
    const KT_TransFileSet dst_set(target, names);
    if (move) {
        // Permission for the move is asked before the sheet opens, so the user never fills in a
        // sheet for a move that is already refused.
        if (!tvx_.can_move(src, id_, src_dir, target, names, check)) return false;
        KT_FileReqTransParamsRen params = tvx_.req_params_ren(src);
        const auto& sheet = sheets().rename;
        // The sheet is skipped when there is no owner or the entry is empty. A cancelled sheet
        // gives false here, unlike Remove, FileOp and Compare, where it gives true.
        if (owner && sheet && !sheet(owner, id_, params, src_set, dst_set)) return false;
        return tvx_.rename(src, src_set, dst_set, params, KT_FILEOP_NONE) != 0;
    }
    if (!tvx_.can_copy(src, id_, src_dir, target, names, check)) return false;
    KT_FileReqTransParamsCp params = tvx_.req_params_cp(src, id_);
    const auto& sheet = sheets().copy;
    if (owner && sheet && !sheet(owner, src, id_, params, src_set, dst_set)) return false;
    return tvx_.copy(src, id_, src_set, dst_set, params, KT_FILEOP_NONE) != 0;
}

bool CFileManData::CopyIn(const KT_FileManId& src, const KT_PathDef& src_dir,
                          const KT_PathDef& target, const KTTL::KT_ListVal<KT_String>& names,
                          bool move, bool check, bool move_or_copy) {
    const KT_FileReqTransParamsCp params = tvx_.req_params_cp(src, id_);
    // Paths and names go to the library directly with all three switches, and neither can_copy nor
    // a sheet comes first.
    return tvx_.copy(src, id_, src_dir, target, names, params, move, check, move_or_copy) != 0;
}

bool CFileManData::Remove(QWidget* owner, const KT_PathDef& dir,
                          const KTTL::KT_ListVal<KT_String>& names) {
    const KT_TransFileSet set(dir, names);
    KT_FileReqTransParamsRm params = tvx_.req_params_rm(id_);
    const auto& sheet = sheets().remove;
    // Cancelling is the user's own choice and not a failure, so it answers true; false is left for
    // a request that was not made.
    if (owner && sheet && !sheet(owner, id_, params, set)) return true;
    return tvx_.remove(id_, set, params) != 0;
}

bool CFileManData::FileOp(QWidget* owner, KT_FILEOP op, const KT_PathDef& dir,
                          const KTTL::KT_ListVal<KT_String>& names, bool choose_program) {
    KT_FileReqTransParamsCp params = tvx_.req_params_fileop(id_, op);
    // Set before the sheet opens, so the sheet already sees the choice.
    params.set_sel_app(choose_program);
    const KT_TransFileSet set(dir, names);
    const auto& sheet = sheets().fileop;
    if (owner && sheet && !sheet(owner, id_, params, op, set)) return true;
    return tvx_.fileop(id_, set, params, op) != 0;
}

bool CFileManData::ConvertNames(const KT_PathDef& dir, const KTTL::KT_ListVal<KT_String>& names,
                                QWidget* owner) {
    KT_FileReqTransParamsRen params = tvx_.req_params_ren(id_);
    const KT_TransFileSet set(dir, names);
    const auto& sheet = sheets().convert;
    // Unlike the other requests, this sheet runs even with a null owner. Cancelling it or the box
    // that follows ends the action with true.
    if (sheet && !sheet(owner, id_, params, set)) return true;
    // The box asks unless "InfoRename" is off.
    if (!CDlgAppInfo::ShowBox(253, owner)) return true;
    // The same set serves as source and destination; the operation code tells the library that the
    // names are to be converted.
    return tvx_.rename(id_, set, set, params, KT_FILEOP_NAME_CONV) != 0;
}

bool CFileManData::Compare(QWidget* owner) {
    // The two sides come from the library's own compare specification, not from this side's id, so
    // it must be filled in before the call.
    KT_FileSpec& spec = tvx_.cmp();
    KT_FileReqTransParamsCp params = tvx_.req_params_cp(spec.id_man_src(), spec.id_man_dst());
    const auto& sheet = sheets().copy;
    if (owner && sheet &&
        !sheet(owner, spec.id_man_dst(), spec.id_man_src(), params, spec.set_src(), spec.set_dst()))
        return true;
    return tvx_.compare(params) != 0;
}

}  // namespace tarvex
