// The data-source window over a real data-source tree: the view follows the tree's insert,
// remove and change notifications, names are edited through the library, Escape while naming a
// new node removes it, nodes are dragged into folders, and the saved state comes back.
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <memory>
#include <vector>

#include "ds_rig.h"
#include "engine/kt_file_man_common.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_fman_opts.h"
#include "model/kt_layout.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dstree/tree_state.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/widgets/empty_wnd.h"
#include "transfer/client/widgets/frame_bars.h"
#include "transfer/client/widgets/sheet_ctrl.h"

namespace ds_tree_test {

using ds_rig::DsRig;
using ds_rig::SpinUntil;
using tarvex::CDsFrm;
using tarvex::CDsView;
using tarvex::ToQString;

QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

// Every item shows a node that is in the tree, and every visible child of a shown node has an
// item below that node's item, in the same number.
void ExpectInStep(const CDsView& view, KT_DsTree& tree, QTreeWidgetItem* item) {
    KT_DsTreeNode* node = CDsView::NodeOf(item);
    ASSERT_NE(node, nullptr);
    KT_DsTreePath path;
    EXPECT_TRUE(node == tree.root() || tree.path_of(node, path));
    int shown = 0;
    for (const auto& child : node->list())
        if (child->visible() && !child->internal() && child->fvrt() == tree.fvrts()) ++shown;
    EXPECT_EQ(item->childCount(), shown) << ToQString(node->disp_name()).toStdString();
    for (int i = 0; i < item->childCount(); ++i) ExpectInStep(view, tree, item->child(i));
}

class DsTree : public DsRig {
protected:
    void SetUp() override {
        DsRig::SetUp();
        frame_ = std::make_unique<CDsFrm>();
        frame_->resize(300, 400);
        frame_->Attach(*tvx_);
        frame_->show();
        view_ = frame_->View();
        view_->hooks.edit_properties = [this](KT_DsTreeNode* node, bool is_new) {
            sheets_.push_back({node, is_new});
            return true;
        };
        view_->hooks.open_browse = [this](KT_DsTreeNode* node, bool reuse) {
            opened_.push_back({node, reuse});
            return true;
        };
        view_->hooks.send_command = [this](int id) { commands_.push_back(id); };
    }
    void TearDown() override {
        frame_.reset();
        DsRig::TearDown();
    }
    // Forty FTP data sources in the FTP group, shown expanded: more than the view holds.
    KT_DsTreeNode* FillFtpGroup() {
        KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
        for (int i = 0; i < 40; ++i) {
            const std::u16string tag{static_cast<char16_t>(u'a' + i % 26),
                                     static_cast<char16_t>(u'a' + i / 26)};
            EXPECT_NE(AddFtp(ftp, u"s" + tag, u"h" + tag), nullptr);
        }
        view_->topLevelItem(0)->setExpanded(true);
        Item(ftp)->setExpanded(true);
        return ftp;
    }
    QTreeWidgetItem* Item(const KT_DsTreeNode* node) const { return view_->ItemOf(node); }
    // The open name editor (closed ones wait for their deletion).
    QLineEdit* Editor() const {
        for (QLineEdit* line : view_->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible()) return line;
        return nullptr;
    }

