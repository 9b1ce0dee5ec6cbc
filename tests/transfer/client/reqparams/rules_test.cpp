// The request sheets' rules without windows: field ranges, the copy pages' option flags and
// delete-source rules, mirror timing, conversion commands, lock tokens and selected-files rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/kt_ds_node.h"
#include "model/kt_trans_log_params.h"
#include "transfer/client/reqparams/trans_par_rules.h"

namespace reqparams_rules_test {

using namespace tarvex;

// A remembered index is only used while it fits the page count: 2 of 8 is kept, while 7 of 5 and
// -1 both give -1, meaning no page to return to. The status then decides whether the remembered
// page counts at all. Queued, ready and cancelled requests may open on a fixed page, running and
// suspended ones do not.
TEST(ReqParamsRules, PageSettingAndRememberedPage) {
    EXPECT_EQ(PageSettingName("Copy File(s)"), "ReqTreePg(Copy File(s))");
    EXPECT_EQ(RememberedPage(2, 8), 2);
    EXPECT_EQ(RememberedPage(7, 5), -1);  // the sheet has fewer pages now
    EXPECT_EQ(RememberedPage(-1, 5), -1);
    EXPECT_TRUE(OpensOnFixedPage(KT_REQ_STAT_QUEUED));
    EXPECT_TRUE(OpensOnFixedPage(KT_REQ_STAT_READY));
    EXPECT_TRUE(OpensOnFixedPage(KT_REQ_STAT_CANCELLED));
    EXPECT_FALSE(OpensOnFixedPage(KT_REQ_STAT_RUNNING));
    EXPECT_FALSE(OpensOnFixedPage(KT_REQ_STAT_SUSPENDED));
}

// One table row for each tested file operation. Operations can share a dialog number and still
// differ in caption, as printing and converting to uppercase do with 193. Editing, printing and
// updating a file share a caption, and since the setting name is built from the caption they share
// a remembered page too.
TEST(ReqParamsRules, CopyFormsByFileOperation) {
    struct Row {
        KT_FILEOP op;
        std::string caption;
        int main_dialog;
        SheetOpens opens;
        bool two_sided;
    };
    const Row rows[] = {
        {KT_FILEOP_NONE, "Copy File(s)", 185, SheetOpens::kRemembered, true},
        {KT_FILEOP_EDIT, "Open, Edit, Print, ...", 192, SheetOpens::kFilterPage, false},
        {KT_FILEOP_PRINT, "Open, Edit, Print, ...", 193, SheetOpens::kFilterPage, false},
        {KT_FILEOP_FIND, "Find File(s)", 191, SheetOpens::kFilterPage, false},
        {KT_FILEOP_COMPARE, "Compare Files", 182, SheetOpens::kMainPage, true},
        {KT_FILEOP_REPLACE, "Replace in File(s)", 201, SheetOpens::kMainPage, false},
        {KT_FILEOP_UPPER_CASE, "Convert to Uppercase", 193, SheetOpens::kFilterPage, false},
        {KT_FILEOP_UPDATE_FILE, "Open, Edit, Print, ...", 193, SheetOpens::kFilterPage, false},
    };
    for (const Row& row : rows) {
        const CpSheetForm& form = CpForm(row.op);
        // The operation is streamed into each check, so a failure names its row, and EXPECT lets
        // the remaining rows run.
        EXPECT_EQ(form.caption, row.caption) << row.op;
        EXPECT_EQ(form.main_dialog, row.main_dialog) << row.op;
        EXPECT_EQ(form.opens, row.opens) << row.op;
        EXPECT_EQ(form.two_sided, row.two_sided) << row.op;
    }
}

TEST(ReqParamsRules, FieldsAreCheckedAgainstTheirRanges) {
    struct Row {
        std::string text;
        FieldRange range;
        std::optional<std::uint64_t> expected;
    };
    // The size limit is the largest signed 64-bit value. 9223372036854775808 is one more and is
    // refused although it would fit an unsigned result. The 23-digit text fits no 64-bit type, so
    // the parser has to notice the overflow instead of wrapping. Blanks around a number are
    // ignored, but an empty field is no number and does not count as zero.
    const Row rows[] = {
        {"5368709120", kSizeRange, 5368709120ULL},  // 5 GiB: past 32 bits
        {"9223372036854775807", kSizeRange, 9223372036854775807ULL},
        {"9223372036854775808", kSizeRange, std::nullopt},
        {"99999999999999999999999", kSizeRange, std::nullopt},
        {" 42 ", kSizeRange, 42},
        {"", kSizeRange, std::nullopt},
        {"-1", kSizeRange, std::nullopt},
        {"12a", kSizeRange, std::nullopt},
        {"9999", kWatchPollRange, 9999},
        {"10000", kWatchPollRange, std::nullopt},
        {"4294967295", kLockTimeoutRange, 4294967295ULL},
        {"4294967296", kLockTimeoutRange, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseField(row.text, row.range), row.expected) << row.text;
    // The message names both ends of the range as allowed values, which agrees with 9999 passing
    // and 10000 failing in the rows above.
    EXPECT_EQ(RangeMessage(kWatchPollRange), "Please enter an integer between 0 and 9999.");
}

TEST(ReqParamsRules, MailAddress) {
    // An empty address passes, so a mail field may be left blank.
    for (const char* good : {"", "ops@example.org", "a.b+c@host"})
        EXPECT_TRUE(MailAddressAcceptable(good)) << good;
    // Each text breaks one rule: a leading hyphen could be taken for a command option, a line
    // break could start a further mail header, and the others have a blank, lack a part, or hold
    // more than one address.
    for (const char* bad :
         {"-oQ@x", "a@b\r\nBcc: c@d", "a b@c", "nobody", "a@", "@b", "a@b@c", "a@b,c@d"})
        EXPECT_FALSE(MailAddressAcceptable(bad)) << bad;
}

// The source type comes first, the destination second, and the last argument tells whether the
// request is already running. The checks pick out single flags; the table in the next test covers
// the pairs in full.
TEST(ReqParamsRules, CopyOptionsByDataSourceTypes) {
    const CpMainOptions local = CpOptions(KT_DS_NODE_STD, KT_DS_NODE_STD, false);
    EXPECT_FALSE(local.tmode);
    EXPECT_FALSE(local.mfrag);
    EXPECT_FALSE(local.dtrans);
    EXPECT_TRUE(local.preserve_tm);
    EXPECT_TRUE(CpOptions(KT_DS_NODE_FTP, KT_DS_NODE_FTP, false).dtrans);
    // The same two servers lose the direct transfer once the request runs, so the way of copying
    // cannot be switched halfway.
    EXPECT_FALSE(CpOptions(KT_DS_NODE_FTP, KT_DS_NODE_FTP, true).dtrans);  // a running request
    EXPECT_FALSE(
        CpOptions(KT_DS_NODE_STD, KT_DS_NODE_FTP, false).ascii_emulated);  // upload to FTP: "ASCII"
    // The direction matters: SFTP to the local computer emulates ASCII, while FTP to the local
    // computer leaves the conversion to the server.
    EXPECT_TRUE(CpOptions(KT_DS_NODE_SFTP, KT_DS_NODE_STD, false).ascii_emulated);
    EXPECT_FALSE(CpOptions(KT_DS_NODE_FTP, KT_DS_NODE_STD, false).ascii_emulated);
    EXPECT_TRUE(CpOptions(KT_DS_NODE_FTP, KT_DS_NODE_SFTP, false).preserve_tm);
    EXPECT_FALSE(CpOptions(KT_DS_NODE_STD, KT_DS_NODE_HTTP, false).preserve_tm);
}

// Every pair of protocols, by what each can: server to server between two FTP servers, file
// times kept on the local computer and SFTP, parts from any server, a transfer mode unless both
// are local, and ASCII emulated unless FTP's server converts the text (an upload to it, or a
// download from it to the local computer).
TEST(ReqParamsRules, CopyOptionsOfEveryPairOfProtocols) {
    // Two columns follow one side only. Parts depend on the source and are off just for the local
    // computer; file times depend on the destination and are kept on the local computer and SFTP.
    // So FTP to SFTP has both, while local to HTTP has neither.
    const struct {
        KT_DS_NODE_TYPE src;
        KT_DS_NODE_TYPE dst;
        CpMainOptions options;  // dtrans, preserve_tm, mfrag, tmode, ascii_emulated
    } rows[] = {
        {KT_DS_NODE_STD, KT_DS_NODE_STD, {false, true, false, false, true}},
        {KT_DS_NODE_STD, KT_DS_NODE_FTP, {false, false, false, true, false}},
        {KT_DS_NODE_STD, KT_DS_NODE_SFTP, {false, true, false, true, true}},
        {KT_DS_NODE_STD, KT_DS_NODE_HTTP, {false, false, false, true, true}},
        {KT_DS_NODE_FTP, KT_DS_NODE_STD, {false, true, true, true, false}},
        {KT_DS_NODE_FTP, KT_DS_NODE_FTP, {true, false, true, true, false}},
        {KT_DS_NODE_FTP, KT_DS_NODE_SFTP, {false, true, true, true, true}},
        {KT_DS_NODE_FTP, KT_DS_NODE_HTTP, {false, false, true, true, true}},
        {KT_DS_NODE_SFTP, KT_DS_NODE_STD, {false, true, true, true, true}},
        {KT_DS_NODE_SFTP, KT_DS_NODE_FTP, {false, false, true, true, false}},
        {KT_DS_NODE_SFTP, KT_DS_NODE_SFTP, {false, true, true, true, true}},
        {KT_DS_NODE_SFTP, KT_DS_NODE_HTTP, {false, false, true, true, true}},
        {KT_DS_NODE_HTTP, KT_DS_NODE_STD, {false, true, true, true, true}},
        {KT_DS_NODE_HTTP, KT_DS_NODE_FTP, {false, false, true, true, false}},
        {KT_DS_NODE_HTTP, KT_DS_NODE_SFTP, {false, true, true, true, true}},
        {KT_DS_NODE_HTTP, KT_DS_NODE_HTTP, {false, false, true, true, true}},
    };
    for (const auto& row : rows) {
        // The request counts as not running here; otherwise the direct transfer between two FTP
        // servers would be off.
        const CpMainOptions got = CpOptions(row.src, row.dst, false);
        const std::string pair = std::to_string(row.src) + " to " + std::to_string(row.dst);
        // The flags are compared one at a time, so a failure names both the flag and the pair.
        EXPECT_EQ(got.dtrans, row.options.dtrans) << pair;
        EXPECT_EQ(got.preserve_tm, row.options.preserve_tm) << pair;
        EXPECT_EQ(got.mfrag, row.options.mfrag) << pair;
        EXPECT_EQ(got.tmode, row.options.tmode) << pair;
        EXPECT_EQ(got.ascii_emulated, row.options.ascii_emulated) << pair;
    }
}

TEST(ReqParamsRules, DeleteSourceAndForcedExecution) {
    // The mirror modes turn delete source off, and the third state with it.
    EXPECT_EQ(MirrorRule(2, {.del_src = true, .forced_exec = 2}).del_src, false);
    // State 2 exists only together with delete source, so clearing the one has to reset the other
    // to 0. A plain 1 has no such tie and survives mode 3 in the next check.
    EXPECT_EQ(MirrorRule(2, {.del_src = true, .forced_exec = 2}).forced_exec, 0U);
    EXPECT_EQ(MirrorRule(3, {.del_src = true, .forced_exec = 1}).forced_exec, 1U);
    // Modes 0 and 1 do not mirror in this sense and hand both values back unchanged.
    EXPECT_EQ(MirrorRule(0, {.del_src = true, .forced_exec = 2}).del_src, true);
    EXPECT_EQ(MirrorRule(1, {.del_src = true, .forced_exec = 2}).forced_exec, 2U);
    // Checking delete source: the third state, or on when the root group presets it.
    EXPECT_EQ(ForcedExecOnDelSrc(true, 0, false), 2U);
    // The arguments are the new delete-source state, the present forced-execution state and the
    // root group's preset. With the preset the answer is already known, so 1 is set in place of
    // the undecided 2.
    EXPECT_EQ(ForcedExecOnDelSrc(true, 0, true), 1U);
    // Unchecking takes back only what checking brought in: 2 falls to 0, while a 1 stays.
    EXPECT_EQ(ForcedExecOnDelSrc(false, 2, false), 0U);
    EXPECT_EQ(ForcedExecOnDelSrc(false, 1, false), 1U);
    // The third state only goes with delete source.
    EXPECT_EQ(ForcedExecClicked(false, 2), 0U);
    // With delete source on, the third state is a valid choice and is left alone.
    EXPECT_EQ(ForcedExecClicked(true, 2), 2U);
    EXPECT_EQ(ForcedExecClicked(false, 1), 1U);
}

TEST(ReqParamsRules, MirrorTiming) {
    // Times are stored as seconds since midnight: 1 * 3600 + 30 * 60 = 5400, and 86399 is the last
    // second of a day.
    EXPECT_EQ(TimeOfDay(1, 30, 0), 5400U);
    EXPECT_EQ(TimeOfDay(23, 59, 59), 86399U);
    const Hms hms = SplitTimeOfDay(5400);
    EXPECT_EQ(hms.hour, 1U);
    EXPECT_EQ(hms.minute, 30U);
    EXPECT_EQ(hms.second, 0U);
    // 86461 seconds are one day and 61 seconds, so the split gives 00:01:01.
    EXPECT_EQ(SplitTimeOfDay(86400 + 61).minute, 1U);  // wraps past a day
    EXPECT_EQ(DaySpec(kTimingWeekly, 6), 6);           // Saturday
    // The list index counts from 0 but days of the month count from 1, so index 30 is stored as
    // 31. Weekdays are stored as their index without a shift.
    EXPECT_EQ(DaySpec(kTimingMonthly, 30), 31);        // the 31st
    // Timings without a day store 0, whatever index is passed in.
    EXPECT_EQ(DaySpec(kTimingDaily, 3), 0);
    EXPECT_EQ(DaySpec(kTimingWait, 0), 0);
    // DaySelection is the way back from a stored day to a list index, so it must undo DaySpec: 6
    // stays 6 for a week, and 31 becomes 30 for a month.
    EXPECT_EQ(DaySelection(kTimingWeekly, 6), 6);
    EXPECT_EQ(DaySelection(kTimingMonthly, 31), 30);
    // A stored 0 is no day of a month. Taking one away would give -1 and leave the list without a
    // choice, so the first entry is selected.
    EXPECT_EQ(DaySelection(kTimingMonthly, 0), 0);
    // Timings without a day list give -1, which a combo box takes as no selection.
    EXPECT_EQ(DaySelection(kTimingDaily, 5), -1);
    // The entries must keep the order that DaySpec counts on: Saturday last at index 6, and "1."
    // first for a month.
    EXPECT_EQ(DayEntries(kTimingWeekly).back(), "Saturday");
    EXPECT_EQ(DayEntries(kTimingMonthly).size(), 31U);
    EXPECT_EQ(DayEntries(kTimingMonthly).front(), "1.");
    EXPECT_TRUE(DayEntries(kTimingDaily).empty());
}

TEST(ReqParamsRules, ConversionRadioAndCommand) {
    // First button "No conversion" (copy sheet): the index is the command.
    for (std::uint8_t cmd = 0; cmd <= 4; ++cmd) {
        // The second argument is the command that belongs to the first button. With 0 the index
        // and the command are equal, and going there and back loses nothing.
        EXPECT_EQ(ConvIndex(cmd, 0), cmd);
        EXPECT_EQ(ConvCommand(ConvIndex(cmd, 0), 0), cmd);
    }
    // First button "Replace:" (convert-names sheet): no conversion shows as "Replace:".
    EXPECT_EQ(ConvIndex(0, 1), 0);
    // With "Replace:" as the first button the index is the command less one: 1 gives 0 and 3 gives
    // 2. Command 0 would fall below the first button, so it is held at index 0.
    EXPECT_EQ(ConvIndex(1, 1), 0);
    EXPECT_EQ(ConvIndex(3, 1), 2);
    EXPECT_EQ(ConvCommand(2, 1), 3);  // "To uppercase"
    // Replacing is command 1, which is index 1 when the buttons start at 0 and index 0 when they
    // start at 1.
    EXPECT_TRUE(ConvIsReplace(1, 0));
    EXPECT_TRUE(ConvIsReplace(0, 1));
    EXPECT_FALSE(ConvIsReplace(0, 0));
}

TEST(ReqParamsRules, LockTokens) {
    // The doubled line break leaves an empty line between t2 and t3. It is dropped and does not
    // become an empty token, so three remain.
    const std::vector<KT_String> tokens = SplitTokens(KT_String(u"t1\r\nt2\r\n\r\nt3"));
    ASSERT_EQ(tokens.size(), 3U);
    EXPECT_EQ(tokens[1], KT_String(u"t2"));
    EXPECT_TRUE(SplitTokens(KT_String()).empty());
    // Joining puts a break between tokens and none after the last, so the empty line of the input
    // does not come back.
    EXPECT_EQ(JoinTokens(tokens), KT_String(u"t1\r\nt2\r\nt3"));
    EXPECT_TRUE(JoinTokens({}).empty());
}

TEST(ReqParamsRules, ScheduleAndFilterDays) {
    // Three forms mean no start time: the marker from NoScheduledStart, a default time and a time
    // of 0. All must be told apart from a real time such as 2.
    EXPECT_FALSE(StartScheduled(NoScheduledStart()));
    EXPECT_FALSE(StartScheduled(KT_Time()));
    EXPECT_FALSE(StartScheduled(KT_Time(0)));
    EXPECT_TRUE(StartScheduled(KT_Time(2)));
    const KT_Time from = DayStart(2026, 3, 14);
    const KT_Time to = DayEnd(2026, 3, 14);
    // The end is the last second of the same day, 23:59:59, so the span is 86399 and not 86400. A
    // full 86400 would already take in midnight of the next day.
    EXPECT_EQ(to - from, 86399);
    EXPECT_EQ(from.hour(), 0U);
    EXPECT_EQ(to.hour(), 23U);
    EXPECT_EQ(to.second(), 59U);
}

TEST(ReqParamsRules, SelectedFileRows) {
    // Rows without a destination before one with a name give empty names at their indexes;
    // trailing rows without one add nothing.
    const std::vector<FileRow> rows = {{KT_String(u"a"), KT_String()},
                                       {KT_String(), KT_String(u"ignored")},
                                       {KT_String(u"b"), KT_String()},
                                       {KT_String(u"c"), KT_String(u"C")},
                                       {KT_String(u"d"), KT_String()}};
    std::vector<KT_String> src;
    std::vector<KT_String> dst;
    // The second row has no source and is skipped along with its destination, so the sources are
    // a, b, c and d. The first destination belongs to c at index 2, which forces empty names at 0
    // and 1 to keep both lists in step; d adds nothing, so three destinations remain.
    CollectNames(rows, src, dst);
    ASSERT_EQ(src.size(), 4U);
    EXPECT_EQ(src[3], KT_String(u"d"));
    ASSERT_EQ(dst.size(), 3U);
    EXPECT_TRUE(dst[0].empty());
    EXPECT_TRUE(dst[1].empty());
    EXPECT_EQ(dst[2], KT_String(u"C"));

    const std::vector<KT_String> names = {KT_String(u"x"), KT_String(u"y")};
    const std::vector<KT_String> renamed = {KT_String(), KT_String(u"Y")};
    // The renamed list is matched to the sources by index, and an empty entry there stands for an
    // unchanged name.
    const std::vector<FileRow> shown = RowsOf(names, &renamed);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0].dst, KT_String(u"x"));  // no new name: the source name
    EXPECT_EQ(shown[1].dst, KT_String(u"Y"));
}

