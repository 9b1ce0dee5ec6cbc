// Every window of the client as a new user first meets it on a 1024x768 screen: inside the
// screen's available area, at a size that shows its content, with no label, button or column
// header, list entry or column cut; a wizard and a sheet keep their size from page to page; a
// window that belongs to another opens over it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QStyleOptionViewItem>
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
#include "req_snapshots.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/dstree/ui/dlg_quick_conn.h"
#include "transfer/client/dstree/ui/wizards.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"
#include "transfer/client/options/ui/ds_prop_grp_ds.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/dlg_ask.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/program/client_parts.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/start_tips.h"
#include "test_client_services.h"
#include "window_rules.h"

namespace window_walk_test {

using ds_rig::DsRig;
using tarvex::CWizConn;
using tarvex::CWizNet;
using window_rules::Breaches;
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
    // Creates and shows the main window without a stored layout; it ends in the screen's top
    // right corner once its frame is known.
    static void ShowAtFirstStart(tarvex::CMainFrame& frame) {
        ASSERT_TRUE(frame.Create());
        frame.show();
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(lib_rig::SpinUntil(
            [&] { return frame.frameGeometry().right() == desk.right(); }, 2000));
    }
};

// Shows every page of a tree sheet in turn: each page whole, the sheet neither growing nor moving
// (it is sized once, for its largest page).
void WalkSheet(tarvex::CTreePropSheet& sheet) {
    const auto place_of = [&sheet] {
        const QRect r = sheet.frameGeometry();
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    const auto first = ShowAndCheck(sheet);
    EXPECT_TRUE(first.empty()) << Lines(first);
    const std::string place = place_of();
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        ASSERT_TRUE(sheet.SetActivePage(i));
        const std::string page = sheet.GetPage(i)->caption().toStdString();
        const auto found = ShowAndCheck(sheet);
        EXPECT_TRUE(found.empty()) << page << "\n" << Lines(found);
        EXPECT_EQ(place_of(), place)
            << sheet.windowTitle().toStdString() << " changed its place on " << page;
    }
}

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

// The client's information boxes open over the window they are given, also when no window is
// active, as when the wizard or dialog whose outcome they tell has just closed: here the owner
// stands small in the screen's bottom right, away from where an unplaced box opens. They are
// then no child of that window, which a window manager would raise with them.
TEST_F(Windows, InformationBoxesOpenOverTheirWindowWithNoneActive) {
    QDialog owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    owner.setGeometry(desk.right() - 320, desk.bottom() - 220, 300, 200);
    owner.show();
    QApplication::processEvents();
    for (const bool confirm : {false, true}) {
        QApplication::setActiveWindow(nullptr);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        bool seen = false;
        OnNextBox([&](QWidget* box) {
            ASSERT_NE(box, nullptr) << "no box opened";
            seen = true;
            const auto found = NotOver(*box, owner);
            EXPECT_TRUE(found.empty()) << Lines(found);
            // Over it, not its child: a window manager would raise the owner with the box.
            EXPECT_EQ(box->parentWidget(), nullptr);
            Dismiss(box);
        });
        if (confirm)
            (void)tarvex::CDlgAppInfo::Confirm({}, "Remove all items from the list?", &owner,
                                               false, true);
        else
            (void)tarvex::CDlgAppInfo::ShowInfo({}, "The site map has been successfully exported.",
                                                &owner, false);
        EXPECT_TRUE(seen);
    }
}

// The main window at its first start: its menus side by side, none folded behind "»".
TEST_F(Windows, TheMainWindowShowsItsMenusAtFirstStart) {
    tarvex::MainFrameHooks hooks;
    tarvex::CMainFrame frame(tarvex::CTarvexApp::Get(), *tvx_, hooks);
    ShowAtFirstStart(frame);
    const auto found = ShowAndCheck(frame);
    EXPECT_TRUE(found.empty()) << Lines(found);
    QMenuBar* bar = frame.menu_bar();
    for (QAction* menu : bar->actions())
        EXPECT_LE(bar->actionGeometry(menu).right(), bar->width()) << menu->text().toStdString();
    auto* folded = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!folded || !folded->isVisible());
}

