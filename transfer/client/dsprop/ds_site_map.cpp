/*
 * Converts between the stored text form of a site-map entry and a row with path and kind, and
 * keeps a list that takes no form twice. RowOf decodes a form, and FormOf encodes a row through
 * EncodeSiteMapLocation. Rows do not hold their stored form, so Find and Joined compute it anew
 * from the rows. Add does not call CheckSiteMapForm, so a form has to be checked before it is
 * added.
 */
#include "transfer/client/dsprop/ds_site_map.h"

#include <array>

#include "core/kt_string.h"

namespace tarvex {
namespace site_map {

struct KindRow {
    SiteMapKind kind;
    const char16_t* text;
    const char16_t* entry;
};

// "Directroy" is the list's established spelling; saved lists of rows compare by this text.
constexpr std::array<KindRow, 4> kKinds{{
    {.kind = SiteMapKind::DirDav,
     .text = u"Directory (WebDAV)",
     .entry = u"Directory (WebDAV-compliant)"},
    {.kind = SiteMapKind::DirHttp,
     .text = u"Directory (HTTP)",
     .entry = u"Directory (standard HTTP)"},
    {.kind = SiteMapKind::DirUnknown,
     .text = u"Directroy (Unknown)",
     .entry = u"Directory (unknown type)"},
    {.kind = SiteMapKind::File, .text = u"File", .entry = u"File"},
}};

const KindRow* RowOfKind(SiteMapKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

// Removes trailing separators unless nothing would be left.
KT_String WithoutTrailingSeparators(const KT_String& text, char16_t sep) {
    // Stopping at one character keeps the root: "/docs//" becomes "/docs", while "/" stays "/".
    std::uint32_t end = text.length();
    while (end > 1 && text.data(end - 1) == sep) --end;
    return text.part(0, end);
}

}  // namespace site_map

std::u16string_view SiteMapKindText(SiteMapKind kind) {
    const site_map::KindRow* row = site_map::RowOfKind(kind);
    return row ? std::u16string_view(row->text) : std::u16string_view();
}

std::u16string_view SiteMapKindEntry(SiteMapKind kind) {
    const site_map::KindRow* row = site_map::RowOfKind(kind);
    return row ? std::u16string_view(row->entry) : std::u16string_view();
}

SiteMapKind SiteMapKindOfText(std::u16string_view text) {
    for (const site_map::KindRow& row : site_map::kKinds) {
        if (text == row.text) return row.kind;
    }
    return SiteMapKind::Other;
}

std::u16string EncodeSiteMapLocation(const KT_PathMan& syntax, std::u16string_view location,
                                     SiteMapKind kind) {
    KT_String path = KT_String(location).trim();
    KT_String base;
    if (syntax.is_dir_nwd(path, &base) || syntax.is_dir_undef(path, &base)) path = base;
    const KT_String sep(syntax.dir_sep());
    switch (kind) {
        case SiteMapKind::DirDav:
            if (!syntax.is_dir(path)) path += sep;
            break;
        case SiteMapKind::DirHttp:
            if (!syntax.is_dir(path)) path += sep;
            path += u".";
            break;
        case SiteMapKind::DirUnknown:
            if (!syntax.is_dir(path)) path += sep;
            path += u"*";
            break;
        case SiteMapKind::File:
            if (syntax.is_dir(path))
                path = site_map::WithoutTrailingSeparators(path, syntax.dir_sep());
            break;
        case SiteMapKind::Other:
            break;
    }
    return std::u16string(path.view());
}

const char16_t* CheckSiteMapForm(std::u16string_view form) {
    if (form.empty() || form.front() != u'/') return kMsgInvalidDocument;
    for (const char16_t c : form) {
        // The space itself is accepted; CR and LF lie below it and would split one form into two
        // lines of the joined text.
        if (c < u' ' || c == 0x7F) return kMsgInvalidDocument;
    }
    return nullptr;
}

SiteMapRow SiteMapList::RowOf(std::u16string_view stored) const {
    const KT_String text(stored);
    KT_String base;
    if (syntax_.is_dir_nwd(text, &base))
        return SiteMapRow{.path = std::u16string(base.view()), .kind = SiteMapKind::DirHttp};
    if (syntax_.is_dir_undef(text, &base))
        return SiteMapRow{.path = std::u16string(base.view()), .kind = SiteMapKind::DirUnknown};
    return SiteMapRow{.path = std::u16string(stored),
                      .kind = syntax_.is_file(text) ? SiteMapKind::File : SiteMapKind::DirDav};
}

std::u16string SiteMapList::FormOf(const SiteMapRow& row) const {
    return EncodeSiteMapLocation(syntax_, row.path, row.kind);
}

std::optional<std::size_t> SiteMapList::Add(std::u16string_view stored) {
    if (Find(stored)) return std::nullopt;
    rows_.push_back(RowOf(stored));
    return rows_.size() - 1;
}

std::optional<std::size_t> SiteMapList::Find(std::u16string_view stored) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (FormOf(rows_[i]) == stored) return i;
    }
    return std::nullopt;
}

std::size_t SiteMapList::Update(std::size_t index, std::u16string_view stored) {
    if (index >= rows_.size()) return index;
    // The row is taken out before Add looks for duplicates, so that saving a row with its own
    // unchanged form is not refused. Add appends, so an updated row moves to the end: with rows A,
    // B, C, updating index 0 to D gives B, C, D and returns 2. If another row already has the
    // form, the old row goes back to its index.
    const SiteMapRow old = rows_[index];
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    if (const std::optional<std::size_t> added = Add(stored)) return *added;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), old);
    return index;
}

void SiteMapList::Remove(std::size_t index) {
    if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::u16string SiteMapList::Joined() const {
    std::u16string out;
    for (const SiteMapRow& row : rows_) {
        const std::u16string form = FormOf(row);
        // Empty forms are skipped before the separator is written, so `out` stays empty until the
        // first form and no blank line arises.
        if (form.empty()) continue;
        if (!out.empty()) out += u"\r\n";
        out += form;
    }
    return out;
}

}  // namespace tarvex
