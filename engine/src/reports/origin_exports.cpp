// C exports of the referrer, parasite-page, visitor-name and domain reports.
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using namespace lv2::reports;

namespace {

ReferrerFamily& referrers() {
    return lv2::Engine::instance().reports().referrers;
}

HostFamily& hosts() {
    return lv2::Engine::instance().reports().hosts;
}

// Referrer texts: "-" for a missing one.
BSTR referrer_bstr(const ReferrerCounts& e) {
    return text_bstr(e.referrer ? e.referrer->text : std::string_view{}, true);
}

void fill_referrer(Lv2ReferrerRow& r, const ReferrerCounts& e) {
    r.referrer = referrer_bstr(e);
    r.count1 = currency(e.visits);
    r.count2 = currency(e.hits);
}

void referrer_totals(Lv2ReferrerRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.count1 = s[0];
    r.count2 = s[1];
}

void fill_originating(Lv2ReferrerRow& r, const ReferrerCounts& e) {
    r.referrer = referrer_bstr(e);
    r.count1 = currency(e.originating);
}

void originating_totals(Lv2ReferrerRow& r, RunningTotals<1>& totals) {
    r.count1 = totals.to_currency()[0];
}

void fill_parasite(Lv2ParasiteRow& r, const ReferrerCounts& e) {
    r.referrer = referrer_bstr(e);
    r.hits = currency(e.parasite_hits);
    r.bytes = currency(e.parasite_bytes);
}

void parasite_totals(Lv2ParasiteRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.hits = s[0];
    r.bytes = s[1];
}

// Visitor DNS Names: the name, and the address it came from ("-" for the unnamed).
void fill_host(Lv2HostRow& r, const HostEntry& e) {
    r.name = text_bstr(e.key);
    if (e.key == "-") {
        r.address = text_bstr("-");
    } else if (e.has_address) {
        r.address = text_bstr(e.address);
    }
    r.visits = currency(e.visits);
    r.hits = currency(e.hits);
}

// The domain reports: the domain alone.
void fill_domain(Lv2HostRow& r, const HostEntry& e) {
    r.name = text_bstr(e.key);
    r.visits = currency(e.visits);
    r.hits = currency(e.hits);
}

void host_totals(Lv2HostRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.visits = s[0];
    r.hits = s[1];
}

}  // namespace

extern "C" {

// One row per list report of the family: export stem, record, InitResults, the rows, how a row
// and the totals fill the record.
#define ORIGIN_LIST_REPORTS(X)                                                            \
    X(ReportReferrers, Lv2ReferrerRow, referrers().referrer_init_results(),               \
      referrers().referrer_list, fill_referrer, referrer_totals)                          \
    X(ReportOriginatingReferrers, Lv2ReferrerRow, referrers().originating_init_results(), \
      referrers().originating_list, fill_originating, originating_totals)                 \
    X(ReportParasitePages, Lv2ParasiteRow, referrers().parasite_init_results(),           \
      referrers().parasite_list, fill_parasite, parasite_totals)                          \
    X(ReportVisitorDnsNames, Lv2HostRow, hosts().host_init_results(), hosts().host_list,  \
      fill_host, host_totals)
ORIGIN_LIST_REPORTS(LV2_LIST_REPORT_EXPORTS)

// The three domain reports share their exports: InitResults selects one by its index.

LV2_API int32_t ReportsDomains_InitResults(int32_t index) noexcept {
    return init_rows(__func__, [index] { return hosts().domain_init_results(index); });
}

LV2_API Lv2HostRow* ReportsDomains_NextResult(Lv2HostRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return hosts().domain_list.next(); }, fill_domain);
}

LV2_API Lv2HostRow* ReportsDomains_Totals(Lv2HostRow* record) noexcept {
    return totals_row(__func__, record,
                      [](Lv2HostRow& r) { host_totals(r, hosts().domain_list.totals); });
}

}  // extern "C"
