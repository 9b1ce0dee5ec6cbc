// Rendering analysis documents through the library's stylesheets with two independent XSLT
// processors, and reading the cells of the pages they make.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lv2res_test {

// Stylesheet parameters as XPath expressions ("25", "'text'").
using Params = std::vector<std::pair<std::string, std::string>>;

struct Rendered {
    bool ok = false;
    std::string output;
    std::string errors;  // processor messages; empty on a clean run
};

// libxslt, with security preferences that forbid reading and writing files, creating folders
// and any network access; documents are parsed without network access or entity loading.
Rendered render_libxslt(const std::string& stylesheet, const std::string& document, const Params& params = {});

// Xalan-C's command-line processor, on files.
bool xalan_available();
Rendered render_xalan(const std::filesystem::path& stylesheet, const std::filesystem::path& document,
                      const Params& params = {});

// The text of every innermost table cell (a td holding no table) of an HTML page, whitespace
// normalised, in document order.
std::vector<std::string> cell_texts(const std::string& html);

// The rows (tr) of the innermost table whose heading row holds the given cell text; each row as
// its cell texts.
std::vector<std::vector<std::string>> table_rows(const std::string& html, const std::string& heading);

// The fixture document of a report id.
std::filesystem::path fixture(const std::string& name);
std::string read_text(const std::filesystem::path& path);

}  // namespace lv2res_test
