// The shared pages, the local sheet, the group sheets with their proxy and anonymous-password
// pages, and the proxy of the environment.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <map>

#include "ds_rig.h"
#include "transfer/client/dsprop/proxy_env.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_main.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"
#include "transfer/client/dsprop/ui/ds_prop_std.h"
#include "transfer/client/dsprop/ui/ds_sheets.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace ds_pages_test {

using namespace tarvex;
using ds_rig::ku;

// ---- the environment's proxy

TEST(DsProxyEnv, ProxyAddressesParse) {
    const struct {
        std::string_view url;
        bool ok;
        std::uint32_t kind;
        std::string host;
        std::uint16_t port;
        std::string user, pass;
    } rows[] = {
        {"http://proxy.lan:3128/", true, 1, "proxy.lan", 3128, "", ""},
        {"proxy.lan", true, 1, "proxy.lan", 8080, "", ""},
        {"socks5h://u%40x:p%3Aw@10.0.0.1:1081", true, 3, "10.0.0.1", 1081, "u@x", "p:w"},
        {"socks4://[::1]", true, 2, "::1", 1080, "", ""},
        {"SOCKS://s.lan:1081", true, 2, "s.lan", 1081, "", ""},
        {"ftp://proxy.lan:21", false, 0, "", 0, "", ""},
        {"http://proxy.lan:0", false, 0, "", 0, "", ""},
        {"http://proxy.lan:70000", false, 0, "", 0, "", ""},
        {"http://:3128", false, 0, "", 0, "", ""},
        {"http://proxy.lan\r\nX: y", false, 0, "", 0, "", ""},
    };
    for (const auto& row : rows) {
        const auto proxy = ParseProxyUrl(row.url);
        ASSERT_EQ(proxy.has_value(), row.ok) << row.url;
        if (!proxy) continue;
        EXPECT_EQ(proxy->kind, row.kind) << row.url;
        EXPECT_EQ(proxy->host, row.host) << row.url;
        EXPECT_EQ(proxy->port, row.port) << row.url;
        EXPECT_EQ(proxy->user, row.user) << row.url;
        EXPECT_EQ(proxy->pass, row.pass) << row.url;
    }
}

