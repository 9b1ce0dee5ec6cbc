// KT_FileTree: the cached tree of the folders that were listed on one data source. It changes only
// through the tree messages that its file manager's informer carries (current directory, listing
// notes, listings, resolved links and the effects of finished operations), which the user
// interface hands to `process_ntf` on its own thread; it has no lock. Every change is told to the
// registered receivers.
//
// A listing runs: queued (status 2), started (children marked, status 3), one or more listings
// (seen children unmarked, new ones added, changed ones updated), finished (children still marked
// removed; status 0, or 1 with the error text). A ".." child is kept in every folder that is not
// read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_file_filter.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "core/kt_string.h"

// Listing state of a tree item.
enum KT_TREE_ITEM_STAT : std::uint32_t {
    KT_TREE_ITEM_READY = 0,
    KT_TREE_ITEM_FAILED = 1,
    KT_TREE_ITEM_QUEUED = 2,
    KT_TREE_ITEM_SCANNING = 3,
};

// Flags of a tree item.
enum KT_TREE_ITEM_FLAGS : std::uint8_t {
    KT_TREE_ITEM_MARKED = 0x01,    // not yet seen by the listing in progress
    KT_TREE_ITEM_RDONLY = 0x02,    // the root, its first level and ".." items
    KT_TREE_ITEM_TEMP = 0x04,      // made by the client
    KT_TREE_ITEM_EXPECTED = 0x08,  // known from an operation, not yet from a listing
    KT_TREE_ITEM_NSCAN = 0x10,     // the root of a tree whose root is not listed
    KT_TREE_ITEM_DRIVE = 0x40,     // a first-level item of a tree of drives
};

class KT_FileTree;

// Resolves the links that listings show: the tree hands each listed link to it as it takes the
// listing in (the request queue of the tree's file manager, which queues a link-resolution
// request).
class KT_API KT_FileTreeLinks {
public:
    virtual ~KT_FileTreeLinks() = default;
    // Starts resolving the link at `path` (its full path) whose target reads `target`; false when
    // that could not be started.
    virtual bool resolve_link(const KT_PathDef& path, const KT_String& target) = 0;
};

// Changes told to the receivers.
enum KT_TREE_ITEM_NTF : std::uint32_t {
    KT_TREE_ITEM_ADDED = 0,
    KT_TREE_ITEM_REMOVED = 1,  // the item is deleted right after the call
    KT_TREE_ITEM_CHANGED = 2,
    KT_TREE_ITEM_STATUS = 3,
    KT_TREE_ITEM_REFRESHED = 4,
    KT_TREE_ITEM_REFRESH_BEGIN = 5,
    KT_TREE_ITEM_REFRESH_END = 6,
};

class KT_API KT_FileTreeItem {
public:
    KT_FileTreeItem(bool case_sensitive, const KT_FileData& entry);
    KT_FileTreeItem(const KT_FileTreeItem&) = delete;
    KT_FileTreeItem& operator=(const KT_FileTreeItem&) = delete;
    virtual ~KT_FileTreeItem();

