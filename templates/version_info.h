// The template library's version block: a fixed file version and a string table kept in an ELF
// section of its own (".lv2res_version"), so that the version of any copy of the library can be
// read from the file without loading it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lv2res {

inline constexpr char kVersionSection[] = ".lv2res_version";
inline constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;

// The fixed part of the block; every field is little-endian as stored on the target.
struct FixedVersionInfo {
    std::uint32_t signature;
    std::uint32_t struct_version;
    std::uint32_t file_version_ms;  // major << 16 | minor
    std::uint32_t file_version_ls;  // build << 16 | revision
    std::uint32_t product_version_ms;
    std::uint32_t product_version_ls;
    std::uint32_t file_flags_mask;
    std::uint32_t file_flags;
    std::uint32_t file_os;
    std::uint32_t file_type;
    std::uint32_t file_subtype;
    std::uint32_t file_date_ms;
    std::uint32_t file_date_ls;
};

// The block as stored: a key, the fixed part, then the string table as NUL-separated key and
// value pairs ending with an empty key.
struct VersionBlockHeader {
    char key[16];
    FixedVersionInfo fixed;
};

// The file version of the library file at path, as "major.minor.build.revision"; nullopt when the
// file cannot be read, is not a 64-bit ELF file, or holds no valid version block.
[[nodiscard]] std::optional<std::string> read_file_version(const std::filesystem::path& path);

}  // namespace lv2res
