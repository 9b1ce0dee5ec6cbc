// report-pages OUTPUT FORMATS ID...: renders the fixture documents of the named reports
// (tests/data/reports/<Id>.xml) through their report classes into a run folder in OUTPUT (Html/
// with its charts, and Word/ and CSV/ as FORMATS names them: " 1  2  3 "), printing the path of
// each HTML page written, or why a report could not be rendered (a report without a class yet).
// scripts/render-report-pngs runs it.
#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "analyser/site/globals.h"
#include "tools/report-pages/report_pages.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: report-pages OUTPUT FORMATS ID...\n");
        return 2;
    }
    const std::string output = argv[1];
    int failed = 0;
    {
        ReportPages pages({.output = output,
                           .stylesheets = LV_GENERATED_XSL_DIR,
                           .chart_templates = LV_CHART_TEMPLATES_DIR,
                           .common_files = LV_COMMON_FILES_DIR},
                          argv[2]);
        for (int i = 3; i < argc; ++i) {
            std::string error;
            if (pages.Render(argv[i], std::string(LV_REPORT_FIXTURES_DIR) + "/" + argv[i] + ".xml",
                             error)) {
                std::printf("%s\n", pages.HtmlPage(argv[i]).c_str());
            } else {
                std::fprintf(stderr, "report-pages: %s\n", error.c_str());
                ++failed;
            }
        }
    }
    // The program's singletons end here, while the engine they call on the way out still exists
    // (left to the exit handlers, they outlive it).
    Globals::ReleaseSingletons();
    return failed == 0 ? 0 : 1;
}
