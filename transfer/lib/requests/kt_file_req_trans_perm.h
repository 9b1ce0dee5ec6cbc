// KT_FileReqTransSetPerm: the set-permissions request (type 19). It changes the permission or
// attribute bits of the selected entries of one folder and, through the folders among them, of
// everything below (file operation 0), or takes (15, lock) or releases (16, unlock) WebDAV locks
// on them. A transfer worker (engine/kt_grell_trans.h) walks the tree; symbolic links are neither
// changed nor followed.
//
// Its journal (KT_TransLogTransSetPerm, journal type 6) holds after the common body, little-
// endian: u32 file operation, the manager identity, the file set, u32 lock time-out in seconds
// (0 none). The parameter record leaves the time-out out, so the journal keeps it: a lock request
// rebuilt from its journal asks for the same time-out as before. Every handled entry gets a
// file-operation record (operation 4) and every lock taken a lock record with its token.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "model/kt_req_params.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_trans_one_set.h"

class KT_API KT_TransLogTransSetPerm
    : public KT_TransLogTransOneSet<KT_FileReqTransParamsSetPerm, KT_LOG_CHMOD> {
public:
    using KT_TransLogTransOneSet::KT_TransLogTransOneSet;

    std::uint32_t lock_tmout() {
        std::lock_guard guard(lock());
        return params_.lock_tmout();
    }
    KT_LOCK_TYPE lock_type() {
        std::lock_guard guard(lock());
        return params_.lock_type();
    }
    // The selected lock tokens of an unlock (CR LF between them).
    KT_String lock_tkn() {
        std::lock_guard guard(lock());
        return params_.tkn_sel();
    }
    // Whether the operation applies to a listed entry: always, except for an unlock with a token
    // selection, which passes over entries whose listing shows locks none of which is selected.
    // A listing without lock details lets the entry through: releasing a lock that the resource
    // does not hold counts as done.
    bool proc_file(const KT_FileData& entry);
    // The tokens of a CR LF separated text, empty ones left out.
    static std::vector<KT_String> split_tokens(const KT_String& text);

protected:
    bool write_kind(KT_Stream& out) override;
    bool read_kind(KT_TransLogIn& in) override;
};

class KT_API KT_FileReqTransSetPerm
    : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransSetPerm>,
      public KT_FileReqTransOne {
public:
    // A new top request on `man` (not owned, outlives the request): the folder and the names of
    // the entries to change (none: the folder's whole contents), the parameters (copied), and
    // the file operation: KT_FILEOP_LOCK, KT_FILEOP_UNLOCK or anything else for the bits, and
    // the id of the family's top request for a subfolder's request (0 for a top request).
    KT_FileReqTransSetPerm(KT_FileReqMan* man, const KT_TransFileSet& set,
                           const KT_FileReqTransParamsSetPerm& params,
                           KT_FILEOP op = KT_FILEOP_NONE, std::uint32_t id_master = 0);
    ~KT_FileReqTransSetPerm() override;

    // A request to be rebuilt from its journal file; null for an empty name.
    static KT_FileReq* make(const KT_String& file_name);
    static void register_kind();
    // The identity of the file manager, kept in the journal for a restart; set before the
    // request is added.
    void set_man_id(const KT_FileManId& id) override { log_.set_id(id); }
    KT_FileManId man_id() const override { return log_.id_man(); }

    KT_TransLogTransSetPerm& log() { return log_; }
    KT_FILEOP fileop() const { return static_cast<KT_FILEOP>(log_.fileop()); }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_SET_PERM; }
    // The same operation on the same names in the same folder of the same data source with the
    // same file filter.
    bool is_dupl(const KT_FileReq& added) const override;
    // A new top request for the entry that `path` names below the folder, with the same manager,
    // parameters and operation (a lock's clone locks), due at once; the caller owns it.
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>& path) override;
    bool can_contain(std::uint8_t) const override { return false; }

protected:
    std::uint16_t resume_bit() const override { return 2048; }
    KT_PathDef info_path() const override { return log_.set().path(); }
    void info_sets(KT_TransFileSet* src, KT_TransFileSet*) const override {
        if (src) *src = log_.set();
    }
    bool take_sets(const KT_TransFileSet& src, const KT_TransFileSet&) override {
        return log_.set_sets(src);
    }

private:
    explicit KT_FileReqTransSetPerm(const KT_String& file_name);
};
