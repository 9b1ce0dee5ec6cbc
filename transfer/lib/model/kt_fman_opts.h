// File-manager options: what a data source's file manager needs besides its protocol settings.
// KT_FileReqManOpts is shared with the transfer manager's record; KT_FileManOpts adds connections,
// the last destination, rules, bookmarks and the browse-window layout; KT_FileManNetOpts adds
// fragments, resume switches and (through the protocol record) the socket options;
// KT_FileManStdOpts is the local data source's record. KT_FtpManOpts and KT_FileManFtpOpts are
// the FTP data source's. All follow the option-record rules of kt_opts.h.
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_opts.h"
#include "core/kt_path.h"
#include "core/kt_sess_opts.h"
#include "core/kt_string.h"
#include "model/kt_bookmark.h"
#include "model/kt_dst_rules.h"
#include "model/kt_layout.h"

class KT_API KT_FileReqManOpts {
public:
    KT_FileReqManOpts(std::uint32_t ngrells, std::uint32_t rest_wait);

    const KT_PathMan& man_path() const { return man_path_; }
    KT_PathMan& man_path() { return man_path_; }
    void set_dir_pre(const KT_String& prefix) { man_path_.set_dir_pre(prefix); }
    std::uint32_t ngrells() const { return ngrells_; }
    // At least 1.
    void set_ngrells(std::uint32_t n) { ngrells_ = n < 1 ? 1 : n; }
    std::uint32_t nretries() const { return nretries_; }
    void set_nretries(std::uint32_t n) { nretries_ = n; }
    std::uint32_t rest_wait() const { return rest_wait_; }
    void set_rest_wait(std::uint32_t s) { rest_wait_ = s; }
    // KT_OPT_CONNECTIONS copies the connection count.
    void set_params(const KT_FileReqManOpts& source, std::uint16_t mask);

protected:
    KT_PathMan man_path_{u'\\'};
    std::uint32_t ngrells_;
    std::uint32_t nretries_ = 0;
    std::uint32_t rest_wait_;
};

class KT_API KT_FileManOpts : public KT_FileReqManOpts {
public:
    KT_FileManOpts(std::uint32_t ngrells, std::uint32_t rest_wait, std::uint16_t disp_flags);
    KT_FileManOpts(const KT_FileManOpts&) = default;
    KT_FileManOpts& operator=(const KT_FileManOpts&) = default;
    // Records of every kind are owned and deleted through this class.
    virtual ~KT_FileManOpts();
    virtual bool net() const { return false; }
    // The ASCII-transfer rules of the kind's settings (which files go as text); null for a kind
    // without them.
    virtual const KT_AModeOpts* ascii() const { return nullptr; }
    virtual KT_AModeOpts* ascii() { return nullptr; }

    const KT_String& path_down() const { return path_down_; }
    void set_path_down(const KT_String& p) { path_down_ = p; }
    std::uint32_t scan_cache() const { return scan_cache_; }
    void set_scan_cache(std::uint32_t n) { scan_cache_ = n; }
    bool temporary() const { return temporary_; }
    void set_temporary(bool on) { temporary_ = on; }
    bool rdonly() const { return rdonly_; }
    void set_rdonly(bool on) { rdonly_ = on; }
    const KT_LayoutInfo& layout() const { return layout_; }
    KT_LayoutInfo& layout() { return layout_; }
    const KT_BookmarkMan& bookmarks() const { return bookmarks_; }
    void set_bookmarks(const KT_BookmarkMan& b) { bookmarks_ = b; }
    const KT_DstFileNameMan& dfnm() const { return dfnm_; }
    KT_DstFileNameMan& dfnm() { return dfnm_; }

    void set_params(const KT_FileManOpts& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_FileManOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    KT_String path_down_;
    std::uint32_t scan_cache_ = 0;
    bool temporary_ = false;
    bool rdonly_ = false;
    KT_LayoutInfo layout_;
    KT_BookmarkMan bookmarks_;
    KT_DstFileNameMan dfnm_;
};

class KT_API KT_FileManNetOpts : public KT_FileManOpts {
public:
    KT_FileManNetOpts(std::uint32_t ngrells, std::uint32_t rest_wait, std::uint16_t disp_flags);
    bool net() const override { return true; }
    // The protocol record's socket options.
    virtual const KT_SessOpts& sess_opts() const = 0;
    virtual KT_SessOpts& sess_opts() = 0;
    const KT_AModeOpts* ascii() const override { return &sess_opts(); }
    KT_AModeOpts* ascii() override { return &sess_opts(); }

