// The request list and its rules: rows replayed in id order, the history sorted by "Finished
// at" with the remembered selection, outcome overlays over the flash phases, the pictures of
// request kinds, the info tip, in-place updates applied on the flush, removal moving the
// selection, the tray tip; the traffic-light menu; the transfer window's views and bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <clocale>
#include <string>

#include "core/kt_informer.h"
#include "qt_app.h"
#include "req_snapshots.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"
#include "transfer/client/requests/ui/tl_menu.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/widgets/sheet_ctrl.h"

namespace request_list_test {

using namespace tarvex;
using req_snapshots::Send;
using req_snapshots::Snap;

// Converts UTF-16 to narrow UTF-8 so results compare with plain literals and print readably on
// failure. The length is passed explicitly, so the conversion does not depend on a terminating
// zero.
std::string U8(const KT_String& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.length())).toStdString();
}

// ---- rules ----

struct KindCase {
    KT_REQ_TYPE type;
    KT_FILEOP fileop;
    ReqImage image;
};

// The file operation matters for copies: open, view and edit share one picture, print has its own,
// and find falls back to the plain copy picture. The other kinds are tried with no operation. A
// new request kind needs a row here.
TEST(ReqRows, EachKindHasItsPicture) {
    const KindCase cases[] = {
        {.type = KT_REQ_TYPE_TRANS_CP, .fileop = KT_FILEOP_NONE, .image = kReqImgCopy},
        {.type = KT_REQ_TYPE_TRANS_CP, .fileop = KT_FILEOP_OPEN, .image = kReqImgOpen},
        {.type = KT_REQ_TYPE_TRANS_CP, .fileop = KT_FILEOP_VIEW, .image = kReqImgOpen},
        {.type = KT_REQ_TYPE_TRANS_CP, .fileop = KT_FILEOP_EDIT, .image = kReqImgOpen},
        {.type = KT_REQ_TYPE_TRANS_CP, .fileop = KT_FILEOP_PRINT, .image = kReqImgPrint},
        {.type = KT_REQ_TYPE_TRANS_CP, .fileop = KT_FILEOP_FIND, .image = kReqImgCopy},
        {.type = KT_REQ_TYPE_TRANS_REN, .fileop = KT_FILEOP_NONE, .image = kReqImgRename},
        {.type = KT_REQ_TYPE_TRANS_RM, .fileop = KT_FILEOP_NONE, .image = kReqImgDelete},
        {.type = KT_REQ_TYPE_TRANS_MKDIR, .fileop = KT_FILEOP_NONE, .image = kReqImgMkdir},
        {.type = KT_REQ_TYPE_TRANS_SET_PERM, .fileop = KT_FILEOP_NONE, .image = kReqImgPerms},
        {.type = KT_REQ_TYPE_TRANS_CRAWL, .fileop = KT_FILEOP_NONE, .image = kReqImgCrawl},
        {.type = KT_REQ_TYPE_TRANS_WATCH, .fileop = KT_FILEOP_NONE, .image = kReqImgWatch},
        {.type = KT_REQ_TYPE_SCAN, .fileop = KT_FILEOP_NONE, .image = kReqImgOther},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(ReqKindImage(c.type, c.fileop), c.image) << c.type << " " << c.fileop;
}

// One call of ReqOverlayFor with the overlay expected from it; the table below is the full
// contract between outcome, flags, moment and phase.
struct OverlayCase {
    KT_REQ_ADD add;
    std::uint8_t flags;
    OverlayMoment moment;
    // Counts at a Tick only: a completed request at Update gets its overlay even with the phase
    // off, while at a Tick phase on gives the overlay and phase off gives none.
    bool phase;
    ReqOverlay overlay;
};

TEST(ReqRows, OverlaysFollowTheOutcomeAndTheFlashPhase) {
    using M = OverlayMoment;
    // Completed and failed requests show their overlay at Update and again at End, and blink in
    // between. The errors overlay exists on lit ticks alone: neither Update nor End sets it, even
    // with the phase on. A started request gets none, since its whole row blinks instead, and the
    // skipped flag without an outcome gives none either.
    const OverlayCase cases[] = {
        {KT_REQ_ADD_COMPLETED, 0, M::Update, false, kOverlayDone},
        {KT_REQ_ADD_COMPLETED, kReqFlagSkipped, M::Update, false, kOverlaySkipped},
        {KT_REQ_ADD_COMPLETED, 0, M::Tick, true, kOverlayDone},
        {KT_REQ_ADD_COMPLETED, 0, M::Tick, false, kOverlayNone},
        {KT_REQ_ADD_COMPLETED, kReqFlagSkipped, M::Tick, true, kOverlaySkipped},
        {KT_REQ_ADD_COMPLETED, 0, M::End, false, kOverlayDone},
        {KT_REQ_ADD_FAILED, 0, M::Update, false, kOverlayFailed},
        {KT_REQ_ADD_FAILED, 0, M::Tick, true, kOverlayFailed},
        {KT_REQ_ADD_FAILED, 0, M::Tick, false, kOverlayNone},
        {KT_REQ_ADD_FAILED, 0, M::End, false, kOverlayFailed},
        {KT_REQ_ADD_ERRORS, 0, M::Update, false, kOverlayNone},
        {KT_REQ_ADD_ERRORS, 0, M::Tick, true, kOverlayErrors},
        {KT_REQ_ADD_ERRORS, 0, M::Tick, false, kOverlayNone},
        {KT_REQ_ADD_ERRORS, 0, M::End, true, kOverlayNone},
        {KT_REQ_ADD_STARTED, 0, M::Tick, true, kOverlayNone},
        {KT_REQ_ADD_NONE, kReqFlagSkipped, M::End, true, kOverlayNone},
    };
    for (const OverlayCase& c : cases)
        EXPECT_EQ(ReqOverlayFor(c.add, c.flags, c.moment, c.phase), c.overlay)
            << c.add << " " << int(c.flags) << " " << int(c.moment) << " " << c.phase;
    // A started request blinks as a whole row: dark on odd countdowns.
    EXPECT_TRUE(ReqRowHidden(KT_REQ_ADD_STARTED, 9));
    // An even countdown shows the row again. A completed request stays visible even at the odd
    // count 9, because its blinking is done by the overlay.
    EXPECT_FALSE(ReqRowHidden(KT_REQ_ADD_STARTED, 8));
    EXPECT_FALSE(ReqRowHidden(KT_REQ_ADD_COMPLETED, 9));
}

TEST(ReqRows, TheTipOfALabelledRequestWithoutProgressHasThreeLines) {
    const KT_FileReqInfo info = req_snapshots::Snapshot({.label = 7});
    EXPECT_EQ(U8(ReqInfoTip(info)), "Request #7\r\nCopy (Queued)\r\n/logs");
    // Both optional lines follow the fixed three, the last error before the upload notice. The
    // comparison is exact, so a stray line break at the end of the tip would fail it.
    KT_FileReqInfo waiting = req_snapshots::Snapshot({.flags = kReqFlagUploadWaits, .label = 8});
    waiting.set_last_err(KT_String(u"530 Login incorrect."));
    EXPECT_EQ(U8(ReqInfoTip(waiting)),
              "Request #8\r\nCopy (Queued)\r\n/logs\r\nlast error: 530 Login incorrect.\r\n"
              "Ready to upload changes (waiting for user confirmation).");
}

// Start and finish times in the short date and time of the locale, here the C locale's; not the
// C library's "%c", whose weekday and month names do not fit the columns.
TEST(ReqRows, TimesAreTheShortDateAndTime) {
    // The text is copied because setlocale returns a pointer to storage that the next setlocale
    // call may overwrite.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    // KT_Time takes day, month, year, then the time: 17, 12, 2026 comes out as 12/17/26 in the C
    // locale's month-first order. The second date, 1 February, catches a swap of day and month.
    const KT_FileReqInfo info = req_snapshots::Snapshot(
        {.started = KT_Time(17, 12, 2026, 7, 43, 12).impl(),
         .finished = KT_Time(1, 2, 2027, 18, 5, 9).impl()});
    const auto texts = ReqColumnTexts(info);
    EXPECT_EQ(U8(texts[kColStarted]), "12/17/26 07:43:12");
    EXPECT_EQ(U8(texts[kColFinished]), "02/01/27 18:05:09");
    // A request that has not finished gives an empty cell, not the date that a time of zero would
    // stand for.
    EXPECT_EQ(U8(ReqColumnTexts(req_snapshots::Snapshot({}))[kColFinished]), "");
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_TIME, saved.c_str());
}

