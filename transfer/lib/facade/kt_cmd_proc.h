// KT_CmdProc: the interpreter of the command language (kt_cmd_line.h for its text rules). A line
// names a verb; the processor checks the line, separates switches and arguments, takes the
// automatic-end switch, finds the verb in its table and calls the verb's handler
// (kt_cmd_handlers.cpp), which turns URIs into data sources of the tree and requests of the
// library.
//
// Failures: the line's own errors and those of the dispatch are reported on the host's informer
// with priority 2; a handler reports its failures there unless the switch NOERR was given. With
// "/RESULT=file", a command that fails before a request exists writes the automation result file
// at once ("1.0", "0", "Error", the message); a command that made a request hands the name to the
// request, which writes the file when it ends; REG and UNREG write it in every case. Passwords of
// URIs never reach a message, the result file or the program log.
//
// Lines from the network remote-control server (KT_CMD_NET) may not start programs on this
// computer or switch it off: OPEN, VIEW, EDIT, PRINT, AUTO_PWROFF and AUTO_SUSPEND are refused,
// and RESULT must name a file inside the folder that the host configured for them (none: RESULT
// is refused). Lines of the same user (the local socket, the console, the command line) keep the
// whole language.
//
// The processor runs on the host's user-interface thread only; the steps (KT_CmdSteps) are where a
// host shows the command to the user before it takes effect (a false answer cancels it), and the
// verbs (KT_CmdVerbs) are where a host adds verbs of its own, built of the processor's public
// pieces below. A host takes part through these two interfaces and holds a processor; it does not
// derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_msg.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "facade/kt_cmd_host.h"
#include "facade/kt_cmd_line.h"
#include "facade/kt_cmd_steps.h"
#include "facade/kt_cmd_verbs.h"
#include "facade/kt_lib_kinds.h"
#include "facade/kt_view_trust.h"

class KT_Tvx;

class KT_API KT_CmdProc : public KT_CmdSteps {
public:
    // The operations of the request-control verbs.
    enum KT_CMD_REQ_OP : std::uint8_t {
        KT_CMD_REQ_STOP = 0,
        KT_CMD_REQ_RESTART = 1,
        KT_CMD_REQ_PAUSE = 2,
        KT_CMD_REQ_RESUME = 3,
        KT_CMD_REQ_DROP = 4,
    };
    // The copy modes of cmd_cp.
    enum KT_CMD_CP_MODE : std::uint8_t {
        KT_CMD_CP_COPY = 0,
        KT_CMD_CP_SYNCHRO = 1,
        KT_CMD_CP_MIRROR1 = 2,
        KT_CMD_CP_MIRROR2 = 3,
    };

    // Over the library's top-level object, which stays alive as long as the processor.
    explicit KT_CmdProc(KT_Tvx& tvx);
    // Over a host that stays alive as long as the processor.
    explicit KT_CmdProc(KT_CmdHost& host);
    KT_CmdProc(const KT_CmdProc& other) = default;
    KT_CmdProc& operator=(const KT_CmdProc&) = delete;
    virtual ~KT_CmdProc();

    // Runs one line; true when the command took effect (a request queued, a data source
    // registered or removed, a task queued). An empty line does nothing and returns true.
    bool run(const KT_String& line, KT_CMD_ORIGIN origin = KT_CMD_LOCAL);

    // The folder in which lines from the network may name result files; empty: none may.
    void set_net_result_dir(const KT_String& dir) { net_result_dir_ = dir; }
    const KT_String& net_result_dir() const { return net_result_dir_; }

    // Takes one switch out of the list (KT_CmdLine::pop_param).
    static bool pop_param(KT_CmdWords& switches, const KT_String& name, KT_String* value) {
        return KT_CmdLine::pop_param(switches, name, value);
    }

    // The id of the request that the last command made (0: none).
    std::uint32_t id_new() const { return id_new_; }

    // The host's steps (kt_cmd_steps.h): those handed in, else the processor's own, which a
    // processor made for a host may override; the defaults run every command unchanged. The
    // steps handed in outlive the processor and are shared by its copies.
    void set_steps(KT_CmdSteps* steps) { steps_ = steps; }
    KT_CmdSteps& steps() { return steps_ ? *steps_ : *this; }
    // The host's verbs (kt_cmd_verbs.h), asked before the processor's own; null: none. They
    // outlive the processor and are shared by its copies.
    void set_verbs(KT_CmdVerbs* verbs) { verbs_ = verbs; }

    // The verb dispatch: `words` holds the verb and the arguments.
    virtual bool process_cmd(const KT_CmdWords& words, KT_CmdWords& switches);

