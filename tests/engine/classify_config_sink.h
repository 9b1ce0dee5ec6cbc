// A configuration sink that fills the engine's C++ tables directly, so the classification tests
// load the shipped UserAgents.XML, OperatingSystems.XML and Search.xml exactly as the driver
// hands them to the engine.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classify/search.h"
#include "classify/user_agents.h"
#include "config_files.h"

namespace lv2::classify::testing {

// Forwards every call to the matching table and keeps no state of its own. It owns none of the
// tables, so they must outlive it.
class TablesSink final : public lv2drive::ConfigSink {
public:
    // A test sets just the tables its loads reach; the Search.xml test, for one, sets only search.
    // A load that reaches a table left null would dereference a null pointer.
    AgentTests* tests = nullptr;
    OsRules* os = nullptr;
    SearchTables* search = nullptr;

    void add_user_agent(std::int32_t category, const std::string& pattern) override {
        tests->add_category_test(category, pattern);
    }
    void add_browser(std::int32_t brand, const std::string& pattern,
                     const std::string& marker) override {
        tests->add_browser_test(brand, pattern, marker);
    }
    void os_init() override { os->init(); }
    void os_add(const std::string& s, const std::string& f, const std::string& d) override {
        os->add(s, f, d);
    }
    void os_init_default() override { os->init_default(); }
    // The number returned is the one add_engine expects as its provider; an empty table hands out
    // 1 first.
    std::int32_t add_provider(const std::string& name, const std::string& home) override {
        return search->add_provider(name, home);
    }
    // The engine travels through the interface as an untyped handle. The two methods below cast it
    // back to SearchEngine, so they may only be given a pointer that came from here.
    void* add_engine(std::int32_t provider, const std::string& name, const std::string& home,
                     std::int32_t method, std::int32_t part, const std::string& prefix) override {
        return search->add_engine(provider, name, home, method, part, prefix.c_str());
    }
    void add_host_name(void* engine, const std::string& host) override {
        (void)search->add_host_name(static_cast<SearchEngine*>(engine), host);
    }
    void add_variable(void* engine, const std::string& variable) override {
        (void)search->add_variable(static_cast<SearchEngine*>(engine), variable);
    }
};

inline std::string config_file(const char* name) {
    return std::string(LV_ENGINE_TEST_DATA) + "/../../data/config/" + name;
}

inline std::string config_table(const char* name) {
    return std::string(LV_ENGINE_TEST_DATA) + "/config/" + name;
}

// The rows of a tab-separated table (comments and empty lines left out), with line numbers.
struct TableRow {
    int line = 0;
    std::vector<std::string> cells;
};

// A file that cannot be opened gives no rows and no error, which is why callers assert a minimum
// row count first.
inline std::vector<TableRow> read_table(const std::string& path) {
    std::vector<TableRow> rows;
    std::ifstream in(path);
    std::string line;
    // Skipped lines are counted too, so the number in a failure message is the one an editor
    // shows.
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        TableRow row{n, {}};
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) row.cells.push_back(cell);
        // getline yields no cell after a final tab: "a\tb\t" is read as two cells, and the empty
        // third one is added here.
        if (!line.empty() && line.back() == '\t') row.cells.emplace_back();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace lv2::classify::testing
