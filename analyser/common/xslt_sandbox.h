// The one place where the analyser runs a stylesheet. Stylesheets live in folders the user can
// edit, so a transform may neither read nor write any other file nor reach the network:
// xsl:include and xsl:import are refused before compiling (compiling would read the file), and
// document(), writing extensions and directory creation are forbidden while it runs. Parameters
// are passed as strings, never evaluated as XPath. A compiled stylesheet is kept only in a
// StylesheetCache handed to the transform (the run controller opens one per run); otherwise every
// transform compiles its stylesheet again, so an edited stylesheet takes effect at once.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// libxslt's compiled stylesheet (xsltStylesheetPtr), kept by the cache.
struct _xsltStylesheet;

namespace XsltSandbox {

using Parameters = std::vector<std::pair<std::string, std::string>>;

class StylesheetCache;

// Transforms document with the stylesheet file into output (the serialised result, in the
// stylesheet's output encoding). False with a message in error when the stylesheet cannot be
// read or compiled, uses a refused feature, or the transform fails. With a cache, the stylesheet
// is compiled once for the cache's life; without one, at every transform.
[[nodiscard]] bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                                     const Parameters& parameters, std::string& output,
                                     std::string* error = nullptr,
                                     StylesheetCache* cache = nullptr);

// True when the stylesheet file carries the mark of a stylesheet that renders the rows of Results
// apart (the template library's CSV stylesheets do) and is unchanged since it was marked: the
// mark's line is "<!-- Rows apart " followed by 16 hexadecimal digits, the FNV-1a digest (64 bits)
// of the file without that line. An edited stylesheet is rendered whole, whatever it does; a file
// that cannot be read answers false. With a cache the answer is kept beside the compiled
// stylesheet, so the file is read once for the cache's life.
[[nodiscard]] bool RendersRowsApart(const std::string& stylesheet_path,
                                    StylesheetCache* cache = nullptr);
// The digest of that mark when RendersRowsApart answers true, else nullopt: it names the
// stylesheet's exact text (the analyser's native CSV writer serves the generated stylesheets
// whose digests it knows).
[[nodiscard]] std::optional<std::uint64_t> RowsApartDigest(const std::string& stylesheet_path,
                                                           StylesheetCache* cache = nullptr);

// The stylesheets of one run: each stylesheet file is compiled at its first transform through the
// cache and the compiled form serves every later transform through the same path (a run renders
// each report in up to three formats, and every report without rows through the same no-data
// page), and its rows-apart mark is read once. A stylesheet that cannot be compiled is not kept.
// The run that opens one hands it to the transforms (a report's render context); transforms on
// several threads at once (each on a document of its own) share it. Closing it frees what it
// kept, so the next run reads an edited stylesheet again.
class StylesheetCache {
public:
    StylesheetCache();
    ~StylesheetCache();
    StylesheetCache(const StylesheetCache&) = delete;
    StylesheetCache& operator=(const StylesheetCache&) = delete;

    // The stylesheets compiled and kept so far.
    [[nodiscard]] int Size() const;
    // Stylesheet files whose rows-apart mark was read through this cache.
    [[nodiscard]] int MarksRead() const;

private:
    friend bool TransformToString(xmlDoc*, const std::string&, const Parameters&, std::string&,
                                  std::string*, StylesheetCache*);
    friend std::optional<std::uint64_t> RowsApartDigest(const std::string&, StylesheetCache*);

    // What the cache keeps of a stylesheet file: its compiled form (nullptr until a transform
    // compiled it) and its rows-apart digest (the outer nullopt until asked).
    struct Kept {
        ::_xsltStylesheet* style = nullptr;  // owned
        std::optional<std::optional<std::uint64_t>> rows_apart;
    };
    mutable std::mutex lock_;
    std::map<std::string, Kept> kept_;
};

// Stylesheets compiled since the program started, with or without a cache.
[[nodiscard]] long Compilations();

}  // namespace XsltSandbox