    std::unique_ptr<CDsFrm> frame_;
    CDsView* view_ = nullptr;
    std::vector<std::pair<KT_DsTreeNode*, bool>> sheets_;
    std::vector<std::pair<KT_DsTreeNode*, bool>> opened_;
    std::vector<int> commands_;
};

TEST_F(DsTree, AttachShowsEveryVisibleNodeOnce) {
    ASSERT_EQ(view_->topLevelItemCount(), 1);
    EXPECT_EQ(CDsView::NodeOf(view_->topLevelItem(0)), Tree().root());
    ExpectInStep(*view_, Tree(), view_->topLevelItem(0));
    // Folders first, then names ignoring case.
    EXPECT_EQ(ChildTexts(view_->topLevelItem(0)),
              (QStringList{QStringLiteral("Ftp"), QStringLiteral("Http"), QStringLiteral("SFtp"),
                           QStringLiteral("My Computer")}));
}

TEST_F(DsTree, InsertRemoveAndChangeKeepTheViewInStep) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* beta = AddFtp(ftp, u"beta", u"b.example.org");
    KT_DsTreeNode* alpha = AddFtp(ftp, u"Alpha", u"a.example.org");
    KT_DsTreeNode* work = AddFolder(ftp, u"zWork");
    ASSERT_TRUE(beta && alpha && work);
    QTreeWidgetItem* ftp_item = Item(ftp);
    ASSERT_NE(ftp_item, nullptr);
    EXPECT_EQ(ChildTexts(ftp_item), (QStringList{QStringLiteral("zWork"), QStringLiteral("Alpha"),
                                                 QStringLiteral("beta")}));
    KT_DsTreeNode* inner = AddFtp(work, u"inner", u"i.example.org");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Item(inner)->parent(), Item(work));

    // A rename re-sorts the siblings of that item only.
    auto copy = Tree().clone(beta, false);
    copy->set_name(KT_String(u"Aardvark"));
    ASSERT_TRUE(tvx_->update_ds(beta, copy.get(), 0, nullptr));
    EXPECT_EQ(ChildTexts(ftp_item),
              (QStringList{QStringLiteral("zWork"), QStringLiteral("Aardvark"),
                           QStringLiteral("Alpha")}));

    // Removing a folder removes its items with it.
    ASSERT_TRUE(tvx_->remove_ds(work));
    EXPECT_EQ(Item(inner), nullptr);
    EXPECT_EQ(ChildTexts(ftp_item),
              (QStringList{QStringLiteral("Aardvark"), QStringLiteral("Alpha")}));
    ExpectInStep(*view_, Tree(), view_->topLevelItem(0));
}

TEST_F(DsTree, ARenameKeepsTheExpansionOfTheMovedItem) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* work = AddFolder(ftp, u"b-folder");
    ASSERT_NE(AddFolder(ftp, u"c-folder"), nullptr);
    ASSERT_NE(AddFtp(work, u"inside"), nullptr);
    Item(ftp)->setExpanded(true);
    Item(work)->setExpanded(true);
    auto copy = Tree().clone(work, false);
    copy->set_name(KT_String(u"d-folder"));
    ASSERT_TRUE(tvx_->update_ds(work, copy.get(), 0, nullptr));
    EXPECT_EQ(Item(ftp)->indexOfChild(Item(work)), 1);
    EXPECT_TRUE(Item(work)->isExpanded());
}

TEST_F(DsTree, EscapeWhileNamingANewNodeRemovesIt) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    view_->setCurrentItem(Item(ftp));
    const std::size_t before = ftp->list().size();
    KT_DsTreeNodeFtp templ;
    ASSERT_TRUE(view_->CreateNode(templ));
    ASSERT_EQ(ftp->list().size(), before + 1);
    ASSERT_TRUE(view_->IsEditingLabel());
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(SpinUntil([&] { return ftp->list().size() == before; }));
    EXPECT_EQ(Item(ftp)->childCount(), static_cast<int>(before));
    EXPECT_TRUE(sheets_.empty());
}

TEST_F(DsTree, NamingANewDataSourceOpensItsSheet) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    view_->setCurrentItem(Item(ftp));
    KT_DsTreeNodeFtp templ;
    ASSERT_TRUE(view_->CreateNode(templ));
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("  Mirror  "));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(SpinUntil([&] { return Tree().find(KT_String(u"Mirror")) != nullptr; }));
    KT_DsTreeNode* named = Tree().find(KT_String(u"Mirror"));
    ASSERT_NE(named, nullptr);
    ASSERT_NE(Item(named), nullptr);
    EXPECT_EQ(Item(named)->text(0), QStringLiteral("Mirror"));
    EXPECT_EQ(view_->currentItem(), Item(named));
    ASSERT_TRUE(SpinUntil([&] { return !sheets_.empty(); }));
    EXPECT_EQ(sheets_.front().first, named);
    EXPECT_TRUE(sheets_.front().second);
}

