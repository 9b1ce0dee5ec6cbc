// What the tests of the report classes share: a report world with its charts captured instead of
// drawn, saving a report by id, the paths of its files, and the documents' canonical form.
#pragma once

#include <gtest/gtest.h>

#include <libxml/c14n.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_model.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/i_report.h"
#include "platform/atomic_file.h"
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

inline XMLUtils::XmlDocPtr LoadFile(const std::string& path) {
    return XMLUtils::ParseXml(platform::read_file(path).value_or(""));
}

inline std::string Text(xmlDoc* doc, const char* xpath) {
    return XMLUtils::GetNodeText(reinterpret_cast<xmlNode*>(doc), xpath);
}

// Charts are captured instead of drawn; the picture file gets a few bytes.
class CapturedCharts {
public:
    CapturedCharts() {
        ChartExport::SetRenderer([this](const ChartModel& chart, const std::string& path) {
            charts.push_back(chart);
            paths.push_back(path);
            return fail_next ? (fail_next = false) : platform::write_file_atomic(path, "PNG");
        });
    }
    ~CapturedCharts() { ChartExport::SetRenderer(nullptr); }
    CapturedCharts(const CapturedCharts&) = delete;
    CapturedCharts& operator=(const CapturedCharts&) = delete;

    std::vector<ChartModel> charts;
    std::vector<std::string> paths;
    bool fail_next = false;
};

class ReportClasses : public ::testing::Test {
protected:
    void SetUp() override { EngineBinding::ResetSummaryTotals(); }

    std::unique_ptr<IReport> Saved(const std::string& id, ClsRunSettings& run) {
        auto report = EngineBinding::NewReport(id);
        EXPECT_NE(report, nullptr) << id;
        report->InitRun(run);
        const ReportOutcome outcome = report->SaveAnalysisToDisk();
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
