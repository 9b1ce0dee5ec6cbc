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
