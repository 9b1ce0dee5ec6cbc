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

namespace {

// A library installed with the program: the path in the environment variable when set, else the
// file in the folder of the running program, else ../lib/logvane/ beside that folder.
std::string InstalledLibrary(const char* environment_variable, const char* file_name) {
    if (const char* env = std::getenv(environment_variable); env != nullptr && *env != '\0')
        return env;
    const std::filesystem::path folder = platform::program_dir();
    if (folder.empty()) return {};
    std::error_code ec;
    const std::filesystem::path beside = folder / file_name;
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    return (folder.parent_path() / "lib" / "logvane" / file_name).string();
}

}  // namespace

std::string TemplateLibraryPath() {
    return InstalledLibrary("LV_LV2RES_PATH", "libLv2Res.so");
}

std::string EngineLibraryPath() {
    return InstalledLibrary("LV_LV2DLL_PATH", "libLv2Dll.so");
}

}  // namespace Engine
