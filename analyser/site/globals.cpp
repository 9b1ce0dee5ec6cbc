/*
 * Keeps the program-wide objects in one static structure that owns them, and hands out plain
 * pointers. A pointer from a getter is valid only until its slot is refilled or reset, so callers
 * should fetch it again and not store it.
 */
#include "analyser/site/globals.h"

#include "analyser/reports/engine_binding.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"

#ifndef LV_EXE_VERSION
#define LV_EXE_VERSION "0.0.0"
#endif

namespace Globals {

std::string ExeVersion;
std::string DllVersion;

namespace {

struct Slots {
    std::unique_ptr<ClsSingletons> singletons;
    std::unique_ptr<ClsSettings> settings;
    std::unique_ptr<ClsWebsite> current_website;
};

Slots& TheSlots() {
    // Built on the first call, so static initialisation order in other source files does not
    // matter.
    static Slots slots;
    return slots;
}

}  // namespace

// ClsSingletons::Init fills the settings slot through this.
void AdoptSettings(std::unique_ptr<ClsSettings> settings) {
    // Destroys any settings held before, which ends pointers taken earlier from Settings().
    TheSlots().settings = std::move(settings);
}

ClsSingletons* Singletons() {
    return TheSlots().singletons.get();
}
ClsSettings* Settings() {
    return TheSlots().settings.get();
}
ClsWebsite* CurrentWebsite() {
    return TheSlots().current_website.get();
}

void SetCurrentWebsite(std::unique_ptr<ClsWebsite> website) {
    TheSlots().current_website = std::move(website);
}

void ClearCurrentWebsite() {
    // Existing singletons are kept, so repeated calls only close the site.
    if (!TheSlots().singletons) TheSlots().singletons = std::make_unique<ClsSingletons>();
    TheSlots().current_website.reset();
}

void InitVersionStrings() {
    ExeVersion = ProgramVersion();
    DllVersion = EngineBinding::ResDllVersion();
}

void ReleaseSingletons() {
    TheSlots().current_website.reset();
    TheSlots().singletons.reset();
    TheSlots().settings.reset();
}

std::string ProgramVersion() {
    return LV_EXE_VERSION;
}

}  // namespace Globals
