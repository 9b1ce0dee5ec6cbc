// The SFTP actions that move many requests: the directory listing (OPENDIR, a pipeline of
// READDIRs, CLOSE), the download (OPEN, a pipeline of READs, CLOSE) and the upload (OPEN, a
// pipeline of WRITEs, CLOSE).
//
// Small files cost few round trips: a download with a listed size asks for it and one READ past it
// (the end of file) at once and does not wait for the reply to its CLOSE; an upload sends its CLOSE
// right behind its last WRITE (pipelined writes only) and its time by a SETSTAT beside the CLOSE,
// then waits for every reply.
//
// Small files go several at once (KT_SftpActMany): the next file's OPEN leaves while the last
// one's READs or WRITEs are answered, each file keeping its own outcome.
//
// Downloads keep the data exact whatever the server does: each DATA is placed at the offset of
// the READ it answers (replies that arrive ahead of a gap wait in memory, at most the requests in
// flight), a short reply has the rest of its range asked again, and the first end of file ends
// the file. The sub-journal's recorded size therefore always ends where the data have no gap, so
// a broken transfer resumes byte-exactly.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "core/kt_aconv.h"
#include "core/kt_export.h"
#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_file_frag.h"
#include "core/kt_file_list_store.h"
#include "core/kt_informer.h"
#include "core/kt_path.h"
#include "core/kt_string_std.h"
#include "core/kt_trans_log_cp.h"
#include "sftp/kt_sftp_man.h"

// READDIRs in flight of an aggressive listing. Transfers size their requests by the server's
// limits and keep about 4 MiB in flight (KT_SftpMan::in_flight_for): the classic 16 READs of
// 12,288 bytes are too little for the bandwidth-delay product of a fast link.
inline constexpr unsigned kSftpDirInFlight = 16;
// Small files open at once on one connection (KT_SftpActMany).
inline constexpr unsigned kSftpFilesInFlight = 4;

struct KT_API KT_SftpListTarget {
    KT_PathMan* path_man = nullptr;
    KT_FileListStore* store = nullptr;  // receives the nodes, or null
    KT_Informer* receiver = nullptr;    // receives KT_MsgTreeScan messages without a store
    KT_PathDef dir;
};

class KT_API KT_SftpActList : public KT_SftpAct {
public:
    KT_SftpActList(KT_SftpListTarget* target, bool probe) : target_(target), probe_(probe) {}
    bool init() override;
    bool cleanup() override { return true; }
    std::unique_ptr<KT_SftpMsg> first_msg() override;
    bool produce(KT_SftpMsgList& out) override;
    bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) override;
    bool close_detached() const override { return true; }

private:
    bool pump(KT_SftpMsgList& out, const KT_SftpReply* names);
    bool take(const KT_SftpReply& names);

    std::string handle_;
    KT_SftpListTarget* target_;
    bool raw_list_ = false;
    bool probe_;
    bool bad_dir_ = false;
};

class KT_API KT_SftpActGet : public KT_SftpAct {
public:
    // One fragment of the file.
    KT_SftpActGet(KT_FileFrag* frag, KT_TRANS_MODE mode, const KT_String& path,
                  KT_TransLogCp* sublog);
    // The file from an offset; with a comparator the data are compared, not stored.
    KT_SftpActGet(KT_TRANS_MODE mode, const KT_String& path, std::int64_t offset,
                  KT_TransLogCp* sublog, KT_FileComparator* cmp);
    bool init() override;
    bool cleanup() override;
    std::unique_ptr<KT_SftpMsg> first_msg() override;
    bool produce(KT_SftpMsgList& out) override;
    bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) override;
    void sent(const KT_SftpMsg& msg) override;
    // The handle was only read: its CLOSE is not waited for.
    bool close_detached() const override { return true; }

    std::int64_t pos() const { return pos_; }

