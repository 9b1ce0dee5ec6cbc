#include "reports/report_threads.h"

#include <pthread.h>

#include <utility>

namespace lv2::reports {

ReportThreads::ReportThreads(int lanes, std::function<void(int, const Visitor&)> count)
    : count_(std::move(count)) {
    threads_.reserve(static_cast<std::size_t>(lanes));
    for (int lane = 0; lane < lanes; ++lane) threads_.emplace_back([this, lane] { run_lane(lane); });
}

ReportThreads::~ReportThreads() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    lanes_wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::unique_ptr<ReportThreads::Batch> ReportThreads::fresh_batch() {
    std::unique_ptr<Batch> b;
    {
        std::lock_guard lock(mutex_);
        if (!done_.empty()) {
            b = std::move(done_.back());
            done_.pop_back();
        }
    }
    if (!b) {
        b = std::make_unique<Batch>();
        b->visits.reserve(kBatchVisits);
        b->owners.reserve(kBatchVisits);
        return b;
    }
    give_back(*b);
    return b;
}

void ReportThreads::give_back(Batch& batch) {
    for (std::size_t i = 0; i < batch.used; ++i) {
        HitPool*& owner = batch.owners[i];
        batch.visits[i].hits.clear(owner != nullptr ? *owner : batch.pool);
        owner = nullptr;
    }
    batch.used = 0;
    batch.hits = 0;
}

Visitor& ReportThreads::next_copy() {
    if (!filling_) filling_ = fresh_batch();
    busy_ = true;
    Batch& b = *filling_;
    // The copies to be filled next were last read on the report threads: their memory is asked
    // for ahead, so those misses overlap with this copy.
    constexpr std::size_t kAhead = 4;
    if (b.used + 2 * kAhead < b.visits.size()) __builtin_prefetch(&b.visits[b.used + 2 * kAhead], 1);
    if (b.used < b.visits.size()) {
        ++b.used;
        return b.visits[b.used - 1];
    }
    b.owners.push_back(nullptr);
    ++b.used;
    return b.visits.emplace_back();
}

Visitor& ReportThreads::copy(const Visitor& visitor) {
    Visitor& to = next_copy();
    copy_visit(visitor, to, filling_->pool);
    filling_->hits += visitor.hits.size();
    return to;
}

Visitor& ReportThreads::take(Visitor& visitor, HitPool& pool) {
    Visitor& to = next_copy();
    copy_visit_fields(visitor, to);
    filling_->hits += visitor.hits.size();
    to.hits.adopt(visitor.hits);
    filling_->owners[filling_->used - 1] = &pool;
    return to;
}

void ReportThreads::handed() {
    if (filling_->used >= kBatchVisits || filling_->hits >= kBatchHits) publish();
}

void ReportThreads::publish() {
    {
        std::unique_lock lock(mutex_);
        caller_wake_.wait(lock, [this] { return in_flight_.size() < kBatchesInFlight; });
        filling_->pending = lanes();
        in_flight_.push_back(std::move(filling_));
    }
    lanes_wake_.notify_all();
    rethrow_failure();
}

void ReportThreads::drain() {
    if (!busy_) return;
    if (filling_ && filling_->used != 0) publish();
    {
        std::unique_lock lock(mutex_);
        caller_wake_.wait(lock, [this] { return in_flight_.empty(); });
        // Every batch is counted: the hits taken from the visits go back to their pool now,
        // which may go away before the batches are filled again.
        for (const std::unique_ptr<Batch>& b : done_) give_back(*b);
    }
    busy_ = false;
    rethrow_failure();
}

void ReportThreads::rethrow_failure() {
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

void ReportThreads::run_lane(int lane) {
    pthread_setname_np(pthread_self(), "lv2-report");
    std::uint64_t next = 0;  // the serial of the next batch this lane counts
    bool failed = false;     // its families threw: they count nothing more
    std::unique_lock lock(mutex_);
    for (;;) {
        lanes_wake_.wait(lock, [&] { return stop_ || next < first_serial_ + in_flight_.size(); });
        if (stop_) return;
        Batch& batch = *in_flight_[static_cast<std::size_t>(next - first_serial_)];
        lock.unlock();
        if (!failed) {
            try {
                for (std::size_t i = 0; i < batch.used; ++i) count_(lane, batch.visits[i]);
            } catch (...) {
                failed = true;
                std::lock_guard failing(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
        }
        lock.lock();
        ++next;
        if (--batch.pending == 0) {
            // Lanes count in order, so the last batch every lane is done with is the oldest.
            done_.push_back(std::move(in_flight_.front()));
            in_flight_.pop_front();
            ++first_serial_;
            caller_wake_.notify_one();
        }
    }
}

}  // namespace lv2::reports
