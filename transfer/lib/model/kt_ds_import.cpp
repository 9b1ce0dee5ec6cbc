// Imports into the tree: another data-source file, a text in which URIs are found, and the site
// lists of WS_FTP (INI), CuteFTP (text export) and FTP Voyager (CSV export). Each reader files
// the sites of other clients into a folder of its own below the protocol's group. An import is
// all or nothing: when a reader stops at a bad line, the nodes it inserted are removed again.
#include <map>

#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "core/kt_login.h"
#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_lines.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_protocol.h"

// The state one reader keeps: the folders it filed sites into, by group kind.
class KT_DsImporter {
public:
    // The folder name is kept as a pointer, so the text must outlive the importer; the readers
    // pass string literals.
    KT_DsImporter(KT_DsTree& tree, KT_ErrHandler* err, const char16_t* folder)
        : tree_(tree), err_(err), folder_name_(folder) {}

    // The reader's folder below the protocol's group (made when missing); null without the group.
    KT_DsTreeNode* folder(KT_DS_NODE_TYPE kind);
    // Files a site into the reader's folder of its kind (or into `into`).
    void add(const KT_DsTreeNode& site, KT_DsTreeNode* into = nullptr);
    // Stops the reader with an error naming the line (the import reports it).
    bool fail(const KT_DsLines& lines, const KT_String& text) {
        // The text is parked in the tree because the reader only returns false; KT_DsTree::load
        // hands it to the error handler after the reader has ended.
        tree_.last_error_ = lines.error(text);
        return false;
    }
    KT_DsTree& tree() { return tree_; }
    KT_ErrHandler* err() { return err_; }

private:
    KT_DsTree& tree_;
    KT_ErrHandler* err_;
    const char16_t* folder_name_;
    // The nodes belong to the tree. The pointers hold for one reader's run, since a failed import
    // removes its nodes after the reader, and its importer with it, has gone.
    std::map<KT_DS_NODE_TYPE, KT_DsTreeNode*> folders_;
};

namespace {

std::unique_ptr<KT_DsTreeNodeGrp> new_group(KT_DS_NODE_TYPE kind, const KT_DsTree& tree) {
    // Null when no protocol has this kind or the protocol offers no way to make a group.
    const KT_Protocol* p = KT_Protocols::find(kind);
    return p && p->new_group ? p->new_group(&tree) : nullptr;
}

// A child group of that name, or null.
KT_DsTreeNode* child_group(const KT_DsTreeNode* parent, const KT_String& name) {
    // Looks at direct children alone and takes the first match; a site of the same name is passed
    // over. The parent must not be null.
    for (const auto& c : parent->list())
        if (c->type() == KT_DS_NODE_GRP && c->name() == name) return c.get();
    return nullptr;
}

// "server:port" unless the port is empty or the protocol's default.
KT_String with_port(const KT_String& server, const KT_String& port, unsigned long def) {
    // With the default 22, port "22" gives "host" and port " 2222 " gives "host:2222". A port of
    // blanks counts as empty.
    if (port.trim().empty() || port.as_unsigned() == def) return server;
    return server + u":" + port.trim();
}

bool is_anonymous(const KT_String& user) {
    // A missing user counts as anonymous too, so a WS_FTP section without UID becomes an anonymous
    // login.
    return user.empty() || user.compare(u"anonymous", false) == 0;
}

}  // namespace

KT_DsTreeNode* KT_DsImporter::folder(KT_DS_NODE_TYPE kind) {
    if (auto it = folders_.find(kind); it != folders_.end()) return it->second;
    KT_DsTreeNode* group = tree_.find(kind, true);
    if (!group) return nullptr;
    KT_DsTreeNode* found = child_group(group, folder_name_);
    if (!found) {
        std::unique_ptr<KT_DsTreeNodeGrp> made = new_group(kind, tree_);
        if (!made) return nullptr;
        made->set_name(folder_name_);
        // `made` keeps its own object and destroys it at the end of the block, so the node that is
        // now in the tree has to be looked up by name.
        if (tree_.create_node(group, made.get(), err_)) found = child_group(group, folder_name_);
    }
    // A failure is not remembered, so the next site of this kind tries again.
    if (found) folders_[kind] = found;
    return found;
}

