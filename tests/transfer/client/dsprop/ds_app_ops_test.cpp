// The application's data-source operations besides editing: opening a browse window, filing a
// data source from an address, and the answers of the connection and network setup wizards.
#include <gtest/gtest.h>

#include "datasources/kt_ds_info.h"
#include "ds_rig.h"
#include "options/kt_trans_opts.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace ds_app_ops_test {

using namespace tarvex;
using ds_rig::ku;

class AppOps : public ds_rig::DsRig {
protected:
    void SetUp() override {
        DsRig::SetUp();
        SetDsBrowseOpener([this](KT_Tvx&, KT_DsTreeNode& node, const QString&, const QString&) {
            opened_.push_back(&node);
            return true;
        });
    }
    void TearDown() override {
        SetDsBrowseOpener(nullptr);
        SetConnectionWizard(nullptr);
        SetNetworkWizard(nullptr);
        DsRig::TearDown();
    }
    KT_ProxyOptsStd& RootProxy() {
        return dynamic_cast<KT_DsTreeNodeGrpDs&>(*tree().find(KT_DS_NODE_GRP_DS, true)).proxy();
    }
    std::vector<KT_DsTreeNode*> opened_;
};

TEST_F(AppOps, AGroupOpensNothingAndAnIncompleteSourceIsRefused) {
    EXPECT_FALSE(OpenBrowseWnd(nullptr, {}, {}, tvx_.get()));
    EXPECT_TRUE(OpenBrowseWnd(group(KT_DS_NODE_FTP), {}, {}, tvx_.get()));
    KT_DsTreeNode* empty = AddSource<KT_DsTreeNodeFtp>(group(KT_DS_NODE_FTP), "No server");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(OpenBrowseWnd(empty, {}, {}, tvx_.get()));
    EXPECT_TRUE(opened_.empty());
    KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    EXPECT_TRUE(OpenBrowseWnd(local, {}, {}, tvx_.get()));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], local);
}

TEST_F(AppOps, AnAddressIsFiledOnceAndItsPathBecomesItsDirectory) {
    KT_DsTreeNode* made =
        CreateDsFromUri(QStringLiteral("Mirror"), QStringLiteral("Debian mirror"),
                        QStringLiteral("ftp://ftp.example.org:2121/debian/"),
                        QStringLiteral(" mirror "), QStringLiteral("pw"), false, true, tvx_.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), KT_DS_NODE_FTP);
    EXPECT_EQ(made->name(), ku("Mirror"));
    EXPECT_EQ(made->comment(), ku("Debian mirror"));
    EXPECT_EQ(made->srv(), ku("ftp.example.org:2121"));
    EXPECT_EQ(made->usr(), ku("mirror"));
    EXPECT_EQ(made->params()->path_def(), ku("/debian/"));
    EXPECT_EQ(tree().find(made->id()), made);
    ASSERT_EQ(opened_.size(), 1u);
    // The same address and name again finds the data source instead of filing a second one.
    KT_DsTreeNode* again =
        CreateDsFromUri(QStringLiteral("Mirror"), {}, QStringLiteral("ftp://ftp.example.org:2121/"),
                        QStringLiteral("mirror"), QStringLiteral("pw"), false, false, tvx_.get());
    EXPECT_EQ(again, made);
    EXPECT_EQ(CreateDsFromUri({}, {}, QStringLiteral("gopher://example.org/"), {}, {}, true, false,
                              tvx_.get()),
              nullptr);
}

TEST_F(AppOps, NetworkSetupWritesTheRootGroup) {
    NetworkSetupAnswers answers;
    answers.limit_bandwidth = true;
    answers.speed_in = 512;
    answers.speed_out = 64;
    answers.use_proxy = false;
    answers.proxy_choice = 2;
    answers.proxy_addr = QStringLiteral("gateway.lan");
    answers.proxy_port = QStringLiteral(" 1080 ");
    answers.proxy_user = QStringLiteral("me");
    ASSERT_TRUE(ApplyNetworkSetup(answers, tvx_.get()));
    // The proxy switched off still keeps what was entered.
    EXPECT_EQ(RootProxy().type(), KT_PROXY_STD_NONE);
    EXPECT_EQ(RootProxy().addr(), ku("gateway.lan"));
    EXPECT_EQ(RootProxy().port(), 1080);
    EXPECT_EQ(RootProxy().ldata().user(), ku("me"));
    KT_FileTransManOpts trans;
    EXPECT_DOUBLE_EQ(trans.bwt_speed_in(), 512);
    EXPECT_DOUBLE_EQ(trans.bwt_speed_out(), 64);

    answers.use_proxy = true;
    ASSERT_TRUE(ApplyNetworkSetup(answers, tvx_.get()));
    EXPECT_EQ(RootProxy().type(), KT_PROXY_STD_SOCKS5);

    answers.speed_in = 32768;
    EXPECT_FALSE(ApplyNetworkSetup(answers, tvx_.get()));
    answers.limit_bandwidth = false;
    ASSERT_TRUE(ApplyNetworkSetup(answers, tvx_.get()));
    EXPECT_DOUBLE_EQ(trans.bwt_speed_in(), 0);
}

TEST_F(AppOps, TheNetworkWizardLeadsToTheConnectionWizardWhenAsked) {
    int connection_runs = 0;
    SetConnectionWizard([&](QWidget*) -> std::optional<ConnectionAnswers> {
        ++connection_runs;
        ConnectionAnswers answers;
        answers.uri = QStringLiteral("http://www.example.org/docs/");
        answers.anonymous = true;
        answers.open_window = false;
        return answers;
    });
    SetNetworkWizard([](QWidget*, bool offer) -> std::optional<NetworkSetupAnswers> {
        NetworkSetupAnswers answers;
        answers.follow_up = offer;
        return answers;
    });
    EXPECT_TRUE(RunNetworkWizard(false, nullptr, tvx_.get()));
    EXPECT_EQ(connection_runs, 0);
    EXPECT_TRUE(RunNetworkWizard(true, nullptr, tvx_.get()));
    EXPECT_EQ(connection_runs, 1);
    KT_DsTreeInfo info;
    ASSERT_TRUE(tree().get_info(info, KT_DS_NODE_HTTP, ku("www.example.org"), nullptr, 0, {}));
    EXPECT_EQ(info.list().size(), 1u);
    SetNetworkWizard([](QWidget*, bool) -> std::optional<NetworkSetupAnswers> { return {}; });
    EXPECT_FALSE(RunNetworkWizard(true, nullptr, tvx_.get()));
    EXPECT_EQ(connection_runs, 1);
}

}  // namespace ds_app_ops_test
