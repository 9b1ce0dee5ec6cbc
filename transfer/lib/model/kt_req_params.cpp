/*
 * Compares the transfer parameter records and turns them into binary form and back. Each write_bin
 * lets the base class write the common part first and then appends its own fields, and the
 * matching read_bin takes them back in the same order, so the two must be changed together. The
 * calls here put no tags between the fields, so a swapped or missing one shifts everything after
 * it. Both stop at the first failure and return false; a failed read can leave earlier fields
 * already overwritten.
 */
#include "model/kt_req_params.h"

#include "core/kt_clen_str.h"
#include "core/kt_stat.h"
#include "model/kt_ds_man_req.h"

namespace {

// The fixed text fields of the records: at most 256 or 128 characters, cut when longer.
using Text256 = KT_CLenStr<257>;
using Text128 = KT_CLenStr<129>;

}  // namespace

// ---- copy

bool KT_FileReqTransParamsCp::operator==(const KT_FileReqTransParamsCp& o) const {
    // Of the common part only the filter is compared. Records that differ only in mirror_tm_,
    // mirror_cmp_, tm_def_ or dayspec_ are equal, so equality does not mean that write_bin
    // produces the same bytes.
    return filter() == o.filter() && op_mode_ == o.op_mode_ && skip_tmsz_ == o.skip_tmsz_ &&
           tmode_ == o.tmode_ && cmp_method_ == o.cmp_method_ && del_src_ == o.del_src_ &&
           dtrans_ == o.dtrans_ && preserve_tm_ == o.preserve_tm_ && repl_csens_ == o.repl_csens_ &&
           mfrag_ == o.mfrag_ && sel_app_ == o.sel_app_ && repl_srch_ == o.repl_srch_ &&
           repl_new_ == o.repl_new_ && dfnm_ == o.dfnm_;
}

void KT_FileReqTransParamsCp::inherit(const KT_DsManReqSettings& man) {
    KT_FileReqTransParams::inherit(man);
    mfrag_ = man.mfrag;
    // Other values leave tmode_ alone: a record set to KT_TRANS_BINARY stays binary when man.tmode
    // is 1, but turns to ASCII when it is 2.
    if (man.tmode == 2) tmode_ = KT_TRANS_ASCII;
    if (man.tmode == 3) tmode_ = KT_TRANS_BINARY;
}

bool KT_FileReqTransParamsCp::write_bin(KT_Storage& storage) const {
    KT_Stat st(KT_FileReqTransParams::write_bin(storage), KT_STAT_AT);
    // Once st is false, the remaining steps are skipped, so nothing more is written after a
    // failure.
    if (st) st = storage.write_le(op_mode_);
    if (st) st = storage.write_le(skip_tmsz_);
    if (st) st = storage.write_le(static_cast<std::uint32_t>(tmode_));
    if (st) st = storage.write_le(cmp_method_);
    if (st) st = storage.write_le(mirror_tm_);
    if (st) st = storage.write_le(mirror_cmp_);
    if (st) st = storage.write_le(tm_def_);
    // The stored width follows the member's type, two bytes here and four for tm_def_, so changing
    // a member's type changes the record layout.
    if (st) st = storage.write_le(dayspec_);
    if (st) st = storage.write_le(del_src_);
    if (st) st = storage.write_le(dtrans_);
    if (st) st = storage.write_le(preserve_tm_);
    if (st) st = storage.write_le(repl_csens_);
    if (st) st = storage.write_le(mfrag_);
    if (st) st = storage.write_le(sel_app_);
    // The setters have already cut both texts to 256 characters, so a text of 300 loses its last
    // 44 there and nothing more here.
    if (st) st = KT_CLenStr<kReplField>::write_bin(storage, repl_srch_);
    if (st) st = KT_CLenStr<kReplField>::write_bin(storage, repl_new_);
    if (st) st = dfnm_.write_bin(storage);
    return st;
}

bool KT_FileReqTransParamsCp::read_bin(KT_Storage& storage) {
    KT_Stat st(KT_FileReqTransParams::read_bin(storage), KT_STAT_AT);
    // The mode is read as a plain integer so that its range can be checked before the cast; if the
    // read fails, tmode_ keeps its old value.
    std::uint32_t tmode = 0;
    if (st) st = storage.read_le(op_mode_);
    if (st) st = storage.read_le(skip_tmsz_);
    if (st) st = storage.read_le(tmode);
    // A mode beyond ASCII from a damaged record leaves the choice to the per-file settings.
    if (st) tmode_ = static_cast<KT_TRANS_MODE>(tmode <= KT_TRANS_ASCII ? tmode : 0);
    if (st) st = storage.read_le(cmp_method_);
    if (st) st = storage.read_le(mirror_tm_);
    if (st) st = storage.read_le(mirror_cmp_);
    if (st) st = storage.read_le(tm_def_);
    if (st) st = storage.read_le(dayspec_);
    if (st) st = storage.read_le(del_src_);
    if (st) st = storage.read_le(dtrans_);
    if (st) st = storage.read_le(preserve_tm_);
    if (st) st = storage.read_le(repl_csens_);
    if (st) st = storage.read_le(mfrag_);
    if (st) st = storage.read_le(sel_app_);
    if (st) st = KT_CLenStr<kReplField>::read_bin(storage, repl_srch_);
    if (st) st = KT_CLenStr<kReplField>::read_bin(storage, repl_new_);
    if (st) st = dfnm_.read_bin(storage);
    return st;
}

