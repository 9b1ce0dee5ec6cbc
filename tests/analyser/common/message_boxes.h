// Replaces the message box and the browser hook for one test: every box is recorded and
// answered with a fixed button, every opened address is recorded.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"

namespace ui_test {

// Records every message box and answers with a fixed button.
class Boxes {
public:
    explicit Boxes(MsgAnswer answer) : answer_(answer) {
        Services services = Services::Current();
        AddTo(services);
        Services::Install(std::move(services));
    }
    ~Boxes() {
        Services::Replace(&Services::message_box, nullptr);
        Services::Replace(&Services::open_url, nullptr);
        Services::Replace(&Services::active_window, nullptr);
    }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    // Puts the recording message box and browser into a test's own record (test_services.h).
    void AddTo(Services& services) {
        services.message_box = [this](std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                                      std::string_view key, std::string_view) {
            shown.push_back({std::string(prompt), buttons, icon, std::string(key)});
            return answer_;
        };
        services.open_url = [this](std::string_view url) { opened.emplace_back(url); };
    }
    struct Box {
        std::string prompt;
        MsgButtonSet buttons;
        MsgIcon icon;
        std::string key;
    };
    std::vector<Box> shown;
    std::vector<std::string> opened;

private:
    MsgAnswer answer_;
};

}  // namespace ui_test
