// The referrers the spam import offers: which referrers are bare hosts, which are left out.
#include "analyser/logs/spam_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks how a raw referrer is turned into an offered address, and how reading a referrer file
// reports its progress. Classify trims blanks, lowers the host's case and gives a host without a
// path a closing slash; text that is no address yields an empty Url. ReadReferrersXml calls back
// with percentages while it reads and returns the referrers with a success flag.
TEST(SpamImport, ClassifiesEachReferrer) {
    struct Case {
        const char* raw;
        const char* url;  // "" when not offered
        // A path normally makes a referrer not bare, as with blog.example. The address with a plus
        // sign in its host counts as bare in spite of its path.
        bool bare;
    } const cases[] = {
        {"-", "", false},
        {"  -  ", "", false},
        {"", "", false},
        {"no url at all", "", false},
        {"http://Spam.Example/", "http://spam.example/", true},
        {" http://spam.example/ ", "http://spam.example/", true},
        {"http://spam.example", "http://spam.example/", true},
        {"https://spam.example/?q=1", "https://spam.example/?q=1", false},
        {"http://cheap+pills.example/buy", "http://cheap+pills.example/buy", true},
        {"http://blog.example/post/1", "http://blog.example/post/1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const SpamImport::Referrer referrer = SpamImport::Classify(c.raw, 3);
        EXPECT_EQ(referrer.Url, c.url);
        EXPECT_EQ(referrer.Bare, c.bare);
        // The hit count comes back unchanged, even for a referrer that is not offered.
        EXPECT_EQ(referrer.Hits, 3);
    }
}

TEST(SpamImport, ProgressReachesFiftyAfterTheFirstPassAndAHundredAtTheEnd) {
    const char* dir = std::getenv("LV_TEST_DATA_DIR");
    const std::string path =
        std::string(dir != nullptr ? dir : "tests/data") + "/logs/spam-import/Referrers.xml";
    std::vector<int> seen;
    const SpamImport::ReadResult read =
        SpamImport::ReadReferrersXml(path, [&](int percent) { seen.push_back(percent); });
    ASSERT_TRUE(read.Read) << read.Problem;
    EXPECT_EQ(read.Referrers.size(), 6u);
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 50), seen.end());
    EXPECT_EQ(seen.back(), 100);
    // Equal neighbours pass this check, so a percentage may be repeated but must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
