/*
 * Runs the client's command lines by handing them to proc_, which is given two helpers here.
 * CCmdSteps forwards the dialog steps to the CCmdUi, and run_verb takes the client's own verbs.
 * BROWSE, PICK and DSEDIT share choose(), which reads the switches, searches the candidates, asks
 * the user when several match and returns the node to work on. BROWSE and DSEDIT write their
 * result before they return, while an opened pick answers later through a callback. picks_ keeps
 * the open picks by result file, so that a later command can end one.
 */
#include "transfer/client/cmd/cmd_host_gui.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_result_file.h"
#include "platform/app_dirs.h"

namespace tarvex {

namespace cmd_host_gui {

// The candidate searches of the client's verbs: an editable copy of every match, and for BROWSE
// a temporary data source made from the address, for DSEDIT no running instances.
constexpr std::uint16_t kFlagsBrowse = KT_DS_INFO_COPY | KT_DS_INFO_NEW | KT_DS_INFO_TEMP;
constexpr std::uint16_t kFlagsDsEdit = KT_DS_INFO_COPY | KT_DS_INFO_NO_INST;
// PICK opens a window of its own, never one a running instance is shown in.
constexpr std::uint16_t kFlagsPick = kFlagsBrowse | KT_DS_INFO_NO_INST;

const char16_t* const kDropVerb = u"__WEXPL_DROP__";

bool Pop(KT_CmdWords& switches, const char16_t* name) {
    return KT_CmdProc::pop_param(switches, KT_String(name), nullptr);
}

// "ftp://", "ftps://" or "sftp://" with the address (host and port); no login.
KT_String PickServer(KT_DS_NODE_TYPE type, bool secure, const KT_String& addr) {
    const KT_Protocol* protocol = KT_Protocols::find(type);
    const KT_String scheme = protocol ? protocol->scheme(secure).lower() : KT_String(u"ftp");
    return scheme + u"://" + addr;
}

// A pick's answer separates server and folder by CR LF, so a folder name with a line break in it
// would read as extra lines. The test covers 0x00 to 0x1f and 0x7f.
bool HasControl(const KT_String& text) {
    return std::ranges::any_of(text.view(), [](char16_t c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace cmd_host_gui

using cmd_host_gui::Pop;

CCmdUi::~CCmdUi() = default;

// A UI without pick windows keeps this default. The empty PickEnd tells cmd_pick that no window
// opened, and as `done` is dropped uncalled, cmd_pick reports the failure itself.
PickEnd CCmdUi::OpenPick(KT_DsTreeNode* /*ds*/, const KT_String& /*path*/, PickDone /*done*/) {
    return {};
}

// The picks whose windows are open, by result file. An entry's `silenced` is shared with the
// pick's answer: set when the pick's waiter has gone, so that the answer writes nothing.
struct CCmdProc::OpenPicks {
    struct Pick {
        // What OpenPick returned; end_pick calls it to end the pick from outside.
        PickEnd end;
        std::shared_ptr<bool> silenced;
    };
    std::map<std::u16string, Pick> by_file;

    // The pick of `silenced` has answered: its entry goes (not a newer pick's of the same file).
    void Answered(const KT_String& file, const std::shared_ptr<bool>& silenced) {
        // The flag's address serves as the pick's identity: two picks may use the same file one
        // after the other, but each has its own flag. The late answer of a replaced pick thus
        // leaves the newer entry in place.
        const auto it = by_file.find(std::u16string(file.view()));
        if (it != by_file.end() && it->second.silenced == silenced) by_file.erase(it);
    }
};

// What BROWSE and DSEDIT carry from their start to the result file.
struct CCmdProc::Target {
    Outcome out;
    // Set by the NOINFO switch: choose() then keeps the preselected candidate without asking, even
    // when several match.
    bool noinfo = false;
    Uri uri;
    KT_String msg;
};

CCmdProc::CCmdProc(KT_Tvx& tvx, CCmdUi& ui)
    : ui_(ui), steps_(ui), proc_(tvx), picks_(std::make_shared<OpenPicks>()) {
    // proc_ is given plain pointers to steps_ and to this object, so both must stay at their
    // addresses while it runs commands.
    proc_.set_steps(&steps_);
    proc_.set_verbs(this);
}

CCmdProc::CCmdProc(KT_CmdHost& host, CCmdUi& ui)
    : ui_(ui), steps_(ui), proc_(host), picks_(std::make_shared<OpenPicks>()) {
    proc_.set_steps(&steps_);
    proc_.set_verbs(this);
}

// Open picks are not ended here. Their callbacks hold picks_ weakly and do not use this object, so
// a window that outlives it can still write its answer.
CCmdProc::~CCmdProc() = default;

bool CCmdProc::RunMsg(const KT_MsgCmd& msg) {
    return Run(msg.cmd(), msg.origin());
}

bool CCmdProc::Run(const KT_String& line, KT_CMD_ORIGIN origin) {
    return proc_.run(line, origin);
}

bool CCmdProc::SetNetResultFolder(const std::filesystem::path& folder) {
    // The former folder is cleared first, so a failure below leaves none set instead of the old
    // one.
    proc_.set_net_result_dir(KT_String());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories succeeds on an existing folder without changing its mode, so the
    // owner-only mode 0700 is set separately and the result is then checked.
    if (ec || ::chmod(folder.c_str(), 0700) != 0 || !platform::is_private_folder(folder))
        return false;
    const std::string text = folder.string();
    proc_.set_net_result_dir(utf8_to_str(text.data(), static_cast<std::uint32_t>(text.size())));
    return true;
}

std::filesystem::path CCmdProc::NetResultFolder() {
    return std::filesystem::path(KT_File::native(KT_File::path(KT_PATH_USER_DATA, false))) /
           "remote-results";
}

bool CCmdSteps::help() {
    return ui_.ShowHelp(CCmdProc::kHelpTopic);
}

bool CCmdSteps::quit(bool force) {
    return ui_.CloseMain(force);
}

bool CCmdSteps::adj_params_cp(KT_FileReqTransParamsCp& params, KT_DsTreeInfo& src_info,
                             KT_DsTreeNodeInfo*& src_sel, KT_DS_NODE_TYPE src_type,
                             const KT_String& src_addr, KT_String& src_path,
                             KT_DsTreeInfo& dst_info, KT_DsTreeNodeInfo*& dst_sel,
                             KT_DS_NODE_TYPE dst_type, const KT_String& dst_addr,
                             KT_String& dst_path, bool noerr, KT_FILEOP fop) {
    // Groups the long parameter list so that each side carries the same four fields that the steps
    // with one data source pass in a DsChoice.
    CpChoice cp{.params = params,
                .src = {.info = src_info, .sel = src_sel, .type = src_type, .addr = src_addr},
                .src_path = src_path,
                .dst = {.info = dst_info, .sel = dst_sel, .type = dst_type, .addr = dst_addr},
                .dst_path = dst_path,
                .noerr = noerr,
                .fop = fop};
    return ui_.AskCp(cp);
}

bool CCmdSteps::adj_params_dsedit(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel,
                                  KT_DS_NODE_TYPE type, const KT_String& addr,
                                  const KT_String& path, bool noerr) {
    // choose() calls this step too, for DSEDIT, and treats false as a cancelled command.
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskDsEdit(ds, path, noerr);
}

bool CCmdSteps::adj_params_mkdir(KT_FileReqTransParamsMkdir& params, KT_DsTreeInfo& info,
                                KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                const KT_String& addr, KT_String& path, bool noerr) {
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskMkdir(params, ds, path, noerr);
}

bool CCmdSteps::adj_params_reg(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                              const KT_String& addr, KT_String& path, bool noerr, bool rdonly,
                              bool usenew) {
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskReg(ds, path, noerr, rdonly, usenew);
}

bool CCmdSteps::adj_params_ren(KT_FileReqTransParamsRen& params, KT_DsTreeInfo& info,
                              KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                              KT_String& path, KT_String& new_name, bool noerr) {
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskRen(params, ds, path, new_name, noerr);
}

bool CCmdSteps::adj_params_rm(KT_FileReqTransParamsRm& params, KT_DsTreeInfo& info,
                             KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                             KT_String& path, bool noerr) {
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskRm(params, ds, path, noerr);
}

bool CCmdSteps::adj_params_unreg(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                const KT_String& addr, bool noerr) {
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskUnreg(ds, noerr);
}

bool CCmdSteps::adj_params_watch(KT_FileReqTransParamsWatch& params, KT_DsTreeInfo& info,
                                KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                const KT_String& addr, bool noerr) {
    DsChoice ds{.info = info, .sel = sel, .type = type, .addr = addr};
    return ui_.AskWatch(params, ds, noerr);
}

bool CCmdProc::run_verb(KT_CmdProc& /*proc*/, const KT_CmdWords& words, KT_CmdWords& switches,
                        bool& ok) {
    // The return value says whether the verb belongs to the client, not whether it worked. Success
    // goes to `ok`, which stays untouched for other verbs. Upper-casing makes the verb match in
    // whatever case it was typed.
    const KT_String verb = words.at(0).upper();
    // A verb of the library's goes on to its table.
    if (verb != u"BROWSE" && verb != u"PICK" && verb != u"DSEDIT" &&
        verb != cmd_host_gui::kDropVerb)
        return false;
    ok = RunVerb(verb, words, switches);
    return true;
}

bool CCmdProc::RunVerb(const KT_String& verb, const KT_CmdWords& words, KT_CmdWords& switches) {
    // The count includes the verb itself: BROWSE with one address gives 2, and with a second path
    // 3.
    const unsigned n = words.entries();
    const KT_String bad_count(u"Invalid number of parameters.");
    if (verb == u"BROWSE") {
        if (n != 2 && n != 3) {
            proc_.report(bad_count);
            return false;
        }
        return cmd_browse(switches, words.at(1), n == 3 ? words.at(2) : KT_String());
    }
    if (verb == u"PICK") {
        // A pick shows this user's folders to whoever reads its result file.
        if (proc_.origin() == KT_CMD_NET) {
            KT_String msg;
            msg.format(u"The command %s is not accepted from the network.", verb);
            proc_.report(msg);
            return false;
        }
        // CANCEL is looked for before the count is checked, because a cancel has no address and so
        // comes with 1 word instead of 2.
        if (Pop(switches, u"CANCEL")) return cmd_pick_cancel(switches, n);
        if (n != 2) {
            proc_.report(bad_count);
            // The caller of a pick waits on the result file, so a wrong count has to be written
            // there as well as reported.
            proc_.result(KT_CmdProc::outcome(switches, true).result, false, bad_count);
            return false;
        }
        return cmd_pick(switches, words.at(1));
    }
    if (verb == u"DSEDIT") {
        if (n != 2) {
            proc_.report(bad_count);
            return false;
        }
        return cmd_dsedit(switches, words.at(1));
    }
    if (verb == cmd_host_gui::kDropVerb) {
        // The four words are the verb, the folder, the kind of drop and its effect.
        if (n != 4) {
            proc_.report(bad_count);
            return false;
        }
        // The drop copies what this user put on the clipboard: never on a peer's word.
        if (proc_.origin() == KT_CMD_NET) {
            KT_String msg;
            msg.format(u"The command %s is not accepted from the network.", verb);
            proc_.report(msg);
            return false;
        }
        const KT_String kind = words.at(2).trim().upper();
        const KT_String effect = words.at(3).trim().upper();
        const bool dd = kind == u"__WEXPL_DROP_DD__";
        const bool move = effect == u"__WEXPL_DROP_MV__";
        // A false dd or move could also come from an unknown word, so the other permitted word is
        // checked explicitly. Without this, a misspelt effect would be taken for a copy. Leftover
        // switches are refused too.
        if ((!dd && kind != u"__WEXPL_DROP_CL__") || (!move && effect != u"__WEXPL_DROP_CP__") ||
            switches.entries() != 0)
            return false;
        return cmd_shell_drop(words.at(1), dd, move);
    }
    return false;
}

// Null means that the command is over, and the callers just return false. Otherwise `t` holds the
// outcome settings and the split address that they need for the next step.
KT_DsTreeNode* CCmdProc::choose(KT_CmdWords& switches, const KT_String& uri, Verb verb, Target& t) {
    // True for PICK as well, which shares the search and the dialog of BROWSE and differs in its
    // flags and the protocol check.
    const bool browse = verb != Verb::kDsEdit;
    // The command's own switches are read first; candidates() gets the list after that.
    t.noinfo = Pop(switches, u"NOINFO");
    t.out = KT_CmdProc::outcome(switches, true);
    if (verb == Verb::kPick) {
        // Checked before the search, so that an unsuitable address fails without the user being
        // asked to choose a data source.
        const KT_DS_NODE_TYPE type = proc_.split(uri, false).type;
        if (!KT_Protocols::can(type, KT_PROTO_CAP_FOLDER_PICK)) {
            proc_.fail(t.out, KT_String(u"Only FTP, FTPS and SFTP servers can be picked from."));
            return nullptr;
        }
    }
    const std::uint16_t flags = verb == Verb::kPick     ? cmd_host_gui::kFlagsPick
                                : verb == Verb::kBrowse ? cmd_host_gui::kFlagsBrowse
                                                        : cmd_host_gui::kFlagsDsEdit;
    KT_DsTreeInfo info;
    if (!proc_.candidates(t.out, switches, uri, browse, flags, KT_String(), t.uri, info))
        return nullptr;
    KT_DsTreeNodeInfo* sel = info.select();
    // With a single candidate, or with NOINFO, the preselected entry stands and no dialog appears.
    if (!t.noinfo && info.list().size() > 1) {
        DsChoice ds{.info = info, .sel = sel, .type = t.uri.type, .addr = t.uri.addr};
        const bool ok = browse ? ui_.AskBrowse(ds, t.out.noerr)
                               : steps_.adj_params_dsedit(info, sel, t.uri.type, t.uri.addr,
                                                          t.uri.path, t.out.noerr);
        if (!ok) {
            proc_.fail(t.out, KT_String(u"Cancelled"), true);
            return nullptr;
        }
    }
    // DSEDIT works on a data source that already exists in the tree, so a candidate that would
    // first have to be created is refused. BROWSE and PICK accept one.
    if (!sel || (!browse && sel->new_node())) {
        proc_.fail(t.out, KT_String(u"Invalid data source."), true);
        return nullptr;
    }
    // DSEDIT needs the tree node itself, since its properties are what gets edited. The other
    // verbs go through made_node(), because their candidate may be a new one.
    if (!browse) return sel->orig();
    KT_DsTreeNode* node = proc_.made_node(*sel);
    // No data source: the command fails without a message of its own.
    if (!node) proc_.fail(t.out, KT_String(), true);
    return node;
}

bool CCmdProc::cmd_browse(KT_CmdWords& switches, const KT_String& uri, const KT_String& path2) {
    Target t;
    KT_DsTreeNode* node = choose(switches, uri, Verb::kBrowse, t);
    if (!node) return false;
    // The second path goes to the window as given; it is empty when the command had just one
    // address.
    const bool ok = ui_.OpenBrowse(node, t.uri.path, path2);
    proc_.result(t.out.result, ok, KT_String());
    return ok;
}

bool CCmdProc::cmd_dsedit(KT_CmdWords& switches, const KT_String& uri) {
    Target t;
    KT_DsTreeNode* node = choose(switches, uri, Verb::kDsEdit, t);
    if (!node) return false;
    // The sheet's outcome does not count: the command found its data source.
    ui_.EditDsProperties(node);
    proc_.result(t.out.result, true, KT_String());
    return true;
}

// Starts a pick and returns while its window is still open, so true means opened, not picked. An
// earlier pick with the same result file is ended only after choose() has succeeded; a cancelled
// choice leaves that window open.
bool CCmdProc::cmd_pick(KT_CmdWords& switches, const KT_String& uri) {
    Target t;
    KT_DsTreeNode* node = choose(switches, uri, Verb::kPick, t);
    if (!node) return false;
    // One window per result file.
    if (!t.out.result.empty()) (void)end_pick(t.out.result);
    // The window answers later, once: the result file is written then.
    const KT_String server = cmd_host_gui::PickServer(t.uri.type, t.uri.secure, t.uri.addr);
    // The callback and the table entry share this one flag: end_pick sets it through the entry,
    // and the callback reads it when the window answers.
    auto silenced = std::make_shared<bool>(false);
    // Held weakly so that an open window does not keep the table alive and its callback can still
    // run once the table has gone.
    const std::weak_ptr<OpenPicks> open = picks_;
    PickDone done = [file = t.out.result, server, silenced, open](bool picked,
                                                                  const KT_String& folder) {
        // The entry is removed before the flag is tested, so an answered pick leaves the table
        // whether or not it may still write.
        if (const std::shared_ptr<OpenPicks> picks = open.lock()) picks->Answered(file, silenced);
        if (*silenced) return;
        if (!picked) {
            (void)KT_ResultFile::send(file, false, KT_String(), KT_String(u"Cancelled"));
        } else if (folder.empty() || cmd_host_gui::HasControl(folder)) {
            (void)KT_ResultFile::send(
                file, false, KT_String(u"The folder's name cannot be handed back."), KT_String());
        } else {
            (void)KT_ResultFile::send(file, true, server + u"\r\n" + folder, KT_String());
        }
    };
    // `done` must not run before OpenPick returns: Answered() would find no entry yet, and the one
    // stored below would then stay behind.
    PickEnd end = ui_.OpenPick(node, t.uri.path, std::move(done));
    // An empty PickEnd means that no window will answer, so the failure is written now.
    if (!end) {
        proc_.fail(t.out, KT_String(u"The browse window could not be opened."));
        return false;
    }
    // A pick without a result file gets no entry, as a cancel could not name it.
    if (!t.out.result.empty())
        picks_->by_file[std::u16string(t.out.result.view())] = {.end = std::move(end),
                                                                .silenced = silenced};
    return true;
}

bool CCmdProc::cmd_pick_cancel(KT_CmdWords& switches, unsigned words) {
    // outcome() goes first because it reads the switches that a cancel may carry; what remains
    // after it is unknown and gets refused below.
    const Outcome out = KT_CmdProc::outcome(switches, true);
    // The result file names the pick; nothing is written to it, whatever happens.
    KT_String msg;
    if (switches.entries() > 0)
        msg.format(u"Unrecognized parameter %s.", switches.at(0));
    else if (words != 1 || out.result.empty())
        msg = KT_String(u"Invalid number of parameters.");
    // An empty message means that both checks passed. The noerr setting suppresses the report, but
    // the command still fails.
    if (!msg.empty()) {
        if (!out.noerr) proc_.report(msg);
        return false;
    }
    return end_pick(out.result);
}

// Ends the pick that is open for this result file; false when there is none. cmd_pick ignores that
// answer, while for a cancel it is the outcome of the command.
bool CCmdProc::end_pick(const KT_String& file) {
    const auto it = picks_->by_file.find(std::u16string(file.view()));
    if (it == picks_->by_file.end()) return false;
    // The pick is moved out and its entry erased before end() is called, because ending the window
    // may run its callback at once. That callback then finds no entry to remove and, being
    // silenced, writes nothing.
    const OpenPicks::Pick pick = std::move(it->second);
    picks_->by_file.erase(it);
    *pick.silenced = true;
    if (pick.end) pick.end();
    return true;
}

bool CCmdProc::cmd_shell_drop(const KT_String& folder, bool dd, bool move) {
    // RunVerb lets no switches through to a drop, so there is no result file and the return value
    // is the whole outcome.
    return ui_.DropClipboard(folder, dd, move);
}

}  // namespace tarvex
