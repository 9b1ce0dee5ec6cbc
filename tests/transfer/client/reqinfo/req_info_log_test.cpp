// The Request Info rows without windows: elements become rows once and update in place, a child
// request's elements go under the file that started it, the filter, the search in tree order, the
// error row, the names for a clone and the TAB-separated export.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "core/kt_storage.h"
#include "log_fixtures.h"
#include "transfer/client/reqinfo/req_info_log.h"

namespace req_info_log_test {

using namespace tarvex;
using log_fixtures::E;
using log_fixtures::Lines;
using log_fixtures::u8;

// Counts what views are told.
struct Sink : ReqInfoSink {
    // inserts counts calls and inserted counts rows, so one batch of two new rows gives inserts 1
    // and inserted 2.
    int resets = 0, inserts = 0, inserted = 0, updates = 0;
    void BeforeReset() override { ++resets; }
    void BeforeInsert(std::int32_t, std::int32_t, std::int32_t count) override {
        ++inserts;
        inserted += count;
    }
    // Both ends belong to the range: an update of row 0 alone comes as first 0, last 0 and adds 1.
    void Updated(std::int32_t, std::int32_t first, std::int32_t last) override {
        updates += last - first + 1;
    }
};

// The row is a position in rows(), which is not the tree order. Nothing checks its range here, so
// a test that could come up short asserts the size or the found row first.
std::string Cell(const ReqInfoLog& log, std::int32_t row, int column) {
    return u8(log.rows()[static_cast<std::size_t>(row)].cells[column]);
}

TEST(ReqInfoLog, RepeatedElementsUpdateTheirRowInPlace) {
    ReqInfoLog log;
    Sink sink;
    // Neither sequence number has been seen in journal "j", so both elements become rows and the
    // sink hears of them in a single BeforeInsert with count 2.
    log.Apply(Lines(E{.seq = 1, .name = u"a.log", .status = u"Waiting", .percent = 0},
                    E{.seq = 2, .name = u"b.log", .status = u"Waiting"}),
              u"j", u"", 0, &sink);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(sink.inserts, 1) << "new rows arrive in one batch";
    // Sequence 1 is known and only updates row 0, while sequence 3 is new. The sink's totals
    // become 2 + 1 = 3 inserted rows and 1 updated row.
    log.Apply(Lines(E{.seq = 1, .name = u"a.log", .state = 4, .status = u"Done", .percent = 100},
                    E{.seq = 3, .name = u"c.log"}),
              u"j", u"", 0, &sink);
    ASSERT_EQ(log.size(), 3u) << "sequence 1 again is the same row";
    EXPECT_EQ(sink.inserted, 3);
    EXPECT_EQ(sink.updates, 1);
    EXPECT_EQ(Cell(log, 0, kColStatus), "Done");
    EXPECT_EQ(log.rows()[0].percent, 100);
    EXPECT_EQ(Cell(log, 0, kColSeq), "1");
    EXPECT_EQ(Cell(log, 2, kColName), "c.log");
}

TEST(ReqInfoLog, ChildElementsGoUnderTheirFileAndUnknownParentsAreDropped) {
    ReqInfoLog log;
    // The empty parent journal puts the element at the top level. Later messages reach it by
    // journal name and sequence number, here "top" and 5, not by its row index.
    log.Apply(Lines(E{.seq = 5, .name = u"dir", .dir = true}), u"top", u"", 0);
    EXPECT_FALSE(log.nested());
    // A child journal's elements under the top journal's element 5.
    log.Apply(Lines(E{.seq = 1, .name = u"x.log"}, E{.seq = 2, .name = u"y.log"}), u"child", u"top",
              5);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log.nested());
    EXPECT_EQ(log.children(0).size(), 2u);
    // The parent field holds a row index, not a sequence number: "dir" is row 0, "x.log" row 1 and
    // "y.log" row 2.
    EXPECT_EQ(log.rows()[2].parent, 0);
    // A grandchild under the child's element 2.
    log.Apply(Lines(E{.seq = 1, .name = u"deep"}), u"grand", u"child", 2);
    ASSERT_EQ(log.size(), 4u);
    // Element 2 of "child" is "y.log", which stands in row 2, so here the row index and the
    // sequence number happen to be equal.
    EXPECT_EQ(log.rows()[3].parent, 2);
    const std::vector<KT_String> names = log.NamePath(3);
    ASSERT_EQ(names.size(), 3u) << "a clone names the row and both ancestors, top first";
    EXPECT_EQ(u8(names[0]), "dir");
    EXPECT_EQ(u8(names[1]), "y.log");
    EXPECT_EQ(u8(names[2]), "deep");
    // The same sequence numbers under another parent are other rows.
    log.Apply(Lines(E{.seq = 1, .name = u"top-1"}), u"top", u"", 0);
    // Sequence 1 is already used by "x.log" in "child" and by "deep" in "grand", yet in "top" it
    // is new, so the four rows become five.
    EXPECT_EQ(log.size(), 5u);
    // A parent that is not shown drops the whole message.
    log.Apply(Lines(E{.seq = 1, .name = u"lost"}), u"other", u"nowhere", 9);
    EXPECT_EQ(log.size(), 5u);
}

