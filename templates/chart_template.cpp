/*
 * Reads the text form of a chart into a ChartTemplate and writes one back out.
 * parse_chart_template cuts the text into lines, split_words turns each into words, and a single
 * Parser takes them in order, filling its chart until finish() checks the whole and hands it over.
 * The first failing step ends the parse with its message, so a caller gets either a chart or an
 * error. format_chart_template goes the other way, writing quotes, colours and numbers in the
 * forms the parsing helpers accept.
 */
#include "templates/chart_template.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace lv2res {
namespace {

// The message in size() repeats this number as text and must change with it.
constexpr int kMaxSize = 4096;
constexpr std::size_t kMaxSeries = 3;
// Counted for each series by itself, so three full ones hold 30000 points.
constexpr std::size_t kMaxPoints = 10000;

// A message without its place: parse_chart_template knows the line number and appends it. Handlers
// return an empty optional for success.
struct LineError {
    std::string text;
};

// Splits one line into words; quoted words may hold blanks and the escapes \" and \\.
std::optional<std::vector<std::string>> split_words(std::string_view line, std::string& error) {
    // Left empty for a blank line, which is no error; nullopt is kept for bad quoting.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') { ++i; continue; }
        std::string word;
        // Only a quote at the start of a word opens quoted text; in 5"x it is an ordinary
        // character.
        if (line[i] == '"') {
            ++i;
            // Tells a closing quote from the end of the line. A pair of quotes with nothing
            // between them still yields a word, an empty one.
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') { closed = true; break; }
                if (c == '\\') {
                    // A backslash before anything else is refused, not kept: C:\logs in quotes has
                    // to be written C:\\logs.
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
                        error = "bad escape in quoted text";
                        return std::nullopt;
                    }
                    word += line[i++];
                    continue;
                }
                word += c;
            }
            if (!closed) { error = "quoted text is not closed"; return std::nullopt; }
            // Without this test "a"b would pass as two words, a and b.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                error = "no blank after quoted text";
                return std::nullopt;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Takes the whole string or nothing: 12px stops before the end, and an empty string or a value
// beyond int sets ec.
std::optional<int> parse_int(const std::string& s) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// from_chars also reads inf and nan, so the finite test is what keeps them out of a chart. The
// decimal sign is a point whatever the locale.
std::optional<double> parse_double(const std::string& s) {
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The length test keeps the fixed offsets 1 and 7 inside the string. #FF8000 gives 0xFF8000:
// shifted by 16 that is 255, shifted by 8 and cut to its low byte 128, and the low byte itself is
// 0.
std::optional<Rgb> parse_rgb(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned value = 0;
    const auto [p, ec] = std::from_chars(s.data() + 1, s.data() + 7, value, 16);
    if (ec != std::errc() || p != s.data() + 7) return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::optional<bool> parse_yes_no(const std::string& s) {
    if (s == "yes") return true;
    if (s == "no") return false;
    return std::nullopt;
}

// Holds the chart under construction and the flags finish() tests. A handler may fail after
// changing the chart; the caller then stops and drops it.
class Parser {
public:
    // w needs at least one word, since w[0] is read unchecked; the caller skips blank lines. After
    // the header the order is free, except that a series must precede its points. Where a handler
    // has no test for repeats, as for size or title, the last line wins.
    std::optional<LineError> directive(const std::vector<std::string>& w) {
        const std::string& key = w[0];
        if (!seen_header_) {
            if (key != "lvchart") return LineError{"the first directive must be 'lvchart 1', not '" + key + "'"};
            if (w.size() != 2 || w[1] != "1") return LineError{"unsupported format version; expected 'lvchart 1'"};
            seen_header_ = true;
            return std::nullopt;
        }
        if (key == "kind") return kind(w);
        if (key == "size") return size(w);
        if (key == "title") return one_text(w, chart_.title);
        if (key == "title-font") return title_font(w);
        if (key == "background") return background(w);
        if (key == "legend") return legend(w);
        if (key == "stacked") return stacked(w);
        if (key == "axis") return axis(w);
        if (key == "series") return series(w);
        if (key == "point") return point(w);
        if (key == "lvchart") return LineError{"'lvchart' given twice"};
        return LineError{"unknown keyword '" + key + "'"};
    }

    // Call it once, after the last line, because it moves the chart out. These checks concern the
    // template as a whole, so their messages carry no line number.
    ChartTemplateParse finish() {
        if (!seen_header_) return {std::nullopt, "empty template: no 'lvchart 1' line"};
        if (!seen_kind_) return {std::nullopt, "missing 'kind' line"};
        if (!seen_size_) return {std::nullopt, "missing 'size' line"};
        if (chart_.series.empty()) return {std::nullopt, "no 'series' line"};
        // Tested here and not in axis(), because the kind line may follow the axis lines.
        if (chart_.kind == ChartKind::Pie && (chart_.bottom_axis || chart_.left_axis))
            return {std::nullopt, "a pie chart has no axes"};
        return {std::move(chart_), {}};
    }

private:
    // lo and hi count the values after the keyword: title-font with 2 to 3 values has 3 or 4
    // words. Handlers call this first, which makes their later indexing of w valid.
    static std::optional<LineError> arity(const std::vector<std::string>& w, std::size_t lo, std::size_t hi) {
        if (w.size() - 1 < lo || w.size() - 1 > hi)
            return LineError{"'" + w[0] + "' takes " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) + " values"};
        return std::nullopt;
    }

    std::optional<LineError> kind(const std::vector<std::string>& w) {
        if (auto e = arity(w, 1, 1)) return e;
        if (seen_kind_) return LineError{"'kind' given twice"};
        static const std::map<std::string, ChartKind> kinds{{"bar", ChartKind::Bar}, {"hbar", ChartKind::HorizontalBar}, {"pie", ChartKind::Pie}};
        const auto it = kinds.find(w[1]);
        if (it == kinds.end()) return LineError{"unknown chart kind '" + w[1] + "' (bar, hbar or pie)"};
        chart_.kind = it->second;
        seen_kind_ = true;
        return std::nullopt;
    }

    std::optional<LineError> size(const std::vector<std::string>& w) {
        if (auto e = arity(w, 2, 2)) return e;
        const auto width = parse_int(w[1]);
        const auto height = parse_int(w[2]);
        if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSize || *height > kMaxSize)
            return LineError{"bad size '" + w[1] + " " + w[2] + "' (1 to 4096 pixels each)"};
        chart_.width = *width;
        chart_.height = *height;
        seen_size_ = true;
        return std::nullopt;
    }

    static std::optional<LineError> one_text(const std::vector<std::string>& w, std::string& out) {
        if (auto e = arity(w, 1, 1)) return e;
        out = w[1];
        return std::nullopt;
    }

    std::optional<LineError> title_font(const std::vector<std::string>& w) {
        if (auto e = arity(w, 2, 3)) return e;
        const auto points = parse_int(w[2]);
        if (!points || *points < 1 || *points > 200) return LineError{"bad font size '" + w[2] + "'"};
        // The size test guards w[3], which exists only when a style was given.
        if (w.size() == 4 && w[3] != "bold") return LineError{"unknown font style '" + w[3] + "'"};
        chart_.title_font_family = w[1];
        chart_.title_font_points = *points;
        // Leaving out the style turns bold off, while a template with no title-font line keeps the
        // default of true.
        chart_.title_font_bold = w.size() == 4;
        return std::nullopt;
    }

    std::optional<LineError> background(const std::vector<std::string>& w) {
        if (auto e = arity(w, 1, 2)) return e;
        const auto from = parse_rgb(w[1]);
        if (!from) return LineError{"colour '" + w[1] + "' is not #RRGGBB"};
        chart_.background = *from;
        // A later line with one colour must not keep the gradient end of an earlier one.
        chart_.background_gradient_end.reset();
        if (w.size() == 3) {
            const auto to = parse_rgb(w[2]);
            if (!to) return LineError{"colour '" + w[2] + "' is not #RRGGBB"};
            chart_.background_gradient_end = *to;
        }
        return std::nullopt;
    }

    std::optional<LineError> legend(const std::vector<std::string>& w) {
        if (auto e = arity(w, 1, 1)) return e;
        if (w[1] == "none") chart_.legend = LegendPlace::None;
        else if (w[1] == "right") chart_.legend = LegendPlace::Right;
        else if (w[1] == "bottom") chart_.legend = LegendPlace::Bottom;
        else return LineError{"unknown legend place '" + w[1] + "' (none, right or bottom)"};
        return std::nullopt;
    }

    std::optional<LineError> stacked(const std::vector<std::string>& w) {
        if (auto e = arity(w, 1, 1)) return e;
        const auto v = parse_yes_no(w[1]);
        if (!v) return LineError{"'stacked' takes yes or no, not '" + w[1] + "'"};
        chart_.stacked = *v;
        return std::nullopt;
    }

    std::optional<LineError> axis(const std::vector<std::string>& w) {
        if (auto e = arity(w, 2, 2)) return e;
        // An empty title still makes the axis present; only a missing line leaves the optional
        // empty.
        if (w[1] == "bottom") chart_.bottom_axis = ChartAxis{w[2]};
        else if (w[1] == "left") chart_.left_axis = ChartAxis{w[2]};
        else return LineError{"unknown axis '" + w[1] + "' (bottom or left)"};
        return std::nullopt;
    }

    std::optional<LineError> series(const std::vector<std::string>& w) {
        if (auto e = arity(w, 3, 3)) return e;
        const std::string& name = w[1];
        // The length is checked first so that name[6] exists. Series2 may be declared before
        // Series0; the chart keeps the order of the lines.
        if (name.size() != 7 || name.compare(0, 6, "Series") != 0 || name[6] < '0' || name[6] > '2')
            return LineError{"series name '" + name + "' is not Series0, Series1 or Series2"};
        if (names_.count(name)) return LineError{"series '" + name + "' declared twice"};
        if (chart_.series.size() >= kMaxSeries) return LineError{"more than three series"};
        if (w[2] != "color") return LineError{"expected 'color' after the series name, not '" + w[2] + "'"};
        const auto color = parse_rgb(w[3]);
        if (!color) return LineError{"colour '" + w[3] + "' is not #RRGGBB"};
        names_.insert(name);
        chart_.series.push_back(ChartSeries{name, *color, {}});
        return std::nullopt;
    }

    std::optional<LineError> point(const std::vector<std::string>& w) {
        if (auto e = arity(w, 3, 4)) return e;
        // Points into chart_.series, which does not grow during this call, so the address stays
        // valid.
        ChartSeries* target = nullptr;
        for (auto& s : chart_.series)
            if (s.name == w[1]) target = &s;
        if (!target) return LineError{"point of undeclared series '" + w[1] + "'"};
        if (target->points.size() >= kMaxPoints) return LineError{"too many points in series '" + w[1] + "'"};
        const auto value = parse_double(w[2]);
        if (!value) return LineError{"point value '" + w[2] + "' is not a number"};
        ChartPoint p{*value, w[3], std::nullopt};
        if (w.size() == 5) {
            const auto color = parse_rgb(w[4]);
            if (!color) return LineError{"colour '" + w[4] + "' is not #RRGGBB"};
            p.color = *color;
        }
        target->points.push_back(std::move(p));
        return std::nullopt;
    }

    ChartTemplate chart_;
    std::set<std::string> names_;
    bool seen_header_ = false;
    bool seen_kind_ = false;
    bool seen_size_ = false;
};

// Counterpart of the quoted branch of split_words: a"b becomes "a\"b". The outer quotes are
// written even for an empty text, which would otherwise vanish as a value.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hex(Rgb c) {
    // Seven characters and the terminating zero fill it exactly.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

std::string number(double v) {
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : "0";
}

}  // namespace