TEST_F(DsTree, NewNodesGoIntoTheFolderOfTheSelection) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* site = AddFtp(ftp, u"Site");
    KT_DsTreeNodeFtp templ;
    view_->setCurrentItem(nullptr);
    EXPECT_FALSE(view_->CreateNode(templ));
    view_->setCurrentItem(Item(site));
    EXPECT_TRUE(view_->IsSelInGroup(KT_DS_NODE_FTP));
    EXPECT_FALSE(view_->IsSelInGroup(KT_DS_NODE_HTTP));
    const std::size_t before = ftp->list().size();
    ASSERT_TRUE(view_->CreateNode(templ));
    EXPECT_EQ(ftp->list().size(), before + 1);
    EXPECT_EQ(view_->currentItem()->parent(), Item(ftp));
    EXPECT_TRUE(view_->IsEditingLabel());
}

TEST_F(DsTree, EscapeWhileRenamingKeepsTheName) {
    KT_DsTreeNode* node = AddFtp(Group(KT_DS_NODE_FTP), u"Keep");
    view_->setCurrentItem(Item(node));
    ASSERT_TRUE(view_->EditLabel());
    Editor()->setText(QStringLiteral("Other"));
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(ToQString(node->name()), QStringLiteral("Keep"));
    EXPECT_EQ(Item(node)->text(0), QStringLiteral("Keep"));
    // The item never takes the typed text itself: it shows what the tree holds.
    ASSERT_TRUE(view_->EditLabel());
    Editor()->setText(QStringLiteral("Renamed"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_TRUE(SpinUntil([&] { return ToQString(node->name()) == QStringLiteral("Renamed"); }));
    EXPECT_EQ(Item(node)->text(0), QStringLiteral("Renamed"));
    EXPECT_TRUE(sheets_.empty());
}

TEST_F(DsTree, FixedNodesAreNotRenamed) {
    view_->setCurrentItem(Item(Group(KT_DS_NODE_FTP)));
    EXPECT_FALSE(view_->EditLabel());
    view_->setCurrentItem(view_->topLevelItem(0));
    EXPECT_FALSE(view_->EditLabel());
}

TEST_F(DsTree, ARefusedRenameStartsEditingAgain) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* one = AddFtp(ftp, u"One", u"same.example.org");
    ASSERT_NE(AddFtp(ftp, u"Two", u"same.example.org"), nullptr);
    view_->setCurrentItem(Item(one));
    ASSERT_TRUE(view_->EditLabel());
    QPointer<QLineEdit> first = Editor();
    first->setText(QStringLiteral("Two"));  // same identity as the other one: refused
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(SpinUntil([&] { return first.isNull() && view_->IsEditingLabel(); }));
    EXPECT_EQ(ToQString(one->name()), QStringLiteral("One"));
    EXPECT_EQ(view_->currentItem(), Item(one));
}

TEST_F(DsTree, DragMovesANodeIntoTheFolderOfTheTarget) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* folder = AddFolder(ftp, u"Archive");
    KT_DsTreeNode* inside = AddFtp(folder, u"Old", u"old.example.org");
    KT_DsTreeNode* moving = AddFtp(ftp, u"Moving", u"m.example.org");
    Item(ftp)->setExpanded(true);
    Item(folder)->setExpanded(true);
    std::unique_ptr<QMimeData> data(view_->DragData(Item(moving)));
    ASSERT_NE(data, nullptr);
    // Over a data source: its folder is the target.
    EXPECT_TRUE(view_->CanDrop(data.get(), Item(inside)));
    // Into another protocol's group: refused by the tree.
    EXPECT_FALSE(view_->CanDrop(data.get(), Item(Group(KT_DS_NODE_HTTP))));
    // Data of another view is never taken.
    CDsView other;
    std::unique_ptr<QMimeData> foreign(other.DragData(nullptr));
    EXPECT_EQ(foreign, nullptr);
    QMimeData forged;
    forged.setData(QString::fromLatin1(CDsView::kDragMime), QByteArray(16, '\x01'));
    EXPECT_FALSE(view_->CanDrop(&forged, Item(inside)));

    ASSERT_TRUE(view_->Drop(data.get(), Item(inside)));
    EXPECT_EQ(moving->up(), folder);
    ASSERT_NE(Item(moving), nullptr);
    EXPECT_EQ(Item(moving)->parent(), Item(folder));
    ExpectInStep(*view_, Tree(), view_->topLevelItem(0));
}

