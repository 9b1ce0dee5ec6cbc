// The Request Info window off screen, fed with request-log messages as the main window passes
// them: messages of an earlier query are dropped, the header fields and the filter list follow the
// request, the buttons follow the selected row, the search, the error row, the export into a file
// and its failure, and the window's picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include "log_fixtures.h"
#include "reqinfo_rig.h"
#include "requests/kt_trans_log_trans.h"
#include "shot_path.h"
#include "transfer/client/reqinfo/ui/dlg_req_info_log.h"
#include "transfer/client/shell/ui/client_services.h"

namespace dlg_req_info_test {

using namespace tarvex;
using log_fixtures::E;
using log_fixtures::Lines;
using log_fixtures::u8;
using reqinfo_rig::FileText;

using Dlg = CDlgReqInfoLog;

// Fixture for the window tests. Dlg is reached through its static functions, so a test opens the
// window with Open(), feeds it through Send() and reads the result from the instance. Head()
// builds a message with header fields and no rows, while Lines() supplies rows, so a test can
// change the two independently.
class ReqInfoWindow : public reqinfo_rig::Rig {
protected:
    // Calling this again while the window is open keeps the same instance and moves it to another
    // request, so a reference from an earlier call stays usable.
    Dlg& Open(std::uint32_t request = 41, bool find = false) {
        Dlg::ShowRequest(*tvx_, request, find);
        EXPECT_NE(Dlg::Instance(), nullptr);
        return *Dlg::Instance();
    }
    // The default for `query` is evaluated at each call, so a message belongs to the query current
    // at that moment unless the test passes an older number. With no parent and seq 0 the rows
    // land at the top level; journal "child" with parent "top" and seq 1 puts them below the row
    // of "top" whose seq is 1. The result tells whether the window took the message.
    static bool Send(const KT_FileReqLog& log, const KT_String& journal = u"top",
                     const KT_String& parent = u"", std::uint32_t seq = 0,
                     std::uint32_t query = Dlg::Query()) {
        KT_MsgReqLog msg(journal, parent, seq, query);
        msg.log() = log;
        return Dlg::FillFromRequestLog(msg);
    }
    // The status word is passed apart from the status because the window shows the word as given,
    // while the status value steers the filter list and the buttons.
    static KT_FileReqLog Head(KT_REQ_STAT status, const char16_t* word,
                              const char16_t* error = u"") {
        KT_FileReqLog log;
        log.info().set_operation(u"Copy");
        log.info().set_status(status, word);
        log.info().set_descr(u"sftp://127.0.0.1/logs/* -> /tmp/in");
        log.info().set_last_err(error);
        log.info().set_tm_started(KT_Time(1781000000));
        log.set_flags(KT_FILE_REQ_LOG_INFO | KT_FILE_REQ_LOG_SHOW | KT_FILE_REQ_LOG_ERR);
        return log;
    }
};

TEST_F(ReqInfoWindow, ALateMessageOfAnEarlierQueryIsDropped) {
    Dlg& dlg = Open(41);
    // Read before the second Open(), which raises the number by one; afterwards the old number
    // could no longer be asked for.
    const std::uint32_t first = Dlg::Query();
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"a.log"})));
    EXPECT_EQ(dlg.model().log().size(), 1u);
    Open(42);
    EXPECT_EQ(Dlg::Query(), first + 1);
    EXPECT_EQ(dlg.model().log().size(), 0u) << "a new request starts empty";
    // Passes `first` explicitly. The default argument would carry the new query's number, and the
    // message would not be late at all.
    EXPECT_FALSE(Send(Lines(E{.seq = 2, .name = u"late.log"}), u"top", u"", 0, first));
    EXPECT_EQ(dlg.model().log().size(), 0u);
    EXPECT_EQ(Dlg::Instance(), &dlg) << "one window at a time";
}

