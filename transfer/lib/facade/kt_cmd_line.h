// KT_CmdLine: the text rules of the command language, without a processor: splitting a line into
// words, separating the verb, its switches and its arguments, taking one switch, reading the
// mirror schedule of TIMING and a request label, hiding the passwords of URIs before a line or a
// message is shown, and the checks a line must pass before it runs.
//
// A line is a verb, optional switches ("/NAME" or "/NAME=value") and the arguments. Blanks
// separate words outside double quotes; a quoted word loses its outer quotes and keeps its blanks.
// Switches stand between the verb and the first argument only: a word beginning with "/" after an
// argument is an argument. A switch's name is made of letters, digits and "_", so a local path
// ("/srv/logs/", "/tmp/a b.txt") is an argument wherever it stands.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

using KT_CmdWords = KTTL::KT_ListVal<KT_String>;

// The mirror schedule of a TIMING value.
struct KT_CmdTiming {
    std::uint8_t mirror_tm = 0;  // 2 daily, 3 weekly, 4 monthly; unchanged for a bare time
    std::uint16_t dayspec = 0;   // weekday (0 = Sunday) or day of the month
    std::uint32_t tm_def = 0;    // seconds after midnight
};

class KT_API KT_CmdLine {
public:
    // The longest line that runs; a longer one is refused as a whole.
    static constexpr std::uint32_t kMaxLine = 32768;

    // Cuts a line into its words (quotes kept, empty words dropped), in order. `balanced` (when
    // given) tells whether every opening quote was closed.
    static bool split(const KT_String& line, KT_CmdWords& words, bool* balanced = nullptr);
    // The words of a line as a stream of their binary forms, and back. False when the stream
    // holds a damaged word (nothing of it is then trusted).
    [[nodiscard]] static bool write_words(const KT_CmdWords& words, KT_Stream& stream);
    [[nodiscard]] static bool read_words(KT_Stream& stream, KT_CmdWords& words);
    // Sorts the words of a line: the first is the verb, the switches right after it are taken
    // without their "/" (NOREST is dropped), the rest are arguments. Each word is
    // trimmed of blanks and then of its outer quotes first.
    [[nodiscard]] static bool separate(const KT_CmdWords& raw, KT_CmdWords& words,
                                       KT_CmdWords& switches);

    // Why a line must not run (empty when it may): a character below U+0020 other than a tab, CR
    // or LF, more than kMaxLine characters, or a quote that is never closed.
    static KT_String check(const KT_String& line);

    // Takes the first switch named `name` (letter case ignored) out of the list; true when one
    // was there. With `value`, "NAME=text" matches too and gives its trimmed text, and a bare
    // "NAME" gives an empty text ("NAME=" with nothing after it does not match); without `value`
    // only the bare name matches. A switch given twice is taken once.
    static bool pop_param(KT_CmdWords& switches, const KT_String& name, KT_String* value);

    // A TIMING value: "DAILY:time", "WEEKLY:day,time" (a three-letter weekday name),
    // "MONTHLY:n,time" (1 to 31) or a bare time, prefixes in any letter case; the time is
    // "h:m" or "h:m:s" in decimal digits with h below 24 and m and s below 60. False for anything
    // else; `timing` is then unchanged.
    static bool parse_timing(const KT_String& value, KT_CmdTiming& timing);

    // A request label: decimal digits only, at most the largest 32-bit number.
    static bool parse_label(const KT_String& text, std::uint32_t& label);

    // The text with the password of every URI in it replaced by "***" (the part between the
    // first ":" of the user information and its "@"); the rest as it stands. A URI ends at a
    // blank, or inside quotes at the closing quote.
    static KT_String redact(const KT_String& text);
    // The same for a text that is one URI as a whole (blanks included).
    static KT_String redact_uri(const KT_String& uri);

private:
    static KT_String redact(const KT_String& text, bool whole);
};
