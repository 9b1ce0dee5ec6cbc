// The verb handlers of KT_CmdProc: each takes its switches, turns its URIs into candidate data
// sources of the tree, lets the host adjust the command and then registers or removes a data
// source, or makes one request through the host's factories.
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_login.h"
#include "core/kt_uri.h"
#include "facade/kt_cmd_proc.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_fman_params.h"
#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "requests/kt_req_tasks.h"

namespace {

// The search flags of the candidates.
constexpr std::uint16_t kFlagsRequest = KT_DS_INFO_COPY | KT_DS_INFO_NEW | KT_DS_INFO_TEMP;
// Unlike kFlagsRequest this carries no KT_DS_INFO_TEMP. cmd_reg adds KT_DS_INFO_RDONLY and
// KT_DS_INFO_PASS itself when the switches ask for them.
constexpr std::uint16_t kFlagsReg =
    KT_DS_INFO_COPY | KT_DS_INFO_NO_INST | KT_DS_INFO_NEW | KT_DS_INFO_SRV;
// No KT_DS_INFO_NEW here: cmd_unreg works only on a data source that already has its node, and
// refuses a new candidate.
constexpr std::uint16_t kFlagsUnreg = KT_DS_INFO_COPY | KT_DS_INFO_NO_INST | KT_DS_INFO_GROUPS;

// Takes the switch out of the list and tells whether it was there. Handlers remove the switches
// they know this way, so whatever remains is unknown and makes the command fail.
bool pop(KT_CmdWords& switches, const char16_t* name) {
    return KT_CmdLine::pop_param(switches, KT_String(name), nullptr);
}

KT_String with_arg(const char16_t* format, const KT_String& arg) {
    KT_String msg;
    msg.format(format, arg);
    return msg;
}

// The message of a URI that names nothing, its password hidden.
KT_String invalid_uri(const KT_String& uri) {
    return with_arg(u"Invalid URI %s.", KT_CmdLine::redact_uri(uri));
}

const KT_String kInvalidDs(u"Invalid data source.");
// Reaches only the result file: each use passes `quiet` to fail(), so a cancelled command is not
// reported as an error.
const KT_String kCancelled(u"Cancelled");

// A local folder's path with exactly one trailing separator; other paths as they are.
KT_String dir_form(const KT_String& path) {
    // With an error code is_directory does not throw; a path that cannot be examined counts as no
    // folder and comes back unchanged.
    std::error_code ec;
    if (!std::filesystem::is_directory(KT_File::native(path), ec)) return path;
    // "/data//" shrinks to "/data" in the loop and ends as "/data/". The length test in the loop
    // keeps the root "/" from becoming empty.
    KT_String p = path;
    while (p.length() > 1 && p.data(p.length() - 1) == u'/') p = p.part(0, p.length() - 1);
    if (p.data(p.length() - 1) != u'/') p += u'/';
    return p;
}

// The last name of a path that names a file (no trailing separator, no wildcard); else empty.
KT_String file_name_of(const KT_String& path) {
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < path.length(); ++i)
        if (path.data(i) == u'/' || path.data(i) == u'\\') start = i + 1;
    // For "/pub/a.txt" start is 5 and the name is "a.txt"; for "/pub/" start is 5 as well, which
    // is the length, so the name is empty.
    const KT_String name = path.part(start, path.length());
    if (name.contains(u'*') || name.contains(u'?')) return KT_String();
    return name;
}

// The read-only marks of a node and those below it, to put back when a removal fails.
void save_marks(KT_DsTreeNode* node, std::vector<std::pair<KT_DsTreeNode*, bool>>& marks) {
    // A node without options has no mark to save, but its children are still visited.
    if (const KT_FileManOpts* o = node->opts()) marks.emplace_back(node, o->rdonly());
    for (const auto& child : node->list()) save_marks(child.get(), marks);
}

}  // namespace