TEST(ReqInfoLog, AnUnknownKindEndsTheMessage) {
    ReqInfoLog log;
    // The odd element stands between two ordinary ones to show both effects: the row before it
    // stays, and the one after it is not read.
    log.Apply(Lines(E{.seq = 1, .name = u"a"},
                    E{.kind = static_cast<KT_FILE_REQ_LOG_ELEM>(3), .seq = 2, .name = u"odd"},
                    E{.seq = 3, .name = u"after"}),
              u"j", u"", 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Cell(log, 0, kColName), "a");
}

// One element and what Describe must make of it. The expected file_item has no field here because
// the test derives it from the element's kind.
struct KindRow {
    E elem;
    const char* type;
    std::uint32_t type_rgb, status_rgb, name_rgb;
};

TEST(ReqInfoLog, KindsShowTheirWordsAndColours) {
    // The same state number means different things by kind: state 2 gives a file operation the
    // status colour 0xFF0000 but a copy 0x379D1F. For a message the state also picks the word, 0
    // for "Message" and 1 for "Error", and dir turns "File" into "Directory".
    const KindRow rows[] = {
        {E{.kind = KT_FILE_REQ_LOG_ANS, .seq = 1}, "User", 0xB6980B, 0xB6980B, 0},
        {E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 2, .state = 0}, "Message", 0x0000A0, 0, 0},
        {E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 3, .state = 1}, "Error", 0xFF0000, 0xFF0000,
         0xFF0000},
        {E{.kind = KT_FILE_REQ_LOG_FOP, .seq = 4, .state = 2}, "File", 0xA0A0A0, 0xFF0000, 0},
        {E{.kind = KT_FILE_REQ_LOG_FOP, .seq = 5, .state = 8, .dir = true}, "Directory", 0xA0A0A0,
         0xA0A0A0, 0},
        {E{.kind = KT_FILE_REQ_LOG_COPY, .seq = 6, .state = 2}, "File", 0xA0A0A0, 0x379D1F, 0},
        {E{.kind = KT_FILE_REQ_LOG_COPY, .seq = 7, .state = 9}, "File", 0xA0A0A0, 0, 0},
        {E{.kind = KT_FILE_REQ_LOG_CLEANUP, .seq = 8}, "Task", 0xB6980B, 0, 0},
    };
    // Each element has its own sequence number, which the checks print, so a failure tells which
    // table entry it came from.
    for (const KindRow& r : rows) {
        ReqInfoRow row;
        ReqInfoLog::Describe(*log_fixtures::Make(r.elem), row);
        EXPECT_EQ(u8(row.cells[kColType]), r.type) << r.elem.seq;
        EXPECT_EQ(row.type_rgb, r.type_rgb) << r.elem.seq;
        EXPECT_EQ(row.status_rgb, r.status_rgb) << r.elem.seq;
        EXPECT_EQ(row.name_rgb, r.name_rgb) << r.elem.seq;
        EXPECT_EQ(row.file_item,
                  r.elem.kind == KT_FILE_REQ_LOG_FOP || r.elem.kind == KT_FILE_REQ_LOG_COPY);
    }
}

TEST(ReqInfoLog, ControlCharactersInNamesAreShownInert) {
    ReqInfoRow row;
    // Each control character becomes one space, so the escape turns into the space before "[31m"
    // and CR LF into the two at the end. The printable rest of the escape sequence stays as plain
    // text.
    ReqInfoLog::Describe(*log_fixtures::Make(E{.name = u"a\x1b[31mb\r\n"}), row);
    EXPECT_EQ(u8(row.cells[kColName]), "a [31mb  ");
}