// The main window at its first size with requests listed, as a user sees them after a copy from a
// server, an edit of a server's file and the analyser's download of a log set: every column
// title, status and time whole, and each request's text whole in the Request column, not only in
// its tooltip. The window opens as wide as that needs, inside the screen.
TEST_F(Windows, TheMainWindowShowsItsRequestsWhole) {
    using req_snapshots::Send;
    tarvex::MainFrameHooks hooks;
    tarvex::CMainFrame frame(tarvex::CTarvexApp::Get(), *tvx_, hooks);
    ShowAtFirstStart(frame);
    const QSize first = frame.size();
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(desk.contains(frame.frameGeometry()));
    EXPECT_EQ(first.height(), 450);
    KT_FileReqInfoMan& model = tvx_->man_info();
    // Quiet requests: the box that announces a new one is not the subject here.
    const std::uint8_t quiet = tarvex::kReqFlagQuiet;
    const std::int64_t at = 1797492192;  // 2026-12-17
    ASSERT_TRUE(Send(model, KT_REQ_NTF_ADDED, 3,
                     {.status = KT_REQ_STAT_READY,
                      .flags = quiet,
                      .started = at,
                      .finished = at + 3725,
                      .label = 3,
                      .descr = u"access.log [127.0.0.1:21883 #1 => My Computer #1]"}));
    ASSERT_TRUE(Send(model, KT_REQ_NTF_ADDED, 4,
                     {.status = KT_REQ_STAT_SUSPENDED,
                      .flags = quiet,
                      .started = at + 40000,
                      .label = 4,
                      .errors = 12,
                      .descr = u"[LogSet1 #2 => My Computer #3]"}));
    ASSERT_TRUE(Send(model, KT_REQ_NTF_ADDED, 5,
                     {.status = KT_REQ_STAT_RUNNING,
                      .flags = quiet,
                      .started = at + 50000,
                      .label = 5,
                      .descr = u"access.log [127.0.0.1:21883 #4]",
                      .operation = u"Edit",
                      .prog = u"271.27 Kb, 45%"}));
    tarvex::CTransListView* list = frame.TransferWnd()->List();
    list->FlushPending();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const auto found = Breaches(frame);
    EXPECT_TRUE(found.empty()) << Lines(found);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.decorationSize = list->iconSize();
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QModelIndex index =
            static_cast<const QAbstractItemView*>(list)->model()->index(row, tarvex::kColRequest);
        const int need = list->itemDelegateForIndex(index)->sizeHint(option, index).width();
        EXPECT_GE(list->columnWidth(tarvex::kColRequest), need)
            << index.data().toString().toStdString() << " cut";
    }
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "a column past the edge";
    EXPECT_EQ(frame.size(), first);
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
        const auto cut = Breaches(window);
        EXPECT_TRUE(cut.empty()) << "window " << windows.size() << "\n" << Lines(cut);
        int buttons = 0;
        for (QToolBar* bar : {window.tool_bar(), window.tool_bar_row2()}) {
            const auto hidden = window_rules::HiddenCommands(*bar, buttons);
            EXPECT_TRUE(hidden.empty()) << "window " << windows.size() << "\n" << Lines(hidden);
        }
        EXPECT_EQ(buttons, two ? 17 : 14) << "window " << windows.size();
    }
    windows.clear();
}

// A two-sided browse window on the small screen, one side in a folder of logs (the other in the
// home folder): each list shows the names, sizes and times whole side by side, the trees giving
// way to the lists; the type, which restates what the names say, steps aside where a list has no
// room for it too.
TEST_F(Windows, TheListsOfATwoSidedBrowseWindowShowNameSizeAndTime) {
    ASSERT_TRUE(tvx_->start());
    ASSERT_TRUE(lib_rig::SpinUntil([this] { return tvx_->running(); }, 5000));
    const KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_FileManId id(local->id(), 0);
    const std::string logs = root_ + "/logs";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logs)));
    for (int i = 0; i <= 14; ++i) {
        QFile file(QString::fromStdString(logs + "/access.log" +
                                          (i == 0 ? std::string() : "." + std::to_string(i))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000 * (i + 1) * (i + 1), 'x'));
    }
    const KT_String folder(QString::fromStdString(logs).toStdU16String());
    tarvex::CBrowseSplt window(*tvx_, id, 0x0303, folder, KT_String(), id);
    ASSERT_TRUE(window.CreateFrame(true));
    const QList<tarvex::CFileListView*> lists = window.findChildren<tarvex::CFileListView*>();
    ASSERT_EQ(lists.size(), 2);
    // The library's messages handed back as the main window hands back those it has no use for.
    ASSERT_TRUE(lib_rig::SpinUntil([&] {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
        const int most = std::max(lists[0]->ItemCount(), lists[1]->ItemCount());
        return most >= 16 && std::min(lists[0]->ItemCount(), lists[1]->ItemCount()) >= 2;
    }));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const auto cut = Breaches(window);
    EXPECT_TRUE(cut.empty()) << Lines(cut);
    for (tarvex::CFileListView* list : lists) {
        const QHeaderView* header = list->header();
        const int visible = list->viewport()->width();
        for (const QString& title :
             {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Time")}) {
            int section = -1;
            for (int i = 0; i < header->count(); ++i)
                if (header->model()->headerData(i, Qt::Horizontal).toString() == title) section = i;
            ASSERT_GE(section, 0) << title.toStdString();
            const int left = header->sectionViewportPosition(section);
            EXPECT_TRUE(!header->isSectionHidden(section) && left >= 0 &&
                        left + header->sectionSize(section) <= visible)
                << title.toStdString() << " at " << left << ", " << header->sectionSize(section)
                << " wide, in a list " << visible << " wide";
        }
    }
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
        WalkSheet(sheet);
    }
    tarvex::ClientServices::Install(saved);
}

