// Every window of the client as a new user first meets it on a 1024x768 screen: inside the
// screen's available area, at a size that shows its content, with no label, button or column
// header cut; a wizard keeps its size from page to page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QToolBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "dstree/ds_rig.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/dstree/ui/dlg_quick_conn.h"
#include "transfer/client/dstree/ui/wizards.h"
#include "transfer/client/options/ui/ds_prop_grp_ds.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/dlg_ask.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "test_client_services.h"
#include "window_rules.h"

namespace window_walk_test {

using ds_rig::DsRig;
using tarvex::CWizConn;
using tarvex::CWizNet;
using window_rules::Dismiss;
using window_rules::Lines;
using window_rules::NotOver;
using window_rules::OnNextBox;
using window_rules::ShowAndCheck;

// Shown as to a user: a dialog answers itself while the library is not interactive.
class Windows : public DsRig {
protected:
    void SetUp() override {
        DsRig::SetUp();
        KT_Informer::set_interactive(true);
    }
    void TearDown() override {
        KT_Informer::set_interactive(false);
        DsRig::TearDown();
    }
};

TEST_F(Windows, TheScreenIsTheSmallDesktop) {
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 768));
}

// The wizard is walked page by page; it neither grows nor cuts on any of them.
TEST_F(Windows, TheConnectionWizardKeepsItsSizeAndShowsEveryPageWhole) {
    for (const int protocol : {0, 3}) {  // FTP (with the anonymous box), SFTP
        CWizConn wizard;
        const auto first = ShowAndCheck(wizard);
        EXPECT_TRUE(first.empty()) << Lines(first);
        const QSize size = wizard.size();
        wizard.protocols->button(protocol)->click();
        QTest::keyClicks(wizard.address, QStringLiteral("files.example.org"));
        wizard.user_edit->setText(QStringLiteral("someone"));
        for (const int page : {CWizConn::kLogin, CWizConn::kName, CWizConn::kEnd}) {
            wizard.next();
            ASSERT_EQ(wizard.currentId(), page);
            const auto found = ShowAndCheck(wizard);
            EXPECT_TRUE(found.empty()) << "page " << page << "\n" << Lines(found);
            EXPECT_EQ(wizard.size(), size) << "page " << page;
        }
    }
}

TEST_F(Windows, TheNetworkWizardKeepsItsSizeAndShowsEveryPageWhole) {
    tarvex::SystemProxy system;
    system.use_proxy = true;
    system.address = KT_String(u"proxy.lan");
    system.port = KT_String(u"3128");
    CWizNet wizard(nullptr, true, CWizNet::kMain, system);
    const auto first = ShowAndCheck(wizard);
    EXPECT_TRUE(first.empty()) << Lines(first);
    const QSize size = wizard.size();
    for (const int page : {CWizNet::kProxy, CWizNet::kProxyLogin, CWizNet::kBandwidth,
                           CWizNet::kEnd}) {
        wizard.next();
        ASSERT_EQ(wizard.currentId(), page);
        const auto found = ShowAndCheck(wizard);
        EXPECT_TRUE(found.empty()) << "page " << page << "\n" << Lines(found);
        EXPECT_EQ(wizard.size(), size) << "page " << page;
    }
}

TEST_F(Windows, QuickConnectShowsWhole) {
    tarvex::CDlgQuickConn dialog;
    const auto found = ShowAndCheck(dialog);
    EXPECT_TRUE(found.empty()) << Lines(found);
}

// Every form of the question: the host-key question's "Always trust this server" included.
TEST_F(Windows, EveryQuestionShowsItsButtonsWhole) {
    for (int kind = 0; kind <= 8; ++kind) {
        tarvex::CDlgAsk ask(QStringLiteral("The server's host key is not known. Do you trust it?"),
                            tarvex::AskAnswer::Yes, kind, nullptr);
        const auto found = ShowAndCheck(ask);
        EXPECT_TRUE(found.empty()) << "kind " << kind << "\n" << Lines(found);
    }
}

// An error message and a question open over the window they concern, wherever that window is,
// not at the screen's centre or corner: the owner here stands in the screen's top left.
TEST_F(Windows, MessagesAndQuestionsOpenOverTheirWindow) {
    QDialog owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(20, 30, 360, 260);
    auto* field = new QLineEdit(&owner);
    owner.show();
    QApplication::processEvents();
    const auto check = [&owner](const char* what) {
        OnNextBox([&owner, what](QWidget* box) {
            ASSERT_NE(box, nullptr) << what << ": no box opened";
            const auto found = NotOver(*box, owner);
            EXPECT_TRUE(found.empty()) << what << "\n" << Lines(found);
            Dismiss(box);
        });
    };
    check("error");
    tarvex::ReportError(QStringLiteral("The options could not be stored."), field);
    check("long error");
    tarvex::ReportError(QStringLiteral("The file couldn't be written: /home/someone/") +
                            QStringLiteral("reports/").repeated(30) + QStringLiteral("a.log"),
                        &owner);
    for (const KT_ASK kind : {KT_ASK_PLAIN, KT_ASK_TRANSFER, KT_ASK_SSH_HOST_KEY}) {
        check("question");
        (void)tarvex::AskQuestion(field, QStringLiteral("Skip the entry in error?"), KT_ANS_YES,
                                  kind, nullptr);
    }
}

