// CCmdProc: the client's command processor. It holds the library's processor of the command
// language (KT_CmdProc), runs it on the user-interface thread and takes part through the two
// interfaces the facade offers: the steps (CCmdSteps, which implements KT_CmdSteps): each request
// command shows its dialog before anything is done (unless /NoInfo), HELP opens the command-line
// help, QUIT closes the main window; and the verbs (KT_CmdVerbs, implemented here): the client's
// own BROWSE, PICK, DSEDIT and __WEXPL_DROP__, asked before the library's.
//
// PICK [/Result=file] [/NoErr] [/NoInfo] <ftp, ftps or sftp address>: another program (the log
// analyser) lets the user pick a folder on a server. As with BROWSE, the user chooses among the
// server's data sources unless /NoInfo takes the first. The browse window opens in its picking form
// and the command ends; the result file is written once the user answered: success with two
// message lines, the server ("ftp://host:port", "ftps://..." or "sftp://...", no login) and the
// folder as the server names it, or failure with the status "Cancelled" when the user cancelled or
// the window went without an answer. A folder whose name holds a control character cannot cross
// a line-based file and fails the pick. Lines from the network may not pick. What the user sees is
// behind CCmdUi, so the processor runs without windows in tests and with the dialogs of requests/ui
// in the program.
//
// PICK /Cancel /Result=file: the program that asked for a pick has stopped waiting for it: the
// picking window whose answer goes to that file closes as cancelled, and nothing more is written
// to the file (nobody reads it). A pick that has already answered is left alone. A second PICK
// naming the result file of an open one ends the open one the same way first.
//
// Where a line comes from matters: the main window runs every forwarded command message
// (RunMsg) with its origin, and lines from the network remote control are untrusted input: they
// may name result files only inside the folder given by SetNetResultFolder, and may not drive the
// shell drop, which copies what the user put on the clipboard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/kt_string.h"
#include "facade/kt_cmd_proc.h"
#include "facade/kt_cmd_verbs.h"

class KT_DsTreeInfo;
class KT_DsTreeNode;
class KT_DsTreeNodeInfo;
class KT_MsgCmd;
class KT_Tvx;

namespace tarvex {

// The data sources a command may act on and the one it will use (written back by a dialog).
struct DsChoice {
    KT_DsTreeInfo& info;
    KT_DsTreeNodeInfo*& sel;
    KT_DS_NODE_TYPE type;
    const KT_String& addr;
};

// What the copy dialog works on: the copy parameters, source and destination with their paths.
struct CpChoice {
    KT_FileReqTransParamsCp& params;
    DsChoice src;
    KT_String& src_path;
    DsChoice dst;
    KT_String& dst_path;
    bool noerr;
    KT_FILEOP fop;
};

// The user's answer in a picking browse window: a folder, or none (cancelled).
using PickDone = std::function<void(bool picked, const KT_String& folder)>;
// Ends an open picking window as its Cancel button does (its `done` is called); nothing once the
// window has answered or gone.
using PickEnd = std::function<void()>;

// The user's side of the commands. Each Ask* shows its dialog modally and answers true when the
// user confirmed it (the dialog then wrote the choices back); false cancels the command.
class CCmdUi {
public:
    virtual ~CCmdUi();

    // Opens a topic of the program's help; false when there is no help to show.
    virtual bool ShowHelp(const char* topic) = 0;
    // Closes the main window (`force`: without asking about unfinished requests); false without
    // a main window.
    virtual bool CloseMain(bool force) = 0;

    virtual bool AskBrowse(DsChoice& ds, bool noerr) = 0;
    virtual bool AskCp(CpChoice& cp) = 0;
    virtual bool AskDsEdit(DsChoice& ds, const KT_String& path, bool noerr) = 0;
    virtual bool AskMkdir(KT_FileReqTransParamsMkdir& params, DsChoice& ds, KT_String& path,
                          bool noerr) = 0;
    virtual bool AskReg(DsChoice& ds, KT_String& path, bool noerr, bool rdonly, bool usenew) = 0;
    virtual bool AskRen(KT_FileReqTransParamsRen& params, DsChoice& ds, KT_String& path,
                        KT_String& new_path, bool noerr) = 0;
    virtual bool AskRm(KT_FileReqTransParamsRm& params, DsChoice& ds, KT_String& path,
                       bool noerr) = 0;
    virtual bool AskUnreg(DsChoice& ds, bool noerr) = 0;
    virtual bool AskWatch(KT_FileReqTransParamsWatch& params, DsChoice& ds, bool noerr) = 0;

    // Opens (or activates) the browse window of a data source at the two start paths (empty:
    // where it would start anyway); false when no window could be opened.
    virtual bool OpenBrowse(KT_DsTreeNode* ds, const KT_String& path, const KT_String& path2) = 0;
    // Opens a one-sided browse window of the data source in its picking form at the start path;
    // `done` is called once when the user answers (or the window goes without an answer). The
    // answer is what ends the window from outside; empty when no window was opened (`done` is
    // then never called). The base opens none.
    virtual PickEnd OpenPick(KT_DsTreeNode* ds, const KT_String& path, PickDone done);
    // The data source's property sheet; its outcome does not change the command's.
    virtual void EditDsProperties(KT_DsTreeNode* ds) = 0;
    // Copies (or moves) the entries the client put on the clipboard (`dd`: in its drag-and-drop
    // format) into a local folder; false when there was nothing to drop or no request was made.
    virtual bool DropClipboard(const KT_String& folder, bool dd, bool move) = 0;
};

// The client's steps in the library's commands: HELP opens the command-line help, QUIT closes
// the main window, and each request command shows its dialog through CCmdUi.
class CCmdSteps : public KT_CmdSteps {
public:
    explicit CCmdSteps(CCmdUi& ui) : ui_(ui) {}

