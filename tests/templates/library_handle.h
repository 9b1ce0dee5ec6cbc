// The template library as the engine's loader sees it: loaded by path with dlopen, its four
// functions bound by name.
#pragma once

#include <dlfcn.h>

#include <optional>
#include <string>

#include "platform/bstr.h"
#include "templates/lv2res.h"

namespace lv2res_test {

class Library {
public:
    Library() {
        handle_ = dlopen(LV2RES_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        set_full_path = reinterpret_cast<Lv2ResSetFullPathFn>(dlsym(handle_, "SetFullPath"));
        get_file_version = reinterpret_cast<Lv2ResGetFileVersionBstrFn>(dlsym(handle_, "GetFileVersionBstr"));
        get_rc_data = reinterpret_cast<Lv2ResGetRcDataFn>(dlsym(handle_, "GetRcData"));
        save_rc_data = reinterpret_cast<Lv2ResSaveRcDataToDiskFn>(dlsym(handle_, "SaveRcDataToDisk"));
    }
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ && set_full_path && get_file_version && get_rc_data && save_rc_data; }

    // The resource's text, or nullopt when the library answers nothing.
    std::optional<std::string> text(const char* name) const {
        BSTR b = get_rc_data(name);
        if (!b) return std::nullopt;
        std::string out(platform::bstr_view(b));
        platform::bstr_free(b);
        return out;
    }

    std::optional<std::string> version() const {
        BSTR b = get_file_version();
        if (!b) return std::nullopt;
        std::string out(platform::bstr_view(b));
        platform::bstr_free(b);
        return out;
    }

    Lv2ResSetFullPathFn set_full_path = nullptr;
    Lv2ResGetFileVersionBstrFn get_file_version = nullptr;
    Lv2ResGetRcDataFn get_rc_data = nullptr;
    Lv2ResSaveRcDataToDiskFn save_rc_data = nullptr;

private:
    void* handle_ = nullptr;
};

// One library for the whole test binary; its path state is shared as in the program.
inline Library& library() {
    static Library lib;
    return lib;
}

}  // namespace lv2res_test
