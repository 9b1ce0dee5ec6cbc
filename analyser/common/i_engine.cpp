#include "analyser/common/i_engine.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "analyser/common/services.h"
#include "platform/app_dirs.h"

namespace {

std::string Argument(std::string_view text) {
    return std::string(text);
}
std::string Argument(std::optional<std::string_view> text) {
    return text ? std::string(*text) : std::string("(null)");
}
std::string Argument(SearchEngineHandle handle) {
    return std::to_string(static_cast<std::uintptr_t>(handle));
}
std::string Argument(float number) {
    return std::to_string(number);
}
std::string Argument(std::int32_t number) {
    return std::to_string(number);
}
std::string Argument(std::int64_t number) {
    return std::to_string(number);
}

template <typename... Arguments>
EngineCall Call(std::string_view name, const Arguments&... arguments) {
    return EngineCall{.name = name, .arguments = {Argument(arguments)...}};
}

// What a fallback answers: Unbound's number for a member that answers a number (nonzero for
// true), nothing (0, "", nullopt, an empty record) for the others.
template <typename Result>
Result Answer(std::int64_t number) {
    if constexpr (std::is_same_v<Result, bool>)
        return number != 0;
    else if constexpr (std::is_arithmetic_v<Result> || std::is_enum_v<Result>)
        return static_cast<Result>(number);
    else
        return Result{};
}

IEngine& UnboundEngine() {
    static IEngine engine;
    return engine;
}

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

namespace Engine {

IEngine& Current() {
    IEngine* engine = Services::Current().engine.get();
    return engine != nullptr ? *engine : UnboundEngine();
}

std::string TemplateLibraryPath() {
    return InstalledLibrary("LV_LV2RES_PATH", "libLv2Res.so");
}

std::string EngineLibraryPath() {
    return InstalledLibrary("LV_LV2DLL_PATH", "libLv2Dll.so");
}

}  // namespace Engine

std::int64_t IEngine::Unbound(const EngineCall& /*call*/) {
    return 0;
}

// The fallbacks: every member records its call in Unbound and answers the engine's "nothing".
#define LV_UNUSED_OUT_TM_OUT(name) (void)name;
#define LV_UNUSED_OUT_I32(name)
#define LV_UNUSED_OUT_I64(name)
#define LV_UNUSED_OUT_F32(name)
#define LV_UNUSED_OUT_TIME(name)
#define LV_UNUSED_OUT_TEXT(name)
#define LV_UNUSED_OUT_BYTES(name)
#define LV_UNUSED_OUT_OPT_TEXT(name)
#define LV_UNUSED_OUT_ENGINE(name)
#define LV_UNUSED_OUT(kind, name) LV_UNUSED_OUT_##kind(name)
#define LV_IENGINE_FALLBACK(result, name, ...)                                                   \
    LV_ENGINE_RESULT(result) IEngine::name(LV_ENGINE_PARAMS(__VA_ARGS__)) {                      \
        LV_MAP_SEQ(LV_UNUSED_OUT, __VA_ARGS__)                                                   \
        return Answer<LV_ENGINE_RESULT(result)>(Unbound(Call(#name LV_CALL_ARGS(__VA_ARGS__)))); \
    }
LV2_ANALYSER_EXPORTS(LV_IENGINE_FALLBACK)
#undef LV_IENGINE_FALLBACK
