#include "analyser/reports/report_host.h"

namespace {

std::shared_ptr<IReportHost>& Installed() {
    static std::shared_ptr<IReportHost> host;
    return host;
}

}  // namespace

ReportHead IReportHost::Head(const IReport& /*report*/, const ClsRunSettings& /*run*/,
                             bool /*saved_from_url*/) {
    return ReportHead{.saved_from_comment = {}, .general_xml = "<General/>"};
}

bool IReportHost::TransformReport(xmlDoc* /*document*/, const ClsReportFormat& /*format*/,
                                  const std::string& /*output_path*/, const IReport& /*report*/) {
    return false;
}

bool IReportHost::RendersRowsApart(const IReport& /*report*/, const ClsReportFormat& /*format*/) {
    return false;
}

bool IReportHost::TransformReportInParts(const std::vector<xmlDoc*>& /*parts*/,
                                         const ClsReportFormat& /*format*/,
                                         const std::string& /*output_path*/,
                                         const IReport& /*report*/) {
    return false;
}

bool IReportHost::TransformNoData(const IReport& /*report*/, const ClsReportFormat& /*format*/,
                                  xmlDoc* /*document*/) {
    return false;
}

std::string IReportHost::RoamingFolderWithSlash() {
    return {};
}

std::string IReportHost::ChartsFolderWithSlash() {
    return {};
}

namespace ReportHost {

IReportHost& Current() {
    static IReportHost stand_in;
    const std::shared_ptr<IReportHost>& host = Installed();
    return host ? *host : stand_in;
}

void Install(std::shared_ptr<IReportHost> host) {
    Installed() = std::move(host);
}

}  // namespace ReportHost
