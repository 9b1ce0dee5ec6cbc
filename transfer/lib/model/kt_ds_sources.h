// The data-source nodes: the local computer, FTP and FTPS servers, SFTP servers, HTTP, HTTPS and
// WebDAV servers. Each holds the file-manager parameters of its protocol; its identity is its
// type, its upper-cased name and server, and its user (FTP: "anonymous" for anonymous logins).
//
// What the kinds share is written once. KT_DsTreeNodeDs keeps the parameters, assigns and clones
// them and reads and writes them in tarvex.ds: the node's common settings, then the kind's own
// fields (a table per kind, in the order the file holds them), then its option record.
// KT_DsTreeNodeNet adds what every server's data source has: its addresses and login, the groups
// of its kind it takes settings from, its description and the first path found as its default.
#pragma once

#include "core/kt_export.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_node.h"
#include "model/kt_fman_params.h"

// N: the kind's node class; P: its parameters record.
template <class N, class P>
class KT_API KT_DsTreeNodeDs : public KT_DsTreeNode {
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
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override {
        return clone_as(static_cast<const N&>(*this), tree);
    }
    // The settings that differ from those of a new data source of the kind.
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;

protected:
    P params_;
};

// A server's data source; G: the group class of its kind.
template <class N, class P, class G>
class KT_API KT_DsTreeNodeNet : public KT_DsTreeNodeDs<N, P> {
public:
    // The server and, when one is given, the login with its password.
    void describe(const KT_String& server, const KT_LoginData* ldata, bool secure) override;
    bool can_open() const override;
    // The first path found becomes the default path of a data source that has none.
    bool node_doc_add(const KT_String& path, bool& changed, bool found) override;
    void set_params(const KT_DsTreeNode* source, std::uint16_t mask) override;
    KT_String srv() const override { return this->params_.addr_dst(); }
    KT_String usr() const override { return this->params_.login().user(); }
    // The node's URI (scheme, server, default path) and the common lines.
    KT_String info() const override;

protected:
    // The URI scheme of the description, upper case ("FTPS" for a secured FTP server).
    virtual const char16_t* scheme() const = 0;
};

class KT_API KT_DsTreeNodeStd : public KT_DsTreeNodeDs<KT_DsTreeNodeStd, KT_FileManParamsStd> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_STD; }
    KT_String save_type() const override { return u"STD"; }
    KT_DsReqDefaults req_defaults() const override;
    KT_FileManId id() const override;
    KT_DS_NODE_RDONLY rdonly() const override { return KT_DS_RDONLY_FIXED; }
    void set_params(const KT_DsTreeNode* source, std::uint16_t mask) override;
    KT_String info() const override { return info_with(u"My Computer"); }
    const KT_FileManParamsStd& params_std() const { return params_; }
    KT_FileManParamsStd& params_std() { return params_; }
};

class KT_API KT_DsTreeNodeFtp
    : public KT_DsTreeNodeNet<KT_DsTreeNodeFtp, KT_FileManParamsFtp, KT_DsTreeNodeGrpFtp> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_FTP; }
    KT_String save_type() const override { return u"FTP"; }
    KT_DsReqDefaults req_defaults() const override;
    // Without a login, or with the anonymous one, the data source logs in anonymously.
    void describe(const KT_String& server, const KT_LoginData* ldata, bool secure) override;
    bool secured() const override { return params_.security() != 0; }
    KT_FileManId id() const override;
    KT_String usr() const override;
    const KT_FileManParamsFtp& params_ftp() const { return params_; }
    KT_FileManParamsFtp& params_ftp() { return params_; }

protected:
    const char16_t* scheme() const override { return secured() ? u"FTPS" : u"FTP"; }
};

class KT_API KT_DsTreeNodeSftp
    : public KT_DsTreeNodeNet<KT_DsTreeNodeSftp, KT_FileManParamsSftp, KT_DsTreeNodeGrpSftp> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_SFTP; }
    KT_String save_type() const override { return u"SFTP"; }
    KT_DsReqDefaults req_defaults() const override;
    bool secured() const override { return true; }
    KT_FileManId id() const override;
    const KT_FileManParamsSftp& params_sftp() const { return params_; }
    KT_FileManParamsSftp& params_sftp() { return params_; }

protected:
    const char16_t* scheme() const override { return u"SFTP"; }
};

class KT_API KT_DsTreeNodeHttp
    : public KT_DsTreeNodeNet<KT_DsTreeNodeHttp, KT_FileManParamsHttp, KT_DsTreeNodeGrpHttp> {
public:
    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_HTTP; }
    KT_String save_type() const override { return u"HTTP"; }
    KT_DsReqDefaults req_defaults() const override;
    void describe(const KT_String& server, const KT_LoginData* ldata, bool secure) override;
    bool secured() const override { return params_.security() != 0; }
    KT_FileManId id() const override;
    bool node_doc_add(const KT_String& path, bool& changed, bool found) override;
    bool node_doc_del(const KT_String& path, bool& changed) override;
    const KT_FileManParamsHttp& params_http() const { return params_; }
    KT_FileManParamsHttp& params_http() { return params_; }

protected:
    const char16_t* scheme() const override { return secured() ? u"HTTPS" : u"HTTP"; }
};

extern template class KT_DsTreeNodeDs<KT_DsTreeNodeStd, KT_FileManParamsStd>;
extern template class KT_DsTreeNodeDs<KT_DsTreeNodeFtp, KT_FileManParamsFtp>;
extern template class KT_DsTreeNodeDs<KT_DsTreeNodeSftp, KT_FileManParamsSftp>;
extern template class KT_DsTreeNodeDs<KT_DsTreeNodeHttp, KT_FileManParamsHttp>;
extern template class KT_DsTreeNodeNet<KT_DsTreeNodeFtp, KT_FileManParamsFtp, KT_DsTreeNodeGrpFtp>;
extern template class KT_DsTreeNodeNet<KT_DsTreeNodeSftp, KT_FileManParamsSftp,
                                       KT_DsTreeNodeGrpSftp>;
extern template class KT_DsTreeNodeNet<KT_DsTreeNodeHttp, KT_FileManParamsHttp,
                                       KT_DsTreeNodeGrpHttp>;
