// KT_DsTreeInfo: a snapshot of the tree nodes that match a description (a protocol, a server, a
// user, a place in the tree), made by KT_DsTree::get_info, with optional editable copies and a
// new data source made from the description. While it lives it holds a use of every running
// file manager it names, so that the pool does not close them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "model/kt_ds_node.h"

// Flags of KT_DsTree::get_info.
enum KT_DS_INFO_FLAGS : std::uint16_t {
    KT_DS_INFO_COPY = 0x1,       // each match carries an unbound copy of its node
    KT_DS_INFO_NO_INST = 0x2,    // running instances do not match
    KT_DS_INFO_NO_SEARCH = 0x4,  // the tree is not searched
    KT_DS_INFO_NEW = 0x8,        // a new data source is made from the description
    KT_DS_INFO_TEMP = 0x10,      // the new data source is temporary
    KT_DS_INFO_SECURE = 0x20,    // FTP matches only with a security mode; new ones are secure
    KT_DS_INFO_SRV = 0x40,       // the server is compared even when the text is empty
    KT_DS_INFO_GROUPS = 0x80,    // groups may match
    KT_DS_INFO_RDONLY = 0x100,   // the new data source is read-only
    KT_DS_INFO_PASS = 0x200,     // the password stored at the named place is handed out
};

class KT_API KT_DsTreeNodeInfo {
public:
    // An entry for a node of the tree (with an optional copy).
    KT_DsTreeNodeInfo(KT_DsTreeNode* orig, std::unique_ptr<KT_DsTreeNode> copy)
        : orig_(orig), copy_(std::move(copy)) {}
    // An entry for a new data source, which it owns.
    explicit KT_DsTreeNodeInfo(std::unique_ptr<KT_DsTreeNode> made)
        : orig_(made.get()), copy_(std::move(made)), new_node_(true) {}
    virtual ~KT_DsTreeNodeInfo();

    KT_DsTreeNode* orig() const { return orig_; }
    KT_DsTreeNode* clone() const { return copy_.get(); }
    bool new_node() const { return new_node_; }
    // Takes the new data source out of the entry (for the tree to insert a copy of it).
    std::unique_ptr<KT_DsTreeNode> release_new();
    KT_DS_NODE_TYPE type() const;

    // Same new-node flag, identity type, name and instance number.
    bool operator==(const KT_DsTreeNodeInfo* o) const;
    // Existing before new, lower identity type, name, higher instance first.
    bool operator<(const KT_DsTreeNodeInfo* o) const;

private:
    KT_DsTreeNode* orig_;
    std::unique_ptr<KT_DsTreeNode> copy_;
    bool new_node_ = false;
};

class KT_API KT_DsTreeInfo {
public:
    using Entries = std::vector<std::unique_ptr<KT_DsTreeNodeInfo>>;

    KT_DsTreeInfo() = default;
    KT_DsTreeInfo(const KT_DsTreeInfo&) = delete;
    KT_DsTreeInfo& operator=(const KT_DsTreeInfo&) = delete;
    virtual ~KT_DsTreeInfo();

    // Inserts in order; an entry of a running instance takes a use of its manager and is
    // refused (and deleted) when the manager is gone.
    bool add(std::unique_ptr<KT_DsTreeNodeInfo> entry);
    // Gives the uses back, deletes the entries and lets the pool close unused managers.
    void clear();
    const Entries& list() const { return entries_; }
    // The first entry in order, or null.
    KT_DsTreeNodeInfo* select() const { return entries_.empty() ? nullptr : entries_[0].get(); }
    // For a search that named a place in the tree: the entry of the data source at that place,
    // else the new data source's entry, else null. Never a match elsewhere in the tree, so that
    // what is done to the place leaves the other data sources of the server and user alone.
    KT_DsTreeNodeInfo* select_place() const;
    // The node at the place the search named (whether it matched or not); set by the search.
    void set_named(const KT_DsTreeNode* node) { named_ = node; }
    // The first running instance's identity, else the first entry's, else an empty one.
    KT_FileManId find_man() const;

private:
    Entries entries_;
    const KT_DsTreeNode* named_ = nullptr;
};
