// FTP command actions: one object per command (or short fixed sequence) that the FTP manager's
// `exec` runs on its control connection. An action builds its line from its arguments, sends it
// through the manager (KT_FtpCtl) and judges the outcome; the control session judges the replies.
//
// An action's success starts true at every run and is only ever lowered during the run, also by
// the data session's thread for transfer actions (hence the locks). `exec` returns false only
// when a step of the action's own logic failed; the server's verdict is in `success`.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "ftp/kt_ftp_ctl.h"

class KT_API KT_FtpAct : public KT_SafeObj {
public:
    KT_FtpAct() = default;
    virtual ~KT_FtpAct();
    KT_FtpAct(const KT_FtpAct&) = delete;
    KT_FtpAct& operator=(const KT_FtpAct&) = delete;

    // Runs the action once on `man`: success is reset, lowered when there is no control
    // connection (or no login where one is needed), then `exec` runs and the reply status of
    // the manager joins in. The return value is exec's.
    bool run(KT_FtpCtl& man);
    // Runs another action on this action's manager (sub-steps: USER, PASS, TYPE, PASV, ...).
    bool run_step(KT_FtpAct& other);

    // The action may only run on a logged-in connection.
    virtual bool needs_login() const { return true; }
    // The reply is a single final line (FEAT's is the feature list).
    virtual bool single_reply() const { return true; }
    // Called once by the manager's exec before the run (transfers clear their retry state).
    virtual void reset() {}

    bool success();
    bool timed_out();
    // success = success && ok.
    void join_result(bool ok);
    // timed_out = timed_out || timed.
    void mark_timeout(bool timed);
    KT_FtpCtl* man() const { return man_; }

protected:
    virtual bool exec() = 0;
    // Sends one line and waits for its reply; the outcome joins `success`. False only when the
    // action has no manager.
    bool send(const KT_String& line, const KT_String* log_text = nullptr);
    // "<word> <path>" with the path put into the server's notation first when `prepare` is set
    // (false and the manager's error text when the server type refuses it).
    bool send_path(const char16_t* word, const KT_String& path, bool prepare, bool is_file);
    // The run succeeds whatever the reply state (the action decided to send nothing).
    void set_ignore_reply() { ignore_reply_ = true; }
    // Records the error text and fails the run without sending.
    bool refuse(const KT_String& text);
    // False (and the run refused) when an argument holds CR, LF or NUL: it would end the command
    // line early or cut it, and what follows would reach the server as a command of its own.
    bool arg_ok(const KT_String& arg);

private:
    std::mutex succ_lock_;
    std::mutex tmout_lock_;
    KT_FtpCtl* man_ = nullptr;
    bool success_ = true;
    bool timed_out_ = false;
    bool ignore_reply_ = false;
};

// A command without arguments or with one fixed text: "<word>" or "<word> <arg>".
class KT_API KT_FtpActLine : public KT_FtpAct {
public:
    KT_FtpActLine(const char16_t* word, const KT_String& arg) : word_(word), arg_(arg) {}

protected:
    bool exec() override;

    const char16_t* word_;
    KT_String arg_;
};

class KT_API KT_FtpActAuth : public KT_FtpAct {
public:
    bool needs_login() const override { return false; }

protected:
    bool exec() override;
};

class KT_API KT_FtpActCd : public KT_FtpAct {
public:
    explicit KT_FtpActCd(const KT_String& path) : path_(path) {}

protected:
    bool exec() override;

private:
    KT_String path_;
};

class KT_API KT_FtpActChmod : public KT_FtpAct {
public:
    KT_FtpActChmod(const KT_String& path, unsigned mode) : path_(path), mode_(mode) {}

protected:
    bool exec() override;

private:
    KT_String path_;
    unsigned mode_;
};

class KT_API KT_FtpActClnt : public KT_FtpActLine {
public:
    KT_FtpActClnt() : KT_FtpActLine(u"CLNT", KT_String(u"Tarvex")) {}
};

