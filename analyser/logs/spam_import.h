// SpamImport: the referrers of a finished run, read from its Referrers report document
// (XML/Referrers.xml), as the spam import offers them: the referrers that are a bare host (path
// "/", or a host holding "+") first and meant to be ticked, then all others, each group in the
// document's order. Hits without a referrer ("-") and texts that do not rebuild to a URL are left
// out. The texts come from web-server logs: callers show them as plain text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace SpamImport {

// The document's name in a run's XML folder.
inline constexpr const char* kReferrersXmlName = "Referrers.xml";
// The only layout of the document this program reads (the root's Version attribute).
inline constexpr const char* kReportInfoVersion = "1";

struct Referrer {
    std::string Url;        // the referrer rebuilt from its parts
    std::int32_t Hits = 0;  // 0 when the attribute is missing or not a number
    bool Bare = false;      // a whole host: listed first and ticked
};

struct ReadResult {
    // True when the document was read; false leaves Referrers empty and says why in Problem
    // (a user-facing sentence naming the file).
    bool Read = false;
    std::string Problem;
    std::vector<Referrer> Referrers;
};

// Called with the progress in percent: up to 50 through the first pass, up to 100 through the
// second.
using Progress = std::function<void(int percent)>;

// Reads the document at path (trimmed). A missing file, one that is not well-formed XML, one
// whose root is not "ReportInfo" and one of another layout version are refused.
[[nodiscard]] ReadResult ReadReferrersXml(const std::string& path, const Progress& progress = {});
// The same for the document's bytes; path only names it in Problem.
[[nodiscard]] ReadResult ReadReferrersBytes(std::string_view bytes, const std::string& path,
                                            const Progress& progress = {});

// One referrer of the document: its URL rebuilt from its parts and whether it is a bare host. Url
// is "" (not offered) for "-", an empty text, a text that does not parse as a URL and one whose
// host holds a blank or a control character.
[[nodiscard]] Referrer Classify(const std::string& raw, std::int32_t hits);

}  // namespace SpamImport
