// C exports of the template library loader: thin shells over the engine's TemplateLibrary.
#include "engine.h"
#include "lv2dll.h"
#include "platform/c_call.h"

namespace {

// Every export works on this one object, so none takes a handle: they act on the library of the
// latest Lv2Res_Init.
lv2::TemplateLibrary& library() {
    return lv2::Engine::instance().templates;
}

}  // namespace

extern "C" {

LV2_API intptr_t Lv2Res_Init(const char* full_path) noexcept {
    return platform::c_call(__func__, intptr_t{0}, [&] { return library().load(full_path); });
}

LV2_API BSTR Lv2Res_GetRcData(const char* name) noexcept {
    return platform::c_call(__func__, BSTR{nullptr}, [&] { return library().rc_data(name); });
}

// A missing library or function gives the 0 of save_rc_data, not the LV2_FAILURE handed to c_call.
LV2_API int32_t Lv2Res_SaveRcDataToDisk(const char* name, const char* file_path) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [&] { return library().save_rc_data(name, file_path); });
}

LV2_API BSTR Lv2Res_GetFileVersionBstr(void) noexcept {
    return platform::c_call(__func__, BSTR{nullptr}, [] { return library().file_version(); });
}

// Without a loaded library unload() returns false, so a repeated call answers LV2_FAILURE.
LV2_API int32_t Lv2Res_UnInit(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE},
                            [] { return library().unload() ? LV2_SUCCESS : LV2_FAILURE; });
}

}  // extern "C"
