#include "tests/analyser/reports/fixture_engine.h"

#include <cmath>
#include <string>

#include "analyser/common/xml_utils.h"

namespace reports_test {

namespace {

std::optional<Currency> AsCurrency(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    const std::string copy(text);
    try {
        const double value = std::stod(copy, &used);
        if (used != copy.size()) return std::nullopt;
        return static_cast<Currency>(std::llround(value * 10000.0));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

Currency CountOf(const FixtureEngine::Counts& counts, std::string_view name) {
    const auto found = counts.find(name);
    return found != counts.end() ? found->second : 0;
}

std::string Content(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

}  // namespace

FixtureEngine::FixtureEngine(xmlDoc* fixture) {
    xmlNode* root = xmlDocGetRootElement(fixture);
    for (xmlNode* part = root != nullptr ? root->children : nullptr; part; part = part->next) {
        if (Named(part, "Totals")) {
            for (xmlNode* item = part->children; item; item = item->next)
                if (item->type == XML_ELEMENT_NODE)
                    if (auto value = AsCurrency(Content(item)))
                        totals[reinterpret_cast<const char*>(item->name)] = *value;
        }
        if (!Named(part, "Results")) continue;
        for (xmlNode* result = part->children; result; result = result->next) {
            if (!Named(result, "Result")) continue;
            Row row;
            for (xmlAttr* a = result->properties; a; a = a->next)
                if (auto value = AsCurrency(Content(reinterpret_cast<xmlNode*>(a))))
                    row.counts[reinterpret_cast<const char*>(a->name)] = *value;
            row.url = XMLUtils::GetNodeText(result, "Uri2/Raw");
            rows.push_back(std::move(row));
        }
    }
    const auto text = [&](const char* xpath) {
        return AsCurrency(XMLUtils::GetNodeText(root, xpath)).value_or(0);
    };
    summary = {{1, text("/ReportInfo/Totals/Visitors")},
               {2, text("/ReportInfo/Results/VisitorsOnce")},
               {3, text("/ReportInfo/Results/VisitorsMultiple")},
               {4, text("/ReportInfo/Results/AverageVisitDuration")},
               {5, text("/ReportInfo/Results/MedianVisitDuration")}};
}

std::int32_t FixtureEngine::Init(std::string_view name, std::vector<std::string> arguments) {
    Record({name, std::move(arguments)});
    cursor_ = 0;
    return rows.empty() ? 0 : 1;
}

const FixtureEngine::Row* FixtureEngine::Next(std::string_view name,
                                              std::vector<std::string> arguments) {
    Record({name, std::move(arguments)});
    return cursor_ < rows.size() ? &rows[cursor_++] : nullptr;
}

void FixtureEngine::Totals(std::string_view name, std::vector<std::string> arguments) {
    Record({name, std::move(arguments)});
}

std::optional<EntryExitRow> FixtureEngine::NextPage(std::string_view name) {
    const Row* row = Next(name);
    if (row == nullptr) return std::nullopt;
    return EntryExitRow{.url = row->url, .visits = CountOf(row->counts, "Visits")};
}

Currency FixtureEngine::Total(std::string_view name) const {
    return CountOf(totals, name);
}

Currency FixtureEngine::FirstCount(const Counts& counts) {
    return counts.contains("Hits") ? CountOf(counts, "Hits") : CountOf(counts, "PageViews");
}

std::int32_t FixtureEngine::Report_TopContent_InitResults(std::int32_t index) {
    return Init("Report_TopContent_InitResults", {std::to_string(index)});
}

std::optional<TopContentRow> FixtureEngine::Report_TopContent_NextResult(std::int32_t index) {
    const Row* row = Next("Report_TopContent_NextResult", {std::to_string(index)});
    if (row == nullptr) return std::nullopt;
    const auto at = [row](const char* name) { return CountOf(row->counts, name); };
    return TopContentRow{.url = row->url,
                         .content_type = 0,
                         .hits = FirstCount(row->counts),
                         .visits = at("Visits"),
                         .bytes = at("Bytes")};
}

TopContentRow FixtureEngine::Report_TopContent_Totals(std::int32_t index) {
    Totals("Report_TopContent_Totals", {std::to_string(index)});
    return TopContentRow{.url = {},
                         .content_type = 0,
                         .hits = FirstCount(totals),
                         .visits = Total("Visits"),
                         .bytes = Total("Bytes")};
}

std::int32_t FixtureEngine::ReportTopScripts_InitResults() {
    return Init("ReportTopScripts_InitResults");
}

std::optional<TopScriptsRow> FixtureEngine::ReportTopScripts_NextResult() {
    const Row* row = Next("ReportTopScripts_NextResult");
    if (row == nullptr) return std::nullopt;
    const auto at = [row](const char* name) { return CountOf(row->counts, name); };
    return TopScriptsRow{.url = row->url,
                         .hits = at("Hits"),
                         .good_hits = at("GoodHits"),
                         .bad_hits = at("BadHits"),
                         .bytes = at("Bytes")};
}

TopScriptsRow FixtureEngine::ReportTopScripts_Totals() {
    Totals("ReportTopScripts_Totals");
    return TopScriptsRow{.url = {},
                         .hits = Total("Hits"),
                         .good_hits = Total("GoodHits"),
                         .bad_hits = Total("BadHits"),
                         .bytes = Total("Bytes")};
}

std::int32_t FixtureEngine::ReportEntryPages_InitResults() {
    return Init("ReportEntryPages_InitResults");
}

std::optional<EntryExitRow> FixtureEngine::ReportEntryPages_NextResult() {
    return NextPage("ReportEntryPages_NextResult");
}

EntryExitRow FixtureEngine::ReportEntryPages_Totals() {
    Totals("ReportEntryPages_Totals");
    return EntryExitRow{.url = {}, .visits = Total("Visits")};
}

std::int32_t FixtureEngine::ReportExitPages_InitResults() {
    return Init("ReportExitPages_InitResults");
}

std::optional<EntryExitRow> FixtureEngine::ReportExitPages_NextResult() {
    return NextPage("ReportExitPages_NextResult");
}

EntryExitRow FixtureEngine::ReportExitPages_Totals() {
    Totals("ReportExitPages_Totals");
    return EntryExitRow{.url = {}, .visits = Total("Visits")};
}

std::int32_t FixtureEngine::ReportPagesViewedLongest_InitResults() {
    return Init("ReportPagesViewedLongest_InitResults");
}

std::optional<ViewingTimeRow> FixtureEngine::ReportPagesViewedLongest_NextResult() {
    const Row* row = Next("ReportPagesViewedLongest_NextResult");
    if (row == nullptr) return std::nullopt;
    const auto at = [row](const char* name) { return CountOf(row->counts, name); };
    return ViewingTimeRow{.url = row->url,
                          .page_views = at("PageViews"),
                          .total_seconds = at("TotalSeconds"),
                          .average_seconds = at("AverageSeconds"),
                          .median_seconds = at("MedianSeconds")};
}

ViewingTimeRow FixtureEngine::ReportPagesViewedLongest_Totals() {
    Totals("ReportPagesViewedLongest_Totals");
    return ViewingTimeRow{.url = {},
                          .page_views = Total("PageViews"),
                          .total_seconds = Total("TotalSeconds"),
                          .average_seconds = 0,
                          .median_seconds = 0};
}

std::int32_t FixtureEngine::ReportSummaryData_Init() {
    Record({"ReportSummaryData_Init", {}});
    return 1;
}

std::optional<Currency> FixtureEngine::ReportSummaryData_GetResult(std::int32_t item) {
    Record({"ReportSummaryData_GetResult", {std::to_string(item)}});
    const auto found = summary.find(item);
    if (found == summary.end()) return std::nullopt;
    return found->second;
}

}  // namespace reports_test
