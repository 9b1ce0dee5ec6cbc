// Shared pieces of the log-source window tests: the program state and scripted answers of the
// configuration-window tests, an engine that gives UTC wall-clock times, log sets built in memory,
// and the fake transfer client.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/reg_util.h"
#include "analyser/logs/cls_local_fso.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/logs/tarvex.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace logs_ui_test {

using config_ui_test::Boxes;
using config_ui_test::ClickLater;
using config_ui_test::ProgramState;
using config_ui_test::WhenShown;

// Times shown as UTC wall-clock times.
class UtcEngine : public IEngine {
public:
    std::int32_t Lv2Date_localtime(EngineTime time, BrokenDownTime& out) override {
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm tm{};
        gmtime_r(&t, &tm);
        out = BrokenDownTime{.tm_sec = tm.tm_sec,
                             .tm_min = tm.tm_min,
                             .tm_hour = tm.tm_hour,
                             .tm_mday = tm.tm_mday,
                             .tm_mon = tm.tm_mon,
                             .tm_year = tm.tm_year,
                             .tm_wday = tm.tm_wday,
                             .tm_yday = tm.tm_yday,
                             .tm_isdst = 0};
        return 1;
    }
};

inline std::unique_ptr<ClsLocalFso> File(const std::string& folder, const std::string& name,
                                         std::int64_t size, std::int64_t first, std::int64_t last) {
    auto file = std::make_unique<ClsLocalFso>();
    file->Path = folder;
    file->BaseExt = name;
    file->Size = size;
    file->FirstDateTime_t = first;
    file->LastDateTime_t = last;
    file->SetFileType(1);
    return file;
}

// A new stored web site, made the open one.
inline ClsWebsite* OpenNewSite() {
    auto site = std::make_unique<ClsWebsite>(Globals::Settings());
    if (!site->Realize()) return nullptr;
    ClsWebsite* open = site.get();
    Globals::SetCurrentWebsite(std::move(site));
    return open;
}

// The fake client installed as "MainExe", its arguments recorded in argv_file.
inline void InstallFakeClient(const std::string& data_folder) {
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       LV_FAKE_TARVEX);
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, Tarvex::kInitKey, Tarvex::kDataValue,
                       data_folder);
}

}  // namespace logs_ui_test