// CompareReqRows gets both the request data and the cell texts; the column decides which of them
// counts, and the last argument is the ascending flag.
TEST(ReqRows, TimeColumnsCompareByTimeAndTextColumnsWithoutCase) {
    const KT_FileReqInfo early = req_snapshots::Snapshot({.finished = 100});
    const KT_FileReqInfo late = req_snapshots::Snapshot({.finished = 200});
    const KT_String a(u"alpha");
    const KT_String b(u"Beta");
    // The texts are passed in the opposite order on purpose: "Beta" sorts after "alpha", yet 100
    // is before 200, so a negative result proves that the finish time decided.
    EXPECT_LT(CompareReqRows(kColFinished, &early, &late, b, a, true), 0);
    // Descending order flips the sign of the same comparison of times.
    EXPECT_GT(CompareReqRows(kColFinished, &early, &late, a, b, false), 0);
    // Without the data of one row there is no time to compare, and the rows count as equal instead
    // of the pointer being read.
    EXPECT_EQ(CompareReqRows(kColFinished, nullptr, &late, a, b, true), 0);
    // By character code "Beta" would come first, since B is 66 and a is 97; without case alpha
    // does. The later finish time of the first row plays no part in a text column.
    EXPECT_LT(CompareReqRows(kColRequest, &late, &early, a, b, true), 0);
    EXPECT_EQ(
        CompareReqRows(kColStatus, &late, &early, KT_String(u"READY"), KT_String(u"ready"), true),
        0);
}

