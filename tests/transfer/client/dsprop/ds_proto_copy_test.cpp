// Downloads after the protocol pages of a group were edited; the data source of a copy is a
// temporary one below the group and takes the group's settings. From vsftpd after choosing
// "Normal (PORT command)" with the ports limited to one range: vsftpd's protocol log shows the
// PORT command with a port of the range. From sshd after leaving one cipher ticked: sshd's log
// shows that cipher agreed on. From nginx after choosing HTTP 1.0: every request of the access
// log is an HTTP/1.0 one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>

#include <fstream>
#include <regex>

#include "copy_rig.h"
#include "http_peers.h"
#include "peer_rig.h"
#include "sshd_peer.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"
#include "transfer/client/shell/ui/client_services.h"
#include "vsftpd_peer.h"

namespace ds_proto_copy_test {

using namespace tarvex;
using ds_rig::ku;

class ProtoCopy : public copy_rig::CopyRig {
protected:
    // The registry of sheets is the process's: other suites expect it without these sheets.
    void TearDown() override {
        RegisterDsProtoSheets(false);
        CopyRig::TearDown();
    }
};

// The range lies above the kernel's ports for outgoing connections (32768-60999 unless set
// otherwise), which the connections of a parallel test run take: a port of the range in use by
// one of them would fail the data connection.
TEST_F(ProtoCopy, PortCommandUsesTheRangeSetOnTheGroupsPages) {
    std::string why;
    peers::Peer* server = peers::VsftpdPeers::get().plain(why);
    if (server == nullptr) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    RegisterDsProtoSheets();
    KT_DsTreeNode* ftp = group(KT_DS_NODE_FTP);
    bool edited = false;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&edited](CDsProp& sheet) {
        sheet.Init();
        auto* data = ds_rig::PageByCaption(sheet, QStringLiteral("FTP Protocol::Data Connection"));
        auto* ports = dynamic_cast<CDsPropFtpPorts*>(ds_rig::PageByCaption(
            sheet, QStringLiteral("FTP Protocol::Data Connection::Port Ranges")));
        if (data == nullptr || ports == nullptr || !sheet.SetActivePage(data)) return 0;
        if (auto* inherit = qobject_cast<QCheckBox*>(data->Control(kIdcInherit));
            inherit && inherit->isChecked()) {
            inherit->click();
        }
        qobject_cast<QRadioButton*>(data->Control(CDsPropFtpData::kIdcNormal))->click();
        if (!sheet.SetActivePage(ports)) return 0;
        if (auto* inherit = qobject_cast<QCheckBox*>(ports->Control(kIdcInherit));
            inherit && inherit->isChecked()) {
            inherit->click();
        }
        qobject_cast<QCheckBox*>(ports->Control(CDsPropFtpPorts::kIdcLimit))->click();
        qobject_cast<QLineEdit*>(ports->Control(CDsPropFtpPorts::kIdcNewMin))
            ->setText(QStringLiteral("61100"));
        qobject_cast<QLineEdit*>(ports->Control(CDsPropFtpPorts::kIdcNewMax))
            ->setText(QStringLiteral("61199"));
        ports->Add();
        edited = sheet.PressOk();
        return edited ? sheet.result() : 0;
    });
    ASSERT_TRUE(EditDsProperties(ftp, nullptr, nullptr, false, tvx_.get()));
    ASSERT_TRUE(edited);
    const KT_FtpManOpts& opts = dynamic_cast<KT_DsTreeNodeGrpFtp&>(*ftp).opts_ftp().ftp();
    ASSERT_EQ(opts.conn_mode(), KT_FTP_ACTIVE);
    ASSERT_EQ(opts.port_ranges(), ku("61100-61199"));

    EXPECT_EQ(Copy(*server, "active.txt", "over a data connection of ours\n"),
              "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(copy_rig::FileText(root_ + "/active.txt"), "over a data connection of ours\n");

    const std::string log = peers::vsftpd_log(*server);
    const std::regex port_cmd(R"(PORT 127,0,0,1,(\d+),(\d+))");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(log, match, port_cmd)) << log;
    const int port = std::stoi(match[1]) * 256 + std::stoi(match[2]);
    EXPECT_GE(port, 61100);
    EXPECT_LE(port, 61199);
}

