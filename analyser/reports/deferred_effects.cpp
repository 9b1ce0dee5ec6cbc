/*
 * Moves unwritten file names out of the working thread's list when a collection ends, and later
 * replays them with the kept problems on the receiving thread.
 */
#include "analyser/reports/deferred_effects.h"

#include <iterator>

DeferredEffects::Unwritten::~Unwritten() {
    std::vector<std::string>& list = RunState::UnwrittenFiles();
    // With before_ at 2 and five names listed, the last three move and the first two stay.
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(before_);
    into_.insert(into_.end(), std::make_move_iterator(first), std::make_move_iterator(list.end()));
    list.erase(first, list.end());
}

void DeferredEffects::Replay() {
    for (const StylesheetProblems::Problem& problem : problems_)
        StylesheetProblems::Tell(problem.stylesheet_path, problem.error);
    std::vector<std::string>& list = RunState::UnwrittenFiles();
    list.insert(list.end(), unwritten_.begin(), unwritten_.end());
    // Emptied so that a second Replay does not report the same things twice.
    problems_.clear();
    unwritten_.clear();
}
