/*
 * Writes a report's analysis document as XML text straight to file descriptors, without building a
 * tree. XmlStreamWriter buffers and escapes the output and keeps a stack of open elements, whose
 * state decides whether an attribute may still be added and how an element ends.
 * ReportDocumentWriter gives the rows a writer of their own on a nameless temporary file. Finish
 * then writes the head and the totals in front of them, copies the rows in and commits the target
 * file. Failures are thrown as ReportWriteError.
 */
#include "analyser/reports/report_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"

namespace {

// The text as TextCodec::XmlSafeText makes it; without a copy when it holds only printable ASCII,
// tabs and line breaks, which that keeps as they are.
std::string_view SafeText(std::string_view text, std::string& scratch) {
    // The result points at the caller's text or into scratch, so it lasts only as long as both
    // stay unchanged. The writer's methods share one scratch_, and each must put its text out
    // before the next call here.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x7F || (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            scratch = TextCodec::XmlSafeText(text);
            return scratch;
        }
    }
    return text;
}

// Reads errno, so it has to be called directly after the failed system call.
std::string SystemError(std::string_view step, const std::string& what) {
    return fmt::format("{} failed for {}: {}", step, what, std::strerror(errno));
}

// An element with its text, or with the attributes and elements it holds.
void WriteItem(XmlStreamWriter& out, const TotalsItem& item) {
    // An item with attributes or children is written without its own text.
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

// The amount is a whole number of ten-thousandths: 12500 gives "1.25", 30000 gives "3", and 50 is
// padded to "0050" and gives "0.005". Division truncates toward zero, so -5000 has whole part 0,
// which prints no sign; the minus is added for that case and the result is "-0.5".
std::string CurrencyText(std::int64_t currency) {
    const std::int64_t whole = currency / 10000;
    const std::int64_t fraction = currency % 10000;
    if (fraction == 0) return std::to_string(whole);
    std::string digits = fmt::format("{:04}", fraction < 0 ? -fraction : fraction);
    while (digits.back() == '0') digits.pop_back();
    return fmt::format("{}{}.{}", currency < 0 && whole == 0 ? "-" : "", whole, digits);
}

XmlStreamWriter::XmlStreamWriter(int fd, std::string what) : fd_(fd), what_(std::move(what)) {
    buffer_.reserve(kFlushAt + 4096);
}

void XmlStreamWriter::Flush() {
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw ReportWriteError(SystemError("writing", what_));
        done += static_cast<std::size_t>(n);
    }
    flushed_ = flushed_ || done > 0;
    buffer_.clear();
}

// The ">" is held back until content arrives, so that attributes can still follow the name and an
// element without content can end in "/>".
void XmlStreamWriter::CloseStartTag() {
    if (!open_.empty() && open_.back().state == State::Tag) {
        Put(">");
        open_.back().state = State::Content;
    }
}

void XmlStreamWriter::PutText(std::string_view safe) {
    std::size_t kept = 0;
    // Ordinary characters go out in stretches, with kept marking the first one not yet put: "a<b"
    // is put as "a", "&lt;" and "b".
    for (std::size_t i = 0; i < safe.size(); ++i) {
        std::string_view escaped;
        switch (safe[i]) {
            case '<': escaped = "&lt;"; break;
            case '>': escaped = "&gt;"; break;
            case '&': escaped = "&amp;"; break;
            case '"': escaped = "&quot;"; break;
            // A parser turns a bare carriage return into a line feed; the reference keeps it.
            case '\r': escaped = "&#13;"; break;
            default: continue;
        }
        Put(safe.substr(kept, i - kept));
        Put(escaped);
        kept = i + 1;
    }
    Put(safe.substr(kept));
}