// The copy and delete sheets, page by page, for a copy from the local data source.
TEST_F(Windows, EveryRequestSheetPageShowsWhole) {
    const KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_FileManId id(local->id(), 0);
    tarvex::CTransParCp copy(nullptr, id, KT_REQ_STAT_QUEUED, KT_FILEOP_NONE, id,
                             KT_FileReqTransParamsCp(), nullptr, nullptr, &Tree());
    WalkSheet(copy);
    tarvex::CTransParRm remove(nullptr, KT_REQ_STAT_QUEUED, id, KT_FileReqTransParamsRm(), nullptr,
                               &Tree());
    WalkSheet(remove);
}

// The Properties sheet of a data source of each protocol, page by page.
TEST_F(Windows, EveryDataSourcePropertiesPageShowsWhole) {
    const auto walk = [this]<class Node, class Sheet>(KT_DS_NODE_TYPE kind) {
        Node node;
        node.set_name(KT_String(u"Site"));
        KT_DsTreeNode* source = Tree().create(Group(kind), &node, 0, true);
        ASSERT_NE(source, nullptr);
        auto clone = Tree().clone(source, false);
        Sheet sheet(tarvex::DsSheetArgs{.parent = nullptr,
                                        .clone = clone.get(),
                                        .tree_node = source,
                                        .tree = &Tree(),
                                        .editable = true,
                                        .in_use = false,
                                        .sheet_flag = true});
        sheet.Init();
        WalkSheet(sheet);
    };
    walk.operator()<KT_DsTreeNodeFtp, tarvex::CDsPropFtp>(KT_DS_NODE_FTP);
    walk.operator()<KT_DsTreeNodeHttp, tarvex::CDsPropHttp>(KT_DS_NODE_HTTP);
    walk.operator()<KT_DsTreeNodeSftp, tarvex::CDsPropSftp>(KT_DS_NODE_SFTP);
}

// A request's parameters asked for from a window other than the main one (Request Info, a browse
// window) open over that window.
TEST_F(Windows, RequestParametersOpenOverTheWindowTheyWereAskedFrom) {
    tarvex::CTarvexApp& app = tarvex::CTarvexApp::Get();
    app.facade = tvx_;
    QDialog info;
    info.setWindowTitle(QStringLiteral("Request Info"));
    info.setGeometry(150, 300, 450, 400);
    bool seen = false;
    tarvex::ClientServices::Replace(
        &tarvex::ClientServices::request_sheet_runner, [&](tarvex::CTransPar& sheet) {
            seen = true;
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            sheet.show();
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const auto found = NotOver(sheet, info);
            EXPECT_TRUE(found.empty()) << Lines(found);
            sheet.PressCancel();
            return false;
        });
    {
        std::unique_ptr<tarvex::ClientWindow> window = tarvex::CreateClientWindow(app, *tvx_);
        ASSERT_NE(window, nullptr);
        window->Show(true);
        info.show();
        info.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
        auto* frame = qobject_cast<tarvex::CMainFrame*>(window->widget());
        ASSERT_NE(frame, nullptr);
        const KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
        ASSERT_NE(local, nullptr);
        const KT_FileManId id(local->id(), 0);
        tvx_->informer().send(new KT_MsgReqParams(5, KT_REQ_STAT_QUEUED,
                                                  new KT_FileReqTransParamsCp(), 0, id,
                                                  KT_TransFileSet(), id, KT_TransFileSet(),
                                                  KT_FILEOP_NONE));
        frame->OnInformer();
    }
    tarvex::ClientServices::Replace(&tarvex::ClientServices::request_sheet_runner, nullptr);
    app.facade = nullptr;
    EXPECT_TRUE(seen) << "no sheet opened";
}

// Startup tips open over the main window wherever it stands, and Esc closes them as Close does.
TEST_F(Windows, StartupTipsOpenOverTheirWindowAndCloseOnEsc) {
    const QString tips_folder = QString::fromStdString(root_) + QStringLiteral("/install/help/tips");
    ASSERT_TRUE(QDir().mkpath(tips_folder));
    QFile tip(tips_folder + QStringLiteral("/tip1.htm"));
    ASSERT_TRUE(tip.open(QIODevice::WriteOnly));
    tip.write("<p>Drag files between the two sides of a browse window.</p>");
    tip.close();
    QDialog owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(20, 30, 600, 460);
    owner.show();
    QApplication::processEvents();
    QPointer<tarvex::CStartTipsFrm> tips = tarvex::CStartTipsFrm::ShowStartTips(&owner);
    ASSERT_FALSE(tips.isNull());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto found = Breaches(*tips);
    const auto placed = NotOver(*tips, owner);
    found.insert(found.end(), placed.begin(), placed.end());
    EXPECT_TRUE(found.empty()) << Lines(found);
    QWidget* focus = tips->focusWidget();
    QTest::keyClick(focus != nullptr ? focus : tips.data(), Qt::Key_Escape);
    for (int i = 0; i < 5 && !tips.isNull(); ++i) QApplication::processEvents();
    EXPECT_TRUE(tips.isNull() || !tips->isVisible()) << "Esc left the tips open";
}

}  // namespace window_walk_test
