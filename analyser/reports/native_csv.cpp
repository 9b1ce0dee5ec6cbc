#include "analyser/reports/native_csv.h"

#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace NativeCsv {

namespace {

using lv2res::CsvFieldKind;

// The parameters' defaults of the CSV skeleton (templates/xsl/skeleton-csv.xsl).
constexpr double kDefaultIncludeHeader = 1;
constexpr double kDefaultRowsCount = 25;

// ---- Paths ---------------------------------------------------------------------------------

struct Step {
    enum class Axis : std::uint8_t { kSelf, kParent, kChild, kAttribute };
    Axis axis = Axis::kSelf;
    std::string name;
};
using Path = std::vector<Step>;

// A layout path ("Uri2/Raw", "@Index", "../@Name", "/ReportInfo/Results/Result"); an absolute
// one is followed from the document node.
Path ParsePath(std::string_view text) {
    Path path;
    if (text.starts_with('/')) text.remove_prefix(1);
    while (!text.empty()) {
        const std::size_t slash = text.find('/');
        const std::string_view part = text.substr(0, slash);
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
        if (part == ".") {
            path.push_back({Step::Axis::kSelf, {}});
        } else if (part == "..") {
            path.push_back({Step::Axis::kParent, {}});
        } else if (part.starts_with('@')) {
            path.push_back({Step::Axis::kAttribute, std::string(part.substr(1))});
        } else {
            path.push_back({Step::Axis::kChild, std::string(part)});
        }
    }
    return path;
}

bool NameIs(const xmlChar* name, const std::string& wanted) {
    return name != nullptr && wanted == reinterpret_cast<const char*>(name);
}

// Calls visit for every node the path selects from node, in document order, until it answers
// false (Each then answers false too). Names match nodes in no namespace, as XPath's unprefixed
// name tests do; an attribute node is passed as libxml2 passes it, cast to xmlNode.
template <class Visit>
bool Each(xmlNode* node, const Path& path, std::size_t step, Visit& visit) {
    if (step == path.size()) return visit(node);
    const Step& s = path[step];
    switch (s.axis) {
    case Step::Axis::kSelf:
        return Each(node, path, step + 1, visit);
    case Step::Axis::kParent:
        return node->parent == nullptr || Each(node->parent, path, step + 1, visit);
    case Step::Axis::kChild:
        if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE) return true;
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || child->ns != nullptr || !NameIs(child->name, s.name))
                continue;
            if (!Each(child, path, step + 1, visit)) return false;
        }
        return true;
    case Step::Axis::kAttribute:
        if (node->type != XML_ELEMENT_NODE) return true;
        for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next)
            if (attr->ns == nullptr && NameIs(attr->name, s.name))
                return Each(reinterpret_cast<xmlNode*>(attr), path, step + 1, visit);
        return true;
    }
    return true;
}

xmlNode* First(xmlNode* node, const Path& path) {
    xmlNode* found = nullptr;
    auto keep = [&found](xmlNode* n) {
        found = n;
        return false;
    };
    (void)Each(node, path, 0, keep);
    return found;
}

// XPath's string value of an element or attribute: its descendant texts, in order.
void AppendText(const xmlNode* node, std::string& out) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content != nullptr) out += reinterpret_cast<const char*>(child->content);
            break;
        case XML_ELEMENT_NODE:
            AppendText(child, out);
            break;
        case XML_ENTITY_REF_NODE: {
            xmlChar* content = xmlNodeGetContent(child);
            if (content != nullptr) out += reinterpret_cast<const char*>(content);
            xmlFree(content);
            break;
        }
        default:
            break;
        }
    }
}

// The node's string value, NUL-terminated: its one text child's own, or built in scratch.
const char* TextOf(const xmlNode* node, std::string& scratch) {
    const xmlNode* only = node->children;
    if (only == nullptr) return "";
    if (only->next == nullptr && only->type == XML_TEXT_NODE && only->content != nullptr)
        return reinterpret_cast<const char*>(only->content);
    scratch.clear();
    AppendText(node, scratch);
    return scratch.c_str();
}

// ---- Numbers, as XPath and format-number() make them -------------------------------------------

double ToNumber(const char* text) {
    return xmlXPathCastStringToNumber(reinterpret_cast<const xmlChar*>(text));
}

void AppendNumber(double value, std::string& out) {
    xmlChar* text = xmlXPathCastNumberToString(value);
    if (text != nullptr) out += reinterpret_cast<const char*>(text);
    xmlFree(text);
}

// XPath's round() as libxml2 computes it: halves up, and -0.5 <= x < 0.5 keeps x's sign as zero.
double XPathRound(double value) {
    if (value >= -0.5 && value < 0.5) return value * 0.0;
    double rounded = std::floor(value);
    if (value - rounded >= 0.5) rounded += 1.0;
    return rounded;
}