void KT_DsImporter::add(const KT_DsTreeNode& site, KT_DsTreeNode* into) {
    // Without a folder, for instance when the tree has no group for the protocol, the site is
    // passed over and the reader goes on.
    if (!into) into = folder(site.type());
    // A site that cannot be inserted (it exists, it has no name) is reported and skipped.
    if (into) tree_.create_node(into, &site, err_);
}

// ---- the import ---------------------------------------------------------------------------------

bool KT_DsTree::load(KT_Informer* informer, KT_IMPORT_TYPE type, const KT_String& path,
                     KT_ErrHandler* err) {
    // Relies on KT_IMPORT_FTPVGR being the highest import type. A new type needs this bound moved
    // as well as its own case in the switch below.
    if (type > KT_IMPORT_FTPVGR) return false;
    KT_File file(path, type == KT_IMPORT_DS ? u"rb" : u"rt");
    if (!file.open()) return false;
    if (err) err->set_err(1, u"Import started.");
    KT_Stream content(4096);
    unsigned char block[4096];
    // Cleared when the content cannot grow any further. The readers are then skipped, but the file
    // is still closed and the import returns false.
    bool read = true;
    for (;;) {
        const std::size_t n = file.read(block, sizeof block, KT_TRANS_BINARY);
        if (n == 0) break;
        if (!content.append(block, n)) {
            read = false;
            break;
        }
    }
    bool ok = false;
    // Cleared so that a message left by an earlier import is not reported for this one.
    last_error_ = KT_String();
    if (read) {
        // Held off for the whole import, including the removal of nodes after a failure, so that
        // the tree is saved once at the end and not at each change. The former setting is put back
        // before that save.
        const bool autosave = set_autosave(false);
        std::vector<KT_DsTreeNode*> made;
        // Collects the nodes inserted from here on, which is what a failed import has to take out
        // again.
        made_ = &made;
        switch (type) {
            case KT_IMPORT_DS:
                ok = load(content, informer, err);
                break;
            case KT_IMPORT_TXT:
                ok = load_txt(content, informer, err);
                break;
            case KT_IMPORT_WSFTP:
                ok = load_wsftp(content, informer, err);
                break;
            case KT_IMPORT_CUTEFTP:
                ok = load_cuteftp_txt(content, informer, err);
                break;
            case KT_IMPORT_FTPVGR:
                ok = load_ftpvgr_csv(content, informer, err);
                break;
        }
        // Has to be reset before `made` goes out of scope, or the tree would keep a pointer to a
        // dead vector.
        made_ = nullptr;
        if (!ok) {
            if (err && !last_error_.empty()) err->set_err(2, last_error_);
            // Nothing of a failed import stays: the nodes go again, the latest first.
            KT_DsTreePath p;
            // Going backwards takes a site out before the folder that was made for it. The other
            // way round, removing the folder could leave pointers in `made` to nodes that went
            // with it.
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                if (path_of(*it, p)) remove(*it, false);
        }
        set_autosave(autosave);
        (void)save();
    }
    file.close();
    if (err) err->set_err(1, u"Ready.");
    return ok;
}

bool KT_DsTree::load_txt(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err) {
    KT_DsImporter imp(*this, err, u"=> Imported from a text file");
    KT_DsLines lines(content, informer);
    KT_String line;
    while (lines.next(line)) {
        const std::u16string_view v = line.view();
        std::size_t from = 0;
        for (;;) {
            // A line can hold several URIs; each turn handles one "://" and the search then goes
            // on behind it.
            const std::size_t sep = v.find(u"://", from);
            if (sep == std::u16string_view::npos) break;
            // The scheme candidates: each start within the letters before "://".
            std::size_t start = sep;
            while (start > 0 && ((v[start - 1] >= u'a' && v[start - 1] <= u'z') ||
                                 (v[start - 1] >= u'A' && v[start - 1] <= u'Z')))
                --start;
            for (std::size_t at = start; at < sep; ++at) {
                KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
                bool secure = false;
                KT_DsTreeNode::get_type(KT_String(v.substr(at, sep - at)), type, secure,
                                        KT_DS_NODE_NONE);
                if (type == KT_DS_NODE_NONE) continue;
                KT_String rest(v.substr(at));
                while (rest.ends_with(u".", true)) rest = rest.part(0, rest.length() - 1);
                KT_String scheme, host, path, port, user, pass;
                KT_UriMan::split_uri(rest, scheme, host, path, &port, &user, &pass);
                const KT_String server = port.empty() ? host : host + u":" + port;
                KT_LoginData ldata(user.trim(), pass);
                KT_DsTreeInfo info;
                // A secure scheme adds the bit 0x20; the other bits are the same in both cases.
                const std::uint16_t flags = secure ? 0x2C : 0x0C;
                // Exactly one data source has to come out. Anything else stops the reader, and
                // with it the sites already filed from earlier lines are removed.
                if (!get_info(info, type, server, &ldata, flags, KT_String()) ||
                    info.list().size() != 1)
                    return imp.fail(lines,
                                    KT_String::format_impl(u"\"%s\" names no data source", rest));
                // The node's own type picks the folder. The break then keeps the shorter
                // candidates from filing the same URI again.
                imp.add(*info.list()[0]->orig());
                break;
            }
            from = sep + 3;
        }
        lines.progress();
    }
    return true;
}

