// The world a report class runs in, for tests: isolated program folders with the settings, the
// web site "Example & Sons Shop" (home page http://www.example.com/) open with the program's
// report host, the chart templates in the roaming Charts folder, URL wrapping on, and runs of
// July 2006 created on 1 August 2006 at 9:15:02 AM, as the fixture documents were written.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_model.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_host.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "platform/atomic_file.h"
#include "tests/analyser/reports/recording_engine.h"
#include "tests/analyser/site/site_test_support.h"

namespace reports_test {

// The days, creation time and comments of the fixtures' run: July 2006, created on 1 August 2006
// at 9:15:02 AM.
inline void SetFixtureDates(ClsRunSettings& run) {
    run.FirstDate = LvDate::MakeDate(2006, 7, 1);
    run.LastDate = LvDate::MakeDate(2006, 7, 31);
    run.CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2006, 8, 1)) +
                     std::chrono::seconds(9 * 3600 + 15 * 60 + 2);
    run.Comments = "July figures, first pass";
}

class ReportWorld {
public:
    ReportWorld() {
        auto site = std::make_unique<ClsWebsite>(Globals::Settings());
        site->SetId("Website1");
        site->Title = "Example & Sons Shop";
        site->HomePageUrl.SetFullUrl("http://www.example.com/");
        xsl_folder_ = SiteReports::XslFolderWithSlash(*site);
        Globals::SetCurrentWebsite(std::move(site));
        std::filesystem::create_directories(xsl_folder_);
        Services::Replace(&Services::report_host, SiteReports::ProgramReportHost());
        charts_ = SiteReports::ChartsFolderWithSlash();
        std::filesystem::create_directories(charts_);
#ifdef LV_CHART_TEMPLATES_DIR
        for (const auto& entry : std::filesystem::directory_iterator(LV_CHART_TEMPLATES_DIR))
            std::filesystem::copy_file(entry.path(), charts_ + entry.path().filename().string());
#endif
    }
    ~ReportWorld() {
        Services::Replace(&Services::report_host, nullptr);
    }
    ReportWorld(const ReportWorld&) = delete;
    ReportWorld& operator=(const ReportWorld&) = delete;

    [[nodiscard]] const common_test::TempDir& dir() const {
        return state_.dir();
    }
    [[nodiscard]] const std::string& XslFolder() const {
        return xsl_folder_;
    }
    [[nodiscard]] const std::string& ChartsFolder() const {
        return charts_;
    }

    // Every stylesheet of a folder (the generated ones) into the site's Xsl folder.
    void InstallStylesheets(const std::string& folder) const {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::copy_file(entry.path(), xsl_folder_ + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // One file as the site's stylesheet of that name.
    void InstallStylesheet(const std::string& file, const std::string& name) const {
        std::filesystem::copy_file(file, xsl_folder_ + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A committed run of July 2006: formats as the registry writes them (" 1  2  3 "), the row
    // limit, charts on or off.
    [[nodiscard]] std::unique_ptr<ClsRunSettings> NewRun(std::string_view formats = " 1 ",
                                                         std::int32_t results_count = 25,
                                                         bool charts = true) {
        auto run = std::make_unique<ClsRunSettings>();
        SetFixtureDates(*run);
        run->ResultsCount = results_count;
        run->RunOptions().CreateCharts = charts;
        run->ReportFormats().ApplySelectionsText(formats);
        RunFolderPlace place;
        place.reports_folder = dir().str("Reports");
        place.common_files_folder = dir().str("CommonFiles");
        place.mark_of_the_web = RunState::MarkOfTheWebFor("http://www.example.com/");
        place.tick_count = [this] { return ++tick_; };
        std::filesystem::create_directories(place.reports_folder);
        std::filesystem::create_directories(place.common_files_folder);
        EXPECT_TRUE(run->Commit(place));
        return run;
    }

private:
    site_test::ProgramState state_;
    std::string xsl_folder_;
    std::string charts_;
    std::int32_t tick_ = 1000;
};

// The text of a node and its descendants.
[[nodiscard]] inline std::string NodeContent(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// What the reports render with in the program as it stands (the open web site, the roaming folder,
// the version texts and the installed chart renderer), asked when a test renders.
[[nodiscard]] inline ReportRenderContext RenderContext() {
    return SiteReports::RenderContextFor(Globals::CurrentWebsite());
}
// What a report's save and create are handed: the bound engine and RenderContext().
[[nodiscard]] inline RunContext Context() {
    return SiteReports::RunContextFor(Globals::CurrentWebsite(), Engine::Current());
}

// A document file as the reports wrote it; nullptr when it is not well formed.
[[nodiscard]] inline XMLUtils::XmlDocPtr LoadFile(const std::string& path) {
    return XMLUtils::ParseXml(platform::read_file(path).value_or(""));
}

// The text an XPath selects in a document.
[[nodiscard]] inline std::string Text(xmlDoc* doc, const char* xpath) {
    return XMLUtils::GetNodeText(reinterpret_cast<xmlNode*>(doc), xpath);
}

// Charts are captured instead of drawn; the picture file gets a few bytes.
class CapturedCharts {
public:
    CapturedCharts() {
        Services::Replace(
            &Services::chart_renderer, [this](const ChartModel& chart, const std::string& path) {
                charts.push_back(chart);
                paths.push_back(path);
                return fail_next ? (fail_next = false) : platform::write_file_atomic(path, "PNG");
            });
    }
    ~CapturedCharts() { Services::Replace(&Services::chart_renderer, nullptr); }
    CapturedCharts(const CapturedCharts&) = delete;
    CapturedCharts& operator=(const CapturedCharts&) = delete;

    std::vector<ChartModel> charts;
    std::vector<std::string> paths;
    bool fail_next = false;
};

// A file of tests/data.
[[nodiscard]] inline std::string TestData(std::string_view relative) {
    const char* env = std::getenv("LV_TEST_DATA_DIR");
    return std::string(env != nullptr && *env != '\0' ? env : "tests/data") + "/" +
           std::string(relative);
}

// A fixture document of tests/data/reports.
[[nodiscard]] inline XMLUtils::XmlDocPtr LoadFixture(std::string_view id) {
    return XMLUtils::ParseXml(
        platform::read_file(TestData("reports/" + std::string(id) + ".xml")).value_or(""));
}

}  // namespace reports_test
