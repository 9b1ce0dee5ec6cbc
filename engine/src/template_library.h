// The report template library (libLv2Res.so), loaded by path, with its four functions bound.
// Every call answers 0 (or null) when the library or the function is missing, so an old or
// damaged library file gives empty answers rather than a crash. The bytes the library returns
// pass through unchanged: the caller owns them.
//
// The path comes from the analyser, which passes only the copy installed with the program; the
// loader never looks for the library anywhere else.
#pragma once

#include <cstdint>

#include "lv2dll.h"

namespace lv2 {

class TemplateLibrary {
public:
    TemplateLibrary() = default;
    TemplateLibrary(const TemplateLibrary&) = delete;
    TemplateLibrary& operator=(const TemplateLibrary&) = delete;
    ~TemplateLibrary();

    // Loads exactly this file and releases the one loaded before; the handle, or 0 (with a
    // report naming the file and the loader's reason).
    std::intptr_t load(const char* full_path);
    // Releases the library: true when one was loaded and released.
    bool unload();

    [[nodiscard]] BSTR rc_data(const char* name) const;
    [[nodiscard]] std::int32_t save_rc_data(const char* name, const char* file_path) const;
    [[nodiscard]] BSTR file_version() const;

private:
    using SetFullPathFn = void (*)(const char*);
    using GetFileVersionBstrFn = BSTR (*)();
    using GetRcDataFn = BSTR (*)(const char*);
    using SaveRcDataToDiskFn = int (*)(const char*, const char*);

    void* handle_ = nullptr;
    GetFileVersionBstrFn get_file_version_ = nullptr;
    GetRcDataFn get_rc_data_ = nullptr;
    SaveRcDataToDiskFn save_rc_data_ = nullptr;
};

}  // namespace lv2
