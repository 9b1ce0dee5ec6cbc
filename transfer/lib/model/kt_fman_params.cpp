/*
 * Holds the default path and the copying of file-manager parameter records, and manages the HTTP
 * record's list of documents. The documents live in a sorted list, and an index maps the place
 * each one names to its text. Adding and deleting look up the place first and then change list and
 * index together. The index depends on the separator and case rule of the path options, so it is
 * rebuilt before a change if these differ from the ones it was built with.
 */
#include "model/kt_fman_params.h"

#include <algorithm>

#include "core/kt_path.h"
#include "core/kt_stat.h"

KT_FileManParams::~KT_FileManParams() = default;

void KT_FileManParams::set_ldata(const KT_LoginData&, bool) {}

// With normalise set, a path that is not in directory form loses its last name: under "/" rules
// "/pub/a.txt" leaves the folder pub. If splitting, removing or building fails, the trimmed text
// is stored as it is.
void KT_FileManParams::set_path_def(const KT_String& path, bool normalise) {
    KT_String text = path.trim();
    const KT_PathMan& rules = opts().man_path();
    if (normalise && !text.empty() && !rules.is_dir(text)) {
        KT_PathDef parts;
        KT_String built;
        if (rules.split_path(text, parts) && parts.remove_last() &&
            rules.build_path(built, parts, false, 0)) {
            // A path of one name that named a file leaves the root of an absolute path.
            text = built.empty() && rules.is_abs(text) ? KT_String(rules.dir_sep()) : built;
        }
    }
    path_def_ = text;
}

// A plain copy; the previous record is ignored, as in the FTP and SFTP versions.
std::unique_ptr<KT_FileManParams> KT_FileManParamsStd::clone(const KT_FileManParams*) const {
    return std::make_unique<KT_FileManParamsStd>(*this);
}

std::unique_ptr<KT_FileManParams> KT_FileManParamsFtp::clone(const KT_FileManParams*) const {
    return std::make_unique<KT_FileManParamsFtp>(*this);
}

std::unique_ptr<KT_FileManParams> KT_FileManParamsSftp::clone(const KT_FileManParams*) const {
    return std::make_unique<KT_FileManParamsSftp>(*this);
}

std::unique_ptr<KT_FileManParams> KT_FileManParamsHttp::clone(const KT_FileManParams* prev) const {
    auto copy = std::make_unique<KT_FileManParamsHttp>(*this);
    // The type is checked before the cast, and a list the copy already has is kept.
    if (prev && prev->type() == KT_FILE_MAN_HTTP && copy->docs_.empty())
        copy->docs_ = static_cast<const KT_FileManParamsHttp*>(prev)->docs_;
    // The list may just have come from prev, while the copied index still describes this record's
    // own.
    copy->index_docs();
    return copy;
}

// ---- HTTP documents -----------------------------------------------------------------------------

KT_HTTP_DOC_TYPE KT_FileManParamsHttp::doc_type(const KT_String& text, bool& dir,
                                                KT_String& base) const {
    const KT_PathMan& rules = opts_.man_path();
    base = text;
    dir = true;
    if (rules.is_dir_nwd(text, &base)) return KT_HTTP_DOC_DIR_SELF;
    if (rules.is_dir_undef(text, &base)) return KT_HTTP_DOC_DIR_ALL;
    // Set again because both tests above were given base to write to.
    base = text;
    if (rules.is_dir_std(text)) return KT_HTTP_DOC_DIR;
    dir = false;
    return KT_HTTP_DOC_FILE;
}

KT_String KT_FileManParamsHttp::doc_key(const KT_String& text, bool& dir) const {
    KT_String base;
    doc_type(text, dir, base);
    return dir ? base : text;
}

// A file form gets the directory ending, so "/pub" and "/pub/" share one place and add_doc can
// replace one by the other.
KT_String KT_FileManParamsHttp::doc_place(const KT_String& text) const {
    bool dir = false;
    const KT_String key = doc_key(text, dir);
    return dir ? key : opts_.man_path().compl_dir(key);
}

bool KT_FileManParamsHttp::index_fresh() const {
    const KT_PathMan& rules = opts_.man_path();
    return index_sep_ == rules.dir_sep() && doc_index_.key_comp().case_sens == rules.case_sens();
}

void KT_FileManParamsHttp::index_docs() {
    const KT_PathMan& rules = opts_.man_path();
    // The map is replaced as a whole, since the case rule sits in its comparator and fixes the
    // order of the entries.
    doc_index_ = decltype(doc_index_)(DocLess{rules.case_sens()});
    index_sep_ = rules.dir_sep();
    for (const KT_String& doc : docs_) doc_index_.emplace(doc_place(doc), doc);
}

