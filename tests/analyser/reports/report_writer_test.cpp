// The analysis documents' writer writes the very bytes libxml2's xmlTextWriter writes for the same
// calls (the documents of earlier versions were written with it, and the stylesheets and the
// comparison of whole runs rely on the bytes): every call the report classes make, texts with
// what must be escaped, characters beyond ASCII, what XML forbids, "]]>" and CR in CDATA, empty
// texts, and random texts. Then a document larger than the writer's buffer, whose rows go through
// the temporary file, holds every row once, after Totals.
#include <gtest/gtest.h>
#include <libxml/xmlwriter.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/report_writer.h"
#include "platform/atomic_file.h"
#include "tests/analyser/site/site_test_support.h"

namespace {

// The same calls on libxml2's writer, each text made XML-safe the way the documents' writer does.
class Reference {
public:
    Reference(int fd, const std::string& /*what*/)
        : writer_(xmlNewTextWriter(xmlOutputBufferCreateFd(fd, nullptr))) {}
    ~Reference() { xmlFreeTextWriter(writer_); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    void StartDocument() { xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr); }
    void EndDocument() { xmlTextWriterEndDocument(writer_); }
    void Comment(std::string_view text) {
        xmlTextWriterWriteComment(writer_, X(TextCodec::XmlSafeText(text)));
        Raw("\n");
    }
    void StartElement(std::string_view name) {
        xmlTextWriterStartElement(writer_, X(std::string(name)));
    }
    void EndElement() { xmlTextWriterEndElement(writer_); }
    void Attribute(std::string_view name, std::string_view value) {
        xmlTextWriterWriteAttribute(writer_, X(std::string(name)),
                                    X(TextCodec::XmlSafeText(value)));
    }
    void Text(std::string_view text) {
        if (text.empty()) return;
        xmlTextWriterWriteString(writer_, X(TextCodec::XmlSafeText(text)));
    }
    void CData(std::string_view text) {
        const std::string safe = TextCodec::XmlSafeText(text);
        for (const XMLUtils::CDataPiece& piece : XMLUtils::CDataPieces(safe)) {
            const std::string part(piece.text);
            if (!piece.cdata) {
                xmlTextWriterWriteString(writer_, X(part));
                continue;
            }
            xmlTextWriterStartCDATA(writer_);
            if (!part.empty()) xmlTextWriterWriteRaw(writer_, X(part));
            xmlTextWriterEndCDATA(writer_);
        }
    }
    void Raw(std::string_view bytes) {
        if (bytes.empty()) return;
        xmlTextWriterWriteRawLen(writer_, reinterpret_cast<const xmlChar*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
    }
    void Flush() { xmlTextWriterFlush(writer_); }

private:
    static const xmlChar* X(const std::string& text) {
        return reinterpret_cast<const xmlChar*>(text.c_str());
    }
    xmlTextWriterPtr writer_;
};

// What a writer writes into a file of its own.
template <typename Writer>
std::string Written(const std::function<void(Writer&)>& calls) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "<no file>";
    const int fd = ::fileno(file);
    {
        Writer writer(fd, "test");
        calls(writer);
        writer.Flush();
    }
    std::string bytes;
    ::lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t got = 0; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    std::fclose(file);
    return bytes;
}

// A sequence of calls both writers take, written by each.
struct Both {
    std::function<void(XmlStreamWriter&)> ours;
    std::function<void(Reference&)> reference;
};

template <typename Calls>
Both Same(Calls calls) {
    return {[calls](XmlStreamWriter& w) { calls(w); }, [calls](Reference& w) { calls(w); }};
}

// Texts that exercise every escape of text, attribute and CDATA.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = {
        "",
        "plain /index.html?a=1&b=2",
        "<tag> & \"quoted\" 'single'",
        "tab\there\nline\r\nbreaks\r",
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",  // 2, 3 and 4 byte characters
        "ends in ]] and ]]> inside ]]]]>",
        "\r]]>\r",
        "forbidden \x01\x02\x1F kept",
        "\x01\x02",                // XML-safe: empty
        "latin1 \xE9t\xE9 \xFF",  // not UTF-8
        "\xEF\xBF\xBE\xEF\xBF\xBF nonchars",
        "del \x7F done",
        "]",
        "\r",
    };
    return texts;
}

