// SilencedMessages: the message boxes a user can silence ("do not show again"), whose choices are
// kept under WinApi::kSilencedBoxesKey, and restoring them all.
#pragma once

#include <string_view>
#include <vector>

namespace SilencedMessages {

// The silenced-box keys that ResetMessageBoxes clears, in order.
[[nodiscard]] const std::vector<std::string_view>& SilencedMessageKeys();
// Asks, then deletes the 24 silenced-box values and confirms.
void ResetMessageBoxes();

}  // namespace SilencedMessages
