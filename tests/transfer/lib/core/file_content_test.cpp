/*
 * Runs copies, comparisons and in-place rewrites of KT_File against real files in a fresh
 * temporary directory. Tests write their input with write_content, turn native paths into library
 * names with content_name, call KT_File, and then check the return value together with the bytes
 * or verdict it produced. The return value tells whether the call could do what was asked; the
 * outcome travels separately, in a copied count, a replaced flag or the comparator. Callbacks are
 * objects handed in: Counter answers rewrite confirmations, a progress object receives positions,
 * and a KT_Stoppable ends a copy early. The hook run before a rename outlives a test, so the test
 * that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../../platform/temp_dir.h"
#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_stoppable.h"
#include "log_capture.h"

namespace file_content_test {

namespace fs = std::filesystem;
using platform_test::TempDir;

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before the caller goes on. An existing file is truncated, which lets one path
// serve several rows.
void write_content(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file; a test that must
// tell them apart has to check existence itself.
std::string read_content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

KT_String content_name(const std::string& native) {
    return KT_File::from_native(native);
}

// Gives the same answer to each confirmation and counts the questions, so a test can tell "nothing
// was found, nobody asked" (0) from "asked once for the whole file" (1).
class Counter : public KT_ReplaceMan {
public:
    explicit Counter(bool answer) : answer_(answer) {}
    bool confirm() override {
        ++calls;
        return answer_;
    }
    int calls = 0;

private:
    bool answer_;
};

// The three numbers after the names are the source offset, the destination offset and the byte
// count, where a count of 0 means up to the end of the source.
TEST(KtFileCopy, RangesAndDestinations) {
    TempDir dir;
    const std::string src = dir.str("src");
    std::string fifty(50, '\0');
    // Byte i holds the letter i modulo 26, so an offset can be read off the content: offset 10 is
    // 'K', and offset 26 is 'A' again.
    for (int i = 0; i < 50; ++i) fifty[i] = static_cast<char>('A' + i % 26);
    write_content(src, fifty);
    LogCapture log;
    EXPECT_FALSE(KT_File::copy(content_name(src), content_name(dir.str("d1")), 0, 0, 100, nullptr, nullptr))
        << "fewer bytes than asked";
    // The 50 bytes that do exist are still written; the false result reports the shortfall against
    // the 100 asked for and does not undo the copy.
    EXPECT_EQ(read_content(dir.str("d1")), fifty);
    EXPECT_TRUE(KT_File::copy(content_name(src), content_name(dir.str("d2")), 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(read_content(dir.str("d2")), fifty);
    // The destination needs content of its own here, since the next copy has to leave the bytes
    // around its range alone.
    write_content(dir.str("d3"), "0123456789");
    // Source bytes 10 to 12 are "KLM" and land on destination bytes 4 to 6, replacing "456" and
    // keeping "0123" and "789".
    ASSERT_TRUE(KT_File::copy(content_name(src), content_name(dir.str("d3")), 10, 4, 3, nullptr, nullptr));
    EXPECT_EQ(read_content(dir.str("d3")), "0123KLM789") << "updated in place";
    // With destination offset 0 the old ten bytes must not survive behind the two new ones.
    ASSERT_TRUE(KT_File::copy(content_name(src), content_name(dir.str("d3")), 0, 0, 2, nullptr, nullptr));
    EXPECT_EQ(read_content(dir.str("d3")), "AB") << "offset 0 truncates";
}

TEST(KtFileCopy, StopsAndReportsProgress) {
    TempDir dir;
    // 2.5 MiB, large enough that the copy has to report progress more than once.
    write_content(dir.str("src"), std::string(2621440, 'x'));
    // Keeps the last position as well as the number of calls, because the final position is exact
    // while the number of calls depends on the size of the steps.
    struct Progress : KT_ProgressMan {
        void progress(std::int64_t position) override {
            last = position;
            ++calls;
        }
        std::int64_t last = 0;
        int calls = 0;
    } progress;
    KT_File in(content_name(dir.str("src")), KT_String(u"rb"));
    KT_File out(content_name(dir.str("dst")), KT_String(u"wb"));
    ASSERT_TRUE(in.open() && out.open());
    std::int64_t copied = 0;
    // This overload works on files that are already open and starts writing at destination offset
    // 100.
    ASSERT_TRUE(KT_File::copy(in, out, 0, 100, 0, &copied, nullptr, &progress));
    EXPECT_EQ(copied, 2621440);
    // Progress is given as a position in the destination, not as a number of bytes copied: 100 +
    // 2621440 = 2621540.
    EXPECT_EQ(progress.last, 2621540);
    EXPECT_GE(progress.calls, 2);
    KT_Stoppable stop;
    // The stop is requested before the copy begins, so not a single byte may be moved.
    stop.stop(KT_STOP_1);
    EXPECT_TRUE(KT_File::copy(in, out, 0, 0, 0, &copied, &stop, nullptr));
    EXPECT_EQ(copied, 0) << "a stop without a size is still success";
    stop.stop_reset();
    // After the reset the same object lets copies through again. Reading 10 bytes from offset 5
    // leaves the source at offset 15.
    ASSERT_TRUE(KT_File::copy(in, out, 5, 0, 10, &copied, &stop, nullptr));
    char tail[4] = {};
    EXPECT_EQ(in.read(tail, 4, KT_TRANS_BINARY), 4u) << "the source continues after the range";
    stop.stop(KT_STOP_1);
    // With a definite size, a stop means fewer bytes than asked, and that is a failure, unlike the
    // open-ended copy above.
    EXPECT_FALSE(KT_File::copy(in, out, 0, 0, 10, &copied, &stop, nullptr));
}

// The result of compare says that both files could be read; whether they match is in cmp.equal().
// Each row therefore asserts success even where the contents differ.
TEST(KtFileCompare, Methods) {
    struct Row {
        std::string left;
        std::string right;
        KT_CMP_METHOD method;
        bool equal;
    };
    // Spaces and tabs can be ignored, but a line feed still counts, as the two "text" rows show.
    // The long rows go well past one read: the first differs just in its very last byte, and the
    // last has its sides shifted by two bytes from offset 70000 on, so equal offsets no longer
    // hold equal data.
    const Row rows[] = {
        {"same", "same", KT_CMP_EXACT, true},
        {"a b", "ab", KT_CMP_NOSPACE, true},
        {"a b", "ab", KT_CMP_EXACT, false},
        {"Hello", "hELLO", KT_CMP_NOCASE, true},
        {"Hello", "hELLO", KT_CMP_EXACT, false},
        {"A b\tC", "a B c", KT_CMP_NOSPACE_NOCASE, true},
        {"text\n", "text", KT_CMP_NOSPACE, false},
        {"text", "text\n", KT_CMP_NOSPACE_NOCASE, false},
        {"abc", "abcd", KT_CMP_EXACT, false},
        {std::string(100000, 'q') + " ", std::string(100000, 'q'), KT_CMP_EXACT, false},
        {std::string(70000, 'q') + "  " + std::string(70000, 'r'),
         std::string(70000, 'q') + std::string(70000, 'r'), KT_CMP_NOSPACE, true},
    };
    TempDir dir;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.left.substr(0, 20));
        write_content(dir.str("l"), r.left);
        write_content(dir.str("r"), r.right);
        // A comparator carries the state of one comparison, so each row gets a new one.
        KT_FileComparator cmp(r.method);
        ASSERT_TRUE(KT_File::compare(content_name(dir.str("l")), content_name(dir.str("r")), cmp, 0, 0, 0,
                                     nullptr, nullptr));
        EXPECT_EQ(cmp.equal(), r.equal);
        EXPECT_EQ(cmp.report().empty(), r.equal);
        EXPECT_TRUE(cmp.finished());
    }
}

// The shorter file is a prefix of the longer one, so the first difference lies at offset 3, where
// the source has no byte left and its part of the report stays blank.
TEST(KtFileCompare, ReportNamesTheFirstDifference) {
    TempDir dir;
    write_content(dir.str("l"), "abc");
    write_content(dir.str("r"), "abcd");
    KT_FileComparator cmp(KT_CMP_EXACT);
    ASSERT_TRUE(KT_File::compare(content_name(dir.str("l")), content_name(dir.str("r")), cmp, 0, 0, 0,
                                 nullptr, nullptr));
    // On a mismatch the method itself changes to KT_CMP_DIFFERENT, so it no longer tells which
    // method was chosen at the start.
    EXPECT_EQ(cmp.method(), KT_CMP_DIFFERENT);
    // 64 is the hexadecimal value of 'd'. Two digits and 46 spaces fill 48 columns, after which
    // the text column begins.
    EXPECT_EQ(u8(cmp.report()),
              "Source file (at 3):\n\n\nDestination file (at 3):\n64" + std::string(46, ' ') + "d");

    // Feeding buffers by hand shows the comparator without files. "xy" and "xz" agree at offset 0
    // and differ at offset 1, which is where src_pos stays.
    KT_FileComparator fed(KT_CMP_EXACT);
    fed.feed(reinterpret_cast<const unsigned char*>("xy"), 2,
             reinterpret_cast<const unsigned char*>("xz"), 2);
    EXPECT_TRUE(fed.started());
    EXPECT_FALSE(fed.equal()) << "up to 128 pending bytes are compared at once";
    EXPECT_EQ(fed.src_pos(), 1u);
}

// Offset 2 on the left and 0 on the right, with 4 bytes, selects "abcd" on both sides; the
// differing tails "..", and "XYZ", must not be looked at.
TEST(KtFileCompare, RangesCompareOnlyTheRange) {
    TempDir dir;
    write_content(dir.str("l"), "..abcd..");
    write_content(dir.str("r"), "abcdXYZ");
    KT_FileComparator cmp(KT_CMP_EXACT);
    ASSERT_TRUE(KT_File::compare(content_name(dir.str("l")), content_name(dir.str("r")), cmp, 2, 0, 4,
                                 nullptr, nullptr));
    EXPECT_TRUE(cmp.equal());
}

TEST(KtFileRewrite, ReplaceAcrossTheBlockBoundary) {
    TempDir dir;
    const std::string path = dir.str("t.txt");
    // 4094 dots put the first match at bytes 4094 to 4099, so "ne" lies before offset 4096 and
    // "edle" after it. A search that treats 4096-byte blocks separately would miss it.
    std::string text(4094, '.');
    text += "needle..NEEDLE";
    write_content(path, text);
    Counter yes(true);
    bool replaced = false;
    // The false after the two texts turns case sensitivity off, which is why "NEEDLE" is replaced
    // as well.
    ASSERT_TRUE(KT_File::replace(content_name(path), KT_StringStd(u"needle"), KT_StringStd(u"pin"),
                                 false, nullptr, &replaced, &yes));
    EXPECT_TRUE(replaced);
    // Two matches lead to one question: the confirmation covers the file, not the single match.
    EXPECT_EQ(yes.calls, 1);
    EXPECT_EQ(read_content(path), std::string(4094, '.') + "pin..pin");
    // The rewrite goes through a temporary file beside the original, so the directory must end up
    // with one entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
}

TEST(KtFileRewrite, NothingToReplaceOrRefusedLeavesTheFile) {
    TempDir dir;
    const std::string path = dir.str("t.txt");
    write_content(path, "nothing here");
    // The time is taken to show that a file without a match is not even rewritten with identical
    // content.
    const auto before = fs::last_write_time(path);
    Counter yes(true);
    bool replaced = false;
    ASSERT_TRUE(KT_File::replace(content_name(path), KT_StringStd(u"zzz"), KT_StringStd(u"y"), true,
                                 nullptr, &replaced, &yes));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(yes.calls, 0);
    EXPECT_EQ(fs::last_write_time(path), before);
    Counter no(false);
    // A refusal is a regular outcome: the call succeeds, and the flag alone tells that nothing was
    // changed.
    ASSERT_TRUE(KT_File::replace(content_name(path), KT_StringStd(u"here"), KT_StringStd(u"there"), true,
                                 nullptr, &replaced, &no));
    EXPECT_EQ(no.calls, 1);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(read_content(path), "nothing here");
    LogCapture log;
    // An empty search text is turned down as a failure, before any question of matches arises.
    EXPECT_FALSE(KT_File::replace(content_name(path), KT_StringStd(u""), KT_StringStd(u"x"), true,
                                  nullptr, &replaced, nullptr));
}

TEST(KtFileRewrite, FailureBeforeTheRenameKeepsTheOriginal) {
    TempDir dir;
    const std::string path = dir.str("keep.txt");
    write_content(path, "old text");
    // Stands in for a crash or a full disk between writing the new text and the rename.
    KT_File::set_before_rename_hook(
        [](const std::filesystem::path& temp) { std::filesystem::remove(temp); });
    LogCapture log;
    bool replaced = false;
    // From setting the hook to clearing it the checks are EXPECT, not ASSERT: a failed ASSERT
    // would leave the test at once and keep the hook in place for later tests.
    EXPECT_FALSE(KT_File::replace(content_name(path), KT_StringStd(u"old"), KT_StringStd(u"new"), true,
                                  nullptr, &replaced, nullptr));
    KT_File::set_before_rename_hook(nullptr);
    EXPECT_FALSE(replaced);
    // The original is touched by the rename alone, so losing the temporary file costs the new text
    // and not the old one.
    EXPECT_EQ(read_content(path), "old text");
}

// The flag after the name picks the direction of replace_nl: false makes line ends CR LF, true
// makes them LF. For replace_case, true gives upper case.
TEST(KtFileRewrite, LineEndsAndCase) {
    TempDir dir;
    const std::string path = dir.str("t.txt");
    bool replaced = false;
    write_content(path, "a\r\nb\nc\r\n");
    ASSERT_TRUE(KT_File::replace_nl(content_name(path), false, nullptr, &replaced, nullptr));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(read_content(path), "a\r\nb\r\nc\r\n") << "every lone LF, also after a CR LF";
    // Cleared by hand so that the next check cannot pass or fail on the value left by the previous
    // call.
    replaced = false;
    ASSERT_TRUE(KT_File::replace_nl(content_name(path), false, nullptr, &replaced, nullptr));
    EXPECT_FALSE(replaced) << "already CR LF";
    ASSERT_TRUE(KT_File::replace_nl(content_name(path), true, nullptr, &replaced, nullptr));
    EXPECT_EQ(read_content(path), "a\nb\nc\n");
    // 4095 letters put the CR at offset 4095 and its LF at 4096, on either side of a 4096-byte
    // boundary. The CR can be dropped once the following byte is known; at the end of the file
    // nothing follows, so that CR is kept.
    std::string boundary(4095, 'x');
    write_content(path, boundary + "\r\nend\r");
    ASSERT_TRUE(KT_File::replace_nl(content_name(path), true, nullptr, &replaced, nullptr));
    EXPECT_EQ(read_content(path), boundary + "\nend\r") << "a pair across blocks; a lone CR stays";
    write_content(path, "Mixed Case");
    ASSERT_TRUE(KT_File::replace_case(content_name(path), true, nullptr, &replaced, nullptr));
    EXPECT_EQ(read_content(path), "MIXED CASE");
}

}  // namespace file_content_test
