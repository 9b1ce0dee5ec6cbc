// KT_DsTreeNode: the base of every node of the data-source tree (groups, data sources,
// favourites and running file-manager instances). It holds what every node has (name, path,
// comment, creation location, inherit flags, children), the three settings common to all nodes
// and the inheritance of option groups from the groups above a node.
//
// Inheritance: a set bit of `inh_params` (KT_OPT_GROUP) makes the node take that option group
// from the nearest group above it of its own kind that does not inherit the bit itself; the proxy
// falls back to the root group. Stored settings stay as they are: only copies made with the tree
// (`clone` with a tree) hold inherited values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_opts.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "model/kt_lock_type.h"

class KT_DsTreeNode;
class KT_FileManOpts;
class KT_FileManParams;
class KT_LoginData;

enum KT_DS_NODE_TYPE : std::uint16_t {
    KT_DS_NODE_NONE = 0,
    KT_DS_NODE_STD = 1,  // the local computer
    KT_DS_NODE_FTP = 2,
    KT_DS_NODE_SFTP = 3,
    KT_DS_NODE_HTTP = 4,
    KT_DS_NODE_GRP = 5,       // a group (folder)
    KT_DS_NODE_GRP_DS = 6,    // group kind only: the root group of all data sources
    KT_DS_NODE_MAN_INST = 7,  // a running file-manager instance
    KT_DS_NODE_FVRT = 8,      // a favourite; also the kind of the favourites group
    KT_DS_NODE_TVX = 9,       // URI scheme only: a data source named by its place in the tree
};

enum KT_DS_NODE_RDONLY : std::uint8_t {
    KT_DS_RDONLY_NO = 0,
    KT_DS_RDONLY_FIXED = 1,  // the root, its direct groups, the local computer: never moved
    KT_DS_RDONLY_SHOWN = 2,  // a running instance whose manager is shown
    KT_DS_RDONLY_DS = 3,     // a data source with the read-only option
};

// All inherit bits (the default of every node).
inline constexpr std::uint16_t KT_INH_ALL = 0xFFFF;

// What the nodes and the parameters ask of the tree that holds them.
class KT_API KT_DsTreeView {
public:
    virtual ~KT_DsTreeView();
    // The group from which the node takes the option groups of the mask (see KT_DsTree).
    virtual KT_DsTreeNode* parent_grp(std::uint16_t mask, const KT_DsTreeNode* node,
                                      bool fallback) const = 0;
    // The first read-only state from the node down that is neither 0 nor `ignore`, or 0.
    virtual KT_DS_NODE_RDONLY find_rdonly(const KT_DsTreeNode* node,
                                          KT_DS_NODE_RDONLY ignore) const = 0;
    // The first node of that type (with `grp`: the first group of that kind), pre-order.
    virtual KT_DsTreeNode* find(KT_DS_NODE_TYPE type, bool grp) const = 0;
    // The node holding `node` among its children (null for the root and its direct children).
    virtual KT_DsTreeNode* parent(const KT_DsTreeNode* node) const = 0;
    // Whether the receiver shows the favourites view.
    virtual bool fvrts() const = 0;
};

// When a copy to another data source of the same kind goes straight from server to server.
enum class KT_DsServerCopy : std::uint8_t { never, always, same_source };

// What a data source's settings decide in the request records made on it; each kind fills what
// its settings hold, the rest keeps the records' defaults.
struct KT_DsReqDefaults {
    // The WebDAV locks taken on the files a request changes.
    bool locks = false;
    KT_LOCK_TYPE lock_type = KT_LOCK_EXCLUSIVE;
    std::uint32_t lock_tmout = 0;
    // A deletion removes a folder with its contents at once.
    std::optional<bool> del_at_once;
    // A copy into the data source keeps the files' modification times.
    std::optional<bool> preserve_tm;
    KT_DsServerCopy server_copy = KT_DsServerCopy::never;
};

class KT_API KT_DsTreeNode : public KT_DsVal {
public:
    using Children = std::vector<std::unique_ptr<KT_DsTreeNode>>;

    KT_DsTreeNode();
    KT_DsTreeNode(const KT_DsTreeNode&) = delete;
    KT_DsTreeNode& operator=(const KT_DsTreeNode&) = delete;
    virtual ~KT_DsTreeNode();