ChartTemplateParse parse_chart_template(std::string_view text) {
    Parser parser;
    std::size_t line_no = 0;
    std::size_t pos = 0;
    // For a, a line feed and b, end is 1 and then 3, the size; pos becomes 4 and the loop ends. A
    // final line feed yields one more empty line, which is skipped.
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        // Advanced before any continue below. Blank and comment lines are counted too, so messages
        // give the line's real position.
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comes before the comment test, so a NUL is refused inside a comment as well.
        if (line.find('\0') != std::string_view::npos) return {std::nullopt, "NUL byte at line " + std::to_string(line_no)};
        // A comment is not split into words: its text may hold any quote.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '#') continue;
        std::string error;
        const auto words = split_words(line, error);
        if (!words) return {std::nullopt, error + " at line " + std::to_string(line_no)};
        if (words->empty()) continue;
        if (auto e = parser.directive(*words)) return {std::nullopt, e->text + " at line " + std::to_string(line_no)};
        if (end == text.size()) break;
    }
    return parser.finish();
}

std::string format_chart_template(const ChartTemplate& c) {
    // Both arrays are indexed by the enum's value and must follow the order of its enumerators.
    static const char* const kinds[] = {"bar", "hbar", "pie"};
    static const char* const legends[] = {"none", "right", "bottom"};
    std::string out = "lvchart 1\n";
    out += std::string("kind ") + kinds[static_cast<int>(c.kind)] + "\n";
    out += "size " + std::to_string(c.width) + " " + std::to_string(c.height) + "\n";
    out += "title " + quoted(c.title) + "\n";
    out += "title-font " + quoted(c.title_font_family) + " " + std::to_string(c.title_font_points) + (c.title_font_bold ? " bold" : "") + "\n";
    out += "background " + hex(c.background) + (c.background_gradient_end ? " " + hex(*c.background_gradient_end) : "") + "\n";
    out += std::string("legend ") + legends[static_cast<int>(c.legend)] + "\n";
    out += std::string("stacked ") + (c.stacked ? "yes" : "no") + "\n";
    if (c.bottom_axis) out += "axis bottom " + quoted(c.bottom_axis->title) + "\n";
    if (c.left_axis) out += "axis left " + quoted(c.left_axis->title) + "\n";
    for (const auto& s : c.series) out += "series " + s.name + " color " + hex(s.color) + "\n";
    // point() rejects an undeclared series, so the points come after the series lines.
    for (const auto& s : c.series)
        for (const auto& p : s.points)
            out += "point " + s.name + " " + number(p.value) + " " + quoted(p.label) + (p.color ? " " + hex(*p.color) : "") + "\n";
    return out;
}

}  // namespace lv2res
