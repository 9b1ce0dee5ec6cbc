/*
 * Applies the text rules of the command language with static functions that keep no state between
 * calls. split cuts a line into raw words with their quotes, write_words and read_words carry
 * these through a stream, and separate strips the quotes and sorts verb, switches and arguments.
 * pop_param then takes switches out of that list one at a time, while parse_timing and parse_label
 * read values through parse_number. check looks at the whole line before it runs, and the redact
 * functions mask URI passwords in a text.
 */
#include "facade/kt_cmd_line.h"

#include <cwctype>

#include "core/kt_stat.h"
#include "core/kt_time.h"

namespace {

bool is_blank(char16_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

bool all_digits(const KT_String& text) {
    if (text.empty()) return false;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        if (text.data(i) < u'0' || text.data(i) > u'9') return false;
    return true;
}

// Decimal digits only, at most `max`.
bool parse_number(const KT_String& text, std::uint64_t max, std::uint64_t& value) {
    if (!all_digits(text)) return false;
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        v = v * 10 + static_cast<std::uint64_t>(text.data(i) - u'0');
        // Testing after every digit keeps v at or below max before the next multiplication, so
        // with limits of at most 32 bits the 64-bit product cannot wrap. With max 59, "75" goes 7,
        // then 75, and fails; "007" is 7.
        if (v > max) return false;
    }
    value = v;
    return true;
}

// "h:m" or "h:m:s" as seconds after midnight.
bool parse_time(const KT_String& text, std::uint32_t& seconds) {
    std::uint64_t part[3] = {0, 0, 0};
    const std::uint64_t max[3] = {23, 59, 59};
    std::uint32_t n = 0;
    std::uint32_t start = 0;
    // Running i up to the length itself lets the end of the text close the last part as a colon
    // would. "7:05" gives the parts 7 and 5 and the result (7 * 60 + 5) * 60 + 0 = 25500; "7:"
    // fails on its empty second part.
    for (std::uint32_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text.data(i) != u':') continue;
        // The test of n comes first, since a fourth part would index past max and part.
        if (n == 3 || !parse_number(text.part(start, i), max[n], part[n])) return false;
        ++n;
        start = i + 1;
    }
    if (n < 2) return false;
    seconds = static_cast<std::uint32_t>((part[0] * 60 + part[1]) * 60 + part[2]);
    return true;
}

// The text before and after the first comma; false without one.
bool cut_comma(const KT_String& text, KT_String& before, KT_String& after) {
    std::uint32_t comma = 0;
    if (!text.contains(u',', 0, &comma)) return false;
    before = text.part(0, comma);
    after = text.part(comma + 1, text.length());
    return true;
}

// The end of the URI that starts at `from`: the text's end for a whole URI; else a closing quote
// when the URI stands inside quotes, a blank or a quote otherwise.
std::uint32_t uri_end(const KT_String& text, std::uint32_t from, bool quoted, bool whole) {
    if (whole) return text.length();
    std::uint32_t e = from;
    for (; e < text.length(); ++e) {
        const char16_t c = text.data(e);
        if (c == u'"' || (!quoted && is_blank(c))) break;
    }
    return e;
}

bool find_in(const KT_String& text, char16_t c, std::uint32_t from, std::uint32_t to,
             std::uint32_t& at) {
    for (std::uint32_t i = from; i < to; ++i) {
        if (text.data(i) == c) {
            at = i;
            return true;
        }
    }
    return false;
}

bool find_last_in(const KT_String& text, char16_t c, std::uint32_t from, std::uint32_t to,
                  std::uint32_t& at) {
    // i stands one past the character tested, so the unsigned counter does not wrap when from is
    // 0.
    for (std::uint32_t i = to; i > from; --i) {
        if (text.data(i - 1) == c) {
            at = i - 1;
            return true;
        }
    }
    return false;
}