    bool help() override;
    bool quit(bool force) override;
    bool adj_params_cp(KT_FileReqTransParamsCp& params, KT_DsTreeInfo& src_info,
                       KT_DsTreeNodeInfo*& src_sel, KT_DS_NODE_TYPE src_type,
                       const KT_String& src_addr, KT_String& src_path, KT_DsTreeInfo& dst_info,
                       KT_DsTreeNodeInfo*& dst_sel, KT_DS_NODE_TYPE dst_type,
                       const KT_String& dst_addr, KT_String& dst_path, bool noerr,
                       KT_FILEOP fop) override;
    bool adj_params_dsedit(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                           const KT_String& addr, const KT_String& path, bool noerr) override;
    bool adj_params_mkdir(KT_FileReqTransParamsMkdir& params, KT_DsTreeInfo& info,
                          KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                          KT_String& path, bool noerr) override;
    bool adj_params_reg(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                        const KT_String& addr, KT_String& path, bool noerr, bool rdonly,
                        bool usenew) override;
    bool adj_params_ren(KT_FileReqTransParamsRen& params, KT_DsTreeInfo& info,
                        KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                        KT_String& path, KT_String& new_name, bool noerr) override;
    bool adj_params_rm(KT_FileReqTransParamsRm& params, KT_DsTreeInfo& info,
                       KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                       KT_String& path, bool noerr) override;
    bool adj_params_unreg(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                          const KT_String& addr, bool noerr) override;
    bool adj_params_watch(KT_FileReqTransParamsWatch& params, KT_DsTreeInfo& info,
                          KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                          bool noerr) override;

private:
    CCmdUi& ui_;
};

class CCmdProc : private KT_CmdVerbs {
public:
    // The help topic of the command language.
    static constexpr const char* kHelpTopic = "html/cmdline.htm";

    CCmdProc(KT_Tvx& tvx, CCmdUi& ui);
    // Over a host of the library's command processor (tests and fuzzing).
    CCmdProc(KT_CmdHost& host, CCmdUi& ui);
    CCmdProc(const CCmdProc&) = delete;
    CCmdProc& operator=(const CCmdProc&) = delete;
    ~CCmdProc() override;

    // Runs a command message of the main informer with its origin (see KT_CmdProc::run).
    bool RunMsg(const KT_MsgCmd& msg);
    bool Run(const KT_String& line, KT_CMD_ORIGIN origin);

    // Makes `folder` (mode 0700) the only place where lines from the network may write result
    // files; false (lines from the network then name none) when it cannot be made or is not a
    // private folder of this user.
    bool SetNetResultFolder(const std::filesystem::path& folder);
    // The program's folder for them: "remote-results" in the user data folder.
    static std::filesystem::path NetResultFolder();
    // The folder as the library's processor takes it (KT_CmdProc::set_net_result_dir).
    void set_net_result_dir(const KT_String& dir) { proc_.set_net_result_dir(dir); }

    // The id of the request that the last command made (0: none).
    [[nodiscard]] std::uint32_t id_new() const { return proc_.id_new(); }
    // The library's copy command (KT_CmdProc::cmd_cp), without a line.
    bool cmd_cp(KT_CmdWords& switches, const KT_String& src, const KT_String& dst, KT_FILEOP fop,
                std::uint8_t mode) {
        return proc_.cmd_cp(switches, src, dst, fop, mode);
    }

    // ---- the client's verbs
    bool cmd_browse(KT_CmdWords& switches, const KT_String& uri, const KT_String& path2);
    bool cmd_dsedit(KT_CmdWords& switches, const KT_String& uri);
    bool cmd_pick(KT_CmdWords& switches, const KT_String& uri);
    // PICK /Cancel: true when an open pick was ended.
    bool cmd_pick_cancel(KT_CmdWords& switches, unsigned words);
    bool cmd_shell_drop(const KT_String& folder, bool dd, bool move);

private:
    struct Target;
    using Outcome = KT_CmdProc::Outcome;
    using Uri = KT_CmdProc::Uri;

    // KT_CmdVerbs: the client's verbs, before the library's.
    bool run_verb(KT_CmdProc& proc, const KT_CmdWords& words, KT_CmdWords& switches,
                  bool& ok) override;
    // One of the client's verbs (upper case), with the words of its line.
    bool RunVerb(const KT_String& verb, const KT_CmdWords& words, KT_CmdWords& switches);

    enum class Verb : std::uint8_t { kBrowse, kDsEdit, kPick };

    // BROWSE, PICK and DSEDIT up to the chosen data source: switches, URI, candidates, the
    // dialog. Null once the failure is reported and written.
    KT_DsTreeNode* choose(KT_CmdWords& switches, const KT_String& uri, Verb verb, Target& target);

    struct OpenPicks;
    // Ends the open pick answering into `file`, without writing to it; false when none is open.
    bool end_pick(const KT_String& file);

    CCmdUi& ui_;
    CCmdSteps steps_;
    KT_CmdProc proc_;
    // The open picks by result file; shared with their answers, which may come after the
    // processor has gone (a window destroyed at exit).
    std::shared_ptr<OpenPicks> picks_;
};

}  // namespace tarvex
