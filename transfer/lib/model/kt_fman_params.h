// File-manager parameters: everything a file manager needs to reach and use one data source (the
// addresses, the login, the security, the proxy, the option record and, for HTTP sites, the known
// documents). Each data-source node keeps one record of its protocol; the tree hands out copies
// with the settings of the folders above applied, and a manager is built from such a copy after
// `init` resolved the proxy and the anonymous password against the tree.
//
// The data-source name lives in the option record, as the directory prefix of its path rules.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "core/kt_string.h"
#include "model/kt_fman_opts.h"
#include "model/kt_http_opts.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_sftp_opts.h"

class KT_DsTreeNode;
class KT_DsTreeView;

enum KT_FILE_MAN_TYPE : std::uint32_t {
    KT_FILE_MAN_STD = 1,
    KT_FILE_MAN_FTP = 2,
    KT_FILE_MAN_HTTP = 3,
    KT_FILE_MAN_SFTP = 4,
};

// The classes of an HTTP document's path text.
enum KT_HTTP_DOC_TYPE : std::uint8_t {
    KT_HTTP_DOC_NONE = 0,
    KT_HTTP_DOC_DIR = 1,       // ends with the separator
    KT_HTTP_DOC_DIR_SELF = 2,  // separator and "."
    KT_HTTP_DOC_DIR_ALL = 3,   // separator and "*"
    KT_HTTP_DOC_FILE = 4,
};

class KT_API KT_FileManParams {
public:
    KT_FileManParams() = default;
    KT_FileManParams(const KT_FileManParams&) = default;
    KT_FileManParams& operator=(const KT_FileManParams&) = default;
    virtual ~KT_FileManParams();

    virtual bool operator==(const KT_FileManParams& other) const = 0;
    virtual const KT_FileManOpts& opts() const = 0;
    virtual KT_FileManOpts& opts() = 0;
    // A new record equal to this one; `prev` is the record it replaces (or null).
    virtual std::unique_ptr<KT_FileManParams> clone(const KT_FileManParams* prev) const = 0;
    virtual KT_FILE_MAN_TYPE type() const = 0;
    virtual KT_LoginData ldata() const { return {}; }
    virtual KT_String addr() const { return {}; }
    // Resolves the read-only flag, the retries, the proxy and (FTP) the anonymous login against
    // the tree that holds `node`; false when the tree lacks the groups they come from.
    virtual bool init(const KT_DsTreeView& tree, const KT_DsTreeNode* node);
    virtual void set_ldata(const KT_LoginData& ldata, bool with_pass);

    const KT_String& path_def() const { return path_def_; }
    // Trimmed; with `normalise`, a last component that names a file is dropped.
    void set_path_def(const KT_String& path, bool normalise);
    const KT_String& name() const { return opts().man_path().dir_pre(); }
    void set_name(const KT_String& name) { opts().set_dir_pre(name.trim()); }

private:
    KT_String path_def_;
};

// A record with its option record of type O, reached as the base's options and as its own type.
template <class O>
class KT_FileManParamsOf : public KT_FileManParams {
public:
    using Opts = O;

    KT_FileManParamsOf() = default;
    explicit KT_FileManParamsOf(const O& opts) : opts_(opts) {}

    const KT_FileManOpts& opts() const override { return opts_; }
    KT_FileManOpts& opts() override { return opts_; }
    const O& own_opts() const { return opts_; }
    O& own_opts() { return opts_; }
    void set_opts(const O& opts) { opts_ = opts; }

protected:
    O opts_;
};

class KT_API KT_FileManParamsStd : public KT_FileManParamsOf<KT_FileManStdOpts> {
public:
    KT_FileManParamsStd() = default;
    explicit KT_FileManParamsStd(const KT_FileManStdOpts& opts) : KT_FileManParamsOf(opts) {}

    bool operator==(const KT_FileManParams& other) const override {
        return other.type() == KT_FILE_MAN_STD;
    }
    const KT_FileManStdOpts& opts_std() const { return opts_; }
    KT_FileManStdOpts& opts_std() { return opts_; }
    std::unique_ptr<KT_FileManParams> clone(const KT_FileManParams* prev) const override;
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_STD; }
};

// What every record of a server holds: the addresses, the login of type L, the option record of
// type O and the proxy of type X.
template <class L, class O, class X>
class KT_FileManParamsNet : public KT_FileManParamsOf<O> {
public:
    const KT_String& addr_src() const { return addr_src_; }
    const KT_String& addr_dst() const { return addr_dst_; }
    void set_addr_src(const KT_String& a) { addr_src_ = a.trim(); }
    void set_addr_dst(const KT_String& a) { addr_dst_ = a.trim(); }
    KT_String addr() const override { return addr_dst_; }
    KT_LoginData ldata() const override { return {ldata_.user(), ldata_.pass()}; }
    void set_ldata(const KT_LoginData& l, bool with_pass) override {
        ldata_.set_user(l.user());
        if (with_pass) ldata_.set_pass(l.pass());
    }
    // The login record of the protocol's own type.
    const L& login() const { return ldata_; }
    L& login() { return ldata_; }
    const X& proxy() const { return proxy_; }
    X& proxy() { return proxy_; }

