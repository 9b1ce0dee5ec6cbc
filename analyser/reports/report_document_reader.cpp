#include "analyser/reports/report_document_reader.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "analyser/common/text_codec.h"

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

// The document with Results cut to most_rows children, built from copies of what the reader
// passes; nullptr when the reader fails.
XMLUtils::XmlDocPtr ReadCut(int fd, long most_rows) {
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForFd(fd, nullptr, nullptr, kLoadOptions));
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
                xmlAddChild(parent, xmlDocCopyNode(whole, doc.get(), 1));
            }
            status = xmlTextReaderNext(reader.get());
            continue;
        }
        status = xmlTextReaderRead(reader.get());
    }
    if (status < 0 || root == nullptr) return nullptr;
    return doc;
}

// A file's bytes, in memory that was not cleared first: clearing a large file's worth costs
// about as much as reading it.
struct WholeFile {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    [[nodiscard]] std::string_view Text() const { return {bytes.get(), size}; }
};

// The whole file; nullopt when it cannot be read.
std::optional<WholeFile> ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<WholeFile> file;
    if (::fstat(fd, &info) == 0 && info.st_size >= 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        file.emplace(WholeFile{std::make_unique_for_overwrite<char[]>(size), size});
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, file->bytes.get() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done != size) file.reset();  // changed while read
    }
    ::close(fd);
    return file;
}

// Where the markup that starts at `at` (a '<') ends, skipped whole when it is a CDATA section, a
// comment or a processing instruction (their text may hold '<'); npos when it does not end.
std::size_t SkipMarkup(std::string_view text, std::size_t at) {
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
        if (rows.substr(at).starts_with(open)) {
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

std::vector<XMLUtils::XmlDocPtr> LoadInParts(const std::string& path, int parts,
                                             long first_part_rows,
                                             std::string_view later_leave_out) {
    XMLUtils::LockDownXmlLibrary();
    if (parts < 1) return {};
    const std::optional<WholeFile> file = ReadWhole(path);
    if (!file || file->size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const std::string_view text = file->Text();
    constexpr std::string_view kOpen = "\n<Results>\n";
    const std::size_t open = text.find(kOpen);
    const std::size_t rows_begin = open == std::string_view::npos ? open : open + kOpen.size();
    const std::size_t close = text.rfind("</Results>");
    if (open == std::string_view::npos || close == std::string_view::npos || close <= rows_begin ||
        text[rows_begin] != '<')
        return {};
    const std::size_t name_end = text.find_first_of(" />", rows_begin + 1);
    if (name_end == std::string_view::npos || name_end >= close) return {};
    const std::string_view row_name = text.substr(rows_begin + 1, name_end - rows_begin - 1);
    const std::string row_start = "\n<" + std::string(row_name) + " ";

    // Where each part's rows begin, the next part's end: the first part ends after its
    // first_part_rows lines (it serves the pages, which show no more), the others share the rest.
    std::vector<std::size_t> cuts{rows_begin};
    std::size_t first_end = rows_begin;
    for (long row = 0; row < first_part_rows && first_end != std::string_view::npos; ++row)
        first_end = text.find(row_start, first_end + 1);
    const std::size_t rest = first_end == std::string_view::npos ? close : first_end + 1;
    if (parts > 1 && rest < close) cuts.push_back(rest);
    for (int k = 1; k + 1 < parts && rest < close; ++k) {
        const std::size_t target = rest + (close - rest) * static_cast<std::size_t>(k) /
                                              static_cast<std::size_t>(parts - 1);
        const std::size_t line = text.find(row_start, std::max(target, cuts.back()));
        if (line == std::string_view::npos || line + 1 >= close) break;
        cuts.push_back(line + 1);
    }
    cuts.push_back(close);

    const std::string_view head = text.substr(0, rows_begin);
    const std::string_view tail = text.substr(close);
    std::vector<XMLUtils::XmlDocPtr> docs(cuts.size() - 1);
    std::vector<RowRun> runs(docs.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
            threads.emplace_back([&, k] {
                try {
                    std::string part;
                    part.reserve(head.size() + cuts[k + 1] - cuts[k] + tail.size());
                    part.append(head);
                    const std::string_view rows = text.substr(cuts[k], cuts[k + 1] - cuts[k]);
                    if (k == 0 || later_leave_out.empty())
                        part.append(rows);
                    else
                        AppendLeavingOut(part, rows, later_leave_out);
                    part.append(tail);
                    docs[k].reset(xmlReadMemory(part.data(), static_cast<int>(part.size()), nullptr,
                                                nullptr, kLoadOptions));
                    if (docs[k]) runs[k] = NumberedRows(docs[k].get(), row_name);
                } catch (const std::exception&) {
                    // Out of memory: no part, so the document is loaded whole.
                }
            });
    }
    long next_index = 1;
    for (std::size_t k = 0; k < docs.size(); ++k) {
        const long rows = runs[k].count;
        if (!docs[k] || rows < 0 || (rows > 0 && runs[k].first != next_index)) return {};
        next_index += rows;
        if (k == 0 && docs.size() > 1 && rows < first_part_rows) return {};
    }
    return docs;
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
