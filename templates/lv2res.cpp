// The four exported functions of the template library: set the library's own path, report the
// library file's version, hand out a named resource as text and save one to a file. Failures are
// reported only by the answer (null or 0); an exception inside (memory running out) is also
// reported through the library's report hook.

#include "templates/lv2res.h"

#include <mutex>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/c_call.h"
#include "templates/resource_table.h"
#include "templates/version_info.h"

#define LV2RES_EXPORT __attribute__((visibility("default")))

namespace {

// The version block, in a section of its own so that GetFileVersionBstr can read it from any
// copy of the library file. File and product version 2.0.0.16.
constexpr char kStringTable[] =
    "Comments\0Version 2006-06-30-1\0"
    "CompanyName\0Brindle Software, Inc.\0"
    "FileDescription\0Lv2Res\0"
    "FileVersion\0" "2, 0, 0, 16\0"
    "InternalName\0Lv2Res\0"
    "LegalCopyright\0Copyright Brindle Software, Inc.\0"
    "LegalTrademarks\0Logvane is a trademark of Brindle Software, Inc.\0"
    "OriginalFilename\0libLv2Res.so\0"
    "ProductName\0Brindle Software Logvane 2006\0"
    "ProductVersion\0" "2, 0, 0, 16\0";

struct VersionBlock {
    lv2res::VersionBlockHeader header;
    char strings[sizeof kStringTable];
};

constexpr VersionBlock make_version_block() {
    VersionBlock block{};
    constexpr char key[] = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof key; ++i) block.header.key[i] = key[i];
    block.header.fixed = lv2res::FixedVersionInfo{
        .signature = lv2res::kFixedInfoSignature,
        .struct_version = 0x00010000u,
        .file_version_ms = (2u << 16) | 0u,
        .file_version_ls = (0u << 16) | 16u,
        .product_version_ms = (2u << 16) | 0u,
        .product_version_ls = (0u << 16) | 16u,
        .file_flags_mask = 0x3Fu,
        .file_flags = 0u,
        .file_os = 0x40004u,  // the NT 32-bit value the version record has always carried
        .file_type = 2u,      // a shared library
        .file_subtype = 0u,
        .file_date_ms = 0u,
        .file_date_ls = 0u,
    };
    for (std::size_t i = 0; i < sizeof kStringTable; ++i) block.strings[i] = kStringTable[i];
    return block;
}

__attribute__((section(".lv2res_version"), used)) const VersionBlock kVersionBlock = make_version_block();

// The library's own path, set by SetFullPath. Calls come from the analyser's UI thread, but a
// lock keeps a stray second caller from reading a half-written path.
std::mutex g_path_mutex;
std::string g_full_path;

std::string full_path() {
    const std::lock_guard lock(g_path_mutex);
    return g_full_path;
}

}  // namespace

extern "C" {

LV2RES_EXPORT void SetFullPath(const char* path) noexcept {
    platform::c_call(__func__, [&] {
        if (path == nullptr) return;
        const std::lock_guard lock(g_path_mutex);
        g_full_path = path;
    });
}

LV2RES_EXPORT BSTR GetFileVersionBstr() noexcept {
    return platform::c_call(__func__, BSTR{nullptr}, []() -> BSTR {
        const std::string path = full_path();
        if (path.empty()) return nullptr;
        const std::optional<std::string> version = lv2res::read_file_version(path);
        if (!version) return nullptr;
        return platform::bstr_alloc(*version);
    });
}

LV2RES_EXPORT BSTR GetRcData(const char* name) noexcept {
    return platform::c_call(__func__, BSTR{nullptr}, [&]() -> BSTR {
        if (name == nullptr) return nullptr;
        const auto bytes = lv2res::builtin_resources().find(name);
        if (!bytes) return nullptr;
        return platform::bstr_alloc(lv2res::resource_text(*bytes));
    });
}

LV2RES_EXPORT int SaveRcDataToDisk(const char* name, const char* path) noexcept {
    return platform::c_call(__func__, 0, [&] {
        if (name == nullptr || path == nullptr || *path == '\0') return 0;
        const auto bytes = lv2res::builtin_resources().find(name);
        if (!bytes) return 0;
        const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        return platform::write_file_atomic(path, data) ? 1 : 0;
    });
}

}  // extern "C"
