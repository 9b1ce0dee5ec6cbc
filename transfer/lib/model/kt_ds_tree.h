// KT_DsTree: the data-source tree behind the client's data-source window. One root group (kind
// 6) holds the local computer, the FTP, HTTP and SFTP groups with their folders and data sources,
// and the favourites group; running file managers show as instance nodes below their data
// source. No two nodes have equal identities; favourites name their target by identity.
//
// The tree lives in `tarvex.ds` in the user data folder (kt_ds_file.cpp), its temporary data
// sources in `tarvex.temp.ds` beside it: loaded once at start-up, saved after each change of a
// stored node while autosave is on. The temporary file's sync goes to the durable writer
// (KT_SyncBehind): the request that needs it waits for it before it changes anything. A tree that
// did not load is never written, so a file it could not read stays as it was.
//
// The tree has no lock: it is used by one thread at a time (the start-up thread for the load,
// the user-interface thread afterwards).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "model/kt_ds_node.h"

class KT_DsTreeInfo;
class KT_ErrHandler;
class KT_Informer;
class KT_LoginData;
class KT_Msg;

// What the receiver is told of a node.
enum KT_TREE_NODE_NTF : std::uint8_t {
    KT_TREE_NODE_ADDED = 0,    // added, or became visible
    KT_TREE_NODE_REMOVED = 1,  // removed, or became hidden
    KT_TREE_NODE_CHANGED = 2,
    KT_TREE_NODE_STATUS = 3,
};

// The flag bit of the changes that switches the favourites view off.
inline constexpr std::uint8_t KT_TREE_FLAG_SHOW_ALL = 0x02;
// The flag bit of new_ds that updates a data source of the same name in the last folder.
inline constexpr std::uint8_t KT_TREE_FLAG_REPLACE = 0x10;

// The nodes a plain form holds: all, those of the data-source file, or the temporary data
// sources with everything below them (those of the temporary file).
enum KT_DS_FILE_PART : std::uint8_t {
    KT_DS_FILE_ALL = 0,
    KT_DS_FILE_MAIN = 1,
    KT_DS_FILE_TEMP = 2,
};

// The ancestors of a node from the root down.
using KT_DsTreePath = std::vector<KT_DsTreeNode*>;

// Implemented by the client: what it is told of the tree.
class KT_API KT_DsTreeNtfRecv {
public:
    virtual ~KT_DsTreeNtfRecv();
    virtual void view_changed() = 0;
    virtual void doc_added(const KT_FileManId& id, const KT_String& doc) = 0;
    virtual void doc_removed(const KT_FileManId& id, const KT_String& doc) = 0;
    virtual void node_ntf(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                          std::uint8_t flags) = 0;
};

// The formats of imports.
enum KT_IMPORT_TYPE : std::uint32_t {
    KT_IMPORT_DS = 0,       // a data-source file of this system
    KT_IMPORT_TXT = 1,      // a text in which URIs are found
    KT_IMPORT_WSFTP = 2,    // the WS_FTP site list (INI)
    KT_IMPORT_CUTEFTP = 3,  // the CuteFTP text export
    KT_IMPORT_FTPVGR = 4,   // the FTP Voyager CSV export
};

class KT_API KT_DsTree : public KT_DsTreeView {
public:
    // The file's name; "Tarvex.DS" is read too when it is the only one.
    static const char16_t kFileName[];
    // The file of the temporary data sources, beside it.
    static const char16_t kTempFileName[];
    // The longest key and value of a SET line (and type word and path of a NODE line).
    static constexpr std::size_t kMaxKey = 4095;
    static constexpr std::size_t kMaxValue = 4194303;

    explicit KT_DsTree(KT_ErrHandler* err);
    KT_DsTree(const KT_DsTree&) = delete;
    KT_DsTree& operator=(const KT_DsTree&) = delete;
    ~KT_DsTree() override;

