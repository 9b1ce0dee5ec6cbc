// The report host of the program: the report header from the open web site.
#include <libxml/tree.h>

#include <memory>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/report_host.h"
#include "analyser/reports/run_context.h"
#include "analyser/site/globals.h"
#include "analyser/site/report_info.h"
#include "analyser/site/site_reports.h"

namespace {

std::string Content(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

class SiteReportHost final : public IReportHost {
public:
    ReportHead Head(const IReport& report, const ClsRunSettings& run, const RunContext& context,
                    bool saved_from_url) override {
        // The header is built once more by the one procedure that writes it, on a small
        // document, and handed over as text.
        ReportHead head;
        const XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
        xmlNode* info =
            ReportInfo::WriteReportInfoHeader(doc.get(), report, run, context.mark_of_the_web);
        if (saved_from_url) ReportInfo::AddSavedFromUrl(doc.get());
        for (xmlNode* node = doc->children; node != nullptr && node != info; node = node->next)
            if (node->type == XML_COMMENT_NODE) head.saved_from_comment = Content(node);
        for (xmlNode* child = info != nullptr ? info->children : nullptr; child != nullptr;
             child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                head.general_xml += XMLUtils::SerializeNode(doc.get(), child);
        return head;
    }

    void BeginReportRun() override { ReportInfo::BeginReportRun(); }
};

}  // namespace

namespace SiteReports {

std::shared_ptr<IReportHost> ProgramReportHost() {
    return std::make_shared<SiteReportHost>();
}

}  // namespace SiteReports
