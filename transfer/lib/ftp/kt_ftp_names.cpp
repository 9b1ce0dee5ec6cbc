/*
 * Builds the bytes of a command line, sending names that a listing gave in 8-bit text back with
 * the bytes they came in. note() fills a set and line_bytes() looks names up in it, so a name must
 * be noted before a command that uses it is encoded. Both hold the lock while they touch the set,
 * since several connections share it.
 */
#include "ftp/kt_ftp_names.h"

#include "core/kt_utf8.h"

namespace {

// The retry starts again at the first unit, so it counts on a failed kt_utf8_encode leaving out as
// it was.
void add_utf8(std::u16string_view text, std::string& out) {
    if (kt_utf8_encode(text, out)) return;
    // A lone surrogate: the rest goes unit by unit.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (!kt_utf8_encode(text.substr(i, pair ? 2 : 1), out)) out += '?';
        if (pair) ++i;
    }
}

void add_8bit(std::u16string_view text, std::string& out) {
    // The cast loses nothing, because note() admits only names whose units are at most 0xFF.
    for (char16_t c : text) out += static_cast<char>(c);
}

}  // namespace

void KT_FtpNames::note(const KT_String& name) {
    const std::u16string_view v = name.view();
    if (v.empty()) return;
    for (char16_t c : v)
        if (c > 0xFF) return;
    std::lock_guard guard(lock_);
    if (names_.size() < kMaxNames) names_.emplace(v);
}

bool KT_FtpNames::eight_bit(std::u16string_view name) const {
    return !name.empty() && names_.count(std::u16string(name)) != 0;
}

std::string KT_FtpNames::line_bytes(const KT_String& line) const {
    const std::u16string_view v = line.view();
    std::string out;
    out.reserve(v.size() + v.size() / 4);
    std::lock_guard guard(lock_);
    if (names_.empty()) {
        add_utf8(v, out);
        return out;
    }
    // Each part between slashes: a name listed in 8-bit text goes as its bytes; in the first
    // part, also after a blank (behind the command's word and SITE's arguments).
    std::size_t from = 0;
    while (from <= v.size()) {
        std::size_t to = v.find(u'/', from);
        if (to == std::u16string_view::npos) to = v.size();
        const std::u16string_view part = v.substr(from, to - from);
        std::size_t name_at = eight_bit(part) ? 0 : std::u16string_view::npos;
        for (std::size_t b = from == 0 ? part.find(u' ') : std::u16string_view::npos;
             name_at == std::u16string_view::npos && b != std::u16string_view::npos;
             b = part.find(u' ', b + 1)) {
            // Blanks are tried from the left, so the longest listed tail wins: for "RNFR a b", "a
            // b" is tested before "b".
            if (eight_bit(part.substr(b + 1))) name_at = b + 1;
        }
        if (name_at == std::u16string_view::npos) {
            add_utf8(part, out);
        } else {
            add_utf8(part.substr(0, name_at), out);
            add_8bit(part.substr(name_at), out);
        }
        if (to < v.size()) out += '/';
        from = to + 1;
    }
    return out;
}