// Handlers call this before they look at anything else, so that even a failure over another switch
// respects NOERR and RESULT. With `result` false, RESULT stays in the list and is refused as
// unknown later, as in cmd_req_op.
KT_CmdProc::Outcome KT_CmdProc::outcome(KT_CmdWords& switches, bool result) {
    Outcome out;
    out.noerr = pop(switches, u"NOERR");
    if (result) pop_param(switches, KT_String(u"RESULT"), &out.result);
    return out;
}

// The shared start of cmd_single, cmd_reg and cmd_unreg. The caller must have popped its own
// switches before, since any left over fails the command here. On true, `info` holds at least one
// candidate, but its select() may still give null, which the callers check.
bool KT_CmdProc::candidates(const Outcome& out, const KT_CmdWords& switches, const KT_String& text,
                            bool local_ok, std::uint16_t flags, const KT_String& folder, Uri& uri,
                            KT_DsTreeInfo& info) {
    if (switches.entries() > 0) return fail_leftover(out, switches);
    uri = split(text, local_ok);
    if (uri.type == KT_DS_NODE_NONE) return fail(out, invalid_uri(text));
    if (!collect(info, uri, flags, folder)) return fail(out, kInvalidDs);
    return true;
}

// The common way out of a failed command; it returns false so that a handler can end with it.
// `quiet` and NOERR silence only the report: the failure is passed to result() in any case, with
// an empty text when `keep_out` is set.
bool KT_CmdProc::fail(const Outcome& out, const KT_String& msg, bool quiet, bool keep_out) {
    if (!quiet && !out.noerr) report(msg);
    result(out.result, false, keep_out ? KT_String() : msg);
    return false;
}

bool KT_CmdProc::fail_leftover(const Outcome& out, const KT_CmdWords& switches) {
    // Only the first leftover is named, even when there are several.
    return fail(out, with_arg(u"Unrecognized parameter %s.", switches.at(0)));
}

KT_CmdProc::Uri KT_CmdProc::split(const KT_String& text, bool local_ok) const {
    Uri u;
    KT_String scheme, host, port, user, pass;
    KT_UriMan::split_uri(text, scheme, host, u.path, &port, &user, &pass);
    if (!scheme.empty()) {
        // Set for a scheme of unknown type too, so that cmd_cp does not take such a text for a
        // plain path.
        u.scheme = true;
        KT_DsTreeNode::get_type(scheme, u.type, u.secure, KT_DS_NODE_NONE);
        // Host "h" with port "2121" gives "h:2121"; without a port the host stands alone.
        u.addr = port.empty() ? host : host + u":" + port;
        u.login.set_user(user);
        u.login.set_pass(pass);
    } else if (local_ok && !u.path.empty()) {
        // Only callers that pass `local_ok` get here. cmd_reg and cmd_unreg do not, so a plain
        // path is an invalid URI to them.
        u.type = KT_DS_NODE_STD;
    }
    return u;
}

bool KT_CmdProc::collect(KT_DsTreeInfo& info, const Uri& uri, std::uint16_t flags,
                         const KT_String& folder) const {
    if (uri.secure) flags |= KT_DS_INFO_SECURE;
    // A local copy, because `uri` is const while get_info takes a pointer to a login it could
    // change.
    KT_LoginData login = uri.login;
    // A URI without a login searches with null, not with an empty login.
    KT_LoginData* ldata = login.empty() ? nullptr : &login;
    // An empty list counts as a failure too, so the callers go on only with at least one
    // candidate.
    return host_.tree().get_info(info, uri.type, uri.addr, ldata, flags, folder) &&
           !info.list().empty();
}

// Turns the chosen candidate into a node of the tree: a new one is added from its clone, an
// existing one only gets its status set. Null when there is no node to give, which callers must
// treat as a failure.
KT_DsTreeNode* KT_CmdProc::made_node(KT_DsTreeNodeInfo& sel) {
    KT_DsTree& tree = host_.tree();
    if (sel.new_node()) return tree.new_ds(sel.clone(), KT_TREE_FLAG_SHOW_ALL);
    KT_DsTreeNode* node = sel.orig();
    if (node) tree.set_status(node, KT_TREE_FLAG_SHOW_ALL);
    return node;
}

