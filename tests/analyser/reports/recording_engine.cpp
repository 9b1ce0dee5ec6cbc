/*
 * Keeps each engine call as a line such as "Name(a, b)" in call order, and answers it from a
 * prepared list, so tests can check which calls were made and in what order.
 */
#include "tests/analyser/reports/recording_engine.h"

namespace reports_test {

std::vector<std::string> RecordingEngine::CallsTo(std::string_view name) const {
    std::vector<std::string> found;
    // The bracket ends the name, so a longer name that starts alike does not match.
    const std::string prefix = std::string(name) + "(";
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
}

int RecordingEngine::FirstCall(std::string_view name) const {
    const std::string prefix = std::string(name) + "(";
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
}

void RecordingEngine::Record(const EngineCall& call) {
    std::string line = std::string(call.name) + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
        line += (i == 0 ? "" : ", ") + call.arguments[i];
    calls.push_back(line + ")");
}

std::int64_t RecordingEngine::Unbound(const EngineCall& call) {
    Record(call);
    const auto found = answers.find(call.name);
    if (found == answers.end() || found->second.empty()) return 0;
    std::size_t& next = answered_[std::string(call.name)];
    // The last answer repeats: with 5 and 7 prepared, three calls return 5, 7 and 7.
    const std::int64_t answer = found->second[std::min(next, found->second.size() - 1)];
    ++next;
    return answer;
}

}  // namespace reports_test