    const KT_FileData& fdc() const { return *entry_; }
    const KT_String& name() const { return entry_->name(); }
    bool is_dir() const { return entry_->is_dir(); }
    bool is_lnk() const { return entry_->is_lnk(); }
    KT_TREE_ITEM_STAT status() const { return status_; }
    std::uint8_t flags() const { return flags_; }
    // The stored flags with 0x20 added for a folder.
    std::uint8_t node_flags() const {
        return static_cast<std::uint8_t>(flags_ | (is_dir() ? 0x20 : 0));
    }
    bool marked() const { return flags_ & KT_TREE_ITEM_MARKED; }
    bool rdonly() const { return flags_ & KT_TREE_ITEM_RDONLY; }
    bool temp() const { return flags_ & KT_TREE_ITEM_TEMP; }
    bool expected() const { return flags_ & KT_TREE_ITEM_EXPECTED; }
    bool nscan() const { return flags_ & KT_TREE_ITEM_NSCAN; }
    bool is_shared() const { return entry_->is_shared(); }
    // An item the client made for itself (a folder being named, for example).
    void set_temp(bool on) { set_flags(on ? KT_TREE_ITEM_TEMP : 0, on ? 0 : KT_TREE_ITEM_TEMP); }
    void set_err_str(const KT_String& text) { err_str_ = text; }
    std::uint32_t valid_items() const { return valid_items_; }
    std::int64_t sum_size() const { return sum_size_; }
    const KT_String& err_str() const { return err_str_; }
    // The information text of the browse window: the name and one CR LF line per known detail
    // (time, size, tag, link target, permissions, owner and group, for a WebDAV entry each lock
    // with a token: its owner, scope, depth and time-out, then the token, and the last error);
    // for "." and ".." the current directory, `path` written in `syntax`.
    KT_String info(const KT_PathMan& syntax, const KT_PathDef& path) const;
    // Marks the entry as holding entries when the local directory at `path` has sub-directories
    // (KT_FileData::update_nempty).
    void update_nempty(const KT_String& path) { entry_->update_nempty(path); }
    // Applies an operation's effect to the entry (KT_FileData::update_exp: permissions, locks
    // added or removed); every kind tells the receivers that the item changed, kinds 3 and 4 (locks added, removed)
    // also for the whole subtree. `dir` is the path of the folder that holds the item.
    void update_exp(KT_FileTree& tree, const KT_PathDef& dir, const KT_FileData* other,
                    KT_FD_EXP kind);
    // The children in name order (under the item's case rule).
    const std::vector<std::unique_ptr<KT_FileTreeItem>>& list() const { return children_; }
    // The child of that name, or null.
    KT_FileTreeItem* find(const KT_String& name) const;

private:
    friend class KT_FileTree;
    bool less(const KT_String& a, const KT_String& b) const;
    void set_flags(std::uint8_t set, std::uint8_t clear) {
        flags_ = static_cast<std::uint8_t>((flags_ | set) & ~clear);
    }
    KT_FileTreeItem* insert(std::unique_ptr<KT_FileTreeItem> child);
    std::unique_ptr<KT_FileTreeItem> take(const KT_FileTreeItem* child);

    std::unique_ptr<KT_FileData> entry_;
    std::vector<std::unique_ptr<KT_FileTreeItem>> children_;
    std::uint8_t flags_ = 0;
    KT_TREE_ITEM_STAT status_ = KT_TREE_ITEM_READY;
    std::uint32_t valid_items_ = 0xFFFFFFFFu;
    std::int64_t sum_size_ = 0;
    KT_String err_str_;
    bool case_sensitive_;
};

// A view of the tree (a file pane).
class KT_API KT_FileTreeNtfRecv {
public:
    virtual ~KT_FileTreeNtfRecv() = default;
    // A listing note as received.
    virtual void tree_msg(const KT_MsgTreeNtf& msg) = 0;
    // `dir`: the path of the folder that holds the item.
    virtual void tree_item(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind,
                           const KT_PathDef& dir, std::uint32_t number) = 0;
};

// The browse window: it shows the information of one item and follows the current directory.
class KT_API KT_FileTreeGlobalNtfRecv {
public:
    enum Kind : std::uint32_t {
        kShownChanged = 0,  // the content of the shown item changed
        kCurrentDir = 1,    // the current directory changed
    };
    virtual ~KT_FileTreeGlobalNtfRecv() = default;
    virtual void dir_changing(const KT_PathDef& from, const KT_PathDef& to) = 0;
    virtual void tree_global(const KT_FileTreeItem* item, Kind kind) = 0;
    // The item whose information is shown (null: none).
    void set_act_inf(const KT_FileTreeItem* item) { shown_ = item; }
    const KT_FileTreeItem* act_inf() const { return shown_; }

private:
    const KT_FileTreeItem* shown_ = nullptr;
};

class KT_API KT_FileTree {
public:
    KT_FileTree();
    KT_FileTree(const KT_FileTree&) = delete;
    KT_FileTree& operator=(const KT_FileTree&) = delete;
    virtual ~KT_FileTree();

    // Applies a tree message; other messages are ignored. False when a step failed. With a
    // resolver (the file manager's queue), every listed link is handed to it.
    bool process_ntf(const KT_Msg* msg, KT_FileTreeLinks* links = nullptr);