    // In bytes (the stored value is kilobytes); 0 switches multi-part downloads off.
    std::int64_t min_frag_size() const { return std::int64_t{min_frag_size_} * 1024; }
    std::uint32_t min_frag_size_kb() const { return min_frag_size_; }
    void set_min_frag_size(std::uint32_t kb) { min_frag_size_ = kb; }
    std::uint32_t ngrells_conn() const { return ngrells_conn_; }
    // At most the connection count as it is now.
    void set_ngrells_conn(std::uint32_t n) { ngrells_conn_ = n < ngrells() ? n : ngrells(); }
    std::uint32_t ngrells_rsrv() const { return ngrells_rsrv_; }
    // Below the connection count as it is now (else the count less one).
    void set_ngrells_rsrv(std::uint32_t n) { ngrells_rsrv_ = n < ngrells() ? n : ngrells() - 1; }
    bool can_resume_get() const { return can_resume_get_; }
    void set_can_resume_get(bool on) { can_resume_get_ = on; }
    bool can_resume_put() const { return can_resume_put_; }
    void set_can_resume_put(bool on) { can_resume_put_ = on; }

    void set_params(const KT_FileManNetOpts& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_FileManNetOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    std::uint32_t min_frag_size_ = 1024;
    std::uint32_t ngrells_conn_ = 0;
    std::uint32_t ngrells_rsrv_ = 1;
    bool can_resume_get_ = true;
    bool can_resume_put_ = false;
};

class KT_API KT_FileManStdOpts : public KT_FileManOpts {
public:
    // 3 connections, 2 s restart pause, tree and list panes; the local path syntax; the last
    // destination starts as the system's temporary folder.
    KT_FileManStdOpts();
    bool recycle() const { return recycle_; }
    void set_recycle(bool on) { recycle_ = on; }
    bool can_resume_put() const { return can_resume_put_; }
    void set_can_resume_put(bool on) { can_resume_put_ = on; }
    bool preserve_tm() const { return preserve_tm_; }
    void set_preserve_tm(bool on) { preserve_tm_ = on; }
    const KT_AModeOpts& amode() const { return amode_; }
    KT_AModeOpts& amode() { return amode_; }
    const KT_AModeOpts* ascii() const override { return &amode_; }
    KT_AModeOpts* ascii() override { return &amode_; }

    [[nodiscard]] bool save(KT_Storage& storage, const KT_FileManStdOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    bool recycle_ = true;
    bool can_resume_put_ = true;
    bool preserve_tm_ = false;
    KT_AModeOpts amode_;
};

// ---- FTP ---------------------------------------------------------------------------------------

struct KT_API KT_PortInt {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    bool operator==(const KT_PortInt&) const = default;
};

enum KT_FTP_CONN_MODE : std::uint8_t { KT_FTP_ACTIVE = 1, KT_FTP_PASSIVE = 2, KT_FTP_AUTO = 3 };
enum KT_FTP_DTRANS : std::uint8_t {
    KT_FTP_DTRANS_NO = 0,
    KT_FTP_DTRANS_YES = 1,
    KT_FTP_DTRANS_LOCAL = 2
};

class KT_API KT_FtpManOpts : public KT_SessOpts {
public:
    KT_FtpManOpts();

