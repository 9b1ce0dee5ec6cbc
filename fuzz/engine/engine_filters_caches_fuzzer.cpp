// Feeds arbitrary bytes to the engine's readers of texts that come from the analyser: the filter
// text (parsed, then evaluated on a small visit) and the entries of the reverse-DNS and
// referrer-spam caches (added, then written as DnsCache.CSV / SpamCache.CSV text, whose lines
// and columns must stay intact whatever the names held). The first byte picks the reader. Any
// crash, sanitizer report or broken file line is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "caches/dns_cache.h"
#include "caches/spam_cache.h"
#include "filters/hit_filters.h"
#include "visits/records.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Two texts separated by the first NUL byte (the second empty when there is none).
std::pair<std::string, std::string> split_two(std::string_view rest) {
    std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) return {std::string(rest), std::string()};
    return {std::string(rest.substr(0, nul)), std::string(rest.substr(nul + 1))};
}

// Every line of the file text ends in CR LF and holds no other CR or LF.
std::size_t count_lines(const std::string& text) {
    std::size_t lines = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        check(end != std::string::npos);
        std::string_view line(text.data() + pos, end - pos);
        check(line.find('\r') == std::string_view::npos &&
              line.find('\n') == std::string_view::npos);
        ++lines;
        pos = end + 2;
    }
    return lines;
}

void fuzz_filter_text(std::string_view text) {
    lv2::filters::ParseOutcome parsed = lv2::filters::parse_filter_text(text);
    if (parsed.error != lv2::filters::ParseError::kOk) {
        check(parsed.filter.tests.empty());
        return;
    }
    for (const lv2::filters::FilterTest& t : parsed.filter.tests)
        check(t.kind >= 2 && t.kind <= 21 && t.kind != 10 && t.kind != 12 &&
              (t.kind < 15 || t.kind > 17));
    lv2::filters::FilterList list;
    list.add(parsed.filter);
    list.add(std::move(parsed.filter));

    static const lv2::UrlEntry urls[] = {{"/index.htm", 2, 0}, {"/a.gif", 3, 0}, {"/b.asp", 5, 0}};
    static const lv2::ReferrerEntry refs[] = {{"-", false}, {"http://example.org/x", false}};
    lv2::HitPool pool;
    lv2::Visitor v;
    v.ip_or_host = "10.0.0.1";
    v.dns_name = "host.example.org";
    v.has_dns_name = true;
    v.user_agent.text = "Mozilla/5.0";
    v.user_agent.category = 3;
    v.user_agent.brand = 2;
    for (int i = 0; i < 4; ++i) {
        lv2::Hit h;
        h.url = &urls[i % 3];
        h.referrer = &refs[i % 2];
        h.status = i == 3 ? 404 : 200;
        h.user_name = i == 1 ? "bob" : nullptr;
        h.query_text = i == 2 ? "id=7&x&y=%41+b" : nullptr;
        v.hits.push_back(h, pool);
    }
    list.evaluate_visit(v);
    check(v.kept_hit_count >= 0 && v.kept_hit_count <= 4);
    v.hits.clear(pool);
}

void fuzz_dns(std::string_view rest) {
    auto [address, host] = split_two(rest);
    lv2::caches::DnsCache cache;
    cache.init_app(1000);
    cache.add(address, host, 2000, 0, 86400);
    cache.add("10.0.0.1", host, 2000, 0, 86400);
    cache.add("10.0.0.2", address, 1, 0, 86400);
    (void)cache.check(address.c_str());
    std::string text = cache.file_text();
    check(count_lines(text) == 2 + cache.size());
    std::size_t pos = text.find("\r\n", text.find("\r\n") + 2) + 2;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        std::string_view line(text.data() + pos, end - pos);
        std::size_t commas = 0;
        for (char c : line) commas += c == ',' ? 1 : 0;
        check(commas == 2);
        pos = end + 2;
    }
}

void fuzz_spam(std::string_view rest) {
    auto [host, path] = split_two(rest);
    lv2::caches::SpamCache cache;
    cache.init_app();
    cache.set_black_min_ratio(0.5F);
    cache.add(0, 3, 1, host.c_str(), path.c_str());
    cache.add(1, -1, -1, "*example*", path.c_str());
    (void)lv2::caches::parse_referrer(rest);
    (void)cache.is_spam(host);
    (void)cache.match(path);
    std::string text = cache.file_text();
    check(count_lines(text) == 1 + cache.entries().size());
    for (const auto& [key, e] : cache.entries()) check(key.first.find(',') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            fuzz_filter_text(rest);
            break;
        case 1:
            fuzz_dns(rest);
            break;
        default:
            fuzz_spam(rest);
            break;
    }
    return 0;
}
