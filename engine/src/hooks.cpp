#include "hooks.h"

#include "reports/dispatcher.h"
#include "wildcard.h"

namespace lv2::hooks {

void classify_user_agent(UserAgentInfo&) {}

void dns_name_of_visitor(Visitor& visitor) {
    if (visitor.has_dns_name || visitor.ip_or_host.empty()) return;
    if (is_dotted_address(visitor.ip_or_host)) return;
    visitor.dns_name.assign(visitor.ip_or_host);
    visitor.has_dns_name = true;
}

void evaluate_filters(Visitor& visitor) {
    std::int32_t kept = 0;
    for (const Hit& hit : visitor.hits) kept += hit.is_kept ? 1 : 0;
    visitor.kept_hit_count = kept;
}

bool is_spam_referrer(std::string_view) {
    return false;
}

void dns_init_app() {}
void dns_save_cache() {}
void dns_uninit_app() {}
void spam_save_cache() {}
void reports_init_all() {
    reports::dispatcher().init_all();
}
void reports_uninit_all() {
    reports::dispatcher().uninit_all();
}
VisitAccumulator* report_dispatcher() {
    return &reports::dispatcher();
}

}  // namespace lv2::hooks
