// The program's version text from the 64-bit product version of its version resource.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

// Four 16-bit parts, most significant first: parts 1 and 2 always, "." before each further one;
// parts 3 and 4 only when that part or a later one is not 0. A fourth part of 1 to 26 becomes the
// letter 'a' to 'z' without a dot: 2.8.1.0 -> "2.8.1", 2.8.0.0 -> "2.8", 2.8.1.2 -> "2.8.1b",
// 2.8.0.30 -> "2.8.0.30".
[[nodiscard]] std::string FormatVersion(std::uint64_t product_version);

}  // namespace tarvex