// The first tip is 48 characters long. With four ten-digit counts each number grows by nine
// digits, giving 84. The text is not cut below the limit, so a caller has to compare the size
// before using it.
TEST(ReqRows, TheTrayTipCountsAndFitsOnlyBelow64Characters) {
    const std::string tip = ReqTrayTip(3, 1, 1, 0);
    EXPECT_EQ(tip, "Total: 3\r\nSuspended: 1\r\nRunning: 1\r\nErroneous: 0");
    EXPECT_LT(tip.size(), kTrayTipLimit);
    EXPECT_GE(ReqTrayTip(4000000000u, 4000000000u, 4000000000u, 4000000000u).size(), kTrayTipLimit);
}

// ---- the list ----

class RequestList : public ::testing::Test {
protected:
    // The interactive switch and the initial count are static settings shared by every test in the
    // process; the destructor turns the interactive switch back on.
    RequestList() {
        qt_test::App();
        KT_Informer::set_interactive(false);
        // With 5 here the highlight countdown starts at 10, which the test of the blinking row
        // relies on when it expects 9, 8 and 7.
        KT_FileReqInfo::set_add_init_cnt(5);
        // The list asks this hook for the flash phase, so a test picks the phase by setting phase_
        // before it calls flash on the model.
        list_.blink_phase = [this] { return phase_; };
        list_.resize(600, 300);
    }
    ~RequestList() override { KT_Informer::set_interactive(true); }
    // A missing row gives a text of its own, so a comparison fails with a clear message instead of
    // crashing on a null row.
    QString Text(std::uint32_t id, int column) const {
        const QTreeWidgetItem* row = list_.RowOf(id);
        return row ? row->text(column) : QStringLiteral("<no row>");
    }
    // Has no check for a missing row: the id must be in the list as currently shown.
    int Overlay(std::uint32_t id) const {
        return list_.RowOf(id)->data(0, CTransListView::kRoleOverlay).toInt();
    }

    // Members are initialised in the order of declaration, so this creates the application before
    // list_, a widget, is constructed. The call in the constructor's body would come too late for
    // that. Keep this member first.
    bool app_ = (qt_test::App(), true);
    // Declared before the list that is attached to it, so the model is destroyed after the list.
    KT_FileReqInfoMan model_;
    CTransListView list_;
    bool phase_ = false;
};