TEST(ReqInfoLog, TheFilterShowsMarkedElementsAndSaysWhenNoneMatch) {
    ReqInfoLog log;
    // This message carries the request's status and no elements. Once the status is Ready, the
    // filter may be used.
    KT_FileReqLog finished;
    finished.info().set_status(KT_REQ_STAT_READY, u"Ready");
    finished.set_flags(KT_FILE_REQ_LOG_SHOW);
    log.Apply(finished, u"", u"", 0);
    EXPECT_TRUE(log.filter_enabled());
    log.set_filter(kReqInfoMatching);
    log.Apply(Lines(E{.seq = 1, .name = u"no"}, E{.seq = 2, .name = u"yes", .flags = kRowMatches}),
              u"j", u"", 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Cell(log, 0, kColName), "yes");
    // The text is for an empty list only, so it must stay empty while a row is shown.
    EXPECT_TRUE(log.empty_text().empty());

    // Reset drops the rows but not the filter: the unmarked element applied next is still kept
    // out, which leaves the list empty.
    log.Reset();
    log.Apply(Lines(E{.seq = 1, .name = u"no"}), u"j", u"", 0);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(u8(log.empty_text()), "No files matching the criteria found.");

    // A running request shows everything and the list cannot be changed.
    KT_FileReqLog running;
    running.info().set_status(KT_REQ_STAT_RUNNING, u"Running");
    running.set_flags(KT_FILE_REQ_LOG_SHOW);
    log.Apply(running, u"", u"", 0);
    EXPECT_FALSE(log.filter_enabled());
    EXPECT_EQ(log.filter(), kReqInfoAll);
}

// A tree: a(b(c), d), e.
ReqInfoLog Tree() {
    // Parents must be applied before their children, or the children would be dropped. The rows
    // are stored as they arrive: Alpha 0, echo 1, bravo 2, delta alpha 3, charlie ALPHA 4.
    ReqInfoLog log;
    log.Apply(Lines(E{.seq = 1, .name = u"Alpha"}, E{.seq = 2, .name = u"echo"}), u"t", u"", 0);
    log.Apply(Lines(E{.seq = 1, .name = u"bravo"}, E{.seq = 2, .name = u"delta alpha"}), u"c", u"t",
              1);
    log.Apply(Lines(E{.seq = 1, .name = u"charlie ALPHA"}), u"g", u"c", 1);
    return log;
}

TEST(ReqInfoLog, TreeOrderIsARowThenItsChildrenThenItsSibling) {
    const ReqInfoLog log = Tree();
    std::vector<std::string> order;
    // -1 asks for the first row, and a negative answer ends the walk. With the rows stored as in
    // Tree(), the indexes come out as 0, 2, 4, 3, 1.
    for (std::int32_t row = log.Next(-1); row >= 0; row = log.Next(row))
        order.push_back(Cell(log, row, kColName));
    EXPECT_EQ(order,
              (std::vector<std::string>{"Alpha", "bravo", "charlie ALPHA", "delta alpha", "echo"}));
}

TEST(ReqInfoLog, SearchWalksForwardWithoutWrappingAndHonoursCase) {
    ReqInfoLog log = Tree();
    log.find_text = u"alpha";
    log.find_case = false;
    // The search starts at the top with -1 and true; passing the row just found with false goes on
    // behind it.
    std::int32_t row = log.Find(-1, true);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(log, row, kColName), "Alpha");
    row = log.Find(row, false);
    EXPECT_EQ(Cell(log, row, kColName), "charlie ALPHA");
    row = log.Find(row, false);
    // "charlie ALPHA" is stored after "delta alpha" but found before it, so the search follows the
    // tree and not the row indexes.
    EXPECT_EQ(Cell(log, row, kColName), "delta alpha");
    EXPECT_EQ(log.Find(row, false), -1) << "no wrapping to the top";
    // With case honoured, "Alpha" and "charlie ALPHA" no longer match, so the first hit from the
    // top is "delta alpha".
    log.find_case = true;
    row = log.Find(-1, true);
    EXPECT_EQ(Cell(log, row, kColName), "delta alpha");
    log.find_text = u"zulu";
    EXPECT_EQ(log.Find(-1, true), -1);
}