TEST_F(ReqInfoWindow, ClosingEndsTheWindowAndItsQuery) {
    Open(41);
    ASSERT_NE(Dlg::Instance(), nullptr);
    Dlg::CloseWindow();
    // An object given to deleteLater() lives until its DeferredDelete event is handled. No event
    // loop runs in this test, so the event is delivered by hand before the instance is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dlg::Instance(), nullptr);
    EXPECT_EQ(Dlg::ShownRequest(), 0u);
    EXPECT_EQ(KT_TransLogTrans::id_log_req(), 0u) << "no log is on display any more";
    // The query number is read after the close, so even a message with the number Dlg::Query()
    // gives now is refused once the window is gone.
    EXPECT_FALSE(Send(Lines(E{.seq = 1, .name = u"a.log"})));
}

TEST_F(ReqInfoWindow, HeaderAndFilterFollowTheRequest) {
    Dlg& dlg = Open();
    // Starts from a filter other than "all"; otherwise the index check after the Running header
    // would pass even if the header had not reset the filter.
    dlg.model().log().set_filter(kReqInfoOther);
    ASSERT_TRUE(Send(Head(KT_REQ_STAT_RUNNING, u"Running")));
    EXPECT_EQ(dlg.type_text(), QStringLiteral("Copy"));
    EXPECT_EQ(dlg.status_text(), QStringLiteral("Running"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Copy: sftp://127.0.0.1/logs/* -> /tmp/in"));
    EXPECT_FALSE(dlg.filter_list()->isEnabled()) << "a running request shows everything";
    EXPECT_EQ(dlg.filter_list()->currentIndex(), kReqInfoAll);
    EXPECT_FALSE(dlg.button(Dlg::kCmdErrorRow)->isEnabled());
    // Changes both the status and the error text, so the checks below show their joint effect: the
    // filter list is usable again and the error row can be asked for.
    ASSERT_TRUE(Send(Head(KT_REQ_STAT_ERROR, u"Error", u"Connection refused")));
    EXPECT_TRUE(dlg.filter_list()->isEnabled());
    EXPECT_EQ(dlg.error_text(), QStringLiteral("Connection refused"));
    EXPECT_TRUE(dlg.button(Dlg::kCmdErrorRow)->isEnabled());
}

TEST_F(ReqInfoWindow, AFilterWithoutMatchesSaysSo) {
    Dlg& dlg = Open(41, true);
    // The library does not know request 41, so the window's reset showed it as queued, which
    // clears the filter; the request's own information says it has ended.
    EXPECT_EQ(dlg.model().log().filter(), kReqInfoAll);
    dlg.model().log().set_filter(kReqInfoMatching);
    // A Ready header leaves the chosen filter in place, unlike a Running one, which would set it
    // back to "all".
    ASSERT_TRUE(Send(Head(KT_REQ_STAT_READY, u"Ready")));
    EXPECT_EQ(dlg.filter_list()->currentIndex(), kReqInfoMatching);
    // The window accepts both rows, yet size() stays 0 because it counts the rows that pass the
    // filter, not the rows received.
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"a.log"}, E{.seq = 2, .name = u"b.log"})));
    EXPECT_EQ(dlg.model().log().size(), 0u);
    // isHidden() reports the label's own hide state, whereas isVisible() would also depend on
    // whether its parents are shown.
    EXPECT_FALSE(dlg.empty_label()->isHidden());
    EXPECT_EQ(dlg.empty_label()->text(), QStringLiteral("No files matching the criteria found."));
    // The third row carries kRowMatches, so size() becomes 1 although three rows have been sent by
    // now.
    ASSERT_TRUE(Send(Lines(E{.seq = 3, .name = u"hit.log", .flags = kRowMatches})));
    EXPECT_EQ(dlg.model().log().size(), 1u);
    EXPECT_TRUE(dlg.empty_label()->isHidden());
}

