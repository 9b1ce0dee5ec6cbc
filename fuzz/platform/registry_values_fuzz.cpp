// Reads arbitrary bytes as a registry key's values file. A readable file must give every value it
// names, and a value written into it must join them without changing the others; an unreadable
// file must never be written over.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/fuzz_temp.h"
#include "platform/registry.h"
#include "platform/report.h"

namespace {

namespace fs = std::filesystem;
constexpr std::string_view kKey = "Fuzz";

void quiet(platform::ReportKind, std::string_view, std::string_view, void*) {}

// A private XDG tree, made once per process.
fs::path values_file() {
    static const fs::path file = [] {
        ::setenv("XDG_CONFIG_HOME", fuzz_temp::folder("registry-fuzz").c_str(), 1);
        platform::set_report_hook(quiet, nullptr);
        const fs::path folder = platform::Registry::root(platform::Hive::CurrentUser) / kKey;
        fs::create_directories(folder);
        return folder / ".values";
    }();
    return file;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string folded(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The key's values by their names folded to lower case (names match ignoring case).
std::map<std::string, platform::RegValue> all_values() {
    std::map<std::string, platform::RegValue> out;
    for (const std::string& name :
         platform::Registry::value_names(platform::Hive::CurrentUser, kKey)) {
        auto value = platform::Registry::read(platform::Hive::CurrentUser, kKey, name);
        if (!value) std::abort();  // a listed value must read
        out[folded(name)] = *value;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = values_file();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const auto before = all_values();
    const platform::RegValue added = platform::RegValue::string("fuzz\tvalue\nwith line ends");
    const bool written =
        platform::Registry::write(platform::Hive::CurrentUser, kKey, "FuzzAdded", added);
    if (!written) {
        if (contents(file) != bytes) std::abort();  // refused, and left as it was
        return 0;
    }
    std::map<std::string, platform::RegValue> expected = before;
    expected["fuzzadded"] = added;
    if (all_values() != expected) std::abort();
    return 0;
}
