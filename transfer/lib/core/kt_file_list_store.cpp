#include "core/kt_file_list_store.h"

#include <new>

#include "core/kt_file_find.h"

bool KT_FileListStore::matches(const KT_String& name) const {
    if (name.empty()) return false;
    if (masks_.empty()) return true;
    for (const KT_String& mask : masks_) {
        if (KT_FileFind::mask_matches(mask, name, case_sensitive_)) return true;
    }
    return false;
}

bool KT_FileListStore::append(std::unique_ptr<KT_FileTreeNode> node) {
    try {
        nodes_.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
