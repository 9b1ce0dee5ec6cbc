// Replaces the message box and the browser hook for one test: every box is recorded and
// answered with a fixed button, every opened address is recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/ui_hooks.h"

namespace ui_test {

// Records every message box and answers with a fixed button.
class Boxes {
public:
    explicit Boxes(MsgAnswer answer) {
        UiHooks::SetMessageBox([this, answer](std::string_view prompt, MsgButtonSet buttons,
                                              MsgIcon icon, std::string_view key,
                                              std::string_view) {
            shown.push_back({std::string(prompt), buttons, icon, std::string(key)});
            return answer;
        });
        UiHooks::SetOpenUrl([this](std::string_view url) { opened.emplace_back(url); });
    }
    ~Boxes() {
        UiHooks::SetMessageBox(nullptr);
        UiHooks::SetOpenUrl(nullptr);
        UiHooks::SetActiveWindow(nullptr);
    }
    struct Box {
        std::string prompt;
        MsgButtonSet buttons;
        MsgIcon icon;
        std::string key;
    };
    std::vector<Box> shown;
    std::vector<std::string> opened;
};

}  // namespace ui_test
