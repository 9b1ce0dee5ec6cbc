/*
 * Answers Windows-style questions about drives, memory, temporary files and silenced boxes with
 * Linux calls, /proc texts and the registry helper. DriveType maps a file system to a number that
 * DriveTypeName, DriveExists and IsFixedDrive interpret, so these must change together. Both
 * memory queries read a /proc file and pick their fields with ProcField, where an unreadable file
 * ends up as zeros. The arithmetic on those fields is kept apart from the reading, so it works on
 * any text passed in.
 */
#include "analyser/common/win_api.h"

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "platform/atomic_file.h"

namespace WinApi {
namespace {

// A "Name:   1234 kB" field of a /proc file, in bytes; 0 when missing.
std::uint64_t ProcField(std::string_view text, std::string_view name) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The name must be followed directly by a colon, so a longer field name with the same
        // beginning does not match. The length test comes first to keep that index inside the
        // line.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
            line[name.size()] != ':')
            continue;
        const std::string rest(line.substr(name.size() + 1));
        char* unit = nullptr;
        // strtoull skips the padding and leaves unit at the text behind the digits: "   2048 kB"
        // gives 2048 * 1024 = 2097152.
        const unsigned long long value = std::strtoull(rest.c_str(), &unit, 10);
        const bool kb = std::string_view(unit).find("kB") != std::string_view::npos;
        return kb ? value * 1024ull : value;
    }
    return 0;
}

}  // namespace

bool IsBoxSilenced(std::string_view key) {
    const std::string stored =
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, kSilencedBoxesKey, key);
    // Only lower-case "no", with or without blanks around it, silences a box.
    return TextCodec::TrimBlanks(stored) == "no";
}

void FitRectToMonitor(Rect& rect, const Rect& work) {
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    // The far edge is applied first and the near edge last: with a work area of 0 to 1000, a
    // rectangle from 900 to 1200 moves to 700. One wider than the area starts at its left edge and
    // sticks out on the right.
    rect.left = std::max(work.left, std::min(work.right - width, rect.left));
    rect.top = std::max(work.top, std::min(work.bottom - height, rect.top));
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

int DriveType(std::string_view path) {
    const std::string p(TextCodec::TrimBlanks(path));
    if (p.empty()) return 1;
    struct statfs info {};
    // Any failure of statfs, not just a missing path, counts as no drive.
    if (::statfs(p.c_str(), &info) != 0) return 1;
    // The unsigned cast lets constants with the top bit set match where f_type is a signed 32-bit
    // value.
    switch (static_cast<unsigned long>(info.f_type)) {
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
            return 6;
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case 0xFF534D42ul:  // cifs
        case 0xFE534D42ul:  // smb2
        case 0x65735546ul:  // fuse (sshfs and the like)
            return 4;
        case ISOFS_SUPER_MAGIC:
        case 0x15013346ul:  // udf
            return 5;
        case MSDOS_SUPER_MAGIC:
            return 2;
        default:
            // Every file system not listed above counts as fixed, including ones unknown here.
            return 3;
    }
}

std::string DriveTypeName(int type) {
    switch (type) {
        case 1:
            return "None";
        case 2:
            return "Removable";
        case 3:
            return "Fixed";
        case 4:
            return "Remote";
        case 5:
            return "CD/DVD";
        case 6:
            return "RAM disk";
        default:
            return "Unknown";
    }
}

bool DriveExists(std::string_view path) {
    const int type = DriveType(path);
    return type >= 2 && type <= 6;
}

bool IsFixedDrive(std::string_view path) {
    return DriveType(path) == 3;
}

std::string TempFileName(std::string_view prefix, bool delete_file) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    const std::string short_prefix(prefix.substr(0, 3));
    std::string pattern = (folder / (short_prefix + "XXXXXX.tmp")).string();
    // mkstemps writes the chosen letters into its argument, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".tmp" and must follow any change of that suffix. The call also
    // creates the file; without delete_file it stays, empty, for the caller to use and remove.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    std::string result(name.data());
    if (delete_file) std::filesystem::remove(result, ec);
    return result;
}

int OpacityAlpha(int percent) {
    if (percent < 1) return 0;
    if (percent >= 100) return 255;
    // 50 percent gives 127.5, which rounds half to even to 128.
    return static_cast<int>(std::nearbyint(percent / 100.0 * 255.0));
}

WorkingSet GetWorkingSet() {
    const auto status = platform::read_file("/proc/self/status").value_or("");
    return {.current = ProcField(status, "VmRSS"), .peak = ProcField(status, "VmHWM")};
}

MemorySizes MemorySizesFromMeminfo(std::string_view meminfo, std::uint64_t limit) {
    MemorySizes sizes;
    sizes.total_physical = ProcField(meminfo, "MemTotal");
    sizes.available_physical = ProcField(meminfo, "MemAvailable");
    sizes.total_swap = ProcField(meminfo, "SwapTotal");
    sizes.available_swap = ProcField(meminfo, "SwapFree");
    sizes.total_virtual = sizes.total_physical + sizes.total_swap;
    sizes.available_virtual = sizes.available_physical + sizes.available_swap;
    // A limit of 0 means none. With 8 GB of memory, 2 GB of swap and a limit of 4 GB,
    // total_virtual drops from 10 GB to 4 GB while the physical and swap figures stay.
    if (limit != 0) {
        sizes.total_virtual = std::min(sizes.total_virtual, limit);
        sizes.available_virtual = std::min(sizes.available_virtual, limit);
    }
    return sizes;
}

namespace {
std::uint64_t AddressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return limit.rlim_cur;
    return 0;
}
}  // namespace

MemorySizes GetMemorySizes() {
    return MemorySizesFromMeminfo(platform::read_file("/proc/meminfo").value_or(""),
                                  AddressSpaceLimit());
}

std::int32_t CurrencyToLong(std::int64_t currency) {
    const double value = static_cast<double>(currency) / 10000.0;
    // Values out of range are clamped before the cast, which would be undefined for them. Ties
    // round to even: 25000 (2.5) gives 2 and 35000 (3.5) gives 4.
    if (value > 2147483647.0) return 2147483647;
    if (value < -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(std::nearbyint(value));
}

std::string StripFileNameChars(std::string_view text) {
    constexpr std::string_view kForbidden = "\\/:*?\"<>|";
    std::string out;
    // Blanks are trimmed before the characters are dropped, so "a :" keeps its blank and becomes
    // "a ". Bytes of multi-byte UTF-8 characters cannot equal these ASCII ones, so such characters
    // stay whole. The result can be empty.
    for (char c : TextCodec::TrimBlanks(text))
        if (kForbidden.find(c) == std::string_view::npos) out.push_back(c);
    return out;
}

}  // namespace WinApi
