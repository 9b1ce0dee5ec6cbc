// WinApi: thin helpers over the operating system that need no windows: rectangles and number
// clamps, drive classification, temporary file names, memory figures. The window helpers and the
// message box that can be silenced are in win_api_widgets.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace WinApi {

// Where the answers of silenced message boxes are kept (per user): one text value per box, named
// by its key; the text "no" means "don't show this again".
inline constexpr std::string_view kSilencedBoxesKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";
inline constexpr std::string_view kDefaultTitle = "Logvane 2006";

// True when the box with this key is silenced (its stored text, trimmed, is exactly "no").
[[nodiscard]] bool IsBoxSilenced(std::string_view key);

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Shifts rect into work_area keeping its size; a rectangle larger than the work area lands on
// its left or top edge.
void FitRectToMonitor(Rect& rect, const Rect& work_area);

// Drive types: 0 unknown, 1 none (no such path), 2 removable, 3 fixed, 4 remote, 5 CD/DVD,
// 6 RAM disk. On this platform the "root" of a path is the file system it lies on.
[[nodiscard]] int DriveType(std::string_view path);
[[nodiscard]] std::string DriveTypeName(int type);
[[nodiscard]] bool DriveExists(std::string_view path);
[[nodiscard]] bool IsFixedDrive(std::string_view path);

// A new, empty temporary file "<up to 3 chars of prefix><random>.tmp" in the temporary folder;
// "" on failure. With delete_file the file is removed again so the caller gets a free name.
[[nodiscard]] std::string TempFileName(std::string_view prefix, bool delete_file);

// Alpha (0-255) for an opacity percentage: below 1 -> 0, 100 and above -> 255, else rounded
// half to even (50 -> 128).
[[nodiscard]] int OpacityAlpha(int percent);

// The own process's working set and its peak in bytes (VmRSS and VmHWM of /proc/self/status),
// not cut to 32 bits; zeros when the file cannot be read.
struct WorkingSet {
    std::uint64_t current = 0;
    std::uint64_t peak = 0;
};
[[nodiscard]] WorkingSet GetWorkingSet();

// The computer's memory in bytes, not cut to 32 bits: physical = MemTotal/MemAvailable, swap =
// SwapTotal/SwapFree, virtual = physical + swap, capped by the address-space limit (0 = none).
struct MemorySizes {
    std::uint64_t total_physical = 0;
    std::uint64_t available_physical = 0;
    std::uint64_t total_swap = 0;
    std::uint64_t available_swap = 0;
    std::uint64_t total_virtual = 0;
    std::uint64_t available_virtual = 0;
};
[[nodiscard]] MemorySizes GetMemorySizes();
[[nodiscard]] MemorySizes MemorySizesFromMeminfo(std::string_view meminfo,
                                                 std::uint64_t address_space_limit);

// Currency (value x 10000) to a 32-bit integer: clamped, else rounded half to even.
[[nodiscard]] std::int32_t CurrencyToLong(std::int64_t currency);

// The trimmed text with every \ / : * ? " < > | removed.
[[nodiscard]] std::string StripFileNameChars(std::string_view text);

}  // namespace WinApi
