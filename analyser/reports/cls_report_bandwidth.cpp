/*
 * Writes four bandwidth reports as XML and supplies what their charts need. Each WriteResults
 * pulls figures from the engine, writes one element per row and returns the totals taken after the
 * rows. The charts work from attributes of those elements, so the names written here must match
 * the names in the chart fillings and in the ChartPoint methods. The day and hour reports only
 * describe their charts in a constant, while the file and content type reports compute each point
 * themselves.
 */
#include "analyser/reports/cls_report_bandwidth.h"

#include <cmath>
#include <string>

#include "analyser/common/content_types.h"
#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_top_content.h"
#include "analyser/reports/date_text.h"

namespace {

constexpr int kFileSplitWidth = 35;
// 1024 * 1024, so 5242880 bytes are charted as 5.
constexpr double kBytesPerMegabyte = 1048576.0;

// The attribute names must stay the same as those WriteResults of the day report passes to
// WriteBytes.
constexpr ClsReportPositionChart::Filling kDayChart = {
    .most_points = 31,
    .series = {{{.title = "Megabytes Sent", .attribute = "BytesSent", .divisor = kBytesPerMegabyte},
                {.title = "Megabytes Received",
                 .attribute = "BytesReceived",
                 .divisor = kBytesPerMegabyte}}},
    .day_labels = true};

// The 24 points match the 24 hours that the hour report always writes.
constexpr ClsReportPositionChart::Filling kHourChart = {
    .most_points = 24,
    .series = {{{.title = "MBytes Sent", .attribute = "BytesSent", .divisor = kBytesPerMegabyte},
                {.title = "MBytes Received",
                 .attribute = "BytesReceived",
                 .divisor = kBytesPerMegabyte}}}};

// The attributes appear in the order of the arguments: the day report puts the sent bytes first,
// the hour and content type reports the received bytes.
void WriteBytes(XmlStreamWriter& out, const char* first, Currency first_value, const char* second,
                Currency second_value) {
    out.CurrencyAttribute(first, first_value);
    out.CurrencyAttribute(second, second_value);
}

}  // namespace

// ---- By file --------------------------------------------------------------------------------

ClsReportBandwidthByFile::ClsReportBandwidthByFile(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the files that used the most bandwidth for the days "
                     "analyzed.") {}

// The InitResults call is an argument, so it has run before WriteListRows can ask for the first
// row. The row's hits serve as the figure that tells WriteListRows about the row.
std::vector<TotalsItem> ClsReportBandwidthByFile::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportBandwidthByFile_InitResults() != 0,
        [&] { return engine.ReportBandwidthByFile_NextResult(); },
        [](const TopContentRow& row) { return row.hits; },
        [](XmlStreamWriter& out, const TopContentRow& row, std::int64_t /*n*/) {
            // The row layout is shared with the top content report, so a change there alters this
            // report as well. The URL is passed both whole and split.
            ClsReportTopContent::WriteRow(out, "Hits", row.hits, row.visits, row.bytes, row.url,
                                          out.SplitUrl(row.url, kFileSplitWidth));
        });
    const TopContentRow totals = engine.ReportBandwidthByFile_Totals();
    return ListTotals(rows, {{"Hits", CurrencyText(totals.hits)},
                             {"Visits", CurrencyText(totals.visits)},
                             {"Bytes", CurrencyText(totals.bytes)}});
}

// Reads the bytes back from the written element, a missing attribute counting as 0, and rounds the
// megabytes to four decimals: 1500000 bytes give 1.4305, while 52 bytes give 0. Only the value is
// replaced; the label stays the base class's.
ClsReportFrame::ChartPointValue ClsReportBandwidthByFile::ChartPoint(xmlNode* result) const {
    const double megabytes = AttributeNumber(result, "Bytes").value_or(0) / kBytesPerMegabyte;
    return {.value = std::round(megabytes * 10000.0) / 10000.0,
            .label = ClsReportFrame::ChartPoint(result).label};
}

// ---- By day ---------------------------------------------------------------------------------

ClsReportBandwidthByDay::ClsReportBandwidthByDay(const ReportRow& row)
    : ClsReportPositionChart(
          row, "This report shows the bandwidth used on each of the days analyzed.", kDayChart) {}

