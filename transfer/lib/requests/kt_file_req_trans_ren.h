// KT_FileReqTransRen: the rename request (type 16). It renames or moves the chosen entries of a
// source folder into a destination folder of the same file manager (a destination name list
// gives new names by position), merging a moved folder into an existing one of the same name;
// or, with the file operation "convert names" (KT_FILEOP_NAME_CONV), gives the chosen entries and
// everything in them the names that the parameters' conversion rules make. A transfer worker
// walks the folders (never through a symbolic link, which is renamed as a link) and records every
// entry in the request's journal (KT_TransLogTransRen). Replacing an existing target needs the
// user's yes or forced execution.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/kt_export.h"
#include "model/kt_req_params.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log_trans_ren.h"

class KT_API KT_FileReqTransRen : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransRen>,
                                  public KT_FileReqTransOne {
public:
    // A new request: the source folder with the names to rename or move (masks with "*" and
    // "?"), the destination folder with the new names by position (none: the names stay), the
    // parameters (copied), the file operation (0, or KT_FILEOP_NAME_CONV to convert names in the
    // source folder) and the id of the request that made it (0 for a top request). The manager
    // is not owned and must outlive the request.
    KT_FileReqTransRen(KT_FileReqMan* man, const KT_TransFileSet& src, const KT_TransFileSet& dst,
                       const KT_FileReqTransParamsRen& params, std::uint32_t fileop = 0,
                       std::uint32_t id_master = 0);

    // The request ends (and reports its end) while it is still whole; its journal file stays.
    ~KT_FileReqTransRen() override { set_term_status(); }

    static KT_FileReq* make(const KT_String& file_name);
    // Registers make() for rename journals with the process-wide registry of request kinds.
    static void register_kind();

    const KT_TransFileSet& src_set() const { return src_set_; }
    const KT_TransFileSet& dst_set() const { return dst_set_; }
    KT_TransLogTransRen& log() { return log_; }
    void set_man_id(const KT_FileManId& id) override { log_.set_id(id); }
    KT_FileManId man_id() const override { return log_.id_man(); }

    // What a subfolder's request knows of its destination folder, set by its parent before every
    // run: 0 nothing, 1 it exists (the contents are merged into it), 2 the source folder does
    // not match the file filter (the destination is made only when something goes into it).
    std::uint32_t dir_info() const { return dir_info_.load(); }
    void set_dir_info(std::uint32_t info) { dir_info_ = info; }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_REN; }
    // The same operation on the same names with the same targets and parameters, on the same
    // data source.
    bool is_dupl(const KT_FileReq& added) const override;
    // A new top request for one entry below the source folder (`path`: the names from the
    // folder down) into the destination folder extended the same way, with the same manager,
    // parameters and file operation, to start at once; null for an empty path.
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>& path) override;

protected:
    std::uint16_t resume_bit() const override { return 4; }
    KT_PathDef info_path() const override { return dst_set_.path(); }
    void info_sets(KT_TransFileSet* src, KT_TransFileSet* dst) const override {
        if (src) *src = src_set_;
        if (dst) *dst = dst_set_;
    }
    void sets_from_log() override {
        src_set_ = log_.set_src();
        dst_set_ = log_.set_dst();
    }
    bool take_sets(const KT_TransFileSet& src, const KT_TransFileSet& dst) override {
        return log_.set_sets(src, dst);
    }

private:
    explicit KT_FileReqTransRen(const KT_String& file_name);

    KT_TransFileSet src_set_;
    KT_TransFileSet dst_set_;
    std::atomic<std::uint32_t> dir_info_{0};
};
