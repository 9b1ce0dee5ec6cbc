#include "analyser/reports/report_document_reader.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "analyser/common/text_codec.h"
#include "platform/utf8.h"

namespace ReportDocumentReader {

namespace {

// Our own file, possibly large: no network, no entities, blanks between elements dropped, text
// nodes packed, documents beyond libxml2's default limits accepted.
constexpr int kLoadOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                             XML_PARSE_NOWARNING | XML_PARSE_COMPACT | XML_PARSE_HUGE;

std::string LastXmlError(std::string_view fallback) {
    const xmlError* last = xmlGetLastError();
    if (last == nullptr || last->message == nullptr) return std::string(fallback);
    return "line " + std::to_string(last->line) + ": " +
           std::string(TextCodec::TrimSpace(last->message));
}

struct ReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// libxml2's reader hands a CDATA section over with its line ends as they stand in the file, where
// the parser of a whole document turns "\r\n" and a lone "\r" into "\n" as XML asks (text,
// attributes and comments come from the reader already so). The copies below get the same, so
// a page made from a cut document is the page made from the whole one.
void NormalizeCDataLineEnds(xmlNode* node) {
    for (xmlNode* child = node; child != nullptr; child = child->next) {
        if (child->type == XML_CDATA_SECTION_NODE && child->content != nullptr &&
            std::strchr(reinterpret_cast<const char*>(child->content), '\r') != nullptr) {
            const std::string_view text(reinterpret_cast<const char*>(child->content));
            std::string normal;
            normal.reserve(text.size());
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '\r') {
                    normal += text[i];
                    continue;
                }
                normal += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            }
            xmlNodeSetContent(child, BAD_CAST normal.c_str());
        }
        if (child->type == XML_ELEMENT_NODE) NormalizeCDataLineEnds(child->children);
    }
}

// The file as the reader sees it: up to its first zero byte. libxml2's parser of a whole document
// takes a zero byte after the document's element for the end of the file (so a file whose end a
// crash filled with zeros loads), where its streaming reader finds "extra content" there; a zero
// byte before that spoils the document for both. A file that begins as UTF-16 or UCS-4 does (a
// zero among its first two bytes, or a UTF-16 byte order mark) is read whole: its zero bytes are
// parts of characters.
struct UpToZero {
    int fd = -1;
    bool looked = false;
    bool wide = false;
    bool ended = false;
    // The bytes passed so far as UTF-8: the start of a sequence the last block cut short, and
    // whether a sequence was malformed.
    std::string cut;
    bool broken = false;

    void Check(const char* b, std::size_t n) {
        if (broken) return;
        std::string joined;
        std::string_view bytes(b, n);
        if (!cut.empty()) {
            joined = std::move(cut);
            joined.append(b, n);
            cut.clear();
            bytes = joined;
        }
        for (std::size_t i = 0; i < bytes.size();) {
            if (platform::decode_utf8(bytes, i) >= 0) continue;
            // Within the last three bytes the sequence may go on in the next block.
            if (bytes.size() - i < 4) {
                cut = bytes.substr(i);
            } else {
                broken = true;
            }
            return;
        }
    }
    // Everything passed was UTF-8, its last sequence whole.
    bool Utf8Whole() const { return !broken && cut.empty(); }

    static int Read(void* context, char* buffer, int len) {
        auto& in = *static_cast<UpToZero*>(context);
        if (in.ended || len <= 0) return 0;
        ssize_t got = 0;
        do {
            got = ::read(in.fd, buffer, static_cast<std::size_t>(len));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return got < 0 ? -1 : 0;
        if (!in.looked) {
            in.looked = true;
            const auto* b = reinterpret_cast<const unsigned char*>(buffer);
            in.wide = got >= 2 && (b[0] == 0 || b[1] == 0 || (b[0] == 0xFF && b[1] == 0xFE) ||
                                   (b[0] == 0xFE && b[1] == 0xFF));
        }
        if (in.wide) return static_cast<int>(got);
        const void* zero = std::memchr(buffer, 0, static_cast<std::size_t>(got));
        const auto passed = static_cast<std::size_t>(
            zero == nullptr ? got : static_cast<const char*>(zero) - buffer);
        in.Check(buffer, passed);
        in.ended = zero != nullptr;
        return static_cast<int>(passed);
    }
};

// The document with Results cut to most_rows children, built from copies of what the reader
// passes; nullptr when the reader fails.
XMLUtils::XmlDocPtr ReadCut(int fd, long most_rows) {
    UpToZero input;
    input.fd = fd;
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForIO(&UpToZero::Read, nullptr, &input, nullptr, nullptr, kLoadOptions));
    if (!reader) return nullptr;
    XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlNode* root = nullptr;
    xmlNode* results = nullptr;
    long rows = 0;
    int status = xmlTextReaderRead(reader.get());
    while (status == 1) {
        xmlNode* node = xmlTextReaderCurrentNode(reader.get());
        const int depth = xmlTextReaderDepth(reader.get());
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT || depth > 2) {
            status = xmlTextReaderRead(reader.get());
            continue;
        }
        if (depth == 0) {
            root = xmlDocCopyNode(node, doc.get(), 2);  // the element and its attributes
            xmlDocSetRootElement(doc.get(), root);
        } else if (depth == 1 && xmlStrEqual(node->name, BAD_CAST "Results")) {
            results = xmlAddChild(root, xmlDocCopyNode(node, doc.get(), 2));
        } else {
            xmlNode* parent = depth == 1 ? root : results;
            if (parent != nullptr && (depth == 1 || ++rows <= most_rows)) {
                xmlNode* whole = xmlTextReaderExpand(reader.get());
                if (whole == nullptr) return nullptr;
                xmlNode* copy = xmlAddChild(parent, xmlDocCopyNode(whole, doc.get(), 1));
                if (copy != nullptr) NormalizeCDataLineEnds(copy->children);
            }
            status = xmlTextReaderNext(reader.get());
            continue;
        }
        status = xmlTextReaderRead(reader.get());
    }
    if (status < 0 || root == nullptr) return nullptr;
    // Bytes that are not UTF-8 in a document read as UTF-8 spoil the whole document's parse;
    // the reader passes some of them in rows it skips (an overlong form in a CDATA section).
    const xmlChar* declared = xmlTextReaderConstEncoding(reader.get());
    if (!input.wide && !input.Utf8Whole() &&
        (declared == nullptr ||
         xmlParseCharEncoding(reinterpret_cast<const char*>(declared)) == XML_CHAR_ENCODING_UTF8))
        return nullptr;
    // The encoding the file declares, as the whole document keeps it: a copy written out (an
    // attribute's characters beyond ASCII) then reads as the whole document's does.
    if (declared != nullptr) doc->encoding = xmlStrdup(declared);
    return doc;
}

