/*
 * Keeps the number of program starts as text in the user's settings. IncrementLaunchCount reads
 * through GetLaunchCount and stores through SetLaunchCount, so call it once per start.
 */
#include "analyser/common/launch_count.h"

#include <limits>
#include <string>
#include <string_view>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"

namespace LaunchCount {

namespace {

constexpr const char* kLaunchCount = "LaunchCount";

}  // namespace

std::int32_t GetLaunchCount() {
    const std::string text =
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kLaunchCount);
    // The view points into text, which must outlive it.
    const std::string_view trimmed = TextCodec::TrimBlanks(text);
    if (const auto whole = RegUtil::TextToLong(trimmed)) return *whole;
    // The leading number of a text such as "12 starts": sign, digits and a decimal fraction.
    std::size_t end = trimmed.starts_with('-') || trimmed.starts_with('+') ? 1 : 0;
    while (end < trimmed.size() && trimmed[end] >= '0' && trimmed[end] <= '9') ++end;
    // "12.7 starts" passes "12.7" on, and "starts" passes an empty piece. Whatever TextToLong
    // refuses counts as 0.
    if (end < trimmed.size() && trimmed[end] == '.') {
        ++end;
        while (end < trimmed.size() && trimmed[end] >= '0' && trimmed[end] <= '9') ++end;
    }
    return RegUtil::TextToLong(trimmed.substr(0, end)).value_or(0);
}

void SetLaunchCount(std::int32_t count) {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kLaunchCount,
                       std::to_string(count));
}

std::int32_t IncrementLaunchCount() {
    const std::int32_t current = GetLaunchCount();
    // The count stays at 2147483647 once it gets there, because adding one would overflow a signed
    // integer, which is undefined.
    const std::int32_t next =
        current == std::numeric_limits<std::int32_t>::max() ? current : current + 1;
    SetLaunchCount(next);
    return next;
}

}  // namespace LaunchCount
