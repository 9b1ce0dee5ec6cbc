/*
 * Turns visits into counts per referrer and per host or domain, then into sorted report rows. Each
 * count_visit adds one visit to its family's tables, and the InitResults methods build their lists
 * from what the tables hold at that moment, so they belong after the counting. The host family
 * also remembers recent hosts in a memo of pointers into its tables, which is why init_all drops
 * the memo along with them.
 */
#include "reports/origin_reports.h"

#include <algorithm>
#include <cstring>

#include "site_lists.h"
#include "wildcard.h"

namespace lv2::reports {

DomainKeys domain_keys(std::string_view h) {
    if (h.empty() || is_dotted_address(h) || h.find('.') == std::string_view::npos)
        return {h, h, h};
    const std::size_t last = h.rfind('.');
    const std::string_view top = h.substr(last);
    const std::size_t t = h.size() - last - 1;
    const auto dots = std::count(h.begin(), h.end(), '.');
    if (dots == 1) {
        // With a single dot, example.uk gives .uk, example.uk, example.uk, while example.com gives
        // .com, .com, example.com.
        if (h.front() == '.' || t == 2) return {top, h, h};
        return {top, top, h};
    }
    const std::size_t second = h.rfind('.', last - 1);
    if (t == 2) {
        if (dots == 2) return {top, h.substr(second), h};
        const std::size_t third = h.rfind('.', second - 1);
        return {top, h.substr(second), h.substr(third)};
    }
    return {top, top, h.substr(second)};
}

void ReferrerFamily::init_all() {
    table.clear();
    referrer_list.clear();
    originating_list.clear();
    parasite_list.clear();
}

namespace {

// Referrer texts; empty for a missing one.
std::string_view referrer_text(const ReferrerCounts& e) {
    return e.referrer ? e.referrer->text : std::string_view{};
}

}  // namespace

bool ReferrerFamily::referrer_init_results() {
    return referrer_list.build(table.entries(),
                               [](const ReferrerCounts& a, const ReferrerCounts& b) {
                                   if (a.visits != b.visits) return a.visits > b.visits;
                                   return text_less(referrer_text(a), referrer_text(b));
                               });
}

bool ReferrerFamily::originating_init_results() {
    return originating_list.build(table.entries(),
                                  [](const ReferrerCounts& a, const ReferrerCounts& b) {
                                      if (a.originating != b.originating)
                                          return a.originating > b.originating;
                                      return text_less(referrer_text(a), referrer_text(b));
                                  });
}

bool ReferrerFamily::parasite_init_results() {
    // Cleared before the test, so the early return for an empty table leaves no rows from an
    // earlier build.
    parasite_list.clear();
    if (table.empty()) return false;
    parasite_list.build_if(
        table.entries(),
        [](const ReferrerCounts& a, const ReferrerCounts& b) {
            if (a.parasite_hits != b.parasite_hits) return a.parasite_hits > b.parasite_hits;
            if (a.parasite_bytes != b.parasite_bytes) return a.parasite_bytes > b.parasite_bytes;
            return text_less(referrer_text(a), referrer_text(b));
        },
        [](const ReferrerCounts& e) { return e.parasite_hits > 0; });
    // InitResults answers 1 once anything was counted, even when no referrer brought a
    // parasite hit.
    return true;
}

void ReferrerFamily::count_visit(const Visitor& visitor) {
    bool counted_visit = false;
    std::size_t number = 0;
    for (const Hit& hit : visitor.hits) {
        // Skipped hits are numbered too, so originating grows only when the visit's very first hit
        // is itself kept and has an external referrer.
        ++number;
        if (!hit.is_kept || hit.referrer == nullptr || hit.referrer->is_internal) continue;
        ReferrerCounts& e = table.find_or_create(
            hit.referrer,
            [](const ReferrerEntry* r) {
                ReferrerCounts n;
                n.referrer = r;
                return n;
            },
            hit.referrer->referrer_slot);
        ++e.hits;
        // The visit is credited to the first referrer counted: for hits from A, B, A, A gains one
        // visit and two hits, B one hit and no visit.
        if (!counted_visit) {
            ++e.visits;
            counted_visit = true;
        }
        if (number == 1) ++e.originating;
        const std::int32_t type = hit.url ? hit.url->content_type : 0;
        if ((type == LV2_CONTENT_IMAGE || type == LV2_CONTENT_MEDIA_FILE ||
             type == LV2_CONTENT_SUPPORT_FILE) &&
            !hit.referrer->text.empty()) {
            ++e.parasite_hits;
            add_bytes(e.parasite_bytes, hit.bytes);
        }
    }
}

void HostFamily::init_all() {
    for (auto& t : tables) t.clear();
    host_list.clear();
    domain_list.clear();
    memo_ = {};
}

std::size_t HostFamily::memo_line(std::string_view host) {
    // The last eight bytes (an address's last two numbers, a name's domain) and the length.
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(host.size(), sizeof tail);
    std::memcpy(&tail, host.data() + host.size() - n, n);
    tail ^= host.size();
    // The shift leaves nine bits, 0 to 511; the mask then picks the line, which needs
    // kHostMemoLines to be a power of two.
    return static_cast<std::size_t>((tail * std::uint64_t{0x9E3779B97F4A7C15}) >> 55) &
           (kHostMemoLines - 1);
}

void HostFamily::count_visit(const Visitor& visitor) {
    if (visitor.ip_or_host.empty()) return;
    const std::string_view host =
        visitor.has_dns_name ? std::string_view(visitor.dns_name) : visitor.ip_or_host;
    if (memo_.empty()) memo_.resize(kHostMemoLines);
    HostMemo& memo = memo_[memo_line(host)];
    // Different hosts can fall on the same line; the newcomer takes it over, and the nulled
    // entries force a fresh table lookup per enabled report.
    if (!memo.used || memo.host != host) {
        memo.host.assign(host);
        memo.entries = {};
        memo.used = true;
    }
    // The domain keys are split only when an entry is to be found in the tables.
    std::array<std::string_view, kHostReports> key_of{};
    bool split = false;
    for (std::size_t i = 0; i < kHostReports; ++i) {
        // Here i is report offset, table index and key index at once, so the report ids must stay
        // consecutive and in the order of key_of.
        if (!slots_.enabled(LV2_REPORT_VISITOR_DNS_NAMES + static_cast<std::int32_t>(i))) continue;
        HostEntry* e = memo.entries[i];
        if (e == nullptr) {
            if (!split) {
                const DomainKeys keys = domain_keys(host);
                key_of = {host, keys.top, keys.primary, keys.secondary};
                split = true;
            }
            const absl::string_view key(key_of[i].data(), key_of[i].size());
            e = &tables[i].find_or_create_as(key, [&](const std::string& k) {
                HostEntry n;
                n.key = k;
                // Only the visit that creates the entry sets its address; later visits under the
                // same name from elsewhere leave it alone.
                if (i == 0 && is_dotted_address(visitor.ip_or_host)) {
                    n.address.assign(visitor.ip_or_host);
                    n.has_address = true;
                }
                return n;
            });
            // Later visits reuse this pointer, so the tables must not move entries as they grow.
            memo.entries[i] = e;
        }
        ++e->visits;
        e->hits += visitor.kept_hit_count;
    }
}

bool HostFamily::domain_init_results(std::int32_t index) {
    // The names report fills host_list instead, so its index is refused as well; the check also
    // keeps the table index in init_results within bounds.
    if (index < LV2_REPORT_TOP_LEVEL_DOMAINS || index > LV2_REPORT_SECONDARY_DOMAINS) {
        domain_list.clear();
        return false;
    }
    return init_results(index, domain_list);
}

bool HostFamily::init_results(std::int32_t index, HostList& out) {
    out.clear();
    auto& t = tables[static_cast<std::size_t>(index - LV2_REPORT_VISITOR_DNS_NAMES)];
    return out.build(t.entries(), [](const HostEntry& a, const HostEntry& b) {
        if (a.visits != b.visits) return a.visits > b.visits;
        if (a.hits != b.hits) return a.hits > b.hits;
        return text_less(a.key, b.key);
    });
}

}  // namespace lv2::reports
