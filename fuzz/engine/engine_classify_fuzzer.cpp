// libFuzzer target of the engine's classifiers of logged texts: the user-agent tests and
// operating-system rules, and the search engines' referrer matcher with every parsing method.
// The first byte picks which part of the input is a pattern from the configuration (hostile
// tables are possible too: the analyser installs files that users may edit).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "classify/search.h"
#include "classify/user_agents.h"

namespace {

using namespace lv2::classify;

std::string_view take_line(std::string_view& rest) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    return line;
}

void fuzz_agents(std::string_view rest) {
    AgentTests tests;
    tests.add_category_test(6, "*bot*");
    tests.add_category_test(3, take_line(rest));
    tests.add_category_test(3, "*mozilla*");
    tests.add_browser_test(2, take_line(rest), take_line(rest));
    tests.add_browser_test(6, "*applewebkit*", "chrome/");
    OsRules os;
    os.init_default();
    os.add(take_line(rest), "F", "D");
    AgentClass c = tests.classify(rest);
    if (c.version.size() > kVersionChars) __builtin_trap();
    (void)os.match(rest);
}

void fuzz_referrer(std::string_view rest) {
    SearchTables t;
    t.add_provider("P", "");
    SearchEngine* q = t.add_engine(1, "Q", "", LV2_SEARCH_BY_QUERY_VARIABLE, 0, "*");
    (void)t.add_host_name(q, take_line(rest));
    (void)t.add_host_name(q, "example.com");
    (void)t.add_variable(q, "q");
    SearchEngine* whole = t.add_engine(1, "W", "", LV2_SEARCH_BY_WHOLE_PATH, 0, "/w/*");
    (void)t.add_host_name(whole, "*");
    SearchEngine* part =
        t.add_engine(1, "P", "", LV2_SEARCH_BY_PATH_PART, 2, std::string(take_line(rest)).c_str());
    (void)t.add_host_name(part, "*.test");
    std::optional<SearchMatch> m = t.match_referrer(rest);
    if (m && (m->engine == nullptr || m->phrase == nullptr)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        fuzz_agents(input);
    } else {
        fuzz_referrer(input);
    }
    return 0;
}
