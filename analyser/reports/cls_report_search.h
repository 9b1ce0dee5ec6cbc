// The seven search reports: the phrases searched for, the search engines and the search
// providers that referred hits (three lists) and the four cross reports, which nest one in the
// other (the engines or providers of every phrase, the phrases of every engine or provider).
// Engine and provider names and home pages are the search definitions the run handed to the
// engine, unchanged; a provider without a home page comes as "-", an engine without one as "".
// The engine builds the lists of all seven on the first InitResults of any of them in a run, so
// they may be saved in any order and have the same total hits. A phrase is written as CDATA and
// reads back unchanged, "]]>" included.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_frame.h"

// Search Phrases: one row per phrase, the phrase as the row's text. No chart.
class ClsReportSearchPhrases : public ClsReportFrame {
public:
    explicit ClsReportSearchPhrases(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};

// Search Engines and Search Providers: one row per engine or provider with hits, its Name and
// HomePageUrl as attributes; the chart shows the rows alone, labelled with the names.
class ClsReportSearchSites : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::int32_t (IEngine::*init)();
        std::optional<SearchNamedRow> (*next)(IEngine& engine);
        Currency (*total_hits)(IEngine& engine);
    };

    explicit ClsReportSearchSites(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;
    [[nodiscard]] bool ChartDropsBlankPoint() const override { return true; }

private:
    ClsReportSearchSites(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};

// Search Engines Per Phrase and Search Providers Per Phrase: a Phrase element per phrase (its
// text the phrase) holding an Engine or Provider element per place it was searched at.
class ClsReportSitesPerPhrase : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::string_view inner_element;    // Engine, Provider
        std::string_view count_attribute;  // EnginesCount, ProvidersCount
        std::int32_t (IEngine::*init)();
        std::optional<SearchPhraseOuterRow> (IEngine::*next_phrase)();
        std::optional<SearchNamedRow> (IEngine::*next_site)();
        SearchPhraseOuterRow (IEngine::*totals)();
    };

    explicit ClsReportSitesPerPhrase(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }

private:
    ClsReportSitesPerPhrase(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};

// Search Phrases Per Engine and Search Phrases Per Provider: an Engine or Provider element per
// engine or provider with hits, holding a Phrase element per phrase searched there.
class ClsReportPhrasesPerSite : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::string_view outer_element;  // Engine, Provider
        std::int32_t (IEngine::*init)();
        std::optional<SearchNamedOuterRow> (IEngine::*next_site)();
        std::optional<SearchPhraseRow> (IEngine::*next_phrase)();
        SearchNamedOuterRow (IEngine::*totals)();
    };

    explicit ClsReportPhrasesPerSite(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }

private:
    ClsReportPhrasesPerSite(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};
