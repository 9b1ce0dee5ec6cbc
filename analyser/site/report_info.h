// ReportInfo: the head of every report's analysis document (root "ReportInfo" with its "General"
// element) and the report-level helpers that need the open web site: the "saved from url" marker
// and the start of a run for the report writers. The helpers without the site are in date_text.h
// (dates and time labels), chart_points.h and summary_top_pages.h (the top pages handed to the
// summary report); the names of the content types in analyser/common/content_types.h.
//
// Header layout (the stylesheets read it under these names):
//   <ReportInfo Version="1">
//     <General>
//       <Name>report title</Name>
//       <DatesAnalyzed FirstDate=".." LastDate=".."/>
//       <CreateDate Date=".." DateTime=".."/>
//       <Comments><![CDATA[..]]></Comments>        (left out when the trimmed comments are empty)
//       <Domain><Name/><UrlPrefix/><UrlPrefixSlash/><MarkOfTheWeb/>[<SavedFromUrl/>]</Domain>
//     </General>
//     ... Totals and Results, written by the report ...
// Dates are written by DateText::FormatGeneralDate and FormatGeneralDateTime (date_text.h).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/lv_date.h"
#include "analyser/reports/run_interfaces.h"

class ClsWebsite;

namespace ReportInfo {

// The header of the analysis document, made its document element; nullptr without a document.
// The site's title and home page come from Globals::CurrentWebsite() (empty when none is open);
// MarkOfTheWeb is the run's (RunContext::mark_of_the_web).
xmlNode* WriteReportInfoHeader(xmlDoc* document, const IReport& report, const ClsRunSettings& run,
                               std::string_view mark_of_the_web);

// Puts the comment "saved from url=(NNNN)<url>" before the document element and appends
// SavedFromUrl (CDATA) to /ReportInfo/General/Domain, for the open site's home page. Does nothing
// without a document, an open site or a home page.
void AddSavedFromUrl(xmlDoc* document);

// What the run controller does when a run begins, before any report is saved: no top pages and
// no unwritten files of an earlier run, broken stylesheets named again, and fresh version texts
// for the stylesheets (Globals::InitVersionStrings). EngineBinding::ResetSummaryTotals runs it
// through the report host of the web-site side (SiteReports::ProgramReportHost). The run's mark
// of the web is not kept here: its context carries it (SiteReports::RunContextFor).
void BeginReportRun();

}  // namespace ReportInfo