// Like the form above, but a password given in the URI must not silently give way to a different
// stored one. Without a password, or with the same one, nothing special happens and the short form
// does the work.
KT_DsTreeNode* KT_CmdProc::made_node(KT_DsTreeInfo& info, KT_DsTreeNodeInfo& sel,
                                     const KT_LoginData& login) {
    KT_DsTreeNode* node = sel.new_node() ? nullptr : sel.orig();
    const KT_FileManParams* params = node ? node->params() : nullptr;
    if (!params || login.pass().empty() || params->ldata().pass() == login.pass())
        return made_node(sel);
    // A data source that is not temporary keeps its stored login. The first new candidate of the
    // list is used in its place, and the selected one only when the list has no new candidate.
    if (const KT_FileManOpts* o = node->opts(); !o || !o->temporary()) {
        for (const auto& entry : info.list())
            if (entry->new_node()) return made_node(*entry);
        return made_node(sel);
    }
    // A temporary data source takes over the login from the URI. The change is made on a clone and
    // applied through the host, so the node itself is not edited here.
    KT_DsTree& tree = host_.tree();
    std::unique_ptr<KT_DsTreeNode> copy = tree.clone(node, false);
    if (!copy || !copy->params()) return nullptr;
    copy->params()->set_ldata(login, true);
    // Not the stored password, and not the one the server may have refused: the line fails.
    if (!host_.update_ds(node, copy.get())) return nullptr;
    tree.set_status(node, KT_TREE_FLAG_SHOW_ALL);
    return node;
}

// Makes the path known to the data source's node. A node that is not found is no failure, and the
// running file managers are told only when the path was really added.
bool KT_CmdProc::offer_doc(const KT_FileManId& id, const KT_String& path) {
    KT_DsTreeNode* node = host_.tree().find(KT_FileManId(id, 0));
    if (!node) return true;
    bool added = false;
    if (!node->node_doc_add(path, added, false)) return false;
    return !added || host_.upd_fman_param(node);
}

bool KT_CmdProc::made_request(const Outcome& out, std::uint32_t id, const KT_String& why) {
    // Stored before the test, so a refused request leaves 0 here and not the id of an earlier
    // command.
    id_new_ = id;
    if (id != 0) return true;
    // The factory has reported its reason itself; the result file gets it too.
    result(out.result, false, why.empty() ? KT_String(u"The request could not be created.") : why);
    return false;
}