// Where the markup that starts at `at` (a '<') ends, skipped whole when it is a CDATA section, a
// comment or a processing instruction (their text may hold '<'); npos when it does not end.
std::size_t SkipMarkup(std::string_view text, std::size_t at) {
    // Only "<!" and "<?" begin one of them: an element's tag is passed at once.
    if (at + 1 >= text.size() || (text[at + 1] != '!' && text[at + 1] != '?')) return at + 1;
    for (const auto& [open, close] :
         {std::pair<std::string_view, std::string_view>{"<![CDATA[", "]]>"},
          {"<!--", "-->"},
          {"<?", "?>"}}) {
        if (!text.substr(at).starts_with(open)) continue;
        const std::size_t end = text.find(close, at + open.size());
        return end == std::string_view::npos ? end : end + close.size();
    }
    return at + 1;
}

// The end of the element `open` starts at `at` when it holds only text and CDATA sections, as the
// writer writes an address; npos when it holds anything else.
std::size_t EndOfTextElement(std::string_view text, std::size_t at, std::string_view open,
                             std::string_view close) {
    at += open.size();
    while (at < text.size()) {
        if (text.substr(at).starts_with(close)) return at + close.size();
        if (text.substr(at).starts_with("<![CDATA[")) {
            at = SkipMarkup(text, at);
        } else if (text[at] == '<') {
            return std::string_view::npos;
        } else {
            at = text.find('<', at);
        }
    }
    return std::string_view::npos;
}

// Appends rows to out without the elements named `name` that hold only text and CDATA sections;
// one that holds anything else stays as it is. The text of CDATA sections, comments and processing
// instructions is passed over, so an address that reads like the element is never cut.
void AppendLeavingOut(std::string& out, std::string_view rows, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    std::size_t kept_from = 0;
    std::size_t at = rows.find('<');
    while (at != std::string_view::npos && at < rows.size()) {
        if (at + 1 < rows.size() && rows[at + 1] == open[1] && rows.substr(at).starts_with(open)) {
            const std::size_t end = EndOfTextElement(rows, at, open, close);
            if (end != std::string_view::npos) {
                out.append(rows.substr(kept_from, at - kept_from));
                kept_from = end;
                at = rows.find('<', end);
                continue;
            }
        }
        const std::size_t next = SkipMarkup(rows, at);
        at = next == std::string_view::npos ? next : rows.find('<', next);
    }
    out.append(rows.substr(kept_from));
}

xmlNode* ChildElement(xmlNode* parent, const char* name) {
    for (xmlNode* child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return child;
    return nullptr;
}

// The rows of a part's Results: the Index of the first and their count; count -1 unless they
// are all elements named row_name, numbered on from the first.
struct RowRun {
    long first = 0;
    long count = -1;
};

RowRun NumberedRows(xmlDoc* part, std::string_view row_name) {
    xmlNode* results = ChildElement(xmlDocGetRootElement(part), "Results");
    if (results == nullptr) return {};
    RowRun run{0, 0};
    for (xmlNode* row = results->children; row != nullptr; row = row->next) {
        if (row->type != XML_ELEMENT_NODE) continue;
        if (std::string_view(reinterpret_cast<const char*>(row->name)) != row_name) return {};
        xmlChar* index = xmlGetProp(row, BAD_CAST "Index");
        const std::string_view text = index != nullptr ? reinterpret_cast<const char*>(index) : "";
        long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        xmlFree(index);
        if (error != std::errc() || end != text.data() + text.size()) return {};
        if (run.count == 0) run.first = value;
        if (value != run.first + run.count) return {};
        ++run.count;
    }
    return run;
}

}  // namespace

