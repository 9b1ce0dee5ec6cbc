// Every report document shape rendered through the library's stylesheets: HTML, Word (the HTML
// stylesheet with dynamic content off) and CSV, with libxslt and, as an independent second
// processor, Xalan; plus the row limit, the totals, hostile log values and the named templates.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "library_handle.h"
#include "render.h"
#include "report_ids.h"
#include "tests/support/machine_needs.h"

namespace fs = std::filesystem;
using namespace lv2res_test;

namespace {

// Parameter values are XPath expressions, so the version strings carry inner apostrophes while the
// switches are bare numbers. Without the apostrophes a value would be evaluated instead of being
// passed as text.
const Params kHtml{{"ExeVersion", "'1.0.0.1'"}, {"DllVersion", "'2.0.0.16'"}, {"IncludeDynamic", "1"}};
// Differs from kHtml in IncludeDynamic alone, since Word output comes from the same "-htm"
// stylesheet.
const Params kWord{{"ExeVersion", "'1.0.0.1'"}, {"DllVersion", "'2.0.0.16'"}, {"IncludeDynamic", "0"}};
const Params kCsv{{"ExeVersion", "'1.0.0.1'"}, {"DllVersion", "'2.0.0.16'"}, {"IncludeHeader", "1"}};

// An unknown name gives an empty string instead of a failure here; the render that uses it then
// ends with ok false, because empty text does not parse as a stylesheet.
std::string stylesheet(const std::string& name) {
    const auto text = library().text(name.c_str());
    return text ? *text : std::string();
}

// Takes its list by value, so the shared constants such as kHtml stay unchanged and a test can add
// a parameter in place.
Params with(Params p, const std::string& name, const std::string& value) {
    p.emplace_back(name, value);
    return p;
}

// The resource name is built from its parts: "TopUrls" and "csv" select "TopUrls-csv.xsl".
Rendered render(const std::string& id, const std::string& format, const Params& params, const std::string& doc) {
    return render_libxslt(stylesheet(id + "-" + format + ".xsl"), doc, params);
}

Rendered render_fixture(const std::string& id, const std::string& format, const Params& params) {
    return render(id, format, params, read_text(fixture(id)));
}

// Splits on CR LF pairs alone, so a lone CR or LF stays inside its line. A final CR LF adds no
// empty line: "a\r\nb\r\n" gives two entries, and so does "a\r\nb".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Splits one CSV record as RFC 4180 reads it; nullopt when quoting is broken.
std::optional<std::vector<std::string>> csv_fields(const std::string& record) {
    std::vector<std::string> fields;
    std::string field;
    // quoted means the scan is inside quotes; was_quoted remembers that the current field had
    // quotes, which is what lets text after the closing quote be rejected.
    bool quoted = false, was_quoted = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one character and the field goes on; a
                // single quote closes it. So "a""b" in quotes reads as a"b.
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            // Quotes may open a field just at its start: ab"c" fails because the field already has
            // text, and a second quoted part fails because was_quoted is set.
            if (!field.empty() || was_quoted) return std::nullopt;
            quoted = was_quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
            was_quoted = false;
        } else {
            // After a closing quote a comma or the end of the record must follow, so "a"b is
            // broken quoting.
            if (was_quoted) return std::nullopt;
            field += c;
        }
    }
    if (quoted) return std::nullopt;
    // The last field has no comma after it and is added here. An empty record therefore counts as
    // one empty field, and "1," as two.
    fields.push_back(field);
    return fields;
}

// normalise has already turned other blanks into plain spaces, so removing that one character is
// enough for texts from cell_texts.
std::vector<std::string> without_blanks(std::vector<std::string> cells) {
    for (auto& c : cells) c.erase(std::remove(c.begin(), c.end(), ' '), c.end());
    return cells;
}

// A Top URLs document with the given rows (hits, bytes) and totals.
std::string top_urls_doc(const std::vector<std::pair<long, double>>& rows, long total_hits, const std::string& comments = "") {
    std::string results;
    int i = 0;
    for (const auto& [hits, bytes] : rows) {
        ++i;
        std::ostringstream b;
        // The stream keeps its default six significant digits. 524289 is written exactly, but
        // 536870913 becomes 5.36871e+08, so a figure of seven or more digits reaches the document
        // rounded and in exponent form. Pick test values that stay on the intended side of a limit
        // after this.
        b << bytes;
        results += "<Result Index=\"" + std::to_string(i) + "\" Hits=\"" + std::to_string(hits) + "\" Visits=\"1\" Bytes=\"" +
                   b.str() + "\"><Uri2><Raw>/p" + std::to_string(i) + "</Raw><Split>/p" + std::to_string(i) + "</Split></Uri2></Result>";
    }
    // The text goes into a CDATA section, so markup characters need no escaping, but it must not
    // contain the sequence that closes the section. Without comments the element is left out
    // altogether, not written empty.
    const std::string com = comments.empty() ? "" : "<Comments><![CDATA[" + comments + "]]></Comments>";
    return "<ReportInfo Version=\"1\"><General><Name>Top URLs</Name><DatesAnalyzed FirstDate=\"7/1/2006\" LastDate=\"7/31/2006\"/>"
           "<CreateDate Date=\"8/1/2006\" DateTime=\"8/1/2006 9:00:00 AM\"/>" + com +
           "<Domain><Name>Site</Name><UrlPrefix>http://www.example.com</UrlPrefix><UrlPrefixSlash>http://www.example.com/</UrlPrefixSlash>"
           "<MarkOfTheWeb>(0023)http://www.example.com/ </MarkOfTheWeb></Domain></General>"
           "<Totals><ResultsCount>" + std::to_string(rows.size()) + "</ResultsCount><Hits>" + std::to_string(total_hits) +
           "</Hits><Visits>10</Visits><Bytes>1000</Bytes></Totals><Results>" + results + "</Results></ReportInfo>";
}

// Cells of the data rows (rank cell first) of the Top URLs table.
std::vector<std::vector<std::string>> data_rows(const std::string& html) {
    auto rows = table_rows(html, "Rank");
    // Drops the heading row, rows with fewer than three cells, and totals rows, whose rank cell is
    // empty. The size test comes first, so r[0] is not read from an empty row.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r.size() < 3 || r[0].empty() || r[0] == "Rank"; }), rows.end());
    return rows;
}

}  // namespace