    // ---- KT_DsTreeView
    // With t the node's group kind (a group) or type, the ancestors of kind t upwards: without
    // `fallback` the nearest; with it the first that does not inherit the mask (or the last
    // one), and for the proxy bit the root group when none was found or the last inherits too.
    KT_DsTreeNode* parent_grp(std::uint16_t mask, const KT_DsTreeNode* node,
                              bool fallback) const override;
    KT_DS_NODE_RDONLY find_rdonly(const KT_DsTreeNode* node,
                                  KT_DS_NODE_RDONLY ignore) const override;
    KT_DsTreeNode* find(KT_DS_NODE_TYPE type, bool grp) const override;
    KT_DsTreeNode* parent(const KT_DsTreeNode* node) const override;
    bool fvrts() const override { return fvrts_; }

    KT_DsTreeNode* root() const { return root_.get(); }
    void set_ntf(KT_DsTreeNtfRecv* recv) { recv_ = recv; }
    void set_fvrts(bool on);

    // ---- the file (kt_ds_file.cpp)
    // The start-up load; false leaves the tree empty and unloaded (see last_error).
    bool load(KT_Informer* informer);
    // Writes each file whose content changed (nothing while the tree is not loaded); the
    // temporary file is removed when no temporary source is left.
    bool save();
    // Writes the tree in the file's form (or, with `text`, the text export) to another file.
    bool save(const KT_String& path, bool text);
    // Imports a file of another format or another data-source file (kt_ds_import.cpp).
    bool load(KT_Informer* informer, KT_IMPORT_TYPE type, const KT_String& path,
              KT_ErrHandler* err);
    // The master password of the next save; empty writes the plain form.
    void set_pass(const KT_String& pass) { pass_ = pass; }
    const KT_String& pass() const { return pass_; }
    // The previous value.
    bool set_autosave(bool on);
    bool loaded() const { return loaded_; }
    // Why the last load or import stopped (the line it stopped at), empty after a success.
    const KT_String& last_error() const { return last_error_; }
    // Where the last start-up load that could not read its file kept a copy of it (empty when
    // nothing was copied).
    const KT_String& damaged_copy() const { return damaged_copy_; }
    // The path of the data-source file.
    static KT_String file_path();
    // The path of the file of the temporary data sources.
    static KT_String temp_file_path();

    // ---- changes; each returns null or false on failure and reports to `err` (or the tree's)
    // Inserts a copy of the node below `parent` (null: as the root) and returns the copy.
    KT_DsTreeNode* create(KT_DsTreeNode* parent, const KT_DsTreeNode* node, std::uint8_t flags,
                          bool check_name, KT_ErrHandler* err = nullptr);
    // Favourites of the node and of everything below it, below `folder` (null: the favourites
    // group); returns the new favourite.
    KT_DsTreeNode* create_fvrt(const KT_DsTreeNode* node, KT_DsTreeNode* folder = nullptr);
    // Files a new data source below its protocol group along its location.
    KT_DsTreeNode* new_ds(const KT_DsTreeNode* node, std::uint8_t flags,
                          KT_ErrHandler* err = nullptr);
    // Applies an edited copy to the node.
    bool update(KT_DsTreeNode* node, const KT_DsTreeNode* copy, std::uint8_t flags,
                KT_ErrHandler* err = nullptr);
    // Moves a node with everything below it into another group of the same kind.
    bool move(KT_DsTreeNode* node, KT_DsTreeNode* target, bool check_only);
    // Removes the node with everything below it; `check_fvrts` then drops dangling favourites.
    bool remove(KT_DsTreeNode* node, bool check_fvrts);
    void set_status(KT_DsTreeNode* node, std::uint8_t flags);
    void refresh();
    // Removes temporary data sources nobody uses.
    void deltemp();
    bool deltemp_node(KT_DsTreeNode* node, bool& removed);
    // Applies a notification of a running file manager.
    bool process_ntf(const KT_Msg& msg);