TEST_F(DsTree, TreeStateRoundTrips) {
    MakeUiKey();
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* folder = AddFolder(ftp, u"Deep");
    KT_DsTreeNode* leaf = AddFtp(folder, u"Leaf");
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(AddFtp(ftp,
                         u"n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                             std::u16string(1, static_cast<char16_t>(u'a' + i / 26)),
                         u"h" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                             std::u16string(1, static_cast<char16_t>(u'a' + i / 26))),
                  nullptr);
    view_->topLevelItem(0)->setExpanded(true);
    Item(ftp)->setExpanded(true);
    Item(folder)->setExpanded(true);
    view_->setCurrentItem(Item(leaf));
    view_->verticalScrollBar()->setValue(3);
    const int scrolled = view_->verticalScrollBar()->value();
    frame_.reset();  // saves on the way out

    auto again = std::make_unique<CDsFrm>();
    again->resize(300, 400);
    again->Attach(*tvx_);
    again->show();
    CDsView* view = again->View();
    EXPECT_TRUE(view->ItemOf(ftp)->isExpanded());
    EXPECT_TRUE(view->ItemOf(folder)->isExpanded());
    EXPECT_FALSE(view->ItemOf(Group(KT_DS_NODE_HTTP))->isExpanded());
    EXPECT_EQ(view->currentItem(), view->ItemOf(leaf));
    EXPECT_TRUE(SpinUntil([&] { return view->verticalScrollBar()->value() == scrolled; }));
}

