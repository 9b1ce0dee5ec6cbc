/*
 * Reads, writes and copies the option records of the file managers as key and value pairs. Each
 * save gets a reference record and passes it down level by level: the base part first, then the
 * level's own keys. A load offers one key to the base first and tries its own names only while
 * known is still false; a false return means failure, not an unknown key. set_params copies just
 * the groups whose bits are set in the mask. The connection count has to be in place before the
 * values limited by it are set.
 */
#include "model/kt_fman_opts.h"

#include <array>
#include <limits>

#include "core/kt_file.h"
#include "core/kt_opt_table.h"

namespace {

// Starting list for both the local and the FTP record, handed over as one comma-separated text.
constexpr char16_t kAsciiExts[] = u"asp,bat,c,h,js,htm,html,php,pl,rtf,sh,shtml,txt";

// Sizes are written as 64-bit values and read back as unsigned 32-bit ones (larger: the largest).
std::int64_t size_of(const KT_String& value) {
    // The width of unsigned long depends on the platform. Where it has 64 bits, a stored
    // 5000000000 comes back as 4294967295; where it has 32, the comparison never holds and the
    // value passes unchanged.
    const unsigned long v = value.as_unsigned();
    return v > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::int64_t>(v);
}

// The key names of one rule set, so that save_rules and load_rules can serve the skip rules and
// the overwrite rules with the same code.
struct RulesKeys {
    const char16_t* files;
    const char16_t* size;
    const char16_t* type;
};
constexpr RulesKeys kSkipKeys{u"RULES_SKIP_FILES", u"RULES_SKIP_SZ", u"RULES_SKIP_SZ_TYPE"};
constexpr RulesKeys kOvrwrtKeys{u"RULES_OVRWRT_FILES", u"RULES_OVRWRT_SZ", u"RULES_OVRWRT_SZ_TYPE"};

// All three values go through one writer, and its state is read once after the last of them.
bool save_rules(KT_Storage& s, const RulesKeys& keys, const KT_DstFileRules& r,
                const KT_DstFileRules& ref) {
    KT_OptWriter w(s);
    w.text(keys.files, r.file_types(), ref.file_types());
    w.num(keys.size, r.sz(), ref.sz());
    w.num(keys.type, r.sz_type(), ref.sz_type());
    KT_Stat st(w.ok(), KT_STAT_AT);
    return st;
}

// Changes at most one field of r. False means that the key is not in this set and r is untouched,
// so the caller can try the next set.
bool load_rules(const RulesKeys& keys, KT_DstFileRules& r, const KT_String& key,
                const KT_String& value) {
    if (key == keys.files) {
        r.set_file_types(value);
    } else if (key == keys.size) {
        r.set_sz(size_of(value));
    } else if (key == keys.type) {
        r.set_sz_type(static_cast<std::uint8_t>(KT_DsVal::get_int(value)));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- KT_FileReqManOpts -------------------------------------------------------------------------

KT_FileReqManOpts::KT_FileReqManOpts(std::uint32_t ngrells, std::uint32_t rest_wait)
    : ngrells_(ngrells < 1 ? 1 : ngrells), rest_wait_(rest_wait) {}

// The count is copied without a check because the constructor and set_ngrells have already raised
// a 0 in the source to 1. The restart pause, the retries and the path rules stay as they are.
void KT_FileReqManOpts::set_params(const KT_FileReqManOpts& source, std::uint16_t mask) {
    if (mask & KT_OPT_CONNECTIONS) ngrells_ = source.ngrells_;
}

// ---- KT_FileManOpts ----------------------------------------------------------------------------

KT_FileManOpts::KT_FileManOpts(std::uint32_t ngrells, std::uint32_t rest_wait,
                               std::uint16_t disp_flags)
    : KT_FileReqManOpts(ngrells, rest_wait), layout_(disp_flags) {}

KT_FileManOpts::~KT_FileManOpts() = default;

// The last destination, the bookmarks and the temporary and read-only switches belong to no mask
// bit here, so the target keeps its own.
void KT_FileManOpts::set_params(const KT_FileManOpts& source, std::uint16_t mask) {
    KT_FileReqManOpts::set_params(source, mask);
    layout_.set_params(source.layout_, mask);
    if (mask & KT_OPT_CONNECTIONS) scan_cache_ = source.scan_cache_;
    if (mask & KT_OPT_RULES) {
        dfnm_.set_rules_skip(source.dfnm_.rules_skip());
        dfnm_.set_rules_ovrwrt(source.dfnm_.rules_ovrwrt());
    }
    // Command, search text and replacement move together; a command left with the patterns of
    // another record would rename differently.
    if (mask & KT_OPT_NAME_CONV) {
        dfnm_.set_cmd(source.dfnm_.cmd());
        dfnm_.set_ren_srch(source.dfnm_.ren_srch());
        dfnm_.set_ren_repl(source.dfnm_.ren_repl());
    }
}

// The layout is written first, and if that fails none of the keys below are tried. The two rule
// sets follow last, each only if everything before it succeeded.
bool KT_FileManOpts::save(KT_Storage& s, const KT_FileManOpts& ref) const {
    KT_Stat st(layout_.save(s, ref.layout_), KT_STAT_AT);
    if (!st) return false;
    KT_OptWriter w(s);
    // Written ahead of the connection limits of the network record, which are cut to this count
    // when they are loaded.
    w.num(u"NTHREADS", ngrells_, ref.ngrells_);
    w.num(u"REST_WAIT", rest_wait_, ref.rest_wait_);
    w.text(u"PATH_DOWN", path_down_, ref.path_down_);
    w.flag(u"TEMPORARY", temporary_, ref.temporary_);
    w.flag(u"RDONLY", rdonly_, ref.rdonly_);
    w.num(u"SCAN_CACHE", scan_cache_, ref.scan_cache_);
    w.text(u"BOOKMARKS", bookmarks_.as_str(), ref.bookmarks_.as_str());
    w.num(u"CONV_NAME_CMD", dfnm_.cmd(), ref.dfnm_.cmd());
    w.text(u"CONV_NAME_SRCH", dfnm_.ren_srch(), ref.dfnm_.ren_srch());
    w.text(u"CONV_NAME_REPL", dfnm_.ren_repl(), ref.dfnm_.ren_repl());
    st = w.ok();
    if (st) st = save_rules(s, kSkipKeys, dfnm_.rules_skip(), ref.dfnm_.rules_skip());
    if (st) st = save_rules(s, kOvrwrtKeys, dfnm_.rules_ovrwrt(), ref.dfnm_.rules_ovrwrt());
    return st;
}

// The layout gets the key first. After that known is set to true in advance, and only the last
// branch takes it back, so a derived record sees false just for keys that nobody here took.
bool KT_FileManOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    known = false;
    if (!layout_.load(key, value, known)) return false;
    if (known) return true;
    known = true;
    // Read before the key is compared, so texts pass through here too; only the number branches
    // use the result.
    const std::int64_t n = KT_DsVal::get_int(value);
    if (key == u"NTHREADS") {
        // The test runs on the signed 64-bit value. A stored -1 becomes 1, whereas casting it
        // first would give 4294967295 connections.
        set_ngrells(static_cast<std::uint32_t>(n < 1 ? 1 : n));
    } else if (key == u"REST_WAIT") {
        rest_wait_ = static_cast<std::uint32_t>(n);
    } else if (key == u"PATH_DOWN") {
        path_down_ = value;
    } else if (key == u"TEMPORARY") {
        // The result of the conversion becomes the result of the load, with known still true: a
        // failure here concerns the value, not the key.
        return KT_DsVal::set_bool(value, temporary_);
    } else if (key == u"RDONLY") {
        return KT_DsVal::set_bool(value, rdonly_);
    } else if (key == u"SCAN_CACHE") {
        scan_cache_ = static_cast<std::uint32_t>(n);
    } else if (key == u"BOOKMARKS") {
        // A text that does not pair up is reported by the list; the load goes on.
        KT_Stat st(bookmarks_.init(value), KT_STAT_AT);
    } else if (key == u"CONV_NAME_CMD") {
        dfnm_.set_cmd(static_cast<std::uint8_t>(n));
    } else if (key == u"CONV_NAME_SRCH") {
        dfnm_.set_ren_srch(value);
    } else if (key == u"CONV_NAME_REPL") {
        dfnm_.set_ren_repl(value);
    } else {
        // The rules are edited in copies and put back only if load_rules took the key, so a
        // foreign key changes neither set.
        KT_DstFileRules skip = dfnm_.rules_skip();
        KT_DstFileRules ovrwrt = dfnm_.rules_ovrwrt();
        if (load_rules(kSkipKeys, skip, key, value)) {
            dfnm_.set_rules_skip(skip);
        } else if (load_rules(kOvrwrtKeys, ovrwrt, key, value)) {
            dfnm_.set_rules_ovrwrt(ovrwrt);
        } else {
            known = false;
        }
    }
    return true;
}

// ---- KT_FileManNetOpts -------------------------------------------------------------------------

KT_FileManNetOpts::KT_FileManNetOpts(std::uint32_t ngrells, std::uint32_t rest_wait,
                                     std::uint16_t disp_flags)
    : KT_FileManOpts(ngrells, rest_wait, disp_flags) {}

// Leaves the socket options alone; the FTP record copies them through its own protocol part.
void KT_FileManNetOpts::set_params(const KT_FileManNetOpts& source, std::uint16_t mask) {
    KT_FileManOpts::set_params(source, mask);
    // Copied without the limits of the setters. The base call has taken ngrells_ from the same
    // source under the same bit, so the three numbers still fit together.
    if (mask & KT_OPT_CONNECTIONS) {
        ngrells_conn_ = source.ngrells_conn_;
        ngrells_rsrv_ = source.ngrells_rsrv_;
    }
    if (mask & KT_OPT_TRANSFERS) {
        min_frag_size_ = source.min_frag_size_;
        can_resume_get_ = source.can_resume_get_;
        can_resume_put_ = source.can_resume_put_;
    }
}

// Common keys come first, then the network ones, then the socket options through sess_opts(). Each
// stage runs only if the one before it succeeded.
bool KT_FileManNetOpts::save(KT_Storage& s, const KT_FileManNetOpts& ref) const {
    KT_Stat st(KT_FileManOpts::save(s, ref), KT_STAT_AT);
    if (!st) return false;
    KT_OptWriter w(s);
    w.num(u"MIN_FRAG_SIZE", min_frag_size_, ref.min_frag_size_);
    w.num(u"NTHREADS_CONN", ngrells_conn_, ref.ngrells_conn_);
    w.num(u"NTHREADS_RSRV", ngrells_rsrv_, ref.ngrells_rsrv_);
    w.flag(u"RESUME_GET", can_resume_get_, ref.can_resume_get_);
    w.flag(u"RESUME_PUT", can_resume_put_, ref.can_resume_put_);
    st = w.ok();
    if (st) st = sess_opts().save(s, ref.sess_opts());
    return st;
}

bool KT_FileManNetOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    if (!KT_FileManOpts::load(key, value, known)) return false;
    if (known) return true;
    known = true;
    const auto n = static_cast<std::uint32_t>(KT_DsVal::get_int(value));
    if (key == u"MIN_FRAG_SIZE") {
        min_frag_size_ = n;
    } else if (key == u"NTHREADS_CONN") {
        // Cut to the count as it stands at this moment. With 5 connections set, a stored 8 ends as
        // 5; if NTHREADS=10 was loaded before it, the 8 is kept.
        set_ngrells_conn(n);
    } else if (key == u"NTHREADS_RSRV") {
        // A value that reaches the count becomes the count less one: 5 of 5 ends as 4. As the
        // count is at least 1, the subtraction cannot go below 0.
        set_ngrells_rsrv(n);
    } else if (key == u"RESUME_GET") {
        return KT_DsVal::set_bool(value, can_resume_get_);
    } else if (key == u"RESUME_PUT") {
        return KT_DsVal::set_bool(value, can_resume_put_);
    } else {
        // Keys not matched above go to the socket options, whose result is returned as it is.
        return sess_opts().load(key, value, known);
    }
    return true;
}

// ---- KT_FileManStdOpts -------------------------------------------------------------------------

KT_FileManStdOpts::KT_FileManStdOpts() : KT_FileManOpts(3, 2, 3) {
    man_path_ = KT_PathMan();  // the local file system's syntax
    set_path_down(KT_File::path(KT_PATH_TEMP, false));
    amode_.set_amode_exts(kAsciiExts);
}

// This class has no set_params of its own; the inherited one does not reach the four settings
// written here.
bool KT_FileManStdOpts::save(KT_Storage& s, const KT_FileManStdOpts& ref) const {
    KT_Stat st(KT_FileManOpts::save(s, ref), KT_STAT_AT);
    if (!st) return false;
    KT_OptWriter w(s);
    w.flag(u"RECYCLE", recycle_, ref.recycle_);
    // The network record uses the same key for its own switch. They do not collide, since neither
    // class derives from the other and a record is only one of them.
    w.flag(u"RESUME_PUT", can_resume_put_, ref.can_resume_put_);
    w.flag(u"PRESERVE_TM", preserve_tm_, ref.preserve_tm_);
    w.text(u"ASCII_EXTS", amode_.amode_exts(), ref.amode_.amode_exts());
    st = w.ok();
    return st;
}

// Here known is cleared at the end instead of in a last branch; the meaning for the caller is the
// same as in the base.
bool KT_FileManStdOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    if (!KT_FileManOpts::load(key, value, known)) return false;
    if (known) return true;
    known = true;
    if (key == u"RECYCLE") return KT_DsVal::set_bool(value, recycle_);
    if (key == u"RESUME_PUT") return KT_DsVal::set_bool(value, can_resume_put_);
    if (key == u"PRESERVE_TM") return KT_DsVal::set_bool(value, preserve_tm_);
    if (key == u"ASCII_EXTS") {
        amode_.set_amode_exts(value);
        return true;
    }
    known = false;
    return true;
}