// Switches, both URIs and both searches are checked before the tree is touched. Then the host may
// adjust the command, the two nodes are made, and the copy request is created last.
bool KT_CmdProc::cmd_cp(KT_CmdWords& switches, const KT_String& src, const KT_String& dst,
                        KT_FILEOP fop, std::uint8_t mode) {
    const Outcome out = outcome(switches, true);
    const bool noinfo = pop(switches, u"NOINFO");
    const bool force = pop(switches, u"FORCE");
    const bool skipsz = pop(switches, u"SKIPSZ");
    const bool skiptmsz = pop(switches, u"SKIPTMSZ");
    const bool ascii = pop(switches, u"ASCII");
    const bool binary = pop(switches, u"BINARY");
    const bool delsrc = pop(switches, u"DELSRC");
    KT_String timing;
    const bool mirror = mode == KT_CMD_CP_MIRROR1 || mode == KT_CMD_CP_MIRROR2;
    // TIMING is popped only in the two mirror modes; in any other mode it stays in the list and is
    // refused as unknown just below.
    const bool has_timing = mirror && pop_param(switches, KT_String(u"TIMING"), &timing);
    if (switches.entries() > 0) return fail_leftover(out, switches);
    if (ascii && binary)
        return fail(out, KT_String(u"ASCII and BINARY modes cannot be specified together."));

    const Uri s = split(src, true);
    if (s.type == KT_DS_NODE_NONE) return fail(out, invalid_uri(src));
    Uri d = split(dst, true);
    if (!d.scheme) {
        // A file operation without a destination copies into a new temporary file. If none can be
        // made, the destination goes on without a type.
        if (dst.empty() && fop != KT_FILEOP_NONE) {
            d.path = host_.file_op_tmp(s.path);
            d.type = d.path.empty() ? KT_DS_NODE_NONE : KT_DS_NODE_STD;
        }
        // The trailing separator is added only if the folder exists at this moment; a destination
        // written as a URI with a scheme never comes here.
        if (KT_Protocols::can(d.type, KT_PROTO_CAP_LOCAL)) d.path = dir_form(d.path);
    }
    // An empty destination is no invalid URI. It passes without a type, and the search below
    // decides whether there are candidates for it.
    if (!dst.empty() && d.type == KT_DS_NODE_NONE) return fail(out, invalid_uri(dst));

    KT_DsTreeInfo src_info, dst_info;
    if (!collect(src_info, s, kFlagsRequest, KT_String()) ||
        !collect(dst_info, d, kFlagsRequest, KT_String()))
        return fail(out, kInvalidDs);

    KT_FileReqTransParamsCp params;
    if (has_timing) {
        // Starts from the parameters' own mirror_tm, so that value survives if the timing text
        // does not set it.
        KT_CmdTiming t{.mirror_tm = params.mirror_tm(), .dayspec = 0, .tm_def = 0};
        if (!KT_CmdLine::parse_timing(timing, t))
            return fail(out, with_arg(u"Invalid timing parameter (%s).", timing));
        params.set_mirror_tm(t.mirror_tm);
        params.set_dayspec(t.dayspec);
        params.set_tm_def(t.tm_def);
    }
    params.set_op_mode(mode);
    if (force) params.set_forced_exec(KT_FEXEC_ON);
    // The order matters when both switches are given: the 1 of SKIPTMSZ replaces the 2 of SKIPSZ.
    if (skipsz) params.set_skip_tmsz(2);
    if (skiptmsz) params.set_skip_tmsz(1);
    if (ascii) params.set_tmode(KT_TRANS_ASCII);
    if (binary) params.set_tmode(KT_TRANS_BINARY);
    params.set_del_src(delsrc);
    params.set_id_ret(out.result);
    params.set_quiet(noinfo);

    KT_DsTreeNodeInfo* src_sel = src_info.select();
    KT_DsTreeNodeInfo* dst_sel = dst_info.select();
    KT_String src_path = s.path;
    KT_String dst_path = d.path;
    // With NOINFO the host is not asked, and an empty destination path is not filled in either.
    if (!noinfo) {
        // The host is offered the source's own name as a proposal: "/pub/a.txt" gives "a.txt",
        // while a folder or a wildcard source leaves the path empty.
        if (src_sel && dst_path.empty() && src_sel->clone() && src_sel->clone()->opts())
            dst_path = file_name_of(src_path);
        if (!steps().adj_params_cp(params, src_info, src_sel, s.type, s.addr, src_path, dst_info,
                                   dst_sel, d.type, d.addr, dst_path, out.noerr, fop))
            return fail(out, kCancelled, true);
    }
    // Tested only after the host's step, so a missing selection is no failure before the host was
    // asked. The reason goes to the result file alone.
    if (!src_sel || !dst_sel) return fail(out, kInvalidDs, true);

    // New temporary data sources must live until the request holds them.
    const bool deltemp = host_.set_deltemp(false);
    bool ok = false;
    // The destination comes first; when it cannot be made, the source is not made either.
    KT_DsTreeNode* dst_node = made_node(dst_info, *dst_sel, d.login);
    KT_DsTreeNode* src_node = dst_node ? made_node(src_info, *src_sel, s.login) : nullptr;
    if (src_node) {
        const KT_FileManId src_id = src_node->id();
        const KT_FileManId dst_id = dst_node->id();
        // The source path must be accepted by its data source before the request is created.
        if (offer_doc(src_id, src_path)) {
            KT_String why;
            const std::uint32_t id =
                host_.copy(src_id, dst_id, src_path, dst_path, params, fop, why);
            ok = made_request(out, id, why);
        } else {
            // No reason is known at this point, so the result file gets the failure without a
            // text.
            result(out.result, false, KT_String());
        }
    } else {
        result(out.result, false, KT_String());
    }
    // Puts back the state found at the start instead of switching deletion on, and is reached on
    // success and failure alike. A new return above it would leave the deletion off.
    host_.set_deltemp(deltemp);
    return ok;
}