// The main window at its first start: its menus side by side, none folded behind "»".
TEST_F(Windows, TheMainWindowShowsItsMenusAtFirstStart) {
    tarvex::MainFrameHooks hooks;
    tarvex::CMainFrame frame(tarvex::CTarvexApp::Get(), *tvx_, hooks);
    ASSERT_TRUE(frame.Create());
    frame.show();
    // The window ends in the screen's top right corner once the frame is known.
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(lib_rig::SpinUntil([&] { return frame.frameGeometry().right() == desk.right(); },
                                   2000));
    const auto found = ShowAndCheck(frame);
    EXPECT_TRUE(found.empty()) << Lines(found);
    QMenuBar* bar = frame.menu_bar();
    for (QAction* menu : bar->actions())
        EXPECT_LE(bar->actionGeometry(menu).right(), bar->width()) << menu->text().toStdString();
    auto* folded = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!folded || !folded->isVisible());
}

// Browse windows on the small screen: a first one, a cascaded second one and one of two sides
// (three more buttons) show every tool bar command whole, on a second row where one is too narrow,
// none folded behind the bar's extension button.
TEST_F(Windows, EveryBrowseWindowShowsItsWholeToolBar) {
    ASSERT_TRUE(tvx_->start());
    ASSERT_TRUE(lib_rig::SpinUntil([this] { return tvx_->running(); }, 5000));
    const KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_FileManId id(local->id(), 0);
    const KT_String home(QDir::homePath().toStdU16String());
    std::vector<std::unique_ptr<tarvex::CBrowseSplt>> windows;
    for (const bool two : {false, false, true}) {
        windows.push_back(std::make_unique<tarvex::CBrowseSplt>(
            *tvx_, id, two ? 0x0303 : 0x0003, home, home, two ? id : KT_FileManId()));
        tarvex::CBrowseSplt& window = *windows.back();
        ASSERT_TRUE(window.CreateFrame(true));
        window.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << "window " << windows.size() << " at " << window.frameGeometry().x() << ","
            << window.frameGeometry().y() << " " << window.frameGeometry().width() << "x"
            << window.frameGeometry().height();
        int buttons = 0;
        for (QToolBar* bar : {window.tool_bar(), window.tool_bar_row2()}) {
            const auto hidden = window_rules::HiddenCommands(*bar, buttons);
            EXPECT_TRUE(hidden.empty()) << "window " << windows.size() << "\n" << Lines(hidden);
        }
        EXPECT_EQ(buttons, two ? 17 : 14) << "window " << windows.size();
    }
    windows.clear();
}

// The options sheet, page by page.
TEST_F(Windows, EveryOptionsPageShowsWhole) {
    const tarvex::ClientServices saved = tarvex::ClientServices::Current();
    tarvex::OptionsHooks hooks = tarvex::GetOptionsHooks();
    hooks.tree = [this] { return &Tree(); };
    test_client_services::InstallHooks(&tarvex::ClientServices::options, std::move(hooks));
    auto clone = Tree().clone(Tree().root(), false);
    tarvex::DsSheetArgs args;
    args.clone = clone.get();
    args.tree_node = Tree().root();
    args.tree = &Tree();
    {
        tarvex::CDsPropGrpDs sheet(args);
        sheet.Init();
        const auto first = ShowAndCheck(sheet);
        EXPECT_TRUE(first.empty()) << Lines(first);
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i));
            const auto found = ShowAndCheck(sheet);
            EXPECT_TRUE(found.empty())
                << sheet.GetPage(i)->caption().toStdString() << "\n" << Lines(found);
        }
    }
    tarvex::ClientServices::Install(saved);
}

// The copy and delete sheets, page by page, for a copy from the local data source.
TEST_F(Windows, EveryRequestSheetPageShowsWhole) {
    const KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_FileManId id(local->id(), 0);
    auto walk = [](tarvex::CTransPar& sheet) {
        const auto first = ShowAndCheck(sheet);
        EXPECT_TRUE(first.empty()) << Lines(first);
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i));
            const auto found = ShowAndCheck(sheet);
            EXPECT_TRUE(found.empty())
                << sheet.GetPage(i)->caption().toStdString() << "\n" << Lines(found);
        }
    };
    tarvex::CTransParCp copy(nullptr, id, KT_REQ_STAT_QUEUED, KT_FILEOP_NONE, id,
                             KT_FileReqTransParamsCp(), nullptr, nullptr, &Tree());
    walk(copy);
    tarvex::CTransParRm remove(nullptr, KT_REQ_STAT_QUEUED, id, KT_FileReqTransParamsRm(), nullptr,
                               &Tree());
    walk(remove);
}

}  // namespace window_walk_test
