/*
 * Copies, saves and loads the options of HTTP data sources. Each operation runs the network base
 * first and then adds the HTTP and WebDAV parts. Plain switches and numbers go through a shared
 * row table, while values that need their own conversion, such as the version, are handled by
 * name. Loading passes a key from one stage to the next until one of them reports it as known.
 */
#include "model/kt_http_opts.h"

#include <array>

#include "core/kt_opt_table.h"

KT_HttpManOpts::KT_HttpManOpts() {
    set_amode_exts(KT_String());
}

KT_HttpManOpts::~KT_HttpManOpts() = default;

// Each mask bit selects one group, and groups whose bit is missing keep the target's values. The
// header time-out belongs to the low-level group, so copying the protocol group alone leaves it
// unchanged.
void KT_HttpManOpts::set_params(const KT_HttpManOpts& source, std::uint16_t mask) {
    KT_SessOpts::set_params(source, mask);
    if (mask & KT_OPT_PROTOCOL) {
        ver_major_ = source.ver_major_;
        ver_minor_ = source.ver_minor_;
        auto_mkdir_ = source.auto_mkdir_;
        persistent_ = source.persistent_;
        sz_unrel_ = source.sz_unrel_;
        cookies_ = source.cookies_;
        list_method_ = source.list_method_;
        basic_plain_ = source.basic_plain_;
        ntlm_v1_ = source.ntlm_v1_;
    }
    if (mask & KT_OPT_LOW_LEVEL) tmout_hdr_resp_ = source.tmout_hdr_resp_;
}

// A separate struct because the rows point to private members, which KT_HttpManOpts opens to it as
// a friend. Saving picks rows by position, so inserting or reordering rows also changes what those
// slices cover; loading uses the whole table.
struct KT_HttpOptsRows {
    using R = KT_HttpManOpts;
    static constexpr std::array<KT_OptField<R>, 7> kRows{{
        {u"AUTO_MKDIR", &R::auto_mkdir_},
        {u"PERSISTENT", &R::persistent_},
        {u"SZ_UNRELIABLE", &R::sz_unrel_},
        {u"COOKIES", &R::cookies_},
        {u"TMOUT_HEADER_RESP", &R::tmout_hdr_resp_},
        {u"BASIC_PLAIN", &R::basic_plain_},
        {u"NTLM_V1", &R::ntlm_v1_},
    }};
};

KT_FileManHttpOpts::KT_FileManHttpOpts() : KT_FileManNetOpts(5, 3, 15) {
    // Server paths use "/" whatever the separator of the local platform is.
    man_path_ = KT_PathMan(u'/');
    set_ngrells_conn(0);
    set_ngrells_rsrv(1);
    set_can_resume_get(true);
    set_can_resume_put(false);
}

void KT_FileManHttpOpts::set_params(const KT_FileManHttpOpts& source, std::uint16_t mask) {
    KT_FileManNetOpts::set_params(source, mask);
    http_.set_params(source.http_, mask);
    // The lock settings have their own bit; without it the network and HTTP parts are already
    // copied and the locks stay as they were.
    if (!(mask & KT_OPT_WEBDAV)) return;
    lock_type_ = source.lock_type_;
    lock_auto_ = source.lock_auto_;
    lock_tmout_ = source.lock_tmout_;
    del_at_once_ = source.del_at_once_;
}

bool KT_FileManHttpOpts::save(KT_Storage& s, const KT_FileManHttpOpts& ref) const {
    KT_Stat st(KT_FileManNetOpts::save(s, ref), KT_STAT_AT);
    if (!st) return false;
    // The rows in key order, with the list method between the switches and the time-out.
    const auto& rows = KT_HttpOptsRows::kRows;
    st = kt_opt_save<KT_HttpManOpts>(s, http_, ref.http_, std::span(rows.data(), 4));
    // The writer keeps a state of its own beside `st`, so later steps ask both and the result
    // joins them.
    KT_OptWriter w(s);
    if (st) w.num(u"HTTP_LIST_METHOD", http_.list_method_, ref.http_.list_method_);
    if (st && w.ok())
        st = kt_opt_save<KT_HttpManOpts>(s, http_, ref.http_, std::span(rows).last(1));
    // One differing number is enough to write both, because they share one text: 1.0 against a
    // reference of 1.1 gives "1.0".
    if (st && w.ok() &&
        (http_.ver_major_ != ref.http_.ver_major_ || http_.ver_minor_ != ref.http_.ver_minor_)) {
        w.text(u"VERSION",
               KT_String::format_impl(u"%u.%u", static_cast<unsigned>(http_.ver_major_),
                                      static_cast<unsigned>(http_.ver_minor_)),
               KT_String());
    }
    if (st && w.ok()) w.text(u"ASCII_EXTS", http_.amode_exts(), ref.http_.amode_exts());
    if (st && w.ok()) {
        w.num(u"LOCK_TYPE", lock_type_, ref.lock_type_);
        w.num(u"LOCK_AUTO", lock_auto_, ref.lock_auto_);
        w.num(u"LOCK_TMOUT", lock_tmout_, ref.lock_tmout_);
        w.flag(u"DEL_AT_ONCE", del_at_once_, ref.del_at_once_);
    }
    return st && w.ok();
}

// The return value and `known` are separate answers: a key that no stage recognises returns true
// with `known` false, while false means that a stage failed on the key or its value.
bool KT_FileManHttpOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    if (!KT_FileManNetOpts::load(key, value, known)) return false;
    if (known) return true;
    if (!kt_opt_load<KT_HttpManOpts>(http_, key, value, known, KT_HttpOptsRows::kRows))
        return false;
    if (known) return true;
    // Assumed known from here on; the last branch takes it back, so a new key needs only its own
    // branch.
    known = true;
    if (key == u"HTTP_LIST_METHOD") {
        http_.list_method_ = static_cast<KT_HTTP_LIST_METHOD>(KT_DsVal::get_int(value));
    } else if (key == u"VERSION") {
        // A text without "." gives 0.0; the numbers are not checked.
        std::uint32_t dot = 0;
        // For "1.1" the dot is at index 1, so the major number comes from part(0, 1) and the minor
        // from part(2, 3).
        const bool has_dot = value.contains(u'.', 0, &dot);
        http_.ver_major_ =
            has_dot ? static_cast<std::uint32_t>(value.part(0, dot).as_unsigned()) : 0;
        http_.ver_minor_ =
            has_dot ? static_cast<std::uint32_t>(value.part(dot + 1, value.length()).as_unsigned())
                    : 0;
    } else if (key == u"ASCII_EXTS") {
        http_.set_amode_exts(value);
    } else if (key == u"LOCK_TYPE") {
        // The number is cast without a range check, so a stored value outside the enumeration is
        // taken over as it is.
        lock_type_ = static_cast<KT_LOCK_TYPE>(KT_DsVal::get_int(value));
    } else if (key == u"LOCK_AUTO") {
        // The cast to 16 bits keeps only the low bits of a larger number.
        lock_auto_ = static_cast<std::uint16_t>(KT_DsVal::get_int(value));
    } else if (key == u"LOCK_TMOUT") {
        lock_tmout_ = static_cast<std::uint32_t>(KT_DsVal::get_int(value));
    } else if (key == u"DEL_AT_ONCE") {
        // Unlike the numeric keys, this one can fail: the result of set_bool is passed on, with
        // `known` still true.
        return KT_DsVal::set_bool(value, del_at_once_);
    } else {
        known = false;
    }
    return true;
}
