// The groups (folders) of the data-source tree. The root group (kind 6) holds the transfer
// options and the general proxy; the FTP, HTTP and SFTP groups hold the defaults their data
// sources inherit (options and proxy, for FTP the password of anonymous logins); the favourites
// group holds favourites. A group's identity is its kind, its name and its parent's path.
#pragma once

#include "core/kt_export.h"
#include "model/kt_ds_node.h"
#include "model/kt_fman_opts.h"
#include "model/kt_http_opts.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_sftp_opts.h"
#include "model/kt_trans_opts.h"

class KT_API KT_DsTreeNodeGrp : public KT_DsTreeNode {
public:
    // The node as a group, or null when it is none.
    static const KT_DsTreeNodeGrp* of(const KT_DsTreeNode* node) {
        return node && node->type() == KT_DS_NODE_GRP ? static_cast<const KT_DsTreeNodeGrp*>(node)
                                                      : nullptr;
    }

    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_GRP; }
    // "GROUP|" and the group word.
    KT_String save_type() const override { return KT_String(u"GROUP|") + save_type_grp(); }
    KT_FileManId id() const override;
    KT_DS_NODE_RDONLY rdonly() const override {
        return root_ ? KT_DS_RDONLY_FIXED : KT_DS_RDONLY_NO;
    }

    virtual KT_String save_type_grp() const = 0;
    // The kind: 2 FTP, 3 SFTP, 4 HTTP, 6 the root, 8 favourites.
    virtual KT_DS_NODE_TYPE type_grp() const = 0;
    // Whether the group takes child nodes.
    virtual bool add_chldrn(const KT_DsTreeView*) const { return true; }
    // The layout a protocol group has when its file names none: it opens the tree's local
    // computer. The file reader calls it once the whole file is read, so the result does not
    // depend on whether the local computer came before the group in the file.
    virtual void use_default_layout(const KT_DsTreeView&) {}

    bool root() const { return root_; }
    void set_root(bool on) { root_ = on; }

private:
    bool root_ = false;
};

class KT_API KT_DsTreeNodeGrpDs : public KT_DsTreeNodeGrp {
public:
    KT_DsTreeNodeGrpDs() = default;
    KT_String save_type_grp() const override { return u"DS"; }
    KT_DS_NODE_TYPE type_grp() const override { return KT_DS_NODE_GRP_DS; }
    KT_DS_NODE_RDONLY rdonly() const override { return KT_DS_RDONLY_FIXED; }
    bool add_chldrn(const KT_DsTreeView* tree) const override { return tree && tree->fvrts(); }
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    bool assign(const KT_DsTreeNode* source) override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    KT_String info() const override { return u"Stores all data sources."; }
    // The transfer manager takes the transfer options.
    void postupdt() override;

    const KT_FileTransManOpts& opts_trans() const { return opts_trans_; }
    KT_FileTransManOpts& opts_trans() { return opts_trans_; }
    const KT_ProxyOptsStd& proxy() const { return proxy_; }
    KT_ProxyOptsStd& proxy() { return proxy_; }

private:
    KT_FileTransManOpts opts_trans_;
    KT_ProxyOptsStd proxy_;
};

// The FTP, HTTP and SFTP groups: an option record and a proxy record of their protocol.
template <class O, class P>
class KT_DsTreeNodeGrpProt : public KT_DsTreeNodeGrp {
public:
    const KT_FileManOpts* opts() const override { return &opts_; }
    KT_FileManOpts* opts() override { return &opts_; }
    // The option record as its own type.
    const O& opts_rec() const { return opts_; }
    const P& proxy() const { return proxy_; }
    P& proxy() { return proxy_; }
    void set_proxy(const P& p) { proxy_ = p; }
    // The public form, also a new group's: the layout opens the local computer of the tree (when
    // it has one) and shows its second pane.
    void use_default_layout(const KT_DsTreeView& tree) override {
        KT_LayoutInfo& layout = opts_.layout();
        if (const KT_DsTreeNode* local = tree.find(KT_DS_NODE_STD, false)) {
            layout.set_open_with(local->id());
            layout.set_disp_info(static_cast<std::uint16_t>(layout.disp_info() | 0x0200));
        }
    }

protected:
    // The common keys, the proxy keys (`port_ref` the default port) and the options.
    bool load_proxy(const KT_String& key, const KT_String& value);
    [[nodiscard]] bool save_proxy(KT_Storage& storage, const P& ref) const;