// The kinds of cmd_single.
enum KT_CMD_SINGLE : std::uint8_t {
    // These values are indexes into the `common` table of cmd_single, so a new kind needs its
    // entry there at the same position.
    KT_CMD_SINGLE_MKDIR,
    KT_CMD_SINGLE_RM,
    KT_CMD_SINGLE_REN,
    KT_CMD_SINGLE_WATCH,
};

bool KT_CmdProc::cmd_mkdir(KT_CmdWords& switches, const KT_String& uri) {
    return cmd_single(switches, uri, KT_String(), KT_CMD_SINGLE_MKDIR);
}

bool KT_CmdProc::cmd_rm(KT_CmdWords& switches, const KT_String& uri) {
    return cmd_single(switches, uri, KT_String(), KT_CMD_SINGLE_RM);
}

bool KT_CmdProc::cmd_ren(KT_CmdWords& switches, const KT_String& uri, const KT_String& new_name) {
    return cmd_single(switches, uri, new_name, KT_CMD_SINGLE_REN);
}

bool KT_CmdProc::cmd_watch(KT_CmdWords& switches, const KT_String& uri) {
    return cmd_single(switches, uri, KT_String(), KT_CMD_SINGLE_WATCH);
}

// Does the work of the four verbs with one URI. All four parameter sets exist, but only the one
// chosen by `kind` is filled and used; the common settings are written through a base reference.
bool KT_CmdProc::cmd_single(KT_CmdWords& switches, const KT_String& uri,
                            const KT_String& new_name_arg, std::uint8_t kind) {
    const Outcome out = outcome(switches, true);
    const bool noinfo = pop(switches, u"NOINFO");
    const bool force = pop(switches, u"FORCE");
    Uri u;
    KT_DsTreeInfo info;
    if (!candidates(out, switches, uri, true, kFlagsRequest, KT_String(), u, info)) return false;

    KT_FileReqTransParamsMkdir p_mkdir;
    KT_FileReqTransParamsRm p_rm;
    KT_FileReqTransParamsRen p_ren;
    KT_FileReqTransParamsWatch p_watch;
    // Same order as KT_CMD_SINGLE: kind 2, for example, picks p_ren.
    KT_FileReqTransParams* common[] = {&p_mkdir, &p_rm, &p_ren, &p_watch};
    KT_FileReqTransParams& params = *common[kind];
    if (force) params.set_forced_exec(KT_FEXEC_ON);
    params.set_id_ret(out.result);
    params.set_quiet(noinfo);

    KT_DsTreeNodeInfo* sel = info.select();
    KT_String path = u.path;
    KT_String new_name = new_name_arg;
    if (!noinfo) {
        bool go = true;
        switch (kind) {
            case KT_CMD_SINGLE_MKDIR:
                go = steps().adj_params_mkdir(p_mkdir, info, sel, u.type, u.addr, path, out.noerr);
                break;
            case KT_CMD_SINGLE_RM:
                go = steps().adj_params_rm(p_rm, info, sel, u.type, u.addr, path, out.noerr);
                break;
            case KT_CMD_SINGLE_REN:
                go = steps().adj_params_ren(p_ren, info, sel, u.type, u.addr, path, new_name,
                                            out.noerr);
                break;
            default:
                go = steps().adj_params_watch(p_watch, info, sel, u.type, u.addr, out.noerr);
                break;
        }
        if (!go) return fail(out, kCancelled, true);
    }
    // Also covers NOINFO, where the host had no chance to choose and select() alone decided.
    if (!sel) return fail(out, kInvalidDs, true);
    KT_DsTreeNode* node = made_node(info, *sel, u.login);
    if (!node) {
        result(out.result, false, KT_String());
        return false;
    }
    const KT_FileManId id = node->id();
    KT_String why;
    std::uint32_t req = 0;
    switch (kind) {
        case KT_CMD_SINGLE_MKDIR:
            req = host_.mkdir(id, path, p_mkdir, why);
            break;
        case KT_CMD_SINGLE_RM:
            req = host_.remove(id, path, p_rm, why);
            break;
        case KT_CMD_SINGLE_REN: {
            // The text form of rename takes the common part as delete parameters.
            KT_FileReqTransParamsRm common_part;
            // Copied only now, after adj_params_ren, so that the host's changes to the common part
            // reach the request. The fields that belong to deleting alone keep their defaults.
            static_cast<KT_FileReqTransParams&>(common_part) = p_ren;
            req = host_.rename(id, path, new_name, common_part, why);
            break;
        }
        default:
            req = host_.watch(id, p_watch, why);
            break;
    }
    return made_request(out, req, why);
}

