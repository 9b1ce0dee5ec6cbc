#include "analyser/reports/report_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"

namespace {

const xmlChar* X(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string SystemError(std::string_view step, const std::string& what) {
    return fmt::format("{} failed for {}: {}", step, what, std::strerror(errno));
}

// An element with its text, or with the attributes and elements it holds.
void WriteItem(XmlStreamWriter& out, const TotalsItem& item) {
    if (item.children.empty() && item.attributes.empty()) {
        out.TextElement(item.name, item.text);
        return;
    }
    out.StartElement(item.name);
    for (const auto& [name, value] : item.attributes) out.Attribute(name, value);
    for (const TotalsItem& child : item.children) WriteItem(out, child);
    out.EndElement();
}

}  // namespace

std::string CurrencyText(std::int64_t currency) {
    const std::int64_t whole = currency / 10000;
    const std::int64_t fraction = currency % 10000;
    if (fraction == 0) return std::to_string(whole);
    std::string digits = fmt::format("{:04}", fraction < 0 ? -fraction : fraction);
    while (digits.back() == '0') digits.pop_back();
    return fmt::format("{}{}.{}", currency < 0 && whole == 0 ? "-" : "", whole, digits);
}

XmlStreamWriter::XmlStreamWriter(int fd, std::string what) : what_(std::move(what)) {
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateFd(fd, nullptr);
    if (buffer == nullptr) throw ReportWriteError("cannot write " + what_);
    writer_ = xmlNewTextWriter(buffer);
    if (writer_ == nullptr) {
        xmlOutputBufferClose(buffer);
        throw ReportWriteError("cannot write " + what_);
    }
}

XmlStreamWriter::~XmlStreamWriter() {
    xmlFreeTextWriter(writer_);
}

void XmlStreamWriter::Check(int result, std::string_view step) const {
    if (result < 0) throw ReportWriteError(fmt::format("writing {} failed at {}", what_, step));
}

void XmlStreamWriter::StartDocument() {
    Check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr), "the declaration");
}

void XmlStreamWriter::EndDocument() {
    Check(xmlTextWriterEndDocument(writer_), "the end");
    Flush();
}

void XmlStreamWriter::Comment(std::string_view text) {
    Check(xmlTextWriterWriteComment(writer_, X(TextCodec::XmlSafeText(text))), "a comment");
    Raw("\n");
}

void XmlStreamWriter::StartElement(std::string_view name) {
    Check(xmlTextWriterStartElement(writer_, X(std::string(name))), name);
}

void XmlStreamWriter::EndElement() {
    Check(xmlTextWriterEndElement(writer_), "the end of an element");
}

void XmlStreamWriter::Attribute(std::string_view name, std::string_view value) {
    Check(xmlTextWriterWriteAttribute(writer_, X(std::string(name)),
                                      X(TextCodec::XmlSafeText(value))),
          name);
}

void XmlStreamWriter::Attribute(std::string_view name, std::int64_t value) {
    Attribute(name, std::to_string(value));
}

void XmlStreamWriter::CurrencyAttribute(std::string_view name, std::int64_t currency) {
    Attribute(name, CurrencyText(currency));
}

void XmlStreamWriter::TextElement(std::string_view name, std::string_view text) {
    StartElement(name);
    Text(text);
    EndElement();
}

void XmlStreamWriter::CDataElement(std::string_view name, std::string_view text) {
    StartElement(name);
    CData(text);
    EndElement();
}

void XmlStreamWriter::CData(std::string_view text) {
    const std::string safe = TextCodec::XmlSafeText(text);
    for (const XMLUtils::CDataPiece& piece : XMLUtils::CDataPieces(safe)) {
        const std::string part(piece.text);
        if (!piece.cdata) {
            Check(xmlTextWriterWriteString(writer_, X(part)), "a text");
            continue;
        }
        Check(xmlTextWriterStartCDATA(writer_), "a CDATA section");
        if (!part.empty()) Check(xmlTextWriterWriteRaw(writer_, X(part)), "a CDATA section");
        Check(xmlTextWriterEndCDATA(writer_), "a CDATA section");
    }
}

void XmlStreamWriter::UrlElement(std::string_view name, std::string_view raw,
                                 std::string_view split) {
    StartElement(name);
    CDataElement("Raw", raw);
    CDataElement("Split", split);
    EndElement();
}

void XmlStreamWriter::WrappedUrlElement(std::string_view name, std::string_view url, int width) {
    UrlElement(name, url, XMLUtils::WrapUrl(url, width));
}

void XmlStreamWriter::Text(std::string_view text) {
    if (text.empty()) return;
    Check(xmlTextWriterWriteString(writer_, X(TextCodec::XmlSafeText(text))), "a text");
}

void XmlStreamWriter::Raw(std::string_view bytes) {
    if (bytes.empty()) return;
    Check(xmlTextWriterWriteRawLen(writer_, reinterpret_cast<const xmlChar*>(bytes.data()),
                                   static_cast<int>(bytes.size())),
          "raw text");
}

void XmlStreamWriter::Flush() {
    Check(xmlTextWriterFlush(writer_), "flushing");
}

ReportDocumentWriter::ReportDocumentWriter(std::string xml_path) : xml_path_(std::move(xml_path)) {
    const std::filesystem::path target(xml_path_);
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".rows.XXXXXX")).string();
    rows_fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (rows_fd_ < 0) throw ReportWriteError(SystemError("making the rows' file", pattern));
    ::unlink(pattern.c_str());
    rows_ = std::make_unique<XmlStreamWriter>(rows_fd_, xml_path_);
}

ReportDocumentWriter::~ReportDocumentWriter() {
    rows_.reset();
    if (rows_fd_ >= 0) ::close(rows_fd_);
}

void ReportDocumentWriter::CopyRowsInto(XmlStreamWriter& out) {
    rows_->Flush();
    if (::lseek(rows_fd_, 0, SEEK_SET) < 0)
        throw ReportWriteError(SystemError("reading the rows back", xml_path_));
    std::array<char, 1 << 16> chunk{};
    while (true) {
        const ssize_t got = ::read(rows_fd_, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ReportWriteError(SystemError("reading the rows back", xml_path_));
        if (got == 0) return;
        out.Raw(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
}

void ReportDocumentWriter::Finish(const ReportHead& head, const std::vector<TotalsItem>& totals,
                                  const DocumentShape& shape) {
    platform::AtomicWriter file;
    std::string error;
    if (!file.open(xml_path_, platform::FileAccess::kShared, &error)) throw ReportWriteError(error);
    {
        XmlStreamWriter out(file.fd(), xml_path_);
        out.StartDocument();
        if (!head.saved_from_comment.empty()) out.Comment(head.saved_from_comment);
        out.Comment(shape.comment.empty() ? std::string_view(XmlPersist::kFileComment)
                                          : std::string_view(shape.comment));
        out.StartElement("ReportInfo");
        out.Attribute("Version", "1");
        out.Raw("\n");
        out.Raw(head.general_xml);
        out.Raw("\n");
        for (const TotalsItem& item : shape.before_totals) {
            WriteItem(out, item);
            out.Raw("\n");
        }
        if (!shape.header_only) {
            out.StartElement("Totals");
            for (const TotalsItem& item : totals) WriteItem(out, item);
            out.EndElement();
            out.Raw("\n");
            out.StartElement("Results");
            out.Raw("\n");
            CopyRowsInto(out);
            out.EndElement();
            out.Raw("\n");
        }
        out.EndElement();
        out.EndDocument();
    }
    if (!file.commit(&error)) throw ReportWriteError(error);
}
