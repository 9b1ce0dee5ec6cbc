// IReportHost: what the report classes need of the program around them and cannot reach from
// this library: the header of every analysis document (it names the open web site) and the start
// of a run. The program puts the web-site side's host in its services (services.h: report_host;
// SiteReports::ProgramReportHost in site/); tests put their own. Until then a host whose header is
// an empty "General" stands in. What a report needs to render comes with its render context
// (report_render_context.h), not from here.
//
// Everything here runs on the user-interface thread (the save pass); the create pass's worker
// threads never ask the host.
#pragma once

#include <memory>
#include <string>

class ClsRunSettings;
class IReport;
struct RunContext;

// The head of an analysis document, serialised: the "saved from url" comment text that goes
// before everything else (empty for none) and the element "General" as XML text.
struct ReportHead {
    std::string saved_from_comment;
    std::string general_xml;
};

class IReportHost {
public:
    virtual ~IReportHost() = default;

    // The header of the report's document for this run, saved with that run's context (whose
    // mark of the web it carries); with saved_from_url the site's home page also goes into a
    // first comment and the element "SavedFromUrl" of "Domain".
    [[nodiscard]] virtual ReportHead Head(const IReport& report, const ClsRunSettings& run,
                                          const RunContext& context, bool saved_from_url);
    // What the program does for the report writers when a run begins besides the summary totals
    // (the stylesheet problems, the version texts).
    virtual void BeginReportRun() {}
};

namespace ReportHost {

// The host of the installed services, or the stand-in.
[[nodiscard]] IReportHost& Current();

}  // namespace ReportHost
