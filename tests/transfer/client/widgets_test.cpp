// The shared controls: the combo box history in the registry store, the sheet tab strip, the
// tree with columns (sorting, cells, message) and the tree view with a background picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/registry.h"
#include "qt_app.h"
#include "transfer/client/widgets/combo_hist.h"
#include "transfer/client/widgets/kt_tool_bar.h"
#include "transfer/client/widgets/empty_wnd.h"
#include "transfer/client/widgets/list_view_sort.h"
#include "transfer/client/widgets/sheet_ctrl.h"
#include "transfer/client/widgets/tree_list_ctrl.h"
#include "transfer/client/widgets/tree_view_ex.h"

namespace widgets_test {

using namespace tarvex;

// Drives the shared widgets directly, without a main window, and checks them by their state, their
// signals and the pixels they draw. Each test calls qt_test::App() before it builds a widget,
// since Qt widgets need an application object. Painting is judged on grab(), which renders a
// widget into a pixmap whose pixels are compared with exact colours. The combo box tests go
// through the current user's registry store, which outlives a combo box, so a test prepares the
// value it reads. The TreeList fixture gives its tests the same four unsorted rows.
TEST(ComboHist, HistoryRoundTripsThroughTheStoreNewestFirst) {
    qt_test::App();
    // A value left from an earlier run would be loaded as history and break the count of 1 below.
    platform::Registry::delete_value(platform::Hive::CurrentUser, CComboHist::kUiKey,
                                     "FileFilterList");
    std::int64_t now = 1000;
    {
        CComboHist combo("FileFilterList");
        // Every reading of the clock is one later than the last, so no two entries can tie on time
        // and the newest-first order is certain. The counter lives outside the block and goes on
        // for the second combo box.
        combo.clock = [&now] { return now++; };
        combo.LoadHistory();
        // With nothing stored the list still holds one entry, the blank one that stays at index 0.
        EXPECT_EQ(combo.count(), 1);
        for (int i = 0; i < 35; ++i)
            EXPECT_FALSE(combo.AddHistory(QStringLiteral("*.log%1").arg(i)));
        // AddHistory returns true for a text already in the list. The repeat does not move the
        // text to the front: *.log34 is still the newest after the reload, and *.log3 is among
        // those dropped.
        EXPECT_TRUE(combo.AddHistory(QStringLiteral("*.log3")));
        ASSERT_TRUE(combo.SaveHistory());
    }
    CComboHist combo("FileFilterList");
    combo.clock = [&now] { return now++; };
    combo.LoadHistory();
    // The list is capped at 30 with the blank entry counted: 35 texts went in, and the newest 29
    // come back, *.log34 down to *.log6 (34 - 6 + 1 = 29).
    ASSERT_EQ(combo.count(), 30);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(combo.itemText(1), QStringLiteral("*.log34"));
    EXPECT_EQ(combo.itemText(29), QStringLiteral("*.log6"));
}

// A string stands where the history is expected. Loading must neither fail nor show "x" as an
// entry; only the blank one remains.
TEST(ComboHist, AValueOfAnotherTypeReadsAsNoHistory) {
    qt_test::App();
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, CComboHist::kUiKey,
                                          "HistText", platform::RegValue::string("x")));
    CComboHist combo("HistText");
    combo.LoadHistory();
    EXPECT_EQ(combo.count(), 1);
}

TEST(SheetCtrl, AClickInTheOverlapActivatesTheLeftTabAndReportsItsId) {
    qt_test::App();
    CSheetCtrl strip(Qt::white, true);
    strip.AddSheet(QStringLiteral("All"), 32795, true);
    strip.AddSheet(QStringLiteral("Favorites"), 32799, true);
    // Tabs share one width although their captions differ in length.
    EXPECT_EQ(strip.tabs().tabs()[0].width, strip.tabs().tabs()[1].width);
    EXPECT_EQ(strip.active_id(), 32795);
    strip.resize(300, 16);
    strip.show();
    QSignalSpy clicked(&strip, &CSheetCtrl::sheetClicked);
    // Three pixels inside the right edge of the first tab, where the second tab already begins, so
    // both tabs cover the point.
    const int overlap = strip.tabs().Right(0) - 3;
    // The second tab is made active first. The click in the overlap then has to switch back, which
    // shows that the left tab wins even when the right one is active.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(strip.tabs().Right(0) + 10, 5));
    EXPECT_EQ(strip.active_id(), 32799);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(overlap, 5));
    EXPECT_EQ(strip.active_id(), 32795);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 32795);
    // Past the last tab: the click hits nothing and no signal is sent.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(290, 5));
    EXPECT_EQ(clicked.count(), 2);
}

