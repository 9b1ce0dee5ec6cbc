/*
 * Builds the visitors, URLs and referrers that a generated log draws on, and picks ranks so that
 * low indexes come up most often. make_world runs one random stream through the visitors, then the
 * URLs, then the referrers, so an added or removed draw changes what comes after it. Positions in
 * the returned lists matter as well: a visitor stores its agent as an index, and a rank drawn from
 * a Zipf serves as one.
 */
#include "log_model.h"

#include <algorithm>
#include <cmath>

namespace loggen {

// Stores running sums of the weights divided by their total, so entry i is the chance of drawing a
// rank up to i. For n = 3 and s = 1 the sums 1, 1.5 and 1.83 become about 0.55, 0.82 and 1.
Zipf::Zipf(std::size_t n, double s) {
    cdf_.resize(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += 1.0 / std::pow(static_cast<double>(i + 1), s);
        cdf_[i] = sum;
    }
    for (double& c : cdf_) c /= sum;
}

std::size_t Zipf::draw(Random& r) const {
    double u = r.unit();
    // Binary search for the first entry not below u: with 0.55, 0.82 and 1, u = 0.6 gives rank 1.
    // The table needs at least one entry, as the fallback is its last rank.
    auto it = std::lower_bound(cdf_.begin(), cdf_.end(), u);
    return it == cdf_.end() ? cdf_.size() - 1 : static_cast<std::size_t>(it - cdf_.begin());
}

namespace {

// The order sets the popularity: make_world draws agents by Zipf rank, so the first is the
// likeliest. Adjacent literals without a comma between them form one agent.
const char* const kAgents[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/119.0.0.0 Safari/537.36 Edg/119.0.2151.97",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.1 Safari/605.1.15",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36",
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36",
    "Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.1 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.6099.43 Mobile Safari/537.36",
    "Mozilla/5.0 (Linux; Android 13; SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/119.0.0.0 Mobile Safari/537.36",
    "Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/16.6 Mobile/15E148 Safari/604.1",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)",
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; .NET CLR 2.0.50727)",
    "Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.289 Version/12.02",
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
    "Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)",
    "Wget/1.21.3",
    "curl/7.88.1",
    "Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)",
};

// Lower-case letters only, so the words go into paths and queries without escaping.
const char* const kWords[] = {"blue",   "garden", "river",  "engine", "report", "coffee",
                              "winter", "market", "travel", "guide",  "photo",  "music",
                              "stone",  "paper",  "cloud",  "school", "health", "recipe",
                              "review", "castle", "forest", "bridge", "rocket", "silver"};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string word(Random& r) {
    return kWords[r.below(kWordCount)];
}

Url make_url(Random& r, std::size_t i) {
    std::string section = word(r);
    // One roll picks the kind of URL, and the gap between two thresholds is a kind's share in
    // percent: images take 58 to 79, which is 22 in 100.
    std::uint64_t roll = r.below(100);
    // The index makes each path that carries it unique within the world.
    std::string n = std::to_string(i);
    if (roll < 45)
        return {"/" + section + "/" + word(r) + "-" + n + ".html", 2000 + r.below(40000), true};
    if (roll < 50) return {"/" + section + "/", 3000 + r.below(20000), true};
    if (roll < 58) return {"/" + section + "/item.php?id=" + n, 1500 + r.below(30000), true};
    if (roll < 80)
        return {"/images/" + section + "-" + n + (r.below(2) ? ".jpg" : ".gif"),
                500 + r.below(200000), false};
    if (roll < 86) return {"/css/" + section + "-" + n + ".css", 800 + r.below(20000), false};
    if (roll < 92) return {"/js/" + section + "-" + n + ".js", 800 + r.below(90000), false};
    if (roll < 96)
        return {"/downloads/" + section + "-" + n + ".zip", 100000 + r.below(50000000), false};
    return {"/cgi-bin/" + section + ".cgi?q=" + word(r), 300 + r.below(5000), true};
}

std::string make_referrer(Random& r, std::size_t i) {
    std::string phrase = word(r) + "+" + word(r);
    std::uint64_t roll = r.below(100);
    // Each form below carries the index, so no two referrers of a world are equal.
    std::string n = std::to_string(i);
    if (roll < 45) return "https://www.google.com/search?q=" + phrase + "&start=" + n;
    if (roll < 55) return "https://www.bing.com/search?q=" + phrase + "&first=" + n;
    if (roll < 60) return "https://duckduckgo.com/?q=" + phrase + "&n=" + n;
    if (roll < 65) return "http://search.yahoo.com/search?p=" + phrase + "&b=" + n;
    return "http://www." + word(r) + word(r) + ".example.org/" + word(r) + "/" + n + ".html";
}

}  // namespace

World make_world(std::uint64_t seed, std::size_t visitors, std::size_t urls,
                 std::size_t referrers) {
    // The multiplier is odd, so different seeds give different starting states; seed 0 starts from
    // 17.
    Random r(seed * 0x2545F4914F6CDD1DULL + 17);
    World w;
    for (const char* a : kAgents) w.agents.emplace_back(a);
    Zipf agent_pick(w.agents.size(), 1.1);
    w.visitors.reserve(visitors);
    for (std::size_t i = 0; i < visitors; ++i) {
        // Distinct addresses: i spread over 10.x.y.z and 172.16-31.x.y by a fixed scramble.
        std::uint64_t a = (i * 2654435761ULL + r.below(7)) % 16777216ULL;
        // For i = 1 and a draw of 0, a is 0x3779B1 and the address 10.55.121.177. The 172 form
        // keeps only the top four bits of the second byte, so different values of a can meet
        // there.
        std::string addr = (i % 3 == 0 ? "172." + std::to_string(16 + (a >> 20) % 16)
                                       : "10." + std::to_string((a >> 16) & 255)) +
                           "." + std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
        w.visitors.push_back({addr + "", agent_pick.draw(r)});
    }
    // Addresses must be unique; a rare clash gets the index appended as a host name instead.
    std::vector<std::string> seen;
    seen.reserve(visitors);
    for (auto& v : w.visitors) seen.push_back(v.address);
    std::sort(seen.begin(), seen.end());
    // The sorted copy is left as it was while addresses are replaced, so every member of a clash
    // is renamed, not just the later ones: visitors 5 and 9 with one address become host5 and
    // host9.
    for (std::size_t i = 0; i < w.visitors.size(); ++i) {
        auto range = std::equal_range(seen.begin(), seen.end(), w.visitors[i].address);
        if (range.second - range.first > 1)
            w.visitors[i].address = "host" + std::to_string(i) + ".example.net";
    }
    w.urls.reserve(urls);
    // The home page takes index 0, the likeliest rank of a Zipf over this list; the loop then
    // starts at 1, so the total stays at urls.
    w.urls.push_back({"/", 12000, true});
    for (std::size_t i = 1; i < urls; ++i) w.urls.push_back(make_url(r, i));
    w.referrers.reserve(referrers);
    for (std::size_t i = 0; i < referrers; ++i) w.referrers.push_back(make_referrer(r, i));
    return w;
}

}  // namespace loggen