    // Records of one kind are equal when their addresses and logins are (an HTTP login's
    // authentication state apart).
    bool operator==(const KT_FileManParams& other) const override {
        if (other.type() != this->type()) return false;
        const auto& o = static_cast<const KT_FileManParamsNet&>(other);
        return addr_src_ == o.addr_src_ && addr_dst_ == o.addr_dst_ && ldata_ == o.ldata_;
    }

protected:
    KT_String addr_src_;
    KT_String addr_dst_;
    L ldata_;
    X proxy_;
};

class KT_API KT_FileManParamsFtp
    : public KT_FileManParamsNet<KT_FtpLoginData, KT_FileManFtpOpts, KT_ProxyOptsFtp> {
public:
    const KT_FileManFtpOpts& opts_ftp() const { return opts_; }
    KT_FileManFtpOpts& opts_ftp() { return opts_; }
    std::unique_ptr<KT_FileManParams> clone(const KT_FileManParams* prev) const override;
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_FTP; }
    bool init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) override;

    const KT_FtpLoginData& ldata_ftp() const { return ldata_; }
    KT_FtpLoginData& ldata_ftp() { return ldata_; }
    std::uint32_t security() const { return security_; }
    void set_security(std::uint32_t mode) { security_ = mode; }
    std::uint32_t srv_type() const { return srv_type_; }
    void set_srv_type(std::uint32_t t) { srv_type_ = t; }
    bool anonymous() const { return anonymous_; }
    void set_anonymous(bool on) { anonymous_ = on; }

private:
    std::uint32_t security_ = 0;
    std::uint32_t srv_type_ = 0;
    bool anonymous_ = false;
};

class KT_API KT_FileManParamsSftp
    : public KT_FileManParamsNet<KT_SshLoginData, KT_FileManSftpOpts, KT_ProxyOptsSsh> {
public:
    const KT_FileManSftpOpts& opts_sftp() const { return opts_; }
    KT_FileManSftpOpts& opts_sftp() { return opts_; }
    std::unique_ptr<KT_FileManParams> clone(const KT_FileManParams* prev) const override;
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_SFTP; }
    bool init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) override;

    const KT_SshLoginData& ldata_sftp() const { return ldata_; }
    KT_SshLoginData& ldata_sftp() { return ldata_; }
};

class KT_API KT_FileManParamsHttp
    : public KT_FileManParamsNet<KT_HttpLoginData, KT_FileManHttpOpts, KT_ProxyOptsHttp> {
public:
    const KT_FileManHttpOpts& opts_http() const { return opts_; }
    KT_FileManHttpOpts& opts_http() { return opts_; }
    // A copy that keeps `prev`'s documents when it has none of its own (a running manager keeps
    // what it found when the data source is edited without documents).
    std::unique_ptr<KT_FileManParams> clone(const KT_FileManParams* prev) const override;
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_HTTP; }
    bool init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) override;

    const KT_HttpLoginData& ldata_http() const { return ldata_; }
    KT_HttpLoginData& ldata_http() { return ldata_; }
    std::uint32_t security() const { return security_; }
    void set_security(std::uint32_t s) { security_ = s; }
    bool update_docs() const { return update_docs_; }
    void set_update_docs(bool on) { update_docs_ = on; }

    // ---- documents: server paths the site is known to have, kept sorted
    // The class of a path text; `dir` is set for the directory forms and `base` is the text
    // without a trailing "." or "*".
    KT_HTTP_DOC_TYPE doc_type(const KT_String& text, bool& dir, KT_String& base) const;
    // The type of the first document that names the same place as the path, and its index.
    KT_HTTP_DOC_TYPE doc_type(const KT_String& path, std::size_t& index) const;
    // `added` tells whether the list changed; false only when a step failed.
    bool add_doc(const KT_String& text, bool& added);
    bool del_doc(const KT_String& text, bool& removed);
    // One document per CR LF line.
    bool set_docs(const KT_String& text);
    // The documents joined with CR LF.
    KT_String docs() const;
    // The documents, sorted by their texts (ordinal order of the units).
    const std::vector<KT_String>& list_docs() const { return docs_; }

private:
    // The text without a trailing "." or "*", with a trailing separator when it is a directory
    // form; the comparison form of two texts that name one place.
    KT_String doc_key(const KT_String& text, bool& dir) const;
    // The form under which two texts name one place exactly when the forms compare equal: the
    // key of a directory form, the key of a file with a trailing separator.
    KT_String doc_place(const KT_String& text) const;
    // Whether the index was built with the path rules in force (separator, case sensitivity).
    bool index_fresh() const;
    // Rebuilds the index of docs_ with the path rules in force.
    void index_docs();
    void index_erase(const KT_String& doc);

    struct DocLess {
        bool case_sens = true;
        bool operator()(const KT_String& a, const KT_String& b) const {
            return a.compare(b, case_sens) < 0;
        }
    };

    std::vector<KT_String> docs_;
    // The documents by their place (doc_place), for lookups without a scan of the list.
    std::multimap<KT_String, KT_String, DocLess> doc_index_;
    char16_t index_sep_ = 0;
    std::uint32_t security_ = 0;
    bool update_docs_ = false;
};