TEST_F(RequestList, RowsReplayInIdOrderWithLightPictureAndTexts) {
    // The requests arrive as 9, 2, 5, before the list is attached, so the order 2, 5, 9 below can
    // only come from the replay in Attach.
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 9, {.label = 9}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 2, {.status = KT_REQ_STAT_RUNNING, .label = 2}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 5,
                     {.status = KT_REQ_STAT_PAUSED, .type = KT_REQ_TYPE_TRANS_RM, .errors = 2}));
    list_.Attach(&model_);
    EXPECT_EQ(list_.RowIds(), (std::vector<std::uint32_t>{2, 5, 9}));
    const QTreeWidgetItem* running = list_.RowOf(2);
    EXPECT_EQ(running->data(0, CTransListView::kRoleStateImage).toInt(), 4);         // green
    EXPECT_EQ(list_.RowOf(5)->data(0, CTransListView::kRoleStateImage).toInt(), 3);  // yellow
    EXPECT_EQ(list_.RowOf(9)->data(0, CTransListView::kRoleStateImage).toInt(), 1);  // dark
    // The picture follows the request's type, while the Request text comes from the description,
    // which this snapshot leaves at its default copy text. That is why a delete picture stands
    // beside "Copy: /logs".
    EXPECT_EQ(list_.RowOf(5)->data(0, CTransListView::kRoleKindImage).toInt(), kReqImgDelete);
    EXPECT_EQ(Text(5, kColRequest), QStringLiteral("Copy: /logs"));
    EXPECT_EQ(Text(5, kColStatus), QStringLiteral("Paused"));
    EXPECT_EQ(Text(5, kColErrors), QStringLiteral("2"));
    EXPECT_EQ(Text(9, kColStarted), QString());
    // A request added later comes at the end and is selected (no Request Info window is open).
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 1, {}));
    // Request 1 has the smallest id and still stands last: id order applies to the replay, and
    // live additions are appended.
    EXPECT_EQ(list_.RowIds().back(), 1u);
    // The selection of a newly added row is checked after the flush, so pending work has to be
    // flushed before SelectedRequest is read.
    list_.FlushPending();
    EXPECT_EQ(list_.SelectedRequest(), 1u);
    // With the Request Info window open it is not.
    std::uint32_t shown = 9;
    int closed = 0;
    // The two hooks stand in for the Request Info window: one tells which request it shows, the
    // other closes it. Closing sets shown to 0, the value for no window, so later events do not
    // count a second closing.
    list_.info_window_request = [&shown] { return shown; };
    list_.close_info_window = [&closed, &shown] {
        ++closed;
        shown = 0;
    };
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 3, {}));
    list_.FlushPending();
    EXPECT_EQ(list_.SelectedRequest(), 1u);
    // Deleting another request leaves the window; deleting the one it shows closes it.
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ENDED, 5, {}));
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ENDED, 9, {}));
    EXPECT_EQ(closed, 1);
    // Selecting another request than the one shown closes the window too.
    shown = 3;
    // The window shows request 3 and request 1 is selected; moving the selection to 2 is what
    // closes it.
    list_.SelectRequest(2);
    EXPECT_EQ(closed, 2);
}

// An added row appears at once, but a change to a shown row is held back until FlushPending, so a
// burst of changes need not redraw the row each time.
TEST_F(RequestList, ChangesOfShownRowsWaitForTheFlushAndAreAppliedInPlace) {
    list_.Attach(&model_);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 4, {}));
    // The pointer is kept to prove below that the flush updates this same item; removing and
    // inserting the row anew could lose its selection and position.
    QTreeWidgetItem* row = list_.RowOf(4);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_CHANGED, 4, {.status = KT_REQ_STAT_RUNNING}));
    EXPECT_EQ(Text(4, kColStatus), QStringLiteral("Queued"));
    list_.FlushPending();
    EXPECT_EQ(list_.RowOf(4), row);
    EXPECT_EQ(list_.topLevelItemCount(), 1);
    EXPECT_EQ(Text(4, kColStatus), QStringLiteral("Running"));
}

TEST_F(RequestList, TheHistoryIsSortedByFinishTimeAndKeepsItsOwnSelection) {
    list_.Attach(&model_);
    // This flag, not the status, puts a request into the history view. Request 1 lacks it and
    // stays in the active view.
    const std::uint8_t hist = KT_REQ_INFO_HIST;
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 1, {.status = KT_REQ_STAT_RUNNING, .started = 50}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 2,
                     {.status = KT_REQ_STAT_READY, .flags = hist, .finished = 300}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 3,
                     {.status = KT_REQ_STAT_ERROR, .flags = hist, .finished = 100}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 4,
                     {.status = KT_REQ_STAT_READY, .flags = hist, .finished = 200}));
    EXPECT_EQ(list_.RowIds(), (std::vector<std::uint32_t>{1}));
    list_.ShowHistory(true);
    EXPECT_EQ(list_.sort_column(), kColFinished);
    // The finish times 300, 100 and 200 of requests 2, 3 and 4 give 3, 4, 2, which differs from
    // the order of ids and of arrival, so only a sort by time passes.
    EXPECT_EQ(list_.RowIds(), (std::vector<std::uint32_t>{3, 4, 2}));
    list_.SelectRequest(4);
    list_.ShowHistory(false);
    EXPECT_EQ(list_.sort_column(), kColStarted);
    EXPECT_EQ(list_.RowIds(), (std::vector<std::uint32_t>{1}));
    // Each view brings back its own selection: 1 here, although 4 was selected last in the
    // history, and 4 again after the next switch.
    EXPECT_EQ(list_.SelectedRequest(), 1u);
    list_.ShowHistory(true);
    EXPECT_EQ(list_.SelectedRequest(), 4u);
    // A click on the sort column reverses it; on another, that one sorts in the same direction.
    list_.ClickColumn(kColFinished);
    EXPECT_EQ(list_.RowIds(), (std::vector<std::uint32_t>{2, 4, 3}));
    list_.ClickColumn(kColStatus);
    EXPECT_FALSE(list_.ascending());
    EXPECT_EQ(list_.RowIds().front(), 3u);  // "Error" last ascending, first descending
}

