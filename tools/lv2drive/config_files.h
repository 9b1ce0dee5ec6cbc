// Loading UserAgents.XML, OperatingSystems.XML and Search.xml the way the analyser hands them to
// the engine: every row in document order to a sink (the engine's C exports in the driver, the
// engine's C++ tables in tests). The XML is parsed without DTDs, entities or network access.
#pragma once

#include <cstdint>
#include <string>

namespace lv2drive {

class ConfigSink {
public:
    virtual ~ConfigSink() = default;
    virtual void add_user_agent(std::int32_t category, const std::string& pattern) = 0;
    virtual void add_browser(std::int32_t brand, const std::string& brand_pattern,
                             const std::string& version_marker) = 0;
    virtual void os_init() = 0;
    virtual void os_add(const std::string& substring, const std::string& family,
                        const std::string& detail) = 0;
    virtual void os_init_default() = 0;
    // The provider's engine number (its position), 0 on failure.
    virtual std::int32_t add_provider(const std::string& name, const std::string& home) = 0;
    // An engine handle, nullptr on failure.
    virtual void* add_engine(std::int32_t provider_number, const std::string& name,
                             const std::string& home, std::int32_t method, std::int32_t path_part,
                             const std::string& path_prefix) = 0;
    virtual void add_host_name(void* engine, const std::string& host) = 0;
    virtual void add_variable(void* engine, const std::string& variable) = 0;
};

struct LoadResult {
    bool loaded = false;  // the file could be parsed
    int rows = 0;         // rows handed over
    std::string message;  // why the file was not loaded, or rows that were skipped
};

// UserAgent rows, then Browser rows. A file that cannot be loaded hands over nothing.
LoadResult load_user_agents(const std::string& path, ConfigSink& sink);
// os_init, then the rows; a file that cannot be loaded gives os_init_default instead.
LoadResult load_operating_systems(const std::string& path, ConfigSink& sink);
// Providers in order (the fixed provider "Other", id 1, added when missing), then each engine
// whose provider exists, with its prefix followed by "*", host names and variables.
LoadResult load_search(const std::string& path, ConfigSink& sink);

// A number as the analyser reads it from an attribute: blanks trimmed, the leading numeric part
// rounded to an integer (halves to even), 0 when there is none.
std::int32_t leading_number(const std::string& text);

// The sink that calls the engine's exports (UserAgentTests_Add and the others).
ConfigSink& engine_sink();

}  // namespace lv2drive
