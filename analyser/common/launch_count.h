// LaunchCount: how often the program was started, kept per user under the product key.
#pragma once

#include <cstdint>

namespace LaunchCount {

// "LaunchCount" under the product key (per user): 0 when empty or not a number.
[[nodiscard]] std::int32_t GetLaunchCount();
void SetLaunchCount(std::int32_t count);
// Stores and answers the count read plus one.
std::int32_t IncrementLaunchCount();

}  // namespace LaunchCount
