// The head of every report's analysis document (root "ReportInfo" with its "General" element) and
// the small report-level helpers of LvUtils: the "saved from url" marker, report categories, the
// order of the save and create passes, the hidden report, the top pages handed from the top page
// views report to the summary report, chart point counts and chart time labels. The names of the
// content types are in analyser/common/lv_utils_content_types.h.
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
// Dates are written in the general date form of the product's home market: "7/31/2006", and
// "8/1/2006 9:15:02 AM" for a time of day (no time at exactly midnight).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/lv_date.h"
#include "analyser/common/lv_utils_content_types.h"
#include "analyser/reports/run_interfaces.h"

class ClsWebsite;

namespace LvUtils {

// The header of the analysis document, made its document element; nullptr without a document.
// The site's title and home page come from Globals::CurrentWebsite() (empty when none is open).
xmlNode* WriteReportInfoHeader(xmlDoc* document, const IReport& report, const ClsRunSettings& run);

// Puts the comment "saved from url=(NNNN)<url>" before the document element and appends
// SavedFromUrl (CDATA) to /ReportInfo/General/Domain, for the open site's home page. Does nothing
// without a document, an open site or a home page.
void AddSavedFromUrl(xmlDoc* document);

// Keeps deep copies of the first count children of results for the summary report, replacing
// whatever was kept before.
void KeepTopPagesForSummary(xmlNode* results, int count);
// Appends deep copies of the kept rows to target, in order, and forgets them (used once).
// Nothing is appended when nothing is kept.
void AppendSavedTopPages(xmlNode* target);
// Forgets the kept rows. The run controller calls it when a run begins, so that a summary never
// shows the pages of an earlier run.
void ClearSavedTopPages();
// True while rows are kept.
[[nodiscard]] bool HasSavedTopPages();

// What the run controller does when a run begins, before any report is saved: the run's
// mark-of-the-web text from the site's home page (empty without a site), no top pages of an
// earlier run, broken stylesheets named again, and fresh version texts for the stylesheets
// (Globals::InitVersionStrings).
void BeginReportRun(const ClsWebsite* site);

// min(rows, maximum) for limit -1, else min(limit, rows, maximum).
[[nodiscard]] long ChartPointCount(long limit, long rows, long maximum);
// "HH:MM:SS" of a Currency number of seconds (hours at least two digits).
[[nodiscard]] std::string FormatSecondsHms(std::int64_t seconds_currency);

// The general date form of the header (see above).
[[nodiscard]] std::string FormatGeneralDate(const LvDate::Date& date);
[[nodiscard]] std::string FormatGeneralDateTime(const LvDate::DateTime& when);

}  // namespace LvUtils