// Goes through the report list and renders each fixture as HTML, as Word and, where the report has
// one, as CSV. SCOPED_TRACE puts the report id into failure messages, since the same checks run
// for each report.
TEST(Rendering, EveryReportFixtureRendersToHtmlWordAndCsv) {
    for (const auto& r : kReports) {
        const std::string id(r.id);
        SCOPED_TRACE(id);
        const Rendered html = render_fixture(id, "htm", kHtml);
        ASSERT_TRUE(html.ok) << html.errors;
        // A render can succeed and still have raised messages, so the error text is checked
        // separately from ok.
        EXPECT_EQ(html.errors, "");
        EXPECT_NE(html.output.find("</html>"), std::string::npos);
        EXPECT_NE(html.output.find("CommonFiles/create-menu.js"), std::string::npos);
        EXPECT_NE(html.output.find("<!-- EXE version: 1.0.0.1 -->"), std::string::npos);
        EXPECT_NE(html.output.find("<!-- DLL version: 2.0.0.16 -->"), std::string::npos);
        // XPath turns a failed conversion into NaN and a division by zero into Infinity, without
        // any error. Searching the output is how such a figure is noticed.
        EXPECT_EQ(html.output.find("NaN"), std::string::npos);
        EXPECT_EQ(html.output.find("Infinity"), std::string::npos);

        const Rendered word = render_fixture(id, "htm", kWord);
        ASSERT_TRUE(word.ok) << word.errors;
        // With IncludeDynamic at 0 the page must carry no scripts, filter link, help picture or
        // row highlighting, although it comes from the stylesheet that writes them for HTML.
        EXPECT_EQ(word.output.find("<script"), std::string::npos);
        EXPECT_EQ(word.output.find("Lv2006-Filter.htm"), std::string::npos);
        EXPECT_EQ(word.output.find("help.gif"), std::string::npos);
        EXPECT_EQ(word.output.find("highlight"), std::string::npos);
        EXPECT_NE(word.output.find("id=\"hide101\" style=\"text-align: left;\""), std::string::npos);

        if (!r.csv) continue;
        const Rendered csv = render_fixture(id, "csv", kCsv);
        ASSERT_TRUE(csv.ok) << csv.errors;
        EXPECT_EQ(csv.errors, "");
        EXPECT_EQ(csv.output.find("NaN"), std::string::npos);
        EXPECT_EQ(csv.output.find("Infinity"), std::string::npos);
        const auto records = lines(csv.output);
        // A header and at least one data record are required; with fewer, the comparison of field
        // counts below would show nothing about the data.
        ASSERT_GE(records.size(), 2u);
        const auto header = csv_fields(records[0]);
        ASSERT_TRUE(header);
        // Records are taken by reference on purpose: the comparison below tells the header from
        // data records by address, which a copy would break.
        for (const auto& record : records) {
            const auto fields = csv_fields(record);
            ASSERT_TRUE(fields) << record;
            // The content-type file ends each record with an empty field.
            EXPECT_EQ(fields->size(), header->size() + (id == "BandwidthByContentType" && &record != &records[0] ? 1 : 0)) << record;
        }
    }
}

// Covers the two pages that are not tied to one report: the page for a report without data and the
// list of report sets.
TEST(Rendering, SpecialPagesRender) {
    // Any report document can feed this sheet. TopImages is used, and the title expected below
    // shows that the report name is taken from the document.
    const Rendered nodata = render_libxslt(stylesheet("NoData-htm.xsl"), read_text(fixture("TopImages")), kHtml);
    ASSERT_TRUE(nodata.ok) << nodata.errors;
    EXPECT_NE(nodata.output.find("<title>Logvane 2006 Top Images Report</title>"), std::string::npos);
    EXPECT_NE(nodata.output.find("There was no data returned for this report during the date range analyzed."), std::string::npos);
    EXPECT_NE(nodata.output.find("Report created at: 8/1/2006 9:15:02 AM"), std::string::npos);

    const Rendered reports = render_libxslt(stylesheet("Reports-htm.xsl"), read_text(fixture("RunLibrary")),
                                            {{"WebsiteName", "'Example Shop'"}});
    ASSERT_TRUE(reports.ok) << reports.errors;
    EXPECT_NE(reports.output.find("<title>Logvane 2006 - List of Report Sets</title>"), std::string::npos);
    // The report list is expected without the mark that report pages carry in their first comment.
    EXPECT_EQ(reports.output.find("saved from url"), std::string::npos);
    const auto rows = table_rows(reports.output, "First Date");
    ASSERT_EQ(rows.size(), 4u);  // heading, first run, its comments, second run
    // Empty strings hold the places of formats that a run does not have. This run lists HTML, CSV
    // and XML but no Word; the second run below has Word and XML.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2006-07-01", "2006-07-31", "2006-08-01 09:15:02", "HTML", "Root folder", "", "CSV", "XML"}));
    // The comments of a run take a row of their own with a single cell; the leading bytes are an
    // em dash in UTF-8.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"\xE2\x80\x94 July figures, first pass"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"2006-06-01", "2006-06-30", "2006-07-01 08:00:00", "", "Root folder", "Word", "", "XML"}));
    EXPECT_NE(reports.output.find("www.example.com/8137412/Html/index.htm"), std::string::npos);

    const Rendered codes = render_fixture("ErrorCodes", "htm", kHtml);
    ASSERT_TRUE(codes.ok);
    // table_rows joins the rows of every matching table into one list, so the expected 2 + 22 + 8
    // = 32 is a sum and not the length of one table.
    EXPECT_EQ(table_rows(codes.output, "Error Code").size(), 2u * 1 + 22 + 8);
}