    KT_FTP_CONN_MODE conn_mode() const { return static_cast<KT_FTP_CONN_MODE>(conn_mode_); }
    void set_conn_mode(KT_FTP_CONN_MODE m) { conn_mode_ = m; }
    // Stored only from 1 to 3.
    void set_conn_mode(int m);
    KT_FTP_DTRANS dtrans() const { return static_cast<KT_FTP_DTRANS>(dtrans_); }
    void set_dtrans(KT_FTP_DTRANS d) { dtrans_ = d; }
    // Stored only from 0 to 2.
    void set_dtrans(int d);
    std::uint8_t list_flags() const { return list_flags_; }
    void set_list_flags(std::uint8_t f) { list_flags_ = f; }
    std::uint16_t keep_alive_int() const { return keep_alive_int_; }
    void set_keep_alive_int(std::uint16_t s) { keep_alive_int_ = s; }
    // Time-outs in milliseconds; set in seconds.
    unsigned tmout_welcome() const { return tmout_welcome_ * 1000; }
    unsigned tmout_trans_beg() const { return tmout_trans_beg_ * 1000; }
    unsigned tmout_trans_ack() const { return tmout_trans_ack_ * 1000; }
    unsigned tmout_cmd_resp() const { return tmout_cmd_resp_ * 1000; }
    void set_tmout_cmd_resp(std::uint32_t s) { tmout_cmd_resp_ = s; }
    bool limit_ports() const { return limit_ports_; }
    void set_limit_ports(bool on) { limit_ports_ = on; }
    bool use_utf8() const { return use_utf8_; }
    void set_use_utf8(bool on) { use_utf8_ = on; }
    void set_tmout_welcome(std::uint32_t s) { tmout_welcome_ = s; }
    // What follows AUTH before the login: 0 nothing, 1 PBSZ, 2 PBSZ and PROT.
    std::uint8_t expl_ssl_init() const { return expl_ssl_init_; }
    void set_expl_ssl_init(std::uint8_t level) { expl_ssl_init_ = level; }
    // The keep-alive command: 0 NOOP, 1 PWD.
    std::uint8_t keep_alive_cmd() const { return keep_alive_cmd_; }
    void set_keep_alive_cmd(std::uint8_t cmd) { keep_alive_cmd_ = cmd; }

    // "first-last" ranges joined by "," without blanks.
    KT_String port_ranges() const;
    // Replaces the ranges from such a text: items trimmed, empty ones dropped; an item without
    // "-" or with a zero port is skipped; first <= last is not checked.
    bool set_port_ranges(const KT_String& text);
    const std::vector<KT_PortInt>& list_port_ranges() const { return ports_; }

    // The data-transfer switches.
    bool use_append() const { return use_append_; }
    void set_use_append(bool on) { use_append_ = on; }
    bool use_restart() const { return use_restart_; }
    void set_use_restart(bool on) { use_restart_ = on; }
    bool use_pret() const { return use_pret_; }
    void set_use_pret(bool on) { use_pret_ = on; }
    bool ack_upload() const { return ack_upload_; }
    void set_ack_upload(bool on) { ack_upload_ = on; }
    bool sz_unrel() const { return sz_unrel_; }
    void set_sz_unrel(bool on) { sz_unrel_ = on; }
    bool res_lnks() const { return res_lnks_; }
    void set_res_lnks(bool on) { res_lnks_ = on; }
    // Commands name entries of the working directory after a CWD to their folder.
    bool use_cwd() const { return use_cwd_; }
    void set_use_cwd(bool on) { use_cwd_ = on; }
    void set_tmout_trans_beg(std::uint32_t s) { tmout_trans_beg_ = s; }
    void set_tmout_trans_ack(std::uint32_t s) { tmout_trans_ack_ = s; }

    void set_params(const KT_FtpManOpts& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_FtpManOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    friend struct KT_FtpManOptsRows;
    std::uint8_t conn_mode_ = KT_FTP_AUTO;
    std::uint8_t list_flags_ = 4;
    std::uint8_t dtrans_ = KT_FTP_DTRANS_NO;
    std::uint8_t keep_alive_cmd_ = 0;
    std::uint8_t expl_ssl_init_ = 1;
    std::uint16_t keep_alive_int_ = 180;
    std::uint32_t tmout_welcome_ = 5;
    std::uint32_t tmout_trans_beg_ = 60;
    std::uint32_t tmout_trans_ack_ = 90;
    std::uint32_t tmout_cmd_resp_ = 90;
    bool use_append_ = true;
    bool use_restart_ = true;
    bool use_cwd_ = true;
    bool use_pret_ = true;
    bool use_utf8_ = true;
    bool sz_unrel_ = false;
    bool limit_ports_ = false;
    bool ack_upload_ = false;
    bool res_lnks_ = true;
    std::vector<KT_PortInt> ports_;
};

class KT_API KT_FileManFtpOpts : public KT_FileManNetOpts {
public:
    // 5 connections (all logged in at start), 3 s restart pause, all panes; "/" and case.
    KT_FileManFtpOpts();
    const KT_SessOpts& sess_opts() const override { return ftp_; }
    KT_SessOpts& sess_opts() override { return ftp_; }
    const KT_FtpManOpts& ftp() const { return ftp_; }
    KT_FtpManOpts& ftp() { return ftp_; }

    void set_params(const KT_FileManFtpOpts& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_FileManFtpOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    KT_FtpManOpts ftp_;
};