// Several entries can share a place, so the exact text picks the one to remove.
void KT_FileManParamsHttp::index_erase(const KT_String& doc) {
    const auto [first, last] = doc_index_.equal_range(doc_place(doc));
    for (auto it = first; it != last; ++it)
        if (it->second == doc) {
            doc_index_.erase(it);
            return;
        }
}

// Leaves index unset when nothing matches. Being const, it cannot rebuild a stale index and
// searches the list instead.
KT_HTTP_DOC_TYPE KT_FileManParamsHttp::doc_type(const KT_String& path, std::size_t& index) const {
    const KT_PathMan& rules = opts_.man_path();
    bool path_dir = false;
    const KT_String key = doc_key(path, path_dir);
    std::size_t first = docs_.size();
    if (index_fresh()) {
        // The first document of the list among those of the same place (the list is sorted).
        const auto [lo, hi] = doc_index_.equal_range(doc_place(path));
        for (auto it = lo; it != hi; ++it) {
            // Turns the indexed text into a position by binary search, which needs docs_ to be
            // sorted.
            const auto at = std::lower_bound(docs_.begin(), docs_.end(), it->second);
            if (at != docs_.end() && *at == it->second)
                first = std::min(first, static_cast<std::size_t>(at - docs_.begin()));
        }
    } else {
        // The rules changed since the index was built: the list is searched.
        for (std::size_t i = 0; i < docs_.size() && first == docs_.size(); ++i) {
            bool doc_dir = false;
            KT_String doc = doc_key(docs_[i], doc_dir);
            // A fresh copy for each document, as the next step may complete it.
            KT_String mine = key;
            // A directory form names the same place as the path without its trailing separator.
            if (doc_dir && !path_dir) mine = rules.compl_dir(mine);
            if (path_dir && !doc_dir) doc = rules.compl_dir(doc);
            if (mine.compare(doc, rules.case_sens()) == 0) first = i;
        }
    }
    if (first == docs_.size()) return KT_HTTP_DOC_NONE;
    index = first;
    bool dir = false;
    KT_String base;
    return doc_type(docs_[first], dir, base);
}

bool KT_FileManParamsHttp::add_doc(const KT_String& text, bool& added) {
    added = false;
    const KT_String doc = text.trim();
    if (doc.empty()) return true;
    if (!index_fresh()) index_docs();
    std::size_t index = 0;
    const KT_HTTP_DOC_TYPE found = doc_type(doc, index);
    bool dir = false;
    KT_String base;
    const KT_HTTP_DOC_TYPE mine = doc_type(doc, dir, base);
    // Same place and same form: the existing entry stays. Another form, such as "/pub" after
    // "/pub/", replaces it.
    if (found == mine) return true;
    if (found != KT_HTTP_DOC_NONE) {
        // Has to come before the erase from docs_, because the argument refers to an element of
        // that list.
        index_erase(docs_[index]);
        docs_.erase(docs_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Inserting at the sorted position keeps the binary search in doc_type valid.
    docs_.insert(std::upper_bound(docs_.begin(), docs_.end(), doc), doc);
    doc_index_.emplace(doc_place(doc), doc);
    added = true;
    return true;
}

// Matches the place, not the form, so deleting "/pub" also removes a stored "/pub/".
bool KT_FileManParamsHttp::del_doc(const KT_String& text, bool& removed) {
    removed = false;
    const KT_String doc = text.trim();
    if (!index_fresh()) index_docs();
    std::size_t index = 0;
    if (doc.empty() || doc_type(doc, index) == KT_HTTP_DOC_NONE) return true;
    index_erase(docs_[index]);
    docs_.erase(docs_.begin() + static_cast<std::ptrdiff_t>(index));
    removed = true;
    return true;
}

bool KT_FileManParamsHttp::set_docs(const KT_String& text) {
    docs_.clear();
    // Empties the index along with the list; otherwise add_doc would look up places of the old
    // documents.
    index_docs();
    std::u16string_view rest = text.view();
    while (!rest.empty()) {
        // The last line needs no line break. Blank lines and repeats are dropped by add_doc, so
        // "a", "", "a" gives one document.
        const std::size_t end = rest.find(u"\r\n");
        const std::u16string_view line = rest.substr(0, end);
        bool added = false;
        if (!add_doc(KT_String(line), added)) return false;
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 2);
    }
    return true;
}

// Returns the documents in sorted order, not in the order of entry, in the form set_docs reads.
KT_String KT_FileManParamsHttp::docs() const {
    KT_String out;
    for (std::size_t i = 0; i < docs_.size(); ++i) {
        if (i) out += u"\r\n";
        out += docs_[i];
    }
    return out;
}