// Renders each stylesheet with both processors from the same input and compares the results, which
// catches a sheet that leans on the behaviour of one processor. It needs the Xalan program to be
// installed.
TEST(Rendering, XalanAgreesWithLibxsltOnEveryCell) {
    LV_NEEDS(xalan_available(), "Xalan is not installed (scripts/packages/)");
    // Xalan reads its stylesheet from a file, so the sheets are saved to a folder of their own;
    // the process id keeps parallel runs apart.
    const fs::path dir = fs::temp_directory_path() / ("lv2res-xsl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Job {
        std::string id, sheet;
        Params params;
    };
    // A job names the fixture and the sheet separately because the two special pages at the end
    // borrow the fixture of another report.
    std::vector<Job> jobs;
    for (const auto& r : kReports) {
        jobs.push_back({std::string(r.id), std::string(r.id) + "-htm.xsl", kHtml});
        jobs.push_back({std::string(r.id), std::string(r.id) + "-htm.xsl", kWord});
        if (r.csv) jobs.push_back({std::string(r.id), std::string(r.id) + "-csv.xsl", kCsv});
    }
    jobs.push_back({"TopImages", "NoData-htm.xsl", kHtml});
    jobs.push_back({"RunLibrary", "Reports-htm.xsl", {{"WebsiteName", "'Example Shop'"}}});
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.sheet);
        const fs::path sheet = dir / job.sheet;
        // Asks the library to write the sheet to disk. Both renders below then start from that
        // file, so a difference between them cannot come from the way the sheet was loaded.
        ASSERT_EQ(library().save_rc_data(job.sheet.c_str(), sheet.c_str()), 1);
        const Rendered a = render_libxslt(read_text(sheet), read_text(fixture(job.id)), job.params);
        const Rendered b = render_xalan(sheet, fixture(job.id), job.params);
        ASSERT_TRUE(a.ok) << a.errors;
        ASSERT_TRUE(b.ok) << b.errors;
        // CSV has no layout freedom, so its records must agree character by character, blanks
        // included.
        if (job.sheet.find("-csv") != std::string::npos) {
            EXPECT_EQ(lines(a.output), lines(b.output));
        } else {
            // Processors place the blanks between inline elements differently; the words agree.
            const auto ca = without_blanks(cell_texts(a.output));
            const auto cb = without_blanks(cell_texts(b.output));
            // The counts must agree before cells are paired by index; otherwise the loop could
            // read past the end of the shorter list.
            ASSERT_EQ(ca.size(), cb.size());
            for (std::size_t i = 0; i < ca.size(); ++i) EXPECT_EQ(ca[i], cb[i]) << "cell " << i;
        }
    }
    fs::remove_all(dir);
}

TEST(Rendering, RowLimitShowsTheFirstRowsWithSubTotalsAndGrandTotals) {
    // The limit is passed explicitly here. The fixture holds 40 rows, as the CSV count below
    // shows, so 25 really cuts the table and brings up the line for the rows above.
    const Rendered html = render_fixture("TopUrls", "htm", with(kHtml, "RowsCount", "25"));
    ASSERT_TRUE(html.ok);
    const auto rows = table_rows(html.output, "Rank");
    std::vector<std::vector<std::string>> data, totals;
    for (const auto& row : rows) {
        // Data rows and totals rows both have seven cells, and an empty rank cell marks a totals
        // row. Rows of another width are skipped.
        if (row.size() != 7 || row[0] == "Rank") continue;
        (row[0].empty() ? totals : data).push_back(row);
    }
    ASSERT_EQ(data.size(), 25u);
    EXPECT_EQ(data.front()[0], "1");
    EXPECT_EQ(data.back()[0], "25");
    // Two totals rows are expected, first the one for the shown rows and then the one for the
    // whole document. The first adds up to 25 * 1000 - 20 * 325 = 18,500 hits, and 18,500 of
    // 23,603 is 78.4%. Visits are half of that, 9,250.
    ASSERT_EQ(totals.size(), 2u);
    // Rows i = 1..25 have 1000 - 20 i hits; the document's total is 23603.
    EXPECT_EQ(totals[0], (std::vector<std::string>{"", "Totals for results above:", "18,500", "78.4%", "9,250",
                                                    "78.4%", totals[0][6]}));
    EXPECT_EQ(totals[1][1], "Totals:");
    EXPECT_EQ(totals[1][2], "23,603");
    EXPECT_EQ(totals[1][3], "100.0%");
    EXPECT_EQ(totals[1][5], "100.0%");

    // The CSV lists all 40.
    const Rendered csv = render_fixture("TopUrls", "csv", kCsv);
    // One header and 40 records: no RowsCount is given, and the CSV does not stop at 25.
    EXPECT_EQ(lines(csv.output).size(), 41u);
    const Rendered no_header = render_fixture("TopUrls", "csv", {{"IncludeHeader", "0"}});
    EXPECT_EQ(lines(no_header.output).size(), 40u);
    // rfind with position 0 is a prefix test. With the header off, the first line is already rank
    // 1, whose hits are 1000 - 20 = 980.
    EXPECT_EQ(lines(no_header.output)[0].rfind("1,980,", 0), 0u);
}

// Looks for the share of the shown rows with its percent sign attached, 18,500 of 23,603 hits,
// anywhere in the page.
TEST(Rendering, SubTotalPercentagesHaveTheirSign) {
    const Rendered html = render_fixture("TopUrls", "htm", with(kHtml, "RowsCount", "25"));
    EXPECT_NE(html.output.find("78.4%"), std::string::npos);
}