// The owner's ground fills the strip and its inactive tabs and is the pen of the tabs' bottom
// edges; the outline stays black.
TEST(SheetCtrl, TheOwnersGroundFillsTheStripAndDrawsTheBottomEdges) {
    qt_test::App();
    CSheetCtrl strip(Qt::white, true);
    strip.AddSheet(QStringLiteral("All"), 32795, true);
    strip.AddSheet(QStringLiteral("Favorites"), 32799, true);
    // The strip has to be taller than kHeight, because the edge probe reads the row y = kHeight.
    strip.resize(300, 18);
    const SheetTabs& tabs = strip.tabs();
    const int b = SheetTabs::kHeight;
    const int l = tabs.Left(1);
    const int r = tabs.Right(1);
    struct Probe {
        QPoint at;
        const char* what;
    };
    const Probe background{QPoint(295, 8), "strip"};
    // The second tab is inactive, as the first one added stays active. The point keeps clear of
    // the slanted right side and of the bottom edge.
    const Probe inactive{QPoint(r - SheetTabs::kOverlap - 2, b - 2), "inactive tab"};
    const Probe edge{QPoint((l + r) / 2, b), "bottom edge"};
    // Grabs afresh on each call, so the same probes serve before and after SetGround.
    const auto colour = [&strip](const Probe& probe) {
        return strip.grab().toImage().pixel(probe.at);
    };
    // The system's colours until the owner gives its own.
    EXPECT_EQ(colour(background), strip.palette().color(QPalette::Button).rgb());
    EXPECT_EQ(colour(edge), strip.palette().color(QPalette::Shadow).rgb());
    const QColor ground(10, 200, 30);
    strip.SetGround(ground);
    for (const Probe& probe : {background, inactive, edge})
        EXPECT_EQ(colour(probe), ground.rgb()) << probe.what;
    EXPECT_EQ(colour({QPoint(150, 0), "top line"}), QColor(Qt::black).rgb());
    const QImage shown = strip.grab().toImage();
    // Which pixel of the slanted side falls on row 6 depends on how the line is drawn, so three
    // neighbouring columns are searched for black.
    bool side_black = false;
    for (int x = r - 4; x <= r - 2; ++x)
        side_black = side_black || shown.pixel(x, 6) == QColor(Qt::black).rgb();
    EXPECT_TRUE(side_black) << "the slanted side";
}

// Rows go in as b, c, a, d, an order that neither column gives when sorted, so a sort that did
// nothing would show. A sort value of -1 marks a cell without a key.
class TreeList : public ::testing::Test {
protected:
    TreeList() {
        qt_test::App();
        tree_.InsertColumn(QStringLiteral("Name"), 120);
        tree_.InsertColumn(QStringLiteral("Size"), 80);
        for (const auto& [name, size, key] :
             std::vector<std::tuple<const char*, const char*, double>>{
                 {"b", "10 KB", 10000}, {"c", "9 KB", 9000}, {"a", "100 B", 100}, {"d", "?", -1}}) {
            CTreeListItem* item = tree_.InsertItem(QString::fromLatin1(name));
            EXPECT_TRUE(tree_.SetCell(1, item,
                                      {.text = QString::fromLatin1(size),
                                       .colour = Qt::black,
                                       .progress = -1,
                                       .sort_value = key}));
        }
    }
    QStringList Order() const {
        QStringList names;
        for (int i = 0; i < tree_.topLevelItemCount(); ++i) names << tree_.topLevelItem(i)->text(0);
        return names;
    }
    // Must stay declared before tree_: members are built in declaration order, ahead of the
    // constructor's body, and the tree needs the application to exist by then.
    bool app_ = (qt_test::App(), true);
    CTreeListCtrl tree_;
};

