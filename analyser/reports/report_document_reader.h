// Loading an analysis document for the create pass. A page that lists 25 rows of a report with a
// million needs only those: with a row cap, the rows beyond it are parsed and dropped as the
// reader passes them (libxml2's xmlTextReader), so memory follows the rows kept, not the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/common/xml_utils.h"

namespace ReportDocumentReader {

// The document at path, elements numbered in document order (so the stylesheets' node sets sort
// fast). With most_rows >= 0, /ReportInfo/Results keeps only its first most_rows children;
// everything else (the comments before the root aside) is kept whole. nullptr, with the reason in
// error, when the file cannot be opened or is not well-formed XML with a root element.
[[nodiscard]] XMLUtils::XmlDocPtr Load(const std::string& path, long most_rows, std::string& error);

// A large analysis document read a run of rows at a time, so that memory follows the rows of a
// run, not the file. The report writer puts each row of Results on a line of its own; a run is
// cut only where a line begins with a row, and every run is parsed as a document of its own that
// holds all that precedes and follows the rows (General, Totals) and the run. A run whose rows
// are not numbered (Index) on from the run before without a gap is refused (a row whose text
// held what looks like the start of a row was cut apart): the caller then loads the document
// whole (Load), which also names what is wrong with a file that is not well formed.
//
//   RowReader reader;
//   if (!reader.Open(path)) ...                        // not laid out as the writer writes it
//   while (reader.NextRows(1, 1 << 20, text, count) && !text.empty())
//       doc = reader.Parse(text, first, count);        // nullptr: refused
class RowReader {
public:
    RowReader() = default;
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // False when the file cannot be read or Results holds no row on a line of its own.
    [[nodiscard]] bool Open(const std::string& path);
    // The text of the next run: at least `rows` rows and `bytes` bytes, or what is left; `count`
    // is the number of rows it holds (rows begin at the lines that begin like a row). Empty at the
    // end. False when the file cannot be read.
    [[nodiscard]] bool NextRows(long rows, std::size_t bytes, std::string& text, long& count);
    // The document of a run: what precedes the rows, the run, and what follows them; with
    // leave_out, the run's elements of that name that hold only text and CDATA sections are left
    // out (what a stylesheet never reads, parsed for nothing). nullptr unless it parses and holds
    // `count` rows named like the first, numbered from first_index on without a gap. Reads
    // nothing but what Open kept: runs may be parsed on several threads at once.
    [[nodiscard]] XMLUtils::XmlDocPtr Parse(std::string_view rows, long first_index, long count,
                                            std::string_view leave_out = {}) const;
    // Parse in two steps: the text of a run's document (what precedes the rows, the rows, with
    // leave_out left out, and what follows them), then its parse and check. A caller that can
    // read the text without a tree (NativeCsv::RowsWriter) tries that first.
    [[nodiscard]] std::string DocumentText(std::string_view rows,
                                           std::string_view leave_out = {}) const;
    [[nodiscard]] XMLUtils::XmlDocPtr ParseDocument(std::string_view document, long first_index,
                                                    long count) const;
    // The name of the rows (the first row's), once open.
    [[nodiscard]] const std::string& RowName() const { return row_name_; }

private:
    static constexpr std::size_t kReadBytes = std::size_t{1} << 20;
    static constexpr std::uint64_t kTailBytes = 4096;

    [[nodiscard]] bool ReadAt(std::uint64_t offset, char* into, std::size_t size) const;
    // Reads the next piece of the rows onto pending_.
    [[nodiscard]] bool Fill();

    int fd_ = -1;
    std::string head_;
    std::string tail_;
    std::string row_name_;
    std::string row_start_;
    std::string pending_;          // read and not yet handed out; begins with a row
    std::uint64_t read_ = 0;       // the file's bytes read so far
    std::uint64_t rows_end_ = 0;   // where "</Results>" begins
};

}  // namespace ReportDocumentReader