TEST(DsProxyEnv, TheVariablesAreTakenInOrderAndNoProxyStarTurnsThemOff) {
    std::map<std::string, std::string> vars{{"HTTP_PROXY", "http://upper:1"},
                                            {"https_proxy", "http://secure:2"}};
    const EnvReader env = [&vars](const char* name) -> const char* {
        const auto found = vars.find(name);
        return found == vars.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(ProxyFromEnvironment(false, env)->host, "upper");
    EXPECT_EQ(ProxyFromEnvironment(true, env)->host, "secure");
    vars["http_proxy"] = "http://lower:3";
    EXPECT_EQ(ProxyFromEnvironment(false, env)->host, "lower");
    vars["no_proxy"] = " * ";
    EXPECT_FALSE(ProxyFromEnvironment(false, env).has_value());
}

// ---- pages over a tree

class DsPages : public ds_rig::DsRig {
protected:
    void TearDown() override {
        ClientServices::Replace(&ClientServices::ds_sheet_runner, nullptr);
        DsRig::TearDown();
    }
    // A sheet of one page over a clone of `node`.
    template <class P, class... A>
    struct One : CDsProp {
        One(KT_DsTreeNode* clone, A... args) : CDsProp(clone, QString()), page(args...) {
            AddPage(&page);
        }
        P page;
    };
    template <class W>
    static W* Ctl(CDsPropPage& page, std::string_view id) {
        return qobject_cast<W*>(page.Control(id));
    }
    KT_DsTreeNode* Ftp(const std::string& name) {
        return AddSource<KT_DsTreeNodeFtp>(group(KT_DS_NODE_FTP), name);
    }
};

TEST_F(DsPages, ConnectionsHoldReservedAndInitialBelowTheTotal) {
    KT_DsTreeNode* node = Ftp("Conn");
    auto clone = tree().clone(node, false);
    One<CDsPropConn, KT_DsTreeNode*, const KT_DsTreeNode*, const KT_DsTree*> sheet(
        clone.get(), clone.get(), nullptr, &tree());
    sheet.Init();
    CDsPropConn& page = sheet.page;
    const struct {
        const char* total;
        const char* reserved;
        const char* initial;
        bool ok;
    } rows[] = {
        {"1", "0", "1", true},    {"1", "1", "0", false},  {"1", "0", "2", false},
        {"50", "49", "50", true}, {"51", "0", "0", false}, {"0", "0", "0", false},
    };
    for (const auto& row : rows) {
        Ctl<QLineEdit>(page, CDsPropConn::kIdcTotal)->setText(QString::fromLatin1(row.total));
        Ctl<QLineEdit>(page, CDsPropConn::kIdcReserved)->setText(QString::fromLatin1(row.reserved));
        Ctl<QLineEdit>(page, CDsPropConn::kIdcInitial)->setText(QString::fromLatin1(row.initial));
        EXPECT_EQ(page.CheckFields(), row.ok)
            << row.total << " " << row.reserved << " " << row.initial;
    }
    Ctl<QLineEdit>(page, CDsPropConn::kIdcTotal)->setText(QStringLiteral("3"));
    Ctl<QLineEdit>(page, CDsPropConn::kIdcReserved)->setText(QStringLiteral("2"));
    Ctl<QLineEdit>(page, CDsPropConn::kIdcInitial)->setText(QStringLiteral("3"));
    ASSERT_TRUE(sheet.PressOk());
    const auto* opts = dynamic_cast<const KT_FileManNetOpts*>(clone->opts());
    EXPECT_EQ(opts->ngrells(), 3u);
    EXPECT_EQ(opts->ngrells_rsrv(), 2u);
    EXPECT_EQ(opts->ngrells_conn(), 3u);
}

TEST_F(DsPages, MinimumPartSizeIsOneRangeInKilobytes) {
    KT_DsTreeNode* node = Ftp("Parts");
    auto clone = tree().clone(node, false);
    One<CDsPropTrans, KT_DsTreeNode*, const KT_DsTreeNode*, const KT_DsTree*> sheet(
        clone.get(), clone.get(), nullptr, &tree());
    sheet.Init();
    auto* edit = Ctl<QLineEdit>(sheet.page, CDsPropTrans::kIdcMinPart);
    EXPECT_EQ(edit->text(), QStringLiteral("1024"));
    edit->setText(QStringLiteral("32768"));
    EXPECT_FALSE(sheet.PressOk());
    edit->setText(QStringLiteral("32767"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(dynamic_cast<const KT_FileManNetOpts*>(clone->opts())->min_frag_size(),
              std::int64_t{32767} * 1024);
}

TEST_F(DsPages, OverwriteRulesKeepLargeSizesAndDisableTheSizeWithoutAComparison) {
    KT_DsTreeNode* node = Ftp("Rules");
    auto clone = tree().clone(node, false);
    {
        One<CDsPropTransRules, KT_DsTreeNode*, const KT_DsTreeNode*, const KT_DsTree*> sheet(
            clone.get(), clone.get(), nullptr, &tree());
        sheet.Init();
        CDsPropTransRules& page = sheet.page;
        EXPECT_FALSE(page.Control(CDsPropTransRules::kIdcOvrSz)->isEnabled());
        Ctl<QComboBox>(page, CDsPropTransRules::kIdcOvrSzType)->setCurrentIndex(3);
        EXPECT_TRUE(page.Control(CDsPropTransRules::kIdcOvrSz)->isEnabled());
        Ctl<QLineEdit>(page, CDsPropTransRules::kIdcOvrSz)->setText(QStringLiteral("5368709120"));
        Ctl<QLineEdit>(page, CDsPropTransRules::kIdcOvrTypes)->setText(QStringLiteral(".tmp"));
        ASSERT_TRUE(sheet.PressOk());
    }
    EXPECT_EQ(clone->opts()->dfnm().rules_ovrwrt().sz(), 5368709120LL);
    EXPECT_EQ(clone->opts()->dfnm().rules_ovrwrt().sz_type(), 3);
    One<CDsPropTransRules, KT_DsTreeNode*, const KT_DsTreeNode*, const KT_DsTree*> again(
        clone.get(), clone.get(), nullptr, &tree());
    again.Init();
    EXPECT_EQ(Ctl<QLineEdit>(again.page, CDsPropTransRules::kIdcOvrSz)->text(),
              QStringLiteral("5368709120"));
    Ctl<QComboBox>(again.page, CDsPropTransRules::kIdcOvrSzType)->setCurrentIndex(0);
    EXPECT_FALSE(again.page.Control(CDsPropTransRules::kIdcOvrSz)->isEnabled());
}

TEST_F(DsPages, TheMainPageOfANetworkSourceWantsAnAbsoluteDirectory) {
    KT_DsTreeNode* node = Ftp("Paths");
    auto clone = tree().clone(node, false);
    One<CDsPropMain, CDsPropMain::Kind, bool, KT_DsTreeNode*, const KT_DsTreeNode*,
        const KT_DsTree*>
        sheet(clone.get(), CDsPropMain::Kind::Network, true, clone.get(), node, &tree());
    sheet.Init();
    auto* path = Ctl<QLineEdit>(sheet.page, CDsPropMain::kIdcPathDef);
    path->setText(QStringLiteral(" pub "));
    EXPECT_FALSE(sheet.PressOk());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Invalid path (pub)."));
    path->setText(QString());
    EXPECT_TRUE(sheet.PressOk());
    path->setText(QStringLiteral("/pub"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(clone->params()->path_def(), ku("/pub"));
}

TEST_F(DsPages, TheLocalSheetHasNoInheritBoxAndHoldsTheThreadRange) {
    KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    int pages = 0;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&](CDsProp& sheet) {
        sheet.Init();
        pages = sheet.GetPageCount();
        auto& main = *static_cast<CDsPropPage*>(sheet.GetPage(0));
        // Local nodes are built in: their name stays, description and folder change.
        EXPECT_FALSE(main.Control(kIdcName)->isEnabled());
        Ctl<QLineEdit>(main, kIdcDescription)->setText(QStringLiteral("this computer"));
        Ctl<QLineEdit>(main, CDsPropMain::kIdcPathDef)->setText(QStringLiteral("relative/ok"));
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            EXPECT_TRUE(sheet.SetActivePage(i));
            const QWidget* box = static_cast<CDsPropPage*>(sheet.GetPage(i))->Control(kIdcInherit);
            EXPECT_TRUE(box == nullptr || box->isHidden()) << i;
        }
        auto& advanced = *static_cast<CDsPropPage*>(sheet.GetPage(2));
        EXPECT_EQ(advanced.caption(), QStringLiteral("Advanced"));
        // Help topics: the page's own, or the sheet's with an anchor.
        EXPECT_EQ(main.help_topic(), QStringLiteral("html\\dspropds.htm"));
        EXPECT_EQ(advanced.help_topic(), QStringLiteral("html\\dspropstd.htm#main"));
        auto* threads = Ctl<QLineEdit>(advanced, CDsPropStdMain::kIdcThreads);
        threads->setText(QStringLiteral("60"));
        EXPECT_FALSE(sheet.PressOk());
        threads->setText(QStringLiteral("20"));
        return sheet.PressOk() ? sheet.result() : 0;
    });
    ASSERT_TRUE(EditDsProperties(local, nullptr, nullptr, false, tvx_.get()));
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(local->comment(), ku("this computer"));
    EXPECT_EQ(local->params()->path_def(), ku("relative/ok"));
    EXPECT_EQ(local->opts()->ngrells(), 20u);
}

// ---- group sheets and proxies

TEST_F(DsPages, TheFtpProxyPageSwitchesPasvOnForHttpAndGreysTheFieldsForNone) {
    KT_DsTreeNode* ftp = group(KT_DS_NODE_FTP);
    auto clone = tree().clone(ftp, false);
    One<CDsPropProxy, const DsProxyAccess&, KT_DsTreeNode*, const KT_DsTreeNode*, const KT_DsTree*>
        sheet(clone.get(), FtpProxyAccess(), clone.get(), ftp, &tree());
    sheet.Init();
    CDsPropProxy& page = sheet.page;
    if (auto* box = Ctl<QCheckBox>(page, kIdcInherit); box && box->isChecked()) box->click();
    auto* kind = Ctl<QComboBox>(page, CDsPropProxy::kIdcKind);
    auto* pasv = Ctl<QCheckBox>(page, CDsPropProxy::kIdcPasv);
    ASSERT_EQ(kind->count(), 8);
    pasv->setChecked(false);
    kind->setCurrentIndex(3);
    kind->setCurrentIndex(1);
    EXPECT_TRUE(pasv->isChecked());
    EXPECT_FALSE(pasv->isEnabled());
    kind->setCurrentIndex(3);
    EXPECT_TRUE(pasv->isEnabled());
    EXPECT_TRUE(pasv->isChecked());
    Ctl<QLineEdit>(page, CDsPropProxy::kIdcAddr)->setText(QStringLiteral("proxy.lan"));
    Ctl<QLineEdit>(page, CDsPropProxy::kIdcPort)->setText(QStringLiteral("1080"));
    kind->setCurrentIndex(0);
    EXPECT_FALSE(page.Control(CDsPropProxy::kIdcAddr)->isEnabled());
    EXPECT_FALSE(page.Control(CDsPropProxy::kIdcPort)->isEnabled());
    ASSERT_TRUE(sheet.PressOk());
    const auto& proxy = dynamic_cast<KT_DsTreeNodeGrpFtp&>(*clone).proxy();
    EXPECT_EQ(proxy.type(), KT_PROXY_FTP_NONE);
    EXPECT_EQ(proxy.addr(), ku("proxy.lan"));
    EXPECT_EQ(proxy.port(), 1080);
}

TEST_F(DsPages, AnHttpGroupInheritingFromTheRootShowsItsProxyMappedAndGreyed) {
    KT_DsTreeNode* root = tree().find(KT_DS_NODE_GRP_DS, true);
    auto root_copy = tree().clone(root, false);
    auto& general = dynamic_cast<KT_DsTreeNodeGrpDs&>(*root_copy).proxy();
    general.set_type(KT_PROXY_STD_HTTP);
    general.set_addr(ku("gateway.lan"));
    general.set_port(3128);
    ASSERT_TRUE(tvx_->update_ds(root, root_copy.get(), 0, nullptr));
    KT_DsTreeNode* http = group(KT_DS_NODE_HTTP);
    auto clone = tree().clone(http, false);
    clone->set_inh_params(KT_OPT_PROXY, true);
    const KT_PROXY_HTTP own_kind = dynamic_cast<KT_DsTreeNodeGrpHttp&>(*clone).proxy().type();
    One<CDsPropProxy, const DsProxyAccess&, KT_DsTreeNode*, const KT_DsTreeNode*, const KT_DsTree*>
        sheet(clone.get(), HttpProxyAccess(), clone.get(), http, &tree());
    sheet.Init();
    auto* kind = Ctl<QComboBox>(sheet.page, CDsPropProxy::kIdcKind);
    EXPECT_EQ(kind->currentText(), QStringLiteral("Standard (using HTTP header)"));
    EXPECT_FALSE(kind->isEnabled());
    EXPECT_EQ(Ctl<QLineEdit>(sheet.page, CDsPropProxy::kIdcPort)->text(), QStringLiteral("3128"));
    EXPECT_EQ(Ctl<QLineEdit>(sheet.page, CDsPropProxy::kIdcAddr)->text(),
              QStringLiteral("gateway.lan"));
    ASSERT_TRUE(sheet.PressOk());
    // Nothing reached the group's own record.
    EXPECT_EQ(dynamic_cast<KT_DsTreeNodeGrpHttp&>(*clone).proxy().type(), own_kind);
    EXPECT_TRUE(clone->iparams(KT_OPT_PROXY));
}

TEST_F(DsPages, AnFtpFolderSheetEditsTheAnonymousPasswordAndItsPagesInherit) {
    KT_DsTreeNode* folder = AddFolder<KT_DsTreeNodeGrpFtp>(group(KT_DS_NODE_FTP), "Mirrors");
    ASSERT_NE(folder, nullptr);
    QStringList captions;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&](CDsProp& sheet) {
        sheet.Init();
        for (int i = 0; i < sheet.GetPageCount(); ++i) captions << sheet.GetPage(i)->caption();
        CDsPropPage* apass =
            ds_rig::PageByCaption(sheet, QStringLiteral("FTP Protocol::Anonymous login"));
        EXPECT_TRUE(sheet.SetActivePage(apass));
        auto* box = Ctl<QCheckBox>(*apass, kIdcInherit);
        EXPECT_FALSE(box->isHidden());
        if (box->isChecked()) box->click();
        Ctl<QLineEdit>(*apass, CDsPropGrpFtpAPass::kIdcPass)
            ->setText(QStringLiteral("me@mirror.lan"));
        return sheet.PressOk() ? sheet.result() : 0;
    });
    ASSERT_TRUE(EditDsProperties(folder, nullptr, nullptr, false, tvx_.get()));
    EXPECT_EQ(
        captions,
        QStringList({QStringLiteral("Data Source"), QStringLiteral("Data Source::Layout"),
                     QStringLiteral("Connections"), QStringLiteral("Transfers"),
                     QStringLiteral("Transfers::Overwrite Rules"),
                     QStringLiteral("Transfers::Name Conversions"),
                     QStringLiteral("Transfers::ASCII Mode"),
                     QStringLiteral("FTP Protocol::Anonymous login"), QStringLiteral("Proxy")}));
    EXPECT_EQ(dynamic_cast<KT_DsTreeNodeGrpFtp&>(*folder).anonymous_pass(), ku("me@mirror.lan"));
    EXPECT_FALSE(folder->iparams(KT_OPT_ANON_PASS));
}

}  // namespace ds_pages_test

