// Tarvex: the analyser's link to the companion transfer client `tarvex`, a separate program that
// downloads remote logs. The client's installer records the full path of its executable as the
// machine-wide registry value "MainExe" under kInitKey; the analyser starts it from there.
#pragma once

#include <string_view>

namespace Tarvex {

// The client's machine-wide key, which holds "MainExe".
inline constexpr std::string_view kInitKey = "Software\\Kestrum\\Tarvex\\Init";
inline constexpr std::string_view kMainExeValue = "MainExe";

// True when "MainExe", trimmed, is set and names an existing regular file (a folder of that name
// does not count).
[[nodiscard]] bool IsClientInstalled();

}  // namespace Tarvex