TEST_F(ProtoCopy, TheOneCipherLeftTickedOnTheGroupsPageIsTheOneAgreedWithSshd) {
    peers::SshdSetup setup;
    std::string why;
    if (!setup.prepare(why)) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    PEER_START(server, peers::sshd_spec(setup, peers::SshdConfig::kDefaults));
    RegisterDsProtoSheets();
    KT_DsTreeNode* sftp = group(KT_DS_NODE_SFTP);
    bool edited = false;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&edited](CDsProp& sheet) {
        sheet.Init();
        auto* det = dynamic_cast<CDsPropSftpDet*>(
            ds_rig::PageByCaption(sheet, QStringLiteral("SSH/SFTP Protocol")));
        if (det == nullptr || !sheet.SetActivePage(det)) return 0;
        auto* model = qobject_cast<QStandardItemModel*>(det->ciphers()->model());
        for (int i = 0; i < model->rowCount(); ++i) {
            // Left alone, the client's first choice (aes128-ctr) would be agreed.
            const bool keep = model->item(i)->text() == QStringLiteral("aes256-ctr");
            model->item(i)->setCheckState(keep ? Qt::Checked : Qt::Unchecked);
        }
        edited = sheet.PressOk();
        return edited ? sheet.result() : 0;
    });
    ASSERT_TRUE(EditDsProperties(sftp, nullptr, nullptr, false, tvx_.get()));
    ASSERT_TRUE(edited);

    // The server's key is not trusted, so the download itself is refused after the key
    // exchange; the cipher was agreed before.
    const std::string url = "sftp://" + setup.user + ":" + setup.password +
                            "@127.0.0.1:" + std::to_string(server->port()) + setup.work +
                            "/none.txt";
    EXPECT_FALSE(CopyFrom(url, "none.txt").empty());
    const std::string log = peers::sshd_log(*server);
    const std::regex agreed(R"(kex: client->server cipher: (\S+))");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(log, match, agreed)) << log;
    EXPECT_EQ(match[1], "aes256-ctr");
}

TEST_F(ProtoCopy, RequestsGoOutAsHttp10AfterChoosingItOnTheGroupsPage) {
    std::string why;
    std::unique_ptr<peers::TestPki> pki = peers::TestPki::make(why);
    if (!pki) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    PEER_START(server, peers::nginx_spec(*pki, peers::free_port()));
    std::ofstream(server->dir() + "/www/one.txt") << "by the old protocol\n";
    peers::open_for_web_user(*server);
    RegisterDsProtoSheets();
    bool edited = false;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&edited](CDsProp& sheet) {
        sheet.Init();
        auto* det = dynamic_cast<CDsPropHttpDet*>(
            ds_rig::PageByCaption(sheet, QStringLiteral("HTTP Protocol")));
        if (det == nullptr || !sheet.SetActivePage(det)) return 0;
        det->http10()->click();
        edited = sheet.PressOk();
        return edited ? sheet.result() : 0;
    });
    ASSERT_TRUE(EditDsProperties(group(KT_DS_NODE_HTTP), nullptr, nullptr, false, tvx_.get()));
    ASSERT_TRUE(edited);

    EXPECT_EQ(
        CopyFrom("http://127.0.0.1:" + std::to_string(server->port()) + "/one.txt", "one.txt"),
        "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(copy_rig::FileText(root_ + "/one.txt"), "by the old protocol\n");
    const std::string log = copy_rig::FileText(server->dir() + "/access.log");
    EXPECT_NE(log.find("HTTP/1.0\""), std::string::npos) << log;
    EXPECT_EQ(log.find("HTTP/1.1\""), std::string::npos) << log;
}

}  // namespace ds_proto_copy_test