private:
    bool pump(KT_SftpMsgList& out);
    bool on_data(const KT_SftpReply& reply, KT_SftpMsgList& out);
    bool store(const unsigned char* p, std::size_t n);
    void add_read(KT_SftpMsgList& out, std::uint64_t offset, std::uint32_t len);
    std::size_t limit() const;

    KT_AConv conv_;
    KT_String path_;
    std::string handle_;
    KT_FileFrag* frag_ = nullptr;
    KT_TransLogCp* sublog_;
    KT_TRANS_MODE mode_;
    std::int64_t start_;
    std::int64_t pos_;                // local bytes stored
    std::uint64_t offset_;            // remote offset of the next new READ
    std::uint64_t stored_;            // remote offset up to which the data are stored without a gap
    std::uint64_t eof_ = UINT64_MAX;  // the first end of file seen
    std::uint64_t end_ = UINT64_MAX;  // a fragment's end
    // The whole file's listed size: READs go up to it and one past, which finds the end (or
    // data, when the file grew: then this is forgotten and the pipeline goes on).
    std::uint64_t expect_ = UINT64_MAX;
    KT_FileComparator* cmp_ = nullptr;
    // Outstanding READs by id: offset and length asked.
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint32_t>> reads_;
    // Data that arrived ahead of a gap, by remote offset.
    std::map<std::uint64_t, std::string> ahead_;
};

class KT_API KT_SftpActPut : public KT_SftpAct {
public:
    KT_SftpActPut(KT_TransLogCp* sublog, KT_TRANS_MODE mode, const KT_String& local,
                  const KT_String& path, std::int64_t offset);
    bool init() override;
    bool cleanup() override;
    std::unique_ptr<KT_SftpMsg> first_msg() override;
    bool produce(KT_SftpMsgList& out) override;
    bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) override;

    // Error handler for the "Couldn't open the file" report (kind 2).
    void set_eh(KT_ErrHandler* eh) { eh_ = eh; }
    // Attributes (the source's time) set on the remote file in the same exchange: a SETSTAT sent
    // beside the CLOSE while no WRITE failed; its refusal fails the action.
    void set_attr(const KT_SftpFileAttr& attr) {
        attr_ = attr;
        set_attr_ = true;
    }

private:
    bool pump(KT_SftpMsgList& out);
    // A source read where it is that changed: `why` is recorded and the action fails. True when
    // there is nothing to say.
    bool src_fault(const KT_String& why);

    KT_AConv conv_;
    KT_File file_;
    KT_String local_;
    KT_String path_;
    std::string handle_;
    KT_TransLogCp* sublog_;
    KT_TRANS_MODE mode_;
    std::int64_t offset_;
    std::int64_t start_;
    std::int64_t src_pos_ = 0;  // the bytes of the file read (offset_ counts those sent)
    KT_ErrHandler* eh_ = nullptr;
    KT_SftpFileAttr attr_;
    bool set_attr_ = false;
    bool attr_sent_ = false;
    bool opened_ = false;
};

// Several transfers (downloads or uploads of small files) on one connection at once: at most
// `window` of them open, the next one's OPEN sent as soon as one of them ends. The requests of
// every step go out and come back interleaved; each reply goes to the step that sent its
// request. Each step keeps its own outcome (executed(), error(): a missing file fails alone with
// the server's reason); the action itself fails only with the connection. The steps are
// prepared (init) when it starts and cleaned up when it ends, on the caller's thread.
class KT_API KT_SftpActMany : public KT_SftpAct {
public:
    KT_SftpActMany(std::vector<KT_SftpAct*> steps, std::size_t window);
    bool init() override;
    bool cleanup() override;
    bool produce(KT_SftpMsgList& out) override;
    bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) override;
    void sent(const KT_SftpMsg& msg) override;

    // Whether the step ran to its end (its executed() then says whether it succeeded).
    bool ended(std::size_t i) const { return i < state_.size() && state_[i] == kEnded; }
    // The most steps that were open at once (for tests).
    std::size_t most_open() const { return most_open_; }

private:
    enum State : std::uint8_t { kWaiting, kOpen, kEnded };
    bool open_more(KT_SftpMsgList& out);
    // Moves a step's new requests to `out`, noting whose they are.
    void take(std::size_t i, KT_SftpMsgList& from, KT_SftpMsgList& out);
    void check_end(std::size_t i);
    void check_all();

    std::vector<KT_SftpAct*> steps_;
    std::vector<State> state_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::size_t open_ = 0;
    std::size_t most_open_ = 0;
    // The step of each request in flight, by id.
    std::map<std::uint32_t, std::size_t> owner_;
    // The requests of the current pass, until the manager numbers them.
    std::vector<std::pair<const KT_SftpMsg*, std::size_t>> fresh_;
};