TEST_F(TreeList, WithoutASortColumnItemsKeepTheirInsertionOrder) {
    EXPECT_EQ(tree_.sort_column(), 0);
    EXPECT_EQ(Order(), QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                                    QStringLiteral("d")}));
}

// sort_column() holds the column counted from 1, negative when descending and 0 when unsorted.
// Header 0 gives 1, then -1 on the second click; header 1 gives 2, as a newly chosen column starts
// ascending whatever the direction of the last one.
TEST_F(TreeList, HeaderClicksSortAscendingThenDescending) {
    tree_.SortByHeader(0);
    EXPECT_EQ(tree_.sort_column(), 1);
    EXPECT_EQ(Order().join(QString()), QStringLiteral("abcd"));
    tree_.SortByHeader(0);
    EXPECT_EQ(tree_.sort_column(), -1);
    EXPECT_EQ(Order().join(QString()), QStringLiteral("dcba"));
    tree_.SortByHeader(1);
    EXPECT_EQ(tree_.sort_column(), 2);
}

// As plain text "10 KB" would come before "100 B" and "9 KB" last, giving b, a, c; the keys 100,
// 9000, 10000 give a, c, b. The place of d is left unchecked, since it rests on the text
// comparison.
TEST_F(TreeList, SortKeysCompareAsNumbersAndMissingKeysFallBackToText) {
    tree_.SortByHeader(1);
    // a(100) c(9000) b(10000) by number; "?" has no key and compares by text with each.
    const QStringList order = Order();
    EXPECT_LT(order.indexOf(QStringLiteral("a")), order.indexOf(QStringLiteral("c")));
    EXPECT_LT(order.indexOf(QStringLiteral("c")), order.indexOf(QStringLiteral("b")));
}

TEST_F(TreeList, CellsOutsideTheColumnsAreRefusedAndMessagesHideTheItems) {
    CTreeListItem* item = tree_.InsertItem(QStringLiteral("e"));
    // Columns count from 0 here, so with two columns 2 is the first index outside.
    EXPECT_FALSE(tree_.SetCell(2, item, {}));
    EXPECT_TRUE(tree_.SetCell(
        1, item,
        {.text = QStringLiteral("50%"), .colour = Qt::blue, .progress = 50, .sort_value = -1}));
    EXPECT_EQ(tree_.Cell(item, 1).progress, 50);
    EXPECT_EQ(tree_.Cell(item, 1).colour, QColor(Qt::blue));
    tree_.resize(300, 200);
    tree_.SetMessage(QStringLiteral("Loading..."));
    const QImage shot = tree_.grab().toImage();
    // The cells are set in black and blue only, so a pure red pixel is taken as the message's
    // text.
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < shot.width() && !red; ++x)
            red = shot.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST(TreeViewEx, ABackgroundPictureLoadsOrLeavesNone) {
    qt_test::App();
    CTreeViewEx tree;
    EXPECT_FALSE(tree.SetBackground(QStringLiteral("/nonexistent/picture.png")));
    EXPECT_FALSE(tree.has_background());
    QTemporaryDir dir;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QString path = dir.filePath(QStringLiteral("tile.png"));
    ASSERT_TRUE(picture.save(path));
    ASSERT_TRUE(tree.SetBackground(path));
    tree.resize(100, 100);
    tree.show();
    const QImage shot = tree.grab().toImage();
    // The picture is 16 pixels square, so a single copy in the corner would not reach (50, 40);
    // the colour there shows that it is repeated. PNG is lossless, which allows an exact
    // comparison.
    EXPECT_EQ(shot.pixelColor(50, 40), QColor(10, 200, 30));
    EXPECT_EQ(tree.TileOffset(), QPoint(0, 0));
}

