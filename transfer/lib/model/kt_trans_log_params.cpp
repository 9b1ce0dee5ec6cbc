/*
 * Copies, adjusts and stores the parameters common to the transfer requests. write_bin and
 * read_bin must handle the same fields in the same order and widths, since the record carries no
 * field tags.
 */
#include "model/kt_trans_log_params.h"

#include "core/kt_clen_str.h"
#include "core/kt_stat.h"
#include "model/kt_ds_man_req.h"

// The fields are listed by hand, so a new one must be added here as well; the defaulted copy
// constructor would pick it up, but assignment would silently leave it out.
KT_FileReqTransParams& KT_FileReqTransParams::operator=(const KT_FileReqTransParams& other) {
    forced_exec_ = other.forced_exec_;
    lock_type_ = other.lock_type_;
    lock_tmout_ = other.lock_tmout_;
    no_hist_ = other.no_hist_;
    quiet_ = other.quiet_;
    tm_start_ = other.tm_start_;
    id_ret_ = other.id_ret_;
    filter_ = other.filter_;
    name_ = other.name_;
    return *this;
}

KT_FileReqTransParams::~KT_FileReqTransParams() = default;

void KT_FileReqTransParams::set_name(const KT_String& name) {
    // One place of the 129 stays free: a name of 128 characters is kept whole, one of 129 or 300
    // is cut to 128.
    name_ = name.length() < kNameField ? name : name.part(0, kNameField - 1);
}

// Both switches must be on; otherwise the request keeps the filter it has.
void KT_FileReqTransParams::inherit_filter(bool tree_uses_filter, bool filter_for_requests,
                                           const KT_FileFilter& tree_filter) {
    if (!tree_uses_filter || !filter_for_requests) return;
    filter_ = tree_filter;
    for (unsigned i = 0; i < 2; ++i) {
        KT_FileFilterElem& e = filter_.elem(i);
        // Only the one bit is cleared, so the other apply bits of the element survive.
        e.set_apply(static_cast<std::uint8_t>(e.apply() & ~KT_FF_PASS_OTHERS));
    }
}

void KT_FileReqTransParams::inherit(const KT_DsManReqSettings& man) {
    inherit_filter(man.tree_filter_on, man.filter_for_reqs, man.filter);
}

bool KT_FileReqTransParams::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(static_cast<std::uint32_t>(forced_exec_)), KT_STAT_AT);
    if (st) st = storage.write_le(no_hist_);
    if (st) st = tm_start_.write_bin(storage);
    if (st) st = id_ret_.write_bin(storage);
    if (st) st = filter_.write_bin(storage);
    if (st) st = KT_CLenStr<kNameField>::write_bin(storage, name_);
    return st;
}

bool KT_FileReqTransParams::read_bin(KT_Storage& storage) {
    // Read into a local first, so a short read leaves the member alone and a stored 7 never
    // becomes an enum value; it turns into KT_FEXEC_OFF, while 2 is kept.
    std::uint32_t forced = 0;
    KT_Stat st(storage.read_le(forced), KT_STAT_AT);
    // A value from a damaged record beyond the three states asks its questions.
    if (st) forced_exec_ = forced <= KT_FEXEC_UNDEF ? KT_FEXEC_TYPE(forced) : KT_FEXEC_OFF;
    if (st) st = storage.read_le(no_hist_);
    if (st) st = tm_start_.read_bin(storage);
    if (st) st = id_ret_.read_bin(storage);
    if (st) st = filter_.read_bin(storage);
    if (st) st = KT_CLenStr<kNameField>::read_bin(storage, name_);
    return st;
}
