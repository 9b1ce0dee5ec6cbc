// The bookmarks of a data source: name order, one bookmark per name, and the text form the
// option record keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kt_utf8.h"
#include "model/kt_bookmark.h"
#include "model/kt_fman_opts.h"
#include "test_text.h"

namespace bookmark_test {

std::vector<std::string> names(const KT_BookmarkMan& m) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < m.entries(); ++i) out.push_back(u8(m.at(i).name()));
    return out;
}

TEST(Bookmarks, KeptInCodeUnitOrderOncePerName) {
    KT_BookmarkMan m;
    EXPECT_TRUE(m.add(ku("b"), ku("/b")));
    EXPECT_TRUE(m.add(ku("A"), ku("/A")));
    EXPECT_TRUE(m.add(ku("a"), ku("/a")));
    EXPECT_EQ(names(m), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_FALSE(m.add(ku("a"), ku("/elsewhere"))) << "a name that is present";
    EXPECT_EQ(u8(m.at(1).path()), "/a") << "the old path stays";
    EXPECT_TRUE(m.contains(KT_Bookmark(ku("b"), ku("/any"))));
    EXPECT_FALSE(m.add(ku("  \t"), ku("/x"))) << "a blank name is trimmed to nothing";
    EXPECT_FALSE(m.add(ku("x"), ku(" \r\n")));
    EXPECT_EQ(u8(KT_Bookmark(ku("  Logs\t"), ku(" /var/log\r\n")).path()), "/var/log");
    EXPECT_FALSE(m.at(m.entries()).valid()) << "beyond the list: an empty bookmark";
    EXPECT_FALSE(m.remove(3));
    EXPECT_TRUE(m.remove(0));
    EXPECT_EQ(names(m), (std::vector<std::string>{"a", "b"}));
}

TEST(Bookmarks, TextFormRoundTrip) {
    KT_BookmarkMan m;
    ASSERT_TRUE(m.add(ku("Web"), ku("/htdocs")));
    ASSERT_TRUE(m.add(ku("Logs"), ku("/var/log")));
    EXPECT_EQ(u8(m.as_str()), "Logs\r\n/var/log\r\nWeb\r\n/htdocs");
    KT_BookmarkMan back;
    EXPECT_TRUE(back.init(m.as_str()));
    EXPECT_TRUE(back == m);
    EXPECT_EQ(u8(KT_BookmarkMan().as_str()), "");
    EXPECT_TRUE(back.init(ku("A\n/a\n\n  \nB\r\n/b\n")));
    EXPECT_EQ(names(back), (std::vector<std::string>{"A", "B"})) << "LF, CR LF and blank lines";
}

TEST(Bookmarks, ARefusedTextKeepsWhatCameBeforeIt) {
    KT_BookmarkMan m;
    ASSERT_TRUE(m.add(ku("old"), ku("/old")));
    EXPECT_FALSE(m.init(ku("a\n/a\nb")));
    EXPECT_EQ(m.entries(), 0u) << "an odd number of lines: nothing";
    EXPECT_FALSE(m.init(ku("a\n/a\na\n/other\nc\n/c")));
    EXPECT_EQ(names(m), (std::vector<std::string>{"a"})) << "reading ends at the repeated name";
}

TEST(Bookmarks, CopiesTakeOnlyValidDistinctBookmarks) {
    KT_BookmarkMan m;
    ASSERT_TRUE(m.add(ku("x"), ku("/x")));
    KT_BookmarkMan copy(m);
    EXPECT_TRUE(copy == m);
    KT_BookmarkMan other;
    ASSERT_TRUE(other.add(ku("x"), ku("/y")));
    EXPECT_FALSE(other == m) << "a changed path is a change of the list";
    other = m;
    EXPECT_EQ(u8(other.at(0).path()), "/x");
}

TEST(Bookmarks, TheOptionRecordKeepsThemAsText) {
    KT_FileManStdOpts opts;
    KT_BookmarkMan m;
    ASSERT_TRUE(m.add(ku("Logs"), ku("/var/log")));
    opts.set_bookmarks(m);
    EXPECT_TRUE(opts.bookmarks() == m);
    KT_FileManStdOpts other;
    bool known = false;
    EXPECT_TRUE(other.load(ku("BOOKMARKS"), m.as_str(), known));
    EXPECT_TRUE(known);
    EXPECT_TRUE(other.bookmarks() == m);
}

}  // namespace bookmark_test