TEST(ReportWriter, WritesTheBytesOfLibxml2sWriterForEveryCall) {
    std::vector<std::pair<std::string, Both>> cases;
    cases.emplace_back("the frame of a document", Same([](auto& w) {
                           w.StartDocument();
                           w.Comment("saved from url=(0023)http://www.example.com/");
                           w.Comment("Generated by Logvane 2006, do not edit by hand!");
                           w.StartElement("ReportInfo");
                           w.Attribute("Version", "1");
                           w.Raw("\n");
                           w.Raw("<General><Title>x</Title></General>");
                           w.Raw("\n");
                           w.StartElement("Totals");
                           w.StartElement("ResultsCount");
                           w.Text("3");
                           w.EndElement();
                           w.StartElement("Empty");
                           w.EndElement();
                           w.EndElement();
                           w.Raw("\n");
                           w.StartElement("Results");
                           w.Raw("\n");
                           w.Raw("<Result Index=\"1\"/>\n");
                           w.EndElement();
                           w.Raw("\n");
                           w.EndElement();
                           w.EndDocument();
                       }));
    cases.emplace_back("elements left open at the end", Same([](auto& w) {
                           w.StartDocument();
                           w.StartElement("a");
                           w.StartElement("b");
                           w.Attribute("c", "d");
                           w.EndDocument();
                       }));
    for (const std::string& text : Texts()) {
        cases.emplace_back("text " + text, Same([text](auto& w) {
                               w.StartElement("T");
                               w.Text(text);
                               w.EndElement();
                           }));
        cases.emplace_back("attribute " + text, Same([text](auto& w) {
                               w.StartElement("A");
                               w.Attribute("v", text);
                               w.Attribute("w", "1");
                               w.EndElement();
                           }));
        cases.emplace_back("cdata " + text, Same([text](auto& w) {
                               w.StartElement("Url");
                               w.StartElement("Raw");
                               w.CData(text);
                               w.EndElement();
                               w.StartElement("Split");
                               w.CData(text + text);
                               w.EndElement();
                               w.EndElement();
                           }));
        cases.emplace_back("comment " + text, Same([text](auto& w) {
                               w.StartElement("C");
                               w.Comment(text);
                               w.EndElement();
                           }));
    }
    // Random texts of ASCII, the escaped characters and pieces of UTF-8, valid or not.
    std::mt19937 random(2006);
    const std::vector<std::string> pieces = {"a", "Z", "/", " ", "<", ">", "&", "\"", "'",
                                             "\t", "\n", "\r", "]", "]]>", "\xC3\xA9",
                                             "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",
                                             "\x80", "\x05", "\xED\xA0\x80"};
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        cases.emplace_back("random " + std::to_string(i), Same([text](auto& w) {
                               w.StartElement("R");
                               w.Attribute("v", text);
                               w.StartElement("Raw");
                               w.CData(text);
                               w.EndElement();
                               w.StartElement("T");
                               w.Text(text);
                               w.EndElement();
                               w.EndElement();
                           }));
    }
    for (const auto& [what, both] : cases)
        EXPECT_EQ(Written<XmlStreamWriter>(both.ours), Written<Reference>(both.reference))
            << what;
}

// Whether URLs are wrapped is the document's own setting (its run's option), never another
// document's: two writers open at once each keep theirs.
TEST(ReportWriter, SplitsUrlsOnlyWhenItsDocumentWrapsThem) {
    const std::string url = "/dir/sub/page.htm?x=1&y=2";
    XmlStreamWriter wrapping(-1, "wrapping");
    XmlStreamWriter whole(-1, "whole");
    EXPECT_EQ(wrapping.SplitUrl(url, 10), url) << "off until set";
    wrapping.SetWrapUrls(true);
    EXPECT_EQ(wrapping.SplitUrl(url, 10), "/dir/sub/ page.htm? x=1&y=2");
    EXPECT_EQ(whole.SplitUrl(url, 10), url);
    wrapping.WrappedUrlElement("Uri2", url, 10);
    whole.WrappedUrlElement("Uri2", url, 10);
    EXPECT_EQ(wrapping.Buffered(),
              "<Uri2><Raw><![CDATA[" + url + "]]></Raw><Split><![CDATA[/dir/sub/ page.htm? "
              "x=1&y=2]]></Split></Uri2>");
    EXPECT_EQ(whole.Buffered(), "<Uri2><Raw><![CDATA[" + url + "]]></Raw><Split><![CDATA[" + url +
                                    "]]></Split></Uri2>");
}

TEST(ReportWriter, ALargeDocumentHoldsEveryRowOnceAfterTotals) {
    site_test::ProgramState state;
    const std::string path = state.dir().str("Large.xml");
    constexpr int kRows = 20000;  // far beyond the writer's buffer: the rows go to a file
    for (const int rows : {3, kRows}) {
        {
            ReportDocumentWriter document(path);
            XmlStreamWriter& out = document.Results();
            for (int i = 1; i <= rows; ++i) {
                out.StartElement("Result");
                out.Attribute("Index", std::int64_t{i});
                out.WrappedUrlElement("Uri", "/page/" + std::to_string(i) + ".html", 20);
                out.EndElement();
                out.Raw("\n");
            }
            document.Finish(ReportHead{}, {TotalsItem{.name = "ResultsCount",
                                                      .text = std::to_string(rows)}});
        }
        const std::string text = platform::read_file(path).value_or("");
        const std::size_t totals = text.find("<Totals><ResultsCount>" + std::to_string(rows));
        const std::size_t results = text.find("<Results>\n<Result Index=\"1\">");
        ASSERT_NE(totals, std::string::npos) << rows;
        ASSERT_NE(results, std::string::npos) << rows;
        EXPECT_LT(totals, results);
        std::size_t count = 0;
        for (std::size_t at = text.find("<Result "); at != std::string::npos;
             at = text.find("<Result ", at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<std::size_t>(rows));
        EXPECT_NE(text.find("<Result Index=\"" + std::to_string(rows) + "\">"), std::string::npos);
        EXPECT_TRUE(text.ends_with("</Results>\n</ReportInfo>\n")) << rows;
        EXPECT_TRUE(XMLUtils::ParseXml(text)) << rows;
    }
}

}  // namespace
