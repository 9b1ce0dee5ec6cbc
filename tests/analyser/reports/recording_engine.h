// A fake analysis engine for tests: every engine call that reaches it is written down, in order,
// as "Name(arg, arg)", and its numeric answers can be scripted by export name. Subclasses override
// the members whose text or row answers a test needs; those calls are recorded only when the
// override calls Record itself.
//
// Install it with Services::Replace(&Services::engine, ...) (ScopedEngine does it for the length of a scope).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"

namespace reports_test {

class RecordingEngine : public IEngine {
public:
    // The calls so far, oldest first.
    std::vector<std::string> calls;
    // Answers per export name, used in order; the last one repeats. A name without answers
    // answers 0.
    std::map<std::string, std::vector<std::int64_t>, std::less<>> answers;

    // The calls to one export, in order.
    [[nodiscard]] std::vector<std::string> CallsTo(std::string_view name) const;
    // Position of the first call to name in calls; -1 when there is none.
    [[nodiscard]] int FirstCall(std::string_view name) const;
    void Record(const EngineCall& call);

protected:
    std::int64_t Unbound(const EngineCall& call) override;

private:
    std::map<std::string, std::size_t, std::less<>> answered_;
};

// Makes an engine the program's engine and puts the unbound one back afterwards.
class ScopedEngine {
public:
    explicit ScopedEngine(std::shared_ptr<IEngine> engine) {
        Services::Replace(&Services::engine, std::move(engine));
    }
    ~ScopedEngine() { Services::Replace(&Services::engine, nullptr); }
    ScopedEngine(const ScopedEngine&) = delete;
    ScopedEngine& operator=(const ScopedEngine&) = delete;
};

}  // namespace reports_test