// ---- WS_FTP
// ---------------------------------------------------------------------------------------

namespace {

// The site a WS_FTP section describes, finished at the next section or the end.
struct WsFtpSite {
    // Owns the record that one of the two pointers below refers to, so they must be reset whenever
    // this node is replaced.
    std::unique_ptr<KT_DsTreeNode> node;
    // The node's parameters as its protocol's record, set with the node: one of the two.
    KT_FileManParamsFtp* ftp = nullptr;
    KT_FileManParamsSftp* sftp = nullptr;
    // Host and user are kept apart from the record because HOST and UID may stand before CONNTYPE,
    // when there is no node yet.
    KT_String host;
    KT_String user;
};

}  // namespace

bool KT_DsTree::load_wsftp(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err) {
    KT_DsImporter imp(*this, err, u"=> Imported from WS_FTP");
    KT_DsLines lines(content, informer);
    KT_String line;
    KT_String section;
    bool in_section = false;
    WsFtpSite site;
    auto add_wsftp = [&] {
        // A section without CONNTYPE has no node and one without HOST has no address; both are
        // dropped. When there is a node and `ftp` is null, `sftp` is set, which the else branch
        // relies on.
        if (site.node && !site.host.empty()) {
            if (site.ftp) {
                site.ftp->set_addr_dst(site.host);
                site.ftp->ldata_ftp().set_user(site.user);
                site.ftp->set_anonymous(is_anonymous(site.user));
            } else {
                site.sftp->set_addr_dst(site.host);
                site.sftp->ldata_sftp().set_user(site.user);
            }
            imp.add(*site.node);
        }
        // Comes after the add, which still uses the node, and keeps host and user from leaking
        // into the next section.
        site = WsFtpSite();
    };
    while (lines.next(line)) {
        // A section name needs at least one character, so "[]" is no header. The second argument
        // of part is an end position: "[a]" has length 3 and part(1, 2) gives "a".
        if (line.length() >= 3 && line.data(0) == u'[' && line.data(line.length() - 1) == u']') {
            add_wsftp();
            section = line.part(1, line.length() - 1);
            in_section = true;
        } else if (std::uint32_t eq = 0; in_section && line.contains(u'=', 0, &eq)) {
            // In "HOST=a" the sign is at 4, so the key is part(0, 4) and the value part(5, 6).
            // Lines before the first section do not get here.
            const KT_String key = line.part(0, eq).trim().upper();
            const KT_String value = line.part(eq + 1, line.length()).trim().unquot();
            if (key == u"CONNTYPE") {
                const long conn = value.as_signed();
                // A second CONNTYPE in the section replaces the node and with it the record.
                site.ftp = nullptr;
                site.sftp = nullptr;
                if (conn == 4) {
                    auto sftp = std::make_unique<KT_DsTreeNodeSftp>();
                    // Taken before the node is moved. The move hands over ownership but leaves the
                    // object where it is, so the pointer stays good.
                    site.sftp = &sftp->params_sftp();
                    site.node = std::move(sftp);
                } else {
                    auto ftp = std::make_unique<KT_DsTreeNodeFtp>();
                    site.ftp = &ftp->params_ftp();
                    // Security 1 is the value that the CuteFTP and FTP Voyager readers pair with
                    // default port 990; they pair the other values with 21.
                    site.ftp->set_security(conn == 3 ? 1 : conn == 5 ? 2 : 0);
                    site.node = std::move(ftp);
                }
                site.node->set_name(section);
                imp.folder(site.node->type());
            } else if (key == u"HOST") {
                site.host = value;
            } else if (key == u"UID") {
                site.user = value;
            }
        }
        lines.progress();
    }
    // The last section has no header after it that would finish it.
    add_wsftp();
    return true;
}