TEST_F(RequestList, OutcomesBlinkWithTheFlashPhaseAndThenStayOrGo) {
    list_.Attach(&model_);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 1, {.status = KT_REQ_STAT_RUNNING}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 2, {.status = KT_REQ_STAT_RUNNING}));
    // The outcome is derived from the change between two states: running to ready counts as
    // completed, and an error count going from 0 to 1 while still running counts as errors.
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_CHANGED, 1, {.status = KT_REQ_STAT_READY}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_CHANGED, 2, {.status = KT_REQ_STAT_RUNNING, .errors = 1}));
    list_.FlushPending();
    EXPECT_EQ(Overlay(1), kOverlayDone);
    // The errors overlay waits for a lit tick, whereas the completed one is set by the flush
    // itself.
    EXPECT_EQ(Overlay(2), kOverlayNone);
    phase_ = true;
    // False means an ordinary tick of the highlight, and true, further down, means its end.
    model_.flash(false, nullptr);
    EXPECT_EQ(Overlay(1), kOverlayDone);
    EXPECT_EQ(Overlay(2), kOverlayErrors);
    phase_ = false;
    model_.flash(false, nullptr);
    EXPECT_EQ(Overlay(1), kOverlayNone);
    EXPECT_EQ(Overlay(2), kOverlayNone);
    // The end of the highlight: the tick stays, the E goes.
    phase_ = true;
    model_.flash(true, nullptr);
    EXPECT_EQ(Overlay(1), kOverlayDone);
    // The phase is still on here, so the missing overlay shows that the end of the highlight does
    // not follow the phase.
    EXPECT_EQ(Overlay(2), kOverlayNone);
}

TEST_F(RequestList, AStartedRequestBlinksAsAWholeRowAndAClickEndsIt) {
    list_.Attach(&model_);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 1, {}));
    // Going from queued to running is the change that marks the request as started.
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_CHANGED, 1, {.status = KT_REQ_STAT_RUNNING}));
    list_.FlushPending();
    const auto hidden = [this] {
        return list_.RowOf(1)->data(0, CTransListView::kRoleHidden).toBool();
    };
    // The three ticks leave the countdown at 9, 8 and 7, hence hidden, shown, hidden.
    model_.flash(false, nullptr);  // countdown 10 -> 9
    EXPECT_TRUE(hidden());
    model_.flash(false, nullptr);
    EXPECT_FALSE(hidden());
    model_.flash(false, nullptr);
    EXPECT_TRUE(hidden());
    // The highlight is stopped while the row is dark, at 7. The stop has to show the row again, or
    // it would stay invisible with no further tick to bring it back.
    model_.add_stop(1);
    EXPECT_FALSE(hidden());
}

TEST_F(RequestList, DeletingTheSelectedRowSelectsTheOneMovingIntoItsPlace) {
    list_.Attach(&model_);
    for (std::uint32_t id = 1; id <= 3; ++id) ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, id, {}));
    // Request 2 stands at index 1; after its removal request 3 has that index and takes over the
    // selection.
    list_.SelectRequest(2);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ENDED, 2, {}));
    EXPECT_EQ(list_.RowIds(), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(list_.SelectedRequest(), 3u);
}