// Runs the reports whose values come from outside, such as referrers, search phrases and user
// agents. Three things are checked for each: the scripts in the page, the targets of its links,
// and the first character of each CSV field.
TEST(Rendering, HostileLogValuesComeOutInert) {
    for (const char* id : {"Referrers", "OriginatingReferrers", "ParasitePages", "BadUrls", "BadReferrersFromSearchEngines",
                           "SearchEngines", "UserAgentDetail", "VisitorDnsNames", "SearchPhrases"}) {
        SCOPED_TRACE(id);
        const Rendered html = render_fixture(id, "htm", kHtml);
        ASSERT_TRUE(html.ok);
        // Only the page's own scripts, no element made from data.
        const std::regex script("<script[^>]*>");
        // Each script tag has to load its code from the CommonFiles folder. A tag made from log
        // data, or an inline script, lacks that source and fails here.
        for (auto it = std::sregex_iterator(html.output.begin(), html.output.end(), script); it != std::sregex_iterator(); ++it)
            EXPECT_NE(it->str().find("src=\"CommonFiles/"), std::string::npos) << it->str();
        // The fixture data contains an <i> element as text. Finding it unescaped would mean that
        // data had become markup.
        EXPECT_EQ(html.output.find("<i>"), std::string::npos);
        // Every link is http(s), a page of the report set or an anchor; new windows get rel.
        const std::regex link("<a ([^>]*)>");
        for (auto it = std::sregex_iterator(html.output.begin(), html.output.end(), link); it != std::sregex_iterator(); ++it) {
            // The first group of the match holds the attributes of the tag, and the checks below
            // search that part alone.
            const std::string a = (*it)[1];
            std::smatch href;
            if (!std::regex_search(a, href, std::regex("href=\"([^\"]*)\""))) continue;  // an anchor
            const std::string h = href[1];
            // A list of allowed forms, so an unknown scheme fails by default: "TopUrls.htm" and
            // "#top" pass, while "javascript:x" matches none of the four.
            const bool ok = h.rfind("http://", 0) == 0 || h.rfind("https://", 0) == 0 || h.rfind("#", 0) == 0 ||
                            std::regex_match(h, std::regex("[A-Za-z]+\\.htm"));
            EXPECT_TRUE(ok) << h;
            // The rel value is required just for links that open a new window.
            if (a.find("target=\"_blank\"") != std::string::npos) {
                EXPECT_NE(a.find("rel=\"noopener noreferrer\""), std::string::npos) << a;
            }
        }
        const Rendered csv = render_fixture(id, "csv", kCsv);
        ASSERT_TRUE(csv.ok);
        for (const auto& record : lines(csv.output)) {
            const auto fields = csv_fields(record);
            ASSERT_TRUE(fields) << record;
            for (const auto& f : *fields) {
                // A lone "-" is accepted although it starts with one of the characters refused
                // below; the first Referrers record further down shows it used as a value.
                if (f.empty() || f == "-") continue;
                // Numbers are set apart first because a negative one rightly starts with "-".
                // Forms such as -300, 12.5 and 4.0% match; other fields count as text.
                const bool number = std::regex_match(f, std::regex("-?[0-9]+(\\.[0-9]+)?%?"));
                if (!number) {
                    // A spreadsheet may take text starting with one of these four characters as a
                    // formula, so no text field may begin with them.
                    EXPECT_EQ(std::string("=+-@").find(f[0]), std::string::npos) << f;
                }
            }
        }
    }
    // The referrers keep their text: shown, escaped, never linked unless http(s).
    const Rendered html = render_fixture("Referrers", "htm", kHtml);
    // cell_texts parses the page, which turns character references back into characters. Text that
    // was escaped in the HTML is therefore found here in its original spelling.
    const auto cells = cell_texts(html.output);
    for (const char* text : {"javascript:alert(1)", "\"><script>alert(1)</script>", "http://evil.example/a]]>b<i>x</i>",
                             "No referrer"})
        EXPECT_NE(std::find_if(cells.begin(), cells.end(), [&](const std::string& c) { return c.find(text) != std::string::npos; }),
                  cells.end()) << text;
    // The javascript: value may appear as text, which the loop above demands, but not as the
    // target of a link.
    EXPECT_EQ(html.output.find("href=\"javascript:"), std::string::npos);
    const Rendered csv = render_fixture("Referrers", "csv", kCsv);
    const auto records = lines(csv.output);
    // Index 0 is the header, so records[5] is rank 5. csv_fields has removed the outer quotes and
    // joined doubled ones, so the expected text is the value itself.
    EXPECT_EQ(*csv_fields(records[5]), (std::vector<std::string>{"5", "50", "10.0%", "\"><script>alert(1)</script>"}));
    EXPECT_EQ(*csv_fields(records[6]), (std::vector<std::string>{"6", "40", "8.0%", "http://evil.example/a]]>b<i>x</i>"}));
    // An apostrophe in front makes a spreadsheet take the cell as text. It is part of the field's
    // content, so it is still there after the quotes are removed.
    EXPECT_EQ(*csv_fields(records[7]), (std::vector<std::string>{"7", "30", "6.0%", "'=HYPERLINK(\"http://evil.example\",\"click\")"}));
    EXPECT_EQ(*csv_fields(records[8]), (std::vector<std::string>{"8", "20", "4.0%", "'@SUM(1+1)"}));
    EXPECT_EQ(*csv_fields(records[1]), (std::vector<std::string>{"1", "90", "18.0%", "-"}));
}

TEST(Rendering, CsvCellsThatASpreadsheetWouldRunAreNeutralised) {
    // Three plain rows are built, and the first two then get values that hide a formula character
    // behind a tab or a carriage return.
    std::string doc = top_urls_doc({{3, 1}, {2, 1}, {1, 1}}, 6);
    // The replaced text is 14 characters long: 5 for the opening tag, 3 for "/p1" and 6 for the
    // closing tag. Changing the path written by top_urls_doc would change this length too.
    doc.replace(doc.find("<Raw>/p1</Raw>"), 14, "<Raw>&#9;=cmd|' /C calc'!A0</Raw>");
    // The carriage return has to be written as a character reference, because an XML parser turns
    // a literal one into a line feed before the stylesheet sees it.
    doc.replace(doc.find("<Raw>/p2</Raw>"), 14, "<Raw>&#13;+SUM(A1)</Raw>");
    const Rendered csv = render("TopUrls", "csv", kCsv, doc);
    ASSERT_TRUE(csv.ok) << csv.errors;
    // The apostrophe must come before the tab, as the first character inside the quotes, and the
    // tab itself is kept.
    EXPECT_NE(csv.output.find("\"'\t=cmd|' /C calc'!A0\""), std::string::npos) << csv.output;
    EXPECT_NE(csv.output.find("\"'\r+SUM(A1)\""), std::string::npos) << csv.output;
    EXPECT_NE(csv.output.find("\"/p3\""), std::string::npos) << "ordinary text stays";
}

TEST(Rendering, TotalsLabelsStandInTheirOwnCell) {
    // Ranked and unranked tables alike: only the label cell is aligned as text, the figures
    // stay in their columns.
    for (const char* id : {"TopUrls", "TotalsByDay", "VisitsSummary", "BandwidthByContentType"}) {
        const Rendered html = render_fixture(id, "htm", kHtml);
        ASSERT_TRUE(html.ok) << id;
        // The class [\s\S] also matches line breaks, which a dot does not, and the lazy repeat
        // ends at the first closing tag, so each match covers one row.
        const std::regex totals("<tr class=\"totals\">([\\s\\S]*?)</tr>");
        int rows = 0;
        for (auto it = std::sregex_iterator(html.output.begin(), html.output.end(), totals);
             it != std::sregex_iterator(); ++it, ++rows) {
            const std::string row = (*it)[1];
            // Either of the two labels will do, but it must fill the cell that has both classes. A
            // label in a cell of another class is a failure.
            const std::regex label(
                "<td class=\"numstotl totlabel\">(Totals for results above:|Totals:)</td>");
            EXPECT_TRUE(std::regex_search(row, label)) << id << ": " << row.substr(0, 200);
        }
        // Without this count the test would pass on a page that has no totals row, since the loop
        // would have nothing to check.
        EXPECT_GT(rows, 0) << id;
    }
}

