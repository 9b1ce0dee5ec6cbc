// The pane splitter: adding, toggling and swapping panes by id through nested frames, the size
// rules (first-pane size, fixed panes, stored sizes), finding panes, and the pane records and
// layout blobs, which are read whole or refused.
#include <gtest/gtest.h>

#include <QApplication>

#include "qt_app.h"
#include "test_panes.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/pane_record.h"
#include "transfer/client/panes/pane_rules.h"

namespace panes_test {

using namespace tarvex;
using namespace test_panes;

// The names carry the namespace and have to match the registered ones exactly. Side 0 is used in
// the frames without sides; the browse tests combine these class names with side 1 or 2.
const PaneId kTree{.class_name = QStringLiteral("test_panes::TreePane"), .side = 0};
const PaneId kList{.class_name = QStringLiteral("test_panes::ListPane"), .side = 0};
const PaneId kLog{.class_name = QStringLiteral("test_panes::LogPane"), .side = 0};

TEST(PaneRules, TheExistingPaneKeepsCurMinusTheSizeOrTheMiddle) {
    struct Case {
        int cur, min, size, kept;
    };
    // Columns are extent, minimum, size and result. A size of 100 leaves 400 - 100 = 300, and -140
    // counts by its magnitude: 400 - 140 = 260. Zero, or 500 being more than there is, gives the
    // middle. The middle lies between minimum and extent: (400 + 1) / 2 = 200, but (400 + 100) / 2
    // = 250. A size of 350 would leave 50 and goes to the middle too, although the minimum is 1.
    const Case cases[] = {{400, 1, 100, 300}, {400, 1, -140, 260}, {400, 1, 0, 200},
                          {400, 1, 500, 200}, {400, 1, 350, 200},  {400, 100, 320, 250}};
    for (const Case& c : cases)
        EXPECT_EQ(AddPaneKeptSize(c.cur, c.min, c.size), c.kept) << c.cur << " " << c.size;
}

TEST(PaneRules, AStoredSizeNearTheEdgesGivesHalfTheExtent) {
    EXPECT_EQ(LoadedPaneSize(5, 400), 200);
    EXPECT_EQ(LoadedPaneSize(10, 400), 200);
    // Both limits are exclusive. With an extent of 400 the sizes 11 to 389 are kept, while 10 and
    // 390, exactly 10 from an edge, already become 200.
    EXPECT_EQ(LoadedPaneSize(11, 400), 11);
    EXPECT_EQ(LoadedPaneSize(389, 400), 389);
    EXPECT_EQ(LoadedPaneSize(390, 400), 200);
    EXPECT_EQ(LoadedPaneSize(120, 401), 120);
}

class Splitter : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // Panes are created from their class names, so the classes must be registered before the
        // first AddPane.
        RegisterPanes();
    }
    // Layout and resize work is posted as events; sizes read before these have run may still be
    // the old ones.
    static void Settle() { QApplication::processEvents(); }
    // A 300 x 400 detail frame with the list and, as fixed pane below it, the log.
    static void ShowWithListAndLog(DetailFrame& frame) {
        frame.resize(300, 400);
        frame.show();
        ASSERT_TRUE(frame.splitter().AddPane(kList));
        ASSERT_TRUE(frame.splitter().AddPane(kLog));
        Settle();
    }
};

TEST_F(Splitter, AddingSplitsByTheCatalogueSize) {
    SideFrame frame;
    frame.resize(300, 406);
    frame.show();
    ASSERT_TRUE(frame.splitter().AddPane(kTree));
    Settle();
    ASSERT_TRUE(frame.splitter().AddPane(kList));  // through the detail frame, size 150
    Settle();
    ASSERT_EQ(frame.splitter().count(), 2);
    // The tree keeps 406 - 150 = 256. The splitter bar is not deducted from the tree, so its width
    // comes out of the new pane's share.
    EXPECT_EQ(frame.splitter().sizes().value(0), 406 - 150);
    // The list does not sit in this splitter itself: the second widget is a detail frame created
    // to hold it, and FindPane looks inside.
    EXPECT_TRUE(qobject_cast<DetailFrame*>(frame.splitter().widget(1)));
    EXPECT_TRUE(frame.splitter().FindPane(kList));
    EXPECT_FALSE(frame.splitter().AddPane(kTree));  // the host is full
    EXPECT_FALSE(frame.splitter().AddPane({.class_name = QStringLiteral("Unknown"), .side = 0}));
}

