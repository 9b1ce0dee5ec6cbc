// The analyser's one rule for turning bytes into text and text back into bytes.
//
// Text inside the analyser is std::string holding UTF-8. Bytes come from outside (log lines the
// engine hands back as BSTRs, registry and INI values, file names, XML written by hand) and are
// not always UTF-8. The rule, used everywhere so that a value taken from a report still matches
// the log it came from and every XML document we write is well formed:
//
//  * bytes -> text (BytesToText): bytes that are valid UTF-8 are taken as they are; otherwise
//    every byte is read as Latin-1 (U+0000-U+00FF). Never fails, never loses a byte's identity:
//    TextToLatin1(BytesToText(b)) == b for any non-UTF-8 b.
//  * text -> engine bytes (TextToEngineBytes): UTF-8, unchanged.
//  * filter patterns additionally go out in Latin-1 (TextToLatin1) when every non-ASCII
//    character lies in U+0080-U+00FF, so a log written in either encoding still matches
//    (LatinVariantOfPattern gives the second pattern only when it differs).
//  * text -> XML (XmlSafeText): valid UTF-8 with the characters XML 1.0 forbids dropped
//    (C0 controls other than tab, LF and CR; U+FFFE, U+FFFF).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace TextCodec {

[[nodiscard]] bool IsValidUtf8(std::string_view bytes);

// Bytes as text: UTF-8 when valid, otherwise Latin-1 (see above).
[[nodiscard]] std::string BytesToText(std::string_view bytes);

// Every byte as the Latin-1 character of that code, encoded in UTF-8.
[[nodiscard]] std::string Latin1ToText(std::string_view bytes);

// Text for the engine and every other 8-bit consumer: the UTF-8 bytes. Text that is not valid
// UTF-8 (it should never be) is first repaired with BytesToText.
[[nodiscard]] std::string TextToEngineBytes(std::string_view text);

// The text in Latin-1, or nullopt when a character lies above U+00FF.
[[nodiscard]] std::optional<std::string> TextToLatin1(std::string_view text);

// The Latin-1 form of a filter pattern when it exists and differs from the UTF-8 form (the
// pattern has non-ASCII characters, all of them in U+0080-U+00FF); nullopt otherwise.
[[nodiscard]] std::optional<std::string> LatinVariantOfPattern(std::string_view text);

// Text that can stand in an XML 1.0 document (see above).
[[nodiscard]] std::string XmlSafeText(std::string_view text);

// UTF-8 text as code points and back (invalid text is first repaired with BytesToText), for the
// few rules that count characters rather than bytes.
[[nodiscard]] std::u32string ToCodePoints(std::string_view text);
[[nodiscard]] std::string FromCodePoints(std::u32string_view code_points);

// Lower and upper case of the ASCII letters only, leaving every other byte alone (the analyser's
// case folding for names, keys and host names).
[[nodiscard]] std::string AsciiLower(std::string_view text);
[[nodiscard]] std::string AsciiUpper(std::string_view text);

// Leading and trailing blanks (spaces only, as the analyser's trimming does) removed.
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);
// Leading and trailing white space (blank, tab, CR, LF, VT, FF) removed.
[[nodiscard]] std::string_view TrimSpace(std::string_view text);

}  // namespace TextCodec
