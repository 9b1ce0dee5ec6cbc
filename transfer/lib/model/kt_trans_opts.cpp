/*
 * Loads and saves the options of the transfer manager. Some live in the object and are described
 * by row tables; others, such as speed limits, time format and the two TREXPL switches, are
 * forwarded to state shared by the whole process, so changing them through one object changes them
 * for all. save leaves out values that equal their defaults, and load takes one key at a time,
 * trying the special keys, then the tables, then the pane layouts.
 */
#include "model/kt_trans_opts.h"

#include <array>
#include <atomic>

#include "core/kt_bwt_limits.h"
#include "core/kt_file_data.h"
#include "core/kt_opt_table.h"
#include "model/kt_req_settings.h"

namespace {

// The starting values of these two switches are repeated in save, which writes the first only when
// it is off and the second only when it is on. Change a default here and the test there must
// change too.
std::atomic<bool> g_trexpl_ftps{true};
std::atomic<bool> g_trexpl_https{false};

// save omits the count when it equals this number, so it must match the value the request settings
// start with; otherwise an omitted count would come back as something else.
constexpr unsigned kAddInitCntDefault = 5;

}  // namespace

// The rows are split into three tables so that save can write other keys between them; load
// searches all three, so a key's table affects only its place in the output.
struct KT_FileTransManOptsRows {
    using R = KT_FileTransManOpts;
    static constexpr std::array<KT_OptField<R>, 3> kCounts{{
        {u"NRETRIES", &R::nretries_},
        {u"NFRETRIES", &R::nfretries_},
        {u"NTMPFILES", &R::ntmpfiles_},
    }};
    static constexpr std::array<KT_OptField<R>, 3> kAuto{{
        {u"AUTO_RM_REQ", &R::auto_rm_req_},
        {u"AUTO_RM_REQ_START", &R::auto_rm_req_st_},
        {u"AUTO_HIST", &R::auto_hist_},
    }};
    static constexpr std::array<KT_OptField<R>, 8> kRest{{
        {u"FORCED_EXEC", &R::forced_exec_},
        {u"HISTORY_DAYS", &R::hist_days_},
        {u"HISTORY_MAX", &R::hist_max_},
        {u"HISTORY_TRUNC", &R::hist_trunc_},
        {u"SZ_IN_BYTES", &R::sz_in_bytes_},
        {u"SKIP_TMSZ", &R::skip_tmsz_},
        {u"RESUME", &R::resume_},
        {u"CMP_METHOD", &R::cmp_method_},
    }};
};

KT_FileTransManOpts::KT_FileTransManOpts() : KT_FileReqManOpts(50, 0) {
    // The reference object in save is built by this same constructor, so an unchanged 250 is not
    // written.
    nretries_ = 250;
    (void)pane_info_.insert(KT_PaneLayout(KT_String(u"TREE_"), KT_String(u"Data source tree")));
    KT_PaneLayout list(KT_String(u"LIST_"), KT_String(u"Request list"));
    list.set_clr_bckg(KT_CLR_INFOBK);
    (void)pane_info_.insert(list);
}

// The shared limiter counts in units 1024 times smaller than this interface: a limit of 102400
// there reads as 100 here, and setting 1.5 stores 1536.
double KT_FileTransManOpts::bwt_speed_in() const {
    return kt_bwt_limits().speed_in() / 1024;
}
void KT_FileTransManOpts::set_bwt_speed_in(double kb_per_s) {
    kt_bwt_limits().set_speed_in(kb_per_s * 1024);
}
double KT_FileTransManOpts::bwt_speed_out() const {
    return kt_bwt_limits().speed_out() / 1024;
}
void KT_FileTransManOpts::set_bwt_speed_out(double kb_per_s) {
    kt_bwt_limits().set_speed_out(kb_per_s * 1024);
}
KT_String KT_FileTransManOpts::bwt_tm() const {
    return kt_bwt_limits().tm();
}
bool KT_FileTransManOpts::set_bwt_tm(const KT_String& text) {
    return kt_bwt_limits().set_tm(text);
}
bool KT_FileTransManOpts::trexpl_ftps() {
    return g_trexpl_ftps.load();
}
void KT_FileTransManOpts::set_trexpl_ftps(bool on) {
    g_trexpl_ftps.store(on);
}
bool KT_FileTransManOpts::trexpl_https() {
    return g_trexpl_https.load();
}
void KT_FileTransManOpts::set_trexpl_https(bool on) {
    g_trexpl_https.store(on);
}
unsigned KT_FileTransManOpts::tm_form_sel() const {
    return KT_FileData::tm_form_sel();
}
void KT_FileTransManOpts::set_tm_form_sel(unsigned index) {
    KT_FileData::set_tm_form_sel(index);
}
unsigned KT_FileTransManOpts::add_init_cnt() const {
    return kt_req_add_init_cnt();
}
void KT_FileTransManOpts::set_add_init_cnt(unsigned count) {
    kt_req_set_add_init_cnt(count);
}