// "/" and a name of letters, digits and "_", optionally followed by "=" and a value. Other words
// that begin with "/" (local paths such as "/srv/logs/") are arguments.
bool is_switch(const KT_String& word) {
    if (word.data(0) != u'/' || word.length() < 2) return false;
    for (std::uint32_t i = 1; i < word.length(); ++i) {
        const char16_t c = word.data(i);
        // The name needs at least one character, so "/=x" is no switch. What follows the "=" is
        // not looked at, which lets "/RESULT=/tmp/a" pass although its value holds slashes.
        if (c == u'=') return i > 1;
        const bool name_char = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                               (c >= u'0' && c <= u'9') || c == u'_';
        if (!name_char) return false;
    }
    return true;
}

}  // namespace

bool KT_CmdLine::split(const KT_String& line, KT_CmdWords& words, bool* balanced) {
    bool quoted = false;
    std::uint32_t start = 0;
    const std::uint32_t n = line.length();
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = line.data(i);
        if (c == u'"') quoted = !quoted;
        if (quoted || !is_blank(c)) continue;
        // Of several blanks in a row, the second and later ones find i equal to start and add no
        // word. Quotes may open in mid-word: /RESULT="a b" stays one word.
        if (i > start && !words.append(line.part(start, i))) return false;
        start = i + 1;
    }
    if (n > start && !words.append(line.part(start, n))) return false;
    if (balanced) *balanced = !quoted;
    return true;
}

bool KT_CmdLine::write_words(const KT_CmdWords& words, KT_Stream& stream) {
    for (unsigned i = 0; i < words.entries(); ++i)
        if (!words.at(i).write_bin(stream)) return false;
    return true;
}

bool KT_CmdLine::read_words(KT_Stream& stream, KT_CmdWords& words) {
    while (!stream.empty()) {
        KT_String word;
        if (!word.read_bin(stream) || !words.append(word)) return false;
    }
    return true;
}

bool KT_CmdLine::separate(const KT_CmdWords& raw, KT_CmdWords& words, KT_CmdWords& switches) {
    bool switch_phase = true;
    for (unsigned i = 0; i < raw.entries(); ++i) {
        const KT_String word = raw.at(i).trim().trim(3, u"\"");
        // The first word is the verb even when it begins with "/", because switches count only
        // once words holds an entry. The first later word that is no switch ends the phase for
        // good.
        if (switch_phase && words.entries() > 0) {
            if (is_switch(word)) {
                const KT_String name = word.part(1, word.length());
                if (name.compare(KT_String(u"NOREST"), false) != 0 && !switches.append(name))
                    return false;
                continue;
            }
            switch_phase = false;
        }
        if (!words.append(word)) return false;
    }
    return true;
}

KT_String KT_CmdLine::check(const KT_String& line) {
    KT_String why;
    if (line.length() > kMaxLine) {
        why.format(u"The command line is longer than %u characters.", kMaxLine);
        return why;
    }
    for (std::uint32_t i = 0; i < line.length(); ++i) {
        const char16_t c = line.data(i);
        if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') {
            why.format(u"The command line holds the control character %u at column %u.",
                       static_cast<unsigned>(c), i + 1);
            return why;
        }
    }
    KT_CmdWords words;
    bool balanced = true;
    if (split(line, words, &balanced) && !balanced)
        why = u"The command line has a quote that is never closed.";
    return why;
}

bool KT_CmdLine::pop_param(KT_CmdWords& switches, const KT_String& name, KT_String* value) {
    for (unsigned i = 0; i < switches.entries(); ++i) {
        const KT_String& sw = switches.at(i);
        KT_String key = sw;
        KT_String val;
        std::uint32_t eq = 0;
        if (value && sw.contains(u'=', 0, &eq)) {
            val = sw.part(eq + 1, sw.length()).trim();
            // Only a value that is not empty shortens the key: "RESULT=a" is compared as "RESULT",
            // while "RESULT=" keeps its sign and does not match that name.
            if (!val.empty()) key = sw.part(0, eq);
        }
        if (key.compare(name, false) != 0) continue;
        if (value) *value = val;
        KT_Stat st(switches.remove_at(i), KT_STAT_AT);
        return true;
    }
    return false;
}

