#include "analyser/common/engine_calls.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Engine {

EngineCalls& Calls() {
    static EngineCalls calls;
    return calls;
}

namespace {

std::filesystem::path ProgramFolder() {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)))
        .parent_path();
}

}  // namespace

std::string TemplateLibraryPath() {
    if (const char* env = std::getenv("LV_LV2RES_PATH"); env != nullptr && *env != '\0') return env;
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty()) return {};
    std::error_code ec;
    const std::filesystem::path beside = folder / "libLv2Res.so";
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    return (folder.parent_path() / "lib" / "logvane" / "libLv2Res.so").string();
}

}  // namespace Engine
