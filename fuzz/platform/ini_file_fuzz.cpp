// Reads arbitrary bytes as an INI file. Every key listed must read, and writing one value must
// change that value alone: every other key keeps its value.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_temp.h"
#include "platform/ini_file.h"

namespace {

namespace fs = std::filesystem;
constexpr std::string_view kSection = "FuzzSection";
constexpr std::string_view kKey = "FuzzKey";

fs::path ini_file() {
    static const fs::path file = fuzz_temp::folder("ini-fuzz") / "fuzz.ini";
    return file;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Every section and key the file lists with the value read for it, but the one this target
// writes; a listed key must read.
std::map<std::pair<std::string, std::string>, std::string> all_values(const fs::path& file) {
    std::map<std::pair<std::string, std::string>, std::string> out;
    for (const std::string& section : platform::ini::section_names(file)) {
        for (const std::string& key : platform::ini::key_names(file, section)) {
            if (iequal(section, kSection) && iequal(key, kKey)) continue;
            const std::string value = platform::ini::read_value(file, section, key, "a");
            // Read with two fallbacks: a key that is there gives the same answer to both.
            if (value != platform::ini::read_value(file, section, key, "b")) std::abort();
            out[{section, key}] = value;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = ini_file();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << std::string_view(reinterpret_cast<const char*>(data), size);
    const auto before = all_values(file);
    if (!platform::ini::write_value(file, kSection, kKey, "written")) return 0;
    if (platform::ini::read_value(file, kSection, kKey, "") != "written") std::abort();
    if (all_values(file) != before) std::abort();
    return 0;
}