class KT_API KT_FtpActDel : public KT_FtpAct {
public:
    explicit KT_FtpActDel(const KT_String& path) : path_(path) {}

protected:
    bool exec() override;

private:
    KT_String path_;
};

class KT_API KT_FtpActFeat : public KT_FtpAct {
public:
    bool single_reply() const override { return false; }

protected:
    bool exec() override;
};

class KT_API KT_FtpActMkDir : public KT_FtpAct {
public:
    explicit KT_FtpActMkDir(const KT_String& path) : path_(path) {}

protected:
    bool exec() override;

private:
    KT_String path_;
};

class KT_API KT_FtpActRmDir : public KT_FtpAct {
public:
    explicit KT_FtpActRmDir(const KT_String& path) : path_(path) {}

protected:
    bool exec() override;

private:
    KT_String path_;
};

class KT_API KT_FtpActOpts : public KT_FtpActLine {
public:
    explicit KT_FtpActOpts(const KT_String& text) : KT_FtpActLine(u"OPTS", text) {}
};

class KT_API KT_FtpActSite : public KT_FtpActLine {
public:
    explicit KT_FtpActSite(const KT_String& text) : KT_FtpActLine(u"SITE", text) {}
};

class KT_API KT_FtpActPbSz : public KT_FtpActLine {
public:
    KT_FtpActPbSz() : KT_FtpActLine(u"PBSZ", KT_String(u"0")) {}
    bool needs_login() const override { return false; }
};

class KT_API KT_FtpActProt : public KT_FtpActLine {
public:
    KT_FtpActProt() : KT_FtpActLine(u"PROT", KT_String(u"P")) {}
    bool needs_login() const override { return false; }
};

// PWD, and the path of its 257 reply (read with the manager's pwd_path).
class KT_API KT_FtpActPwd : public KT_FtpAct {
protected:
    bool exec() override;
};

class KT_API KT_FtpActRen : public KT_FtpAct {
public:
    KT_FtpActRen(const KT_String& from, const KT_String& to) : from_(from), to_(to) {}

protected:
    bool exec() override;

private:
    KT_String from_;
    KT_String to_;
};

class KT_API KT_FtpActRest : public KT_FtpAct {
public:
    explicit KT_FtpActRest(std::int64_t offset) : offset_(offset) {}

protected:
    bool exec() override;

private:
    std::int64_t offset_;
};

class KT_API KT_FtpActType : public KT_FtpAct {
public:
    explicit KT_FtpActType(KT_TRANS_MODE mode) : mode_(mode) {}

protected:
    bool exec() override;

private:
    KT_TRANS_MODE mode_;
};

// A command the user typed; kept trimmed of blanks, tabs, CR and LF at both ends.
class KT_API KT_FtpActUsrDef : public KT_FtpAct {
public:
    explicit KT_FtpActUsrDef(const KT_String& text);

protected:
    bool exec() override;

private:
    KT_String text_;
};

class KT_API KT_FtpActUser : public KT_FtpAct {
public:
    explicit KT_FtpActUser(const KT_String& user) : user_(user) {}
    bool needs_login() const override { return false; }

protected:
    bool exec() override;

private:
    KT_String user_;
};

// PASS; the logs show "PASS ******".
class KT_API KT_FtpActPass : public KT_FtpAct {
public:
    explicit KT_FtpActPass(const KT_String& pass) : pass_(pass) {}
    bool needs_login() const override { return false; }

protected:
    bool exec() override;

private:
    KT_String pass_;
};

// ACCT; the logs show "ACCT ******": servers use the account as a second password.
class KT_API KT_FtpActAcct : public KT_FtpAct {
public:
    explicit KT_FtpActAcct(const KT_String& acct) : acct_(acct) {}
    bool needs_login() const override { return false; }

protected:
    bool exec() override;

private:
    KT_String acct_;
};

// True when the text holds CR, LF or NUL, which would end or split a command line.
KT_API bool kt_ftp_breaks_line(const KT_String& text);
// The error text of such a command.
KT_API KT_String kt_ftp_breaks_line_err();
