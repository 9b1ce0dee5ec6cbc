// C exports of the template library loader: thin shells over the engine's TemplateLibrary.
#include "engine.h"
#include "lv2dll.h"

namespace {

lv2::TemplateLibrary& library() {
    return lv2::Engine::instance().templates;
}

}  // namespace

extern "C" {

LV2_API intptr_t Lv2Res_Init(const char* full_path) {
    return library().load(full_path);
}

LV2_API BSTR Lv2Res_GetRcData(const char* name) {
    return library().rc_data(name);
}

LV2_API int32_t Lv2Res_SaveRcDataToDisk(const char* name, const char* file_path) {
    return library().save_rc_data(name, file_path);
}

LV2_API BSTR Lv2Res_GetFileVersionBstr(void) {
    return library().file_version();
}

LV2_API int32_t Lv2Res_UnInit(void) {
    return library().unload() ? 1 : 0;
}

}  // extern "C"