// ---- KT_FtpManOpts -----------------------------------------------------------------------------

struct KT_FtpManOptsRows {
    using R = KT_FtpManOpts;
    // The plain keys, in the order they are written (after CONN_MODE, before the ranges).
    static constexpr std::array<KT_OptField<R>, 18> kRows{{
        {u"LIST_PARAMS", &R::list_flags_},
        {u"DIRECT_TRANS", &R::dtrans_},
        {u"KEEP_ALIVE_INT", &R::keep_alive_int_},
        {u"KEEP_ALIVE_CMD", &R::keep_alive_cmd_},
        {u"EXPL_SSL_INIT", &R::expl_ssl_init_},
        {u"TMOUT_WELCOME", &R::tmout_welcome_},
        {u"TMOUT_CMD_RESP", &R::tmout_cmd_resp_},
        {u"TMOUT_TRANS_BEG", &R::tmout_trans_beg_},
        {u"TMOUT_TRANS_ACK", &R::tmout_trans_ack_},
        {u"ACK_UPLOAD", &R::ack_upload_},
        {u"RESOLVE_LNKS", &R::res_lnks_},
        {u"USE_APPEND", &R::use_append_},
        {u"USE_RESTART", &R::use_restart_},
        {u"USE_CWD", &R::use_cwd_},
        {u"USE_PRET", &R::use_pret_},
        {u"USE_UTF8", &R::use_utf8_},
        {u"SZ_UNRELIABLE", &R::sz_unrel_},
        {u"LIMIT_PORTS", &R::limit_ports_},
    }};
};

