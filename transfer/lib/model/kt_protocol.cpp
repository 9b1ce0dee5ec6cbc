/*
 * Holds one constant row per protocol and answers lookups by scanning the rows for the first
 * match. A row carries data (words, schemes, ports, capability bits) together with plain function
 * pointers, so a caller finds a row and then calls its factory or class check. Some of these
 * pointers are null, as the local computer's new_user_source and new_group are, and must be tested
 * before a call. The rows handed out lie in the static table: they stay valid for the whole run
 * and are not to be deleted.
 */
#include "model/kt_protocol.h"

#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"
#include "model/kt_fman_opts.h"
#include "model/kt_http_opts.h"
#include "model/kt_sftp_opts.h"

namespace {

template <class Group>
std::unique_ptr<KT_DsTreeNodeGrp> new_group_of(const KT_DsTreeView* tree) {
    return tree ? std::make_unique<Group>(*tree) : std::make_unique<Group>();
}

// The conversion to a pointer to Base happens in the return. A function returning unique_ptr<T>
// would not fit a table field whose function type returns unique_ptr<Base>.
template <class T, class Base>
std::unique_ptr<Base> make_as() {
    return std::make_unique<T>();
}

// A null node gives false, and a class derived from T counts as T.
template <class T>
bool is_a(const KT_DsTreeNode* node) {
    return dynamic_cast<const T*>(node) != nullptr;
}

// A new HTTP data source takes the server's root document into its document list when it keeps
// that list up to date (off in a new one).
std::unique_ptr<KT_DsTreeNode> new_http_source() {
    auto node = std::make_unique<KT_DsTreeNodeHttp>();
    bool changed = false;
    (void)node->node_doc_add(KT_String(u"/"), changed, false);
    return node;
}

// One row per protocol. The schemes and default ports are those of KT_UriMan::conv_prot, which
// the registry's test holds them to.
constexpr KT_Protocol kProtocolRows[] = {
    {.type = KT_DS_NODE_STD,
     .man_type = KT_FILE_MAN_STD,
     .word = u"STD",
     .name = u"Local computer",
     .plain = {},
     .secure = {},
     .caps = KT_PROTO_CAP_LOCAL | KT_PROTO_CAP_DELETE_TREE | KT_PROTO_CAP_SCHEDULED_WATCH |
             KT_PROTO_CAP_KEEP_TIMES,
     .new_source = make_as<KT_DsTreeNodeStd, KT_DsTreeNode>,
     .new_opts = make_as<KT_FileManStdOpts, KT_FileManOpts>,
     .is_source = is_a<KT_DsTreeNodeStd>},
    {.type = KT_DS_NODE_FTP,
     .man_type = KT_FILE_MAN_FTP,
     .word = u"FTP",
     .name = u"FTP",
     .group_name = u"Ftp",
     .plain = {.name = u"FTP", .port = 21},
     .secure = {.name = u"FTPS", .port = 990},
     .caps = KT_PROTO_CAP_SERVER | KT_PROTO_CAP_ANONYMOUS | KT_PROTO_CAP_SERVER_COPY |
             KT_PROTO_CAP_FOLDER_PICK | KT_PROTO_CAP_SCHEDULED_WATCH | KT_PROTO_CAP_SECURE_ID |
             KT_PROTO_CAP_ASCII_TYPE,
     .new_source = make_as<KT_DsTreeNodeFtp, KT_DsTreeNode>,
     .new_user_source = make_as<KT_DsTreeNodeFtp, KT_DsTreeNode>,
     .new_group = new_group_of<KT_DsTreeNodeGrpFtp>,
     .new_opts = make_as<KT_FileManFtpOpts, KT_FileManOpts>,
     .is_source = is_a<KT_DsTreeNodeFtp>,
     .is_group = is_a<KT_DsTreeNodeGrpFtp>},
    {.type = KT_DS_NODE_HTTP,
     .man_type = KT_FILE_MAN_HTTP,
     .word = u"HTTP",
     .name = u"HTTP/WebDAV",
     .group_name = u"Http",
     .plain = {.name = u"HTTP", .port = 80},
     .secure = {.name = u"HTTPS", .port = 443},
     .caps = KT_PROTO_CAP_SERVER | KT_PROTO_CAP_LOGIN_OPTIONAL | KT_PROTO_CAP_DELETE_TREE |
             KT_PROTO_CAP_ENTRY_RANGES | KT_PROTO_CAP_STATELESS,
     .new_source = make_as<KT_DsTreeNodeHttp, KT_DsTreeNode>,
     .new_user_source = new_http_source,
     .new_group = new_group_of<KT_DsTreeNodeGrpHttp>,
     .new_opts = make_as<KT_FileManHttpOpts, KT_FileManOpts>,
     .is_source = is_a<KT_DsTreeNodeHttp>,
     .is_group = is_a<KT_DsTreeNodeGrpHttp>},
    {.type = KT_DS_NODE_SFTP,
     .man_type = KT_FILE_MAN_SFTP,
     .word = u"SFTP",
     .name = u"SFTP",
     .group_name = u"SFtp",
     .plain = {.name = u"SFTP", .port = 22},
     .secure = {},
     .plain_is_secure = true,
     .caps = KT_PROTO_CAP_SERVER | KT_PROTO_CAP_FOLDER_PICK | KT_PROTO_CAP_SCHEDULED_WATCH |
             KT_PROTO_CAP_KEEP_TIMES,
     .new_source = make_as<KT_DsTreeNodeSftp, KT_DsTreeNode>,
     .new_user_source = make_as<KT_DsTreeNodeSftp, KT_DsTreeNode>,
     .new_group = new_group_of<KT_DsTreeNodeGrpSftp>,
     .new_opts = make_as<KT_FileManSftpOpts, KT_FileManOpts>,
     .is_source = is_a<KT_DsTreeNodeSftp>,
     .is_group = is_a<KT_DsTreeNodeGrpSftp>},
};

}  // namespace

