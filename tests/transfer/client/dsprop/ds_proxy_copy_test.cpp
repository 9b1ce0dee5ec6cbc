// A copy from vsftpd after the FTP group's proxy was set on its proxy page: through tinyproxy
// (HTTP CONNECT) and through dante (SOCKS 5). The data source of the copy is a temporary one below
// the FTP group, so it takes the group's proxy; the proxy's log shows the connection to the server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QThread>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "copy_rig.h"
#include "peer_rig.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/shell/ui/client_services.h"
#include "vsftpd_peer.h"

namespace ds_proxy_copy_test {

using namespace tarvex;
using ds_rig::ku;

class DsProxyCopy : public copy_rig::CopyRig {
protected:
    // Sets the FTP group's own proxy on its proxy page (the inherit box unticked).
    void EditGroupProxy(int kind, std::uint16_t port) {
        KT_DsTreeNode* ftp = group(KT_DS_NODE_FTP);
        bool edited = false;
        ClientServices::Replace(&ClientServices::ds_sheet_runner, [&](CDsProp& sheet) {
            sheet.Init();
            CDsPropPage* page = ds_rig::PageByCaption(sheet, QStringLiteral("Proxy"));
            if (page == nullptr || !sheet.SetActivePage(page)) return 0;
            auto* inherit = qobject_cast<QCheckBox*>(page->Control(kIdcInherit));
            if (inherit && inherit->isChecked()) inherit->click();
            qobject_cast<QComboBox*>(page->Control(CDsPropProxy::kIdcKind))->setCurrentIndex(kind);
            qobject_cast<QLineEdit*>(page->Control(CDsPropProxy::kIdcAddr))
                ->setText(QStringLiteral("127.0.0.1"));
            qobject_cast<QLineEdit*>(page->Control(CDsPropProxy::kIdcPort))
                ->setText(QString::number(port));
            edited = sheet.PressOk();
            return edited ? sheet.result() : 0;
        });
        ASSERT_TRUE(EditDsProperties(ftp, nullptr, nullptr, false, tvx_.get()));
        ASSERT_TRUE(edited);
        const auto& proxy = dynamic_cast<KT_DsTreeNodeGrpFtp&>(*ftp).proxy();
        ASSERT_EQ(static_cast<int>(proxy.type()), kind);
        ASSERT_EQ(proxy.port(), port);
        ASSERT_FALSE(ftp->iparams(KT_OPT_PROXY));
    }
};

TEST_F(DsProxyCopy, ThroughTinyproxyAfterChoosingHttpOnTheProxyPage) {
    std::string why;
    peers::Peer* server = peers::VsftpdPeers::get().plain(why);
    if (server == nullptr) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    PEER_START(proxy, peers::tinyproxy_spec());
    EditGroupProxy(KT_PROXY_FTP_CONNECT, proxy->port());
    EXPECT_EQ(Copy(*server, "via-http.txt", "through the proxy\n"), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(copy_rig::FileText(root_ + "/via-http.txt"), "through the proxy\n");
    EXPECT_NE(proxy->log().find(std::to_string(server->port())), std::string::npos) << proxy->log();
}

TEST_F(DsProxyCopy, ThroughDanteAfterChoosingSocks5OnTheProxyPage) {
    std::string why;
    peers::Peer* server = peers::VsftpdPeers::get().plain(why);
    if (server == nullptr) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    // The rig's dante, logging the connections it passes.
    peers::PeerSpec spec = peers::dante_spec();
    for (auto& [name, text] : spec.files) {
        const auto rule = text.find("command: bind connect bindreply\n");
        if (rule != std::string::npos) text.insert(rule, "log: connect\n  ");
    }
    PEER_START(proxy, spec);
    EditGroupProxy(KT_PROXY_FTP_SOCKS5, proxy->port());
    EXPECT_EQ(Copy(*server, "via-socks.txt", "through the proxy\n"), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(copy_rig::FileText(root_ + "/via-socks.txt"), "through the proxy\n");
    EXPECT_NE(proxy->log().find(std::to_string(server->port())), std::string::npos) << proxy->log();
}

}  // namespace ds_proxy_copy_test