// The frame's own bars: the view shows none; with little to show the tabs fill the bottom line
// between the fillers' frame; a long tree brings the vertical bar down the right edge above that
// line, and moving it scrolls the view (and the other way round).
TEST_F(DsTree, TheFramesOwnBarsMirrorTheViewBesideTheTabs) {
    QApplication::processEvents();
    tarvex::CFrameBars& bars = frame_->bars();
    const int extent = bars.Extent();
    const int line = frame_->height() - extent;
    EXPECT_EQ(view_->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view_->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(bars.vbar().isVisible());
    EXPECT_FALSE(bars.hbar().isVisible());
    EXPECT_EQ(frame_->Tabs()->geometry(), QRect(0, line, frame_->width(), extent));
    EXPECT_EQ(frame_->top_filler().geometry(), QRect(0, 0, frame_->width(), CDsFrm::kTopFiller));
    EXPECT_EQ(view_->geometry(), QRect(0, CDsFrm::kTopFiller, frame_->width(),
                                       line - CDsFrm::kTopFiller - CDsFrm::kBottomFiller));
    EXPECT_EQ(frame_->bottom_filler().geometry(),
              QRect(0, line - CDsFrm::kBottomFiller, frame_->width(), CDsFrm::kBottomFiller));

    FillFtpGroup();
    ASSERT_TRUE(SpinUntil([&] { return bars.vbar().isVisible(); }))
        << "view range " << view_->verticalScrollBar()->maximum();
    EXPECT_EQ(bars.vbar().geometry(), QRect(frame_->width() - extent, 0, extent, line));
    EXPECT_EQ(view_->width(), frame_->width() - extent);
    // The view's page follows its range; the copy catches up once the view's events are done.
    EXPECT_TRUE(SpinUntil([&] {
        return bars.vbar().pageStep() == view_->verticalScrollBar()->pageStep();
    }));
    EXPECT_EQ(bars.vbar().maximum(), view_->verticalScrollBar()->maximum());
    bars.vbar().setValue(5);
    EXPECT_EQ(view_->verticalScrollBar()->value(), 5);
    view_->scrollToBottom();
    EXPECT_TRUE(SpinUntil([&] { return bars.vbar().value() == bars.vbar().maximum(); }));
    EXPECT_FALSE(bars.size_box().isVisible());
}

// The copies follow the view's range and page as soon as the view has laid itself out, with no
// pending event run first: after a change of the tree, and when a new frame size gives the view
// a new page.
TEST_F(DsTree, TheFramesBarsFollowTheViewsRangeAndPageAtOnce) {
    QApplication::processEvents();
    tarvex::CFrameBars& bars = frame_->bars();
    FillFtpGroup();
    view_->doItemsLayout();
    const QScrollBar& mirrored = *view_->verticalScrollBar();
    ASSERT_TRUE(bars.vbar().isVisibleTo(frame_.get()));
    EXPECT_EQ(bars.vbar().pageStep(), mirrored.pageStep());
    EXPECT_EQ(bars.vbar().maximum(), mirrored.maximum());
    for (const int height : {250, 330, 180}) {
        frame_->resize(frame_->width(), height);
        EXPECT_EQ(bars.vbar().pageStep(), mirrored.pageStep()) << height;
        EXPECT_EQ(bars.vbar().maximum(), mirrored.maximum()) << height;
        EXPECT_EQ(bars.vbar().height(), height - bars.Extent()) << height;
    }
}

// Restored after loading: without a saved state the top level opens; a saved state decides alone.
TEST_F(DsTree, WithoutASavedStateTheTopLevelIsOpened) {
    ASSERT_GT(view_->topLevelItemCount(), 0);
    view_->topLevelItem(0)->setExpanded(false);
    frame_->RestoreTreeState();
    EXPECT_TRUE(view_->topLevelItem(0)->isExpanded());
    MakeUiKey();
    view_->topLevelItem(0)->setExpanded(false);
    frame_.reset();  // saves on the way out
    auto again = std::make_unique<CDsFrm>();
    again->Attach(*tvx_);
    again->RestoreTreeState();
    EXPECT_FALSE(again->View()->topLevelItem(0)->isExpanded());
}

// The layout's background colour is the tab strip's ground and edge pen, as the fillers' ground.
TEST_F(DsTree, TheLayoutsBackgroundGroundsTheTabStrip) {
    KT_PaneLayout layout;
    layout.set_clr_bckg(0x00336699);  // BGR
    frame_->ApplyLayout(layout);
    const QColor ground(0x99, 0x66, 0x33);
    EXPECT_EQ(frame_->Tabs()->ground(), ground);
    EXPECT_EQ(frame_->Tabs()->edge(), ground);
    EXPECT_EQ(frame_->top_filler().palette().color(QPalette::Window), ground);
}

TEST_F(DsTree, ADamagedStateIsIgnoredWhole) {
    MakeUiKey();
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    tarvex::DsTreeState state;
    state.selected = ftp->id();
    state.expanded = {ftp->id()};
    std::string bytes = *state.Encode();
    bytes.pop_back();  // the last id cut short
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                          tarvex::DsTreeState::kValueAll,
                                          platform::RegValue::binary(bytes)));
    EXPECT_FALSE(view_->LoadTreeState());
    EXPECT_FALSE(Item(ftp)->isExpanded());
    // A text value is no state either.
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                          tarvex::DsTreeState::kValueAll,
                                          platform::RegValue::string("x")));
    EXPECT_FALSE(view_->LoadTreeState());
}

