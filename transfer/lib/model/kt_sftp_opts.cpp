/*
 * Holds the defaults, group-wise copying and storage of SSH and SFTP options. Each set_params
 * passes the mask to its base before copying its own groups. In the data source record, load and
 * save also start with the network base, then handle the ASCII extension list by hand and the
 * other SFTP fields through one row table.
 */
#include "model/kt_sftp_opts.h"

#include <array>

#include "core/kt_opt_table.h"

namespace {

const char16_t kSftpAsciiExts[] = u"asp,bat,c,h,js,htm,html,php,pl,rtf,sh,shtml,txt";

}  // namespace

const char16_t KT_SshManOpts::kDefaultDisabled[] = u"des,arcfour,none";

KT_SshManOpts::KT_SshManOpts() : ciphers_(kDefaultDisabled) {
    set_amode_exts(KT_String());
}

KT_SshManOpts::~KT_SshManOpts() = default;

void KT_SshManOpts::set_params(const KT_SshManOpts& source, std::uint16_t mask) {
    KT_SessOpts::set_params(source, mask);
    // Both SSH fields belong to the protocol group, so without that bit only the session part is
    // copied.
    if (!(mask & KT_OPT_PROTOCOL)) return;
    compress_ = source.compress_;
    ciphers_ = source.ciphers_;
}

// The SSH constructor has already run and set its own extension list; this call replaces it.
KT_SftpManOpts::KT_SftpManOpts() {
    set_amode_exts(KT_String(kSftpAsciiExts));
}

KT_SftpManOpts::~KT_SftpManOpts() = default;

void KT_SftpManOpts::set_params(const KT_SftpManOpts& source, std::uint16_t mask) {
    KT_SshManOpts::set_params(source, mask);
    if (mask & KT_OPT_PROTOCOL) {
        aggressive_read_ = source.aggressive_read_;
        aggressive_write_ = source.aggressive_write_;
        preserve_tm_ = source.preserve_tm_;
        use_utf8_ = source.use_utf8_;
        res_lnks_ = source.res_lnks_;
    }
    // The time-out has its own group: a mask of only KT_OPT_LOW_LEVEL copies it and leaves the
    // five switches as they are. It is copied in seconds, as stored.
    if (mask & KT_OPT_LOW_LEVEL) tmout_msg_resp_ = source.tmout_msg_resp_;
}

struct KT_SftpOptsRows {
    using R = KT_SftpManOpts;
    // Both load and save use these rows, so a renamed key would no longer match values stored
    // under the old one. The struct is a friend of both option classes because the members it
    // points to are not public.
    static constexpr std::array<KT_OptField<R>, 8> kRows{{
        {u"CIPHERS_DISABLE", &R::ciphers_},
        {u"COMPRESS", &R::compress_},
        {u"AGGRESSIVE_READ", &R::aggressive_read_},
        {u"AGGRESSIVE_WRITE", &R::aggressive_write_},
        {u"PRESERVE_TM", &R::preserve_tm_},
        {u"USE_UTF8", &R::use_utf8_},
        {u"RESOLVE_LNKS", &R::res_lnks_},
        {u"TMOUT_MESSAGE_RESP", &R::tmout_msg_resp_},
    }};
};

KT_FileManSftpOpts::KT_FileManSftpOpts() : KT_FileManNetOpts(5, 3, 15) {
    man_path_ = KT_PathMan(u'/');
    set_ngrells_conn(0);
    set_ngrells_rsrv(1);
    set_can_resume_get(true);
    set_can_resume_put(true);
}

void KT_FileManSftpOpts::set_params(const KT_FileManSftpOpts& source, std::uint16_t mask) {
    KT_FileManNetOpts::set_params(source, mask);
    sftp_.set_params(source.sftp_, mask);
}

bool KT_FileManSftpOpts::save(KT_Storage& s, const KT_FileManSftpOpts& ref) const {
    KT_Stat st(KT_FileManNetOpts::save(s, ref), KT_STAT_AT);
    if (st) st = kt_opt_save<KT_SftpManOpts>(s, sftp_, ref.sftp_, KT_SftpOptsRows::kRows);
    // The list is written only when it differs from the reference, so a missing key means the
    // reference's list.
    if (st && !(sftp_.amode_exts() == ref.sftp_.amode_exts()))
        st = KT_DsVal::save_var(s, u"ASCII_EXTS", sftp_.amode_exts());
    return st;
}

// The result and known are separate answers: false means failure, while true with known still
// false means that no one recognised the key. The base is asked first, and a key it claims goes no
// further.
bool KT_FileManSftpOpts::load(const KT_String& key, const KT_String& value, bool& known) {
    if (!KT_FileManNetOpts::load(key, value, known)) return false;
    if (known) return true;
    if (key == u"ASCII_EXTS") {
        known = true;
        sftp_.set_amode_exts(value);
        return true;
    }
    return kt_opt_load<KT_SftpManOpts>(sftp_, key, value, known, KT_SftpOptsRows::kRows);
}