TEST_F(Splitter, AFixedPaneKeeps140PixelsWhenTheFrameIsResized) {
    DetailFrame frame;
    frame.resize(300, 400);
    frame.show();
    ASSERT_TRUE(frame.splitter().AddPane(kList));
    Settle();
    ASSERT_TRUE(frame.splitter().AddPane(kLog));
    Settle();
    // The log asks for 140, so the list keeps 400 - 140 = 260 and the log gets what is left after
    // the bar, slightly less than 140. The explicit sizes below then set it to exactly 140 before
    // the resizing starts.
    EXPECT_EQ(frame.splitter().sizes().value(1), 400 - FileSplitter::kBarWidth - 260);
    frame.splitter().setSizes({254, 140});
    // The heights grow, shrink and grow again, so the first pane has to absorb the difference in
    // both directions. The bar is 6 wide, as 254 + 140 = 394 of 400 shows, so the first pane gets
    // 454, 154 and 354.
    for (int height : {600, 300, 500}) {
        frame.resize(300, height);
        Settle();
        EXPECT_EQ(frame.splitter().sizes().value(1), 140) << height;
        EXPECT_EQ(frame.splitter().sizes().value(0), height - 140 - FileSplitter::kBarWidth);
    }
}

TEST_F(Splitter, TogglingRemovesAndAddsAndTakesAloneFramesAlong) {
    SideFrame frame;
    frame.resize(300, 400);
    frame.show();
    ASSERT_TRUE(frame.splitter().AddPane(kTree));
    ASSERT_TRUE(frame.splitter().AddPane(kList));
    Settle();
    ASSERT_TRUE(frame.splitter().TogglePane(kList));  // alone in its detail frame
    Settle();
    // Only the tree is left: the detail frame went together with its last pane. The search for the
    // frame's own class below confirms that no empty frame stays behind.
    EXPECT_EQ(frame.splitter().count(), 1);
    EXPECT_FALSE(frame.splitter().FindPane(kList));
    EXPECT_FALSE(
        frame.splitter().FindPaneOfClass(QStringLiteral("test_panes::DetailFrame"), nullptr, true));
    ASSERT_TRUE(frame.splitter().TogglePane(kList));
    Settle();
    EXPECT_TRUE(frame.splitter().FindPane(kList));
    ASSERT_TRUE(frame.splitter().TogglePane(kTree));
    Settle();
    EXPECT_FALSE(frame.splitter().FindPane(kTree));
    // The one remaining widget is the detail frame with the list, which shows that the first pane
    // can go while the nested one stays.
    EXPECT_EQ(frame.splitter().count(), 1);
}

TEST_F(Splitter, SwappingExchangesPlacesAndKeepsTheSizes) {
    DetailFrame frame;
    ShowWithListAndLog(frame);
    const QList<int> before = frame.splitter().sizes();
    frame.splitter().SwapFirstPanes();
    EXPECT_TRUE(qobject_cast<LogPane*>(frame.splitter().widget(0)));
    // Sizes belong to the places and not to the panes: the log now has the extent the list had.
    EXPECT_EQ(frame.splitter().sizes(), before);
    ASSERT_TRUE(frame.splitter().TogglePane(kLog));
    Settle();
    // Without the second argument a new pane goes behind the existing one, as the log did at the
    // start.
    ASSERT_TRUE(frame.splitter().AddPane(kLog, true));  // placed first
    EXPECT_TRUE(qobject_cast<LogPane*>(frame.splitter().widget(0)));
}

TEST_F(Splitter, FindingASidesPaneSkipsTheOtherSideWhole) {
    BrowseFrame browse;
    browse.resize(800, 500);
    browse.show();
    // Both sides use the same pane class, so the side number is the only thing that tells the two
    // lists apart.
    ASSERT_TRUE(browse.splitter().AddPane({.class_name = kList.class_name, .side = 1}));
    ASSERT_TRUE(browse.splitter().AddPane({.class_name = kList.class_name, .side = 2}));
    Settle();
    ASSERT_EQ(browse.splitter().count(), 2);
    QWidget* left = browse.splitter().FindPane({.class_name = kList.class_name, .side = 1});
    QWidget* right = browse.splitter().FindPane({.class_name = kList.class_name, .side = 2});
    ASSERT_TRUE(left && right);
    EXPECT_NE(left, right);
    // The right list is nested inside the second widget. GetPaneAt and LeafCount below look
    // through such frames and count leaf panes, giving 0 and 1 as valid positions and null for 2.
    EXPECT_TRUE(browse.splitter().widget(1)->isAncestorOf(right));
    EXPECT_EQ(browse.splitter().GetPaneAt(0), left);
    EXPECT_EQ(browse.splitter().GetPaneAt(1), right);
    EXPECT_EQ(browse.splitter().GetPaneAt(2), nullptr);
    EXPECT_EQ(browse.splitter().LeafCount(), 2);
}