TEST(Rendering, CsvFieldsFollowTheFileLayout) {
    // record is an index into the lines of the CSV, where 0 is the header, so data records start
    // at 1.
    struct Case {
        const char* id;
        std::size_t record;
        std::string text;
    };
    // Whole records are compared, quotes included, because the layout is what is being tested.
    // Some figures can be followed by hand: 1506260 bytes divided by 1048576 is 1.4 MB, 100000
    // divided by 1024 is 97.7 KB, 89 seconds is 0:01:29, and 3661 seconds is 1:01:01. In the query
    // with quoted text, each inner quote is doubled.
    const Case cases[] = {
        {"TopPageViews", 0, "Rank,Hits,HitsPct,Visits,VisitsPct,Bytes,BytesDisplay,URL"},
        {"TopPageViews", 1, "1,980,9.4%,490,9.4%,1506260,\"1.4 MB\",\"/products/item1.htm\""},
        {"TopUrls", 2, "2,960,4.1%,480,4.1%,1475520,\"1.4 MB\",\"/search.php?q=a,b&c=\"\"quoted\"\"\""},
        {"BandwidthByContentType", 3, "3,Web Service,\"1.0 KB\",0.0%,\"0 B\",0.0%,"},
        {"BandwidthByContentType", 1, "1,\"Page\",\"4.8 MB\",71.4%,\"0 B\",0.0%,"},
        {"BandwidthByHour", 1, "0,12 AM,100000,\"97.7 KB\",2.6%,0,\"0 B\",0.0%"},
        {"SearchEngines", 0, "Rank,Visits,PctAllSearch,SearchEngine,HomePageUrl"},
        {"TotalsByDayOfWeek", 1, "0,\"Sunday\",500,11.5%,100,13.1%,30,13.0%"},
        {"VisitsPerDay", 1, "1,\"7/1/2006\",24000,89,0:01:29,80,29.6%,75,30.0%"},
        {"PathAnalysis", 2, "\"Page\",1,0,0%,\"/\""},
        {"Errors", 1, "\"ErrorCode\",1,404,30,76.9%,\"Not Found\""},
        {"Errors", 7, "\"ErrorCode\",3,418,1,2.6%,\"Unknown Error\""},
        {"BadReferrersFromSearchEngines", 2, "\"Referrer\",1,\"Google\",\"-\",3,30.0%,\"http://www.search.example/?q=shoes\""},
        {"PagesViewedLongest", 1, "1,3661,1:01:01,3600,1:00:00,3,\"/docs/page1.htm\""},
    };
    for (const auto& c : cases) {
        const Rendered csv = render_fixture(c.id, "csv", kCsv);
        ASSERT_TRUE(csv.ok) << c.id;
        const auto records = lines(csv.output);
        // Stops before indexing when a CSV has fewer records than the case needs.
        ASSERT_LT(c.record, records.size()) << c.id;
        EXPECT_EQ(records[c.record], c.text) << c.id;
    }
}

TEST(Rendering, NamedTemplatesFormatBytesRanksAndPercentages) {
    // The byte figures sit on and just above the limits between units, eleven rows reach past rank
    // 10, and the total of 0 hits forces the case of a division by zero.
    const std::string doc = top_urls_doc({{11, 512}, {10, 513}, {9, 524288}, {8, 524289}, {7, 600}, {6, 1}, {5, 1}, {4, 1},
                                          {3, 1}, {2, 1}, {1, 1}},
                                         0);
    const Rendered html = render("TopUrls", "htm", kHtml, doc);
    ASSERT_TRUE(html.ok) << html.errors;
    const auto rows = data_rows(html.output);
    ASSERT_EQ(rows.size(), 11u);
    // The unit changes just above half of the next one. 512 stays in bytes while 513 / 1024 rounds
    // to 0.5 KB; 524288 is still 512.0 KB, and 524289 becomes 0.5 MB.
    EXPECT_EQ(rows[0][6], "512 B");
    EXPECT_EQ(rows[1][6], "0.5 KB");
    EXPECT_EQ(rows[2][6], "512.0 KB");
    EXPECT_EQ(rows[3][6], "0.5 MB");
    EXPECT_EQ(rows[4][6], "0.6 KB");
    // A total of 0 hits: the percentages read 0%, never NaN or Infinity.
    EXPECT_EQ(rows[0][3], "0%");
    // The class of the rank cell picks its colour. Rank 10 uses rank0, and rank 11, past the
    // default limit, falls to rankother.
    EXPECT_NE(html.output.find("<td class=\"rank0\">10</td>"), std::string::npos);
    EXPECT_NE(html.output.find("<td class=\"rankother\">11</td>"), std::string::npos);
    EXPECT_NE(html.output.find("<td class=\"rank1\">1</td>"), std::string::npos);

    // Lowering ColorsMax to 3 moves the limit: rank 3 keeps a class of its own and rank 4 is the
    // first to get rankother.
    const Rendered few_colours = render("TopUrls", "htm", with(kHtml, "ColorsMax", "3"), doc);
    EXPECT_NE(few_colours.output.find("<td class=\"rank3\">3</td>"), std::string::npos);
    EXPECT_NE(few_colours.output.find("<td class=\"rankother\">4</td>"), std::string::npos);

    // Each figure is one above half of a PB, TB or GB. Six-digit rounding in top_urls_doc raises
    // them a little, so they stay above their limits.
    const std::string big = top_urls_doc({{1, 562949953421313.0}, {1, 549755813889.0}, {1, 536870913}}, 3);
    const auto big_rows = data_rows(render("TopUrls", "htm", kHtml, big).output);
    ASSERT_EQ(big_rows.size(), 3u);
    EXPECT_EQ(big_rows[0][6], "0.5 PB");
    EXPECT_EQ(big_rows[1][6], "0.5 TB");
    EXPECT_EQ(big_rows[2][6], "0.5 GB");

    // Negative and huge figures take the unit of their size; small ones are grouped.
    const std::string odd = top_urls_doc({{1, -1572864.0}, {1, -300}, {1, 4.5e18}, {1, 0}}, 4);
    // The same document goes through both formats, since the HTML and CSV sheets must show byte
    // figures in the same way.
    for (const auto& [format, params] : {std::pair{"htm", kHtml}, std::pair{"csv", kCsv}}) {
        const Rendered out = render("TopUrls", format, params, odd);
        ASSERT_TRUE(out.ok) << out.errors;
        for (const char* text : {"-1.5 MB", "-300 B", "3,996.8 PB", "0 B"})
            EXPECT_NE(out.output.find(text), std::string::npos) << format << ": " << text;
    }
}

