// The one place where the analyser runs a stylesheet. Stylesheets live in folders the user can
// edit, so a transform may neither read nor write any other file nor reach the network:
// xsl:include and xsl:import are refused before compiling (compiling would read the file), and
// document(), writing extensions and directory creation are forbidden while it runs. Parameters
// are passed as strings, never evaluated as XPath. Nothing is cached.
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

}  // namespace XsltSandbox