// format-number() with the default decimal format, which every CSV stylesheet uses: libxslt's
// own, from a stylesheet that declares none.
class NumberFormats {
public:
    NumberFormats() : style_(xsltNewStylesheet(), &xsltFreeStylesheet) {}

    void Append(double value, const char* pattern, std::string& out) const {
        if (style_ == nullptr || style_->decimalFormat == nullptr) return;
        xmlChar* text = nullptr;
        (void)xsltFormatNumberConversion(style_->decimalFormat,
                                         reinterpret_cast<xmlChar*>(const_cast<char*>(pattern)),
                                         value, &text);
        if (text != nullptr) out += reinterpret_cast<const char*>(text);
        xmlFree(text);
    }

private:
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> style_;
};

const NumberFormats& Formats() {
    static const NumberFormats formats;
    return formats;
}

// The formatted numbers of one document, kept by pattern and value: a report's percentages and
// scaled sizes take few values (a tenth of a percent, a tenth of a unit), and libxslt's
// conversion costs more than looking its answer up.
class FormatMemo {
public:
    void Append(double value, const char* pattern, std::string& out) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const auto key = std::make_pair(reinterpret_cast<std::uintptr_t>(pattern), bits);
        const auto found = kept_.find(key);
        if (found != kept_.end()) {
            out += found->second;
            return;
        }
        std::string text;
        Formats().Append(value, pattern, text);
        out += text;
        if (kept_.size() < kMaxKept) kept_.emplace(key, std::move(text));
    }

private:
    static constexpr std::size_t kMaxKept = 1 << 16;
    struct KeyHash {
        std::size_t operator()(const std::pair<std::uintptr_t, std::uint64_t>& key) const {
            return std::hash<std::uint64_t>{}(key.second * 31 + key.first);
        }
    };
    std::unordered_map<std::pair<std::uintptr_t, std::uint64_t>, std::string, KeyHash> kept_;
};

// The patterns of the stylesheets' format-number() calls.
constexpr const char* kPercentPattern = "#0.0";
constexpr const char* kScaledBytesPattern = "#,##0.0";
constexpr const char* kBytesPattern = "#,##0";
constexpr const char* kHoursPattern = "#0";
constexpr const char* kMinutesPattern = "00";
constexpr const char* kSecondsPattern = "00.###";

// What the fields of one document share: a buffer for texts of several nodes, and the memo.
struct Work {
    std::string scratch;
    FormatMemo memo;
};

// ---- The named texts -----------------------------------------------------------------------

// The text of the row of table whose number equals value, else fallback (NaN equals nothing).
struct Named {
    double number;
    std::string_view text;
};
template <std::size_t N>
std::string_view NamedText(const std::array<Named, N>& table, double value,
                           std::string_view fallback) {
    for (const Named& row : table)
        if (row.number == value) return row.text;
    return fallback;
}

constexpr std::array<Named, 7> kDayNames{{{0, "Sunday"}, {1, "Monday"}, {2, "Tuesday"},
                                          {3, "Wednesday"}, {4, "Thursday"}, {5, "Friday"},
                                          {6, "Saturday"}}};

// ContentType of named-csv.xsl, quotes and all: the last four were written without them.
constexpr std::array<Named, 11> kContentTypes{{{1, "\"Other\""},
                                               {2, "\"Page\""},
                                               {3, "\"Image\""},
                                               {4, "\"Download\""},
                                               {5, "\"Script\""},
                                               {6, "\"Media File\""},
                                               {7, "\"Support File\""},
                                               {8, "Private File"},
                                               {9, "Web Service"},
                                               {10, "Attack"},
                                               {11, "Ignored File"}}};

constexpr std::array<Named, 30> kErrorCodes{{{400, "Bad Request"},
                                             {401, "Unauthorized"},
                                             {402, "Payment Required"},
                                             {403, "Forbidden"},
                                             {404, "Not Found"},
                                             {405, "Method Not Allowed"},
                                             {406, "Not Acceptable"},
                                             {407, "Proxy Authentication Required"},
                                             {408, "Request Timeout"},
                                             {409, "Conflict"},
                                             {410, "Gone"},
                                             {411, "Length Required"},
                                             {412, "Precondition Failed"},
                                             {413, "Request Entity Too Large"},
                                             {414, "Request-URI Too Long"},
                                             {415, "Unsupported Media Type"},
                                             {416, "Request Range Not Satisfiable"},
                                             {417, "Expectation Failed"},
                                             {422, "Unprocessable Entity"},
                                             {423, "Locked"},
                                             {424, "Failed Dependency"},
                                             {426, "Upgrade Required"},
                                             {500, "Internal Server Error"},
                                             {501, "Not Implemented"},
                                             {502, "Bad Gateway"},
                                             {503, "Service Unavailable"},
                                             {504, "Gateway Timeout"},
                                             {505, "HTTP Version Not Supported"},
                                             {507, "Insufficient Storage"},
                                             {510, "Not Extended"}}};

