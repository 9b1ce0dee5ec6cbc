/*
 * Works out the results of the search-engine dialogs as plain text and lists, leaving the caller's
 * texts untouched. The two With functions return the complete new text, or nullopt when there is
 * nothing to add. For the parsing method, CheckMethod has to accept the entries before ApplyMethod
 * writes them, because ApplyMethod checks only the method number.
 */
#include "analyser/config/search_engine_edits.h"

#include <algorithm>

#include "analyser/common/display_text.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/url_text.h"
#include "analyser/common/utils.h"
#include "analyser/config/cls_search_engines.h"
#include "analyser/config/cls_string_set.h"

namespace SearchEngineEdits {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
    const std::vector<std::string_view> pieces = Utils::Split(text, separator);
    // The pieces are views into text; copying them into strings lets the result outlive it.
    return {pieces.begin(), pieces.end()};
}

}  // namespace

std::optional<std::string> WithServerName(std::string_view server_names, std::string_view host) {
    ClsStringSet names;
    names.SetAsJoinedString(TextCodec::TrimBlanks(server_names));
    if (host.empty() || !names.ItemByKey(host).empty()) return std::nullopt;
    names.Add(UrlText::StripWww(host));
    return names.AsJoinedString();
}

std::optional<std::string> WithQueryVariable(std::string_view variables, std::string_view item) {
    const std::string_view trimmed = TextCodec::TrimBlanks(item);
    // Without a "=" find gives npos and the whole item is taken as the name.
    const std::string name(TextCodec::TrimBlanks(trimmed.substr(0, trimmed.find('='))));
    if (name.empty()) return std::nullopt;
    std::string text(variables);
    // Blanks become commas first so that one split finds every name: "p q" with the item "q=shoes"
    // gives nullopt, while "p" alone becomes "p,q".
    std::replace(text.begin(), text.end(), ' ', ',');
    const std::vector<std::string> pieces = Split(text, ',');
    if (std::find(pieces.begin(), pieces.end(), name) != pieces.end()) return std::nullopt;
    return text.empty() ? name : text + "," + name;
}

std::vector<std::string> QueryPieces(std::string_view path_and_query) {
    const std::size_t mark = path_and_query.find('?');
    // A "?" at the very end counts as no query, so the caller gets no pieces.
    if (mark == std::string_view::npos || mark + 1 == path_and_query.size()) return {};
    return Split(path_and_query.substr(mark + 1), '&');
}

std::vector<std::string> PathParts(std::string_view path_and_query) {
    std::string_view path = path_and_query.substr(0, path_and_query.find('?'));
    if (path.empty() || path == "/") return {};
    if (path.front() == '/') path.remove_prefix(1);
    return Split(path, '/');
}

std::optional<MethodProblem> CheckMethod(std::int32_t method, std::int32_t part,
                                         std::string_view prefix) {
    using Field = MethodProblem::Field;
    const bool begins = prefix.starts_with('/');
    // The part is checked before the prefix, so when both are wrong only the part is reported.
    // Methods 0 and -1 pass with any prefix, since ApplyMethod drops it for 0 and writes nothing
    // for -1.
    if (method == kPartOfPath && (part < 1 || part > kPathParts))
        return MethodProblem{Field::PathPart,
                             "Please indicate which part of the URL path holds the search phrase."};
    if (method == kPartOfPath && !prefix.empty() && !(begins && prefix.ends_with('/')))
        return MethodProblem{Field::Prefix,
                             "If you specify text to match at the start of the path, the text "
                             "must begin and end with a slash (\"/\")."};
    if (method == kEntirePath && !prefix.empty() && !begins)
        return MethodProblem{Field::Prefix,
                             "If you specify text to match at the start of the path, the text "
                             "must begin with a slash (\"/\")."};
    return std::nullopt;
}

void ApplyMethod(ClsSearchEngine& engine, std::int32_t method, std::int32_t part,
                 std::string_view prefix) {
    if (method < kQueryString || method > kPartOfPath) return;
    engine.SetParsingMethod(method);
    // Values the chosen method does not use are reset, so nothing from an earlier method stays in
    // the engine.
    engine.PathPartIndex = method == kPartOfPath ? part : 0;
    engine.PathPrefix = method == kQueryString ? std::string() : std::string(prefix);
}

}  // namespace SearchEngineEdits