TEST(ReqParamsRules, SelectedFileButtons) {
    const std::vector<FileRow> rows = {{KT_String(u"a"), KT_String(u"A")}};
    // An index of -1 means that no row is selected. The typed source is compared without its outer
    // blanks, so " a " counts as the listed "a".
    FileSetButtons b = FileSetEnable(true, rows, -1, KT_String(u" a "), KT_String(), true);
    EXPECT_FALSE(b.add);  // already listed
    // Removing all needs only a filled list, while removing one needs a selected row.
    EXPECT_TRUE(b.remove_all);
    EXPECT_FALSE(b.remove);
    // The source name is already listed, but it belongs to the selected row, so a changed
    // destination is enough to allow an update.
    b = FileSetEnable(true, rows, 0, KT_String(u"a"), KT_String(u"B"), true);
    EXPECT_TRUE(b.update);  // the destination name differs from the row's
    EXPECT_TRUE(b.remove);
    b = FileSetEnable(true, rows, 0, KT_String(u"a"), KT_String(u"A"), true);
    EXPECT_FALSE(b.update);
    b = FileSetEnable(true, rows, -1, KT_String(u"*.txt"), KT_String(), true);
    EXPECT_TRUE(b.add);
    EXPECT_FALSE(b.dst_edit);  // a wildcard source: the destination follows it
    // A list that cannot be edited switches everything off, even with a row selected and a new
    // name typed.
    b = FileSetEnable(false, rows, 0, KT_String(u"new"), KT_String(), true);
    EXPECT_FALSE(b.add || b.update || b.remove || b.remove_all || b.src_edit || b.dst_edit);
}

}  // namespace reqparams_rules_test