void XmlStreamWriter::PutAttributeValue(std::string_view safe) {
    // Past the end this gives 0, so the look-ahead below stays in range and a cut-off character
    // shows as a missing byte.
    const auto byte = [&safe](std::size_t i) {
        return i < safe.size() ? static_cast<unsigned char>(safe[i]) : 0U;
    };
    const auto reference = [this](unsigned value) { Put(fmt::format("&#x{:X};", value)); };
    std::size_t kept = 0;
    std::size_t i = 0;
    while (i < safe.size()) {
        const unsigned c = byte(i);
        std::string_view escaped;
        switch (c) {
            // Line breaks and tabs written as they are would be read back as spaces in an
            // attribute value.
            case '\n': escaped = "&#10;"; break;
            case '\r': escaped = "&#13;"; break;
            case '\t': escaped = "&#9;"; break;
            case '"': escaped = "&quot;"; break;
            case '<': escaped = "&lt;"; break;
            case '>': escaped = "&gt;"; break;
            case '&': escaped = "&amp;"; break;
            default: break;
        }
        if (!escaped.empty()) {
            Put(safe.substr(kept, i - kept));
            Put(escaped);
            kept = ++i;
            continue;
        }
        // Beyond ASCII (and not the last byte): the character as a reference, as UTF-8 decodes
        // it; a byte that begins no character, or a character XML does not allow, as its own.
        if (c < 0x80 || byte(i + 1) == 0) {
            ++i;
            continue;
        }
        Put(safe.substr(kept, i - kept));
        unsigned value = 0;
        std::size_t length = 1;
        // The lead byte gives the length and the high bits, and each following byte adds six bits.
        // For C3 A9 that is (3 << 6) | 0x29 = 0xE9, written as "&#xE9;". When following bytes are
        // missing, length stays 1.
        if (c < 0xC0) {
            length = 1;
        } else if (c < 0xE0) {
            value = ((c & 0x1FU) << 6) | (byte(i + 1) & 0x3FU);
            length = 2;
        } else if (c < 0xF0 && byte(i + 2) != 0) {
            value = ((c & 0x0FU) << 12) | ((byte(i + 1) & 0x3FU) << 6) | (byte(i + 2) & 0x3FU);
            length = 3;
        } else if (c < 0xF8 && byte(i + 2) != 0 && byte(i + 3) != 0) {
            value = ((c & 0x07U) << 18) | ((byte(i + 1) & 0x3FU) << 12) |
                    ((byte(i + 2) & 0x3FU) << 6) | (byte(i + 3) & 0x3FU);
            length = 4;
        }
        const bool xml_char = value == 0x9 || value == 0xA || value == 0xD ||
                              (value >= 0x20 && value <= 0xD7FF) ||
                              (value >= 0xE000 && value <= 0xFFFD) ||
                              (value >= 0x10000 && value <= 0x10FFFF);
        // Only one byte is consumed here, so the bytes after it are examined afresh.
        if (length == 1 || !xml_char) {
            reference(c);
            ++i;
        } else {
            reference(value);
            i += length;
        }
        kept = i;
    }
    Put(safe.substr(kept));
}