TEST_F(ReqInfoWindow, ButtonsAndMenuFollowTheSelectedRow) {
    Dlg& dlg = Open();
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"dir", .dir = true, .flags = kRowClone},
                           E{.seq = 2, .name = u"f.log", .flags = kRowSkip | kRowPause},
                           E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 3, .name = u"note"})));
    EXPECT_FALSE(dlg.button(Dlg::kCmdSkip)->isEnabled()) << "no row selected";
    struct Want {
        std::int32_t row;
        bool skip, pause, resume, clone, copy, open;
    };
    // `row` counts from 0 and seq from 1, so row 1 is "f.log" with seq 2. Its kRowSkip and
    // kRowPause flags give skip and pause, and as a plain file it can be both copied and opened.
    const Want wants[] = {
        {0, false, false, false, true, true, false},  // a directory: copy but not open
        {1, true, true, false, false, true, true},
        {2, false, false, false, false, false, false},  // a message has no file
    };
    for (const Want& w : wants) {
        dlg.SelectRow(w.row);
        EXPECT_EQ(dlg.button(Dlg::kCmdSkip)->isEnabled(), w.skip) << w.row;
        EXPECT_EQ(dlg.button(Dlg::kCmdPause)->isEnabled(), w.pause) << w.row;
        EXPECT_EQ(dlg.button(Dlg::kCmdResume)->isEnabled(), w.resume) << w.row;
        EXPECT_EQ(dlg.button(Dlg::kCmdClone)->isEnabled(), w.clone) << w.row;
        EXPECT_EQ(dlg.CommandEnabled(Dlg::kCmdCopy), w.copy) << w.row;
        EXPECT_EQ(dlg.CommandEnabled(Dlg::kCmdOpen), w.open) << w.row;
        EXPECT_EQ(dlg.CommandEnabled(Dlg::kCmdMenuSkip), w.skip) << w.row;
    }
    // An update of the selected row refreshes the buttons.
    dlg.SelectRow(1);
    // A row with a known seq replaces the old one: Skip and Pause go, Resume comes, and the
    // selection stays on the row.
    ASSERT_TRUE(Send(Lines(E{.seq = 2, .name = u"f.log", .flags = kRowResume})));
    EXPECT_FALSE(dlg.button(Dlg::kCmdSkip)->isEnabled());
    EXPECT_TRUE(dlg.button(Dlg::kCmdResume)->isEnabled());
    EXPECT_FALSE(dlg.button(Dlg::kCmdExpandAll)->isEnabled()) << "nothing nested yet";
    // Seq 1 of "child" does not clash with seq 1 of "top", since rows are numbered per journal.
    // The parent arguments hang "inner" below "dir", the first nested row here.
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"inner"}), u"child", u"top", 1));
    EXPECT_TRUE(dlg.button(Dlg::kCmdExpandAll)->isEnabled());
}

// A request that waits for its start time can be continued from the window whatever row is
// selected: Resume (button and menu) starts it now. Other statuses leave Resume to the rows.
TEST_F(ReqInfoWindow, ResumeContinuesARequestThatWaitsForItsStartTime) {
    Dlg& dlg = Open();
    const struct {
        KT_REQ_STAT status;
        const char16_t* word;
        bool resume;
    } cases[] = {
        {KT_REQ_STAT_SUSPENDED, u"Suspended", true},
        {KT_REQ_STAT_QUEUED, u"Waiting", false},
        {KT_REQ_STAT_RUNNING, u"Running", false},
        {KT_REQ_STAT_READY, u"Ready", false},
    };
    // No rows have been sent yet, so Resume depends on the status alone. Suspended comes first, so
    // the Waiting case also proves that the button is switched off again.
    for (const auto& c : cases) {
        ASSERT_TRUE(Send(Head(c.status, c.word)));
        EXPECT_EQ(dlg.button(Dlg::kCmdResume)->isEnabled(), c.resume) << u8(c.word);
    }
    // The loop ends on Ready, so the request has to be suspended again before the row is tried.
    ASSERT_TRUE(Send(Head(KT_REQ_STAT_SUSPENDED, u"Suspended")));
    ASSERT_TRUE(Send(Lines(E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 1, .name = u"note"})));
    dlg.SelectRow(0);
    EXPECT_TRUE(dlg.CommandEnabled(Dlg::kCmdMenuResume)) << "a row without its own Resume";
}

