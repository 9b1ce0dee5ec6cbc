// The configuration sink that hands every row to the engine's C exports.
#include "config_files.h"
#include "lv2dll.h"

namespace lv2drive {
namespace {

// Each override forwards to one export and keeps no state of its own. Strings go over as c_str()
// pointers, which belong to the caller's std::string, and the text ends at the first NUL byte.
class EngineSink final : public ConfigSink {
public:
    void add_user_agent(std::int32_t category, const std::string& pattern) override {
        UserAgentTests_Add(category, pattern.c_str());
    }
    void add_browser(std::int32_t brand, const std::string& brand_pattern,
                     const std::string& version_marker) override {
        BrowserTests_Add(brand, brand_pattern.c_str(), version_marker.c_str());
    }
    void os_init() override { OperatingSystems_Init(); }
    void os_add(const std::string& substring, const std::string& family,
                const std::string& detail) override {
        OperatingSystems_Add(substring.c_str(), family.c_str(), detail.c_str());
    }
    void os_init_default() override { OperatingSystems_InitDefault(); }
    std::int32_t add_provider(const std::string& name, const std::string& home) override {
        // The export's number goes back unchanged, so load_search can compare it with the
        // provider's position.
        return SearchProviders_Add(name.c_str(), home.c_str());
    }
    void* add_engine(std::int32_t provider_number, const std::string& name, const std::string& home,
                     std::int32_t method, std::int32_t path_part,
                     const std::string& path_prefix) override {
        return SearchEngines_Add(provider_number, name.c_str(), home.c_str(), method, path_part,
                                 path_prefix.c_str());
    }
    void add_host_name(void* engine, const std::string& host) override {
        // The cast from void* is unchecked, so the handle must be a non-null one that add_engine
        // of this sink returned.
        SearchEngine_AddHostName(static_cast<Lv2SearchEngineHandle*>(engine), host.c_str());
    }
    void add_variable(void* engine, const std::string& variable) override {
        SearchEngine_AddVariableName(static_cast<Lv2SearchEngineHandle*>(engine), variable.c_str());
    }
};

}  // namespace

// The sink is built on the first call and lives until the program ends; callers get a reference
// and must not delete it.
ConfigSink& engine_sink() {
    static EngineSink sink;
    return sink;
}

}  // namespace lv2drive