TEST(Rendering, CommentsLineOnlyWhenTheRunHasComments) {
    // top_urls_doc leaves the Comments element out when no text is given, so this render covers
    // the missing element and the next one the filled element.
    const auto without = render("TopUrls", "htm", kHtml, top_urls_doc({{1, 1}}, 1));
    EXPECT_EQ(without.output.find("Comments: "), std::string::npos);
    const auto with_comments = render("TopUrls", "htm", kHtml, top_urls_doc({{1, 1}}, 1, "Spring sale"));
    const auto cells = cell_texts(with_comments.output);
    EXPECT_NE(std::find(cells.begin(), cells.end(), "Spring sale"), cells.end());
}

TEST(Rendering, PagesStartWithTheMarkOfTheWebAndKeepDataOutOfComments) {
    const Rendered html = render_fixture("EntryPages", "htm", kHtml);
    // rfind with position 0 requires the mark to be the very first text of the page, with nothing
    // in front of it.
    EXPECT_EQ(html.output.rfind("<!-- saved from url=(0023)http://www.example.com/ ", 0), 0u);
    // A mark that would end the comment early is defused.
    std::string doc = read_text(fixture("ExitPages"));
    // Replaces the six characters of "(0023)" with text that closes the comment and opens an
    // element. The check below then fails if that sequence reaches the page as it stands.
    doc.replace(doc.find("(0023)"), 6, "(0026)--><b>x</b>");
    const Rendered bad = render("ExitPages", "htm", kHtml, doc);
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ(bad.output.find("--><b>"), std::string::npos);
}

TEST(Rendering, TimesErrorNamesAndContentTypeLinks) {
    std::string doc = read_text(fixture("PagesViewedLongest"));
    // The 21 characters replaced are the whole attribute, name and quotes included, so the value
    // can grow a fraction without touching MedianSeconds or other attributes.
    doc.replace(doc.find("AverageSeconds=\"3661\""), 21, "AverageSeconds=\"3661.25\"");
    const auto rows = data_rows(render("PagesViewedLongest", "htm", kHtml, doc).output);
    ASSERT_FALSE(rows.empty());
    // 3661.25 seconds is 3600 + 60 + 1.25, and the fraction is kept after the seconds.
    EXPECT_EQ(rows[0][2], "1:01:01.25");

    std::string errors = read_text(fixture("Errors"));
    // Swaps a code of the fixture for 415 to see a name looked up that the unchanged fixture
    // record would not show. Code 418 covers a number that the sheet has no name for.
    errors.replace(errors.find("Code=\"404\""), 10, "Code=\"415\"");
    const auto cells = cell_texts(render("Errors", "htm", kHtml, errors).output);
    EXPECT_NE(std::find(cells.begin(), cells.end(), "415 Unsupported Media Type"), cells.end());
    EXPECT_NE(std::find(cells.begin(), cells.end(), "418 Unknown Error"), cells.end());

    const Rendered bw = render_fixture("BandwidthByContentType", "htm", kHtml);
    EXPECT_NE(bw.output.find("<a href=\"TopWebServices.htm\" title=\"Click to view the Top Web Services report\">Web Services</a>"),
              std::string::npos);
    // The note about bytes received belongs to a document whose figures for them are all zero; the
    // next test checks the shares of the same kind of data.
    EXPECT_NE(bw.output.find("The logs analyzed record no bytes received"), std::string::npos);
}

TEST(Rendering, NoBytesReceivedMakeNoHundredPercent) {
    for (const char* id : {"BandwidthByContentType", "BandwidthByDay", "BandwidthByHour"}) {
        const Rendered html = render_fixture(id, "htm", kHtml);
        ASSERT_TRUE(html.ok) << id;
        // Searches from the end, so that the last totals row of the page is the one examined.
        const std::size_t totals = html.output.rfind("<tr class=\"totals\">");
        ASSERT_NE(totals, std::string::npos) << id;
        // Cuts out the row from its opening tag up to its closing tag. cell_texts copes with such
        // a fragment because the HTML parser accepts incomplete pages.
        const auto cells = cell_texts(html.output.substr(totals, html.output.find("</tr>", totals) - totals));
        ASSERT_FALSE(cells.empty()) << id;
        // The last cell holds the share of bytes received. With a total of zero it must read 0.0%,
        // not 100%.
        EXPECT_EQ(cells.back(), "0.0%") << id << ": the share of no bytes received";
    }
}

TEST(Rendering, HourAndDayNames) {
    const auto hours = cell_texts(render_fixture("TotalsByHour", "htm", kHtml).output);
    // These hours lie where a 12-hour clock is easily got wrong: midnight and noon both show as
    // 12, and the hour after each starts again at 1.
    for (const char* h : {"12am", "1am", "11am", "12pm", "1pm", "11pm"})
        EXPECT_NE(std::find(hours.begin(), hours.end(), h), hours.end()) << h;
    const auto summary = cell_texts(render_fixture("VisitsSummary", "htm", kHtml).output);
    // The summary writes an hour as a range with minutes, unlike the short form in the hourly
    // report, so both spellings are checked.
    for (const char* t : {"2:00-2:59 PM", "4:00-4:59 AM", "Saturday", "Sunday"})
        EXPECT_NE(std::find(summary.begin(), summary.end(), t), summary.end()) << t;
}

TEST(Rendering, RowHighlightingFollowsTheParameters) {
    const std::string highlighted = "class=\"data highlight\"";
    // The default has highlighting on. It goes away with HighlightRows at 0 and also in Word
    // output, where IncludeDynamic at 0 is enough without touching HighlightRows.
    EXPECT_NE(render_fixture("TopUrls", "htm", kHtml).output.find(highlighted), std::string::npos);
    EXPECT_EQ(render_fixture("TopUrls", "htm", with(kHtml, "HighlightRows", "0")).output.find(highlighted), std::string::npos);
    EXPECT_EQ(render_fixture("TopUrls", "htm", kWord).output.find(highlighted), std::string::npos);
}

TEST(Rendering, UserAgentCategoriesCsvHonoursTheRowLimitAndOthersDoNot) {
    // With the limit at 2 this CSV has 3 lines, the header and two records. The next report is
    // given the same limit and still has 5 lines, so it lists its four records.
    EXPECT_EQ(lines(render_fixture("UserAgentCategories", "csv", with(kCsv, "RowsCount", "2")).output).size(), 3u);
    EXPECT_EQ(lines(render_fixture("UserAgentDetail", "csv", with(kCsv, "RowsCount", "2")).output).size(), 5u);
}

