// DeferredEffects: what work done on one thread for another leaves for that other thread to tell
// the user: the stylesheet problems (StylesheetProblems::Tell) and the files that could not be
// written (RunState::UnwrittenFiles), both kept per thread. The create pass creates reports on
// worker threads, and a report renders its formats on helper threads: each collects what its work
// left and hands it on, in order, to the thread it works for, up to the user-interface thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analyser/reports/run_state.h"
#include "analyser/reports/stylesheet_problems.h"

class DeferredEffects {
public:
    // Runs work on the calling thread and keeps what it told and could not write, instead of
    // leaving it to this thread; answers what work answers.
    template <typename Work>
    auto Collect(Work&& work) {
        const StylesheetProblems::Kept kept_problems(problems_);
        const Unwritten unwritten(unwritten_);
        return std::forward<Work>(work)();
    }

    // Hands everything kept to the calling thread, in order: the problems are told (held by a
    // StylesheetProblems::Kept of this thread, if any), the files added to its list.
    void Replay();

    [[nodiscard]] const std::vector<std::string>& UnwrittenFiles() const { return unwritten_; }
    [[nodiscard]] const std::vector<StylesheetProblems::Problem>& Problems() const {
        return problems_;
    }

private:
    // Moves what the thread's list gains while it lives into `into`.
    class Unwritten {
    public:
        explicit Unwritten(std::vector<std::string>& into)
            : into_(into), before_(RunState::UnwrittenFiles().size()) {}
        ~Unwritten();
        Unwritten(const Unwritten&) = delete;
        Unwritten& operator=(const Unwritten&) = delete;

    private:
        std::vector<std::string>& into_;
        std::size_t before_;
    };

    std::vector<StylesheetProblems::Problem> problems_;
    std::vector<std::string> unwritten_;
};
