// KT_GrellRemote: what the connection workers of the remote file systems (FTP, SFTP) share, and
// KT_GrellRemoteOf, the worker that owns its protocol's engine of one server connection.
//
// The steps both protocols take alike are written here once: a request's run (the engine's error
// state cleared, the operation, its end with the engine's account of a failure as the request's
// error), its result (a request that failed without a connection may be retried; work the server
// refused for good is not), the commands on a path with their status lines ("MKDIR a",
// "RENAME a -> b", "CHMOD a", "RMDIR a", "DEL a") and the new mode of a permission change, the
// folder a PWD reports, the end of a link's resolution and the connection commands: a disconnect
// drops the connections and ends the thread, a server check leaves no connection behind that it
// had to open. The protocol fills in how a path becomes its command's argument, the command's
// action and its other requests.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "engine/kt_grell.h"

class KT_FileManBase;

class KT_API KT_GrellRemote : public KT_Grell {
public:
    bool is_trans() const override { return false; }

protected:
    explicit KT_GrellRemote(KT_Informer* informer) : KT_Grell(informer) {}

    // A command on one path (two for a rename), as the protocol carries it out.
    struct PathStep {
        enum Kind : std::uint8_t { kMkdir, kRmdir, kDel, kChmod, kRename };
        Kind kind = kMkdir;
        // The arguments may be names within one folder (arg_of's `bare`).
        bool bare = true;
        KT_String arg{};         // the path, or the name within its folder
        KT_String to{};          // a rename's new path or name
        std::uint32_t mode = 0;  // a permission change's new mode (07777)
    };

    bool exec_req(KT_FileReq* req) override;
    void set_result(KT_FileReq* req, bool ok) override;
    bool op_mkdir(KT_FileReqMkdir* req) override;
    bool op_ren(KT_FileReqRen* req) override;
    // The mode keeps what the request does not change, the set-id and sticky bits of the listed
    // entry included; nothing is sent when it stays the same.
    bool op_chmod(KT_FileReqChmod* req) override;
    bool op_rm(KT_FileReqRm* req) override;
    // Disconnect and the server checks here; every other command through `manage`.
    bool op_uman(KT_FileReqUMan* req) override;

    // ---- the steps the protocols share
    // The folder that a PWD found (the server's text of it) reported to the tree; false when the
    // text makes no path of the request's syntax.
    bool tell_pwd(KT_FileReq* req, const KT_String& path);
    // The end of a link's resolution: a link that did not open as a folder while the connection
    // was lost is the request's failure, else the request carries the target.
    void link_resolved(KT_FileReqResLnk* req, const KT_String& target, bool is_dir);
    // Drops the connections; the thread ends after the request.
    void disconnect();

    // ---- what the protocol fills in
    // The argument of a command on `path`: the whole path, or where `bare` allows names within a
    // folder and the protocol works that way, the last name after changing into the folder
    // (which may clear the request's executed flag). False when the step cannot be carried out.
    virtual bool arg_of(KT_FileReq* req, const KT_PathDef& path, bool bare, KT_String& arg) = 0;
    // Runs the command; its success joins the request's executed flag. False only when it could
    // not be carried out at all.
    virtual bool run_step(KT_FileReq* req, const PathStep& step) = 0;
    // A connection command other than disconnect (connect, keep alive, a user's command, a
    // server check's own command); unknown ones succeed at once.
    virtual bool manage(KT_FileReqUMan* req) = 0;
    // Whether the worker is without a usable connection (not connected, or not logged in).
    virtual bool lost() = 0;
    // Whether the server refused the request's work on a live connection in a way another try
    // would only repeat.
    virtual bool refused_for_good(const KT_FileReq& req) = 0;
    // The engine's account of the request's failure (its error text).
    virtual KT_String failure() = 0;
    // Before a request's operation: the engine forgets the errors of the one before.
    virtual void begin_req() {}
    // Whether the end of a request shows no status line (a worker held for another shows "Busy").
    virtual bool quiet_end() { return false; }
    virtual void drop_conns() = 0;
    // The file manager as the engine's connections see it.
    virtual KT_FileManBase* conn_man() const = 0;

private:
    // The start of a command on a path (and a rename's new path `to`): its arguments, the stop
    // check and its status line. 1 when the command is to run, 0 when the step ends here (true),
    // -1 when it could not be carried out (false).
    int begin_step(KT_FileReq* req, const KT_PathDef& path, PathStep& step,
                   const KT_PathDef* to = nullptr);
    // The command begun and, when it is to run, run: the operation's result.
    bool step_on(KT_FileReq* req, const KT_PathDef& path, PathStep& step,
                 const KT_PathDef* to = nullptr);
};

// E: the protocol's engine (a KT_CommBase with the protocol's options O and set_opts); the worker
// keeps O too.
template <class E, class O>
class KT_API KT_GrellRemoteOf : public KT_GrellRemote {
public:
    void set_id(std::uint32_t id) override {
        KT_GrellRemote::set_id(id);
        engine_.set_id(id);
    }
    // The file manager's protocol options, before a request.
    void set_opts(const O& opts) {
        opts_ = opts;
        engine_.set_opts(opts);
    }
    // The engine; the file manager sets its login and connection settings before a request.
    E& engine() { return engine_; }

protected:
    KT_GrellRemoteOf(KT_Informer* informer, KT_FileManBase* man) : KT_GrellRemote(informer) {
        engine_.set_informer(informer);
        engine_.set_file_man(man);
    }
    // The engine's connections close once the thread has ended; the protocol's worker waits for
    // its thread in its own destructor first (KT_Grell), while its steps are still there.
    ~KT_GrellRemoteOf() override {
        KT_Thread::wait_term();
        engine_.close_all();
    }

    void drop_conns() override { engine_.close_all(); }
    KT_FileManBase* conn_man() const override { return engine_.file_man(); }

    E engine_;
    O opts_;
};
