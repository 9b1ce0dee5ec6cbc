#include "engine.h"

#include <malloc.h>

#include <algorithm>
#include <climits>

#include "hooks.h"

namespace lv2 {

// ---------------------------------------------------------------------------------------------
// TimeContexts

ZoneContext TimeContexts::context_of(const Zone& zone) {
    return {zone.has_dst() ? 1 : 0, -zone.standard_offset()};
}

void TimeContexts::capture() {
    if (captured_) return;
    captured_ = true;
    local_ = Zone::load("");
    if (!local_) local_ = Zone::utc();
    local_ctx_ = context_of(*local_);
    local_cursor_.reset(local_);
}

bool TimeContexts::set_local_zone(std::string_view name) {
    capture();
    auto zone = Zone::load(name);
    if (!zone) return false;
    local_ = zone;
    local_ctx_ = context_of(*local_);
    local_cursor_.reset(local_);
    return true;
}

void TimeContexts::use_utc() {
    capture();
    current_ = Zone::utc();
    current_ctx_ = {};
}

void TimeContexts::use_local() {
    capture();
    current_ = local_;
    current_ctx_ = local_ctx_;
}

void TimeContexts::use(std::int32_t daylight, std::int32_t offset_west) {
    capture();
    if (daylight == local_ctx_.daylight && offset_west == local_ctx_.offset_west) {
        current_ = local_;
    } else if (daylight == 0 && offset_west == 0) {
        current_ = Zone::utc();
    } else {
        current_ = Zone::fixed(-offset_west, false);
    }
    current_ctx_ = {daylight, offset_west};
}

void TimeContexts::set_runtime_zone(std::shared_ptr<const Zone> zone) {
    if (!zone) return;
    current_ = std::move(zone);
    current_ctx_ = context_of(*current_);
}

// ---------------------------------------------------------------------------------------------
// RunTotals

void RunTotals::count_visit(const Visitor& visitor) {
    ++stats_.visits_reported;
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept) continue;
        ++stats_.hits_reported;
        stats_.bytes_reported += static_cast<std::int64_t>(hit.bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Engine

Engine& Engine::instance() {
    static Engine engine;
    return engine;
}

Run& Engine::run() {
    if (!run_) run_ = std::make_unique<Run>(site);
    return *run_;
}

void Engine::reset_reader() {
    // A new run state: no log sets, fresh pools and dictionaries.
    run_ = std::make_unique<Run>(site);
    tz.capture();
    site.default_pages.clear();
}

void Engine::init_run() {
    options_[kOptResolveDns] = 0;
    options_[kOptJoinQuery] = 0;
    options_[kOptSlashIsPage] = 1;
    options_[kOptIgnoreOtherMethods] = 0;
    options_[kOptIgnoreHead] = 0;
    options_[kOptPostIsScript] = 1;
    options_[kOptRedirectMode] = 1;
    options_[kOptRedirectSeconds] = 10;
    options_[kOptRedirectHits] = 3;
    options_[kOptTrimDefaultPages] = 1;
    options_[kOptVisitTimeout] = 1800;
    visit_timeout_seconds_ = 1800;
    classify_flag = false;
    query_split_flag = false;
    reset_reader();
    hooks::reports_init_all();
    debug_flag = 0;
    hooks::dns_init_app();
    hooks::filters_open_run();
    site.trackers.clear();
}

void Engine::uninit_run() {
    site.trackers.clear();
    if (run_) run_->visits.free_visitors();
    if (run_) run_->reader.reset();
    site.default_pages.clear();
    hooks::reports_uninit_all();
    classify_flag = false;
    query_split_flag = false;
    run_.reset();
    hooks::filters_close_run();
    hooks::dns_save_cache();
    hooks::spam_save_cache();
    site.file_types.clear();
    site.special_paths.clear();
    site_domain_.clear();
    debug_flag = 0;
    ::malloc_trim(0);
}

void Engine::uninit_program() {
    hooks::dns_uninit_app();
}

bool Engine::set_option(std::int32_t id, std::int32_t value) {
    if (id < 1 || id > 15) return false;
    switch (id) {
        case kOptRedirectMode:
            if (value < 1 || value > 3) return false;
            break;
        case kOptRedirectSeconds:
        case kOptVisitTimeout:
            if (value < 0) return false;
            break;
        case kOptRedirectHits:
            if (value < 1) return false;
            break;
        default:
            break;
    }
    if (id == kOptWindowStart) {
        // The 32-bit extremes are how a 32-bit caller says "open".
        window_start_ = value == INT32_MIN ? kNoWindowStart : value;
    } else if (id == kOptWindowEnd) {
        window_end_ = value == INT32_MAX ? kNoWindowEnd : value;
    }
    if (id == kOptDnsDays) {
        options_[id] = value;
        dns_lifetime_seconds_ = static_cast<std::int64_t>(value) * 86400;
    } else if (id == kOptVisitTimeout) {
        visit_timeout_seconds_ = static_cast<std::int64_t>(value) * 60;
        options_[id] = static_cast<std::int32_t>(
            visit_timeout_seconds_ > INT32_MAX ? INT32_MAX : visit_timeout_seconds_);
    } else {
        options_[id] = value;
    }
    return true;
}

bool Engine::set_option64(std::int32_t id, std::int64_t value) {
    if (id != kOptWindowStart && id != kOptWindowEnd) {
        if (value < INT32_MIN || value > INT32_MAX) return false;
        return set_option(id, static_cast<std::int32_t>(value));
    }
    options_[id] = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    (id == kOptWindowStart ? window_start_ : window_end_) = value;
    return true;
}

bool Engine::set_string_option(std::int32_t id, const char* text) {
    std::string value = text ? std::string(text) : std::string();
    switch (id) {
        case 1:
            site_domain_ = std::move(value);
            return true;
        case 2:
            internal_prefix_ = std::move(value);
            return true;
        case 3:
            kept_text_ = std::move(value);
            return true;
        default:
            return false;
    }
}

ClassifyOptions Engine::classify_options() const {
    return {.slash_is_page = options_[kOptSlashIsPage] != 0,
            .ignore_other_methods = options_[kOptIgnoreOtherMethods] != 0,
            .ignore_head = options_[kOptIgnoreHead] != 0,
            .post_is_script = options_[kOptPostIsScript] != 0};
}

VisitOptions Engine::visit_options() const {
    VisitOptions v;
    v.timeout_seconds = visit_timeout_seconds_;
    v.redirect_mode = options_[kOptRedirectMode];
    v.redirect_seconds = options_[kOptRedirectSeconds];
    v.redirect_hits = options_[kOptRedirectHits];
    v.spam_check = options_[kOptSpamCheck] != 0;
    v.query_split = query_split_flag;
    v.classify = classify_flag;
    v.classify_options = classify_options();
    v.site_domain = site_domain_;
    v.internal_prefix = internal_prefix_;
    return v;
}

int Engine::process_some_lines(int n) {
    Run& r = run();
    VisitOptions vopts = visit_options();
    ReaderContext ctx;
    ctx.parse.join_query = options_[kOptJoinQuery] != 0;
    ctx.parse.trim_default_pages = options_[kOptTrimDefaultPages] != 0;
    ctx.parse.default_pages = &site.default_pages;
    ctx.parse.default_page_filter = DefaultPageFilter::of(site.default_pages);
    ctx.parse.local_zone = &tz.local_cursor();
    ctx.visit = &vopts;
    ctx.observer = observer;
    ctx.visits = &r.visits;
    ctx.stats = &r.stats;
    ctx.window_start = window_start_;
    ctx.window_end = window_end_;
    return r.reader.process_some_lines(n, ctx);
}

void Engine::expire_all() {
    if (!run_) return;
    VisitOptions vopts = visit_options();
    run_->visits.expire_all(vopts);
}

}  // namespace lv2
