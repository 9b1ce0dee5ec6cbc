// Shared pieces of the program's window tests: a private program state (XDG folders, runtime
// folder, singletons and settings), message boxes recorded and answered, the real engine bound
// for what needs the template library (stylesheets of a new site), and doubles of the windows
// other features build (the wizard, properties, deletion options, spam import, Log Files view),
// and a site whose report library holds runs.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/ui/app/main_window_dialogs.h"
#include "analyser/common/services.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/site/site_test_support.h"
#include "tests/analyser/widgets/qt_app.h"

namespace app_test {

class StubLogFiles final : public ILogFilesView {
public:
    QWidget* Widget() override { return widget_; }
    void SetEvents(Events events) override { this->events = std::move(events); }
    void SetLogSets(ClsLogSets* sets) override { log_sets = sets; }
    void UpdateUi() override { ++updates; }
    void ListLogs_Fill() override { ++refills; }
    void SetViewEnabled(bool on) override { enabled = on; }

    Events events;
    ClsLogSets* log_sets = nullptr;
    int updates = 0;
    int refills = 0;
    bool enabled = true;

private:
    QWidget* widget_ = new QWidget;  // the main window's once placed
};

class StubDialogs final : public IMainWindowDialogs {
public:
    std::optional<WizardAnswers> ShowNewSiteWizard(QWidget*) override {
        ++wizard_calls;
        return answers;
    }
    // As the real dialog: edits a clone, and on OK the site takes it over and saves itself.
    bool EditWebsiteProperties(QWidget*, ClsWebsite& site) override {
        const std::unique_ptr<ClsWebsite> copy = site.Clone();
        if (edit_properties) edit_properties(*copy);
        if (!properties_ok) return false;
        site.Absorb(*copy);
        (void)site.Save();
        return true;
    }
    int ShowDeleteOptions(QWidget*, const std::string& id) override {
        delete_ids.push_back(id);
        return delete_result;
    }
    void ShowImportSpam(QWidget*, const ClsRunSettings&) override { ++spam_calls; }
    std::unique_ptr<ILogFilesView> NewLogFilesView() override {
        auto view = std::make_unique<StubLogFiles>();
        log_files = view.get();
        return view;
    }
    void AddMenuItems(QWidget*, QMenu*, QMenu*, QMenu*) override {}

    std::optional<WizardAnswers> answers;
    int wizard_calls = 0;
    std::function<void(ClsWebsite&)> edit_properties;
    bool properties_ok = false;
    std::vector<std::string> delete_ids;
    int delete_result = 2;
    int spam_calls = 0;
    StubLogFiles* log_files = nullptr;
};

// One test's program: private folders, the singletons, recorded message boxes answered with
// answer, and (with real_engine) the engine and template library of the build bound.
class AppWorld {
public:
    explicit AppWorld(bool real_engine = false, MsgAnswer answer = MsgAnswer::Ok) : boxes(answer) {
        qt_test::App();
        if (!real_engine) return;
        std::string error;
        EXPECT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) << error;
    }
    ~AppWorld() { Services::Replace(&Services::main_window_dialogs, nullptr); }
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    [[nodiscard]] std::string Folder(const std::string& name) const {
        return state.dir().str(name);
    }
    [[nodiscard]] static ClsSettings& Settings() { return *Globals::Settings(); }

    // A stored site with this title and its stylesheets, its reports folder inside the test's
    // folder; its id.
    std::string MakeSite(const std::string& title) {
        ClsWebsite site(&Settings());
        site.Title = title;
        site.ReportsFolder = Folder("Reports-" + title);
        EXPECT_TRUE(site.Realize());
        // The stylesheets a new site gets from the template library.
        std::error_code error;
        std::filesystem::create_directories(site.XslTemplates().Path_WithSlash(), error);
        std::filesystem::copy(LV_GENERATED_XSL_DIR, site.XslTemplates().Path_WithSlash(),
                              std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
        return site.Id();
    }

    bool SawBox(const std::string& part) const {
        for (const auto& box : boxes.shown)
            if (box.prompt.find(part) != std::string::npos) return true;
        return false;
    }

    common_test::ScopedEnv templates{"LV_LV2RES_PATH", LV2RES_LIBRARY_PATH};
    site_test::ProgramState state;
    common_test::ScopedEnv runtime{"XDG_RUNTIME_DIR", state.dir().str()};
    ui_test::Boxes boxes;
};

struct RunRow {
    LvDate::Date first;
    LvDate::Date last;
    const char* formats;  // ClsReportFormats::ApplySelectionsText
    bool outside;         // its folder lies outside the site's reports folder
};

// A site whose library holds the runs, opened as the current site.
class Library {
public:
    Library(AppWorld& world, const std::vector<RunRow>& rows) {
        const std::string id = world.MakeSite("Shop");
        Globals::SetCurrentWebsite(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(id));
        site = Globals::CurrentWebsite();
        std::filesystem::create_directories(site->ReportsFolder);
        std::int32_t tick = 1000;
        for (const RunRow& row : rows) {
            auto run = std::make_shared<ClsRunSettings>();
            run->FirstDate = row.first;
            run->LastDate = row.last;
            run->CreateDate = LvDate::AtMidnight(row.last) + std::chrono::hours(13) +
                              std::chrono::minutes(5) + std::chrono::seconds(9);
            run->ReportFormats().ApplySelectionsText(row.formats);
            RunFolderPlace place = SiteReports::RunFolderPlaceFor(*site, AppWorld::Settings());
            if (row.outside) place.reports_folder = world.Folder("Elsewhere") + "/";
            std::filesystem::create_directories(place.reports_folder);
            place.tick_count = [&tick] { return ++tick; };
            EXPECT_TRUE(run->Commit(place));
            folders.push_back(ShellApi_Strip(run->Path_RunRootFolderWithSlash()));
            site->RunLibrary().AddSorted(run);
        }
        EXPECT_TRUE(SiteReports::CommitLibrary(*site));
    }
    static std::string ShellApi_Strip(std::string path) {
        if (!path.empty() && path.back() == '/') path.pop_back();
        return path;
    }
    [[nodiscard]] std::int32_t StoredRuns() const {
        ClsRunLibrary stored;
        EXPECT_TRUE(stored.LoadFrom(site->Path_ExistingReportsXmlFile()));
        return stored.Count();
    }

    ClsWebsite* site = nullptr;
    std::vector<std::string> folders;  // in the order of the rows given
};

}  // namespace app_test