void XmlStreamWriter::StartDocument() {
    if (!open_.empty()) throw ReportWriteError(fmt::format("writing {} failed at the declaration", what_));
    Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

void XmlStreamWriter::EndDocument() {
    while (!open_.empty()) {
        // EndElement throws for these two states, so they are closed here.
        switch (open_.back().state) {
            case State::CData:
                Put("]]>");
                open_.pop_back();
                break;
            case State::Comment:
                Put("-->");
                open_.pop_back();
                break;
            default:
                EndElement();
                break;
        }
    }
    Put("\n");
    Flush();
}

void XmlStreamWriter::Comment(std::string_view text) {
    CloseStartTag();
    Put("<!--");
    Put(SafeText(text, scratch_));
    Put("-->");
    Raw("\n");
}

void XmlStreamWriter::StartElement(std::string_view name) {
    CloseStartTag();
    Put("<");
    Put(name);
    open_.push_back({std::string(name), State::Tag});
}

void XmlStreamWriter::EndElement() {
    if (open_.empty() || (open_.back().state != State::Tag && open_.back().state != State::Content))
        throw ReportWriteError(fmt::format("writing {} failed at the end of an element", what_));
    if (open_.back().state == State::Tag) {
        Put("/>");
    } else {
        Put("</");
        Put(open_.back().name);
        Put(">");
    }
    open_.pop_back();
}

// Attributes must come before any content: even a Raw line feed closes the start tag, and this
// then throws.
void XmlStreamWriter::Attribute(std::string_view name, std::string_view value) {
    if (open_.empty() || open_.back().state != State::Tag)
        throw ReportWriteError(fmt::format("writing {} failed at {}", what_, name));
    Put(" ");
    Put(name);
    Put("=\"");
    PutAttributeValue(SafeText(value, scratch_));
    Put("\"");
}

void XmlStreamWriter::Attribute(std::string_view name, std::int64_t value) {
    // The longest 64-bit number, with its minus sign, has 20 characters, so the conversion always
    // fits and its error needs no test.
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    Attribute(name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void XmlStreamWriter::CurrencyAttribute(std::string_view name, std::int64_t currency) {
    Attribute(name, CurrencyText(currency));
}

void XmlStreamWriter::TextElement(std::string_view name, std::string_view text) {
    StartElement(name);
    Text(text);
    EndElement();
}

// Empty text still gives an empty CDATA section here, whereas TextElement with empty text gives
// "<Name/>".
void XmlStreamWriter::CDataElement(std::string_view name, std::string_view text) {
    StartElement(name);
    CData(text);
    EndElement();
}

// The text is put unchanged, so it must already be XML-safe and must not contain "]]>", which
// would end the section early.
void XmlStreamWriter::CDataSection(std::string_view text) {
    CloseStartTag();
    Put("<![CDATA[");
    Put(text);
    Put("]]>");
}

void XmlStreamWriter::CData(std::string_view text) {
    const std::string_view safe = SafeText(text, scratch_);
    // A "]" may begin "]]>" and a carriage return would be changed by a parser, so text with
    // either takes the slower way through CDataPieces.
    if (safe.find_first_of("]\r") == std::string_view::npos) {
        CDataSection(safe);  // one piece, as CDataPieces gives it
        return;
    }
    for (const XMLUtils::CDataPiece& piece : XMLUtils::CDataPieces(safe)) {
        if (piece.cdata) {
            CDataSection(piece.text);
        } else if (!piece.text.empty()) {
            CloseStartTag();
            PutText(piece.text);
        }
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
    UrlElement(name, url, SplitUrl(url, width));
}

std::string XmlStreamWriter::SplitUrl(std::string_view url, int width) const {
    return wrap_urls_ ? XMLUtils::WrapUrl(url, width) : std::string(url);
}

void XmlStreamWriter::Text(std::string_view text) {
    if (text.empty()) return;
    // A text that XmlSafeText empties still closes the start tag, as libxml2 writes it.
    const std::string_view safe = SafeText(text, scratch_);
    CloseStartTag();
    if (open_.empty())
        Put(safe);  // outside every element, as libxml2 writes it
    else
        PutText(safe);
}

// Nothing is escaped or checked, so the bytes must be well-formed XML. Empty input leaves the
// start tag open.
void XmlStreamWriter::Raw(std::string_view bytes) {
    if (bytes.empty()) return;
    CloseStartTag();
    Put(bytes);
}

void XmlStreamWriter::RawFromFile(int from) {
    CloseStartTag();
    // The kernel copy below bypasses the buffer; without this flush the text before the rows would
    // land after them.
    Flush();
    if (::lseek(from, 0, SEEK_SET) < 0)
        throw ReportWriteError(SystemError("reading the rows back", what_));
    // In the kernel when the file system can; otherwise through a buffer.
    bool copied_in_kernel = true;
    while (copied_in_kernel) {
        // With null offsets both files' own positions move along, so if the kernel copy gives up
        // partway, the read loop below goes on from the same place.
        const ssize_t n = ::copy_file_range(from, nullptr, fd_, nullptr, std::size_t{1} << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return;
        if (n > 0) {
            flushed_ = true;
            continue;
        }
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            throw ReportWriteError(SystemError("copying the rows", what_));
        copied_in_kernel = false;
    }
    std::array<char, 1 << 16> chunk{};
    while (true) {
        const ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ReportWriteError(SystemError("reading the rows back", what_));
        if (got == 0) break;
        buffer_.append(chunk.data(), static_cast<std::size_t>(got));
        Flush();
    }
}

ReportDocumentWriter::ReportDocumentWriter(std::string xml_path) : xml_path_(std::move(xml_path)) {
    const std::filesystem::path target(xml_path_);
    // For "out/A.xml" the pattern is "out/.A.xml.rows.XXXXXX", beside the target. The name is
    // removed as soon as the file is open, so the system frees the file when its descriptor
    // closes, even if the program ends early.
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
    // Rows that never left the buffer are copied from memory. Otherwise the rest is flushed first,
    // so that the file holds all of them before it is read back.
    if (rows_->AllBuffered()) {
        out.Raw(rows_->Buffered());
        return;
    }
    rows_->Flush();
    out.RawFromFile(rows_fd_);
}

void ReportDocumentWriter::Finish(const ReportHead& head, const std::vector<TotalsItem>& totals,
                                  const DocumentShape& shape) {
    platform::AtomicWriter file;
    std::string error;
    if (!file.open(xml_path_, platform::FileAccess::kShared, &error)) throw ReportWriteError(error);
    {
        // EndDocument flushes the last bytes, which must be in the file before the commit below.
        // An exception before that leaves the commit undone.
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
        // A header-only document leaves out both elements, together with any rows gathered so far.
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