namespace ds_pages_test {

TEST_F(DsPages, RegisteredProtocolPagesComeBeforeTheProxyAndSheetsRegisterByKind) {
    KT_DsTreeNode* source = Ftp("Unregistered");
    // The FTP data-source sheet lives elsewhere: without it, there is nothing to edit.
    EXPECT_FALSE(EditDsProperties(source, nullptr, nullptr, false, tvx_.get()));

    RegisterDsGroupPages(kSftpGroupSheet, [](CDsProp& sheet, const DsSheetArgs& args) {
        auto* page = new CDsPropPage(KT_OPT_PROTOCOL, args.clone, args.tree_node, args.tree,
                                     QStringLiteral("SFTP Protocol"));
        sheet.AddPage(page);
    });
    QStringList captions;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&](CDsProp& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i) captions << sheet.GetPage(i)->caption();
        return 0;
    });
    EXPECT_TRUE(EditDsProperties(group(KT_DS_NODE_SFTP), nullptr, nullptr, false, tvx_.get()));
    RegisterDsGroupPages(kSftpGroupSheet, nullptr);
    ASSERT_GE(captions.size(), 2);
    EXPECT_EQ(captions[captions.size() - 2], QStringLiteral("SFTP Protocol"));
    EXPECT_EQ(captions.back(), QStringLiteral("Proxy"));

    int made = 0;
    RegisterDsSheet(kFtpSheet, [&made](const DsSheetArgs& args) {
        ++made;
        return std::make_unique<CDsProp>(args.clone, QString::fromUtf8(kFtpSheet.page_key),
                                         args.parent);
    });
    EXPECT_TRUE(EditDsProperties(source, nullptr, nullptr, false, tvx_.get()));
    RegisterDsSheet(kFtpSheet, nullptr);
    EXPECT_EQ(made, 1);
}

}  // namespace ds_pages_test

