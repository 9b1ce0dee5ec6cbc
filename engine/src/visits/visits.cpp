/*
 * Turns each accepted log line into a hit, files it with a visitor and closes visits whose
 * time-out has passed. process_line drives this: build_hit resolves the URL and referrer records,
 * find_visitor picks the visitor, and expire_before closes what the line's time has left behind.
 * close_visit filters and prunes a visit and hands it to the accumulators. Visitor records outlive
 * their visits, and the key index, tracker maps and time-out queue hold plain pointers to them. An
 * indexed visitor's address, agent or track key may change only between unindex_visitor and
 * index_visitor.
 */
#include "visits/visits.h"

#include <algorithm>

#include "counts.h"
#include "text_util.h"

namespace lv2 {

bool Visits::build_hit(const LogLine& line, const VisitOptions& options, const LineHashes& hashed,
                       Hit& hit) {
    std::int32_t by_method = SiteLists::method_type(line.method, options.classify_options);
    UrlEntry* url = hashed.url_entry;
    bool known_url = true;
    if (url == nullptr) {
        url = urls_.find(HashedText(line.url, hashed.url));
        known_url = url != nullptr;
        if (url == nullptr) {
            url = urls_.create(line.url);
            url->url_type = site_.url_type(line.url, options.classify_options);
        }
        if (hints_) hints_->urls.offer(hashed.url, url);
    }
    // An empty URL counts as other; otherwise a non-zero type from the method wins over the URL's
    // own. With by_method 0 and url_type 3 the hit gets 3.
    std::int32_t type =
        line.url.empty() ? LV2_CONTENT_OTHER : (by_method != 0 ? by_method : url->url_type);
    // Leaving before the tracker values are taken means the caller has nothing to hand back.
    if (type == LV2_CONTENT_IGNORED) {
        ++stats_.skipped[LV2_SKIP_IGNORED];
        return false;
    }
    // The first non-zero type sticks: later hits of this URL leave content_type alone even if
    // their method gives another. A URL created just now is in no closed visit, so it needs no
    // settling.
    if (url->content_type == 0 && type != 0) {
        // Closed visits may still be counted elsewhere with this URL's type unset: they are
        // counted first, as they would have been before this hit.
        if (known_url)
            for (VisitAccumulator* acc : accumulators_) acc->settle();
        url->content_type = type;
    }

    ReferrerEntry* ref = hashed.referrer_entry;
    if (ref == nullptr) {
        ref = referrers_.find(HashedText(line.referrer, hashed.referrer));
        if (ref == nullptr) {
            ref = referrers_.create(line.referrer);
            ref->is_internal =
                referrer_is_internal(line.referrer, options.site_domain, options.internal_prefix);
        }
        if (hints_) hints_->referrers.offer(hashed.referrer, ref);
    }
    hit.url = url;
    hit.referrer = ref;
    hit.time = line.time;
    hit.status = line.status;
    hit.method = static_cast<std::int16_t>(line.method);
    hit.bytes = line.bytes;
    // Status 301 is a success, served and a redirect; 404 is none of these; 503 is only served.
    hit.is_success = line.status >= 200 && line.status <= 399;
    hit.is_served = hit.is_success || (line.status >= 500 && line.status <= 599);
    hit.is_redirect = line.status == 301 || line.status == 302;
    hit.is_kept = true;
    if (!line.user_name.empty()) hit.user_name = user_names_.intern(line.user_name).data();
    if (options.query_split && !line.query.empty())
        hit.query_text = queries_.intern(line.query).data();

    if (!site_.trackers.empty() && !line.cookie.empty()) {
        hit.trackers = take_trackers();
        hit.trackers->cookie = cookies_.intern(line.cookie);
        for (const NameValuePair& pair : cookie_pairs(line.cookie)) {
            for (const TrackerDefinition& def : site_.trackers) {
                // With has_equals the names must be equal; without it the definition is a prefix,
                // so SESS fits SESSAB12. The first definition that fits takes the pair, so their
                // order matters.
                bool fits = def.has_equals ? pair.name() == def.name
                                           : pair.name().substr(0, def.name.size()) == def.name;
                if (!fits) continue;
                // Registered and looked up exactly as the cookie gave it (name upper-cased).
                (def.kind == LV2_TRACKER_USER ? hit.trackers->user : hit.trackers->other).push_back(pair.text);
                break;
            }
        }
    }
    return true;
}

// A deque that grows at its end leaves its elements in place, so the pointers held by hits stay
// valid.
TrackerValues* Visits::take_trackers() {
    if (!free_trackers_.empty()) {
        TrackerValues* t = free_trackers_.back();
        free_trackers_.pop_back();
        return t;
    }
    return &tracker_store_.emplace_back();
}

void Visits::give_trackers(TrackerValues* t) {
    if (t == nullptr) return;
    t->cookie = {};
    t->user.clear();
    t->other.clear();
    free_trackers_.push_back(t);
}

// Tracker values serve to find visitors while hits are filed; a closing visit no longer needs them.
void Visits::release_trackers(Visitor& v) {
    if (site_.trackers.empty()) return;
    for (Hit& h : v.hits) {
        give_trackers(h.trackers);
        // close_visit can call this twice for a visit; a pointer left here would enter the free
        // list twice and later be shared by two hits.
        h.trackers = nullptr;
    }
}

// User values are tried before the others, and the first one registered wins even if the address
// or agent has changed since.
Visitor* Visits::find_visitor(const Hit& hit, const HashedKey& key) {
    if (hit.trackers) {
        for (const std::string& value : hit.trackers->user) {
            auto it = user_trackers_.find(value);
            if (it != user_trackers_.end()) return it->second;
        }
        for (const std::string& value : hit.trackers->other) {
            auto it = other_trackers_.find(value);
            if (it != other_trackers_.end()) return it->second;
        }
    }
    auto it = by_key_.find(key);
    return it == by_key_.end() ? nullptr : *it;
}

// The record keeps views of both texts, so they must be the run's copies and not the line's. They
// are set before index_visitor, which hashes them.
Visitor* Visits::create_visitor(std::string_view ip, std::string_view agent, std::int64_t time,
                                const VisitOptions& options) {
    Visitor& v = visitors_.emplace_back();
    v.counted_day = &counted_days_.emplace_back(v.last_counted_day);
    v.ip_or_host = ip;
    v.user_agent.text = agent;
    v.state = kVisitorActive;
    v.first_hit_time = v.last_hit_time = time;
    v.timeout_time = time + options.timeout_seconds;
    v.visit_number = next_visit_number_++;
    index_visitor(v);
    ++stats_.visitors;
    return &v;
}

// Reopens a closed visitor. Its address or agent can differ when a tracker value found it; the old
// key then leaves the index first, because the index hashes these fields in place.
void Visits::start_visit(Visitor& v, std::string_view ip, std::string_view agent, std::int64_t time,
                         const VisitOptions& options) {
    if (!same_text(v.ip_or_host, ip) || !same_text(v.user_agent.text, agent)) {
        unindex_visitor(v);
        v.ip_or_host = keep_host(ip);
        v.user_agent.text = keep_agent(agent);
        v.user_agent.classified = nullptr;
        index_visitor(v);
    }
    v.user_agent.category = 0;
    v.user_agent.brand = 0;
    v.state = kVisitorActive;
    v.first_hit_time = v.last_hit_time = time;
    v.timeout_time = time + options.timeout_seconds;
    v.visit_number = next_visit_number_++;
    v.is_spam = false;
    v.is_reported = false;
}

// insert changes nothing when an equal key is present, so another visitor found there is erased
// first. It stays in visitors_ but is no longer found by that key.
void Visits::index_visitor(Visitor& v) {
    auto [it, inserted] = by_key_.insert(&v);
    if (inserted || *it == &v) return;
    by_key_.erase(it);
    by_key_.insert(&v);
}

// Another visitor may have taken over this key, hence the pointer test. Call this before changing
// a key field, or the lookup misses the old entry.
void Visits::unindex_visitor(Visitor& v) {
    auto it = by_key_.find(key_of(v));
    if (it != by_key_.end() && *it == &v) by_key_.erase(it);
}

// With a time-out of 1800, a hit at 0 files an entry at 1800; a hit at 600 moves timeout_time to
// 2400 and files nothing. An out-of-order hit that brings the time-out forward files a new entry,
// and the raised generation makes the old one stale.
void Visits::index_timeout(Visitor& v) {
    if (v.timeout_time >= v.indexed_time)
        return;  // the earlier entry re-files it when it falls due
    ++v.index_generation;
    v.indexed_time = v.timeout_time;
    timeouts_.push({v.timeout_time, v.index_generation, &v});
}

// try_emplace leaves a value with the visitor that had it first. Only when each carried value was
// new does the visitor get its own track key: with two values, one already known, registered is 1,
// carried is 2 and the key stays.
void Visits::bind_trackers(Visitor& v, const Hit& hit) {
    if (!hit.trackers) return;
    std::size_t carried = hit.trackers->user.size() + hit.trackers->other.size();
    if (carried == 0) return;
    std::size_t registered = 0;
    for (const std::string& value : hit.trackers->user)
        registered += user_trackers_.try_emplace(value, &v).second ? 1u : 0u;
    for (const std::string& value : hit.trackers->other)
        registered += other_trackers_.try_emplace(value, &v).second ? 1u : 0u;
    if (registered != carried) return;
    unindex_visitor(v);
    v.track_key = ++last_track_key_;
    index_visitor(v);
}

std::string_view Visits::keep_text(InternTable<PooledText>& table, RecordHints<PooledText>* hints,
                                   std::string_view text) {
    const HashedText key(text);
    PooledText* kept = table.find(key);
    if (kept == nullptr) kept = table.create(text);
    if (hints != nullptr) hints->offer(key.hash, kept);
    return kept->text;
}

const LookupHints* Visits::lookup_hints() {
    if (!hints_) hints_ = std::make_unique<LookupHints>();
    return hints_.get();
}

LineHashes Visits::hash_line(const LogLine& line) {
    // Track key 0 must match visitor_key in process_line: the index takes this hash as it is, and
    // another would miss known visitors.
    return {.url = TextHash{}(line.url),
            .referrer = TextHash{}(line.referrer),
            .visitor = KeyHash{}(Key{line.ip_or_host, line.user_agent, 0})};
}

void Visits::process_line(const LogLine& line, const VisitOptions& options,
                          const LineHashes* hashes) {
    // The three lookups of a line are independent: their keys are hashed first and the index
    // slots requested together, so their cache misses overlap instead of following each other.
    const LineHashes hashed = hashes != nullptr ? *hashes : hash_line(line);
    // Track key 0 does not match a visitor re-keyed by bind_trackers, whose keys start at 2;
    // tracker values lead to that one.
    const Key visitor_key{line.ip_or_host, line.user_agent, 0};
    const HashedKey visitor_lookup{visitor_key, hashed.visitor};
    if (hashed.url_entry == nullptr) urls_.prefetch(HashedText(line.url, hashed.url));
    if (hashed.referrer_entry == nullptr)
        referrers_.prefetch(HashedText(line.referrer, hashed.referrer));
    by_key_.prefetch(visitor_lookup);

    Hit hit;
    if (!build_hit(line, options, hashed, hit)) return;
    ++stats_.hits;
    ++stats_.hits_by_status[static_cast<std::size_t>(status_slot(line.status))];
    add_bytes(stats_.hit_bytes, hit.bytes);
    // The first hit sets both: 0 is a time like any other (and hits may come before 1970).
    if (stats_.hits == 1 || line.time < stats_.first_time) stats_.first_time = line.time;
    if (stats_.hits == 1 || line.time > stats_.last_time) stats_.last_time = line.time;

    std::string_view ip = line.ip_or_host;
    std::string_view agent = line.user_agent;
    Visitor* v = find_visitor(hit, visitor_lookup);
    if (v == nullptr)
        v = create_visitor(keep_host(ip), keep_agent(agent), line.time, options);

    // The test is strict, as in expire_before: a hit exactly at timeout_time still joins the
    // visit.
    if (v->state == kVisitorActive && !v->hits.empty() && line.time > v->timeout_time)
        close_visit(*v, options);
    if (v->state == kVisitorClosed) start_visit(*v, ip, agent, line.time, options);
    // Must follow start_visit, which clears is_spam. One such referrer marks the whole visit.
    if (options.spam_check && hooks_.is_spam_referrer(hit.referrer->text)) v->is_spam = true;

    Hit& filed = v->hits.push_back(hit, pool_);
    if (++stats_.hits_held > stats_.hits_held_peak) stats_.hits_held_peak = stats_.hits_held;
    // An older line arriving late moves both times back; index_timeout copes with the earlier
    // time-out.
    v->last_hit_time = line.time;
    v->timeout_time = line.time + options.timeout_seconds;
    v->state = kVisitorActive;
    index_timeout(*v);
    if (!site_.trackers.empty()) bind_trackers(*v, filed);
    expire_before(line.time, options);
}

bool Visits::key_less(const Visitor* a, const Visitor* b) {
    if (int c = a->ip_or_host.compare(b->ip_or_host); c != 0) return c < 0;
    if (int c = a->user_agent.text.compare(b->user_agent.text); c != 0) return c < 0;
    return a->track_key < b->track_key;
}

// Entries come out by time but visits close in key order, so they are collected first. For a line
// at 2000, an entry at 1800 closes its visit if timeout_time is still 1800; if a hit moved that to
// 2400, it is filed again at 2400, beyond this loop's reach.
void Visits::expire_before(std::int64_t time, const VisitOptions& options) {
    expiring_.clear();
    while (!timeouts_.empty() && timeouts_.top().time < time) {
        IndexEntry e = timeouts_.top();
        timeouts_.pop();
        Visitor& v = *e.visitor;
        if (e.generation != v.index_generation || v.state != kVisitorActive || v.hits.empty())
            continue;
        if (v.timeout_time < time) {
            expiring_.push_back(&v);
            v.indexed_time = INT64_MAX;
            ++v.index_generation;
        } else {
            ++v.index_generation;
            v.indexed_time = v.timeout_time;
            timeouts_.push({v.timeout_time, v.index_generation, &v});
        }
    }
    if (expiring_.empty()) return;
    std::sort(expiring_.begin(), expiring_.end(), key_less);
    for (Visitor* v : expiring_) close_visit(*v, options);
}

// Mode 3 removes each kept redirect; mode 1 only one followed closely by a kept hit with the same
// referrer text. With limits of 3 hits and 10 seconds, a redirect at 100 goes if such a hit comes
// at 110, but stays if it comes at 111 or is the fourth one after it.
std::int32_t Visits::prune_redirects(Visitor& v, const VisitOptions& options, HitPool& pool) {
    if (options.redirect_mode != 1 && options.redirect_mode != 3) return 0;
    // Most visits hold no redirect: a plain read of the hits tells, and nothing moves.
    bool any_redirect = false;
    for (const Hit& h : v.hits) {
        if (h.is_kept && h.is_redirect) {
            any_redirect = true;
            break;
        }
    }
    if (!any_redirect) return 0;
    std::int32_t removed = 0;
    std::size_t kept = 0;
    auto write = v.hits.begin();
    // Removing a hit moves the later ones up; the scan ahead only ever looks at hits after the
    // current one, which removals before it do not move relative to it.
    for (auto read = v.hits.begin(); read != v.hits.end(); ++read) {
        const Hit& h = *read;
        bool remove = false;
        if (h.is_kept && h.is_redirect) {
            if (options.redirect_mode == 3) {
                remove = true;
            } else {
                std::int64_t steps = 0;
                auto ahead = read;
                for (++ahead; ahead != v.hits.end(); ++ahead) {
                    if (++steps > options.redirect_hits ||
                        ahead->time > h.time + options.redirect_seconds)
                        break;
                    if (ahead->is_kept && ahead->referrer->text == h.referrer->text) {
                        remove = true;
                        break;
                    }
                }
            }
        }
        if (remove) {
            ++removed;
            continue;
        }
        if (!(write == read)) *write = h;
        ++write;
        // Counts every hit left in the list, including those whose is_kept is false.
        ++kept;
    }
    v.hits.truncate(kept, pool);
    v.kept_hit_count -= removed;
    return removed;
}

// Does nothing for a visitor without hits. A spam visit is not filtered, pruned or counted by the
// accumulators, but its hits are released and visit_count still rises.
void Visits::close_visit(Visitor& v, const VisitOptions& options) {
    if (v.hits.empty()) return;
    ++stats_.visits_closed;
    std::size_t held = v.hits.size();
    if (!(options.spam_check && v.is_spam)) {
        // Every accumulator reads the hits' URL and referrer records; requesting them all now
        // lets their cache misses overlap instead of stalling one by one in the first reader.
        for (const Hit& h : v.hits) {
            __builtin_prefetch(h.url);
            __builtin_prefetch(h.referrer);
        }
        if (options.classify) hooks_.classify_user_agent(v.user_agent);
        if (!v.has_dns_name) hooks_.name_visitor(v);
        hooks_.evaluate_filters(v);
        // Must come before pruning and counting: hits dropped or taken there would carry their
        // tracker pointers away.
        release_trackers(v);
        std::int32_t pruned = prune_redirects(v, options, pool_);
        stats_.redirects_pruned += pruned;
        stats_.hits_held -= pruned;
        // Read before the accumulators run, as the last may take the hits. With 5 hits and 2
        // pruned, hits_held falls by 2 here and 3 below.
        held = v.hits.size();
        if (v.kept_hit_count > 0) {
            v.is_reported = true;
            // The last accumulator may take the hits rather than copy them.
            for (std::size_t i = 0; i + 1 < accumulators_.size(); ++i)
                accumulators_[i]->count_visit(v);
            if (!accumulators_.empty()) accumulators_.back()->count_closing_visit(v, pool_);
        }
    }
    release_trackers(v);
    stats_.hits_held -= static_cast<std::int64_t>(held);
    v.hits.clear(pool_);
    ++v.visit_count;
    v.is_spam = false;
    v.state = kVisitorClosed;
    // Leaves no live queue entry, so the next visit's first hit files a new one.
    v.indexed_time = INT64_MAX;
    ++v.index_generation;
}

void Visits::expire_all(const VisitOptions& options) {
    std::vector<Visitor*> open;
    for (Visitor& v : visitors_)
        if (v.state == kVisitorActive && !v.hits.empty()) open.push_back(&v);
    // Sorted so that visits close in the same order as in expire_before.
    std::sort(open.begin(), open.end(), key_less);
    for (Visitor* v : open) close_visit(*v, options);
    timeouts_.clear();
}

std::vector<const Visitor*> Visits::active_in_key_order() const {
    std::vector<const Visitor*> out;
    for (const Visitor& v : visitors_)
        if (v.state == kVisitorActive) out.push_back(&v);
    std::sort(out.begin(), out.end(), key_less);
    return out;
}

// Open visits are dropped uncounted, so run expire_all first if they matter. The queue, index and
// tracker maps point into visitors_, and free_trackers_ into tracker_store_, so the pointers go
// before their targets.
void Visits::free_visitors() {
    // Hits handed on to be counted elsewhere come back to the pool before it goes.
    for (VisitAccumulator* acc : accumulators_) acc->settle();
    timeouts_.clear();
    by_key_.clear();
    user_trackers_.clear();
    other_trackers_.clear();
    visitors_.clear();
    counted_days_.clear();
    pool_.release();
    free_trackers_.clear();
    tracker_store_.clear();
    next_visit_number_ = 1;
    last_track_key_ = 1;
}

void Visits::free_tables() {
    // Visitors and hits point into the tables cleared below, so they go first.
    free_visitors();
    // Called only when no lines are parsed ahead: the records offered go with the tables.
    if (hints_) {
        hints_->urls.clear();
        hints_->referrers.clear();
        hints_->hosts.clear();
        hints_->agents.clear();
    }
    urls_.clear();
    referrers_.clear();
    user_names_.clear();
    hosts_.clear();
    agents_.clear();
    cookies_.clear();
    queries_.clear();
}

std::vector<const UrlEntry*> Visits::visit_pages(const Visitor& v, std::int32_t limit) {
    std::vector<const UrlEntry*> pages;
    for (const Hit& h : v.hits) {
        if (!h.is_kept) continue;
        std::int32_t t = h.url->content_type;
        if (t != LV2_CONTENT_PAGE && t != LV2_CONTENT_SCRIPT && t != LV2_CONTENT_DOWNLOAD) continue;
        pages.push_back(h.url);
        // A limit below 1 acts as 1; a URL hit twice is listed twice.
        if (static_cast<std::int32_t>(pages.size()) >= std::max(limit, 1)) break;
    }
    return pages;
}

// Unlike visit_pages, this ignores is_kept; null when the visit has no page hit.
const Hit* Visits::first_page_hit(const Visitor& v) {
    for (const Hit& h : v.hits)
        if (h.url->content_type == LV2_CONTENT_PAGE) return &h;
    return nullptr;
}

const Hit* Visits::last_page_hit(const Visitor& v) {
    const Hit* last = nullptr;
    for (const Hit& h : v.hits)
        if (h.url->content_type == LV2_CONTENT_PAGE) last = &h;
    return last;
}

}  // namespace lv2
