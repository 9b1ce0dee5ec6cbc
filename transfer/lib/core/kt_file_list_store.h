// KT_FileListStore: where a listing puts its nodes, filtered by name masks ("*.log", the local
// listing's mask rules, case as the store says). Without masks every non-empty name passes.
// A listing parser that meets a line it cannot read counts it here (`note_unparsed`), so a
// caller that would delete on the strength of the listing can tell a doubtful one.
#pragma once

#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"

class KT_API KT_FileListStore {
public:
    explicit KT_FileListStore(bool case_sensitive = true) : case_sensitive_(case_sensitive) {}

    void add_mask(const KT_String& mask) { masks_.push_back(mask); }
    bool matches(const KT_String& name) const;
    bool has_masks() const { return !masks_.empty(); }
    // Takes the node over; false when memory ran out (the node is then deleted).
    [[nodiscard]] bool append(std::unique_ptr<KT_FileTreeNode> node);
    const std::vector<std::unique_ptr<KT_FileTreeNode>>& nodes() const { return nodes_; }
    // The stored node of that name (under the store's case rule), or null.
    const KT_FileTreeNode* find(const KT_String& name) const;
    // The stored node of that name and kind (folder or not), or null.
    const KT_FileTreeNode* find(const KT_FileData& entry) const;
    // The first stored node whose name matches the mask, or null.
    const KT_FileTreeNode* find_mask(const KT_String& mask) const;
    // The masks that no stored node matches, joined with ", " (empty without masks).
    KT_String missing() const;
    void clear() {
        nodes_.clear();
        unparsed_ = 0;
    }
    void note_unparsed() { ++unparsed_; }
    unsigned unparsed() const { return unparsed_; }

private:
    bool case_sensitive_;
    std::vector<KT_String> masks_;
    std::vector<std::unique_ptr<KT_FileTreeNode>> nodes_;
    unsigned unparsed_ = 0;
};
