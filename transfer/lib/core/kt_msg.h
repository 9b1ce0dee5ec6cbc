// Messages: everything the library tells its user interface travels as a KT_Msg, created on the
// thread that has the news, handed to an informer (kt_informer.h), taken by the user interface on
// its own thread, dispatched on `type`, read and destroyed. The kinds, their numbers and fields are
// the contract with the client. The messages that carry the records of the sessions are in
// core/kt_sess_msg.h, those that carry the records of the requests in model/kt_msg_ext.h.
//
// Ownership: `send` takes a message over; the user interface deletes it with the informer's
// `destroy`. KT_MsgTreeScan owns its nodes and KT_MsgTreeExp its entry copy.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_log_level.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"

enum KT_MSG : std::uint32_t {
    KT_MSG_STD = 0,
    KT_MSG_ERR_NTF = 1,
    KT_MSG_EMAIL = 2,
    KT_MSG_GRELL_NTF = 3,
    KT_MSG_REQ_NTF = 4,
    KT_MSG_REQ_LOG = 5,
    KT_MSG_REQ_LOG_CTRL = 6,
    KT_MSG_REQ_PARAMS = 7,
    KT_MSG_FILE_OP = 8,
    KT_MSG_SESS_NTF = 9,
    KT_MSG_SESS_LOG = 10,
    KT_MSG_MAN_NTF = 11,
    KT_MSG_LOGIN_STAT_NTF = 12,
    KT_MSG_TREE_SCAN = 13,
    KT_MSG_TREE_PWD = 14,
    KT_MSG_TREE_RES_LNK = 15,
    KT_MSG_TREE_NTF = 16,
    KT_MSG_TREE_EXP = 17,
    KT_MSG_PROG_NTF = 18,
    KT_MSG_CMD = 19,
    KT_MSG_LOG = 20,
};

// General notifications (kind 0).
enum KT_MSG_STD_NTF : std::uint32_t {
    KT_STD_NTF_QUEUE_DONE = 1,  // every queued request is Ready, Error or Cancelled
    KT_STD_NTF_DS_CHANGED = 2,  // a data source was created or removed
    KT_STD_NTF_AUTO_EXIT = 3,
    KT_STD_NTF_AUTO_PWROFF = 4,
    KT_STD_NTF_AUTO_SUSPEND = 5,
};

// Where a command line came from: the same user (the local remote-control socket, the console,
// the program's own command line) or the network remote-control server, whose lines may do less.
enum KT_CMD_ORIGIN : std::uint8_t {
    KT_CMD_LOCAL = 0,
    KT_CMD_NET = 1,
};

// Connection-worker notifications (kind 3).
enum KT_GRELL_NTF : std::uint32_t {
    KT_GRELL_CREATED = 0,
    KT_GRELL_STATUS = 1,
    KT_GRELL_REMOVED = 2,
};

// Enumerations of the layers that produce the other kinds; they define the values.
enum KT_REQ_LOG_CTRL_CMD : std::uint32_t;
enum KT_FILEOP : std::uint32_t;
enum KT_MAN_NTF : std::uint32_t;
enum KT_LOGIN_STATUS : std::uint32_t;
// A listing's progress as the file tree hears of it (KT_MsgTreeNtf).
enum KT_TREE_NTF : std::uint32_t {
    KT_TREE_NTF_QUEUED = 1,
    KT_TREE_NTF_STARTED = 2,
    KT_TREE_NTF_FINISHED = 3,
    KT_TREE_NTF_CANCELLED = 4,
    KT_TREE_NTF_CURRENT = 5,  // the listing is up to date as it is
};
// A change of one entry of the file tree (KT_MsgTreeExp).
enum KT_FD_EXP : std::uint32_t {
    KT_FD_EXP_ADDED = 0,
    KT_FD_EXP_REMOVED = 1,
    KT_FD_EXP_PERMS = 2,
    KT_FD_EXP_LOCKED = 3,
    KT_FD_EXP_UNLOCKED = 4,
};

class KT_Msg;

// The library object that sent a message and acts on it again on the user-interface thread.
class KT_API KT_MsgProcessor {
public:
    virtual ~KT_MsgProcessor() = default;
    virtual bool process_ntf(KT_Msg* msg) = 0;
};

class KT_API KT_Msg {
public:
    KT_Msg() = default;
    KT_Msg(const KT_Msg&) = default;
    KT_Msg& operator=(const KT_Msg&) = default;
    virtual KT_MSG type() const = 0;
    virtual ~KT_Msg();

    // Stamps the sender once; a stamp is never replaced.
    void set_processor(KT_MsgProcessor* processor) {
        if (!processor_) processor_ = processor;
    }
    KT_MsgProcessor* processor() const { return processor_; }
    // The stamped processor's answer; false without one.
    bool process() { return processor_ ? processor_->process_ntf(this) : false; }
    // Identity, not value.
    bool operator==(const KT_Msg* other) const { return this == other; }
    bool operator<(const KT_Msg* other) const;

private:
    KT_MsgProcessor* processor_ = nullptr;
};