RowReader::~RowReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool RowReader::Open(const std::string& path) {
    XMLUtils::LockDownXmlLibrary();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || info.st_size <= 0) return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // What follows the rows: from the last "</Results>" on, read from the end of the file.
    const std::uint64_t tail_from = size > kTailBytes ? size - kTailBytes : 0;
    std::string end(static_cast<std::size_t>(size - tail_from), '\0');
    if (!ReadAt(tail_from, end.data(), end.size())) return false;
    const std::size_t close = end.rfind("</Results>");
    if (close == std::string::npos) return false;
    tail_ = end.substr(close);
    rows_end_ = tail_from + close;
    // What precedes the rows: up to and including the line "<Results>", read until the first row
    // shows its name. A Results without rows is not read in runs.
    constexpr std::string_view kOpen = "\n<Results>\n";
    std::size_t open = std::string::npos;
    std::size_t name_end = std::string::npos;
    while (true) {
        if (open == std::string::npos) open = pending_.find(kOpen);
        if (open != std::string::npos)
            name_end = pending_.find_first_of(" />", open + kOpen.size() + 1);
        if (name_end != std::string::npos || read_ >= rows_end_) break;
        if (!Fill()) return false;
    }
    if (open == std::string::npos || name_end == std::string::npos) return false;
    const std::size_t rows_begin = open + kOpen.size();
    if (pending_[rows_begin] != '<' || pending_[rows_begin + 1] == '/') return false;
    row_name_ = pending_.substr(rows_begin + 1, name_end - rows_begin - 1);
    row_start_ = "\n<" + row_name_ + " ";
    head_ = pending_.substr(0, rows_begin);
    pending_.erase(0, rows_begin);
    return true;
}

bool RowReader::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RowReader::Fill() {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(rows_end_ - read_, kReadBytes));
    if (want == 0) return true;
    const std::size_t had = pending_.size();
    pending_.resize(had + want);
    if (!ReadAt(read_, pending_.data() + had, want)) {
        pending_.resize(had);
        return false;
    }
    read_ += want;
    return true;
}

bool RowReader::NextRows(long rows, std::size_t bytes, std::string& text, long& counted) {
    text.clear();
    counted = 0;
    if (pending_.empty() && read_ >= rows_end_) return true;
    // The rows begin at the start of pending_; each further one at a line that begins with a row.
    std::size_t from = 0;
    long seen = 1;
    while (true) {
        const std::size_t next = pending_.find(row_start_, from + 1);
        if (next == std::string::npos) {
            if (read_ >= rows_end_) {
                text.swap(pending_);
                pending_.clear();
                counted = seen;
                return true;
            }
            if (!Fill()) return false;
            continue;
        }
        if (seen >= rows && next + 1 >= bytes) {
            text.assign(pending_, 0, next + 1);
            pending_.erase(0, next + 1);
            counted = seen;
            return true;
        }
        ++seen;
        from = next;
    }
}

XMLUtils::XmlDocPtr RowReader::Parse(std::string_view rows, long first_index, long count,
                                     std::string_view leave_out) const {
    return ParseDocument(DocumentText(rows, leave_out), first_index, count);
}

std::string RowReader::DocumentText(std::string_view rows, std::string_view leave_out) const {
    std::string part;
    part.reserve(head_.size() + rows.size() + tail_.size());
    part.append(head_);
    if (leave_out.empty())
        part.append(rows);
    else
        AppendLeavingOut(part, rows, leave_out);
    part.append(tail_);
    return part;
}

XMLUtils::XmlDocPtr RowReader::ParseDocument(std::string_view part, long first_index,
                                             long count) const {
    XMLUtils::XmlDocPtr doc(xmlReadMemory(part.data(), static_cast<int>(part.size()), nullptr,
                                          nullptr, kLoadOptions));
    if (!doc) return nullptr;
    const RowRun run = NumberedRows(doc.get(), row_name_);
    if (run.count != count || (count > 0 && run.first != first_index)) return nullptr;
    return doc;
}

XMLUtils::XmlDocPtr Load(const std::string& path, long most_rows, std::string& error) {
    XMLUtils::LockDownXmlLibrary();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    xmlResetLastError();
    XMLUtils::XmlDocPtr doc =
        most_rows < 0 ? XMLUtils::XmlDocPtr(xmlReadFd(fd, nullptr, nullptr, kLoadOptions))
                      : ReadCut(fd, most_rows);
    ::close(fd);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        error = LastXmlError("the file holds no XML element");
        return nullptr;
    }
    // Numbers the elements in document order, so node sets of a million rows sort in n log n,
    // not by walking sibling lists for every comparison.
    xmlXPathOrderDocElems(doc.get());
    return doc;
}

}  // namespace ReportDocumentReader