// BytesDisplay's units: the size beyond which a figure is shown in the unit, the unit, its name.
struct ByteUnit {
    double limit;
    double unit;
    std::string_view name;
};
constexpr std::array<ByteUnit, 5> kByteUnits{{{562949953421312.0, 1125899906842624.0, " PB"},
                                              {549755813888.0, 1099511627776.0, " TB"},
                                              {536870912.0, 1073741824.0, " GB"},
                                              {524288.0, 1048576.0, " MB"},
                                              {512.0, 1024.0, " KB"}}};

// ---- Fields --------------------------------------------------------------------------------

struct Field {
    CsvFieldKind kind;
    std::string_view literal;
    Path path;
    double total = 0;  // kPercent: Totals/<total>; kAvgVisit*: Totals/Visits
};

struct Level {
    Path select;
    bool within_rows_count = false;
    std::vector<Field> fields;
};

double TotalOf(xmlDoc* document, std::string_view name) {
    xmlNode* node = First(reinterpret_cast<xmlNode*>(document),
                          ParsePath("/ReportInfo/Totals/" + std::string(name)));
    std::string scratch;
    return node == nullptr ? std::nan("") : ToNumber(TextOf(node, scratch));
}

Level CompileLevel(const lv2res::CsvLevel& level, xmlDoc* document) {
    Level out{ParsePath(level.select), level.within_rows_count, {}};
    for (const lv2res::CsvField& f : level.fields) {
        Field field{f.kind, f.arg, {}, 0};
        if (f.kind != CsvFieldKind::kLiteral) field.path = ParsePath(f.arg);
        if (f.kind == CsvFieldKind::kPercent) field.total = TotalOf(document, f.total);
        if (f.kind == CsvFieldKind::kAvgVisitSeconds || f.kind == CsvFieldKind::kAvgVisitDisplay)
            field.total = TotalOf(document, "Visits");
        out.fields.push_back(std::move(field));
    }
    return out;
}

// SecondsToHhmmss: the seconds as their text reads back, 0 for what is not a number.
void AppendDuration(double seconds, FormatMemo& memo, std::string& out) {
    std::string text;
    AppendNumber(seconds, text);
    std::string translated;
    for (const char c : text) {
        if (c == 'N') translated.push_back('0');
        else if (c != 'a') translated.push_back(c);
    }
    const double s = ToNumber(translated.c_str());
    memo.Append(std::floor(s / 3600), kHoursPattern, out);
    out.push_back(':');
    memo.Append(std::fmod(std::floor(s / 60), 60), kMinutesPattern, out);
    out.push_back(':');
    memo.Append(XPathRound(std::fmod(s, 60) * 1000) / 1000, kSecondsPattern, out);
}

void AppendAvgVisitSeconds(double total_seconds, double visits, std::string& out) {
    if (visits > 0 && !std::isnan(total_seconds))
        AppendNumber(XPathRound(total_seconds / visits), out);
    else
        out.push_back('0');
}

