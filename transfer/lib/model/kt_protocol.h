// KT_Protocol: the descriptor of one kind of data source (the local computer, FTP, SFTP,
// HTTP/WebDAV), and KT_Protocols, the table of them, found by URI scheme, by the type word of
// tarvex.ds, by the data-source kind or by the file-manager kind. Code that asks "which protocol
// can do X" reads a capability here instead of comparing kinds; code that makes a protocol's
// objects takes the factory here instead of switching on the kind.
//
// The descriptor names what the layers up to the data sources know: schemes and default ports,
// the words, the capabilities, and the factories of the data-source node, of its group and of its
// option record. The engine adds the factories of the file manager (and through it the workers and
// the protocol's own manager) in a row of its own found by the same kinds
// (`engine/kt_protocol_engine.h`); the client registers its property pages per data-source kind.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "model/kt_ds_node.h"
#include "model/kt_fman_params.h"

class KT_DsTreeNodeGrp;
class KT_FileManOpts;

// What a protocol can do, as the library and the client ask it.
enum KT_PROTO_CAP : std::uint32_t {
    KT_PROTO_CAP_SERVER = 0x01,         // a server reached by address: a user makes data sources of it
    KT_PROTO_CAP_ANONYMOUS = 0x02,      // an anonymous login (user "anonymous", no password)
    KT_PROTO_CAP_LOGIN_OPTIONAL = 0x04, // a server that may be used without any login
    KT_PROTO_CAP_SERVER_COPY = 0x08,    // copies straight from one server to another (FXP)
    KT_PROTO_CAP_FOLDER_PICK = 0x10,    // a real folder tree that a folder can be picked from
    KT_PROTO_CAP_DELETE_TREE = 0x20,    // deletes a folder with its contents in one request
    KT_PROTO_CAP_ENTRY_RANGES = 0x40,   // each file says whether it is sent in ranges (parts)
    KT_PROTO_CAP_SCHEDULED_WATCH = 0x80,// a watch of the server may be scheduled
    KT_PROTO_CAP_LOCAL = 0x100,         // the local file system, reached without a connection
    KT_PROTO_CAP_SECURE_ID = 0x200,     // a data source's identity tells a secured one apart
    KT_PROTO_CAP_KEEP_TIMES = 0x400,    // a file written keeps its source's modification time
    KT_PROTO_CAP_ASCII_TYPE = 0x800,    // the server converts text itself (FTP's TYPE A)
    KT_PROTO_CAP_STATELESS = 0x1000,    // no session between requests: no current folder to ask
                                        // for (HTTP, RFC 9110 3.3)
};

// One URI scheme of a protocol. A null name: the protocol has no such scheme.
struct KT_ProtocolScheme {
    const char16_t* name = nullptr;  // upper case, as the data sources write it: "FTPS"
    std::uint16_t port = 0;          // the default port
};

struct KT_API KT_Protocol {
    KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
    KT_FILE_MAN_TYPE man_type = KT_FILE_MAN_STD;
    // The type word of tarvex.ds ("FTP"); its group's is "GROUP|" and the word.
    const char16_t* word = nullptr;
    // The name shown to the user.
    const char16_t* name = nullptr;
    // The name of the group the tree makes for it at start ("Ftp"); null: no group.
    const char16_t* group_name = nullptr;
    // The URI schemes: plain and secured (TLS). SFTP's plain scheme is secure by itself.
    KT_ProtocolScheme plain;
    KT_ProtocolScheme secure;
    bool plain_is_secure = false;
    std::uint32_t caps = 0;  // KT_PROTO_CAP bits

    std::unique_ptr<KT_DsTreeNode> (*new_source)() = nullptr;
    // A data source as a user starts a new one (HTTP's with the server's root document, when it
    // keeps its document list); null for a protocol whose data sources a user does not make.
    std::unique_ptr<KT_DsTreeNode> (*new_user_source)() = nullptr;
    // A group of this kind; `tree` null makes a template that takes no defaults from a tree.
    std::unique_ptr<KT_DsTreeNodeGrp> (*new_group)(const KT_DsTreeView* tree) = nullptr;
    // The option record of its data sources and groups, with the defaults.
    std::unique_ptr<KT_FileManOpts> (*new_opts)() = nullptr;
    // Whether a node is of the protocol's data-source class, or of its group class (null for a
    // protocol without groups): what a caller checks before it takes the node as one of them.
    bool (*is_source)(const KT_DsTreeNode* node) = nullptr;
    bool (*is_group)(const KT_DsTreeNode* node) = nullptr;

    bool can(KT_PROTO_CAP cap) const { return (caps & cap) != 0; }
    // The scheme of a data source, secured or not, upper case; empty without one.
    KT_String scheme(bool secured) const;
};

class KT_API KT_Protocols {
public:
    // Every protocol, in the order the tree lists its groups (local computer first).
    static std::span<const KT_Protocol> all();

    // Null for a kind that is no protocol (groups, favourites, instances).
    static const KT_Protocol* find(KT_DS_NODE_TYPE type);
    static const KT_Protocol* find_man(KT_FILE_MAN_TYPE type);
    // By a URI scheme, case and surrounding blanks ignored; `secured` (when given) tells whether
    // the scheme is the secured one. Null for an unknown or empty scheme.
    static const KT_Protocol* find_scheme(const KT_String& scheme, bool* secured = nullptr);
    // By the type word of tarvex.ds (exact, upper case); null for another word.
    static const KT_Protocol* find_word(const KT_String& word);

    // Whether the data-source kind is a protocol with the capability.
    static bool can(KT_DS_NODE_TYPE type, KT_PROTO_CAP cap) {
        const KT_Protocol* p = find(type);
        return p && p->can(cap);
    }
    static bool can_man(KT_FILE_MAN_TYPE type, KT_PROTO_CAP cap) {
        const KT_Protocol* p = find_man(type);
        return p && p->can(cap);
    }
    static bool can_scheme(const KT_String& scheme, KT_PROTO_CAP cap) {
        const KT_Protocol* p = find_scheme(scheme);
        return p && p->can(cap);
    }
};
