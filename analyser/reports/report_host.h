// IReportHost: what the report classes need of the program around them and cannot reach from
// this library: the header of every analysis document (it names the open web site), the
// stylesheet transforms (the site's Xsl folder), the folder of the chart templates (the program's
// roaming folder) and the start of a run. The web-site side installs the program's host
// (SiteReports::InstallReportHost, lv_reports_services); tests install their own. Until then a
// host whose header is an empty "General", which renders nothing and knows no chart folder, stands
// in.
//
// Head and BeginReportRun run on the user-interface thread; the transforms and the folders are
// also asked from the create pass's worker threads, several at once.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

class ClsReportFormat;
class ClsRunSettings;
class IReport;

// The head of an analysis document, serialised: the "saved from url" comment text that goes
// before everything else (empty for none) and the element "General" as XML text.
struct ReportHead {
    std::string saved_from_comment;
    std::string general_xml;
};

class IReportHost {
public:
    virtual ~IReportHost() = default;

    // The header of the report's document for this run; with saved_from_url the site's home page
    // also goes into a first comment and the element "SavedFromUrl" of "Domain".
    [[nodiscard]] virtual ReportHead Head(const IReport& report, const ClsRunSettings& run,
                                          bool saved_from_url);
    // Renders the document through the report's stylesheet for the format into output_path;
    // false when nothing was written (the host names a broken stylesheet itself).
    virtual bool TransformReport(xmlDoc* document, const ClsReportFormat& format,
                                 const std::string& output_path, const IReport& report);
    // True when the report's stylesheet for the format renders each row of Results apart (its
    // records of a row depend on that row and the rest of the document, never on other rows), so
    // that a document held in parts can be rendered part by part (TransformReportInParts).
    [[nodiscard]] virtual bool RendersRowsApart(const IReport& report,
                                                const ClsReportFormat& format);
    // TransformReport of a document held in parts (ReportDocumentReader::LoadInParts), for a
    // stylesheet that renders the rows apart: the parts rendered at once, the header only in the
    // first, and written one after another into output_path.
    virtual bool TransformReportInParts(const std::vector<xmlDoc*>& parts,
                                        const ClsReportFormat& format,
                                        const std::string& output_path, const IReport& report);
    // The page of a report without rows (HTML only); false when nothing was written.
    virtual bool TransformNoData(const IReport& report, const ClsReportFormat& format,
                                 xmlDoc* document);
    // The program's roaming folder, ending in "/", and its "Charts/" folder ("" when unknown).
    [[nodiscard]] virtual std::string RoamingFolderWithSlash();
    [[nodiscard]] virtual std::string ChartsFolderWithSlash();
    // What the program does for the report writers when a run begins besides the summary totals
    // (the mark of the web, the stylesheet problems, the version texts).
    virtual void BeginReportRun() {}
};

namespace ReportHost {

[[nodiscard]] IReportHost& Current();
// nullptr puts the stand-in back.
void Install(std::shared_ptr<IReportHost> host);

}  // namespace ReportHost
