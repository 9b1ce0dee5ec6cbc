/*
 * Collects the nodes of a listing and answers lookups by name or mask. matches() only gives the
 * verdict on a name; append() does not filter, so a caller must ask first. Lookups scan in the
 * order of insertion and return the first hit, as a pointer the store still owns and clear()
 * invalidates.
 */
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

const KT_FileTreeNode* KT_FileListStore::find(const KT_String& name) const {
    for (const auto& node : nodes_) {
        if (node->data().name().compare(name, case_sensitive_) == 0) return node.get();
    }
    return nullptr;
}

const KT_FileTreeNode* KT_FileListStore::find(const KT_FileData& entry) const {
    for (const auto& node : nodes_) {
        const KT_FileData& stored = node->data();
        // The kind must agree too, so a file never stands in for a folder of the same name.
        if (stored.is_dir() == entry.is_dir() &&
            stored.name().compare(entry.name(), case_sensitive_) == 0)
            return node.get();
    }
    return nullptr;
}

const KT_FileTreeNode* KT_FileListStore::find_mask(const KT_String& mask) const {
    for (const auto& node : nodes_) {
        if (KT_FileFind::mask_matches(mask, node->data().name(), case_sensitive_))
            return node.get();
    }
    return nullptr;
}

// With masks "*.log" and "*.txt" and the single node "a.log", the result is "*.txt"; it is empty
// when each mask found something.
KT_String KT_FileListStore::missing() const {
    KT_String text;
    for (const KT_String& mask : masks_) {
        if (find_mask(mask)) continue;
        if (!text.empty()) text += u", ";
        text += mask;
    }
    return text;
}