// The kind number of each message class.
template <KT_MSG Kind>
class KT_MsgOf : public KT_Msg {
public:
    static constexpr KT_MSG kKind = Kind;
    KT_MSG type() const override { return Kind; }
};

class KT_API KT_MsgStdNtf : public KT_MsgOf<KT_MSG_STD> {
public:
    explicit KT_MsgStdNtf(KT_MSG_STD_NTF ntf) : ntf_(ntf) {}
    KT_MSG_STD_NTF ntf() const { return ntf_; }

private:
    KT_MSG_STD_NTF ntf_;
};

class KT_API KT_MsgErrNtf : public KT_MsgOf<KT_MSG_ERR_NTF> {
public:
    KT_MsgErrNtf(std::uint8_t prio, const KT_String& msg) : prio_(prio), msg_(msg) {}
    std::uint8_t prio() const { return prio_; }
    const KT_String& msg() const { return msg_; }

private:
    std::uint8_t prio_;
    KT_String msg_;
};

class KT_API KT_MsgEmail : public KT_MsgOf<KT_MSG_EMAIL> {
public:
    KT_MsgEmail(const KT_String& addr, const KT_String& msg) : addr_(addr), msg_(msg) {}
    const KT_String& addr() const { return addr_; }
    const KT_String& msg() const { return msg_; }

private:
    KT_String addr_;
    KT_String msg_;
};

class KT_API KT_MsgGrellNtf : public KT_MsgOf<KT_MSG_GRELL_NTF> {
public:
    KT_MsgGrellNtf(KT_GRELL_NTF ntf, std::uint32_t id, const KT_String& status,
                   const KT_String& error)
        : id_(id), ntf_(ntf), status_(status), error_(error) {}
    std::uint32_t id() const { return id_; }
    KT_GRELL_NTF ntf() const { return ntf_; }
    const KT_String& status() const { return status_; }
    const KT_String& error() const { return error_; }

private:
    std::uint32_t id_;
    KT_GRELL_NTF ntf_;
    KT_String status_;
    KT_String error_;
};

class KT_API KT_MsgReqLogCtrl : public KT_MsgOf<KT_MSG_REQ_LOG_CTRL> {
public:
    KT_MsgReqLogCtrl(std::uint32_t id, KT_REQ_LOG_CTRL_CMD cmd) : id_(id), cmd_(cmd) {}
    std::uint32_t id() const { return id_; }
    KT_REQ_LOG_CTRL_CMD cmd() const { return cmd_; }

private:
    std::uint32_t id_;
    KT_REQ_LOG_CTRL_CMD cmd_;
};

class KT_API KT_MsgFileOp : public KT_MsgOf<KT_MSG_FILE_OP> {
public:
    KT_MsgFileOp(std::uint32_t id, KT_FILEOP fop, const KT_String& fname,
                 const KT_String& fname_ori, bool can_del, bool sel_app, std::int64_t file_sz,
                 const KT_Time& file_tm)
        : id_(id),
          fop_(fop),
          can_del_(can_del),
          sel_app_(sel_app),
          file_sz_(file_sz),
          file_tm_(file_tm),
          fname_(fname),
          fname_ori_(fname_ori) {}
    std::uint32_t id() const { return id_; }
    KT_FILEOP fop() const { return fop_; }
    bool can_del() const { return can_del_; }
    bool sel_app() const { return sel_app_; }
    std::int64_t file_sz() const { return file_sz_; }
    const KT_Time& file_tm() const { return file_tm_; }
    const KT_String& fname() const { return fname_; }
    const KT_String& fname_ori() const { return fname_ori_; }

private:
    std::uint32_t id_;
    KT_FILEOP fop_;
    bool can_del_;
    bool sel_app_;
    std::int64_t file_sz_;
    KT_Time file_tm_;
    KT_String fname_;
    KT_String fname_ori_;
};

class KT_API KT_MsgManNtf : public KT_MsgOf<KT_MSG_MAN_NTF> {
public:
    KT_MsgManNtf(const KT_FileManId& id, KT_MAN_NTF ntf, const KT_String& str)
        : id_(id), ntf_(ntf), str_(str) {}
    const KT_FileManId& id() const { return id_; }
    KT_MAN_NTF ntf() const { return ntf_; }
    const KT_String& str() const { return str_; }

private:
    KT_FileManId id_;
    KT_MAN_NTF ntf_;
    KT_String str_;
};

class KT_API KT_MsgLoginStatNtf : public KT_MsgOf<KT_MSG_LOGIN_STAT_NTF> {
public:
    KT_MsgLoginStatNtf(std::uint32_t id, KT_LOGIN_STATUS status) : id_(id), status_(status) {}
    std::uint32_t id() const { return id_; }
    KT_LOGIN_STATUS status() const { return status_; }

private:
    std::uint32_t id_;
    KT_LOGIN_STATUS status_;
};