std::vector<TotalsItem> ClsReportBandwidthByDay::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // Every day the engine lists is written, also one whose bytes are both 0.
    const std::int64_t rows = WriteListRows(
        results, engine.ReportBandwidthByDay_InitResults() != 0,
        [&] { return engine.ReportBandwidthByDay_NextResult(); },
        [](const BandwidthByDayRow& row) {
            // The date is tested as well, so a day without traffic still yields 1; 0 is left for a
            // row with neither a date nor a positive byte count.
            return row.bytes_sent > 0 || row.bytes_received > 0 || row.date != 0 ? 1 : 0;
        },
        [&engine](XmlStreamWriter& out, const BandwidthByDayRow& row, std::int64_t /*n*/) {
            out.Attribute("Date", DateText::FormatEngineDay(engine, row.date));
            WriteBytes(out, "BytesSent", row.bytes_sent, "BytesReceived", row.bytes_received);
        });
    const BandwidthByDayRow totals = engine.ReportBandwidthByDay_Totals();
    return ListTotals(rows, {{"BytesSent", CurrencyText(totals.bytes_sent)},
                             {"BytesReceived", CurrencyText(totals.bytes_received)}});
}

// ---- By hour --------------------------------------------------------------------------------

ClsReportBandwidthByHour::ClsReportBandwidthByHour(const ReportRow& row)
    : ClsReportPositionChart(
          row,
          "This report shows the bandwidth used in each hour of the day for the days analyzed.",
          kHourChart) {}

// Hours are fetched by index instead of through WriteListRows, so there is no InitResults step and
// an hour without traffic still gets its element. That keeps HourIndex equal to the element's
// position, 0 to 23.
std::vector<TotalsItem> ClsReportBandwidthByHour::WriteResults(XmlStreamWriter& results) {
    constexpr std::int32_t kHours = 24;
    IEngine& engine = SavedWith().engine;
    for (std::int32_t hour = 0; hour < kHours; ++hour) {
        const BandwidthPair bytes = engine.ReportBandwidthByHour_GetResult(hour);
        results.StartElement("Result");
        results.Attribute("HourIndex", std::int64_t{hour});
        WriteBytes(results, "BytesReceived", bytes.received, "BytesSent", bytes.sent);
        results.EndElement();
        results.Raw("\n");
    }
    const BandwidthPair totals = engine.ReportBandwidthByHour_Totals();
    // The row count is the fixed 24, however many hours had traffic.
    return ListTotals(kHours, {{"BytesReceived", CurrencyText(totals.received)},
                               {"BytesSent", CurrencyText(totals.sent)}});
}

// ---- By content type ------------------------------------------------------------------------

ClsRptBandwidthByContentTyp::ClsRptBandwidthByContentTyp(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the bandwidth used by each content type for the days "
                     "analyzed.") {}

std::vector<TotalsItem> ClsRptBandwidthByContentTyp::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportBandwidthByContentType_InitResults() != 0,
        [&] { return engine.ReportBandwidthByContentType_NextResult(); },
        [](const BandwidthByContentTypeRow& row) {
            // Only a row with both byte counts at 0 yields 0; unlike in the day report, the row's
            // key plays no part.
            return row.bytes_sent != 0 || row.bytes_received != 0 ? 1 : 0;
        },
        [](XmlStreamWriter& out, const BandwidthByContentTypeRow& row, std::int64_t /*n*/) {
            // The type is written as its number; the chart looks up the display name from it in
            // ChartPoint.
            out.Attribute("ContentType", std::int64_t{row.content_type});
            WriteBytes(out, "BytesReceived", row.bytes_received, "BytesSent", row.bytes_sent);
        });
    const BandwidthByContentTypeRow totals = engine.ReportBandwidthByContentType_Totals();
    return ListTotals(rows, {{"BytesReceived", CurrencyText(totals.bytes_received)},
                             {"BytesSent", CurrencyText(totals.bytes_sent)}});
}

ClsReportFrame::ChartPointValue ClsRptBandwidthByContentTyp::ChartPoint(xmlNode* result) const {
    // A number outside the content types (1 to 11) is named "Unknown".
    const double type = AttributeNumber(result, "ContentType").value_or(0);
    // The range is tested on the double before the cast, since casting a value that does not fit
    // an int is undefined. Type 3 stays 3, while 0, 12 or a missing attribute become 0.
    const int known = type >= 1 && type <= 11 ? static_cast<int>(type) : 0;
    // The value is charted as stored in the attribute, without the division to megabytes that the
    // file report makes.
    return {.value = AttributeNumber(result, ChartValueAttribute()).value_or(0),
            .label = ContentTypes::ContentTypeDisplayName(known, true)};
}

// The base class has to fill the chart first: DeleteRow0 removes whatever point is in front at
// that moment and moves the others down one position.
void ClsRptBandwidthByContentTyp::FillChart(ChartModel& chart) {
    ClsReportFrame::FillChart(chart);
    chart.DeleteRow0();
}