TEST(Rendering, TwoLevelReportsShowAllInnerRowsOfTheShownOuterRows) {
    // The limit of 2 counts phrases, not the search engines listed under them.
    const Rendered html = render_fixture("SearchEnginesPerPhrase", "htm", with(kHtml, "RowsCount", "2"));
    ASSERT_TRUE(html.ok);
    const auto rows = table_rows(html.output, "Rank");
    // Outer and inner rows have the same number of cells and arrive in one list, so they are told
    // apart by their content: 17 in the third cell marks an outer row, and the name Google in the
    // second an inner row.
    const auto outer = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.size() == 4 && r[2] == "17"; });
    EXPECT_EQ(outer, 2);
    const auto inner = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.size() == 4 && r[1] == "Google"; });
    // One Google row under each of the two phrases shown, which means that the inner rows did not
    // use up the limit.
    EXPECT_EQ(inner, 2);
    // A provider without a home page is shown without a link; a javascript: home page is text.
    EXPECT_EQ(html.output.find("href=\"javascript:"), std::string::npos);
}

TEST(Stylesheets, HeadsCarryTheParametersAndVersionsOfTheirReport) {
    // Reports whose default row limit differs from the usual 25; a report missing from this map is
    // expected to have 25. A new report with another default has to be added here.
    const std::map<std::string, std::string> rows_default{
        {"VisitsSummary", "-1"}, {"ErrorCodes", "-1"}, {"UnrecognizedUserAgents", "20"}, {"VisitDurations", "32"}};
    // Reports whose sheet carries the later of the two version marks; the others must carry the
    // earlier one. Moving a sheet to the later mark means adding its id here.
    const std::set<std::string> newer{"BandwidthByDay", "BandwidthByHour", "EntryPages", "ExitPages", "OriginatingReferrers",
                                      "Referrers", "TopDirectories", "TopUrls", "TotalsByDay", "TotalsByHour", "VisitsPerDay"};
    for (const auto& r : kReports) {
        const std::string id(r.id);
        const std::string html = stylesheet(id + "-htm.xsl");
        const auto it = rows_default.find(id);
        EXPECT_NE(html.find("<xsl:param name=\"RowsCount\" select=\"" + (it == rows_default.end() ? "25" : it->second) + "\"/>"),
                  std::string::npos) << id;
        // The closing quote is part of the search, so a longer name that starts the same way does
        // not count. The default value is left open.
        for (const char* p : {"ExeVersion", "DllVersion", "IncludeChart", "IncludeDynamic", "HighlightRows", "ColorsMax"})
            EXPECT_NE(html.find(std::string("<xsl:param name=\"") + p + "\""), std::string::npos) << id << " " << p;
        EXPECT_NE(html.find(std::string("'") + (newer.count(id) ? "2006-06-30-1" : "2006-06-16-1") + "'"), std::string::npos) << id;
        // A report without a CSV sheet contributes an empty string, which passes the four checks
        // below without effect.
        for (const std::string& sheet : {html, r.csv ? stylesheet(id + "-csv.xsl") : std::string()}) {
            // Nothing may bypass escaping or reach for other files.
            EXPECT_EQ(sheet.find("disable-output-escaping"), std::string::npos) << id;
            EXPECT_EQ(sheet.find("document("), std::string::npos) << id;
            EXPECT_EQ(sheet.find("xsl:include"), std::string::npos) << id;
            EXPECT_EQ(sheet.find("xsl:import"), std::string::npos) << id;
        }
        // For these two reports neither form of the group heading may appear in the sheet; for the
        // others at least one must. Comparing the two truth values checks both directions at once.
        const bool group_hidden = id == "SummaryData" || id == "TotalsByDayOfWeek";
        EXPECT_EQ(html.find("<b>Summary Reports</b>") == std::string::npos && html.find("Reports</b><br/>") == std::string::npos,
                  group_hidden) << id;
    }
    const std::string nodata = stylesheet("NoData-htm.xsl");
    // The page for no data has no rows to limit, so the parameter must be absent and not merely
    // unused.
    EXPECT_EQ(nodata.find("name=\"RowsCount\""), std::string::npos);
    EXPECT_NE(nodata.find("<xsl:param name=\"IncludeDynamic\" select=\"1\"/>"), std::string::npos);
    const std::string reports = stylesheet("Reports-htm.xsl");
    // The report list starts with dynamic content off, the opposite of the page for no data above.
    EXPECT_NE(reports.find("<xsl:param name=\"IncludeDynamic\" select=\"0\"/>"), std::string::npos);
    EXPECT_NE(reports.find("<xsl:param name=\"WebsiteName\" select=\"'Your Web Site'\"/>"), std::string::npos);
}

TEST(Rendering, NonAsciiLogTextSurvivesInHtmlAndCsv) {
    const Rendered html = render_fixture("SearchPhrases", "htm", kHtml);
    ASSERT_TRUE(html.ok);
    // The page is declared us-ascii: other characters are written as character references.
    for (const unsigned char c : html.output) ASSERT_LT(c, 0x80);
    const auto cells = cell_texts(html.output);
    // Parsing turns the character references back into UTF-8, so the original text with its
    // u-umlaut and euro sign is found although the page itself is plain ASCII.
    EXPECT_NE(std::find(cells.begin(), cells.end(), "gr\xC3\xBCne schuhe \xE2\x82\xAC"), cells.end());
    const Rendered csv = render_fixture("SearchPhrases", "csv", kCsv);
    // The CSV is written in UTF-8 and holds the characters directly, with no references to decode.
    EXPECT_EQ(lines(csv.output)[5], "5,10,6.7%,\"gr\xC3\xBCne schuhe \xE2\x82\xAC\"");
}