// ---- CuteFTP
// ----------------------------------------------------------------------------------------

bool KT_DsTree::load_cuteftp_txt(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err) {
    KT_DsImporter imp(*this, err, u"=> Imported from CuteFTP");
    KT_DsLines lines(content, informer);
    KT_String name, proto, host, user, port, folder;
    auto close_record = [&] {
        // A record without label or host is dropped. A run of blank lines does no harm either,
        // because the fields are empty after the first one.
        if (!name.empty() && !host.empty()) {
            std::unique_ptr<KT_DsTreeNode> node;
            // The order of the tests matters: SFTP and HTTP are picked out first, and everything
            // else, an empty protocol included, is taken as FTP.
            if (proto.contains(u"SFTP", 0, nullptr, true)) {
                auto n = std::make_unique<KT_DsTreeNodeSftp>();
                n->params_sftp().set_addr_dst(with_port(host, port, 22));
                n->params_sftp().ldata_sftp().set_user(user);
                node = std::move(n);
            } else if (proto.contains(u"HTTP", 0, nullptr, true)) {
                auto n = std::make_unique<KT_DsTreeNodeHttp>();
                const bool https = proto.contains(u"HTTPS", 0, nullptr, true);
                n->params_http().set_security(https ? 1 : 0);
                n->params_http().set_addr_dst(https ? with_port(host, port, 443) : host);
                n->params_http().ldata_http().set_user(user);
                node = std::move(n);
            } else {
                auto n = std::make_unique<KT_DsTreeNodeFtp>();
                KT_FileManParamsFtp& p = n->params_ftp();
                // The bare word "FTPS" means security 1 and default port 990, so port "990" is
                // left out and "21" is appended. Longer names containing FTPS get 3 when they have
                // the digit 3, otherwise 2, with default port 21.
                if (proto == u"FTPS") {
                    p.set_security(1);
                    p.set_addr_dst(with_port(host, port, 990));
                } else {
                    if (proto.contains(u"FTPS", 0, nullptr, true))
                        p.set_security(proto.contains(u'3') ? 3 : 2);
                    p.set_addr_dst(with_port(host, port, 21));
                }
                p.ldata_ftp().set_user(user);
                p.set_anonymous(user.empty());
                node = std::move(n);
            }
            node->set_name(name);
            node->params()->set_path_def(folder, false);
            imp.add(*node);
        }
        // Without this a field missing from the next record would take over the value of this one.
        name = proto = host = user = port = folder = KT_String();
    };
    KT_String line;
    while (lines.next(line)) {
        std::uint32_t colon = 0;
        if (line.empty()) {
            close_record();
        } else if (line.contains(u':', 0, &colon)) {
            // Keys are compared in upper case, so the spelling in the export does not matter.
            // Lines without a colon are ignored.
            const KT_String key = line.part(0, colon).trim().upper();
            const KT_String value = line.part(colon + 1, line.length()).trim();
            if (key == u"SITE LABEL")
                name = value;
            else if (key == u"PROTOCOL TYPE")
                proto = value.upper();
            else if (key == u"HOSTNAME")
                host = value;
            else if (key == u"USERNAME")
                user = value;
            else if (key == u"PORT")
                port = value;
            else if (key == u"DEFAULT REMOTE FOLDER")
                folder = value;
        }
        lines.progress();
    }
    // The file need not end with a blank line, so the last record is closed here.
    close_record();
    return true;
}

// ---- FTP Voyager
// ------------------------------------------------------------------------------------

