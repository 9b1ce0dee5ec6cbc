#include "analyser/reports/native_csv.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>

#include <array>
#include <charconv>
#include <limits>
#include <system_error>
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
    // Each quote doubled: the text appended a stretch between quotes at a time.
    while (!v.empty()) {
        const std::size_t quote = v.find('"');
        if (quote == std::string_view::npos) {
            out += v;
            break;
        }
        out += v.substr(0, quote + 1);
        out.push_back('"');
        v.remove_prefix(quote + 1);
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

// A field's node as the record reads it: found or not (an empty node-set), and its string value.
struct Value {
    bool found = false;
    const char* text = "";
};

void AppendField(const Field& field, Value value, Work& work, std::string& out) {
    if (field.kind == CsvFieldKind::kLiteral) {
        out += field.literal;
        return;
    }
    // A path that selects nothing is an empty node-set: an empty text, a number that is NaN.
    const char* text = value.text;
    const auto number_of = [&] { return value.found ? ToNumber(text) : std::nan(""); };
    switch (field.kind) {
    case CsvFieldKind::kLiteral:
        break;
    case CsvFieldKind::kNumber:
        if (std::isnan(number_of())) out.push_back('0');
        else out += text;
        break;
    case CsvFieldKind::kText:
        AppendQuotedText(text, out);
        break;
    case CsvFieldKind::kPercent: {
        const double number = number_of();
        if (!(field.total > 0 || field.total < 0) || std::isnan(number))
            out += "0.0";
        else
            work.memo.Append(XPathRound(number / field.total * 1000) / 10, kPercentPattern, out);
        out.push_back('%');
        break;
    }
    case CsvFieldKind::kBytes:
        AppendBytes(number_of(), work.memo, out);
        break;
    case CsvFieldKind::kSecondsToHhmmss:
        AppendDuration(number_of(), work.memo, out);
        break;
    case CsvFieldKind::kQuotedDayName:
        out.push_back('"');
        out += NamedText(kDayNames, number_of(), "???");
        out.push_back('"');
        break;
    case CsvFieldKind::kHourOfDay:
        AppendHourOfDay(text, number_of(), out);
        break;
    case CsvFieldKind::kContentType:
        out += NamedText(kContentTypes, number_of(), "\"Unknown\"");
        break;
    case CsvFieldKind::kQuotedErrorCode:
        out.push_back('"');
        out += NamedText(kErrorCodes, number_of(), "Unknown Error");
        out.push_back('"');
        break;
    case CsvFieldKind::kAvgVisitSeconds:
        AppendAvgVisitSeconds(number_of(), field.total, out);
        break;
    case CsvFieldKind::kAvgVisitDisplay: {
        std::string seconds;
        AppendAvgVisitSeconds(number_of(), field.total, seconds);
        AppendDuration(ToNumber(seconds.c_str()), work.memo, out);
        break;
    }
    }
}

// One record of the level: value_of(path) answers a field's node from the row.
template <class ValueOf>
void AppendRecord(const Level& level, ValueOf& value_of, Work& work, std::string& out) {
    bool first = true;
    for (const Field& field : level.fields) {
        if (!first) out.push_back(',');
        first = false;
        AppendField(field, field.kind == CsvFieldKind::kLiteral ? Value{} : value_of(field.path),
                    work, out);
    }
    out += "\r\n";
}

// Whether a row of the level is written: every row, or (within_rows_count) those whose Index is
// below $RowsCount + 1.
template <class ValueOf>
bool Within(const Level& level, double rows_count, ValueOf& value_of, const Path& index_path) {
    if (!level.within_rows_count) return true;
    const Value index = value_of(index_path);
    return index.found && ToNumber(index.text) < rows_count + 1;
}

// The value of a path from a node of a document's tree.
struct TreeValues {
    xmlNode* row = nullptr;
    std::string* scratch = nullptr;
    Value operator()(const Path& path) const {
        const xmlNode* node = First(row, path);
        return node == nullptr ? Value{} : Value{true, TextOf(node, *scratch)};
    }
};

// ---- Output --------------------------------------------------------------------------------

// A parameter's value as XPath compares it with a number; fallback when it is not given.
double NumberParameter(const XsltSandbox::Parameters& parameters, std::string_view name,
                       double fallback) {
    for (const auto& [key, value] : parameters)
        if (key == name) return ToNumber(value.c_str());
    return fallback;
}

// A layout made ready for the documents of one shape (their totals) and the parameters.
struct CompiledLayout {
    CompiledLayout(xmlDoc* document, const lv2res::CsvLayout& layout,
             const XsltSandbox::Parameters& parameters)
        : include_header(NumberParameter(parameters, "IncludeHeader", kDefaultIncludeHeader) == 1),
          rows_count(NumberParameter(parameters, "RowsCount", kDefaultRowsCount)),
          outer(CompileLevel(layout.outer, document)),
          has_inner(!layout.inner.select.empty()),
          inner(has_inner ? CompileLevel(layout.inner, document) : Level{}) {}

    bool include_header;
    double rows_count;
    Level outer;
    bool has_inner;
    Level inner;
    Path index_path = ParsePath("@Index");
};

// ---- Rows written as they are parsed --------------------------------------------------------------

// The rows of a document parsed with libxml2's SAX interface, each outer row held in a small tree
// of its own (elements, attributes and texts, reused from row to row) only until its records are
// written: no document tree, no allocation per node. What would make the document's tree differ
// from what the events tell (a document type, an entity reference, a comment or processing
// instruction inside a row, a text of blanks the tree may leave out) stops the writing; the
// caller then builds the tree.
class RowStream {
public:
    RowStream(const CompiledLayout& compiled, const RowsCheck& check, std::string& output)
        : compiled_(compiled), check_(check), output_(output) {}

    bool Run(std::string_view text) {
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
        xmlParserCtxt* ctxt =
            xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
        if (ctxt == nullptr) return false;
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &RowStream::StartElement;
        handler.endElementNs = &RowStream::EndElement;
        handler.characters = &RowStream::Characters;
        handler.cdataBlock = &RowStream::Cdata;
        handler.comment = &RowStream::Comment;
        handler.processingInstruction = &RowStream::Instruction;
        handler.internalSubset = &RowStream::Subset;
        handler.externalSubset = &RowStream::Subset;
        handler.reference = &RowStream::Reference;
        *ctxt->sax = handler;
        ctxt->userData = ctxt;
        ctxt->_private = this;
        // The options the documents are read with (ReportDocumentReader), entities replaced:
        // without a document type only the predefined ones and character references exist,
        // which the tree holds replaced too.
        (void)xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                          XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
                                          XML_PARSE_HUGE | XML_PARSE_NOENT);
        const int status = xmlParseDocument(ctxt);
        const bool well_formed = status == 0 && ctxt->wellFormed != 0;
        xmlFreeParserCtxt(ctxt);
        return well_formed && !stopped_ && results_seen_ && numbered_ &&
               rows_ == check_.count && (rows_ == 0 || first_index_ == check_.first_index);
    }

private:
    struct Node {
        const char* name = nullptr;  // nullptr: a text
        bool in_namespace = false;
        int parent = -1;
        int first_child = -1;
        int last_child = -1;
        int next = -1;
        std::uint32_t first_attribute = 0;
        std::uint32_t attributes_end = 0;
        std::uint32_t text = 0;  // a text's offset in texts_, NUL-terminated
    };
    struct Attribute {
        const char* name;
        bool in_namespace;
        std::uint32_t value;  // offset in texts_, NUL-terminated
    };

    static RowStream& Of(void* ctx) {
        return *static_cast<RowStream*>(static_cast<xmlParserCtxt*>(ctx)->_private);
    }
    static void Stop(void* ctx) {
        Of(ctx).stopped_ = true;
        xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
    }

    std::uint32_t Keep(const xmlChar* text, std::size_t size) {
        const auto at = static_cast<std::uint32_t>(texts_.size());
        texts_.append(reinterpret_cast<const char*>(text), size);
        texts_.push_back('\0');
        return at;
    }

    int AddNode(Node node) {
        const int index = static_cast<int>(nodes_.size());
        node.parent = current_;
        if (current_ >= 0) {
            Node& parent = nodes_[static_cast<std::size_t>(current_)];
            if (parent.last_child >= 0) nodes_[static_cast<std::size_t>(parent.last_child)].next = index;
            else parent.first_child = index;
            parent.last_child = index;
        }
        nodes_.push_back(node);
        return index;
    }

    // The row check of ReportDocumentReader: Results' children all named like the run's rows,
    // numbered on without a gap.
    void CheckRow(const xmlChar* localname, int nb_attributes, const xmlChar** attributes) {
        if (!numbered_) return;
        if (std::string_view(reinterpret_cast<const char*>(localname)) != check_.row_name) {
            numbered_ = false;
            return;
        }
        const xmlChar** index = nullptr;
        for (int i = 0; i < nb_attributes && index == nullptr; ++i)
            if (xmlStrEqual(attributes[i * 5], BAD_CAST "Index")) index = attributes + i * 5;
        const char* begin = index == nullptr ? "" : reinterpret_cast<const char*>(index[3]);
        const char* end = index == nullptr ? begin : reinterpret_cast<const char*>(index[4]);
        long value = 0;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop != end || (rows_ > 0 && value != first_index_ + rows_)) {
            numbered_ = false;
            return;
        }
        if (rows_ == 0) first_index_ = value;
        ++rows_;
    }

    static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* /*prefix*/,
                             const xmlChar* uri, int /*nb_namespaces*/,
                             const xmlChar** /*namespaces*/, int nb_attributes,
                             int nb_defaulted, const xmlChar** attributes) {
        RowStream& self = Of(ctx);
        if (nb_defaulted != 0) return Stop(ctx);
        ++self.depth_;
        if (self.depth_ == 2 && !self.results_seen_ && xmlStrEqual(localname, BAD_CAST "Results")) {
            self.results_seen_ = true;
            self.in_results_ = true;
        } else if (self.depth_ == 3 && self.in_results_) {
            self.CheckRow(localname, nb_attributes, attributes);
        }
        if (self.row_ < 0) {
            // Outside a row: follow the outer select, an absolute path of child steps.
            const Path& select = self.compiled_.outer.select;
            const auto at = static_cast<std::size_t>(self.depth_ - 1);
            const bool matches = at < select.size() && self.matched_ == self.depth_ - 1 &&
                                 uri == nullptr && NameIs(localname, select[at].name);
            if (matches) self.matched_ = self.depth_;
            if (!matches || static_cast<std::size_t>(self.depth_) != select.size()) return;
            self.nodes_.clear();
            self.attributes_.clear();
            self.texts_.clear();
            self.current_ = -1;
        }
        Node node;
        node.name = reinterpret_cast<const char*>(localname);
        node.in_namespace = uri != nullptr;
        node.first_attribute = static_cast<std::uint32_t>(self.attributes_.size());
        for (int i = 0; i < nb_attributes; ++i) {
            const xmlChar** a = attributes + i * 5;
            self.attributes_.push_back({reinterpret_cast<const char*>(a[0]), a[2] != nullptr,
                                        self.Keep(a[3], static_cast<std::size_t>(a[4] - a[3]))});
        }
        node.attributes_end = static_cast<std::uint32_t>(self.attributes_.size());
        self.current_ = self.AddNode(node);
        if (self.row_ < 0) self.row_ = self.current_;
    }

    static void EndElement(void* ctx, const xmlChar* /*localname*/, const xmlChar* /*prefix*/,
                           const xmlChar* /*uri*/) {
        RowStream& self = Of(ctx);
        if (self.depth_ == 2) self.in_results_ = false;
        if (self.matched_ == self.depth_) --self.matched_;
        --self.depth_;
        if (self.row_ < 0) return;
        if (self.current_ == self.row_) {
            self.WriteRow();
            self.row_ = -1;
            self.current_ = -1;
            return;
        }
        self.current_ = self.nodes_[static_cast<std::size_t>(self.current_)].parent;
    }

    void AddText(const xmlChar* text, int size) {
        Node node;
        node.text = Keep(text, static_cast<std::size_t>(size));
        (void)AddNode(node);
    }

    static void Characters(void* ctx, const xmlChar* text, int size) {
        RowStream& self = Of(ctx);
        if (self.row_ < 0) return;
        // A text of blanks alone is kept by the tree when it is all its element holds so far and
        // the element ends right after it; elsewhere the tree may leave it out.
        bool blanks = true;
        for (int i = 0; i < size && blanks; ++i) blanks = IS_BLANK_CH(text[i]);
        if (blanks) {
            const xmlParserCtxt* parser = static_cast<xmlParserCtxt*>(ctx);
            const xmlChar* next = parser->input != nullptr ? parser->input->cur : nullptr;
            const bool element_ends = next != nullptr && next[0] == '<' && next[1] == '/';
            if (!element_ends || self.nodes_[static_cast<std::size_t>(self.current_)].first_child >= 0)
                return Stop(ctx);
        }
        self.AddText(text, size);
    }

    static void Cdata(void* ctx, const xmlChar* text, int size) {
        RowStream& self = Of(ctx);
        if (self.row_ >= 0) self.AddText(text, size);
    }

    static void Comment(void* ctx, const xmlChar* /*text*/) {
        if (Of(ctx).row_ >= 0) Stop(ctx);
    }
    static void Instruction(void* ctx, const xmlChar* /*target*/, const xmlChar* /*data*/) {
        if (Of(ctx).row_ >= 0) Stop(ctx);
    }
    static void Subset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { Stop(ctx); }
    static void Reference(void* ctx, const xmlChar*) { Stop(ctx); }

    // XPath's string value of a node of the row: its descendant texts, in order.
    void AppendText(int node, std::string& out) const {
        for (int child = nodes_[static_cast<std::size_t>(node)].first_child; child >= 0;
             child = nodes_[static_cast<std::size_t>(child)].next) {
            const Node& c = nodes_[static_cast<std::size_t>(child)];
            if (c.name == nullptr) out += texts_.c_str() + c.text;
            else AppendText(child, out);
        }
    }

    // The first node the path selects from node (an element of the row), as Each finds it; the
    // paths never leave the row (Streams checks them).
    Value Find(int node, const Path& path, std::size_t step, std::string& scratch) const {
        if (step == path.size()) {
            const Node& n = nodes_[static_cast<std::size_t>(node)];
            const int only = n.first_child;
            if (only < 0) return {true, ""};
            const Node& o = nodes_[static_cast<std::size_t>(only)];
            if (o.next < 0 && o.name == nullptr) return {true, texts_.c_str() + o.text};
            scratch.clear();
            AppendText(node, scratch);
            return {true, scratch.c_str()};
        }
        const Step& s = path[step];
        const Node& n = nodes_[static_cast<std::size_t>(node)];
        switch (s.axis) {
        case Step::Axis::kSelf:
            return Find(node, path, step + 1, scratch);
        case Step::Axis::kParent:
            return Find(n.parent, path, step + 1, scratch);
        case Step::Axis::kChild:
            for (int child = n.first_child; child >= 0;
                 child = nodes_[static_cast<std::size_t>(child)].next) {
                const Node& c = nodes_[static_cast<std::size_t>(child)];
                if (c.name == nullptr || c.in_namespace || s.name != c.name) continue;
                const Value found = Find(child, path, step + 1, scratch);
                if (found.found) return found;
            }
            return {};
        case Step::Axis::kAttribute:
            for (std::uint32_t a = n.first_attribute; a < n.attributes_end; ++a)
                if (!attributes_[a].in_namespace && s.name == attributes_[a].name)
                    return {true, texts_.c_str() + attributes_[a].value};
            return {};
        }
        return {};
    }

    struct Values {
        const RowStream* stream;
        int node;
        std::string* scratch;
        Value operator()(const Path& path) const { return stream->Find(node, path, 0, *scratch); }
    };

    // Each node the path of child steps selects from node, in document order.
    template <class Visit>
    void EachChild(int node, const Path& path, std::size_t step, Visit& visit) const {
        if (step == path.size()) return visit(node);
        for (int child = nodes_[static_cast<std::size_t>(node)].first_child; child >= 0;
             child = nodes_[static_cast<std::size_t>(child)].next) {
            const Node& c = nodes_[static_cast<std::size_t>(child)];
            if (c.name != nullptr && !c.in_namespace && path[step].name == c.name)
                EachChild(child, path, step + 1, visit);
        }
    }

    void WriteRow() {
        const CompiledLayout& c = compiled_;
        Values values{this, row_, &work_.scratch};
        Values index{this, row_, &index_scratch_};
        if (!Within(c.outer, c.rows_count, index, c.index_path)) return;
        AppendRecord(c.outer, values, work_, output_);
        if (!c.has_inner) return;
        auto write_inner = [&](int inner_row) {
            Values inner_values{this, inner_row, &work_.scratch};
            Values inner_index{this, inner_row, &index_scratch_};
            if (Within(c.inner, c.rows_count, inner_index, c.index_path))
                AppendRecord(c.inner, inner_values, work_, output_);
        };
        EachChild(row_, c.inner.select, 0, write_inner);
    }

    const CompiledLayout& compiled_;
    const RowsCheck& check_;
    std::string& output_;
    Work work_;
    std::string index_scratch_;
    std::vector<Node> nodes_;
    std::vector<Attribute> attributes_;
    std::string texts_;
    int depth_ = 0;
    int matched_ = 0;  // how many of the outer select's steps the open elements match
    int row_ = -1;     // the outer row being read, or -1
    int current_ = -1;
    bool stopped_ = false;
    bool results_seen_ = false;
    bool in_results_ = false;
    bool numbered_ = true;
    long rows_ = 0;
    long first_index_ = 0;
};