TEST(ReqInfoLog, ErrorRowIsTheLatestWithTheErrorText) {
    ReqInfoLog log;
    // The request's last error text comes in a message of its own. ErrorRow later looks for this
    // text among the rows.
    KT_FileReqLog head;
    head.info().set_last_err(u"Permission denied");
    head.set_flags(KT_FILE_REQ_LOG_ERR);
    log.Apply(head, u"", u"", 0);
    // State 1 is what makes a message element an error.
    const auto err = [](std::uint32_t seq, const char16_t* text, std::int64_t time) {
        return E{.kind = KT_FILE_REQ_LOG_MSG, .seq = seq, .name = text, .state = 1, .time = time};
    };
    log.Apply(
        Lines(err(1, u"Permission denied", 100), err(2, u"Other", 500),
              err(3, u"Permission denied", 300), err(4, u"Permission denied", 300),
              E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 5, .name = u"Permission denied", .time = 900}),
        u"j", u"", 0);
    // Sequence 2 has another text, and sequence 5 is the latest at 900 but has state 0, so it is
    // no error. Of the times 100, 300 and 300 that remain, the first 300 wins, which is sequence
    // 3.
    const std::int32_t row = log.ErrorRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(log, row, kColSeq), "3") << "latest time, first of equal ones, errors only";
    log.Reset();
    EXPECT_EQ(log.ErrorRow(), -1);
}

// A row's time and the request's start time in the one short form every window of the client
// shows (the request list's, the file lists' default), not the C library's "%c" that spells the
// weekday and month out.
TEST(ReqInfoLog, TimesAreInTheShortFormOfEveryWindow) {
    // The name is copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    // The arguments are day, month, year, hour, minute and second, while the text puts the month
    // first: 17, 12, 2026 is shown as 12/17/26.
    const KT_Time at(17, 12, 2026, 7, 43, 12);
    KT_FileReqLog log = Lines(E{.seq = 1, .name = u"access.log", .time = at.impl()});
    // Lines sets only the flag for lines. This message also carries the start time in its
    // information record, so both flags are given.
    log.set_flags(KT_FILE_REQ_LOG_LINES | KT_FILE_REQ_LOG_INFO);
    log.info().set_tm_started(at);
    ReqInfoLog shown;
    shown.Apply(log, u"j", u"", 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Cell(shown, 0, kColTime), "12/17/26 07:43:12");
    EXPECT_EQ(u8(shown.start_time()), "12/17/26 07:43:12");
    EXPECT_EQ(u8(at.as_short_str()), "12/17/26 07:43:12");
    std::setlocale(LC_TIME, saved.c_str());
}

TEST(ReqInfoLog, ExportWritesTheHeaderAndALinePerRowInTreeOrder) {
    ReqInfoLog empty;
    EXPECT_EQ(empty.TsvText(), "File / Message\tType\tStatus\tTime\t#\r\n");

    ReqInfoLog log;
    log.Apply(Lines(E{.seq = 1, .name = u"Ordner", .status = u"Done", .dir = true},
                    E{.seq = 2, .name = u"zweite.txt", .status = u"100 %"}),
              u"t", u"", 0);
    // The parent is element 1 of "t", "Ordner". This row arrives last but must be exported between
    // "Ordner" and "zweite.txt".
    log.Apply(Lines(E{.seq = 9, .name = u"Grüße.log", .status = u"Übertragen"}), u"c", u"t", 1);
    const std::string text = log.TsvText();
    // All three elements keep the default time of E, so the text of one time cell serves for every
    // expected line.
    const std::string time = Cell(log, 0, kColTime);
    EXPECT_FALSE(time.empty());
    // The literals are split after \x9F and \x9C because the letters that follow, "e" and "b", are
    // hex digits and would be read as part of the escape.
    EXPECT_EQ(text,
              "File / Message\tType\tStatus\tTime\t#\r\n"
              "Ordner\tDirectory\tDone\t" +
                  time +
                  "\t1\r\n"
                  "Gr\xC3\xBC\xC3\x9F"
                  "e.log\tFile\t\xC3\x9C"
                  "bertragen\t" +
                  time +
                  "\t9\r\n"
                  "zweite.txt\tFile\t100 %\t" +
                  time + "\t2\r\n");

    KT_Stream stream;
    // The stream must hold the same bytes as TsvText. Its length is passed along because the data
    // need not end in a null character.
    ASSERT_TRUE(log.WriteTsv(stream));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.length()), text);
}

}  // namespace req_info_log_test