TEST_F(Splitter, TheFocusPaneIdTakesTheSideOfTheFrameHoldingTheFocus) {
    BrowseFrame browse;
    browse.resize(800, 500);
    browse.show();
    // Qt gives a widget the keyboard focus only in the active window, so the window is made active
    // before setFocus() is used.
    QApplication::setActiveWindow(&browse);
    ASSERT_TRUE(browse.splitter().AddPane({.class_name = kList.class_name, .side = 1}));
    ASSERT_TRUE(browse.splitter().AddPane({.class_name = kList.class_name, .side = 2}));
    Settle();
    const QString log = QStringLiteral("test_panes::LogPane");
    EXPECT_EQ(browse.splitter().GetFocusPaneId(log).side, 0);  // no leaf has the focus
    browse.splitter().FindPane({.class_name = kList.class_name, .side = 2})->setFocus();
    Settle();
    // No log pane exists in this frame. The class name comes back as it was passed, and only the
    // side is taken from the frame around the focused list.
    const PaneId id = browse.splitter().GetFocusPaneId(log);
    EXPECT_EQ(id.class_name, log);
    EXPECT_EQ(id.side, 2);
}

TEST_F(Splitter, TheFocusPaneIsTheLeafHoldingTheFocus) {
    SideFrame frame;
    frame.resize(300, 400);
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(frame.splitter().AddPane(kTree));
    ASSERT_TRUE(frame.splitter().AddPane(kList));
    Settle();
    QWidget* list = frame.splitter().FindPane(kList);
    list->setFocus();
    Settle();
    int index = 0;
    EXPECT_EQ(frame.splitter().GetFocusPane(&index), list);
    // The position counts leaves: the tree is 0 and the list, inside its detail frame, is 1.
    EXPECT_EQ(index, 1);
    frame.setFocus();
    Settle();
    // The reset makes sure that the value checked next was written by the call. When no leaf has
    // the focus, the position equals the number of leaves, here 2.
    index = 0;
    EXPECT_EQ(frame.splitter().GetFocusPane(&index), nullptr);
    EXPECT_EQ(index, 2);
}

TEST_F(Splitter, TheLayoutRoundTripsSizesAndPaneState) {
    DetailFrame frame;
    ShowWithListAndLog(frame);
    // 300 + 94 fills the 400 pixels less the bar, so the splitter has nothing to rescale and the
    // record holds exactly 300.
    frame.splitter().setSizes({300, 94});
    auto* list = qobject_cast<ListPane*>(frame.splitter().FindPane(kList));
    list->setCurrentRow(3);
    const auto saved = frame.splitter().SaveLayoutBytes(0);
    ASSERT_TRUE(saved);
    const auto records = ReadPaneRecords(*saved);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].class_name, u"test_panes::ListPane");
    EXPECT_EQ((*records)[0].size, 300u);
    // The list pane stores its state in 4 bytes, from which the current row is restored below; the
    // log pane stores nothing.
    EXPECT_EQ((*records)[0].data.size(), 4u);
    EXPECT_TRUE((*records)[1].data.empty());

    // Size and row are both moved away from the saved values, so finding 300 and 3 afterwards can
    // only be the work of the load.
    frame.splitter().setSizes({150, 244});
    list->setCurrentRow(0);
    ASSERT_TRUE(frame.splitter().LoadLayoutBytes(*saved));
    EXPECT_EQ(frame.splitter().sizes().value(0), 300);
    EXPECT_EQ(list->currentRow(), 3);
}

