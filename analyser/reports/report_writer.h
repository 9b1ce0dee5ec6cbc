// The writer of an analysis document, streamed: a run may have a million distinct URLs, so no
// document of all rows is ever built. Totals come before Results in the file but are known only
// after the last row, so the rows are kept as the engine hands them over (in memory while they are
// few, in a temporary file beyond) and copied in after Totals when the file is finished.
//
//   ReportDocumentWriter document(xml_path);         // the rows' temporary file
//   XmlStreamWriter& rows = document.Results();      // everything inside Results, as it comes
//   ... rows.StartElement("Result"); rows.Attribute("Index", n); ... rows.EndElement();
//   document.Finish(head, totals);                   // the file, written atomically
//
// Text goes through TextCodec::XmlSafeText, so what XML 1.0 forbids is dropped and the file is
// always well formed; CDATA holding "]]>" or CR is stored as XMLUtils::CDataPieces says. Every
// failure throws ReportWriteError naming the file; the file at xml_path is then left as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/reports/report_host.h"

class ReportWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Currency count (value x 10000) as the documents write it: the whole number without
// separators, followed by its fraction only when it has one ("12.5").
[[nodiscard]] std::string CurrencyText(std::int64_t currency);

// An element-by-element writer onto a file descriptor it does not own, through a buffer of its
// own. It writes the very bytes libxml2's xmlTextWriter writes for the same calls (no indenting):
// a start tag is closed by what comes after it, an element without content ends as "/>", text
// escapes <, >, &, " and CR, an attribute value also tab and line breaks and every character
// beyond ASCII as a character reference.
class XmlStreamWriter {
public:
    // what names the file in error messages.
    XmlStreamWriter(int fd, std::string what);
    ~XmlStreamWriter() = default;
    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

    void StartDocument();
    void EndDocument();
    void Comment(std::string_view text);
    void StartElement(std::string_view name);
    void EndElement();
    void Attribute(std::string_view name, std::string_view value);
    void Attribute(std::string_view name, std::int64_t value);
    // A Currency count as CurrencyText writes it.
    void CurrencyAttribute(std::string_view name, std::int64_t currency);
    void TextElement(std::string_view name, std::string_view text);
    void CDataElement(std::string_view name, std::string_view text);
    // The text as CDATA inside the open element (the element's string value is the text, even
    // when it holds "]]>").
    void CData(std::string_view text);
    // name with the children "Raw" (the URL) and "Split" (the URL as the pages show it, usually
    // SplitUrl of it), both CDATA.
    void UrlElement(std::string_view name, std::string_view raw, std::string_view split);
    // UrlElement whose Split is SplitUrl(url, width).
    void WrappedUrlElement(std::string_view name, std::string_view url, int width);
    // Whether the URLs of this document are wrapped for the pages: the option "Wrap URLs in
    // tables" of the run the document is saved for (ClsRunOptions::WrapUrls), which the report
    // frame sets; off until set.
    void SetWrapUrls(bool wrap) { wrap_urls_ = wrap; }
    // The URL as the pages show it: XMLUtils::WrapUrl(url, width) when the document's URLs are
    // wrapped, the URL unchanged otherwise.
    [[nodiscard]] std::string SplitUrl(std::string_view url, int width) const;
    // Text inside the open element (after its attributes).
    void Text(std::string_view text);
    // Bytes written unchanged (already well-formed XML).
    void Raw(std::string_view bytes);
    // The bytes of the file `from` from its start, written unchanged after what is written so far.
    void RawFromFile(int from);
    void Flush();
    // True while everything written so far is still in the buffer (nothing reached the file).
    [[nodiscard]] bool AllBuffered() const { return !flushed_; }
    // What the buffer holds.
    [[nodiscard]] std::string_view Buffered() const { return buffer_; }

private:
    enum class State : std::uint8_t { Tag, Content, CData, Comment };
    struct Open {
        std::string name;
        State state;
    };
    // What a start tag left open needs before the next content: its ">".
    void CloseStartTag();
    void Put(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() >= kFlushAt) Flush();
    }
    void PutText(std::string_view safe);
    void PutAttributeValue(std::string_view safe);
    void CDataSection(std::string_view text);

    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;

    int fd_;
    std::string what_;
    std::string buffer_;
    std::vector<Open> open_;
    std::string scratch_;  // a text made XML-safe
    bool flushed_ = false;
    bool wrap_urls_ = false;
};

// One child of Totals: its name and its text, or the elements it holds, or (Visits Summary) an
// element of attributes only.
struct TotalsItem {
    std::string name;
    std::string text = {};
    std::vector<TotalsItem> children{};
    std::vector<std::pair<std::string, std::string>> attributes{};  // in order, when any
};

// How a report's document departs from the usual one, where it does.
struct DocumentShape {
    // The comment before ReportInfo; "" for "Generated by Logvane 2006, do not edit by hand!".
    std::string comment{};
    // Elements of the report's own between the header and Totals.
    std::vector<TotalsItem> before_totals{};
    // The header alone: no Totals and no Results.
    bool header_only = false;
};

class ReportDocumentWriter {
public:
    // Makes the rows' temporary file in the folder of xml_path (removed at once from the folder,
    // so a crash leaves nothing behind).
    explicit ReportDocumentWriter(std::string xml_path);
    ~ReportDocumentWriter();
    ReportDocumentWriter(const ReportDocumentWriter&) = delete;
    ReportDocumentWriter& operator=(const ReportDocumentWriter&) = delete;

    // The content of Results, written as it comes.
    [[nodiscard]] XmlStreamWriter& Results() { return *rows_; }

    // Writes the file: the XML declaration, the head's "saved from url" comment when it has one,
    // the comment "Generated by Logvane 2006, do not edit by hand!", then ReportInfo (Version 1)
    // with the head's General, Totals with the items in order and Results with the rows; the
    // shape changes that where a report says so.
    void Finish(const ReportHead& head, const std::vector<TotalsItem>& totals,
                const DocumentShape& shape = {});

private:
    void CopyRowsInto(XmlStreamWriter& out);

    std::string xml_path_;
    int rows_fd_ = -1;
    std::unique_ptr<XmlStreamWriter> rows_;
};