bool KT_CmdLine::parse_timing(const KT_String& value, KT_CmdTiming& timing) {
    const KT_String v = value.upper();
    // All changes go to a copy that starts from the caller's schedule. A failure leaves timing as
    // it was, and a bare time replaces only tm_def.
    KT_CmdTiming t = timing;
    KT_String time = v;
    const KT_String daily(u"DAILY:"), weekly(u"WEEKLY:"), monthly(u"MONTHLY:");
    if (v.begins_with(daily, true)) {
        t.mirror_tm = 2;
        time = v.part(daily.length(), v.length());
    } else if (v.begins_with(weekly, true)) {
        KT_String day;
        if (!cut_comma(v.part(weekly.length(), v.length()), day, time)) return false;
        const unsigned wd = KT_Time::std_weekday(day);
        if (wd < 1 || wd > 7) return false;
        t.mirror_tm = 3;
        // std_weekday counts from 1 and dayspec from 0, so a result of 2 is stored as 1.
        t.dayspec = static_cast<std::uint16_t>(wd - 1);
    } else if (v.begins_with(monthly, true)) {
        KT_String day;
        std::uint64_t n = 0;
        if (!cut_comma(v.part(monthly.length(), v.length()), day, time)) return false;
        // The limit is the same for all months: 31 passes, 0 and 32 fail. "MONTHLY:15,6:30" stores
        // 15, and parse_time turns "6:30" into 23400.
        if (!parse_number(day, 31, n) || n < 1) return false;
        t.mirror_tm = 4;
        t.dayspec = static_cast<std::uint16_t>(n);
    }
    if (!parse_time(time, t.tm_def)) return false;
    timing = t;
    return true;
}

bool KT_CmdLine::parse_label(const KT_String& text, std::uint32_t& label) {
    std::uint64_t v = 0;
    if (!parse_number(text, 0xFFFFFFFFu, v)) return false;
    label = static_cast<std::uint32_t>(v);
    return true;
}

KT_String KT_CmdLine::redact(const KT_String& text) {
    return redact(text, false);
}

KT_String KT_CmdLine::redact_uri(const KT_String& uri) {
    return redact(uri, true);
}

KT_String KT_CmdLine::redact(const KT_String& text, bool whole) {
    KT_String out;
    std::uint32_t copied = 0;
    std::uint32_t scheme = 0;
    std::uint32_t from = 0;
    bool quoted = false;
    std::uint32_t counted = 0;
    while (text.contains(KT_String(u"://"), from, &scheme, true)) {
        // counted carries on from the previous URI, so each quote before the current "://" flips
        // the state exactly once.
        for (; counted < scheme; ++counted)
            if (text.data(counted) == u'"') quoted = !quoted;
        const std::uint32_t s = scheme + 3;
        const std::uint32_t e = uri_end(text, s, quoted, whole);
        // Resuming at least behind the "://" makes every pass advance, even for a URI with nothing
        // after it.
        from = e > s ? e : s;
        // The user information ends at the last "@" before the first "/" that follows an "@",
        // so a password holding "/" or "@" is hidden whole.
        std::uint32_t first_at = 0, slash = 0, at = 0, colon = 0;
        if (!find_in(text, u'@', s, e, first_at)) continue;
        if (!find_in(text, u'/', first_at, e, slash)) slash = e;
        if (!find_last_in(text, u'@', s, slash, at)) continue;
        if (!find_in(text, u':', s, at, colon) || colon + 1 == at) continue;
        out += text.part(copied, colon + 1);
        out += u"***";
        copied = at;
    }
    // copied is 0 only when nothing was hidden, since an "@" found above lies behind a "://".
    if (copied == 0) return text;
    out += text.part(copied, text.length());
    return out;
}
