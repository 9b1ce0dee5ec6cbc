/*
 * Reads the whole library file into memory and takes the version from its bytes, without loading
 * the library. The section headers are walked to find the one with the wanted name, the block
 * header is copied from where that section lies, and four numbers are unpacked from two 32-bit
 * fields. Reads are checked against the file's length, so a file cut short ends in nullopt.
 */
#include "templates/version_info.h"

#include <elf.h>

#include <cstring>
#include <string_view>

#include "platform/atomic_file.h"

namespace lv2res {
namespace {

template <typename T>
bool read_at(std::string_view file, std::uint64_t offset, T& out) {
    // The offset is tested first, so the subtraction cannot wrap.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// Where the named section's bytes lie in the file, or nullopt.
std::optional<Elf64_Shdr> find_section(std::string_view file, std::string_view wanted) {
    Elf64_Ehdr eh;
    if (!read_at(file, 0, eh)) return std::nullopt;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
    // A file without section headers has e_shnum 0 and is refused here too.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum) return std::nullopt;
    Elf64_Shdr names;
    if (!read_at(file, eh.e_shoff + std::uint64_t{eh.e_shstrndx} * sizeof(Elf64_Shdr), names)) return std::nullopt;
    if (names.sh_offset > file.size() || file.size() - names.sh_offset < names.sh_size) return std::nullopt;
    const std::string_view table = file.substr(names.sh_offset, names.sh_size);
    for (std::uint32_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!read_at(file, eh.e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr), sh)) return std::nullopt;
        if (sh.sh_name >= table.size()) continue;
        const std::string_view rest = table.substr(sh.sh_name);
        if (rest.substr(0, rest.find('\0')) == wanted) return sh;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_file_version(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> file = platform::read_file(path);
    if (!file) return std::nullopt;
    const std::optional<Elf64_Shdr> section = find_section(*file, kVersionSection);
    // A NOBITS section takes up no bytes in the file, so its offset leads to no data.
    if (!section || section->sh_type == SHT_NOBITS || section->sh_size < sizeof(VersionBlockHeader)) return std::nullopt;
    VersionBlockHeader block;
    if (!read_at(*file, section->sh_offset, block)) return std::nullopt;
    if (block.fixed.signature != kFixedInfoSignature) return std::nullopt;
    const FixedVersionInfo& v = block.fixed;
    // For ms 0x00020000 and ls 0x00000010 this gives 2.0.0.16.
    return std::to_string(v.file_version_ms >> 16) + "." + std::to_string(v.file_version_ms & 0xFFFFu) + "." +
           std::to_string(v.file_version_ls >> 16) + "." + std::to_string(v.file_version_ls & 0xFFFFu);
}

}  // namespace lv2res
