#include "reports/origin_reports.h"

#include <algorithm>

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
    referrer_results.clear();
    originating_results.clear();
    parasite_results.clear();
    referrer_totals.reset();
    originating_totals.reset();
    parasite_totals.reset();
}

void ReferrerFamily::count_visit(const Visitor& visitor) {
    bool counted_visit = false;
    std::size_t number = 0;
    for (const Hit& hit : visitor.hits) {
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
        if (!counted_visit) {
            ++e.visits;
            counted_visit = true;
        }
        if (number == 1) ++e.originating;
        const std::int32_t type = hit.url ? hit.url->content_type : 0;
        if ((type == LV2_CONTENT_IMAGE || type == LV2_CONTENT_MEDIA_FILE || type == LV2_CONTENT_SUPPORT_FILE) &&
            !hit.referrer->text.empty()) {
            ++e.parasite_hits;
            e.parasite_bytes += static_cast<std::int64_t>(hit.bytes);
        }
    }
}

void HostFamily::init_all() {
    for (auto& t : tables) t.clear();
    host_results.clear();
    host_totals.reset();
    domain_results.clear();
    domain_totals.reset();
}

void HostFamily::count_visit(const Visitor& visitor) {
    if (visitor.ip_or_host.empty()) return;
    const bool is_address = is_dotted_address(visitor.ip_or_host);
    const std::string_view host =
        visitor.has_dns_name ? std::string_view(visitor.dns_name) : visitor.ip_or_host;
    const DomainKeys keys = domain_keys(host);
    const std::string_view key_of[4] = {host, keys.top, keys.primary, keys.secondary};
    for (std::int32_t i = 0; i < 4; ++i) {
        if (!slots_.enabled(LV2_REPORT_VISITOR_DNS_NAMES + i)) continue;
        HostEntry& e = tables[i].find_or_create(std::string(key_of[i]), [&](const std::string& k) {
            HostEntry n;
            n.key = k;
            if (i == 0 && is_address) {
                n.address.assign(visitor.ip_or_host);
                n.has_address = true;
            }
            return n;
        });
        ++e.visits;
        e.hits += visitor.kept_hit_count;
    }
}

bool HostFamily::init_results(std::int32_t index, SortedResults<HostEntry>& out,
                              RunningTotals<2>& totals) {
    totals.reset();
    out.clear();
    if (index < LV2_REPORT_VISITOR_DNS_NAMES || index > LV2_REPORT_SECONDARY_DOMAINS) return false;
    auto& t = tables[index - LV2_REPORT_VISITOR_DNS_NAMES];
    return out.build(t.entries(), [](const HostEntry& a, const HostEntry& b) {
        if (a.visits != b.visits) return a.visits > b.visits;
        if (a.hits != b.hits) return a.hits > b.hits;
        return text_less(a.key, b.key);
    });
}

}  // namespace lv2::reports