TEST_F(Splitter, DamagedRecordsChangeNothing) {
    DetailFrame frame;
    ShowWithListAndLog(frame);
    frame.splitter().setSizes({300, 94});
    auto saved = frame.splitter().SaveLayoutBytes(0);
    ASSERT_TRUE(saved);
    // The log's record comes last and has no data, so the cut goes through its data length field.
    // The list's record before it is still whole, and yet its size of 300 must not be applied: the
    // records are checked together before the first one takes effect.
    saved->resize(saved->size() - 2);
    frame.splitter().setSizes({150, 244});
    EXPECT_FALSE(frame.splitter().LoadLayoutBytes(*saved));
    EXPECT_EQ(frame.splitter().sizes().value(0), 150);
}

TEST_F(Splitter, AStoredSizeOf5GivesHalfTheExtentAndUnknownPanesAreSkipped) {
    DetailFrame frame;
    ShowWithListAndLog(frame);
    // A size of 5 is too close to the edge and becomes 400 / 2 = 200, taken from the full extent
    // with the bar. The record of the unknown class is passed over without stopping the load.
    frame.splitter().LoadLayout(
        {{.size = 5, .class_name = u"test_panes::ListPane", .side = 0, .data = {}},
         {.size = 50, .class_name = u"Gone", .side = 0, .data = {}}});
    EXPECT_EQ(frame.splitter().sizes().value(0), 200);
}

// Building from numbers keeps embedded zero bytes, at which a string made from a plain literal
// would end. Values above 127 such as 0xff become the byte with that bit pattern.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

TEST(PaneRecords, ReadWholeOrRefused) {
    // size 7, "A", side 1, 2 bytes of data
    const std::string one = Bytes({7, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 8});
    const auto read = ReadPaneRecords(one + one);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[1],
              (PaneRecord{.size = 7, .class_name = u"A", .side = 1, .data = "\x09\x08"}));
    // Empty input is valid and means no records, which is different from being refused.
    EXPECT_TRUE(ReadPaneRecords("")->empty());

    // The huge name claims 0x40000000 characters. Doubled to bytes that is 0x80000000, beyond a
    // signed 32-bit number, so the length has to be checked against the remaining input without
    // overflowing. The huge data claims 0x7fffffff bytes with none following.
    const std::string damaged[] = {
        one.substr(0, one.size() - 1),                            // data cut short
        one + one.substr(0, 3),                                   // trailing bytes
        Bytes({7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),  // no class name
        Bytes({7, 0, 0, 0, 0, 0, 0, 0x40, 'A', 0}),               // huge name
        Bytes({7, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}),  // huge data
    };
    for (const std::string& bytes : damaged) EXPECT_FALSE(ReadPaneRecords(bytes)) << bytes.size();
    EXPECT_FALSE(ReadPaneRecords(std::string(kPaneRecordsCap + 1, '\0')));
}

TEST(LayoutBlob, RoundTripsAndRefusesOtherTagsDamageAndOversize) {
    LayoutBlob layout;
    layout.toolbar_visible = false;
    layout.frame = {
        .always_on_top = true, .mode = 1, .min_opacity = 90, .speed = 2, .hold_seconds = 8};
    layout.panes = {{.size = 200, .class_name = u"test_panes::ListPane", .side = 1, .data = "ab"},
                    {.size = 140, .class_name = u"test_panes::LogPane", .side = 1, .data = {}}};
    const auto bytes = WriteLayoutBlob(layout);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(ReadLayoutBlob(*bytes), layout);

    std::string other_tag = *bytes;
    // The offset skips 4 leading bytes and six characters of 2 bytes, 4 + 12 = 16, and lands on
    // the seventh and last character of the tag.
    other_tag[4 + 2 * 6] = '5';  // "TVX:2.5"
    EXPECT_FALSE(ReadLayoutBlob(other_tag));
    EXPECT_FALSE(ReadLayoutBlob(bytes->substr(0, bytes->size() - 1)));
    // The tag ends at 4 + 7 * 2 = 18, so 20 bytes hold a correct tag and then break off in what
    // follows.
    EXPECT_FALSE(ReadLayoutBlob(bytes->substr(0, 20)));
    std::string oversized = *bytes;
    oversized.resize(kLayoutBlobCap + 1, '\0');
    EXPECT_FALSE(ReadLayoutBlob(oversized));
    // The data alone is as large as the cap, so with the tag and the other fields the blob must
    // exceed it. Writing refuses here too, so no blob is produced that reading would turn down for
    // its size.
    layout.panes.push_back(
        {.size = 1, .class_name = u"big", .side = 0, .data = std::string(kLayoutBlobCap, 'x')});
    EXPECT_FALSE(WriteLayoutBlob(layout));
}

}  // namespace panes_test