// The file-tree messages: about one directory.
class KT_API KT_MsgTree : public KT_Msg {
public:
    const KT_PathDef& path() const { return path_; }

protected:
    explicit KT_MsgTree(const KT_PathDef& path) : path_(path) {}

private:
    KT_PathDef path_;
};

template <KT_MSG Kind>
class KT_MsgTreeOf : public KT_MsgTree {
public:
    static constexpr KT_MSG kKind = Kind;
    KT_MSG type() const override { return Kind; }

protected:
    explicit KT_MsgTreeOf(const KT_PathDef& path) : KT_MsgTree(path) {}
};

// A listing: the message owns the nodes inserted into it.
class KT_API KT_MsgTreeScan : public KT_MsgTreeOf<KT_MSG_TREE_SCAN> {
public:
    explicit KT_MsgTreeScan(const KT_PathDef& path);
    KT_MsgTreeScan(const KT_MsgTreeScan&) = delete;
    KT_MsgTreeScan& operator=(const KT_MsgTreeScan&) = delete;
    ~KT_MsgTreeScan() override;

    // Takes the node over; false (the caller keeps it) when the list cannot grow.
    [[nodiscard]] bool insert(KT_FileTreeNode* node);
    // Empties the list without deleting the nodes (their new owner took them).
    void clear();
    KTTL::KT_ListPtr<KT_FileTreeNode>& list() { return list_; }
    const KTTL::KT_ListPtr<KT_FileTreeNode>& list() const { return list_; }

private:
    KTTL::KT_ListPtr<KT_FileTreeNode> list_;
};

class KT_API KT_MsgTreePwd : public KT_MsgTreeOf<KT_MSG_TREE_PWD> {
public:
    explicit KT_MsgTreePwd(const KT_PathDef& path) : KT_MsgTreeOf(path) {}
};

class KT_API KT_MsgTreeResLnk : public KT_MsgTreeOf<KT_MSG_TREE_RES_LNK> {
public:
    KT_MsgTreeResLnk(const KT_PathDef& path, const KT_String& lnk, bool is_dir)
        : KT_MsgTreeOf(path), lnk_(lnk), is_dir_(is_dir) {}
    const KT_String& lnk() const { return lnk_; }
    bool is_dir() const { return is_dir_; }

private:
    KT_String lnk_;
    bool is_dir_;
};

class KT_API KT_MsgTreeNtf : public KT_MsgTreeOf<KT_MSG_TREE_NTF> {
public:
    KT_MsgTreeNtf(const KT_PathDef& path, KT_TREE_NTF ntf, bool ok, const KT_String& err_str)
        : KT_MsgTreeOf(path), ok_(ok), ntf_(ntf), err_str_(err_str) {}
    bool ok() const { return ok_; }
    KT_TREE_NTF ntf() const { return ntf_; }
    const KT_String& err_str() const { return err_str_; }

private:
    bool ok_;
    KT_TREE_NTF ntf_;
    KT_String err_str_;
};

// Holds its own copy of the entry (null when built from a null pointer).
class KT_API KT_MsgTreeExp : public KT_MsgTreeOf<KT_MSG_TREE_EXP> {
public:
    KT_MsgTreeExp(const KT_PathDef& path, KT_FD_EXP ntf, const KT_FileData& fd);
    KT_MsgTreeExp(const KT_PathDef& path, KT_FD_EXP ntf, const KT_FileData* fd);
    KT_FD_EXP ntf() const { return ntf_; }
    const KT_FileData* fd() const { return fd_.get(); }

private:
    KT_FD_EXP ntf_;
    std::unique_ptr<KT_FileData> fd_;
};

class KT_API KT_MsgProgNtf : public KT_MsgOf<KT_MSG_PROG_NTF> {
public:
    explicit KT_MsgProgNtf(std::uint32_t p) : p_(p) {}
    std::uint32_t p() const { return p_; }

private:
    std::uint32_t p_;
};

class KT_API KT_MsgCmd : public KT_MsgOf<KT_MSG_CMD> {
public:
    explicit KT_MsgCmd(const KT_String& cmd, KT_CMD_ORIGIN origin = KT_CMD_LOCAL)
        : cmd_(cmd), origin_(origin) {}
    const KT_String& cmd() const { return cmd_; }
    KT_CMD_ORIGIN origin() const { return origin_; }

private:
    KT_String cmd_;
    KT_CMD_ORIGIN origin_;
};

// A program-log line (time stamp, level, text, CR LF), or with `init` a replay of earlier lines.
class KT_API KT_MsgLog : public KT_MsgOf<KT_MSG_LOG> {
public:
    KT_MsgLog(bool init, KT_LOG_LEVEL level, const KT_String& msg)
        : level_(level), msg_(msg), init_(init) {}
    KT_LOG_LEVEL level() const { return level_; }
    const KT_String& msg() const { return msg_; }
    bool init() const { return init_; }

private:
    KT_LOG_LEVEL level_;
    KT_String msg_;
    bool init_;
};
