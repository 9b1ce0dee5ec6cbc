// KT_FileTransManOpts: the settings of the transfer manager (the process-wide request queue), and
// a few settings of other classes saved with it: the bandwidth limits and their windows (kept by
// the sessions, reached through core/kt_bwt_limits.h), the certificate-trust flags of FTPS and
// HTTPS, the date and time format of file lists (kept by KT_FileData) and the highlight count of
// changed requests (kept by the request layer). Those live outside the record: every copy shares
// them. It saves against a default record of its own and is never inherited.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "model/kt_fman_opts.h"
#include "model/kt_layout.h"

// The system colour of tooltip backgrounds (0x00BBGGRR), the request list's default background.
inline constexpr std::uint32_t KT_CLR_INFOBK = 0xE1FFFF;

class KT_API KT_FileTransManOpts : public KT_FileReqManOpts {
public:
    KT_FileTransManOpts();

    std::uint8_t auto_rm_req() const { return auto_rm_req_; }
    void set_auto_rm_req(std::uint8_t v) { auto_rm_req_ = v; }
    std::uint8_t auto_rm_req_st() const { return auto_rm_req_st_; }
    void set_auto_rm_req_st(std::uint8_t v) { auto_rm_req_st_ = v; }
    std::uint8_t auto_hist() const { return auto_hist_; }
    void set_auto_hist(std::uint8_t v) { auto_hist_ = v; }
    std::uint32_t ntmpfiles() const { return ntmpfiles_; }
    void set_ntmpfiles(std::uint32_t n) { ntmpfiles_ = n; }
    std::uint32_t nfretries() const { return nfretries_; }
    void set_nfretries(std::uint32_t n) { nfretries_ = n; }
    bool forced_exec() const { return forced_exec_; }
    void set_forced_exec(bool on) { forced_exec_ = on; }
    bool hist_trunc() const { return hist_trunc_; }
    void set_hist_trunc(bool on) { hist_trunc_ = on; }
    bool sz_in_bytes() const { return sz_in_bytes_; }
    void set_sz_in_bytes(bool on) { sz_in_bytes_ = on; }
    std::uint32_t hist_days() const { return hist_days_; }
    void set_hist_days(std::uint32_t n) { hist_days_ = n; }
    std::uint32_t hist_max() const { return hist_max_; }
    void set_hist_max(std::uint32_t n) { hist_max_ = n; }
    std::uint8_t skip_tmsz() const { return skip_tmsz_; }
    void set_skip_tmsz(std::uint8_t v) { skip_tmsz_ = v; }
    std::uint16_t resume() const { return resume_; }
    void set_resume(std::uint16_t v) { resume_ = v; }
    std::uint8_t cmp_method() const { return cmp_method_; }
    void set_cmp_method(std::uint8_t v) { cmp_method_ = v; }
    const KT_PaneInfo& pane_info() const { return pane_info_; }
    void set_pane_info(const KT_PaneInfo& p) { pane_info_ = p; }

    // ---- settings kept outside the record
    // Kilobytes per second (the limits of the sessions are bytes per second).
    double bwt_speed_in() const;
    void set_bwt_speed_in(double kb_per_s);
    double bwt_speed_out() const;
    void set_bwt_speed_out(double kb_per_s);
    KT_String bwt_tm() const;
    bool set_bwt_tm(const KT_String& text);
    static bool trexpl_ftps();
    static void set_trexpl_ftps(bool on);
    static bool trexpl_https();
    static void set_trexpl_https(bool on);
    unsigned tm_form_sel() const;
    void set_tm_form_sel(unsigned index);
    unsigned add_init_cnt() const;
    void set_add_init_cnt(unsigned count);

    // Writes what differs from the default record (the outside settings: from their defaults).
    [[nodiscard]] bool save(KT_Storage& storage) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    friend struct KT_FileTransManOptsRows;
    std::uint8_t auto_rm_req_ = 0;
    std::uint8_t auto_rm_req_st_ = 4;
    std::uint8_t auto_hist_ = 3;
    std::uint32_t ntmpfiles_ = 300;
    std::uint32_t nfretries_ = 30;
    bool forced_exec_ = false;
    bool hist_trunc_ = true;
    bool sz_in_bytes_ = false;
    std::uint32_t hist_days_ = 3;
    std::uint32_t hist_max_ = 20;
    std::uint8_t skip_tmsz_ = 0;
    std::uint16_t resume_ = 0x200F;
    std::uint8_t cmp_method_ = 3;
    KT_PaneInfo pane_info_;
};