namespace ds_pages_test {

// OK with a wrong field on a page that is not on show: that page comes forward with the focus on
// the field, and nothing is kept from the sheet.
TEST_F(DsPages, OkBringsTheRefusingPageForward) {
    KT_DsTreeNode* node = Ftp("Forward");
    auto clone = tree().clone(node, false);
    struct Sheet : CDsProp {
        Sheet(KT_DsTreeNode* clone, const KT_DsTreeNode* original, const KT_DsTree* tree)
            : CDsProp(clone, QString()),
              main(CDsPropMain::Kind::Network, true, clone, original, tree),
              conn(clone, original, tree) {
            AddPage(&main);
            AddPage(&conn);
        }
        CDsPropMain main;
        CDsPropConn conn;
    } sheet(clone.get(), node, &tree());
    sheet.show();
    Ctl<QLineEdit>(sheet.main, CDsPropMain::kIdcPathDef)->setText(QStringLiteral("incoming"));
    ASSERT_TRUE(sheet.SetActivePage(&sheet.conn));
    // Controls made on a shown page appear once the events ran.
    QApplication::processEvents();
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(sheet.GetActivePage(), &sheet.main);
    EXPECT_EQ(sheet.focusWidget(), sheet.main.Control(CDsPropMain::kIdcPathDef));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Invalid path (incoming)."));
    EXPECT_TRUE(clone->params()->path_def().empty());
}

}  // namespace ds_pages_test