    // ---- the verb handlers (kt_cmd_handlers.cpp)
    bool cmd_cp(KT_CmdWords& switches, const KT_String& src, const KT_String& dst, KT_FILEOP fop,
                std::uint8_t mode);
    bool cmd_reg(KT_CmdWords& switches, const KT_String& uri, const KT_String& name);
    bool cmd_unreg(KT_CmdWords& switches, const KT_String& uri);
    bool cmd_ren(KT_CmdWords& switches, const KT_String& uri, const KT_String& new_name);
    bool cmd_rm(KT_CmdWords& switches, const KT_String& uri);
    bool cmd_mkdir(KT_CmdWords& switches, const KT_String& uri);
    bool cmd_watch(KT_CmdWords& switches, const KT_String& uri);
    bool cmd_req_op(KT_CmdWords& switches, const KT_String& id, KT_CMD_REQ_OP op);
    bool cmd_help(KT_CmdWords& switches);
    bool cmd_quit(KT_CmdWords& switches);

    // ---- the pieces of a verb, for the processor's handlers and a host's verbs
    // Where the line being run came from (KT_CMD_LOCAL between lines).
    KT_CMD_ORIGIN origin() const { return origin_; }
    // A URI argument taken apart.
    struct Uri {
        KT_DS_NODE_TYPE type{};  // none
        bool secure = false;
        bool scheme = false;
        KT_String addr;
        KT_String path;
        KT_LoginData login;
    };
    // How a failing handler reports: the switch NOERR and the result file of RESULT.
    struct Outcome {
        bool noerr = false;
        KT_String result;
    };

    KT_CmdHost& host() { return host_; }

    // Reports a message on the informer (priority 2), passwords hidden.
    void report(const KT_String& msg);
    // Writes the result file (nothing for an empty name), passwords hidden.
    void result(const KT_String& file, bool ok, const KT_String& msg);
    // A handler's failure: reported unless `noerr` or `quiet`; the result file gets the message
    // unless `keep_out` (then its fourth line stays empty).
    bool fail(const Outcome& out, const KT_String& msg, bool quiet = false, bool keep_out = false);
    bool fail_leftover(const Outcome& out, const KT_CmdWords& switches);
    // Takes NOERR and, with `result`, RESULT.
    static Outcome outcome(KT_CmdWords& switches, bool result);
    // Splits a URI argument; type 0 when it names nothing the language knows.
    Uri split(const KT_String& text, bool local_ok) const;
    // The common start of the handlers of one URI once they took their switches: none left
    // over, a URI the language knows, at least one candidate. False once the failure is handled.
    bool candidates(const Outcome& out, const KT_CmdWords& switches, const KT_String& text,
                    bool local_ok, std::uint16_t flags, const KT_String& folder, Uri& uri,
                    KT_DsTreeInfo& info);
    // The data source of a selected entry, inserted into the tree when it is new; null when it
    // could not be made.
    KT_DsTreeNode* made_node(KT_DsTreeNodeInfo& sel);
    // The same for a request of a line that gave `login`: its password is the one the server is
    // logged in with. An existing temporary data source that stores another one takes the
    // line's (a request of an earlier run that uses it logs in with it too); a registered one
    // stays as the user set it up, and the line gets the new candidate of `info` instead.
    KT_DsTreeNode* made_node(KT_DsTreeInfo& info, KT_DsTreeNodeInfo& sel,
                             const KT_LoginData& login);

protected:
    // Separates the words of the stream and runs them.
    bool run(KT_Stream& words);

private:
    // Where the line came from, for the checks of lines from the network.
    bool net() const { return origin_ == KT_CMD_NET; }
    // Refuses what lines from the network may not do; false when refused (reported).
    bool net_allowed(const KT_CmdWords& words, const KT_CmdWords& switches);
    // Whether `file` lies inside the folder of lines from the network.
    bool net_result_ok(const KT_String& file) const;
    // A line that cannot run: reports why and, when the verb takes RESULT, writes the result file.
    bool refuse_line(const KT_String& line, const KT_String& why);

    bool collect(KT_DsTreeInfo& info, const Uri& uri, std::uint16_t flags,
                 const KT_String& folder) const;
    // Offers the path to the data source as one of its documents; false when refused.
    bool offer_doc(const KT_FileManId& id, const KT_String& path);
    // After a factory: a request id 0 fails the command.
    bool made_request(const Outcome& out, std::uint32_t id, const KT_String& why);
    // MKDIR, RM, REN and WATCH: one request on one data source.
    bool cmd_single(KT_CmdWords& switches, const KT_String& uri, const KT_String& new_name,
                    std::uint8_t kind);

    std::uint32_t id_new_ = 0;
    // The host made over a top-level object (shared by copies).
    std::shared_ptr<KT_CmdHost> own_host_;
    KT_CmdHost& host_;
    KT_CMD_ORIGIN origin_ = KT_CMD_LOCAL;
    KT_String net_result_dir_;
    KT_CmdSteps* steps_ = nullptr;
    KT_CmdVerbs* verbs_ = nullptr;
};
