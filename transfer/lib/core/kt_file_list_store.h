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
    // Takes the node over; false when memory ran out (the node is then deleted).
    [[nodiscard]] bool append(std::unique_ptr<KT_FileTreeNode> node);
    const std::vector<std::unique_ptr<KT_FileTreeNode>>& nodes() const { return nodes_; }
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
