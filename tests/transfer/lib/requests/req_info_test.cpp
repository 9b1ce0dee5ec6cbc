// The request snapshot for the user interface: what counts as a change, the highlight countdown,
// the completion notices of Find and Compare, the display text.
#include <gtest/gtest.h>

#include "core/kt_informer.h"
#include "model/kt_file_req_info.h"
#include "model/kt_msg_ext.h"

namespace req_info_test {

// The error text and the two times do not count as a change by themselves, and update then leaves
// the old values alone. Once a visible field such as the description differs, everything is taken
// over, including the error text that was held back.
TEST(ReqInfo, OnlyVisibleFieldsMakeAChange) {
    KT_FileReqInfo a;
    KT_FileReqInfo b = a;
    b.set_last_err(KT_String(u"late error"));
    b.set_tm_started(KT_Time(5));
    b.set_tm_finished(KT_Time(6));
    KT_REQ_ADD add = KT_REQ_ADD_NONE;
    bool restarted = false;
    // False also means nothing was copied, as the empty error text on the next line shows.
    EXPECT_FALSE(a.update(nullptr, 1, b, &add, &restarted));
    EXPECT_TRUE(a.last_err().empty());
    b.set_descr(KT_String(u"/logs"));
    EXPECT_TRUE(a.update(nullptr, 1, b, &add, &restarted));
    EXPECT_EQ(a.descr(), u"/logs");
    EXPECT_EQ(a.last_err(), u"late error");
}

// An error count above 0 gives the ERRORS highlight only when the request brings none of its own;
// in the last row STARTED wins over 2 errors.
TEST(ReqInfo, InitTakesTheRequestsOwnPartAndHighlightsErrors) {
    struct Row {
        std::uint32_t err_cnt;
        KT_REQ_ADD add;
        KT_REQ_ADD want;
    };
    const Row rows[] = {
        {0, KT_REQ_ADD_NONE, KT_REQ_ADD_NONE},
        {2, KT_REQ_ADD_NONE, KT_REQ_ADD_ERRORS},
        {2, KT_REQ_ADD_STARTED, KT_REQ_ADD_STARTED},
    };
    for (const Row& r : rows) {
        KT_FileReqOwnInfo own;
        own.operation = u"Copy";
        own.descr = KT_String(u"/logs");
        own.status = KT_REQ_STAT_RUNNING;
        own.status_str = u"Running";
        own.add = r.add;
        own.err_cnt = r.err_cnt;
        own.prog = KT_String(u"3 of 7");
        own.prog_done = 3;
        own.prog_total = 7;
        own.dupl_of = 9;
        KT_FileReqInfo info;
        // Set before init on purpose, to show that init leaves alone what is not part of the
        // request's own data.
        info.set_label(4);
        info.init(own);
        EXPECT_EQ(info.add(), r.want) << r.err_cnt << " errors, highlight " << int(r.add);
        EXPECT_EQ(info.err_cnt(), r.err_cnt);
        // The progress text goes in brackets between operation and description; without one the
        // brackets are left out, as in NameDescrForms.
        EXPECT_EQ(info.name_descr(true), u"Copy (3 of 7): /logs");
        EXPECT_EQ(std::u16string_view(info.status_str()), u"Running");
        EXPECT_EQ(info.prog_total(), 7);
        EXPECT_EQ(info.dupl_of(), 9u);
        EXPECT_EQ(info.label(), 4u) << "the user interface's part stays";
    }
}

TEST(ReqInfo, StartingAndCompletingRestartTheHighlight) {
    KT_FileReqInfo::set_add_init_cnt(5);
    KT_FileReqInfo shown;
    KT_FileReqInfo running;
    running.set_status(KT_REQ_STAT_RUNNING, u"Running");
    KT_REQ_ADD add = KT_REQ_ADD_NONE;
    bool restarted = false;
    // The change to running sets the highlight, starts its countdown at 10 for an initial count of
    // 5, and tells the caller through restarted.
    ASSERT_TRUE(shown.update(nullptr, 1, running, &add, &restarted));
    EXPECT_EQ(shown.add(), KT_REQ_ADD_STARTED);
    EXPECT_EQ(shown.add_cnt(), 10u);
    EXPECT_TRUE(restarted);
    // False takes one tick off, 10 to 9; true drops the rest at once.
    shown.updt_add_cnt(false);
    EXPECT_EQ(shown.add_cnt(), 9u);
    shown.updt_add_cnt(true);
    EXPECT_EQ(shown.add_cnt(), 0u);
}

// A cancelled request keeps only a single tick of its highlight: the countdown goes from 10
// straight to 1 and does not start again.
TEST(ReqInfo, CancellationCutsTheCountdownToOne) {
    KT_FileReqInfo::set_add_init_cnt(5);
    KT_FileReqInfo shown;
    KT_FileReqInfo running;
    running.set_status(KT_REQ_STAT_RUNNING, u"Running");
    // Both output pointers may be null when the caller does not need the answers.
    ASSERT_TRUE(shown.update(nullptr, 1, running, nullptr, nullptr));
    KT_FileReqInfo cancelled;
    cancelled.set_status(KT_REQ_STAT_CANCELLED, u"Cancelled");
    ASSERT_TRUE(shown.update(nullptr, 1, cancelled, nullptr, nullptr));
    EXPECT_EQ(shown.add_cnt(), 1u);
}

// Completion of a Find or Compare puts a notice into the informer, carrying the id given to
// update. View is the counterexample that must stay silent.
TEST(ReqInfo, CompletedFindAndCompareAreAnnounced) {
    struct Case {
        KT_FILEOP fileop;
        int find;
        int compare;
    };
    const Case cases[] = {
        {.fileop = KT_FILEOP_FIND, .find = 1, .compare = 0},
        {.fileop = KT_FILEOP_COMPARE, .find = 0, .compare = 1},
        {.fileop = KT_FILEOP_VIEW, .find = 0, .compare = 0},
    };
    for (const Case& c : cases) {
        KT_Informer informer(false);
        KT_FileReqInfo shown;
        // The operation is set only on the record being updated, not on the incoming snapshot, so
        // the choice of notice rests on the old record.
        shown.set_fileop(c.fileop);
        shown.set_status(KT_REQ_STAT_RUNNING, u"Running");
        KT_FileReqInfo ready;
        ready.set_status(KT_REQ_STAT_READY, u"Ready");
        ASSERT_TRUE(shown.update(&informer, 9, ready, nullptr, nullptr));
        int find = 0;
        int compare = 0;
        // A popped message belongs to the caller, who has to destroy it. Both kinds are counted,
        // so a notice of the wrong kind shows up as well.
        while (KT_Msg* msg = informer.pop()) {
            auto* ntf = dynamic_cast<KT_MsgReqNtf*>(msg);
            ASSERT_NE(ntf, nullptr);
            EXPECT_EQ(ntf->id(), 9u);
            find += ntf->ntf() == KT_REQ_NTF_FIND_DONE;
            compare += ntf->ntf() == KT_REQ_NTF_COMPARE_DONE;
            KT_Informer::destroy(msg);
        }
        EXPECT_EQ(find, c.find) << c.fileop;
        EXPECT_EQ(compare, c.compare) << c.fileop;
    }
}

// Without progress text the form is just operation, colon and description.
TEST(ReqInfo, NameDescrForms) {
    KT_FileReqInfo info;
    info.set_operation(u"List");
    info.set_descr(KT_String(u"/logs"));
    EXPECT_EQ(info.name_descr(true), u"List: /logs");
}

// The ids stay set throughout; the status alone decides. A running request uses its data source,
// while a finished, failed or cancelled one no longer does.
TEST(ReqInfo, EndedRequestsUseNoDataSource) {
    const KT_DsId ds(2, KT_String(u"ftp.example"), KT_String(), KT_String());
    const KT_FileManId src(ds, 1);
    KT_FileReqInfo info;
    // Only the source names a data source here; the destination is left empty.
    info.set_ids(src, KT_FileManId(), KT_PathDef());
    info.set_status(KT_REQ_STAT_RUNNING, u"Running");
    EXPECT_TRUE(info.in_use(ds));
    for (KT_REQ_STAT s : {KT_REQ_STAT_READY, KT_REQ_STAT_ERROR, KT_REQ_STAT_CANCELLED}) {
        info.set_status(s, u"");
        EXPECT_FALSE(info.in_use(ds));
    }
}

}  // namespace req_info_test