TEST_F(DsTree, FavoritesModeShowsFavoritesOnly) {
    KT_DsTreeNode* remote = AddFtp(Group(KT_DS_NODE_FTP), u"Remote");
    ASSERT_NE(Tree().create_fvrt(Tree().find(KT_DS_NODE_STD, false)), nullptr);
    ASSERT_NE(Tree().create_fvrt(remote), nullptr);
    frame_->SwitchMode(true);
    EXPECT_EQ(frame_->Tabs()->active_id(), CDsFrm::kTabFavorites);
    QTreeWidgetItem* favourites = Item(Group(KT_DS_NODE_FVRT));
    ASSERT_NE(favourites, nullptr);
    // A favourite of the local computer after the favourites of remote data sources.
    EXPECT_EQ(ChildTexts(favourites).size(), 2);
    EXPECT_EQ(ChildTexts(favourites).last(), QStringLiteral("My Computer"));
    EXPECT_EQ(Item(remote), nullptr);
    ExpectInStep(*view_, Tree(), view_->topLevelItem(0));
    frame_->SwitchMode(false);
    EXPECT_EQ(frame_->Tabs()->active_id(), CDsFrm::kTabAll);
    EXPECT_NE(Item(remote), nullptr);
}

TEST_F(DsTree, TheModeIsThePanesStateInTheLayout) {
    frame_->SwitchMode(true);
    KT_Stream stored;
    frame_->SavePaneState(stored);
    ASSERT_EQ(stored.length(), 1u);
    EXPECT_EQ(stored.at(0), 1);
    frame_->SwitchMode(false);

    // Read before the view is attached: the mode waits for the tree.
    CDsFrm early;
    KT_Stream copy;
    ASSERT_TRUE(copy.append(stored));
    early.LoadPaneState(copy);
    frame_.reset();
    early.Attach(*tvx_);
    EXPECT_TRUE(Tree().fvrts());
    EXPECT_EQ(early.Tabs()->active_id(), CDsFrm::kTabFavorites);
    // Read afterwards: the mode switches at once; an empty state changes nothing.
    KT_Stream all;
    ASSERT_TRUE(all.write_le(std::uint8_t{0}));
    early.LoadPaneState(all);
    EXPECT_FALSE(Tree().fvrts());
    KT_Stream empty;
    early.LoadPaneState(empty);
    EXPECT_FALSE(Tree().fvrts());
    EXPECT_EQ(early.Tabs()->active_id(), CDsFrm::kTabAll);
}

TEST_F(DsTree, KeysAndDoubleClicksReachTheMainFrame) {
    KT_DsTreeNode* node = AddFtp(Group(KT_DS_NODE_FTP), u"Site");
    view_->setCurrentItem(Item(node));
    QTest::keyClick(view_, Qt::Key_Return);
    QTest::keyClick(view_, Qt::Key_Delete);
    EXPECT_EQ(commands_, (std::vector<int>{CDsView::kCmdBrowse, CDsView::kCmdDelete}));
    // Enter on a folder toggles it.
    QTreeWidgetItem* ftp = Item(Group(KT_DS_NODE_FTP));
    view_->setCurrentItem(ftp);
    const bool open = ftp->isExpanded();
    QTest::keyClick(view_, Qt::Key_Return);
    EXPECT_NE(ftp->isExpanded(), open);
    EXPECT_EQ(commands_.size(), 2u);

    view_->scrollToItem(Item(node));
    const QPoint at = view_->visualItemRect(Item(node)).center();
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].first, node);
    EXPECT_TRUE(opened_[0].second);  // the default setting reuses a hidden window
}

