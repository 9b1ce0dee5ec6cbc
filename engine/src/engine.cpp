/*
 * Holds the options and the site's lists and takes one run from set-up through reading to
 * teardown. init_run sets defaults and builds a fresh run, process_some_lines turns the options
 * into a context for the reader, expire_all closes the visits still open, and uninit_run takes the
 * run apart. Closed visits go to the report threads, which read the run's records, so the
 * dispatcher is drained before a run is replaced or destroyed and before the reports are handed
 * out. The visits call back into the engine to classify agents, name visitors, apply filters and
 * spot spam referrers.
 */
#include "engine.h"

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <ctime>

#include "counts.h"
#include "reports/report_set.h"

namespace lv2 {

// ---------------------------------------------------------------------------------------------
// RunTotals

void RunTotals::count_visit(const Visitor& visitor) {
    // The visit counts even when none of its hits is kept. Three hits of 100, 200 and 400 bytes,
    // the second not kept, add 1 visit, 2 hits and 500 bytes.
    ++stats_.visits_reported;
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept) continue;
        ++stats_.hits_reported;
        add_bytes(stats_.bytes_reported, hit.bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Engine

Engine& Engine::instance() {
    static Engine engine;
    return engine;
}

// tz and needs are declared ahead of reports_, so both are already built when the report set
// receives them.
Engine::Engine() : reports_(std::make_unique<reports::ReportSet>(tz, needs)) {}

Engine::~Engine() {
    // The report threads read the run's records: they stop before the run goes.
    try {
        // Members die in reverse order, so run_ goes before reports_ and its dispatcher. An
        // exception leaving a destructor would end the program abruptly, hence the catch.
        reports_->dispatcher.drain();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the program is ending
    }
}

reports::ReportSet& Engine::reports() {
    reports_->dispatcher.drain();
    return *reports_;
}

Run& Engine::run() {
    // Created on first use, so a caller that only wants to look must ask has_run() first or it
    // starts a run.
    if (!run_) run_ = std::make_unique<Run>(site, *this, reports_->dispatcher);
    return *run_;
}

void Engine::reset_reader() {
    // A new run state: no log sets, fresh pools and dictionaries (the visits handed to the
    // report threads point into the old one).
    reports_->dispatcher.drain();
    run_ = std::make_unique<Run>(site, *this, reports_->dispatcher);
    tz.capture();
    site.default_pages.clear();
}

// Options not listed here, such as the window, the DNS lifetime and the spam check, keep their
// values from the run before.
void Engine::init_run() {
    options_[LV2_OPT_RESOLVE_DNS] = 0;
    options_[LV2_OPT_JOIN_QUERY] = 0;
    options_[LV2_OPT_SLASH_IS_PAGE] = 1;
    options_[LV2_OPT_IGNORE_OTHER_METHODS] = 0;
    options_[LV2_OPT_IGNORE_HEAD] = 0;
    options_[LV2_OPT_POST_IS_SCRIPT] = 1;
    options_[LV2_OPT_REDIRECT_MODE] = LV2_REDIRECT_BY_REFERRER;
    options_[LV2_OPT_REDIRECT_SECONDS] = 10;
    options_[LV2_OPT_REDIRECT_HITS] = 3;
    options_[LV2_OPT_TRIM_DEFAULT_PAGES] = 1;
    options_[LV2_OPT_VISIT_TIMEOUT] = 1800;
    // The timeout is held twice, here and in its slot, both in seconds. set_option takes it in
    // minutes, so these defaults are written directly.
    visit_timeout_seconds_ = 1800;
    options_[LV2_OPT_THREADS] = default_read_threads();
    needs = RunNeeds{};
    reset_reader();
    reports_->dispatcher.init_all();
    debug_flag = 0;
    dns.init_app(static_cast<std::int64_t>(std::time(nullptr)));
    filters.open_run();
    site.trackers.clear();
}

void Engine::uninit_run() {
    // Must come first: the steps below free the visitors and the run that queued visits point
    // into.
    reports_->dispatcher.drain();
    site.trackers.clear();
    if (run_) run_->visits.free_visitors();
    if (run_) run_->reader.reset();
    site.default_pages.clear();
    reports_->dispatcher.uninit_all();
    needs = RunNeeds{};
    run_.reset();
    filters.close_run();
    (void)dns.save();
    (void)spam.save();
    spam.forget_answers();
    site.file_types.clear();
    site.special_paths.clear();
    site_domain_.clear();
    debug_flag = 0;
    ::malloc_trim(0);
}

void Engine::uninit_program() {
    (void)dns.uninit_app();
}

bool Engine::set_option(std::int32_t id, std::int32_t value) {
    if (!is_option(id)) return false;
    // Each check returns before anything is stored, so a refused value leaves the option as it
    // was.
    switch (id) {
        case LV2_OPT_REDIRECT_MODE:
            if (value < LV2_REDIRECT_BY_REFERRER || value > LV2_REDIRECT_ALL) return false;
            break;
        case LV2_OPT_REDIRECT_SECONDS:
        case LV2_OPT_VISIT_TIMEOUT:
            if (value < 0) return false;
            break;
        case LV2_OPT_REDIRECT_HITS:
            if (value < 1) return false;
            break;
        case LV2_OPT_THREADS:
            if (value < 1 || value > kMaxReadThreads) return false;
            break;
        default:
            break;
    }
    if (id == LV2_OPT_WINDOW_START) {
        // The 32-bit extremes are how a 32-bit caller says "open".
        window_start_ = value == INT32_MIN ? kNoWindowStart : value;
    } else if (id == LV2_OPT_WINDOW_END) {
        window_end_ = value == INT32_MAX ? kNoWindowEnd : value;
    }
    if (id == LV2_OPT_DNS_DAYS) {
        option_slot(id) = value;
        // Widened before multiplying: 30000 days are 2592000000 seconds, more than 32 bits hold.
        dns_lifetime_seconds_ = static_cast<std::int64_t>(value) * 86400;
    } else if (id == LV2_OPT_VISIT_TIMEOUT) {
        // The value comes in minutes and is read back in seconds: 30 is stored as 1800. Only the
        // slot is capped at INT32_MAX; the 64-bit field that visit_options uses keeps the full
        // time.
        visit_timeout_seconds_ = static_cast<std::int64_t>(value) * 60;
        option_slot(id) = static_cast<std::int32_t>(
            visit_timeout_seconds_ > INT32_MAX ? INT32_MAX : visit_timeout_seconds_);
    } else {
        option_slot(id) = value;
    }
    return true;
}

bool Engine::set_option64(std::int32_t id, std::int64_t value) {
    if (id != LV2_OPT_WINDOW_START && id != LV2_OPT_WINDOW_END) {
        if (value < INT32_MIN || value > INT32_MAX) return false;
        return set_option(id, static_cast<std::int32_t>(value));
    }
    // The slot holds the nearest 32-bit value while the window keeps the exact time: 4102444800
    // reads back from the slot as 2147483647. The 32-bit extremes are ordinary times here, and
    // only the 64-bit ones mean open.
    option_slot(id) =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    (id == LV2_OPT_WINDOW_START ? window_start_ : window_end_) = value;
    return true;
}

bool Engine::set_string_option(std::int32_t id, const char* text) {
    // A null text becomes an empty string, which clears the option.
    std::string value = text ? std::string(text) : std::string();
    switch (id) {
        case LV2_TEXT_OPT_SITE_DOMAIN:
            site_domain_ = std::move(value);
            return true;
        case LV2_TEXT_OPT_INTERNAL_PREFIX:
            internal_prefix_ = std::move(value);
            return true;
        case LV2_TEXT_OPT_KEPT:
            kept_text_ = std::move(value);
            return true;
        default:
            return false;
    }
}

ClassifyOptions Engine::classify_options() const {
    return {.slash_is_page = options_[LV2_OPT_SLASH_IS_PAGE] != 0,
            .ignore_other_methods = options_[LV2_OPT_IGNORE_OTHER_METHODS] != 0,
            .ignore_head = options_[LV2_OPT_IGNORE_HEAD] != 0,
            .post_is_script = options_[LV2_OPT_POST_IS_SCRIPT] != 0};
}

VisitOptions Engine::visit_options() const {
    VisitOptions v;
    v.timeout_seconds = visit_timeout_seconds_;
    v.redirect_mode = options_[LV2_OPT_REDIRECT_MODE];
    v.redirect_seconds = options_[LV2_OPT_REDIRECT_SECONDS];
    v.redirect_hits = options_[LV2_OPT_REDIRECT_HITS];
    v.spam_check = options_[LV2_OPT_SPAM_CHECK] != 0;
    v.query_split = needs.query_split;
    v.classify = needs.classify;
    v.classify_options = classify_options();
    v.site_domain = site_domain_;
    v.internal_prefix = internal_prefix_;
    return v;
}

int Engine::process_some_lines(int n) {
    Run& r = run();
    // Options are read afresh on each call, so a change between two calls applies from the next
    // one. ctx points at vopts, which must therefore outlive the read below.
    VisitOptions vopts = visit_options();
    ReaderContext ctx;
    ctx.parse.join_query = options_[LV2_OPT_JOIN_QUERY] != 0;
    ctx.parse.trim_default_pages = options_[LV2_OPT_TRIM_DEFAULT_PAGES] != 0;
    ctx.parse.default_pages = &site.default_pages;
    ctx.parse.default_page_filter = DefaultPageFilter::of(site.default_pages);
    ctx.parse.local_zone = &tz.local_cursor();
    ctx.visit = &vopts;
    ctx.observer = observer;
    ctx.visits = &r.visits;
    ctx.stats = &r.stats;
    ctx.window_start = window_start_;
    ctx.window_end = window_end_;
    r.reader.set_threads(options_[LV2_OPT_THREADS]);
    reports_->dispatcher.start_counting(options_[LV2_OPT_THREADS]);
    const int result = r.reader.process_some_lines(n, ctx);
    reports_->dispatcher.pause_counting();
    return result;
}

void Engine::classify_user_agent(UserAgentInfo& agent) {
    reports_->user_agents.classify(agent);
}

void Engine::name_visitor(Visitor& visitor) {
    dns.name_visitor(visitor, options_[LV2_OPT_RESOLVE_DNS] != 0, dns_lifetime_seconds_);
}

void Engine::evaluate_filters(Visitor& visitor) {
    if (!filters.empty()) {
        filters.evaluate_visit(visitor);
        return;
    }
    // With no filters the hits' own is_kept marks decide: five hits with one not kept give 4.
    std::int32_t kept = 0;
    for (const Hit& hit : visitor.hits) kept += hit.is_kept ? 1 : 0;
    visitor.kept_hit_count = kept;
}

bool Engine::is_spam_referrer(std::string_view referrer) {
    return spam.is_spam(referrer);
}

void Engine::expire_all() {
    if (!run_) return;
    VisitOptions vopts = visit_options();
    reports_->dispatcher.start_counting(options_[LV2_OPT_THREADS]);
    run_->visits.expire_all(vopts);
    // The run's last visits are closed: every report counts them now.
    reports_->dispatcher.drain();
}

}  // namespace lv2