TEST_F(RequestList, KeysAndTheLampsSendTheMainWindowsCommands) {
    std::vector<int> sent;
    list_.send_command = [&sent](int id) { sent.push_back(id); };
    // Only yellow is refused, so a single disabled lamp shows that the answer is asked for each
    // command separately.
    list_.command_enabled = [](int id) { return id != kCmdTlYellow; };
    list_.Attach(&model_);
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 1, {}));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The event goes straight to the list, so the test needs neither a visible window nor the
    // keyboard focus.
    QApplication::sendEvent(&list_, &enter);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&list_, &del);
    // The lamps take their enabled state from command_enabled in this call, so it has to run
    // before the actions are checked.
    list_.tl_menu().UpdateLamps();
    const QList<QAction*> lamps = list_.tl_menu().actions();
    ASSERT_EQ(lamps.size(), 3);
    EXPECT_TRUE(lamps[0]->isEnabled());
    EXPECT_FALSE(lamps[1]->isEnabled());
    lamps[2]->trigger();
    EXPECT_EQ(sent, (std::vector<int>{kCmdReqInfo, kCmdReqDelete, kCmdTlGreen}));
}

TEST_F(RequestList, AClickOnTheLightSelectsTheRowAndOpensTheLamps) {
    list_.Attach(&model_);
    for (std::uint32_t id = 1; id <= 3; ++id) ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, id, {}));
    list_.FlushPending();
    // The row rectangles used for the clicks come from the layout, so the list is shown and the
    // events are processed first.
    list_.show();
    QApplication::processEvents();
    const QRect second = list_.visualItemRect(list_.RowOf(2));
    // Column 4 lies on the light at the left edge of the row; 200, used further down, lies on the
    // text.
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, QPoint(4, second.center().y()));
    EXPECT_EQ(list_.SelectedRequest(), 2u);
    // The menu has to open without waiting for a choice: a blocking menu would keep mouseClick
    // from returning and the test would hang.
    EXPECT_TRUE(list_.tl_menu().isVisible());
    // Closed here so that the last check tells whether the click on the text opened it again.
    list_.tl_menu().close();
    // A click on the text only selects.
    const QRect third = list_.visualItemRect(list_.RowOf(3));
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, QPoint(200, third.center().y()));
    EXPECT_EQ(list_.SelectedRequest(), 3u);
    EXPECT_FALSE(list_.tl_menu().isVisible());
}

// The status and times show whole, the Request column takes the width the others leave, and a
// request text it cuts is read whole in the row's tooltip, above the request's information.
TEST_F(RequestList, TimesShowWholeAndACutRequestTextIsInTheTooltip) {
    list_.Attach(&model_);
    const std::int64_t at = KT_Time(28, 12, 2026, 20, 58, 58).impl();
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 1,
                     {.status = KT_REQ_STAT_READY, .started = at, .finished = at + 3600,
                      .label = 1,
                      .descr = u"/var/log/apache2/sites/www.example.org/other_vhosts_access.log.1 "
                               u"[ftp.example.org => My Computer #2]"}));
    ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, 2, {.label = 2, .descr = u"a.log"}));
    list_.FlushPending();
    // As wide as its columns side by side, as the main window's first size makes it.
    list_.resize(list_.ColumnsWidth() + 2 * list_.frameWidth(), list_.height());
    list_.show();
    QApplication::processEvents();
    // Asks the item delegate how wide the cell's text wants to be in the list's font, regardless
    // of the present column width, so the two can be compared.
    const auto need = [this](std::uint32_t id, int column) {
        QStyleOptionViewItem option;
        option.initFrom(list_.viewport());
        option.font = list_.font();
        option.features = QStyleOptionViewItem::HasDisplay;
        const QModelIndex index = static_cast<const QAbstractItemView&>(list_).model()->index(
            list_.indexOfTopLevelItem(list_.RowOf(id)), column);
        return list_.itemDelegateForIndex(index)->sizeHint(option, index).width();
    };
    for (const int column : {kColStatus, kColStarted, kColFinished})
        EXPECT_GE(list_.columnWidth(column), need(1, column)) << Text(1, column).toStdString();
    const QHeaderView* header = list_.header();
    // The columns fill the viewport exactly, leaving neither a gap at the right nor anything to
    // scroll sideways.
    EXPECT_EQ(header->length(), list_.viewport()->width());
    const int request = list_.columnWidth(kColRequest);
    list_.resize(list_.width() + 200, list_.height());
    QApplication::processEvents();
    // All 200 added pixels go to the Request column, so the status and time columns keep their
    // widths.
    EXPECT_EQ(list_.columnWidth(kColRequest), request + 200);

    // Sends the tooltip event by hand instead of waiting for the mouse to rest. No visible tip
    // gives an empty string, and the tip is hidden afterwards so that one row's text is not taken
    // for the next one's.
    const auto tip_of = [this](std::uint32_t id) {
        const QPoint at = list_.visualItemRect(list_.RowOf(id)).center();
        QHelpEvent help(QEvent::ToolTip, at, list_.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list_.viewport(), &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    };
    // A precondition for the next check: the tooltip repeats the request text only if the column
    // cuts it.
    ASSERT_LT(list_.columnWidth(kColRequest), need(1, kColRequest));
    // The tooltip separates its lines with a bare line feed, while ReqInfoTip uses a carriage
    // return and line feed.
    EXPECT_EQ(tip_of(1), Text(1, kColRequest) +
                             QStringLiteral("\nRequest #1\nCopy (Completed)\n") +
                             QStringLiteral("/var/log/apache2/sites/www.example.org/"
                                            "other_vhosts_access.log.1 "
                                            "[ftp.example.org => My Computer #2]"));
    // A text the column shows whole is not repeated.
    EXPECT_EQ(tip_of(2), QStringLiteral("Request #2\nCopy (Queued)\na.log"));
}