TEST_F(DsTree, DoubleClickFollowsTheSetting) {
    KT_DsTreeNode* node = AddFtp(Group(KT_DS_NODE_FTP), u"Site");
    QTreeWidgetItem* ftp = Item(Group(KT_DS_NODE_FTP));
    struct Row {
        std::uint32_t mode;
        bool reuse;
    };
    for (const Row row : {Row{0, true}, Row{1, false}, Row{2, true}}) {
        ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                              "DsDblclckNew", platform::RegValue::dword(row.mode)));
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        opened_.clear();
        ftp->setExpanded(true);
        view_->scrollToItem(Item(node));
        QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {},
                           view_->visualItemRect(Item(node)).center());
        ASSERT_EQ(opened_.size(), 1u) << row.mode;
        EXPECT_EQ(opened_[0].second, row.reuse) << row.mode;
        // A folder with children is never opened (the tree expands or collapses it).
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        opened_.clear();
        view_->scrollToItem(ftp);
        QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {},
                           view_->visualItemRect(ftp).center());
        EXPECT_TRUE(opened_.empty()) << row.mode;
    }
}

TEST_F(DsTree, TemporaryDataSourcesAreGreyAndTipsShowTheNodesInfo) {
    KT_DsTreeNodeFtp templ;
    templ.set_name(KT_String(u"Passing"));
    templ.params_ftp().set_addr_dst(KT_String(u"tmp.example.org"));
    templ.opts()->set_temporary(true);
    KT_DsTreeNode* node = Tree().create(Group(KT_DS_NODE_FTP), &templ, 0, true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Item(node)->foreground(0).color(), QColor(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(Item(Group(KT_DS_NODE_FTP))->foreground(0).color(), QColor(0x60, 0x60, 0x60));
    EXPECT_FALSE(node->info().empty());
}

// Without hooks of its own the view opens the application's property sheet: a newly named data
// source in the sheet of its kind marked new, the sheet working on a clone.
class DsTreeSheets : public DsRig {
protected:
    void TearDown() override {
        tarvex::ClientServices::Replace(&tarvex::ClientServices::ds_sheet_runner, nullptr);
        tarvex::RegisterDsSheet(tarvex::kFtpSheet, nullptr);
        DsRig::TearDown();
    }
};

TEST_F(DsTreeSheets, ANewlyNamedDataSourceOpensItsSheetMarkedNew) {
    std::vector<bool> flags;
    tarvex::RegisterDsSheet(tarvex::kFtpSheet, [&](const tarvex::DsSheetArgs& args) {
        flags.push_back(args.sheet_flag);
        return std::make_unique<tarvex::CDsProp>(args.clone, QStringLiteral("DsTreePg(Test)"),
                                                 args.parent);
    });
    std::vector<QString> shown;
    tarvex::ClientServices::Replace(&tarvex::ClientServices::ds_sheet_runner,
                                    [&](tarvex::CDsProp& sheet) {
                                        shown.push_back(ToQString(sheet.node()->name()));
                                        return static_cast<int>(QDialog::Rejected);
                                    });
    CDsFrm frame;
    frame.Attach(*tvx_);
    CDsView* view = frame.View();
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    view->setCurrentItem(view->ItemOf(ftp));
    KT_DsTreeNodeFtp templ;
    ASSERT_TRUE(view->CreateNode(templ));
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : view->viewport()->findChildren<QLineEdit*>())
        if (line->isVisible() || !editor) editor = line;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Fresh"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(SpinUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("Fresh")});
    EXPECT_EQ(flags, std::vector<bool>{true});
    // The local computer has the built-in sheet; Cancel changes nothing.
    KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
    EXPECT_TRUE(view->hooks.edit_properties(local, false));
    EXPECT_EQ(shown.size(), 2u);
}

// A sheet that notes the documents it is told of.
class DocSheet : public tarvex::CDsProp {
public:
    using CDsProp::CDsProp;
    void OnDocAdded(const KT_String& path) override { added.push_back(ds_rig::U8(path)); }
    void OnDocRemoved(const KT_String& path) override { removed.push_back(ds_rig::U8(path)); }
    std::vector<std::string> added;
    std::vector<std::string> removed;
};

TEST_F(DsTreeSheets, TheOpenSheetOfTheDataSourceHearsOfItsDocuments) {
    KT_DsTreeNodeHttp templ;
    templ.set_name(KT_String(u"Site"));
    templ.params_http().set_addr_dst(KT_String(u"www.example.org"));
    templ.params_http().set_update_docs(true);  // the data source keeps the documents it meets
    KT_DsTreeNode* http = Tree().create(Group(KT_DS_NODE_HTTP), &templ, 0, true);
    ASSERT_NE(http, nullptr);
    CDsFrm frame;
    frame.Attach(*tvx_);
    const KT_FileManId man(http->id(), 1);
    const auto notify = [&](std::uint32_t kind, const char16_t* path) {
        KT_MsgManNtf msg(man, static_cast<KT_MAN_NTF>(kind), KT_String(path));
        return Tree().process_ntf(msg);
    };
    // No sheet open: nothing to tell.
    ASSERT_EQ(tarvex::CTarvexApp::Get().open_ds_sheet, nullptr);
    ASSERT_TRUE(notify(10, u"/docs/a/"));
    std::unique_ptr<KT_DsTreeNode> clone = Tree().clone(http, false);
    DocSheet sheet(clone.get(), QStringLiteral("DsTreePg(Test)"));
    tarvex::CTarvexApp::Get().open_ds_sheet = &sheet;
    ASSERT_TRUE(notify(10, u"/docs/b/"));
    ASSERT_TRUE(notify(11, u"/docs/a/"));
    tarvex::CTarvexApp::Get().open_ds_sheet = nullptr;
    EXPECT_EQ(sheet.added, std::vector<std::string>{"/docs/b/"});
    EXPECT_EQ(sheet.removed, std::vector<std::string>{"/docs/a/"});
}

// The view's own browse action: a data source opens in a browse window; opened again with reuse
// while that window is hidden, the hidden window comes back instead of a second one.
class DsTreeBrowse : public DsRig {
protected:
    void SetUp() override {
        DsRig::SetUp();
        if (HasFatalFailure()) return;
        std::atomic<bool> cancel{false};
        ASSERT_TRUE(tvx_->load_req(cancel, nullptr));
        ASSERT_TRUE(tvx_->init_req(cancel, nullptr));
        ASSERT_TRUE(tvx_->start());
        ASSERT_TRUE(SpinUntil([this] { return tvx_->running(); }));
    }
    void TearDown() override {
        for (tarvex::CBrowseSplt* window : tarvex::CBrowseSplt::Windows()) delete window;
        DsRig::TearDown();
    }
};

TEST_F(DsTreeBrowse, AHiddenWindowOfTheDataSourceIsShownAgain) {
    CDsFrm frame;
    frame.Attach(*tvx_);
    CDsView* view = frame.View();
    KT_DsTreeNode* local = Tree().find(KT_DS_NODE_STD, false);
    ASSERT_TRUE(view->OpenItem(view->ItemOf(local), true));
    ASSERT_EQ(tarvex::CBrowseSplt::Count(), 1);
    tarvex::CBrowseSplt* window = tarvex::CBrowseSplt::Windows().front();
    window->hide();
    // The library learns that the manager's window went out of sight.
    const KT_FileManId man = window->GetLeftManId();
    ASSERT_TRUE(man.valid_man());
    KT_MsgManNtf hidden(man, KT_MAN_NTF_HIDDEN, KT_String());
    ASSERT_TRUE(tvx_->process_ntf(&hidden));
    ASSERT_TRUE(SpinUntil([&] {
        Pump();  // the main window's part: the tree takes the managers' notifications
        for (const auto& child : local->list())
            if (child->type() == KT_DS_NODE_MAN_INST && !child->visible()) return true;
        return false;
    }));
    ASSERT_TRUE(view->OpenItem(view->ItemOf(local), true));
    EXPECT_EQ(tarvex::CBrowseSplt::Count(), 1);
    EXPECT_FALSE(window->isHidden());
    // Without reuse a second window opens.
    ASSERT_TRUE(view->OpenItem(view->ItemOf(local), false));
    EXPECT_EQ(tarvex::CBrowseSplt::Count(), 2);
}

}  // namespace ds_tree_test
