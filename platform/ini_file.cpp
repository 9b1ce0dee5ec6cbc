/*
 * Reads and edits INI files by loading the whole file into a list of classified lines, looking up
 * the wanted one and, for an edit, writing the whole list back. load and classify build the
 * Document, find_section and find_key turn names into line indices, and serialise joins the stored
 * texts again. Each line keeps its text beside the parsed name and value, which is how comments
 * and unrecognised lines survive a rewrite. Nothing is cached between public calls.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cctype>

#include "platform/atomic_file.h"

namespace platform::ini {
namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // tolower is undefined for negative values, so bytes above 0x7F have to arrive as
               // unsigned char.
               return std::tolower(x) == std::tolower(y);
           });
}

// Only text is written back; name and value serve lookups. To change an entry, build a new Line
// from the new text, as write_value does, or the edit is lost on saving.
struct Line {
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string text;       // the line as it stands, without its line end
    std::string name;   // section or key name
    std::string value;  // entry value
};

struct Document {
    std::vector<Line> lines;
    bool crlf = false;
};

Line classify(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view body = trim(line.text);  // read before line is moved anywhere
    if (body.empty() || body.front() == ';') return line;
    if (body.front() == '[') {
        // Text after the bracket is ignored: "[ Main ] x" names the section "Main". Without a
        // closing bracket the line stays Other and is merely kept.
        const auto close = body.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = std::string(trim(body.substr(1, close - 1)));
        }
        return line;
    }
    // The first '=' splits, so "url=a=b" has the key "url" and the value "a=b".
    const auto eq = body.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = Line::Kind::Entry;
    line.name = std::string(trim(body.substr(0, eq)));
    line.value = std::string(trim(body.substr(eq + 1)));
    return line;
}

Document load(const std::filesystem::path& file) {
    Document doc;
    const auto bytes = read_file(file);
    if (!bytes) return doc;
    std::string_view rest = *bytes;
    doc.crlf = rest.find("\r\n") != std::string_view::npos;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view text = rest.substr(0, end);
        // A last line without '\n' takes all that is left; a file that ends in '\n' gives no extra
        // empty line.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        doc.lines.push_back(classify(std::string(text)));
    }
    return doc;
}

std::string serialise(const Document& doc) {
    std::string out;
    for (const Line& line : doc.lines) {
        out += line.text;
        out += doc.crlf ? "\r\n" : "\n";
    }
    return out;
}

// [begin, end) of the section's lines after its header; begin == npos when it is missing.
std::pair<std::size_t, std::size_t> find_section(const Document& doc, std::string_view section) {
    constexpr auto npos = static_cast<std::size_t>(-1);
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        // The first section of that name wins; a later one with the same name is not searched.
        if (doc.lines[i].kind != Line::Kind::Section || !iequal(doc.lines[i].name, section))
            continue;
        std::size_t end = i + 1;
        while (end < doc.lines.size() && doc.lines[end].kind != Line::Kind::Section) ++end;
        // An empty section gives begin == end, which is still a found section, so callers must
        // test for npos and not for an empty range.
        return {i + 1, end};
    }
    return {npos, npos};
}

// Entries above the first header belong to no section and are not found. The index holds only
// until a line is inserted or erased.
std::optional<std::size_t> find_key(const Document& doc, std::string_view section,
                                    std::string_view key) {
    const auto [begin, end] = find_section(doc, section);
    if (begin == static_cast<std::size_t>(-1)) return std::nullopt;
    for (std::size_t i = begin; i < end; ++i) {
        if (doc.lines[i].kind == Line::Kind::Entry && iequal(doc.lines[i].name, key)) return i;
    }
    return std::nullopt;
}

// Strips one pair only, and a lone quote character stays. The quotes remain in the Line, so
// rewriting the file keeps them.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::string read_value(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view fallback) {
    const Document doc = load(file);
    const auto index = find_key(doc, section, key);
    // A key that is present but empty ("key=") reads as "", not as the fallback.
    if (!index) return std::string(fallback);
    return std::string(unquote(doc.lines[*index].value));
}

bool write_value(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value) {
    Document doc = load(file);
    std::string entry = std::string(trim(key)) + "=" + std::string(value);
    if (const auto index = find_key(doc, section, key)) {
        doc.lines[*index] = classify(std::move(entry));
    } else if (auto [begin, end] = find_section(doc, section); begin != static_cast<std::size_t>(-1)) {
        // After the section's last non-blank line, so blank separators stay between sections.
        std::size_t at = end;
        while (at > begin && trim(doc.lines[at - 1].text).empty()) --at;
        // For "[A]", "x=1", "", "[B]" the range is [1, 3) and `at` steps back from 3 to 2, so the
        // entry lands right under "x=1". In a section of blanks only it lands right under the
        // header.
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), classify(std::move(entry)));
    } else {
        // The separating blank line is left out in a new file and where the last line is already
        // blank.
        if (!doc.lines.empty() && !trim(doc.lines.back().text).empty())
            doc.lines.push_back(classify(""));
        doc.lines.push_back(classify("[" + std::string(trim(section)) + "]"));
        doc.lines.push_back(classify(std::move(entry)));
    }
    return write_file_atomic(file, serialise(doc));
}

bool delete_key(const std::filesystem::path& file, std::string_view section, std::string_view key) {
    Document doc = load(file);
    const auto index = find_key(doc, section, key);
    // Nothing to remove, so the file is neither rewritten nor created.
    if (!index) return true;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*index));
    return write_file_atomic(file, serialise(doc));
}

std::vector<std::string> section_names(const std::filesystem::path& file) {
    std::vector<std::string> names;
    // The range-for binds to a member of the temporary Document, which keeps the whole Document
    // alive for the loop.
    for (const Line& line : load(file).lines) {
        if (line.kind == Line::Kind::Section) names.emplace_back(line.name);
    }
    return names;
}

std::vector<std::string> key_names(const std::filesystem::path& file, std::string_view section) {
    std::vector<std::string> names;
    const Document doc = load(file);
    const auto [begin, end] = find_section(doc, section);
    if (begin == static_cast<std::size_t>(-1)) return names;
    for (std::size_t i = begin; i < end; ++i) {
        if (doc.lines[i].kind == Line::Kind::Entry) names.emplace_back(doc.lines[i].name);
    }
    return names;
}

}  // namespace platform::ini
