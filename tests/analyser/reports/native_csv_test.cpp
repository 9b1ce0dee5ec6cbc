// The native CSV writer against libxslt: for every generated CSV stylesheet, the analysis
// documents of the fixtures, of the sample logs' runs and of odd values (quotes, commas, formula
// starts, non-ASCII, empty reports, huge and unusual numbers) are written both ways and compared
// byte for byte; and a stylesheet that is not exactly a generated one keeps going through libxslt.

#include "analyser/reports/native_csv.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/xsl_parameters.h"
#include "analyser/reports/xsl_transform.h"
#include "platform/atomic_file.h"

namespace native_csv_test {
namespace {
namespace fs = std::filesystem;

std::string StylesheetPath(std::string_view report_id) {
    return std::string(LV_GENERATED_XSL_DIR) + "/" + std::string(report_id) + "-csv.xsl";
}

std::string ReadText(const fs::path& path) {
    const auto bytes = platform::read_file(path.string());
    return bytes ? *bytes : std::string();
}

// The documents compared for every stylesheet: the fixture of every report (the contract of the
// report documents' shapes) and the analysis documents of the sample logs' demo runs
// (tests/data/native-csv/<log>/<Id>.xml).
std::vector<fs::path> Documents() {
    std::vector<fs::path> out;
    for (const char* folder : {"/reports", "/native-csv"}) {
        const fs::path root = std::string(LV_REPORTS_TEST_DATA) + folder;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".xml") out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Values that stress a field: quotes, commas, formula starts, lone "-", non-ASCII (beyond
// ISO-8859-1 too), blanks, an empty text, and numbers huge, tiny, negative, half-way, in
// exponent form, NaN and infinite.
const std::vector<std::string> kOddValues = {
    "say \"hi\", \"bye\"", "a,b,c", "=1+2", "+7", "-", "-5", "@cmd", "\tx", "\rr", "-x",
    "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9", "", " 42 ", "0", "-0",
    "0.05", "0.25", "2.5", "-2.5", "0.5", "3.14159265358979", "12", "23", "13", "7.0", "404",
    "510", "1e3", "123456789012345678901234567890", "9007199254740993",
    "1125899906842624000", "562949953421313", "549755813889", "536870913", "524289", "513", "512",
    "-1099511627776", "1e300", "NaN", "Infinity", "-Infinity", "abc", "86399.9996", "3599.5",
    "0.0004", "-86400", "100000000000000000000", "17"};

// Every attribute and text of the rows (and, with totals, of Totals) set to an odd value: the
// k-th one gets the value k + seed steps along the table, so each seed mixes them differently.
void MakeOdd(xmlNode* node, std::size_t& k, std::size_t seed) {
    if (node == nullptr) return;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            const std::string& v = kOddValues[(k++ + seed) % kOddValues.size()];
            xmlNodeSetContentLen(child, reinterpret_cast<const xmlChar*>(v.data()),
                                 static_cast<int>(v.size()));
        }
        if (child->type != XML_ELEMENT_NODE) continue;
        for (xmlAttr* attr = child->properties; attr != nullptr; attr = attr->next) {
            const std::string& v = kOddValues[(k++ + seed) % kOddValues.size()];
            xmlSetProp(child, attr->name, reinterpret_cast<const xmlChar*>(v.c_str()));
        }
        MakeOdd(child, k, seed);
    }
}

xmlNode* ChildNamed(xmlNode* node, const char* name) {
    for (xmlNode* child = node == nullptr ? nullptr : node->children; child != nullptr;
         child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return child;
    return nullptr;
}

struct Compared {
    std::string stylesheet;
    std::string native;
};

// The document written through the stylesheet by libxslt and by the native writer.
Compared WriteBothWays(xmlDoc* doc, const lv2res::CsvLayout& layout,
                       const XsltSandbox::Parameters& parameters,
                       XsltSandbox::StylesheetCache& cache) {
    Compared out;
    std::string error;
    EXPECT_TRUE(XsltSandbox::TransformToString(doc, StylesheetPath(layout.report_id), parameters,
                                               out.stylesheet, &error, &cache))
        << error;
    EXPECT_TRUE(NativeCsv::Write(doc, layout, parameters, out.native, &error)) << error;
    return out;
}

const std::vector<XsltSandbox::Parameters> kParameterSets = {
    {{"ExeVersion", "1.0.0.1"}, {"DllVersion", "2.0.0.16"}, {"IncludeHeader", "1"}},
    {{"IncludeHeader", "0"}, {"RowsCount", "3"}},
    {{"RowsCount", "abc"}},
    {{"IncludeHeader", "1.0"}, {"RowsCount", "1e1"}},
};

class NativeCsvTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cache_ = new XsltSandbox::StylesheetCache(); }
    static void TearDownTestSuite() {
        delete cache_;
        cache_ = nullptr;
    }
    static XsltSandbox::StylesheetCache* cache_;
};
XsltSandbox::StylesheetCache* NativeCsvTest::cache_ = nullptr;

TEST_F(NativeCsvTest, EveryGeneratedCsvStylesheetHasItsLayout) {
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(LV_GENERATED_XSL_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with("-csv.xsl")) files.insert(name.substr(0, name.size() - 8));
    }
    std::set<std::string> layouts;
    for (const lv2res::CsvLayout& layout : lv2res::csv_layouts()) {
        layouts.insert(std::string(layout.report_id));
        // Reports whose stylesheets are the same text (Top Images, Top Downloads...) share the
        // first one's layout, which the generator checks is the same.
        const lv2res::CsvLayout* found = NativeCsv::LayoutFor(StylesheetPath(layout.report_id));
        ASSERT_NE(found, nullptr) << layout.report_id;
        EXPECT_EQ(found->digest, layout.digest) << layout.report_id;
        EXPECT_EQ(found->header, layout.header) << layout.report_id;
        EXPECT_EQ(found->outer.fields.size(), layout.outer.fields.size()) << layout.report_id;
    }
    EXPECT_EQ(files, layouts);
    EXPECT_EQ(layouts.size(), 58u);
}

