// ClsRunOptions: the seven options that shape one run beyond dates, reports and formats. The New
// Report Set view keeps one (loaded from the registry value "RunOptions", saved there when a
// report set is created); every run carries its own copy inside its "RunSettings". The element
// "RunOptions" holds seven text children in field order; the registry value is exactly that
// element's XML text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/xml_persist.h"

class ClsRunOptions : public IXmlObject {
public:
    static constexpr const char* kRegistryValue = "RunOptions";
    static constexpr std::int32_t kDefaultPathAnalysisDepth = 20;
    static constexpr std::int32_t kDefaultTopDirectoriesDepth = 1;

    bool CreateCharts = false;
    bool DoDnsLookups = false;
    bool ShowQueryStrings = false;
    bool WrapUrls = true;
    std::int32_t PathAnalysisDepth = kDefaultPathAnalysisDepth;
    std::int32_t TopDirectoriesDepth = kDefaultTopDirectoriesDepth;
    bool NetClrAllBrands = false;

    // The defaults above.
    void Clear() { *this = ClsRunOptions(); }
    void Absorb(const ClsRunOptions& other) { *this = other; }
    [[nodiscard]] std::unique_ptr<ClsRunOptions> Clone() const {
        return std::make_unique<ClsRunOptions>(*this);
    }
    friend bool operator==(const ClsRunOptions& a, const ClsRunOptions& b) {
        return a.CreateCharts == b.CreateCharts && a.DoDnsLookups == b.DoDnsLookups &&
               a.ShowQueryStrings == b.ShowQueryStrings && a.WrapUrls == b.WrapUrls &&
               a.PathAnalysisDepth == b.PathAnalysisDepth &&
               a.TopDirectoriesDepth == b.TopDirectoriesDepth &&
               a.NetClrAllBrands == b.NetClrAllBrands;
    }

    // With clear_first, Clear; then reads the registry value. True only when the value parsed and
    // was read; a missing, empty or broken value leaves the fields as they are.
    bool LoadFromRegistry(bool clear_first);
    void SaveToRegistry() const;
    // The element's XML text, as the registry holds it ("<RunOptions><CreateCharts>False</...").
    [[nodiscard]] std::string ToXmlText() const;
    // Reads an element's XML text; false when it does not parse (fields unchanged).
    bool FromXmlText(std::string_view text);

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then each child that is present and readable: Booleans as "True"/"False" in any case
    // or a number (non-zero True); depths by their leading number, rounded, kept only above 0.
    bool XmlToObject(xmlNode* element) override;

    // A depth typed by the user or read from XML: the number its text starts with, rounded half
    // to even (blanks ignored; 0 without one or when it does not fit 32 bits).
    [[nodiscard]] static std::int32_t DepthFromText(std::string_view text);
};