bool KT_DsTree::load_ftpvgr_csv(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err) {
    KT_DsImporter imp(*this, err, u"=> Imported from FTP Voyager");
    KT_DsLines lines(content, informer);
    KTTL::KT_ListVal<KT_String> header;
    KTTL::KT_ListVal<KT_String> row;
    // Indexes kNames, `at` and `has`, so a new column goes in the same place in the enum and in
    // kNames, before kCols.
    enum Col { kDesc, kName, kSite, kUser, kPass, kSec, kPort, kParent, kCols };
    static const char16_t* const kNames[kCols] = {u"DESCRIPTION", u"NAME",         u"SITE",
                                                  u"USER ID",     u"PASSWORD",     u"SECURITY TYPE",
                                                  u"PORT",        u"PARENT FOLDER"};
    // The position of each column in a row; it has a meaning only where `has` is true.
    std::uint32_t at[kCols] = {};
    bool has[kCols] = {};
    bool have_header = false;
    KT_String line;
    while (lines.next(line)) {
        lines.progress();
        if (line.empty()) continue;
        if (!have_header) {
            if (!line.parse_csv(header) || header.list_count() == 0)
                return imp.fail(lines, u"the CSV header names no column");
            for (unsigned c = 0; c < kCols; ++c) {
                KTTL::KT_ListVal<KT_String> trimmed;
                for (unsigned i = 0; i < header.list_count(); ++i)
                    if (!trimmed.append(header.at(i).trim())) return false;
                // Columns are found by their trimmed title, so they may stand in any order and
                // unknown ones are ignored.
                has[c] = KT_String(kNames[c]).in(trimmed, false, &at[c]);
            }
            have_header = true;
            continue;
        }
        // Equal counts also make the positions found in the header valid for row.at below.
        if (!line.parse_csv(row) || row.list_count() != header.list_count())
            return imp.fail(lines,
                            KT_String::format_impl(u"the row has %u fields where the header has %u",
                                                   row.list_count(), header.list_count()));
        // These five columns are required. Description, port and parent folder may be missing, in
        // which case `field` gives an empty string for them.
        if (!has[kName] || !has[kSite] || !has[kUser] || !has[kPass] || !has[kSec]) continue;
        auto field = [&](Col c) { return has[c] ? row.at(at[c]).trim() : KT_String(); };
        const long sec = field(kSec).as_signed();
        const KT_String user = field(kUser);
        std::unique_ptr<KT_DsTreeNode> node;
        if (sec == 4) {
            auto n = std::make_unique<KT_DsTreeNodeSftp>();
            n->params_sftp().set_addr_dst(with_port(field(kSite), field(kPort), 22));
            // Here the user name itself has to say anonymous; the FTP branch has a flag for it and
            // leaves the name empty.
            n->params_sftp().ldata_sftp().set_user(user.empty() ? KT_String(u"anonymous") : user);
            n->params_sftp().ldata_sftp().set_pass(field(kPass));
            node = std::move(n);
        } else {
            auto n = std::make_unique<KT_DsTreeNodeFtp>();
            KT_FileManParamsFtp& p = n->params_ftp();
            // The export's 1 and 2 change places: 2 becomes security 1 with default port 990, and
            // 1 becomes security 2 with default port 21. Port "990" is thus dropped for 2 but kept
            // as "site:990" for 1.
            p.set_security(sec == 1 ? 2 : sec == 2 ? 1 : sec == 3 ? 3 : 0);
            p.set_addr_dst(with_port(field(kSite), field(kPort), sec == 2 ? 990 : 21));
            p.ldata_ftp().set_user(user);
            p.ldata_ftp().set_pass(field(kPass));
            p.set_anonymous(user.empty());
            node = std::move(n);
        }
        node->set_name(field(kName));
        node->set_comment(field(kDesc));
        KT_DsTreeNode* into = imp.folder(node->type());
        KTTL::KT_ListVal<KT_String> names;
        // The parent folder is a path with dots: "Work.Clients" files the site into Clients below
        // Work, both below the reader's folder. When parse returns false, the site goes straight
        // into the reader's folder.
        if (into && field(kParent).parse(names, KT_String(u"."), false)) {
            for (unsigned i = 0; i < names.list_count() && into; ++i) {
                KT_DsTreeNode* next = child_group(into, names.at(i));
                if (!next) {
                    // A missing level starts as a clone of its parent and so has the parent's
                    // kind; name and comment are replaced because they describe the parent.
                    std::unique_ptr<KT_DsTreeNode> made = clone(into, true);
                    made->set_name(names.at(i));
                    made->set_comment(KT_String());
                    if (create_node(into, made.get(), err)) next = child_group(into, names.at(i));
                }
                if (!next) {
                    // When one level cannot be made, the site goes into the reader's folder and
                    // not into the part of the path that exists.
                    into = imp.folder(node->type());
                    break;
                }
                into = next;
            }
        }
        imp.add(*node, into);
    }
    return true;
}
