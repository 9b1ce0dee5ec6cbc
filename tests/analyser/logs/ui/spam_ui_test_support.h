// Shared pieces of the spam window tests: a fresh program (isolated folders, the settings, the
// engine library bound, the spam list not yet started) and the engine's spam entries.
#pragma once

#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/site/cls_settings.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"
#include "tests/analyser/logs/linked_engine.h"

namespace spam_ui_test {

struct Entry {
    std::string host, path;
    int mode, black, white;
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& e, std::ostream* out) {
    *out << e.host << "," << e.path << " mode " << e.mode << " " << e.black << "/" << e.white;
}

// The entries of the engine's spam cache, in its order.
inline std::vector<Entry> CacheEntries() {
    std::vector<Entry> entries;
    IEngine& engine = Engine::Current();
    if (engine.Spam_EnumInit() != 1) return entries;
    while (auto row = engine.Spam_EnumNext())
        entries.push_back(
            {row->host_pattern, row->path_pattern, row->mode, row->black_count, row->white_count});
    return entries;
}

// Records every address handed to the desktop's opener.
class Opener {
public:
    Opener() {
        Services::Replace(&Services::open_url,
                          [this](std::string_view url) { opened.emplace_back(url); });
    }
    ~Opener() { Services::Replace(&Services::open_url, nullptr); }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;
    std::vector<std::string> opened;
};

class SpamProgram {
public:
    SpamProgram() {
        logs_test::BindLinkedEngine();
        SpamMgr::UninitSpam();
    }
    ~SpamProgram() {
        SpamMgr::UninitSpam();
        Services::Replace(&Services::engine, nullptr);
    }
    SpamProgram(const SpamProgram&) = delete;
    SpamProgram& operator=(const SpamProgram&) = delete;

    [[nodiscard]] std::string CacheFile() const {
        return Globals::Settings()->Path_SpamCacheFile();
    }

private:
    config_ui_test::ProgramState state_;
};

}  // namespace spam_ui_test
