// KT_FileReqTransRm: the delete request (type 17). It deletes the chosen entries of a folder of
// one file manager, folders with everything in them; with delete-at-once a matching folder goes
// with one request (a local one to the recycle bin). A transfer worker walks the folders (never
// through a symbolic link, which is deleted as a link) and records every entry in the request's
// journal (KT_TransLogTransRm), so a restarted request does not repeat what is done. The
// program's journal folder is never deleted. Without forced execution every deletion is a
// question to the user; a program that cannot ask deletes nothing.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "model/kt_req_params.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log_trans_rm.h"

class KT_API KT_FileReqTransRm : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransRm>,
                                 public KT_FileReqTransOne {
public:
    // A new request: the folder and the names to delete in it (masks with "*" and "?"), the
    // parameters (copied) and the id of the request that made it (0 for a top request). The
    // manager is not owned and must outlive the request.
    KT_FileReqTransRm(KT_FileReqMan* man, const KT_TransFileSet& set,
                      const KT_FileReqTransParamsRm& params, std::uint32_t id_master = 0);

    // A request to be rebuilt from its journal file; null when it cannot be made.
    // The request ends (and reports its end) while it is still whole; its journal file stays.
    ~KT_FileReqTransRm() override { set_term_status(); }

    static KT_FileReq* make(const KT_String& file_name);
    // Registers make() for delete journals with the process-wide registry of request kinds.
    static void register_kind();

    const KT_TransFileSet& set() const { return set_; }
    KT_TransLogTransRm& log() { return log_; }
    void set_man_id(const KT_FileManId& id) override { log_.set_id(id); }
    KT_FileManId man_id() const override { return log_.id_man(); }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_RM; }
    // The same names in the same folder of the same data source with the same file filter.
    bool is_dupl(const KT_FileReq& added) const override;
    bool can_contain(std::uint8_t) const override { return false; }
    // A new top request for one entry below the folder (`path`: the names from the folder down),
    // with the same manager and parameters, to start at once; null for an empty path.
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>& path) override;

protected:
    std::uint16_t resume_bit() const override { return 2; }
    KT_PathDef info_path() const override { return set_.path(); }
    void info_sets(KT_TransFileSet* src, KT_TransFileSet*) const override {
        if (src) *src = set_;
    }
    void sets_from_log() override { set_ = log_.set(); }
    bool take_sets(const KT_TransFileSet& src, const KT_TransFileSet&) override {
        return log_.set_sets(src);
    }

private:
    explicit KT_FileReqTransRm(const KT_String& file_name);

    KT_TransFileSet set_;
};
