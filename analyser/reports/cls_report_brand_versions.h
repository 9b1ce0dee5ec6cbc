// The reports on the engine's brand-version family, each reading its own kind of it: the browser
// versions (all brands together and one report per brand), the operating systems of browser
// visits (families and detail) and the .NET CLR versions that browsers name. Rows come most
// visits first; a row without a visit is left out.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "analyser/reports/cls_report_frame.h"

// The seven browser-version reports: one row per version text (the brand's word, a blank and the
// version), all brands together with each row's Brand number. The chart keeps the template's
// blank first point ahead of the versions.
class ClsReportBrowserVersions : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::int32_t engine_kind = 0;  // of ReportBrandVersions_InitResults
        bool writes_brand = false;
    };

    explicit ClsReportBrowserVersions(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "Visits"; }

private:
    ClsReportBrowserVersions(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};

// Operating System Families and Operating Systems Detail: the browser visits per family or per
// operating system of the run's operating-system table; the families chart shows the families
// alone, the detail chart keeps the blank first point.
class ClsReportOperatingSystems : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::int32_t engine_kind = 0;
        std::string_view name_attribute;  // Family, OperatingSystem
        bool drops_blank_point = false;
    };

    explicit ClsReportOperatingSystems(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;
    [[nodiscard]] bool ChartDropsBlankPoint() const override { return kind_.drops_blank_point; }

private:
    ClsReportOperatingSystems(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};

// .NET CLR Support: the examined browser visits (Internet Explorer's, or every brand's when the
// run's option NetClrAllBrands is on) per .NET CLR version, "None" for those naming none. The
// document says which browsers were examined (Settings/AllBrands) and gives the browser visits of
// all brands and of Internet Explorer beside the examined ones. No chart.
class ClsReportNetClrSupport : public ClsReportFrame {
public:
    explicit ClsReportNetClrSupport(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] DocumentShape Shape() const override;
};