// The CSV stylesheets write percentages, byte figures and times in place, with the totals read
// once per document; every value, odd ones included, must come out as the named templates and the
// per-row reading of the totals write it.
TEST(Rendering, CsvFieldsInPlaceWriteWhatTheNamedTemplatesWrite) {
    // The reference sheet writes one line per Result with four parts: share of hits, bytes,
    // average time and median time. It reads the totals again for each row and calls the named
    // templates. A value of 512 with 1000 total hits gives "51.2%|512 B|0:08:32|0:08:32". A total
    // that is zero or not a number gives 0.0% for every row.
    const std::string reference = R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text" encoding="UTF-8"/>
<xsl:template name="BytesDisplay">
  <xsl:param name="TempBytes"/>
  <xsl:variable name="b" select="number($TempBytes)"/>
  <xsl:variable name="size" select="$b * (1 - 2 * ($b &lt; 0))"/>
  <xsl:choose>
    <xsl:when test="string($b) = 'NaN'">0 B</xsl:when>
    <xsl:when test="$size &gt; 562949953421312"><xsl:value-of select="format-number(round($b div 1125899906842624 * 10) div 10, '#,##0.0')"/> PB</xsl:when>
    <xsl:when test="$size &gt; 549755813888"><xsl:value-of select="format-number(round($b div 1099511627776 * 10) div 10, '#,##0.0')"/> TB</xsl:when>
    <xsl:when test="$size &gt; 536870912"><xsl:value-of select="format-number(round($b div 1073741824 * 10) div 10, '#,##0.0')"/> GB</xsl:when>
    <xsl:when test="$size &gt; 524288"><xsl:value-of select="format-number(round($b div 1048576 * 10) div 10, '#,##0.0')"/> MB</xsl:when>
    <xsl:when test="$size &gt; 512"><xsl:value-of select="format-number(round($b div 1024 * 10) div 10, '#,##0.0')"/> KB</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number($b, '#,##0')"/> B</xsl:otherwise>
  </xsl:choose>
</xsl:template>
<xsl:template name="SecondsToHhmmss">
  <xsl:param name="Seconds"/>
  <xsl:variable name="s">
    <xsl:choose>
      <xsl:when test="string(number($Seconds)) = 'NaN'">0</xsl:when>
      <xsl:otherwise><xsl:value-of select="number($Seconds)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:value-of select="format-number(floor($s div 3600), '#0')"/>
  <xsl:text>:</xsl:text>
  <xsl:value-of select="format-number(floor($s div 60) mod 60, '00')"/>
  <xsl:text>:</xsl:text>
  <xsl:value-of select="format-number(round($s mod 60 * 1000) div 1000, '00.###')"/>
</xsl:template>
<xsl:template match="/">
  <xsl:for-each select="/ReportInfo/Results/Result">
    <xsl:choose><xsl:when test="not(number(/ReportInfo/Totals/Hits) &gt; 0 or number(/ReportInfo/Totals/Hits) &lt; 0) or string(number(@Hits)) = 'NaN'">0.0</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number(round(number(@Hits) div number(/ReportInfo/Totals/Hits) * 1000) div 10, '#0.0')"/></xsl:otherwise></xsl:choose>
    <xsl:text>%|</xsl:text>
    <xsl:call-template name="BytesDisplay"><xsl:with-param name="TempBytes" select="@Bytes"/></xsl:call-template>
    <xsl:text>|</xsl:text>
    <xsl:call-template name="SecondsToHhmmss"><xsl:with-param name="Seconds" select="@AverageSeconds"/></xsl:call-template>
    <xsl:text>|</xsl:text>
    <xsl:call-template name="SecondsToHhmmss"><xsl:with-param name="Seconds" select="@MedianSeconds"/></xsl:call-template>
    <xsl:text>&#13;&#10;</xsl:text>
  </xsl:for-each>
</xsl:template>
</xsl:stylesheet>)xsl";
    // Mixes missing and non-numeric text, signs, blanks and exponents with figures on both sides
    // of the unit limits and with fractions near a full minute or day. What matters is that both
    // ways of writing agree, so no expected text is listed.
    const std::vector<std::string> values = {
        "", "abc", "NaN", "0", "-0", "1", "4.5", ".5", "5.", " 42 ", "+3", "- 3", "1e3", "0.05", "-300",
        "512", "513", "-512", "-513", "524288", "524289", "-1572864", "536870913", "549755813889",
        "562949953421313", "4500000000000000000", "123456789012345678901234567890", "Infinity",
        "3661.25", "59.9995", "86399.9999", "-3661.5", "0.0004"};
    std::string rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        const std::string index = std::to_string(i + 1);
        // The same value goes into the hits, bytes and both time attributes, so each entry tests
        // all the formats at once. Values are inserted without escaping and must not contain
        // quotes, ampersands or angle brackets.
        rows += "<Result Index=\"" + index + "\" Hits=\"" + v + "\" Visits=\"1\" Bytes=\"" + v +
                "\" AverageSeconds=\"" + v + "\" MedianSeconds=\"" + v + "\" PageViews=\"1\">"
                "<Uri2><Raw>/p" + index + "</Raw></Uri2></Result>";
    }
    // The totals are varied too, because the CSV sheets read them once per document: ordinary,
    // zero, negative, empty, non-numeric and padded with blanks.
    for (const char* total : {"1000", "7", "0", "-40", "", "abc", " 12.5 "}) {
        SCOPED_TRACE(std::string("total hits \"") + total + "\"");
        const std::string doc = "<ReportInfo Version=\"1\"><General/><Totals><ResultsCount>" +
                                std::to_string(values.size()) + "</ResultsCount><Hits>" + total +
                                "</Hits><Visits>" + total + "</Visits></Totals><Results>" + rows +
                                "</Results></ReportInfo>";
        // Three renders of one document: the reference, the report that shows shares and bytes,
        // and the report that shows times.
        const Rendered expected = render_libxslt(reference, doc);
        const Rendered top = render("TopUrls", "csv", kCsv, doc);
        const Rendered times = render("PagesViewedLongest", "csv", kCsv, doc);
        ASSERT_TRUE(expected.ok && top.ok && times.ok) << expected.errors << top.errors << times.errors;
        const auto want = lines(expected.output);
        const auto top_records = lines(top.output);
        const auto time_records = lines(times.output);
        // The reference has no header line, so its line i belongs to record i + 1 of the two CSV
        // files. The counts are checked first, because a lost or split record would shift that
        // pairing.
        ASSERT_EQ(want.size(), values.size());
        ASSERT_EQ(top_records.size(), values.size() + 1);  // the header first
        ASSERT_EQ(time_records.size(), values.size() + 1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto top_fields = csv_fields(top_records[i + 1]);
            const auto time_fields = csv_fields(time_records[i + 1]);
            // The optional is tested before the size, so a record with broken quoting is reported
            // with its text instead of being read.
            ASSERT_TRUE(top_fields && top_fields->size() == 8) << top_records[i + 1];
            ASSERT_TRUE(time_fields && time_fields->size() == 7) << time_records[i + 1];
            // Fields 2 and 6 of the first report are the share of hits and the byte text; fields 2
            // and 4 of the second are the two times. Joined with bars, they have the form of a
            // reference line.
            EXPECT_EQ((*top_fields)[2] + "|" + (*top_fields)[6] + "|" + (*time_fields)[2] + "|" +
                          (*time_fields)[4],
                      want[i])
                << "value \"" << values[i] << "\"";
        }
    }
}