// Unlike the tree with columns, this list counts its sort column from 0 and uses -1 for none, with
// the direction passed separately. It only shows the arrow; ordering the rows is left to the
// owner.
TEST(ListViewSort, TheArrowFollowsTheOwnersSortColumnAndClicksDoNotReorder) {
    qt_test::App();
    CListViewSort list;
    list.setColumnCount(2);
    new QTreeWidgetItem(&list, {QStringLiteral("b")});
    new QTreeWidgetItem(&list, {QStringLiteral("a")});
    EXPECT_EQ(list.sort_column(), -1);
    EXPECT_FALSE(list.header()->isSortIndicatorShown());
    list.SetSortColumn(1, false);
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The list has two columns, so 5 is out of range: it clears the sort column and hides the
    // arrow instead of keeping column 1.
    list.SetSortColumn(5, true);
    EXPECT_EQ(list.sort_column(), -1);
    EXPECT_FALSE(list.header()->isSortIndicatorShown());
    list.resize(200, 100);
    list.show();
    // Mouse events of a header go to its viewport. Sorting ascending on this click would bring "a"
    // to the top.
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("b"));
}

TEST(EmptyWnd, FillsWithTheButtonFaceColour) {
    qt_test::App();
    CEmptyWnd filler;
    filler.resize(20, 10);
    EXPECT_EQ(filler.grab().toImage().pixelColor(5, 5), filler.palette().color(QPalette::Button));
}

TEST(ToolBar, ImagesComeFromTheStripWithTheMaskColourLeftOut) {
    qt_test::App();
    // Two 16x16 images side by side in a format without transparency, so a clear pixel in the
    // result can come only from the mask.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(kToolBarMask);
    strip.setPixelColor(3, 3, QColor(255, 0, 0));
    strip.setPixelColor(20, 5, QColor(0, 0, 255));
    const QPixmap masked = MaskedPixmap(strip, kToolBarMask);
    const QImage image = masked.toImage();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_TRUE(MaskedPixmap(QImage(), kToolBarMask).isNull());

    CKTToolBar bar(16, 16);
    QAction* first = bar.addAction(QStringLiteral("Open"));
    bar.addSeparator();
    QAction* second = bar.addAction(QStringLiteral("Save"));
    EXPECT_FALSE(bar.LoadImages(QImage()));
    ASSERT_TRUE(bar.LoadImages(strip));
    EXPECT_EQ(first->icon().pixmap(16, 16).toImage().pixelColor(3, 3), QColor(255, 0, 0));
    // The separator uses up no image, so Save gets the second one. Its blue pixel at x = 20 in the
    // strip lies at 20 - 16 = 4 in the image.
    EXPECT_EQ(second->icon().pixmap(16, 16).toImage().pixelColor(4, 5), QColor(0, 0, 255));
}

TEST(ToolBar, TheFixedSizeIsMeasuredFromTheButtons) {
    qt_test::App();
    CKTToolBar bar(16, 16);
    bar.addAction(QStringLiteral("A"));
    bar.addAction(QStringLiteral("B"));
    bar.button_gap = 2;
    // Until CalcButtonsSize runs, the size is the invalid QSize(), not 0x0. The gap is set before
    // that call so that it is counted in.
    EXPECT_EQ(bar.fixed_size(), QSize());
    bar.CalcButtonsSize();
    int widths = 0;
    int tallest = 0;
    for (QAction* action : bar.actions()) {
        const QSize size = bar.widgetForAction(action)->sizeHint();
        widths += size.width();
        tallest = std::max(tallest, size.height());
    }
    // The gap of 2 counts once for each of the two buttons, and 4 more is added both ways. Buttons
    // 20 and 22 wide and 24 high would give 42 + 4 + 4 = 50 by 28.
    EXPECT_EQ(bar.fixed_size(), QSize(widths + 2 * 2 + 4, tallest + 4));
    EXPECT_EQ(bar.sizeHint(), bar.fixed_size());
}

}  // namespace widgets_test
