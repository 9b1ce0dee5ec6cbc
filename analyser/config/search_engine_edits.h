// SearchEngineEdits: the steps of the search-engine dialogs that work on texts only: adding a
// picked host to the server names, adding a clicked query variable, breaking a picked address
// into its query pieces or its path parts, and checking and applying the alternate parsing
// method. The dialogs (ui/config) call them; they need no window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ClsSearchEngine;

namespace SearchEngineEdits {

// The server-name text with host added: the text read as a name set (blanks or commas
// separate), the host without a leading "www." (exact case) added, the set joined by single
// blanks. nullopt when the set already holds the host as it is (case ignored), so a host whose
// "www." form is listed adds nothing, or when the host is empty.
[[nodiscard]] std::optional<std::string> WithServerName(std::string_view server_names,
                                                        std::string_view host);

// The query-variable text after the user clicked a "name=value" item: the name (trimmed, the
// part before the first "=") appended with a "," (blanks of the text becoming commas), or alone
// when the text is empty. nullopt when the item or its name is empty, or the name is already one
// of the text's pieces (exact case).
[[nodiscard]] std::optional<std::string> WithQueryVariable(std::string_view variables,
                                                           std::string_view item);

// The pieces of the query string of a path-and-query text (after its first "?"), split at "&",
// in order; none when there is no query string or it is empty.
[[nodiscard]] std::vector<std::string> QueryPieces(std::string_view path_and_query);

// The parts of the path of a path-and-query text (cut before its first "?", one leading "/"
// removed, split at every "/"; "//" and a trailing "/" give empty parts); none when the path is
// empty or "/".
[[nodiscard]] std::vector<std::string> PathParts(std::string_view path_and_query);

// The parsing methods and the path parts the alternate-method dialog offers.
inline constexpr std::int32_t kQueryString = 0;
inline constexpr std::int32_t kEntirePath = 1;
inline constexpr std::int32_t kPartOfPath = 2;
inline constexpr std::int32_t kPathParts = 5;

// Why the alternate-method entries cannot be taken, and the field to correct.
struct MethodProblem {
    enum class Field { PathPart, Prefix };
    Field field;
    std::string message;
};
// method: 0-2, or -1 when none is chosen; part: 1-5, or 0 when none is chosen; prefix trimmed.
// Method 2 needs a part and a prefix that is empty or begins and ends with "/"; method 1 a
// prefix that is empty or begins with "/".
[[nodiscard]] std::optional<MethodProblem> CheckMethod(std::int32_t method, std::int32_t part,
                                                       std::string_view prefix);
// Writes checked entries into the engine: method 0 clears part and prefix, method 1 clears the
// part; no method chosen (-1) writes nothing.
void ApplyMethod(ClsSearchEngine& engine, std::int32_t method, std::int32_t part,
                 std::string_view prefix);

}  // namespace SearchEngineEdits