// Registers the URI's server as a data source, or updates the one that is there. `name` serves as
// the folder of the search and decides how the candidate is picked.
bool KT_CmdProc::cmd_reg(KT_CmdWords& switches, const KT_String& uri, const KT_String& name) {
    const Outcome out = outcome(switches, true);
    const bool noinfo = pop(switches, u"NOINFO");
    const bool rdonly = pop(switches, u"RDONLY");
    const bool usenew = pop(switches, u"USENEW");
    const bool keeppass = pop(switches, u"KEEPPASS");
    std::uint16_t flags = kFlagsReg;
    if (rdonly) flags |= KT_DS_INFO_RDONLY;
    if (keeppass) flags |= KT_DS_INFO_PASS;
    Uri u;
    KT_DsTreeInfo info;
    // A plain local path is refused here, since `local_ok` is false.
    if (!candidates(out, switches, uri, false, flags, name, u, info)) return false;

    // A named place gets a data source of its own: another data source of the same server and
    // user (one the user made) keeps its settings, its start folder included.
    KT_DsTreeNodeInfo* sel = name.empty() ? info.select() : info.select_place();
    KT_String path = u.path;
    if (!noinfo &&
        !steps().adj_params_reg(info, sel, u.type, u.addr, path, out.noerr, rdonly, usenew))
        return fail(out, kCancelled, true);
    if (!sel) return fail(out, kInvalidDs, true);

    KT_DsTree& tree = host_.tree();
    KT_DsTreeNode* node = nullptr;
    if (sel->new_node()) {
        // A new data source starts in the URI's folder.
        if (KT_FileManParams* p = sel->clone()->params(); p && !path.empty())
            p->set_path_def(path, false);
        // Only a named registration adds KT_TREE_FLAG_REPLACE.
        const std::uint8_t fl =
            name.empty() ? KT_TREE_FLAG_SHOW_ALL : KT_TREE_FLAG_SHOW_ALL | KT_TREE_FLAG_REPLACE;
        node = tree.new_ds(sel->clone(), fl);
    } else if (sel->orig()) {
        KT_DsTreeNode* found = nullptr;
        // The clone also gives back, in `found`, the node it was made from; the new start folder
        // is set on the clone and update_ds carries it over to that node.
        std::unique_ptr<KT_DsTreeNode> copy = tree.clone(sel->orig()->id(), false, &found);
        if (copy && found && copy->params()) {
            copy->params()->set_path_def(path, false);
            host_.update_ds(found, copy.get());
        }
        node = sel->orig();
        tree.set_status(node, KT_TREE_FLAG_SHOW_ALL);
    }
    // `node` is null when new_ds made none or the candidate had neither form; then no document is
    // offered and the command fails.
    const bool ok = node && offer_doc(node->id(), path);
    result(out.result, ok, KT_String());
    return ok;
}

