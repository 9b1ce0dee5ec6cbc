/*
 * Forwards the steps of closing a visit, and of opening and ending a run or the application, to
 * the filter list, the DNS and spam caches and the report dispatcher. The functions keep no state
 * of their own.
 */
#include "hooks.h"

#include "classify/user_agent_reports.h"
#include <ctime>

#include "caches/dns_cache.h"
#include "caches/spam_cache.h"
#include "engine.h"
#include "filters/hit_filters.h"
#include "reports/dispatcher.h"
#include "wildcard.h"

namespace lv2::hooks {

void classify_user_agent(UserAgentInfo& agent) {
    classify::ensure_classified(agent);
}

void dns_name_of_visitor(Visitor& visitor) {
    const Engine& engine = Engine::instance();
    caches::dns_cache().name_visitor(visitor, engine.option(kOptResolveDns) != 0,
                                     engine.dns_lifetime_seconds());
}

// With no filters the is_kept flags stay as they came in and are only counted: five hits of which
// two are already dropped give 3. With filters, evaluate_visit overwrites every flag.
void evaluate_filters(Visitor& visitor) {
    const filters::FilterList& list = filters::run_filters();
    if (!list.empty()) {
        list.evaluate_visit(visitor);
        return;
    }
    std::int32_t kept = 0;
    for (const Hit& hit : visitor.hits) kept += hit.is_kept ? 1 : 0;
    visitor.kept_hit_count = kept;
}

bool is_spam_referrer(std::string_view referrer) {
    return caches::spam_cache().is_spam(referrer);
}

void filters_open_run() {
    filters::open_run();
}
void filters_close_run() {
    filters::close_run();
}

void dns_init_app() {
    caches::dns_cache().init_app(static_cast<std::int64_t>(std::time(nullptr)));
}
void dns_save_cache() {
    (void)caches::dns_cache().save();
}
void dns_uninit_app() {
    (void)caches::dns_cache().uninit_app();
}
// The answers are forgotten only after the save call has returned, and whatever its result was.
void spam_save_cache() {
    (void)caches::spam_cache().save();
    caches::spam_cache().forget_answers();
}
void reports_init_all() {
    reports::dispatcher().init_all();
}
void reports_uninit_all() {
    reports::dispatcher().uninit_all();
}
// The dispatcher is lent, not handed over: the caller must not delete it.
VisitAccumulator* report_dispatcher() {
    return &reports::dispatcher();
}

}  // namespace lv2::hooks