// Every stylesheet over every fixture and sample-log document, with several parameter sets.
TEST_F(NativeCsvTest, WritesWhatTheStylesheetWritesForEveryDocument) {
    const std::vector<fs::path> documents = Documents();
    ASSERT_GT(documents.size(), 60u);
    int compared = 0;
    for (const fs::path& path : documents) {
        XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(ReadText(path));
        ASSERT_NE(doc, nullptr) << path;
        for (const lv2res::CsvLayout& layout : lv2res::csv_layouts()) {
            // Each document through its own report's stylesheet with every parameter set, and
            // through every other stylesheet once (shapes a stylesheet was not written for).
            const bool own = path.stem() == layout.report_id;
            for (std::size_t p = 0; p < (own ? kParameterSets.size() : 1); ++p) {
                const Compared out = WriteBothWays(doc.get(), layout, kParameterSets[p], *cache_);
                ASSERT_EQ(out.native, out.stylesheet)
                    << path << " through " << layout.report_id << ", parameters " << p;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 58 * 60);
}

// Every fixture with its rows' values (and in every other round its totals) made odd.
TEST_F(NativeCsvTest, WritesWhatTheStylesheetWritesForOddValues) {
    for (const lv2res::CsvLayout& layout : lv2res::csv_layouts()) {
        const std::string text =
            ReadText(std::string(LV_REPORTS_TEST_DATA) + "/reports/" +
                     std::string(layout.report_id) + ".xml");
        ASSERT_FALSE(text.empty()) << layout.report_id;
        for (std::size_t seed = 0; seed < kOddValues.size(); ++seed) {
            XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(text);
            ASSERT_NE(doc, nullptr);
            xmlNode* root = xmlDocGetRootElement(doc.get());
            std::size_t k = 0;
            MakeOdd(ChildNamed(root, "Results"), k, seed);
            if (seed % 2 == 1 && ChildNamed(root, "Totals") != nullptr)
                MakeOdd(ChildNamed(root, "Totals"), k, seed * 7);
            const Compared out = WriteBothWays(doc.get(), layout, kParameterSets[0], *cache_);
            ASSERT_EQ(out.native, out.stylesheet) << layout.report_id << ", seed " << seed;
        }
    }
}

// Documents without rows, without totals, without Results, of another root, and a row whose
// values are elements of mixed content.
TEST_F(NativeCsvTest, WritesWhatTheStylesheetWritesForEmptyAndOddShapes) {
    const std::vector<std::string> shapes = {
        "<ReportInfo><Totals><Hits>10</Hits></Totals><Results/></ReportInfo>",
        "<ReportInfo/>",
        "<ReportInfo><Results><Result Index='1' Hits='5' Visits='2' Bytes='700'/></Results></ReportInfo>",
        "<Other><Results><Result Index='1' Hits='5'/></Results></Other>",
        "<ReportInfo><Totals><Hits>8</Hits><Visits>0</Visits></Totals><Totals><Hits>2</Hits></Totals>"
        "<Results><Result Index='2' Hits='4' Visits='1' TotalSeconds='90'><Uri2><Split>s</Split></Uri2>"
        "<Uri2><Raw>a<![CDATA[<b>]]>&amp;<x>\"q\"</x></Raw><Raw>second</Raw></Uri2>"
        "<UserAgent>=ua</UserAgent></Result><Result Index='x'/></Results>"
        "<Results><Result Index='3' Hits='1'/></Results></ReportInfo>",
    };
    for (const std::string& shape : shapes) {
        XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(shape);
        ASSERT_NE(doc, nullptr) << shape;
        for (const lv2res::CsvLayout& layout : lv2res::csv_layouts()) {
            const Compared out = WriteBothWays(doc.get(), layout, kParameterSets[0], *cache_);
            ASSERT_EQ(out.native, out.stylesheet) << layout.report_id << " over " << shape;
        }
    }
}

// A copy of a generated stylesheet that was edited (its mark no longer matches), or edited and
// marked again (a digest the program did not generate), is run by libxslt, and so is its output.
TEST_F(NativeCsvTest, EditedStylesheetsGoThroughLibxslt) {
    const fs::path folder = fs::temp_directory_path() / ("native-csv-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string original = ReadText(StylesheetPath("TopUrls"));
    ASSERT_FALSE(original.empty());
    std::string edited = original;
    const std::size_t header = edited.find("Rank,Hits,HitsPct");
    ASSERT_NE(header, std::string::npos);
    edited.replace(header, 4, "Rang");
    // Marked again: the FNV-1a digest of the edited file without its mark line.
    std::string remarked = edited;
    const std::size_t mark = remarked.find("<!-- Rows apart ") + 16;
    const std::size_t line = remarked.rfind('\n', mark) + 1;
    const std::size_t line_end = remarked.find('\n', mark);
    std::uint64_t digest = 0xCBF29CE484222325ULL;
    for (const std::string_view piece :
         {std::string_view(remarked).substr(0, line), std::string_view(remarked).substr(line_end + 1)})
        for (const char c : piece) {
            digest ^= static_cast<unsigned char>(c);
            digest *= 0x100000001B3ULL;
        }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    remarked.replace(mark, 16, hex);

    const std::string doc_text = ReadText(std::string(LV_REPORTS_TEST_DATA) + "/reports/TopUrls.xml");
    XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(doc_text);
    ASSERT_NE(doc, nullptr);
    XslParameters parameters;
    parameters.AddParameter("IncludeHeader", "1");
    for (const auto& [name, text] : {std::pair{"edited", edited}, std::pair{"remarked", remarked}}) {
        const std::string path = (folder / (std::string(name) + "-csv.xsl")).string();
        ASSERT_TRUE(platform::write_file_atomic(path, text));
        EXPECT_EQ(NativeCsv::LayoutFor(path), nullptr) << name;
        EXPECT_EQ(XsltSandbox::RowsApartDigest(path).has_value(), std::string(name) == "remarked");
        XsltSandbox::StylesheetCache cache;
        std::string output;
        ASSERT_TRUE(XslLib::TransformToString(doc.get(), path, parameters, output, nullptr, &cache));
        EXPECT_TRUE(output.starts_with("Rang,Hits,HitsPct")) << name;
        EXPECT_EQ(cache.Size(), 1) << name << ": compiled, so run by libxslt";
    }
    // The unchanged stylesheet is written natively: nothing compiled.
    XsltSandbox::StylesheetCache cache;
    std::string output;
    ASSERT_TRUE(XslLib::TransformToString(doc.get(), StylesheetPath("TopUrls"), parameters, output,
                                          nullptr, &cache));
    EXPECT_TRUE(output.starts_with("Rank,Hits,HitsPct"));
    EXPECT_EQ(cache.Size(), 0);
    fs::remove_all(folder);
}

// ---- Rows written as they are parsed ----------------------------------------------------------

// A document's rows written by RowsWriter from its text and by Write from its tree, the text and
// the tree made as the create pass makes a run's (ReportDocumentReader::RowReader, all rows in
// one run numbered from 1).
struct Streamed {
    bool opened = false;     // laid out as the report writer writes (rows on lines of their own)
    bool tree = false;       // the run's tree passes the reader's check
    bool streamed = false;   // RowsWriter wrote it
    std::string from_tree;
    std::string from_text;
};

Streamed StreamBothWays(const fs::path& file, const lv2res::CsvLayout& layout,
                        const XsltSandbox::Parameters& parameters, long first_index = 1) {
    Streamed out;
    ReportDocumentReader::RowReader reader;
    std::string rows;
    long count = 0;
    if (!reader.Open(file.string()) ||
        !reader.NextRows(1, std::numeric_limits<std::size_t>::max(), rows, count))
        return out;
    out.opened = true;
    const std::string text = reader.DocumentText(rows);
    XMLUtils::XmlDocPtr tree = reader.ParseDocument(text, first_index, count);
    out.tree = tree != nullptr;
    // The shape (the totals) comes from the whole text even when the check refuses the rows.
    XMLUtils::XmlDocPtr shape = XMLUtils::ParseXml(text);
    if (tree) {
        EXPECT_TRUE(NativeCsv::Write(tree.get(), layout, parameters, out.from_tree));
    }
    const NativeCsv::RowsWriter writer(shape.get(), layout, parameters);
    out.streamed =
        writer.Write(text, {reader.RowName(), first_index, count}, out.from_text);
    if (!out.streamed) {
        EXPECT_EQ(out.from_text, "");
    }
    return out;
}

void WriteFile(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(platform::write_file_atomic(path.string(), text));
}

class RowsWriterTest : public NativeCsvTest {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("rows-writer-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Every analysis document the program wrote for the sample logs, through every layout with every
// parameter set: written from the text, byte for byte what the tree gives.
TEST_F(RowsWriterTest, WritesWhatTheTreeGivesForTheProgramsDocuments) {
    int streamed = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(std::string(LV_REPORTS_TEST_DATA) + "/native-csv")) {
        if (entry.path().extension() != ".xml") continue;
        for (const lv2res::CsvLayout& layout : lv2res::csv_layouts()) {
            const bool own = entry.path().stem() == layout.report_id;
            for (std::size_t p = 0; p < (own ? kParameterSets.size() : 1); ++p) {
                const Streamed out = StreamBothWays(entry.path(), layout, kParameterSets[p]);
                if (!out.opened) break;  // no rows: never read in runs
                if (!out.tree) {  // rows not numbered: never read in runs either
                    ASSERT_FALSE(out.streamed) << entry.path();
                    break;
                }
                ASSERT_TRUE(out.streamed) << entry.path() << " through " << layout.report_id;
                ASSERT_EQ(out.from_text, out.from_tree)
                    << entry.path() << " through " << layout.report_id << ", parameters " << p;
                ++streamed;
            }
        }
    }
    EXPECT_GT(streamed, 58 * 20);
}

// The same documents with every row's value made odd (quotes, markup characters, blanks, empty
// texts, non-ASCII, odd numbers), written out as text again.
TEST_F(RowsWriterTest, WritesWhatTheTreeGivesForOddValues) {
    int streamed = 0;
    for (const char* id : {"TopUrls", "PathAnalysis", "Referrers", "TopBrowsers", "Visitors",
                           "TotalsByHour", "ErrorsByCode", "SearchPhrases"}) {
        const fs::path source =
            std::string(LV_REPORTS_TEST_DATA) + "/native-csv/sample/" + id + ".xml";
        if (!fs::exists(source)) continue;
        for (std::size_t seed = 0; seed < kOddValues.size(); seed += 3) {
            XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(ReadText(source));
            ASSERT_NE(doc, nullptr) << source;
            std::size_t k = 0;
            xmlNode* results = ChildNamed(xmlDocGetRootElement(doc.get()), "Results");
            // Values only below the rows: their numbering (Index) stays.
            // Each row on a line of its own, as the report writer writes them.
            std::vector<xmlNode*> rows;
            for (xmlNode* row = results->children; row != nullptr; row = row->next)
                if (row->type == XML_ELEMENT_NODE) rows.push_back(row);
            for (xmlNode* row : rows) {
                MakeOdd(row, k, seed);
                xmlAddPrevSibling(row, xmlNewText(BAD_CAST "\n"));
            }
            xmlAddChild(results, xmlNewText(BAD_CAST "\n"));
            xmlAddPrevSibling(results, xmlNewText(BAD_CAST "\n"));
            xmlAddNextSibling(results, xmlNewText(BAD_CAST "\n"));
            xmlChar* bytes = nullptr;
            int size = 0;
            xmlDocDumpMemoryEnc(doc.get(), &bytes, &size, "UTF-8");
            const fs::path file = folder_ / (std::string(id) + ".xml");
            WriteFile(file, std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(size)));
            xmlFree(bytes);
            for (const lv2res::CsvLayout& layout : lv2res::csv_layouts()) {
                if (layout.report_id != id) continue;
                const Streamed out = StreamBothWays(file, layout, kParameterSets[0]);
                ASSERT_TRUE(out.opened) << id;
                if (!out.tree) {  // rows not numbered: never read in runs
                    ASSERT_FALSE(out.streamed) << id;
                    continue;
                }
                if (!out.streamed) continue;
                ASSERT_EQ(out.from_text, out.from_tree) << id << ", seed " << seed;
                ++streamed;
            }
        }
    }
    EXPECT_GT(streamed, 20);
}

// What the events of a parse cannot tell as the tree would, and rows the reader refuses: not
// written from the text (the caller builds the tree); what is written is what the tree gives.
TEST_F(RowsWriterTest, LeavesToTheTreeWhatItCannotTell) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ReportInfo Version=\"1\">\n"
        "<Totals><Hits>10</Hits><Visits>4</Visits></Totals>\n<Results>\n";
    const std::string tail = "</Results>\n</ReportInfo>\n";
    const std::string row2 =
        "<Result Index=\"2\" Hits=\"3\" Visits=\"1\" Bytes=\"9\"><Uri2><Raw>/b</Raw></Uri2></Result>\n";
    struct Case {
        std::string text;
        bool streams;
        long first_index = 1;
    };
    const std::vector<Case> cases = {
        // Written as the program writes: streamed.
        {head + "<Result Index=\"1\" Hits=\"5\" Visits=\"2\" Bytes=\"700\"><Uri2><Raw><![CDATA[/a&b]]>"
                "</Raw></Uri2></Result>\n" + row2 + tail, true},
        // A text of blanks alone in its element: the tree keeps it, so does the stream.
        {head + "<Result Index=\"1\" Hits=\"1\"><Uri2><Raw>  </Raw></Uri2></Result>\n" + tail, true},
        // Entities and character references, in texts and attributes.
        {head + "<Result Index=\"1\" Hits=\"&#52;2\"><Uri2><Raw>&lt;&amp;&#x20AC;&quot;</Raw></Uri2>"
                "</Result>\n" + tail, true},
        // Blanks between a row's elements: the tree may leave them out.
        {head + "<Result Index=\"1\" Hits=\"1\">\n  <Uri2><Raw>/a</Raw></Uri2>\n</Result>\n" + tail, false},
        // A text of blanks before a CDATA section: the tree leaves it out.
        {head + "<Result Index=\"1\" Hits=\"1\"><Uri2><Raw> <![CDATA[/a]]></Raw></Uri2></Result>\n" + tail,
         false},
        // A comment or a processing instruction inside a row.
        {head + "<Result Index=\"1\" Hits=\"1\"><!-- c --><Uri2><Raw>/a</Raw></Uri2></Result>\n" + tail, false},
        {head + "<Result Index=\"1\" Hits=\"1\"><Uri2><?pi x?><Raw>/a</Raw></Uri2></Result>\n" + tail, false},
        // A document type.
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE ReportInfo [<!ENTITY e \"x\">]>\n<ReportInfo>\n<Results>\n"
         "<Result Index=\"1\" Hits=\"1\"><Uri2><Raw>&e;</Raw></Uri2></Result>\n" + tail, false},
        // Rows the reader refuses: a gap in the numbering, a row of another name, a run that
        // begins elsewhere.
        {head + "<Result Index=\"1\" Hits=\"1\"/>\n<Result Index=\"3\" Hits=\"1\"/>\n" + tail, false},
        {head + "<Result Index=\"1\" Hits=\"1\"/>\n<Other Index=\"2\" Hits=\"1\"/>\n" + tail, false},
        {head + "<Result Index=\"1\" Hits=\"1\"/>\n" + row2 + tail, false, 2},
        // Not well-formed.
        {head + "<Result Index=\"1\" Hits=\"1\"><Uri2></Result>\n" + tail, false},
    };
    const lv2res::CsvLayout* top_urls = nullptr;
    for (const lv2res::CsvLayout& layout : lv2res::csv_layouts())
        if (layout.report_id == "TopUrls") top_urls = &layout;
    ASSERT_NE(top_urls, nullptr);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path file = folder_ / ("case-" + std::to_string(i) + ".xml");
        WriteFile(file, cases[i].text);
        const Streamed out = StreamBothWays(file, *top_urls, kParameterSets[0], cases[i].first_index);
        ASSERT_TRUE(out.opened) << i;
        EXPECT_EQ(out.streamed, cases[i].streams) << i << ": " << cases[i].text;
        if (out.streamed) {
            EXPECT_EQ(out.from_text, out.from_tree) << i;
        }
        if (cases[i].streams) {
            EXPECT_TRUE(out.tree) << i;
        }
    }
}

TEST_F(NativeCsvTest, NoDocumentIsAnError) {
    std::string output = "old";
    std::string error;
    EXPECT_FALSE(NativeCsv::Write(nullptr, lv2res::csv_layouts()[0], {}, output, &error));
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "no document to transform");
}

}  // namespace
}  // namespace native_csv_test
