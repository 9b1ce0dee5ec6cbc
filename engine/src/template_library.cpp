/*
 * Opens one shared library at run time and forwards calls to the functions found in it. load()
 * fills the handle and the function pointers together and unload() clears them together, so each
 * forwarding method only has to test its own pointer before calling.
 */
#include "template_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/report.h"

namespace lv2 {
namespace {

// dlsym gives null for a name the library does not export. The cast is unchecked, so Fn must match
// the exported signature exactly.
template <typename Fn>
Fn bind(void* handle, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(handle, name));
}

}  // namespace

TemplateLibrary::~TemplateLibrary() {
    (void)unload();
}

std::intptr_t TemplateLibrary::load(const char* full_path) {
    // Leaves before unload(), so an empty path keeps the current library, whereas a path that
    // fails to open still drops it.
    if (full_path == nullptr || *full_path == '\0') return 0;
    void* handle = ::dlopen(full_path, RTLD_NOW | RTLD_LOCAL);
    // The earlier library is released once the new one is in hand, so loading the same file
    // again keeps it mapped.
    (void)unload();
    if (handle == nullptr) {
        const char* why = ::dlerror();
        platform::report_failure("Lv2Res_Init", std::string("cannot load '") + full_path +
                                                    "': " + (why != nullptr ? why : "unknown"));
        return 0;
    }
    handle_ = handle;
    get_file_version_ = bind<GetFileVersionBstrFn>(handle, "GetFileVersionBstr");
    get_rc_data_ = bind<GetRcDataFn>(handle, "GetRcData");
    save_rc_data_ = bind<SaveRcDataToDiskFn>(handle, "SaveRcDataToDisk");
    // Needed only during loading, so this pointer is not kept; a library without the export loads
    // all the same.
    if (auto set_full_path = bind<SetFullPathFn>(handle, "SetFullPath")) set_full_path(full_path);
    return reinterpret_cast<std::intptr_t>(handle);
}

// The members are cleared before dlclose, so no pointer into the released library remains, and a
// second call returns false.
bool TemplateLibrary::unload() {
    void* handle = handle_;
    handle_ = nullptr;
    get_file_version_ = nullptr;
    get_rc_data_ = nullptr;
    save_rc_data_ = nullptr;
    return handle != nullptr && ::dlclose(handle) == 0;
}

BSTR TemplateLibrary::rc_data(const char* name) const {
    return get_rc_data_ != nullptr ? get_rc_data_(name) : nullptr;
}

std::int32_t TemplateLibrary::save_rc_data(const char* name, const char* file_path) const {
    return save_rc_data_ != nullptr ? save_rc_data_(name, file_path) : 0;
}

BSTR TemplateLibrary::file_version() const {
    return get_file_version_ != nullptr ? get_file_version_() : nullptr;
}

}  // namespace lv2