TEST_F(ReqInfoWindow, CopyAndDragHandOverTheFileBelowTheRequestPath) {
    Dlg& dlg = Open();
    KT_FileReqLog head;
    // The request path is left empty, so the folder depth handed to the clip service counts just
    // the parent rows: 0 for "logs" and 1 for "a.log" below it.
    head.info().set_ids(KT_FileManId(KT_DsId(1, u"local", u"", u""), 1), KT_FileManId(),
                        KT_PathDef());
    head.set_flags(KT_FILE_REQ_LOG_INFO);
    ASSERT_TRUE(Send(head));
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"logs", .dir = true},
                           E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 2, .name = u"note"})));
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"a.log"}), u"child", u"top", 1));
    struct Clip {
        std::string name;
        std::size_t depth = 0;
        bool dir = false, drag = false;
    };
    std::vector<Clip> clips;
    // The handler writes into the local `clips`, so it must be taken out before the test returns.
    // That is done ahead of the ASSERT below, which would leave the function early on a failure.
    tarvex::ClientServices::Replace(&tarvex::ClientServices::request_info_clip,
                                    [&](const KT_FileManId&, const KT_PathDef& dir,
                                        const KT_String& name, bool is_dir, bool drag) {
                                        clips.push_back({u8(name), dir.entries(), is_dir, drag});
                                    });
    // Row numbers do not follow the nesting on screen: "logs" is 0, "note" is 1, and "a.log", sent
    // last, is 2.
    dlg.SelectRow(2);  // a.log below logs
    dlg.RunCommand(Dlg::kCmdCopy);
    dlg.SelectRow(0);
    dlg.RunCommand(Dlg::kCmdCopy);
    dlg.SelectRow(1);  // a message: nothing to copy
    dlg.RunCommand(Dlg::kCmdCopy);
    tarvex::ClientServices::Replace(&tarvex::ClientServices::request_info_clip, nullptr);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "a.log");
    EXPECT_EQ(clips[0].depth, 1u) << "the folder holds the parent row's name";
    EXPECT_FALSE(clips[0].dir);
    EXPECT_FALSE(clips[0].drag) << "Copy puts it on the clipboard";
    EXPECT_EQ(clips[1].name, "logs");
    EXPECT_EQ(clips[1].depth, 0u);
    EXPECT_TRUE(clips[1].dir);
}

TEST_F(ReqInfoWindow, SearchSelectsMatchesAndForgetsTheTextAtTheEnd) {
    Dlg& dlg = Open();
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"access.log"}, E{.seq = 2, .name = u"error.log"},
                           E{.seq = 3, .name = u"ACCESS.old"})));
    // The lower-case text also finds "ACCESS.old", so this search ignores case. It selects row 0,
    // FindNext() passes over "error.log" to row 2, and the next FindNext() reports the end instead
    // of wrapping round to row 0.
    dlg.FindText(QStringLiteral("access"), false);
    EXPECT_EQ(dlg.SelectedRow(), 0);
    dlg.FindNext();
    EXPECT_EQ(dlg.SelectedRow(), 2);
    EXPECT_TRUE(dlg.last_box().isEmpty());
    dlg.FindNext();
    EXPECT_EQ(dlg.last_box(), QStringLiteral("String not found."));
    EXPECT_FALSE(dlg.CommandEnabled(Dlg::kCmdFindNext)) << "the search text is forgotten";
    dlg.FindText(QStringLiteral("no such name"), true);
    EXPECT_EQ(dlg.SelectedRow(), 2) << "the selection stays";
}

