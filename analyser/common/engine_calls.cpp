#include "analyser/common/engine_calls.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/app_dirs.h"

namespace Engine {

EngineCalls& Calls() {
    static EngineCalls calls;
    return calls;
}

std::string TemplateLibraryPath() {
    if (const char* env = std::getenv("LV_LV2RES_PATH"); env != nullptr && *env != '\0') return env;
    const std::filesystem::path folder = platform::program_dir();
    if (folder.empty()) return {};
    std::error_code ec;
    const std::filesystem::path beside = folder / "libLv2Res.so";
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    return (folder.parent_path() / "lib" / "logvane" / "libLv2Res.so").string();
}

}  // namespace Engine