// ---- the traffic-light menu ----

TEST(TrafficLightMenu, ItemsInOrderAndLampsPaintedByState) {
    qt_test::App();
    CTlMenu browse;
    // The ids are given in the order red, yellow, green, and 0 leaves a lamp out, so this menu has
    // two items.
    ASSERT_TRUE(browse.Create(32792, 0, 32788));
    EXPECT_EQ(browse.item_ids(), (std::vector<int>{32792, 32788}));
    // A menu can be created once. The second call fails and leaves the first ids in force, as the
    // colours below show.
    EXPECT_FALSE(browse.Create(1, 2, 3));
    EXPECT_EQ(browse.LampColour(32792, true), QColor(255, 0, 0));
    EXPECT_EQ(browse.LampColour(32788, true), QColor(0, 255, 0));
    // A disabled lamp is grey whatever its colour would be; an id that is not in the menu gives
    // black.
    EXPECT_EQ(browse.LampColour(32788, false), QColor(192, 192, 192));
    EXPECT_EQ(browse.LampColour(5, true), QColor(Qt::black));

    // An item as wide as a menu makes it: the lamp fills it less 3 pixels each side.
    QImage image(24, 15, QImage::Format_RGB32);
    // The blue fill is a colour that no lamp or frame uses, so a pixel the painting misses stands
    // out.
    const auto paint = [&image](const QColor& lamp, bool selected) {
        image.fill(Qt::blue);
        QPainter painter(&image);
        CTlMenu::PaintItem(painter, image.rect(), lamp, selected);
    };
    paint(QColor(192, 192, 192), false);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(128, 128, 128));  // grey frame
    EXPECT_EQ(image.pixelColor(1, 7), QColor(128, 128, 128));  // ground
    EXPECT_EQ(image.pixelColor(8, 9), QColor(192, 192, 192));  // the lamp, grey while disabled
    // The glint: two white pixels at row 14 - 13 / 2 - 2 = 6, columns 3 + 18 / 2 + 1 = 13, 14.
    EXPECT_EQ(image.pixelColor(13, 6), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(14, 6), QColor(Qt::white));
    paint(QColor(255, 0, 0), true);
    EXPECT_EQ(image.pixelColor(8, 9), QColor(255, 0, 0));
    // Selection turns the frame white; the opposite corner is checked too, since 23 and 14 are the
    // last column and row of a 24 by 15 image.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(23, 14), QColor(Qt::white));
}

// ---- the transfer window ----

class TransferWindow : public ::testing::Test {
protected:
    TransferWindow() {
        qt_test::App();
        KT_Informer::set_interactive(false);
        // The list is attached before the window is shown, and the events are processed so that
        // the first layout is done when a test begins.
        frame_.Attach(&model_);
        frame_.resize(400, 250);
        frame_.show();
        QApplication::processEvents();
    }
    ~TransferWindow() override { KT_Informer::set_interactive(true); }
    // First for the same reason as in the list's fixture: frame_ is a widget and needs the
    // application to exist.
    bool app_ = (qt_test::App(), true);
    KT_FileReqInfoMan model_;
    CTransListFrm frame_;
};

TEST_F(TransferWindow, WithoutRequestsTheBarsHideAndTheTabsFillTheBottomRow) {
    frame_.RecalcLayout();
    EXPECT_FALSE(frame_.hbar().isVisible());
    EXPECT_FALSE(frame_.vbar().isVisible());
    EXPECT_FALSE(frame_.size_box().isVisible());
    EXPECT_EQ(frame_.sheet().width(), frame_.width());
    // The bottom of a QRect is its last row, top plus height minus one, so a sheet that touches
    // the lower edge ends at the frame's height minus one.
    EXPECT_EQ(frame_.sheet().geometry().bottom(), frame_.height() - 1);
    EXPECT_EQ(frame_.sheet().active_id(), CTransListFrm::kCmdActive);
}