    O opts_;
    P proxy_;
};

class KT_API KT_DsTreeNodeGrpFtp : public KT_DsTreeNodeGrpProt<KT_FileManFtpOpts, KT_ProxyOptsFtp> {
public:
    // The placeholder address of anonymous logins; files written with it do not contain it.
    static const char16_t kAnonPass[];

    KT_DsTreeNodeGrpFtp() = default;
    explicit KT_DsTreeNodeGrpFtp(const KT_DsTreeView& tree);
    KT_String save_type_grp() const override { return u"FTP"; }
    KT_DS_NODE_TYPE type_grp() const override { return KT_DS_NODE_FTP; }
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    bool assign(const KT_DsTreeNode* source) override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    KT_String info() const override { return info_with(u"Stores all FTP servers."); }

    const KT_FileManFtpOpts& opts_ftp() const { return opts_; }
    KT_FileManFtpOpts& opts_ftp() { return opts_; }
    const KT_String& anonymous_pass() const { return anon_pass_; }
    void set_anonymous_pass(const KT_String& p) { anon_pass_ = p.trim(); }

private:
    KT_String anon_pass_;
};

class KT_API KT_DsTreeNodeGrpHttp
    : public KT_DsTreeNodeGrpProt<KT_FileManHttpOpts, KT_ProxyOptsHttp> {
public:
    KT_DsTreeNodeGrpHttp() = default;
    explicit KT_DsTreeNodeGrpHttp(const KT_DsTreeView& tree);
    KT_String save_type_grp() const override { return u"HTTP"; }
    KT_DS_NODE_TYPE type_grp() const override { return KT_DS_NODE_HTTP; }
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    bool assign(const KT_DsTreeNode* source) override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    KT_String info() const override { return info_with(u"Stores all HTTP servers."); }
    const KT_FileManHttpOpts& opts_http() const { return opts_; }
    KT_FileManHttpOpts& opts_http() { return opts_; }
};

class KT_API KT_DsTreeNodeGrpSftp
    : public KT_DsTreeNodeGrpProt<KT_FileManSftpOpts, KT_ProxyOptsSsh> {
public:
    KT_DsTreeNodeGrpSftp() = default;
    explicit KT_DsTreeNodeGrpSftp(const KT_DsTreeView& tree);
    KT_String save_type_grp() const override { return u"SFTP"; }
    KT_DS_NODE_TYPE type_grp() const override { return KT_DS_NODE_SFTP; }
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    bool assign(const KT_DsTreeNode* source) override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    KT_String info() const override { return info_with(u"Stores all SFTP servers."); }
    const KT_FileManSftpOpts& opts_sftp() const { return opts_; }
    KT_FileManSftpOpts& opts_sftp() { return opts_; }
};

class KT_API KT_DsTreeNodeGrpFvrt : public KT_DsTreeNodeGrp {
public:
    KT_String save_type_grp() const override { return u"FAVORITE"; }
    KT_DS_NODE_TYPE type_grp() const override { return KT_DS_NODE_FVRT; }
    bool fvrt() const override { return true; }
    bool valid_prop() const override { return false; }
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    // Its comment is read back as it was saved; every other key is accepted and ignored.
    bool load(const KT_String& key, const KT_String& value) override {
        return key != u"COMMENT" || KT_DsTreeNode::load(key, value);
    }
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    KT_String info() const override { return info_with(u"Stores favorite data sources."); }
};