TEST_F(ReqInfoWindow, ErrorButtonSelectsTheErrorRow) {
    Dlg& dlg = Open();
    ASSERT_TRUE(Send(Head(KT_REQ_STAT_ERROR, u"Error", u"Disk full")));
    // The second row has both the request's error text and state 1, while "a.log" has neither, so
    // the button must land on row 1.
    ASSERT_TRUE(
        Send(Lines(E{.seq = 1, .name = u"a.log"},
                   E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 2, .name = u"Disk full", .state = 1})));
    // click() does nothing on a disabled button, so this also relies on the Error header having
    // enabled it.
    dlg.button(Dlg::kCmdErrorRow)->click();
    EXPECT_EQ(dlg.SelectedRow(), 1);
}

TEST_F(ReqInfoWindow, ExportWritesTheFileOrSaysWhyNot) {
    Dlg& dlg = Open();
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"a.log", .status = u"Done"},
                           E{.seq = 2, .name = u"b.log", .status = u"Done"})));
    const std::string path = root_ + "/log.txt";
    ASSERT_TRUE(dlg.ExportTo(QString::fromStdString(path)));
    EXPECT_EQ(FileText(path), dlg.model().log().TsvText());
    // rfind() with position 0 can match at the start only, which makes this a prefix test. The
    // text after "Done", beginning with the time column, is left unchecked.
    EXPECT_EQ(
        FileText(path).rfind("File / Message\tType\tStatus\tTime\t#\r\na.log\tFile\tDone\t", 0),
        0u);
    // The folder "missing" does not exist, so the export fails at opening the file, before
    // anything is written.
    EXPECT_FALSE(dlg.ExportTo(QString::fromStdString(root_ + "/missing/log.txt")));
    EXPECT_EQ(dlg.export_error(), QStringLiteral("The file couldn't be opened."));
    // /dev/full opens normally but refuses written data with "no space left", which reaches the
    // write error and its different message. Systems without the device skip this part.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(dlg.ExportTo(QStringLiteral("/dev/full")));
        EXPECT_EQ(dlg.export_error(), QStringLiteral("Errors occured during export."));
    }
}

TEST_F(ReqInfoWindow, Screenshot) {
    Dlg& dlg = Open();
    ASSERT_TRUE(Send(Head(KT_REQ_STAT_RUNNING, u"Running", u"")));
    ASSERT_TRUE(Send(
        Lines(E{.kind = KT_FILE_REQ_LOG_MSG, .seq = 1, .name = u"Connected to 127.0.0.1:22 (SFTP)"},
              E{.seq = 2, .name = u"logs", .state = 2, .status = u"Copied", .dir = true},
              E{.seq = 3,
                .name = u"access-2006-05-17.log",
                .state = 2,
                .status = u"Copied",
                .percent = 100},
              E{.seq = 4,
                .name = u"access-2006-05-18.log",
                .state = 1,
                .status = u"Copying 48 %",
                .flags = kRowSkip | kRowPause,
                .percent = 48},
              E{.seq = 5, .name = u"access-2006-05-19.log", .state = 0, .status = u"Waiting"},
              E{.kind = KT_FILE_REQ_LOG_ANS,
                .seq = 6,
                .name = u"All files",
                .status = u"Overwrite => Yes to all"})));
    ASSERT_TRUE(Send(Lines(E{.seq = 1, .name = u"error.log", .state = 2, .status = u"Copied"}),
                     u"child", u"top", 2));
    // Comes after the nested row was sent, because expandAll() works on the items present at the
    // time; "error.log" would otherwise be missing from the picture.
    dlg.tree()->expandAll();
    // Row 3 is the file being copied, whose flags allow Skip and Pause, so the picture shows those
    // buttons enabled.
    dlg.SelectRow(3);
    dlg.resize(820, 420);
    const QImage shot = dlg.grab().toImage();
    // grab() returns device pixels, so the sizes agree when the device pixel ratio is 1.
    EXPECT_EQ(shot.size(), dlg.size());
    if (const QString path = shot_path::ShotPath("tarvex-request-info.png"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

}  // namespace dlg_req_info_test