// ---- rename

bool KT_FileReqTransParamsRen::write_bin(KT_Storage& storage) const {
    return KT_FileReqTransParams::write_bin(storage) && dfnm_.write_bin(storage);
}

bool KT_FileReqTransParamsRen::read_bin(KT_Storage& storage) {
    // The name rules are read only after the common part succeeded; otherwise dfnm_ keeps its old
    // rules.
    return KT_FileReqTransParams::read_bin(storage) && dfnm_.read_bin(storage);
}

// ---- delete

bool KT_FileReqTransParamsRm::write_bin(KT_Storage& storage) const {
    return KT_FileReqTransParams::write_bin(storage) && storage.write_le(del_at_once_) &&
           storage.write_le(del_check_);
}

bool KT_FileReqTransParamsRm::read_bin(KT_Storage& storage) {
    return KT_FileReqTransParams::read_bin(storage) && storage.read_le(del_at_once_) &&
           storage.read_le(del_check_);
}

// ---- make directory

bool KT_FileReqTransParamsMkdir::write_bin(KT_Storage& storage) const {
    return KT_FileReqTransParams::write_bin(storage) && storage.write_le(crparent_);
}

bool KT_FileReqTransParamsMkdir::read_bin(KT_Storage& storage) {
    return KT_FileReqTransParams::read_bin(storage) && storage.read_le(crparent_);
}

// ---- set permissions

bool KT_FileReqTransParamsSetPerm::write_bin(KT_Storage& storage) const {
    KT_Stat st(KT_FileReqTransParams::write_bin(storage), KT_STAT_AT);
    if (st) st = storage.write_le(perm_);
    if (st) st = storage.write_le(mask_);
    if (st) st = storage.write_le(subdirs_first_);
    // The lock type comes from an accessor, not from a member of this class, which is why reading
    // it back needs a local number and set_lock_type.
    if (st) st = storage.write_le(static_cast<std::uint32_t>(lock_type()));
    if (st) st = Text256::write_bin(storage, tkn_sel_);
    if (st) st = Text256::write_bin(storage, tkn_all_);
    return st;
}

bool KT_FileReqTransParamsSetPerm::read_bin(KT_Storage& storage) {
    KT_Stat st(KT_FileReqTransParams::read_bin(storage), KT_STAT_AT);
    std::uint32_t lock = 0;
    if (st) st = storage.read_le(perm_);
    if (st) st = storage.read_le(mask_);
    if (st) st = storage.read_le(subdirs_first_);
    if (st) st = storage.read_le(lock);
    // Any number other than KT_LOCK_SHARED becomes exclusive, so a damaged record cannot bring in
    // a third value.
    if (st) set_lock_type(lock == KT_LOCK_SHARED ? KT_LOCK_SHARED : KT_LOCK_EXCLUSIVE);
    if (st) st = Text256::read_bin(storage, tkn_sel_);
    if (st) st = Text256::read_bin(storage, tkn_all_);
    return st;
}

// ---- crawl

bool KT_FileReqTransParamsCrawl::write_bin(KT_Storage& storage) const {
    // The stored order differs from the order in which the class declares these members; it is
    // this chain that read_bin must follow.
    return KT_FileReqTransParams::write_bin(storage) && storage.write_le(only_web_pages_) &&
           storage.write_le(export_file_) && storage.write_le(export_type_) &&
           Text256::write_bin(storage, export_path_);
}

bool KT_FileReqTransParamsCrawl::read_bin(KT_Storage& storage) {
    return KT_FileReqTransParams::read_bin(storage) && storage.read_le(only_web_pages_) &&
           storage.read_le(export_file_) && storage.read_le(export_type_) &&
           Text256::read_bin(storage, export_path_);
}

// ---- watch

bool KT_FileReqTransParamsWatch::write_bin(KT_Storage& storage) const {
    return KT_FileReqTransParams::write_bin(storage) && storage.write_le(tm_poll_) &&
           storage.write_le(use_pwd_) && Text128::write_bin(storage, email_);
}

bool KT_FileReqTransParamsWatch::read_bin(KT_Storage& storage) {
    // The address must be read with the same Text128 as it was written, since the template
    // argument sets the field's size.
    return KT_FileReqTransParams::read_bin(storage) && storage.read_le(tm_poll_) &&
           storage.read_le(use_pwd_) && Text128::read_bin(storage, email_);
}
