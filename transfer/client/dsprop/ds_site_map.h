// The site map of an HTTP data source: the server paths registered for it, each a row with a
// path and a kind. A row's stored form encodes its kind in the path: "p/" a WebDAV directory,
// "p/." a plain HTTP directory, "p/*" a directory of unknown type, "p" a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_path.h"

namespace tarvex {

inline constexpr char16_t kMsgInvalidDocument[] =
    u"Invalid HTTP document/directory specified. (valid paths begin with a '/')";

enum class SiteMapKind { DirDav = 0, DirHttp = 1, DirUnknown = 2, File = 3, Other = 4 };

// The kind's text in the list ("Directory (WebDAV)", ...) and its entry in the kind chooser
// ("Directory (WebDAV-compliant)", ...; empty for Other, which has none).
[[nodiscard]] std::u16string_view SiteMapKindText(SiteMapKind kind);
[[nodiscard]] std::u16string_view SiteMapKindEntry(SiteMapKind kind);
// The kind of a list text; Other for any text that is no kind's.
[[nodiscard]] SiteMapKind SiteMapKindOfText(std::u16string_view text);

// The stored form of a typed location with the chosen kind (blanks trimmed; a "." or "*" form
// taken back to its directory first).
[[nodiscard]] std::u16string EncodeSiteMapLocation(const KT_PathMan& syntax,
                                                   std::u16string_view location, SiteMapKind kind);

// The check of a stored form before it is added: nullptr when it may be added, else the
// message. A form not beginning with "/", or holding a control character (the list is stored
// one form per line), is refused.
[[nodiscard]] const char16_t* CheckSiteMapForm(std::u16string_view form);

struct SiteMapRow {
    std::u16string path;  // as shown
    SiteMapKind kind = SiteMapKind::File;
};

// The rows of the site-map list, in their order.
class SiteMapList {
public:
    explicit SiteMapList(const KT_PathMan& syntax) : syntax_(syntax) {}

    // The row that shows a stored form: "." and "*" forms without their last character as
    // plain-HTTP and unknown directories, any other path as it is, a file when the syntax says
    // so, else a WebDAV directory.
    [[nodiscard]] SiteMapRow RowOf(std::u16string_view stored) const;
    // The stored form of a row.
    [[nodiscard]] std::u16string FormOf(const SiteMapRow& row) const;

    // Appends the row of a stored form unless a row already has that form; its index, or
    // nullopt when nothing was added.
    std::optional<std::size_t> Add(std::u16string_view stored);
    // The first row whose form equals the stored one.
    [[nodiscard]] std::optional<std::size_t> Find(std::u16string_view stored) const;
    // Replaces the row at `index` by the stored form; when the form is already listed, the row
    // stays as it was. The index of the row that results.
    std::size_t Update(std::size_t index, std::u16string_view stored);
    void Remove(std::size_t index);
    void Clear() { rows_.clear(); }

    // The non-empty forms joined with CR LF, as the data source stores its documents.
    [[nodiscard]] std::u16string Joined() const;

    [[nodiscard]] const std::vector<SiteMapRow>& rows() const { return rows_; }

private:
    KT_PathMan syntax_;
    std::vector<SiteMapRow> rows_;
};

}  // namespace tarvex
