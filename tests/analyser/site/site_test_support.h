// Shared pieces of the site and report tests: a report stand-in and a fresh program state
// (isolated folders, singletons created, no web site open).
#pragma once

#include <string>
#include <utility>

#include "analyser/common/engine_calls.h"
#include "analyser/reports/run_interfaces.h"
#include "analyser/site/globals.h"
#include "tests/analyser/common/test_env.h"

namespace site_test {

class FakeReport : public IReport {
public:
    FakeReport(std::string id, std::string title, bool selected = true)
        : id_(std::move(id)), title_(std::move(title)), selected_(selected) {}
    [[nodiscard]] std::string Title() const override { return title_; }
    [[nodiscard]] std::string Id() const override { return id_; }
    [[nodiscard]] bool Selected() const override { return selected_; }
    void AddParameters(XslParameters& processor, const ClsReportFormat& /*format*/) const override {
        processor.AddParameter("RowsCount", rows_count);
        processor.AddParameter("IncludeChart", 0);
    }
    long rows_count = 25;

private:
    std::string id_;
    std::string title_;
    bool selected_;
};

// Isolated XDG folders; the program's singletons and settings exist; no web site open; the
// engine table is empty. Everything is released again at the end.
class ProgramState {
public:
    ProgramState() {
        Engine::Calls() = EngineCalls{};
        Globals::ReleaseSingletons();
        Globals::ClearCurrentWebsite();
    }
    ~ProgramState() {
        Globals::ReleaseSingletons();
        Engine::Calls() = EngineCalls{};
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
    [[nodiscard]] const common_test::TempDir& dir() const { return home_.dir(); }

private:
    common_test::IsolatedHome home_;
};

}  // namespace site_test
