// The template library's four functions, called through dlopen as the engine calls them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "library_handle.h"
#include "platform/atomic_file.h"
#include "report_ids.h"
#include "templates/resource_table.h"

namespace fs = std::filesystem;
using lv2res_test::kReports;
using lv2res_test::library;

namespace {

// A folder that lives as long as the object. The destructor also runs when a failed ASSERT returns
// from the test early, so the folder and its contents go then too.
class TempDir {
public:
    TempDir() {
        // The process id keeps test binaries that run side by side apart, and the counter keeps
        // folders within one process apart: process 1234 gets lv2res-test-1234-0, then
        // lv2res-test-1234-1.
        path_ = fs::temp_directory_path() / ("lv2res-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Changes ASCII letters only, whatever the locale, so "TopUrls-htm.xsl" becomes "TOPURLS-HTM.XSL".
// The stored names are upper-case and the sets below compare them exactly.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

TEST(Lv2ResLibrary, LoadsAndBindsTheFourFunctionsByName) {
    ASSERT_TRUE(library().loaded()) << dlerror();
}

TEST(Lv2ResLibrary, ServesEveryResourceNameAndNoOther) {
    // Derives the names from the report table: an HTM sheet for each report, a CSV sheet and a
    // chart only where the table says so, and two sheets that belong to no report.
    std::set<std::string> expected;
    for (const auto& r : kReports) {
        expected.insert(upper(std::string(r.id) + "-HTM.XSL"));
        if (r.csv) expected.insert(upper(std::string(r.id) + "-CSV.XSL"));
        if (r.chart) expected.insert(upper(std::string(r.id) + ".TEE"));
    }
    expected.insert("NODATA-HTM.XSL");
    expected.insert("REPORTS-HTM.XSL");
    // A set folds duplicates, so two reports whose ids differ only in case would lower this count.
    // The number has to be raised or lowered along with the report table.
    ASSERT_EQ(expected.size(), 166u);

    std::set<std::string> stored;
    // Reads the table directly, not through the loaded library, because the four functions cannot
    // list names. Comparing whole sets catches a surplus resource as well as a missing one; the
    // loop below then fetches each through the library.
    for (const auto& e : lv2res::builtin_resources().entries()) stored.insert(e.name);
    EXPECT_EQ(stored, expected);

    for (const auto& name : expected) {
        const auto text = library().text(name.c_str());
        ASSERT_TRUE(text.has_value()) << name;
        EXPECT_GT(text->size(), 100u) << name;
    }
}

TEST(Lv2ResLibrary, NamesMatchWithoutRegardToCase) {
    const auto lower = library().text("topurls-htm.xsl");
    const auto mixed = library().text("TopUrls-htm.xsl");
    const auto caps = library().text("TOPURLS-HTM.XSL");
    ASSERT_TRUE(lower && mixed && caps);
    EXPECT_EQ(*lower, *mixed);
    EXPECT_EQ(*mixed, *caps);
    EXPECT_NE(lower->find("Top URLs"), std::string::npos);
}

TEST(Lv2ResLibrary, MissingNamesAnswerNothing) {
    // Some names ask for a form the report does not have; the others are near misses of a real
    // name: one letter short, a trailing blank, a path in front. Lookup must match the whole name
    // and not trim it or strip folders.
    for (const char* name : {"ParasitePages.tee", "SummaryData-csv.xsl", "ErrorCodes-csv.xsl", "NoData-csv.xsl",
                             "TopUrls-htm.xs", "TopUrls-htm.xsl ", "", "../TopUrls-htm.xsl"}) {
        EXPECT_FALSE(library().text(name).has_value()) << name;
        // A new folder for each name, so that a file found in it can only come from this call.
        TempDir dir;
        EXPECT_EQ(library().save_rc_data(name, (dir.path() / "out").c_str()), 0) << name;
        EXPECT_FALSE(fs::exists(dir.path() / "out")) << name;
    }
    // Each of these calls has one bad argument beside a usable one, so the refusal can be put down
    // to that argument alone.
    EXPECT_EQ(library().get_rc_data(nullptr), nullptr);
    EXPECT_EQ(library().save_rc_data(nullptr, "/tmp/x"), 0);
    EXPECT_EQ(library().save_rc_data("TopUrls-htm.xsl", nullptr), 0);
    EXPECT_EQ(library().save_rc_data("TopUrls-htm.xsl", ""), 0);
}

TEST(Lv2ResLibrary, SavedResourceMatchesTheTextByteForByte) {
    TempDir dir;
    for (const char* name : {"TopUrls-csv.xsl", "TopScripts.tee", "Reports-htm.xsl"}) {
        // The test does not create "sub": the first save has to make the missing folder, and the
        // later ones find it there.
        const fs::path out = dir.path() / "sub" / name;
        ASSERT_EQ(library().save_rc_data(name, out.c_str()), 1) << name;
        EXPECT_EQ(platform::read_file(out), library().text(name)) << name;
    }
}

TEST(Lv2ResLibrary, SavingReplacesAnExistingFileAndLeavesNoTemporaryFiles) {
    TempDir dir;
    const fs::path out = dir.path() / "TopUrls.tee";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the save replaces it.
    std::ofstream(out) << "old content that is longer than nothing";
    ASSERT_EQ(library().save_rc_data("TopUrls.tee", out.c_str()), 1);
    EXPECT_EQ(platform::read_file(out), library().text("TopUrls.tee"));
    // Counts the folder's entries: exactly one means that the target is there and no temporary
    // file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Lv2ResLibrary, FailedSaveLeavesNoPartialFileAndKeepsTheOldOne) {
    TempDir dir;
    // The target is a folder: the rename cannot replace it.
    const fs::path target = dir.path() / "taken";
    fs::create_directories(target);
    EXPECT_EQ(library().save_rc_data("TopUrls-htm.xsl", target.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(target));
    // The one entry is the folder "taken" itself. The iterator does not descend, so this checks
    // for leftovers beside the target, not inside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Lv2ResLibrary, FileVersionComesFromTheFileNamedBySetFullPath) {
    // Before any path is set the library answers nothing.
    EXPECT_FALSE(library().version().has_value());

    library().set_full_path(LV2RES_LIBRARY_PATH);
    EXPECT_EQ(library().version(), "2.0.0.16");

    // A copy of the library elsewhere reports its own version block.
    TempDir dir;
    const fs::path copy = dir.path() / "libLv2Res.so";
    fs::copy_file(LV2RES_LIBRARY_PATH, copy);
    library().set_full_path(copy.c_str());
    EXPECT_EQ(library().version(), "2.0.0.16");

    // Files without a version block answer nothing.
    std::ofstream(dir.path() / "plain.txt") << "not a library";
    // Covers a file that is no library, a path that does not exist, and the running test program,
    // which is a genuine executable but carries no version block.
    for (const fs::path& p : {dir.path() / "plain.txt", dir.path() / "missing.so", fs::path("/proc/self/exe")}) {
        library().set_full_path(p.c_str());
        EXPECT_FALSE(library().version().has_value()) << p;
    }
    // A truncated copy of the library is refused, not read past its end.
    const auto bytes = platform::read_file(LV2RES_LIBRARY_PATH);
    ASSERT_TRUE(bytes);
    // The cuts go from the first ten bytes to all but the last hundred, so the reader meets a file
    // that ends early at quite different stages of its parsing. Each round overwrites the same
    // cut.so.
    for (std::size_t cut : {std::size_t{10}, std::size_t{64}, bytes->size() / 2, bytes->size() - 100}) {
        const fs::path cut_path = dir.path() / "cut.so";
        ASSERT_TRUE(platform::write_file_atomic(cut_path, std::string_view(*bytes).substr(0, cut)));
        library().set_full_path(cut_path.c_str());
        EXPECT_FALSE(library().version().has_value()) << cut;
    }
    library().set_full_path(nullptr);  // ignored
    EXPECT_FALSE(library().version().has_value());
    // The path outlives this test in the shared library, while the temporary folder does not, so
    // the path is set back to a file that stays.
    library().set_full_path(LV2RES_LIBRARY_PATH);
}

// --- The lookup table itself, with entries stored back to back and holding NUL bytes. ---------

namespace {
// Eight bytes, by offset: A 0, B 1, NUL 2, C 3, x 4, y 5, z 6, Q 7. Nothing separates the entries,
// so only offset and size tell where one ends.
const unsigned char kBlob[] = {'A', 'B', '\0', 'C', 'x', 'y', 'z', 'Q'};
// Each row is a name, an offset and a size, with the names upper-case and in ascending order.
// BROKEN.TEE would end at 7 + 5 = 12, past the 8 bytes of the blob; THIRD.TEE starts at the same
// offset but ends at 8, exactly at the limit.
const lv2res::ResourceEntry kSorted[] = {
    {"BROKEN.TEE", 7, 5},
    {"FIRST.TEE", 0, 4},
    {"SECOND-HTM.XSL", 4, 3},
    {"THIRD.TEE", 7, 1},
};
}  // namespace

TEST(ResourceTable, EntryBytesEndWhereTheNextEntryBegins) {
    const lv2res::ResourceTable table(kSorted, kBlob, sizeof kBlob);
    const auto second = table.find("second-htm.xsl");
    ASSERT_TRUE(second);
    // Built from pointer and size because no zero byte follows "xyz": the next byte is the Q of
    // THIRD.TEE, which must not be included.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second->data()), second->size()), "xyz");
    EXPECT_EQ(lv2res::resource_text(*second), "xyz");
}

TEST(ResourceTable, TextStopsAtTheFirstNulWhileTheFullSizeKeepsIt) {
    const lv2res::ResourceTable table(kSorted, kBlob, sizeof kBlob);
    const auto first = table.find("First.Tee");
    ASSERT_TRUE(first);
    // The size counts the NUL and the C behind it, while resource_text gives only the two
    // characters before the NUL.
    EXPECT_EQ(first->size(), 4u);
    EXPECT_EQ(lv2res::resource_text(*first), "AB");
}

TEST(ResourceTable, RefusesEntriesOutsideTheBlobAndUnknownNames) {
    const lv2res::ResourceTable table(kSorted, kBlob, sizeof kBlob);
    EXPECT_FALSE(table.find("BROKEN.TEE"));
    // One character short and one too many: neither a prefix of a stored name nor an extension of
    // one may match.
    EXPECT_FALSE(table.find("FIRST.TE"));
    EXPECT_FALSE(table.find("FIRST.TEEE"));
    EXPECT_FALSE(table.find(""));
    EXPECT_TRUE(table.find("third.TEE"));
}