// Whether a level's paths stay within the rows the stream holds: the outer select of child steps
// only, the inner one too, and no field leaving its row for the outer row's parent or reading
// past an attribute.
bool Streams(const CompiledLayout& compiled) {
    const auto fields_stay = [](const Level& level, int depth) {
        for (const Field& field : level.fields) {
            int d = depth;
            for (std::size_t i = 0; i < field.path.size(); ++i) {
                const Step& step = field.path[i];
                if (step.axis == Step::Axis::kParent && --d < 0) return false;
                if (step.axis == Step::Axis::kChild) ++d;
                if (step.axis == Step::Axis::kAttribute && i + 1 != field.path.size()) return false;
            }
        }
        return true;
    };
    const auto children_only = [](const Path& path) {
        for (const Step& step : path)
            if (step.axis != Step::Axis::kChild) return false;
        return true;
    };
    if (compiled.outer.select.empty() || !children_only(compiled.outer.select) ||
        !fields_stay(compiled.outer, 0))
        return false;
    if (!compiled.has_inner) return true;
    return children_only(compiled.inner.select) &&
           fields_stay(compiled.inner, static_cast<int>(compiled.inner.select.size()));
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
    const CompiledLayout compiled(document, layout, parameters);
    if (compiled.include_header) {
        output += layout.header;
        output += "\r\n";
    }
    Work work;
    std::string index_scratch;
    auto write_inner = [&](xmlNode* row) {
        TreeValues values{row, &work.scratch};
        TreeValues index{row, &index_scratch};
        if (Within(compiled.inner, compiled.rows_count, index, compiled.index_path))
            AppendRecord(compiled.inner, values, work, output);
        return true;
    };
    auto write_outer = [&](xmlNode* row) {
        TreeValues values{row, &work.scratch};
        TreeValues index{row, &index_scratch};
        if (!Within(compiled.outer, compiled.rows_count, index, compiled.index_path)) return true;
        AppendRecord(compiled.outer, values, work, output);
        if (compiled.has_inner) (void)Each(row, compiled.inner.select, 0, write_inner);
        return true;
    };
    (void)Each(reinterpret_cast<xmlNode*>(document), compiled.outer.select, 0, write_outer);
    return true;
}

RowsWriter::RowsWriter(xmlDoc* shape, const lv2res::CsvLayout& layout,
                       const XsltSandbox::Parameters& parameters)
    : layout_(layout),
      compiled_(shape == nullptr ? nullptr
                                 : std::make_shared<const CompiledLayout>(shape, layout, parameters)),
      streams_(compiled_ != nullptr &&
               Streams(*static_cast<const CompiledLayout*>(compiled_.get()))) {}

RowsWriter::~RowsWriter() = default;

bool RowsWriter::Write(std::string_view text, const RowsCheck& check, std::string& output) const {
    output.clear();
    if (!streams_) return false;
    const auto& compiled = *static_cast<const CompiledLayout*>(compiled_.get());
    if (compiled.include_header) {
        output += layout_.header;
        output += "\r\n";
    }
    RowStream stream(compiled, check, output);
    if (stream.Run(text)) return true;
    output.clear();
    return false;
}

}  // namespace NativeCsv
