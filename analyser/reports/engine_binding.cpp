/*
 * Opens the engine library, sets its time zone and installs it as the program's engine. OpenEngine
 * does the opening for both BindEngine, which puts the result into Services, and OpenAtStartUp,
 * which only returns it. ResDllVersion works through whichever engine is current.
 */
#include "analyser/reports/engine_binding.h"

#include <utility>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/engine/engine_library.h"

namespace EngineBinding {

namespace {

// Answers "" when the library cannot be initialised. Otherwise the version is copied into a string
// of its own before Lv2Res_UnInit, which pairs with the successful Lv2Res_Init.
std::string VersionOf(IEngine& engine, const std::string& library_path) {
    if (!engine.Lv2Res_Init(library_path)) return {};
    std::string version(TextCodec::TrimBlanks(engine.Lv2Res_GetFileVersionBstr()));
    (void)engine.Lv2Res_UnInit();
    return version;
}

}  // namespace

std::shared_ptr<IEngine> OpenEngine(const std::string& path, std::string_view local_zone,
                                    std::string& error) {
    std::shared_ptr<EngineLibrary> library = EngineLibrary::Open(path, error);
    if (!library) return nullptr;
    SetLocalZone(*library, local_zone);
    return library;
}

void SetLocalZone(IEngine& engine, std::string_view local_zone) {
    // An unknown zone leaves the engine on the process's own zone; the dates stay usable.
    if (!local_zone.empty()) (void)engine.Lv2Date_SetLocalZone(local_zone);
}

bool BindEngine(const std::string& path, std::string_view local_zone, std::string& error) {
    std::shared_ptr<IEngine> engine = OpenEngine(path, local_zone, error);
    // Services is touched only after the opening succeeded, so a failure leaves the engine already
    // in place.
    if (!engine) return false;
    Services::Replace(&Services::engine, std::move(engine));
    return true;
}

std::shared_ptr<IEngine> OpenAtStartUp(std::string& error) {
    // The empty zone text makes SetLocalZone skip its call to the engine.
    return OpenEngine(Engine::EngineLibraryPath(), {}, error);
}

void ShowStartUpFailure(const std::string& error) {
    (void)UiHooks::MessageBox(error, MsgButtons::Ok, MsgIcon::Critical);
}

std::string ResDllVersion() {
    return VersionOf(Engine::Current(), Engine::TemplateLibraryPath());
}

}  // namespace EngineBinding