    // ---- searches and copies
    KT_DsTreeNode* find(const KT_FileManId& id) const;
    // Below the root (the root itself not compared), names compared exactly.
    KT_DsTreeNode* find(const KT_String& name) const;
    // A deep copy; `bind` resolves the inherited settings against this tree.
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeNode* node, bool bind) const;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsId& id, bool bind,
                                         KT_DsTreeNode** found = nullptr) const;
    KT_DS_NODE_RDONLY rdonly(const KT_FileManId& id, KT_DS_NODE_RDONLY ignore) const;
    // The path of ancestors of a node in the tree; false when it is not in the tree.
    bool path_of(const KT_DsTreeNode* node, KT_DsTreePath& path) const;

    // Three settings of the root group.
    bool forced_exec() const;
    std::uint8_t skip_tmsz() const;
    std::uint8_t cmp_method() const;

    // ---- lookup (kt_ds_info.cpp)
    // Fills the snapshot with the nodes matching the description (and a new data source with
    // flag 0x8); see KT_DS_INFO_FLAGS.
    bool get_info(KT_DsTreeInfo& info, KT_DS_NODE_TYPE type, const KT_String& server,
                  KT_LoginData* ldata, std::uint16_t flags, const KT_String& name) const;

protected:
    // The parser: without `err` the data-source file itself (the tree is emptied first), with
    // it an import.
    bool load(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err);
    bool save(KT_Storage& storage, bool text) const;
    // The plain form of the nodes of one part of the tree.
    bool save_plain(KT_Storage& storage, KT_DS_FILE_PART part) const;
    // Reads the temporary file into the loaded tree; a file that cannot be read is logged and
    // kept aside, and what it added goes again.
    void load_temp();
    // Inserts a parsed node below `parent` (an import reports to `err`).
    bool create_node(KT_DsTreeNode* parent, const KT_DsTreeNode* node, KT_ErrHandler* err);
    // Makes the nodes that are missing after a load.
    bool create_defaults();
    // Drops favourites whose target is gone, below `from`.
    void check_fvrts(KT_DsTreeNode* from);

    // The importers (kt_ds_import.cpp).
    bool load_txt(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err);
    bool load_wsftp(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err);
    bool load_cuteftp_txt(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err);
    bool load_ftpvgr_csv(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err);

private:
    friend class KT_DsFileParser;
    friend class KT_DsImporter;

    KT_ErrHandler* err_of(KT_ErrHandler* err) const { return err ? err : err_; }
    void set_err(KT_ErrHandler* err, const KT_String& text) const;
    // Whether another node than `skip` has that identity.
    KT_DsTreeNode* find_other(const KT_FileManId& id, const KT_DsTreeNode* skip) const;
    void inform(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                std::uint8_t flags);
    void refresh_node(KT_DsTreeNode* node, const KT_DsTreePath& path);
    void refresh_one(KT_DsTreeNode* node);
    bool autosave_node(const KT_DsTreeNode* node);
    void clear();
    // The index of identities: a hash per node, so that a search for an identity nobody has
    // (every insertion checks one) does not walk the tree.
    static std::size_t hash_of(const KT_FileManId& id);
    void index_add(const KT_DsTreeNode* node);
    void index_del(const KT_DsTreeNode* node);

    bool loaded_ = false;
    bool autosave_ = true;
    KT_Stream kept_{4096};
    std::unique_ptr<KT_DsTreeNode> root_;
    KT_DsTreeNtfRecv* recv_ = nullptr;
    KT_String pass_;
    KT_ErrHandler* err_;
    bool fvrts_ = false;
    KT_String last_error_;
    KT_String damaged_copy_;
    // The form the file was last read or written in (a file read enciphered with Blowfish is
    // written in the current form at its next save).
    std::uint8_t kept_form_ = 0;
    KT_String kept_pass_;
    // The same of the temporary file, and whether there is one.
    KT_Stream temp_kept_{4096};
    std::uint8_t temp_kept_form_ = 0;
    KT_String temp_kept_pass_;
    bool temp_on_disk_ = false;
    // The durable writer's job that syncs the temporary file and renames it into place (0: none
    // pending); every later change of the files waits for it.
    std::uint64_t temp_ticket_ = 0;
    std::unordered_multiset<std::size_t> ids_;
    // While an import runs: the nodes it inserted, removed again when it fails.
    std::vector<KT_DsTreeNode*>* made_ = nullptr;
};