// Falls back to the plain name when there is no secured one: HTTP gives "HTTPS" when secured, SFTP
// gives "SFTP" either way, and the local computer gives an empty string.
KT_String KT_Protocol::scheme(bool secured) const {
    const char16_t* text = secured && secure.name ? secure.name : plain.name;
    return text ? KT_String(text) : KT_String();
}

std::span<const KT_Protocol> KT_Protocols::all() {
    return kProtocolRows;
}

const KT_Protocol* KT_Protocols::find(KT_DS_NODE_TYPE type) {
    for (const KT_Protocol& p : kProtocolRows)
        if (p.type == type) return &p;
    return nullptr;
}

const KT_Protocol* KT_Protocols::find_man(KT_FILE_MAN_TYPE type) {
    for (const KT_Protocol& p : kProtocolRows)
        if (p.man_type == type) return &p;
    return nullptr;
}

const KT_Protocol* KT_Protocols::find_scheme(const KT_String& scheme, bool* secured) {
    const KT_String s = scheme.trim().upper();
    if (s.empty()) return nullptr;
    for (const KT_Protocol& p : kProtocolRows) {
        // The names are tested for null before the comparison because the local computer has
        // neither scheme and SFTP has no secured one.
        const bool plain = p.plain.name && s == p.plain.name;
        if (!plain && !(p.secure.name && s == p.secure.name)) continue;
        // Written only on a match, so the caller's variable is left alone when null is returned. "
        // FTP" gives false, "ftps" gives true, and "sftp" matches a plain name yet gives true
        // through plain_is_secure.
        if (secured) *secured = !plain || p.plain_is_secure;
        return &p;
    }
    return nullptr;
}

// No trimming or change of case here: "ftp" finds nothing. Each row has a word, so no null test is
// needed.
const KT_Protocol* KT_Protocols::find_word(const KT_String& word) {
    for (const KT_Protocol& p : kProtocolRows)
        if (word == p.word) return &p;
    return nullptr;
}