bool KT_CmdProc::cmd_unreg(KT_CmdWords& switches, const KT_String& uri) {
    const Outcome out = outcome(switches, true);
    const bool noinfo = pop(switches, u"NOINFO");
    Uri u;
    KT_DsTreeInfo info;
    if (!candidates(out, switches, uri, false, kFlagsUnreg, KT_String(), u, info)) return false;

    KT_DsTreeNodeInfo* sel = info.select();
    // The host is asked only when there is a choice to make. A single candidate is removed without
    // a question, even without NOINFO.
    if (!noinfo && info.list().size() > 1 &&
        !steps().adj_params_unreg(info, sel, u.type, u.addr, out.noerr))
        return fail(out, kCancelled, true);
    // A new candidate has no node in the tree yet, so there is nothing to remove.
    if (!sel || sel->new_node()) return fail(out, kInvalidDs, true);
    KT_DsTreeNode* node = sel->orig();
    if (!node) {
        result(out.result, false, KT_String());
        return false;
    }
    KT_DsTree& tree = host_.tree();
    // Read-only for another reason than the data sources' own marks (through a folder): the
    // node stays as it is, marks included.
    if (tree.rdonly(node->id(), KT_DS_RDONLY_DS) != KT_DS_RDONLY_NO)
        return fail(out, KT_String(u"This data source cannot be removed."), false, true);
    // The snapshot points into the subtree that goes now.
    info.clear();
    // Must be filled before the marks are cleared below, or a failed removal would have nothing to
    // restore.
    std::vector<std::pair<KT_DsTreeNode*, bool>> marks;
    save_marks(node, marks);
    node->set_rdonly(false, true);
    if (!tree.remove(node, true)) {
        // Each node gets back its own saved value, because nodes of one subtree can have different
        // marks.
        for (const auto& [n, on] : marks) n->set_rdonly(on, false);
        result(out.result, false, KT_String());
        return false;
    }
    result(out.result, true, KT_String());
    return true;
}

bool KT_CmdProc::cmd_req_op(KT_CmdWords& switches, const KT_String& id, KT_CMD_REQ_OP op) {
    const Outcome out = outcome(switches, false);
    if (switches.entries() > 0) return fail_leftover(out, switches);
    KT_FileReqInfoMan* info = host_.man_info();
    KTTL::KT_ListVal<std::uint32_t> ids;
    if (id.compare(KT_String(u"ALL"), false) == 0) {
        // ALL is not expanded into single requests: one reserved id stands for them, and which one
        // depends on whether the request information has a history.
        const std::uint32_t all = info && info->hist() ? 0xFFFFFFFFu : 0xFFFFFFFEu;
        if (!ids.append(all)) return false;
    } else {
        std::uint32_t label = 0;
        // A text that is no label leaves the list empty, which leads to the invalid ID message
        // below.
        if (KT_CmdLine::parse_label(id, label)) {
            if (!info || !info->find_labels(label, ids)) return false;
        }
    }
    if (ids.entries() == 0) return fail(out, with_arg(u"Invalid request ID (%s).", id));
    bool ok = false;
    // One label can stand for several requests, so a task is queued for each id found.
    for (unsigned i = 0; i < ids.entries(); ++i) {
        const std::uint32_t target = ids.at(i);
        switch (op) {
            case KT_CMD_REQ_STOP:
                ok = host_.add_task(KT_FileReqTaskCancel(target, false, false));
                break;
            case KT_CMD_REQ_RESTART:
                ok = host_.add_task(KT_FileReqTaskRestart(target));
                break;
            case KT_CMD_REQ_PAUSE:
                ok = host_.add_task(KT_FileReqTaskPause(target, true));
                break;
            case KT_CMD_REQ_RESUME:
                ok = host_.add_task(KT_FileReqTaskPause(target, false));
                break;
            default:
                // Takes every operation without a case of its own, so a new KT_CMD_REQ_OP value
                // that lacks a case would delete requests.
                ok = host_.add_task(KT_FileReqTaskDelete(target, false, false));
                break;
        }
    }
    return ok;
}

bool KT_CmdProc::cmd_help(KT_CmdWords& switches) {
    // Help takes no switches at all; even NOERR and RESULT are refused, as outcome() is not
    // called.
    if (switches.entries() > 0) return fail_leftover(Outcome{}, switches);
    return steps().help();
}

bool KT_CmdProc::cmd_quit(KT_CmdWords& switches) {
    // The only switch known here; it is handed on to the host, which does the quitting.
    const bool force = pop(switches, u"FORCE");
    if (switches.entries() > 0) return fail_leftover(Outcome{}, switches);
    return steps().quit(force);
}
