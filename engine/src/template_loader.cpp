// Loads the report template library (libLv2Res.so) by path and forwards the analyser's calls to
// its four functions. Every forwarder answers 0 when the library or the function is missing, so
// an old or damaged library file gives empty answers rather than a crash. The bytes the library
// returns pass through unchanged: the caller owns them.
//
// The path comes from the analyser, which passes only the copy installed with the program; this
// loader never looks for the library anywhere else.

#include <dlfcn.h>

#include <string>

#include "lv2dll.h"
#include "platform/report.h"

namespace {

typedef void (*SetFullPathFn)(const char*);
typedef BSTR (*GetFileVersionBstrFn)();
typedef BSTR (*GetRcDataFn)(const char*);
typedef int (*SaveRcDataToDiskFn)(const char*, const char*);

struct TemplateLibrary {
    void* handle = nullptr;
    SetFullPathFn set_full_path = nullptr;
    GetFileVersionBstrFn get_file_version = nullptr;
    GetRcDataFn get_rc_data = nullptr;
    SaveRcDataToDiskFn save_rc_data = nullptr;
};

TemplateLibrary g_library;

template <typename Fn>
Fn bind(void* handle, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(handle, name));
}

}  // namespace

extern "C" {

LV2_API intptr_t Lv2Res_Init(const char* full_path) {
    if (full_path == nullptr || *full_path == '\0') return 0;
    void* handle = ::dlopen(full_path, RTLD_NOW | RTLD_LOCAL);
    // The earlier library is released once the new one is in hand, so loading the same file
    // again keeps it mapped.
    void* previous = g_library.handle;
    g_library = TemplateLibrary{};
    if (previous != nullptr) ::dlclose(previous);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        platform::report_failure("Lv2Res_Init", std::string("cannot load '") + full_path +
                                                    "': " + (why != nullptr ? why : "unknown"));
        return 0;
    }
    g_library.handle = handle;
    g_library.set_full_path = bind<SetFullPathFn>(handle, "SetFullPath");
    g_library.get_file_version = bind<GetFileVersionBstrFn>(handle, "GetFileVersionBstr");
    g_library.get_rc_data = bind<GetRcDataFn>(handle, "GetRcData");
    g_library.save_rc_data = bind<SaveRcDataToDiskFn>(handle, "SaveRcDataToDisk");
    if (g_library.set_full_path != nullptr) g_library.set_full_path(full_path);
    return reinterpret_cast<intptr_t>(handle);
}

LV2_API BSTR Lv2Res_GetRcData(const char* name) {
    return g_library.get_rc_data != nullptr ? g_library.get_rc_data(name) : nullptr;
}

LV2_API int32_t Lv2Res_SaveRcDataToDisk(const char* name, const char* file_path) {
    return g_library.save_rc_data != nullptr ? g_library.save_rc_data(name, file_path) : 0;
}

LV2_API BSTR Lv2Res_GetFileVersionBstr(void) {
    return g_library.get_file_version != nullptr ? g_library.get_file_version() : nullptr;
}

LV2_API int32_t Lv2Res_UnInit(void) {
    void* handle = g_library.handle;
    g_library = TemplateLibrary{};
    if (handle == nullptr) return 0;
    return ::dlclose(handle) == 0 ? 1 : 0;
}

}  // extern "C"