void AppendQuotedText(std::string_view v, std::string& out) {
    out.push_back('"');
    constexpr std::string_view kFormulaStarts = "=+-@\t\r";
    if (!v.empty() && kFormulaStarts.find(v.front()) != std::string_view::npos && v != "-" &&
        std::isnan(ToNumber(std::string(v).c_str())))
        out.push_back('\'');
    for (const char c : v) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendBytes(double b, FormatMemo& memo, std::string& out) {
    out.push_back('"');
    if (std::isnan(b)) {
        out += "0 B\"";
        return;
    }
    for (const ByteUnit& unit : kByteUnits) {
        if (b > unit.limit || b < -unit.limit) {
            memo.Append(XPathRound(b / unit.unit * 10) / 10, kScaledBytesPattern, out);
            out += unit.name;
            out.push_back('"');
            return;
        }
    }
    memo.Append(b, kBytesPattern, out);
    out += " B\"";
}

void AppendHourOfDay(const char* text, double h, std::string& out) {
    const bool whole = std::floor(h) == h;
    if (h == 0) {
        out += "12 AM";
    } else if (h >= 1 && h <= 11 && whole) {
        out += text;
        out += " AM";
    } else if (h == 12) {
        out += "12 PM";
    } else if (h >= 13 && h <= 23 && whole) {
        AppendNumber(h - 12, out);
        out += " PM";
    } else {
        out += "???";
    }
}

void AppendField(const Field& field, xmlNode* row, Work& work, std::string& out) {
    if (field.kind == CsvFieldKind::kLiteral) {
        out += field.literal;
        return;
    }
    // A path that selects nothing is an empty node-set: an empty text, a number that is NaN.
    const xmlNode* node = First(row, field.path);
    const char* text = node == nullptr ? "" : TextOf(node, work.scratch);
    const double number = node == nullptr ? std::nan("") : ToNumber(text);
    switch (field.kind) {
    case CsvFieldKind::kLiteral:
        break;
    case CsvFieldKind::kNumber:
        if (std::isnan(number)) out.push_back('0');
        else out += text;
        break;
    case CsvFieldKind::kText:
        AppendQuotedText(text, out);
        break;
    case CsvFieldKind::kPercent:
        if (!(field.total > 0 || field.total < 0) || std::isnan(number))
            out += "0.0";
        else
            work.memo.Append(XPathRound(number / field.total * 1000) / 10, kPercentPattern, out);
        out.push_back('%');
        break;
    case CsvFieldKind::kBytes:
        AppendBytes(number, work.memo, out);
        break;
    case CsvFieldKind::kSecondsToHhmmss:
        AppendDuration(number, work.memo, out);
        break;
    case CsvFieldKind::kQuotedDayName:
        out.push_back('"');
        out += NamedText(kDayNames, number, "???");
        out.push_back('"');
        break;
    case CsvFieldKind::kHourOfDay:
        AppendHourOfDay(text, number, out);
        break;
    case CsvFieldKind::kContentType:
        out += NamedText(kContentTypes, number, "\"Unknown\"");
        break;
    case CsvFieldKind::kQuotedErrorCode:
        out.push_back('"');
        out += NamedText(kErrorCodes, number, "Unknown Error");
        out.push_back('"');
        break;
    case CsvFieldKind::kAvgVisitSeconds:
        AppendAvgVisitSeconds(number, field.total, out);
        break;
    case CsvFieldKind::kAvgVisitDisplay: {
        std::string seconds;
        AppendAvgVisitSeconds(number, field.total, seconds);
        AppendDuration(ToNumber(seconds.c_str()), work.memo, out);
        break;
    }
    }
}

void AppendRecord(const Level& level, xmlNode* row, Work& work, std::string& out) {
    bool first = true;
    for (const Field& field : level.fields) {
        if (!first) out.push_back(',');
        first = false;
        AppendField(field, row, work, out);
    }
    out += "\r\n";
}

// ---- Output --------------------------------------------------------------------------------

// A parameter's value as XPath compares it with a number; fallback when it is not given.
double NumberParameter(const XsltSandbox::Parameters& parameters, std::string_view name,
                       double fallback) {
    for (const auto& [key, value] : parameters)
        if (key == name) return ToNumber(value.c_str());
    return fallback;
}

}  // namespace

const lv2res::CsvLayout* LayoutFor(const std::string& stylesheet_path,
                                   XsltSandbox::StylesheetCache* cache) {
    const std::optional<std::uint64_t> digest = XsltSandbox::RowsApartDigest(stylesheet_path, cache);
    return digest ? lv2res::find_csv_layout(*digest) : nullptr;
}

bool Write(xmlDoc* document, const lv2res::CsvLayout& layout,
           const XsltSandbox::Parameters& parameters, std::string& output, std::string* error) {
    output.clear();
    if (error != nullptr) error->clear();
    if (document == nullptr) {
        if (error != nullptr) *error = "no document to transform";
        return false;
    }
    if (NumberParameter(parameters, "IncludeHeader", kDefaultIncludeHeader) == 1) {
        output += layout.header;
        output += "\r\n";
    }
    const double rows_count = NumberParameter(parameters, "RowsCount", kDefaultRowsCount);
    const Path index_path = ParsePath("@Index");
    const auto within = [&](const Level& level, xmlNode* row) {
        if (!level.within_rows_count) return true;
        const xmlNode* index = First(row, index_path);
        std::string scratch;
        return index != nullptr && ToNumber(TextOf(index, scratch)) < rows_count + 1;
    };
    const Level outer = CompileLevel(layout.outer, document);
    const bool has_inner = !layout.inner.select.empty();
    const Level inner = has_inner ? CompileLevel(layout.inner, document) : Level{};
    Work work;
    auto write_inner = [&](xmlNode* row) {
        if (within(inner, row)) AppendRecord(inner, row, work, output);
        return true;
    };
    auto write_outer = [&](xmlNode* row) {
        if (!within(outer, row)) return true;
        AppendRecord(outer, row, work, output);
        if (has_inner) (void)Each(row, inner.select, 0, write_inner);
        return true;
    };
    (void)Each(reinterpret_cast<xmlNode*>(document), outer.select, 0, write_outer);
    return true;
}

}  // namespace NativeCsv