// Only values that belong to the base class are set here; the FTP fields have their defaults in
// the class definition.
KT_FtpManOpts::KT_FtpManOpts() {
    set_no_delay(true);
    set_amode_exts(kAsciiExts);
}

// A number outside the range is ignored and the old mode stays. This overload serves loaded
// numbers; the one taking the enum stores without a check.
void KT_FtpManOpts::set_conn_mode(int m) {
    if (m >= KT_FTP_ACTIVE && m <= KT_FTP_AUTO) conn_mode_ = static_cast<std::uint8_t>(m);
}

// The check comes before the narrowing: 256 cast first would turn into 0 and pass as
// KT_FTP_DTRANS_NO.
void KT_FtpManOpts::set_dtrans(int d) {
    if (d >= KT_FTP_DTRANS_NO && d <= KT_FTP_DTRANS_LOCAL) dtrans_ = static_cast<std::uint8_t>(d);
}

// Gives the form that set_port_ranges reads, for example "20-30,5000-5010", and an empty text for
// no ranges. save also uses it to compare two lists.
KT_String KT_FtpManOpts::port_ranges() const {
    KT_String out;
    for (const KT_PortInt& r : ports_) {
        if (!out.empty()) out += u",";
        out += KT_String::format_impl(u"%u-%u", static_cast<unsigned>(r.first),
                                      static_cast<unsigned>(r.last));
    }
    return out;
}

