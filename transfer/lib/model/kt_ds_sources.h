// The data-source nodes: the local computer, FTP and FTPS servers, SFTP servers, HTTP, HTTPS and
// WebDAV servers. Each holds the file-manager parameters of its protocol; its identity is its
// type, its upper-cased name and server, and its user (FTP: "anonymous" for anonymous logins).
#pragma once

#include "core/kt_export.h"
#include "model/kt_ds_node.h"
#include "model/kt_fman_params.h"

// The parameters record P and the operations every data-source kind shares.
template <class P>
class KT_DsTreeNodeDs : public KT_DsTreeNode {
public:
    const KT_FileManParams* params() const override { return &params_; }
    KT_FileManParams* params() override { return &params_; }
    void set_name(const KT_String& name) override {
        KT_DsTreeNode::set_name(name);
        params_.set_name(this->name());
    }
    bool assign(const KT_DsTreeNode* source) override {
        KT_DsTreeNode::assign(source);
        if (source && source != this && source->type() == type())
            params_ = static_cast<const KT_DsTreeNodeDs&>(*source).params_;
        params_.set_name(name());
        return true;
    }

protected:
    P params_;
};

class KT_API KT_DsTreeNodeStd : public KT_DsTreeNodeDs<KT_FileManParamsStd> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_STD; }
    KT_DsReqDefaults req_defaults() const override;
    KT_String save_type() const override { return u"STD"; }
    KT_FileManId id() const override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    KT_DS_NODE_RDONLY rdonly() const override { return KT_DS_RDONLY_FIXED; }
    void set_params(const KT_DsTreeNode* source, std::uint16_t mask) override;
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    KT_String info() const override { return info_with(u"My Computer"); }
    const KT_FileManParamsStd& params_std() const { return params_; }
    KT_FileManParamsStd& params_std() { return params_; }
};

class KT_API KT_DsTreeNodeFtp : public KT_DsTreeNodeDs<KT_FileManParamsFtp> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_FTP; }
    KT_DsReqDefaults req_defaults() const override;
    void describe(const KT_String& server, const KT_LoginData* ldata, bool secure) override;
    bool secured() const override { return params_.security() != 0; }
    KT_String save_type() const override { return u"FTP"; }
    KT_FileManId id() const override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    bool can_open() const override;
    bool node_doc_add(const KT_String& path, bool& changed, bool found) override;
    void set_params(const KT_DsTreeNode* source, std::uint16_t mask) override;
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    KT_String srv() const override { return params_.addr_dst(); }
    KT_String usr() const override;
    KT_String info() const override;
    const KT_FileManParamsFtp& params_ftp() const { return params_; }
    KT_FileManParamsFtp& params_ftp() { return params_; }
};

class KT_API KT_DsTreeNodeSftp : public KT_DsTreeNodeDs<KT_FileManParamsSftp> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_SFTP; }
    KT_DsReqDefaults req_defaults() const override;
    void describe(const KT_String& server, const KT_LoginData* ldata, bool secure) override;
    bool secured() const override { return true; }
    KT_String save_type() const override { return u"SFTP"; }
    KT_FileManId id() const override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    bool can_open() const override;
    bool node_doc_add(const KT_String& path, bool& changed, bool found) override;
    void set_params(const KT_DsTreeNode* source, std::uint16_t mask) override;
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    KT_String srv() const override { return params_.addr_dst(); }
    KT_String usr() const override { return params_.ldata_sftp().user(); }
    KT_String info() const override;
    const KT_FileManParamsSftp& params_sftp() const { return params_; }
    KT_FileManParamsSftp& params_sftp() { return params_; }
};

class KT_API KT_DsTreeNodeHttp : public KT_DsTreeNodeDs<KT_FileManParamsHttp> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_HTTP; }
    KT_DsReqDefaults req_defaults() const override;
    void describe(const KT_String& server, const KT_LoginData* ldata, bool secure) override;
    bool secured() const override { return params_.security() != 0; }
    KT_String save_type() const override { return u"HTTP"; }
    KT_FileManId id() const override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    bool can_open() const override;
    bool node_doc_add(const KT_String& path, bool& changed, bool found) override;
    bool node_doc_del(const KT_String& path, bool& changed) override;
    void set_params(const KT_DsTreeNode* source, std::uint16_t mask) override;
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;
    KT_String srv() const override { return params_.addr_dst(); }
    KT_String usr() const override { return params_.ldata_http().user(); }
    KT_String info() const override;
    const KT_FileManParamsHttp& params_http() const { return params_; }
    KT_FileManParamsHttp& params_http() { return params_; }
};
