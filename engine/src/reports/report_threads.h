// Counting reported visits on threads of their own. The caller's thread copies each reported
// visit into a batch; a full batch goes to every report thread ("lane"), and each lane counts
// every batch in order with the families it owns. A batch is used again once every lane is done
// with it, and at most kBatchesInFlight batches are handed on at a time, so memory stays flat
// however long the run.
//
// What a lane reads of a copy never changes after the hand-over: the copy holds the visit's
// fields and hits, and the records they point to (URL and referrer entries, interned texts, the
// cached classification) do not change while batches are in flight (see Visits::settle()).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "visits/records.h"

namespace lv2::reports {

class ReportThreads {
public:
    // Copies of visits in a batch, and their hits in chunks of the batch's pool (a chunk per
    // visit at least, so a batch holds about kBatchVisits x 1 KiB).
    // Batches are large because waking the report threads for one costs tens of microseconds
    // on a virtual machine.
    static constexpr std::size_t kBatchVisits = 1024;
    static constexpr std::size_t kBatchHits = 16384;
    static constexpr std::size_t kBatchesInFlight = 4;

    // count(lane, visitor) counts one visit with the families of that lane, on the lane's thread.
    ReportThreads(int lanes, std::function<void(int, const Visitor&)> count);
    // Stops the threads without counting what is still handed on (drain() first to count it).
    ~ReportThreads();
    ReportThreads(const ReportThreads&) = delete;
    ReportThreads& operator=(const ReportThreads&) = delete;

    // The caller's copy of a visit in the batch being filled; call handed() after preparing it.
    Visitor& copy(const Visitor& visitor);
    // The same for a visit that is closing: its fields are copied and its hits taken, leaving
    // the visitor without hits. Their chunks are `pool`'s; they go back to it, on the caller's
    // thread, when the batch is filled again or at the next drain().
    Visitor& take(Visitor& visitor, HitPool& pool);
    // Hands the batch on when it is full (waits while kBatchesInFlight are being counted).
    void handed();
    // Hands on the batch being filled and waits until every lane has counted every batch; then
    // nothing is being counted until the next copy. Rethrows what a lane's counting threw.
    void drain();
    // Whether anything was copied since the last drain.
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] int lanes() const { return static_cast<int>(threads_.size()); }

private:
    struct Batch {
        // The copies: the first `used`; the others are kept from earlier fillings, to be
        // filled again without being made anew.
        std::vector<Visitor> visits;  // reserved for kBatchVisits: never moves
        // The pool each copy's hits came from: the batch's own (nullptr), or the one of the
        // visits they were taken from.
        std::vector<HitPool*> owners;
        std::size_t used = 0;
        HitPool pool;
        std::size_t hits = 0;
        int pending = 0;  // lanes yet to count it
    };
    void publish();
    void run_lane(int lane);
    std::unique_ptr<Batch> fresh_batch();
    // The copy to fill next in the batch being filled, without hits.
    Visitor& next_copy();
    // Empties the batch's copies, their hits back to the pools they came from.
    static void give_back(Batch& batch);
    void rethrow_failure();

    std::function<void(int, const Visitor&)> count_;
    std::mutex mutex_;
    std::condition_variable lanes_wake_;   // a batch was handed on, or stop
    std::condition_variable caller_wake_;  // a batch was counted by every lane
    std::deque<std::unique_ptr<Batch>> in_flight_;  // oldest first
    std::uint64_t first_serial_ = 0;                // serial of in_flight_.front()
    std::vector<std::unique_ptr<Batch>> done_;      // counted, to fill again
    std::exception_ptr failure_;
    bool stop_ = false;
    // The caller's side, touched on its thread only.
    std::unique_ptr<Batch> filling_;
    bool busy_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lv2::reports