    // ---- the node kinds' operations
    // Takes the option groups of the mask from `source` (a group above the node).
    virtual void set_params(const KT_DsTreeNode* source, std::uint16_t mask);
    // The node's lines of the text export: NAME, TYPE, SERVER and USER when not empty.
    virtual bool save_txt(const KT_DsTreeView* tree, KT_Storage& storage) const;
    // The node's SET lines; false for kinds that are never stored.
    virtual bool save(const KT_DsTreeView* tree, KT_Storage& storage) const;
    // Copies name, path, comment and inherit flags; the kinds add their own settings when the
    // source is of the same kind.
    virtual bool assign(const KT_DsTreeNode* source);
    virtual KT_DS_NODE_TYPE type() const = 0;
    // The type word of the data-source file; empty for a node that is never stored.
    virtual KT_String save_type() const { return {}; }
    virtual KT_FileManId id() const = 0;
    // A new node of the same kind assigned from this one; with a tree (this node being in it),
    // the inherited option groups applied.
    virtual std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const = 0;
    virtual bool can_open() const { return true; }
    // A server path was found or is gone; `changed` tells whether the node took it.
    virtual bool node_doc_add(const KT_String& path, bool& changed, bool found);
    virtual bool node_doc_del(const KT_String& path, bool& changed);
    // One setting; false for a key nobody knows or a value that does not parse.
    virtual bool load(const KT_String& key, const KT_String& value);
    virtual KT_DS_NODE_RDONLY rdonly() const;
    // The data source of the automatic update: never shown.
    virtual bool internal() const;
    virtual bool fvrt() const { return false; }
    virtual bool visible() const { return true; }
    virtual bool valid_prop() const { return true; }
    bool set_ldata(const KT_LoginData&) { return false; }
    virtual KT_String disp_name() const { return name_; }
    virtual KT_String srv() const { return {}; }
    virtual KT_String usr() const { return {}; }
    // The description shown as the node's tooltip.
    virtual KT_String info() const { return {}; }
    virtual const KT_FileManParams* params() const { return nullptr; }
    virtual KT_FileManParams* params() { return nullptr; }
    virtual const KT_FileManOpts* opts() const;
    virtual KT_FileManOpts* opts();
    // What the settings decide in the requests made on the data source; the defaults for a node
    // that is no data source.
    virtual KT_DsReqDefaults req_defaults() const { return {}; }
    // Takes the server, the login (null or empty: none) and whether the connection is secured,
    // as a new data source made from a description; a node that is no server ignores them.
    virtual void describe(const KT_String& /*server*/, const KT_LoginData* /*ldata*/,
                          bool /*secure*/) {}
    // Whether the connections to its server are secured (TLS, or SSH by itself), as `describe`
    // with `secure` leaves them; false for a node that is no server.
    virtual bool secured() const { return false; }
    // Removes every "|" and trims; the data sources hand the name to their parameters too.
    virtual void set_name(const KT_String& name);
    // Runs after the node was inserted or updated in the tree.
    virtual void postupdt() {}

    // Identity and order are those of the address (sorted pointer lists).
    bool operator==(const KT_DsTreeNode* o) const { return this == o; }
    bool operator<(const KT_DsTreeNode* o) const { return this < o; }

    const KT_String& name() const { return name_; }
    const KT_String& path() const { return path_; }
    const KT_String& comment() const { return comment_; }
    const KT_String& crlocation() const { return crlocation_; }
    std::uint16_t inh_params() const { return inh_params_; }
    bool last_visible() const { return last_visible_; }
    const Children& list() const { return children_; }
    // The node whose child this node is (null for a node not inserted anywhere).
    KT_DsTreeNode* up() const { return up_; }

    void set_comment(const KT_String& text) { comment_ = text.trim(); }
    void set_crlocation(const KT_String& text) { crlocation_ = text.trim(); }
    void set_path(const KT_String& text) { path_ = text.upper().trim(); }
    void set_inh_params(std::uint16_t mask, bool on) {
        inh_params_ = on ? static_cast<std::uint16_t>(inh_params_ | mask)
                         : static_cast<std::uint16_t>(inh_params_ & ~mask);
    }
    void set_last_visible(bool on) { last_visible_ = on; }
    // The read-only option of the node's options, and with `recursive` of every node below.
    void set_rdonly(bool on, bool recursive);
    bool iparams(std::uint16_t mask) const { return (inh_params_ & mask) != 0; }
    // The group the masked settings come from (through `grp` when found).
    bool iparams(const KT_DsTreeView& tree, std::uint16_t mask,
                 KT_DsTreeNode** grp = nullptr) const;

    // Appends a child (owned from then on).
    void insert(std::unique_ptr<KT_DsTreeNode> node);
    // Takes a child out of the list without destroying it; null when it is not a child.
    std::unique_ptr<KT_DsTreeNode> remove(const KT_DsTreeNode* node);

    // ---- values of the data-source file and of the text export
    // "%s:%s" and CR LF, UTF-8.
    [[nodiscard]] static bool save_txt(KT_Storage& storage, const KT_String& key,
                                       const KT_String& value);
    // A URI scheme word: its node type (0 when unknown) and whether it is the secure form; an
    // empty word gives `def`.
    static void get_type(const KT_String& word, KT_DS_NODE_TYPE& type, bool& secure,
                         KT_DS_NODE_TYPE def);
    // A stored password: hex Blowfish under the pass phrase of KT_LoginData::bf_key.
    static KT_String encipher(const KT_String& pass);
    static KT_String decipher(const KT_String& value);

protected:
    // The inheritance step of `clone`: for each bit of the mask that the copy inherits, the
    // group the bit comes from (looked up for this node, which is in the tree) is applied.
    void init_inh_params(KT_DsTreeNode& copy, const KT_DsTreeView* tree, std::uint16_t mask) const;
    // The common lines of the description: inheritance, read-only state, comment.
    KT_String info_add(const KT_DsTreeView* tree) const;
    // The first line and, when there are any, the common lines.
    KT_String info_with(const KT_String& first) const;
    // The common settings that differ from the reference's.
    [[nodiscard]] bool save(KT_Storage& storage, const KT_DsTreeNode& ref) const;
    // A copy of this node's kind, assigned and with the inheritance step (the kinds' clone).
    template <class N>
    std::unique_ptr<KT_DsTreeNode> clone_as(const N& self, const KT_DsTreeView* tree) const;

private:
    KT_String name_;
    KT_String path_;
    KT_String comment_;
    KT_String crlocation_;
    std::uint16_t inh_params_ = KT_INH_ALL;
    bool last_visible_ = true;
    Children children_;
    KT_DsTreeNode* up_ = nullptr;
};

template <class N>
std::unique_ptr<KT_DsTreeNode> KT_DsTreeNode::clone_as(const N& self,
                                                       const KT_DsTreeView* tree) const {
    auto copy = std::make_unique<N>();
    copy->assign(&self);
    init_inh_params(*copy, tree, KT_INH_ALL);
    return copy;
}