bool KT_FileTransManOpts::save(KT_Storage& s) const {
    // A default-built object, made once on the first call, supplies the defaults for the member
    // fields. It is no help for the forwarded options: it would read the same shared state as this
    // object and always compare equal, so those are tested against fixed values below.
    static const KT_FileTransManOpts reference;
    using Rows = KT_FileTransManOptsRows;
    KT_Stat st(KT_STAT_INIT);
    if (ngrells_ != reference.ngrells_)
        st = KT_DsVal::save_var(s, u"NTHREADS", std::int64_t{ngrells_});
    if (st) st = kt_opt_save<KT_FileTransManOpts>(s, *this, reference, Rows::kCounts);
    // Zero is the unwritten default for both speeds, so a record without the key leaves the
    // current limit untouched when loaded.
    if (st && bwt_speed_in() != 0) st = KT_DsVal::save_real(s, u"BWT_SPEED_IN", bwt_speed_in());
    if (st && bwt_speed_out() != 0) st = KT_DsVal::save_real(s, u"BWT_SPEED_OUT", bwt_speed_out());
    if (st && !bwt_tm().empty()) st = KT_DsVal::save_var(s, u"BWT_TM", bwt_tm());
    if (st && !trexpl_ftps()) st = KT_DsVal::save_bool(s, u"TREXPL_FTPS", false);
    if (st && trexpl_https()) st = KT_DsVal::save_bool(s, u"TREXPL_HTTPS", true);
    const KT_String custom = KT_FileData::tm_form_custom();
    if (st && !custom.empty()) st = KT_DsVal::save_var(s, u"TM_DISP_FORM", custom);
    // Selection 0 is the default and is left out.
    if (st && tm_form_sel() != 0)
        st = KT_DsVal::save_var(s, u"TM_DISP_SEL", std::int64_t{tm_form_sel()});
    if (st) st = kt_opt_save<KT_FileTransManOpts>(s, *this, reference, Rows::kAuto);
    if (st && add_init_cnt() != kAddInitCntDefault) {
        st = KT_DsVal::save_var(s, u"AUTO_RM_REQ_BLNK", std::int64_t{add_init_cnt()});
    }
    if (st) st = kt_opt_save<KT_FileTransManOpts>(s, *this, reference, Rows::kRest);
    if (st) st = pane_info_.save(s, reference.pane_info_);
    return st;
}

// Returns false only for a failure; a key that nobody recognises gives true with known false,
// provided the pane layouts report it that way. Values take effect at once, including those in
// shared state, so a later failure does not undo earlier keys.
bool KT_FileTransManOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    using Rows = KT_FileTransManOptsRows;
    // Set in advance for the special keys; the last branch takes it back before asking the tables.
    known = true;
    if (key == u"NTHREADS") {
        const std::int64_t n = KT_DsVal::get_int(value);
        // At least one thread is kept: a stored 0 or -4 becomes 1, while 20 stays 20.
        set_ngrells(static_cast<std::uint32_t>(n < 1 ? 1 : n));
    } else if (key == u"BWT_SPEED_IN") {
        set_bwt_speed_in(value.as_real());
    } else if (key == u"BWT_SPEED_OUT") {
        set_bwt_speed_out(value.as_real());
    } else if (key == u"BWT_TM") {
        // A refused text does not stop the load; the result goes no further than st.
        KT_Stat st(set_bwt_tm(value), KT_STAT_AT);
    } else if (key == u"TREXPL_FTPS" || key == u"TREXPL_HTTPS") {
        // Starts from the current state of the switch, and the setter runs only after the value
        // has been accepted, so a bad value changes nothing.
        bool on = key == u"TREXPL_FTPS" ? trexpl_ftps() : trexpl_https();
        if (!KT_DsVal::set_bool(value, on)) return false;
        if (key == u"TREXPL_FTPS") {
            set_trexpl_ftps(on);
        } else {
            set_trexpl_https(on);
        }
    } else if (key == u"TM_DISP_FORM") {
        KT_FileData::set_tm_form_custom(value);
    } else if (key == u"TM_DISP_SEL") {
        set_tm_form_sel(static_cast<unsigned>(KT_DsVal::get_int(value)));
    } else if (key == u"AUTO_RM_REQ_BLNK") {
        set_add_init_cnt(static_cast<unsigned>(KT_DsVal::get_int(value)));
    } else {
        known = false;
        // The tables are tried in turn until one claims the key. known must still be false when
        // the pane layouts are reached, since they decide the final answer.
        for (auto rows : {std::span<const KT_OptField<KT_FileTransManOpts>>(Rows::kCounts),
                          std::span<const KT_OptField<KT_FileTransManOpts>>(Rows::kAuto),
                          std::span<const KT_OptField<KT_FileTransManOpts>>(Rows::kRest)}) {
            if (!kt_opt_load<KT_FileTransManOpts>(*this, key, value, known, rows)) return false;
            if (known) return true;
        }
        return pane_info_.load(key, value, known);
    }
    return true;
}
