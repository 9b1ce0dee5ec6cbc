// KT_FileReqTransMkdir: the make-directory request (type 18). It makes one directory on a file
// manager, with its missing parents when the parameters say so, trying again while the queue's
// retry count allows, and records the outcome in its journal (KT_TransLogTransMkdir).
#pragma once

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "model/kt_req_params.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log_trans_mkdir.h"

class KT_API KT_FileReqTransMkdir : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransMkdir>,
                                    public KT_FileReqTransOne {
public:
    // A new request for the directory's path with the parameters (copied). The manager is not
    // owned and must outlive the request.
    KT_FileReqTransMkdir(KT_FileReqMan* man, const KT_PathDef& path,
                         const KT_FileReqTransParamsMkdir& params);

    // The request ends (and reports its end) while it is still whole; its journal file stays.
    ~KT_FileReqTransMkdir() override { set_term_status(); }

    static KT_FileReq* make(const KT_String& file_name);
    // Registers make() for make-directory journals with the process-wide registry.
    static void register_kind();

    const KT_PathDef& path() const { return path_; }
    KT_TransLogTransMkdir& log() { return log_; }
    void set_man_id(const KT_FileManId& id) override { log_.set_id(id); }
    KT_FileManId man_id() const override { return log_.id_man(); }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_MKDIR; }
    // The same path on the same data source with the same file filter.
    bool is_dupl(const KT_FileReq& added) const override;

protected:
    std::uint16_t resume_bit() const override { return 8; }
    KT_PathDef info_path() const override { return path_; }
    void info_sets(KT_TransFileSet* src, KT_TransFileSet*) const override {
        if (src) src->set_path(path_);
    }
    void sets_from_log() override { path_ = log_.path(); }
    bool take_sets(const KT_TransFileSet& src, const KT_TransFileSet&) override {
        return log_.set_sets(src);
    }

private:
    explicit KT_FileReqTransMkdir(const KT_String& file_name);

    KT_PathDef path_;
};
