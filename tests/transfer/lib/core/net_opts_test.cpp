// The option records of proxies, file managers (local, network, FTP) and the transfer manager.
#include <gtest/gtest.h>

#include <string>

#include "core/kt_bwt_limits.h"
#include "log_capture.h"
#include "model/kt_fman_opts.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_req_settings.h"
#include "model/kt_trans_opts.h"
#include "net/kt_session.h"

namespace net_opts_test {

template <class R>
std::string saved(const R& rec, const R& ref) {
    KT_Stream out(256);
    EXPECT_TRUE(rec.save(out, ref));
    return std::string(reinterpret_cast<const char*>(
                           out.data() ? out.data() : reinterpret_cast<const unsigned char*>("")),
                       out.length());
}

template <class R>
bool load(R& rec, const char16_t* key, const char16_t* value) {
    bool known = false;
    const bool ok = rec.load(KT_String(key), KT_String(value), known);
    EXPECT_TRUE(known) << u8(KT_String(key));
    return ok;
}

TEST(ProxyOptsTest, DefaultsAndInheritance) {
    KT_ProxyOptsFtp ftp;
    EXPECT_EQ(ftp.port(), 21);
    EXPECT_EQ(ftp.type(), KT_PROXY_FTP_NONE);
    EXPECT_TRUE(ftp.pasv());
    EXPECT_EQ(KT_ProxyOptsStd().port(), 8080);
    EXPECT_EQ(KT_ProxyOptsHttp().port(), 8080);
    EXPECT_EQ(KT_ProxyOptsSsh().port(), 8080);

    KT_ProxyOptsStd general;
    general.set_addr(KT_String(u"proxy.example"));
    general.set_port(1080);
    general.set_type(KT_PROXY_STD_SOCKS5);
    general.set_ldata(KT_LoginData(KT_String(u"u"), KT_String(u"p")));
    KT_ProxyOptsHttp http;
    http.set_params(general, KT_OPT_LAYOUT);
    EXPECT_EQ(http.type(), KT_PROXY_HTTP_NONE) << "without the proxy bit nothing changes";
    http.set_params(general, KT_OPT_PROXY);
    EXPECT_EQ(http.type(), KT_PROXY_HTTP_SOCKS5);
    EXPECT_EQ(u8(http.addr()), "proxy.example");
    EXPECT_EQ(http.port(), 1080);
    EXPECT_EQ(u8(http.ldata().pass()), "p");
    ftp.set_pasv(false);
    ftp.ldata().set_acct(KT_String(u"acct"));
    ftp.set_params(general, KT_OPT_PROXY);
    EXPECT_EQ(ftp.type(), KT_PROXY_FTP_SOCKS5);
    EXPECT_FALSE(ftp.pasv()) << "the FTP record keeps its passive switch";
    EXPECT_EQ(u8(ftp.ldata().acct()), "acct");
    general.set_type(KT_PROXY_STD_SOCKS4);
    KT_ProxyOptsSsh ssh;
    ssh.set_params(general, KT_OPT_PROXY);
    EXPECT_EQ(ssh.type(), KT_PROXY_SSH_SOCKS4);
}

TEST(FileManOptsTest, ConnectionClampsAndSizes) {
    KT_FileManFtpOpts rec;
    EXPECT_TRUE(load(rec, u"NTHREADS", u"0"));
    EXPECT_EQ(rec.ngrells(), 1u);
    EXPECT_TRUE(load(rec, u"NTHREADS", u"4"));
    EXPECT_TRUE(load(rec, u"NTHREADS_RSRV", u"9"));
    EXPECT_EQ(rec.ngrells_rsrv(), 3u);
    EXPECT_TRUE(load(rec, u"NTHREADS_CONN", u"9"));
    EXPECT_EQ(rec.ngrells_conn(), 4u);
    EXPECT_TRUE(load(rec, u"MIN_FRAG_SIZE", u"2048"));
    EXPECT_EQ(rec.min_frag_size(), 2097152);
    EXPECT_TRUE(load(rec, u"RULES_SKIP_SZ", u"5000000000"));
    EXPECT_EQ(rec.dfnm().rules_skip().sz(), 4294967295);
    EXPECT_TRUE(load(rec, u"BUFF_RECV", u"64"));
    EXPECT_EQ(rec.ftp().buff_recv(), 64u);
    EXPECT_FALSE(load(rec, u"RESUME_GET", u"sometimes"));
    EXPECT_TRUE(rec.can_resume_get());
}

TEST(FileManOptsTest, SaveAgainstReference) {
    const KT_FileManStdOpts local_ref;
    EXPECT_EQ(saved(KT_FileManStdOpts(), local_ref), "")
        << "the temporary folder is the reference's too";
    const KT_FileManFtpOpts ref;
    KT_FileManFtpOpts rec;
    EXPECT_EQ(saved(rec, ref), "");
    rec.ftp().set_conn_mode(KT_FTP_PASSIVE);
    rec.set_rdonly(true);
    rec.ftp().set_buff_send(64);
    EXPECT_EQ(saved(rec, ref), "SET RDONLY YES\nSET BUFF_SEND 64\nSET CONN_MODE 2\n");
}

TEST(FileManOptsTest, SetParamsByGroup) {
    KT_FileManFtpOpts src;
    src.set_min_frag_size(7);
    src.set_can_resume_put(true);
    src.set_ngrells(9);
    KT_DstFileRules rule;
    rule.set_file_types(KT_String(u"*.log"));
    src.dfnm().set_rules_skip(rule);
    src.dfnm().set_cmd(KT_DST_REN_LOWER);
    KT_FileManFtpOpts dst;
    dst.set_params(src, KT_OPT_TRANSFERS);
    EXPECT_EQ(dst.min_frag_size_kb(), 7u);
    EXPECT_TRUE(dst.can_resume_put());
    EXPECT_EQ(dst.ngrells(), 5u) << "only the transfer group";
    EXPECT_TRUE(dst.dfnm().rules_skip().file_types().empty());
    dst.set_params(src, KT_OPT_RULES);
    EXPECT_EQ(u8(dst.dfnm().rules_skip().file_types()), "*.log");
    EXPECT_EQ(dst.dfnm().cmd(), KT_DST_REN_KEEP);
    dst.set_params(src, KT_OPT_NAME_CONV);
    EXPECT_EQ(dst.dfnm().cmd(), KT_DST_REN_LOWER);
}

TEST(FtpOptsTest, PortRangesAndValues) {
    KT_FtpManOpts ftp;
    EXPECT_TRUE(ftp.set_port_ranges(KT_String(u"40000-40100, 50000-50010,60000")));
    EXPECT_EQ(u8(ftp.port_ranges()), "40000-40100,50000-50010");
    EXPECT_TRUE(ftp.set_port_ranges(KT_String(u"0-100,100-50")));
    EXPECT_EQ(u8(ftp.port_ranges()), "100-50");
    EXPECT_EQ(ftp.tmout_cmd_resp(), 90000u);
    EXPECT_TRUE(ftp.no_delay());
    bool known = false;
    for (const char16_t* bad : {u"0", u"7"}) {
        EXPECT_TRUE(ftp.load(KT_String(u"CONN_MODE"), KT_String(bad), known));
        EXPECT_EQ(ftp.conn_mode(), KT_FTP_AUTO);
    }
    EXPECT_TRUE(ftp.load(KT_String(u"DIRECT_TRANS"), KT_String(u"3"), known));
    EXPECT_EQ(ftp.dtrans(), KT_FTP_DTRANS_NO);
    KT_FtpManOpts src;
    src.set_conn_mode(KT_FTP_ACTIVE);
    EXPECT_TRUE(src.set_port_ranges(KT_String(u"1-2")));
    ftp.set_params(src, KT_OPT_FTP_DATA);
    EXPECT_EQ(ftp.conn_mode(), KT_FTP_ACTIVE);
    EXPECT_EQ(u8(ftp.port_ranges()), "100-50") << "the ranges belong to another group";
}

// Leaves the process-wide settings as it found them.
class TransOptsTest : public ::testing::Test {
protected:
    void TearDown() override {
        KT_Session::set_bwt_speed_in(0);
        KT_Session::set_bwt_speed_out(0);
        ASSERT_TRUE(KT_Session::set_bwt_tm(KT_String()));
        KT_FileTransManOpts::set_trexpl_ftps(true);
        KT_FileTransManOpts::set_trexpl_https(false);
        kt_req_set_add_init_cnt(5);
    }
    static std::string saved(const KT_FileTransManOpts& rec) {
        KT_Stream out(256);
        EXPECT_TRUE(rec.save(out));
        return std::string(
            reinterpret_cast<const char*>(out.data() ? out.data()
                                                     : reinterpret_cast<const unsigned char*>("")),
            out.length());
    }
};

TEST_F(TransOptsTest, DefaultWritesNothingAndOutsideSettings) {
    KT_FileTransManOpts rec;
    EXPECT_EQ(saved(rec), "") << "the request list's colour is the reference's too";
    rec.set_bwt_speed_in(100);
    EXPECT_EQ(saved(rec), "SET BWT_SPEED_IN 100.000000\n");
    rec.set_bwt_speed_in(0);
    KT_FileTransManOpts::set_trexpl_ftps(false);
    EXPECT_EQ(saved(rec), "SET TREXPL_FTPS NO\n");
    KT_FileTransManOpts::set_trexpl_ftps(true);
    EXPECT_EQ(saved(rec), "");
}

TEST_F(TransOptsTest, LoadingSetsTheSharedSettings) {
    KT_FileTransManOpts rec;
    EXPECT_TRUE(load(rec, u"BWT_SPEED_IN", u"2.5"));
    EXPECT_DOUBLE_EQ(KT_Session::bwt_speed_in(), 2560.0);
    EXPECT_TRUE(load(rec, u"NTHREADS", u"0"));
    EXPECT_EQ(rec.ngrells(), 1u);
    EXPECT_TRUE(load(rec, u"AUTO_RM_REQ_BLNK", u"9"));
    EXPECT_EQ(kt_req_add_init_cnt(), 9u) << "for every request list of the process";
    EXPECT_TRUE(load(rec, u"BWT_TM", u"8:5-9:0"));
    EXPECT_EQ(u8(rec.bwt_tm()), "08:05-09:00");
    EXPECT_TRUE(load(rec, u"RESUME", u"65551"));
    EXPECT_EQ(rec.resume(), 0x000F) << "the low 16 bits";
    EXPECT_FALSE(load(rec, u"HISTORY_TRUNC", u"perhaps"));
    EXPECT_TRUE(rec.hist_trunc());
    EXPECT_TRUE(load(rec, u"LIST_COLOR", u"255"));
    EXPECT_EQ(rec.pane_info().layout(KT_String(u"LIST_")).clr_bckg(), 255u);
}

// The record reaches the sessions' limits through the functions the network layer installs;
// without them it reads no limits, saves none and leaves the sessions' own alone.
TEST_F(TransOptsTest, WithoutTheNetworkLayersFunctionsThereAreNoLimits) {
    const KT_BwtLimits& installed = kt_bwt_limits();
    KT_FileTransManOpts rec;
    rec.set_bwt_speed_out(3);
    ASSERT_TRUE(rec.set_bwt_tm(KT_String(u"22:00-06:00")));
    kt_set_bwt_limits(nullptr);
    EXPECT_EQ(rec.bwt_speed_out(), 0.0);
    EXPECT_EQ(u8(rec.bwt_tm()), "");
    EXPECT_EQ(saved(rec), "");
    rec.set_bwt_speed_in(7);
    EXPECT_TRUE(rec.set_bwt_tm(KT_String(u"soon")));
    kt_set_bwt_limits(&installed);
    EXPECT_EQ(KT_Session::bwt_speed_in(), 0.0);
    EXPECT_DOUBLE_EQ(rec.bwt_speed_out(), 3.0);
    EXPECT_DOUBLE_EQ(KT_Session::bwt_speed_out(), 3072.0);
    EXPECT_EQ(u8(KT_Session::bwt_tm()), "22:00-06:00");
}

}  // namespace net_opts_test