TEST_F(TransferWindow, AWideListShowsItsBarRightOfTheTabs) {
    // Forty rows do not fit into a height of 250 pixels, which brings up the vertical bar.
    for (std::uint32_t id = 1; id <= 40; ++id) ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, id, {}));
    // Lets the list settle its scroll ranges before the layout decides which bars are needed.
    QApplication::processEvents();
    frame_.RecalcLayout();
    EXPECT_TRUE(frame_.hbar().isVisible());  // the columns are 590 pixels wide
    EXPECT_TRUE(frame_.vbar().isVisible());
    EXPECT_TRUE(frame_.size_box().isVisible());
    // The bar and the tabs share the bottom row: the tabs shrink to their own total width and the
    // bar starts where they end.
    EXPECT_EQ(frame_.hbar().x(), frame_.sheet().GetTotalWidth());
    EXPECT_EQ(frame_.sheet().width(), frame_.sheet().GetTotalWidth());
    // The own bar scrolls the list.
    frame_.vbar().setValue(5);
    EXPECT_EQ(frame_.List()->verticalScrollBar()->value(), 5);
}

TEST_F(TransferWindow, TrafficModeShowsTheChartAndHidesTheList) {
    // Enough rows to need a scroll bar in the list view, so the hidden bars below are due to the
    // traffic mode and not to an empty list.
    for (std::uint32_t id = 1; id <= 40; ++id) ASSERT_TRUE(Send(model_, KT_REQ_NTF_ADDED, id, {}));
    frame_.RunViewCommand(CTransListFrm::kCmdTraffic);
    EXPECT_EQ(frame_.mode(), 1);
    EXPECT_TRUE(frame_.ViewShown(CTransListFrm::kCmdTraffic));
    EXPECT_TRUE(frame_.chart().isVisible());
    EXPECT_FALSE(frame_.List()->isVisible());
    EXPECT_FALSE(frame_.hbar().isVisible());
    EXPECT_FALSE(frame_.vbar().isVisible());
    EXPECT_EQ(frame_.sheet().active_id(), CTransListFrm::kCmdTraffic);
    // The chart takes the whole height except the tab row, which is as high as a scroll bar is
    // thick.
    EXPECT_EQ(frame_.chart().height(),
              frame_.height() - frame_.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    frame_.RunViewCommand(CTransListFrm::kCmdHistory);
    EXPECT_EQ(frame_.mode(), 0);
    // The history is a state of the model, not a mode of its own: the frame is back in list mode 0
    // and the model selects which requests are shown.
    EXPECT_TRUE(model_.hist());
    EXPECT_TRUE(frame_.List()->isVisible());
    EXPECT_EQ(frame_.sheet().active_id(), CTransListFrm::kCmdHistory);
    EXPECT_FALSE(frame_.chart().isVisible());
}

TEST_F(TransferWindow, TheChartGetsSamplesInKilobytesAndTinySpeedsCountAsNone) {
    // The first argument feeds chart series 0 and the third, which is the outgoing speed, series
    // 1. The 0.0001 given here already counts as zero.
    frame_.SetTraffic(2048, 3, 0.0001);
    EXPECT_EQ(frame_.speed_out(), 0.0);
    // SetTraffic only stores the latest values; each FeedChart call adds one sample per series, so
    // two calls give two samples.
    frame_.FeedChart();
    frame_.SetTraffic(0.00005, 1, 1024);
    frame_.FeedChart();
    // An assertion that ends the test, because front and back must not be called on an empty
    // container.
    ASSERT_EQ(frame_.chart().samples(0).size(), 2u);
    // Speeds are divided by 1024: 2048 becomes 2.0, and in the second sample 1024 becomes 1.0
    // while 0.00005 becomes zero.
    EXPECT_DOUBLE_EQ(frame_.chart().samples(0).front().value, 2.0);
    EXPECT_DOUBLE_EQ(frame_.chart().samples(0).back().value, 0.0);
    EXPECT_DOUBLE_EQ(frame_.chart().samples(1).back().value, 1.0);
    // The connection count is not a series: the latest value, 1, has replaced the earlier 3.
    EXPECT_EQ(frame_.chart().connections, 1u);
}

}  // namespace request_list_test