bool KT_FtpManOpts::set_port_ranges(const KT_String& text) {
    // The old ranges go before the new text is split, so a failed split leaves the list empty.
    ports_.clear();
    KTTL::KT_ListVal<KT_String> items;
    KT_Stat st(text.parse(items, KT_String(u","), false), KT_STAT_AT);
    // With "5000-5010,x,0-9" only the first item is stored: the second has no dash and the third
    // starts at port 0.
    for (unsigned i = 0; st && i < items.list_count(); ++i) {
        std::uint32_t dash = 0;
        const KT_String& item = items.at(i);
        if (!item.contains(u'-', 0, &dash)) continue;
        const auto first = static_cast<std::uint16_t>(item.part(0, dash).as_unsigned());
        const auto last =
            static_cast<std::uint16_t>(item.part(dash + 1, item.length()).as_unsigned());
        if (first == 0 || last == 0) continue;
        ports_.push_back(KT_PortInt{.first = first, .last = last});
    }
    return st;
}

// Unlike save, this does call the base class, because the network record does not copy the socket
// options itself.
void KT_FtpManOpts::set_params(const KT_FtpManOpts& s, std::uint16_t mask) {
    KT_SessOpts::set_params(s, mask);
    if (mask & KT_OPT_PROTOCOL) {
        list_flags_ = s.list_flags_;
        keep_alive_cmd_ = s.keep_alive_cmd_;
        keep_alive_int_ = s.keep_alive_int_;
        expl_ssl_init_ = s.expl_ssl_init_;
        use_append_ = s.use_append_;
        use_restart_ = s.use_restart_;
        use_cwd_ = s.use_cwd_;
        use_pret_ = s.use_pret_;
        use_utf8_ = s.use_utf8_;
        sz_unrel_ = s.sz_unrel_;
        res_lnks_ = s.res_lnks_;
    }
    if (mask & KT_OPT_LOW_LEVEL) {
        tmout_welcome_ = s.tmout_welcome_;
        tmout_trans_beg_ = s.tmout_trans_beg_;
        tmout_trans_ack_ = s.tmout_trans_ack_;
        tmout_cmd_resp_ = s.tmout_cmd_resp_;
    }
    if (mask & KT_OPT_FTP_DATA) {
        conn_mode_ = s.conn_mode_;
        dtrans_ = s.dtrans_;
        ack_upload_ = s.ack_upload_;
    }
    // The switch and its ranges go together, so a limit taken from the source never applies to the
    // target's old ranges.
    if (mask & KT_OPT_FTP_PORTS) {
        limit_ports_ = s.limit_ports_;
        ports_ = s.ports_;
    }
}

