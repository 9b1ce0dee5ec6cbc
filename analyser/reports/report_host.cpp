#include "analyser/reports/report_host.h"

#include "analyser/common/services.h"

ReportHead IReportHost::Head(const IReport& /*report*/, const ClsRunSettings& /*run*/,
                             const RunContext& /*context*/, bool /*saved_from_url*/) {
    return ReportHead{.saved_from_comment = {}, .general_xml = "<General/>"};
}

namespace ReportHost {

IReportHost& Current() {
    static IReportHost stand_in;
    IReportHost* host = Services::Current().report_host.get();
    return host != nullptr ? *host : stand_in;
}

}  // namespace ReportHost
