// What the tests of the report classes share beyond the report world: the fixture of a test (its
// world, its charts captured instead of drawn, the summary totals cleared), saving a report by id,
// the paths of its files, and the documents' canonical form.
#pragma once

#include <gtest/gtest.h>

#include <libxml/c14n.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analyser/reports/engine_binding.h"
#include "analyser/reports/i_report.h"
#include "analyser/reports/report_host.h"
#include "tests/analyser/reports/report_world.h"

namespace reports_test {

// The document in canonical form with its comments: blanks between elements and the CDATA
// sections' boundaries no longer count.
inline std::string Canonical(xmlDoc* doc) {
    xmlChar* out = nullptr;
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 1, &out);
    std::string text = size > 0 ? std::string(reinterpret_cast<char*>(out), size) : "";
    xmlFree(out);
    return text;
}

class ReportClasses : public ::testing::Test {
protected:
    void SetUp() override { EngineBinding::ResetSummaryTotals(); }

    // The domain names file of the fixtures into the program's roaming folder.
    void InstallDomainNames() const {
        std::filesystem::copy_file(TestData("reports/config/Domains.XML"), DomainNamesPath(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static std::string DomainNamesPath() {
        return reports_test::RenderContext().roaming_folder + "Domains.XML";
    }

    std::unique_ptr<IReport> Saved(const std::string& id, ClsRunSettings& run) {
        auto report = EngineBinding::NewReport(id);
        EXPECT_NE(report, nullptr) << id;
        report->InitRun(run);
        const ReportOutcome outcome = report->SaveAnalysisToDisk(reports_test::Context());
        EXPECT_TRUE(outcome.ok) << outcome.error;
        return report;
    }
    static std::string XmlOf(const ClsRunSettings& run, const std::string& id) {
        return run.Path_XmlSubFolderWithSlash() + id + ".xml";
    }
    static std::string FileOf(const ClsRunSettings& run, std::int32_t format,
                              const std::string& name) {
        return run.Path_RunSubFolderWithSlash(format) + name;
    }

    ReportWorld world;
    CapturedCharts captured;
};

}  // namespace reports_test
