// The one place where the analyser runs a stylesheet. Stylesheets live in folders the user can
// edit, so a transform may neither read nor write any other file nor reach the network:
// xsl:include and xsl:import are refused before compiling (compiling would read the file), and
// document(), writing extensions and directory creation are forbidden while it runs. Parameters
// are passed as strings, never evaluated as XPath. A compiled stylesheet is kept only while a
// StylesheetCache is open (the run controller opens one per run); otherwise every transform
// compiles its stylesheet again, so an edited stylesheet takes effect at once.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

namespace XsltSandbox {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Transforms document with the stylesheet file into output (the serialised result, in the
// stylesheet's output encoding). False with a message in error when the stylesheet cannot be
// read or compiled, uses a refused feature, or the transform fails.
[[nodiscard]] bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                                     const Parameters& parameters, std::string& output,
                                     std::string* error = nullptr);

// While one lives, each stylesheet file is compiled at its first transform and the compiled form
// serves every later transform through the same path (a run renders each report in up to three
// formats, and every report without rows through the same no-data page). A stylesheet that
// cannot be compiled is not kept. A second cache opened while one lives shares the first. Opened
// and closed on the user-interface thread; while it lives, transforms may run on several threads
// at once (each on a document of its own), sharing the compiled stylesheets.
class StylesheetCache {
public:
    StylesheetCache();
    ~StylesheetCache();
    StylesheetCache(const StylesheetCache&) = delete;
    StylesheetCache& operator=(const StylesheetCache&) = delete;

    // The stylesheets compiled and kept so far.
    [[nodiscard]] int Size() const;
    // Stylesheet files whose rows-apart mark (RendersRowsApart) was read while this cache was
    // open.
    [[nodiscard]] int MarksRead() const;

private:
    bool owner_ = false;
};

// Stylesheets compiled since the program started, with or without a cache.
[[nodiscard]] long Compilations();

// True when the stylesheet file carries the mark of a stylesheet that renders the rows of Results
// apart (the template library's CSV stylesheets do) and is unchanged since it was marked: the
// mark's line is "<!-- Rows apart " followed by 16 hexadecimal digits, the FNV-1a digest (64 bits)
// of the file without that line. An edited stylesheet is rendered whole, whatever it does; a file
// that cannot be read answers false. While a StylesheetCache is open the answer is kept beside
// the compiled stylesheet, so the file is read once per run.
[[nodiscard]] bool RendersRowsApart(const std::string& stylesheet_path);

}  // namespace XsltSandbox
