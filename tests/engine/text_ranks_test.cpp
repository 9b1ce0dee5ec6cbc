// URL places by text, which the content and page lists sort by after their counts: the places
// must order as the texts do, equal texts tie, and URLs counted after a list was sorted are
// placed before the next one.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "reports/text_ranks.h"

namespace {

using lv2::UrlEntry;
using lv2::reports::TextRanks;

struct Row {
    const UrlEntry* url = nullptr;
};

struct Urls {
    std::deque<std::string> texts;
    std::deque<UrlEntry> entries;
    std::vector<Row> rows;
    const UrlEntry* add(const std::string& text) {
        texts.push_back(text);
        UrlEntry& e = entries.emplace_back();
        e.text = texts.back();
        rows.push_back({&e});
        return &e;
    }
    auto every_url() {
        return [this](auto&& add_url) {
            for (const Row& r : rows) add_url(r.url);
        };
    }
};

TEST(TextRanks, PlacesFollowTheTextsAndEqualTextsTie) {
    Urls urls;
    const UrlEntry* b = urls.add("/b.htm");
    const UrlEntry* a = urls.add("/a.htm");
    const UrlEntry* a_again = urls.add("/a.htm");  // another record of the same text
    const UrlEntry* empty = urls.add("");
    const UrlEntry* upper = urls.add("/B.htm");  // bytes, not letters: "/B" before "/a"
    urls.rows.push_back({nullptr});
    TextRanks ranks(&UrlEntry::content_text_rank);
    ranks.place(urls.rows, urls.every_url());
    EXPECT_EQ(ranks.of(nullptr), 0u);
    EXPECT_EQ(ranks.of(empty), 0u);
    EXPECT_LT(ranks.of(empty), ranks.of(upper));
    EXPECT_LT(ranks.of(upper), ranks.of(a));
    EXPECT_EQ(ranks.of(a), ranks.of(a_again));
    EXPECT_LT(ranks.of(a), ranks.of(b));
}

TEST(TextRanks, UrlsCountedAfterwardsArePlacedBeforeTheNextList) {
    Urls urls;
    const UrlEntry* m = urls.add("/m.htm");
    const UrlEntry* z = urls.add("/z.htm");
    TextRanks ranks(&UrlEntry::page_text_rank);
    ranks.place(urls.rows, urls.every_url());
    // A list of the same URLs finds them placed: nothing is sorted again.
    int asked = 0;
    ranks.place(urls.rows, [&](auto&&) { ++asked; });
    EXPECT_EQ(asked, 0);
    // A URL between the two, counted since: every URL is placed again, in text order.
    const UrlEntry* n = urls.add("/n.htm");
    ranks.place(std::vector<Row>{{n}}, urls.every_url());
    EXPECT_LT(ranks.of(m), ranks.of(n));
    EXPECT_LT(ranks.of(n), ranks.of(z));
    // The tables emptied: the next list places its URLs afresh.
    ranks.clear();
    ranks.place(urls.rows, [&](auto&&) { ++asked; });
    EXPECT_EQ(asked, 1);
}

TEST(TextRanks, EachFamilyKeepsItsOwnPlaces) {
    // The content and page families place different sets of URLs on the same records.
    Urls urls;
    const UrlEntry* a = urls.add("/a.htm");
    const UrlEntry* c = urls.add("/c.htm");
    TextRanks content(&UrlEntry::content_text_rank);
    TextRanks pages(&UrlEntry::page_text_rank);
    content.place(urls.rows, urls.every_url());
    const UrlEntry* b = urls.add("/b.htm");
    pages.place(std::vector<Row>{{b}, {c}}, [&](auto&& add_url) {
        add_url(b);
        add_url(c);
    });
    EXPECT_LT(pages.of(b), pages.of(c));
    // The page family's placing left the content family's places as they were.
    EXPECT_LT(content.of(a), content.of(c));
    int asked = 0;
    content.place(std::vector<Row>{{a}, {c}}, [&](auto&&) { ++asked; });
    EXPECT_EQ(asked, 0);
}

}  // namespace
