// The rules of the request option pages: the file-comparison choices and their bits, what happens
// to terminated requests (three bit sets, one choice per outcome) and the request kinds resumed
// at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvex::options {

// "file content": off, on (bit 4) or its second state (bits 4 and 8).
enum class ContentCompare : std::uint8_t { Off = 0, On = 1, Second = 2 };

struct CompareChoice {
    bool length = true;  // bit 1
    bool time = true;    // bit 2
    ContentCompare content = ContentCompare::Off;

    [[nodiscard]] static CompareChoice FromMethod(std::uint8_t method);
    [[nodiscard]] std::uint8_t ToMethod() const;
    // The choices exclude each other: a click on length or time sets content off when either is
    // on and on when neither is; a click on content (after its change) sets length and time on
    // when content is off and off otherwise.
    void LengthOrTimeClicked();
    void ContentClicked();
};

// What happens to a terminated request of one outcome: the item of its combo.
enum class EndAction : std::uint8_t { None = 0, RemoveNow = 1, RemoveAtRestart = 2, History = 3 };
inline constexpr std::array<std::string_view, 4> kEndActionTexts = {
    "--- no action ---", "remove immediatelly", "remove upon restart", "move to history"};
// The outcomes, in the order of the page's combos: completed, erroneous, cancelled.
inline constexpr std::array<std::uint8_t, 3> kEndOutcomeBits = {1, 2, 4};

struct EndActionSets {
    std::uint8_t auto_rm_req = 0;
    std::uint8_t auto_rm_req_st = 0;
    std::uint8_t auto_hist = 0;

    // The combo's item for an outcome bit: the first set holding it, in the order above.
    [[nodiscard]] EndAction ActionOf(std::uint8_t bit) const;
    // Builds the three sets from the three combos (in kEndOutcomeBits order).
    [[nodiscard]] static EndActionSets FromActions(const std::array<EndAction, 3>& actions);
};

// The request kinds of the resumption combo; item i is bit i of the RESUME set.
inline constexpr std::array<std::string_view, 14> kResumeKinds = {
    "Copy", "Remove",  "Rename",  "New Directory",       "Open",  "Edit", "View", "Print",
    "Find", "Replace", "Compare", "Chmod, Lock, Unlock", "Crawl", "Watch"};

}  // namespace tarvex::options
