/*
 * Decides whether a file name passes the store's wildcard masks, and takes tree nodes into its
 * list.
 */
#include "datasources/kt_file_list_store.h"

#include <cwctype>
#include <new>

namespace {

char16_t fold(char16_t c, bool case_sensitive) {
    return case_sensitive ? c : static_cast<char16_t>(std::towlower(c));
}

// Iterative wildcard match with one back-tracking point (the last '*').
bool wild(std::u16string_view mask, std::u16string_view name, bool cs) {
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t mark = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || fold(mask[m], cs) == fold(name[n], cs))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            // Lets the last star take one more character and tries the rest of the mask again.
            // With *abc on ababc the third character fails; the match resumes at n = 1, then at 2,
            // where it succeeds.
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

}  // namespace

bool KT_FileListStore::matches(const KT_String& name) const {
    // An empty name is refused first, even when there are no masks to fail.
    if (name.empty()) return false;
    if (masks_.empty()) return true;
    for (const KT_String& mask : masks_) {
        if (wild(mask.view(), name.view(), case_sensitive_)) return true;
    }
    return false;
}

bool KT_FileListStore::append(std::unique_ptr<KT_FileTreeNode> node) {
    try {
        nodes_.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        // The parameter still owns a node that was not stored, so it is freed on return.
        return false;
    }
    return true;
}