    // Tells the receivers again about the children of the item at the path (the root for an empty
    // path) that pass the filter, between a begin and an end note, descending when `recursive`.
    // False when the path is not in the tree.
    bool refresh(const KT_PathDef& path, std::uint32_t number, bool recursive);
    // Sets the item's status and tells the receivers; `path` is the item's own path.
    void set_status(KT_FileTreeItem* item, KT_TREE_ITEM_STAT status, const KT_PathDef& path);

    // The browse filter: `use` makes it hide entries when it has an active element; `request`
    // makes requests started on this data source take it over.
    void set_filter(const KT_FileFilter& filter, bool use, bool request);
    const KT_FileFilter& filter() const { return filter_; }
    bool use_filter() const { return use_filter_; }
    bool req_filter() const { return req_filter_; }
    // Whether the filter lets the item through (drives and an unlisted root always pass).
    bool passes(const KT_FileTreeItem& item) const;

    // The browse window's receiver (null: none).
    void set_ntf(KT_FileTreeGlobalNtfRecv* recv) { global_ = recv; }
    KT_FileTreeGlobalNtfRecv* ntf() const { return global_; }
    void set_act_inf(const KT_FileTreeItem* item) {
        if (global_) global_->set_act_inf(item);
    }
    // Kind 0 reaches the browse window only for the item it shows.
    void inform_global(const KT_FileTreeItem* item, KT_FileTreeGlobalNtfRecv::Kind kind);
    void dir_changing(const KT_PathDef& from, const KT_PathDef& to) {
        if (global_) global_->dir_changing(from, to);
    }

    KT_FileTreeItem* root() const { return root_.get(); }
    // The item at the path (names from the root), or null.
    KT_FileTreeItem* find(const KT_PathDef& path) const;
    void reg(KT_FileTreeNtfRecv* recv);
    void unreg(KT_FileTreeNtfRecv* recv);

    void set_case_sens(bool on) { case_sens_ = on; }
    bool case_sens() const { return case_sens_; }
    void set_root_scan(bool on) { root_scan_ = on; }
    void set_drv_relevant(bool on) { drives_ = on; }
    const KT_PathDef& path_curr() const { return path_curr_; }
    const KT_PathDef& path_home() const { return path_home_; }
    const KT_PathDef& path_start() const { return path_start_; }
    void set_path_curr(const KT_PathDef& path) { path_curr_ = path; }
    void set_path_home(const KT_PathDef& path) { path_home_ = path; }
    // The folder the client last asked to list; kept for it.
    void set_path_scan(const KT_PathDef& path) { path_scan_ = path; }
    const KT_PathDef& path_scan() const { return path_scan_; }

private:
    friend class KT_FileTreeItem;
    void tell(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef& dir,
              std::uint32_t number = 0);
    void refresh_children(const KT_FileTreeItem& dir, const KT_PathDef& path, std::uint32_t number,
                          bool recursive);
    // Hands a listed link of the folder at `path` to the resolver.
    bool resolve_link(KT_FileTreeLinks& links, const KT_PathDef& path, const KT_FileData& entry);
    std::uint8_t level_flags(unsigned depth) const;
    // Finds or makes the folder items of the path; `created_last` tells whether the last one was
    // made.
    KT_FileTreeItem* make_path(const KT_PathDef& path, bool* created_last);
    void add_parent_link(KT_FileTreeItem* dir, const KT_PathDef& path);
    bool on_pwd(const KT_MsgTree& msg);
    bool on_ntf(const KT_MsgTreeNtf& msg);
    bool on_scan(const KT_MsgTreeScan& msg, KT_FileTreeLinks* links);
    bool on_res_lnk(const KT_MsgTreeResLnk& msg);
    bool on_exp(const KT_MsgTreeExp& msg);

    bool alive_ = true;
    KT_FileTreeGlobalNtfRecv* global_ = nullptr;
    std::vector<KT_FileTreeNtfRecv*> receivers_;
    std::unique_ptr<KT_FileTreeItem> root_;
    KT_PathDef path_start_;
    KT_PathDef path_curr_;
    KT_PathDef path_home_;
    KT_PathDef path_scan_;
    KT_FileFilter filter_;
    bool use_filter_ = false;
    bool req_filter_ = false;
    bool case_sens_ = true;
    bool root_scan_ = false;
    bool drives_ = false;
};