// Does not write the socket options: KT_FileManNetOpts::save has already done so when the FTP
// record calls this.
bool KT_FtpManOpts::save(KT_Storage& s, const KT_FtpManOpts& ref) const {
    KT_Stat st(KT_STAT_INIT);
    if (conn_mode_ != ref.conn_mode_)
        st = KT_DsVal::save_var(s, u"CONN_MODE", std::int64_t{conn_mode_});
    if (st) st = kt_opt_save<KT_FtpManOpts>(s, *this, ref, KT_FtpManOptsRows::kRows);
    // Compared as text. If the ranges were removed but the reference has some, an empty text is
    // stored, and loading it clears the list again.
    if (st && !(port_ranges() == ref.port_ranges()))
        st = KT_DsVal::save_var(s, u"PORT_RANGES", port_ranges());
    if (st && !(amode_exts() == ref.amode_exts()))
        st = KT_DsVal::save_var(s, u"ASCII_EXTS", amode_exts());
    return st;
}

bool KT_FtpManOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    known = true;
    if (key == u"CONN_MODE") {
        set_conn_mode(static_cast<int>(KT_DsVal::get_int(value)));
        return true;
    }
    // This key is also in kRows. Taking it here first sends the number through the range check of
    // set_dtrans instead of the plain table.
    if (key == u"DIRECT_TRANS") {
        set_dtrans(static_cast<int>(KT_DsVal::get_int(value)));
        return true;
    }
    if (key == u"PORT_RANGES") {
        // Ranges that do not split are reported; the load goes on with what was read.
        KT_Stat st(set_port_ranges(value), KT_STAT_AT);
        return true;
    }
    if (key == u"ASCII_EXTS") {
        set_amode_exts(value);
        return true;
    }
    // Cleared before the table is searched, as it was set to true for the branches above.
    known = false;
    return kt_opt_load<KT_FtpManOpts>(*this, key, value, known, KT_FtpManOptsRows::kRows);
}

// ---- KT_FileManFtpOpts -------------------------------------------------------------------------

KT_FileManFtpOpts::KT_FileManFtpOpts() : KT_FileManNetOpts(5, 3, 15) {
    man_path_ = KT_PathMan(u'/');
    // Works because the base constructor has already set the count to 5; the setter would cut the
    // value to a smaller count.
    set_ngrells_conn(5);
}

void KT_FileManFtpOpts::set_params(const KT_FileManFtpOpts& source, std::uint16_t mask) {
    KT_FileManNetOpts::set_params(source, mask);
    ftp_.set_params(source.ftp_, mask);
}

// The FTP keys follow the common and socket keys and are skipped if those fail.
bool KT_FileManFtpOpts::save(KT_Storage& s, const KT_FileManFtpOpts& ref) const {
    KT_Stat st(KT_FileManNetOpts::save(s, ref), KT_STAT_AT);
    if (st) st = ftp_.save(s, ref.ftp_);
    return st;
}

// The protocol part sees only keys that the levels below left unknown, and it decides the final
// known.
bool KT_FileManFtpOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    if (!KT_FileManNetOpts::load(key, value, known)) return false;
    if (known) return true;
    return ftp_.load(key, value, known);
}
