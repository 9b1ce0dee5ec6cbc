// KT_FileReqInfo: the snapshot of one request that crosses from the request queues to the user
// interface. A request fills one whenever its description or status changes and sends it inside a
// request notification; the user interface keeps one per request and merges later snapshots into
// it with `update`. Plain values only: the operation word and the status text are constant texts
// of the request classes and are not owned.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "model/kt_req_types.h"

class KT_Informer;

// What a request reports of itself for its snapshot (KT_FileReq::get_info reads it): the texts are
// constant texts of the request classes; the progress text is empty unless the request runs.
struct KT_FileReqOwnInfo {
    const char16_t* operation = nullptr;
    KT_String descr;
    KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
    const char16_t* status_str = nullptr;
    KT_REQ_TL tl = KT_REQ_TL_PLAIN;
    KT_REQ_ADD add = KT_REQ_ADD_NONE;
    KT_REQ_TYPE type = KT_REQ_TYPE_NONE;
    std::uint32_t err_cnt = 0;
    KT_String name;
    KT_String prog;
    std::uint32_t dupl_of = 0;
    std::int64_t prog_done = -1;
    std::int64_t prog_total = -1;
};

class KT_API KT_FileReqInfo {
public:
    KT_FileReqInfo() = default;
    KT_FileReqInfo(const KT_FileReqInfo&) = default;
    KT_FileReqInfo& operator=(const KT_FileReqInfo&) = default;
    virtual ~KT_FileReqInfo();

    // Fills the request's own part of the snapshot; a request with errors and no highlight of its
    // status is highlighted for its errors.
    void init(const KT_FileReqOwnInfo& own);
    // Merges a newer snapshot of request `id`. False when it equals this one (nothing changes).
    // `add_out` receives a new highlight, `restarted` is set when the highlight countdown starts
    // again. A Find or Compare request that just completed is announced through `informer`.
    bool update(KT_Informer* informer, std::uint32_t id, const KT_FileReqInfo& newer,
                KT_REQ_ADD* add_out, bool* restarted);
    // The countdown goes down by one, or to 0 with `clear`.
    void updt_add_cnt(bool clear);

    // The highlight length (a new highlight counts down from twice this value).
    static void set_add_init_cnt(std::uint32_t count);
    static std::uint32_t add_init_cnt();

    void set_operation(const char16_t* operation) { operation_ = operation; }
    void set_status(KT_REQ_STAT status, const char16_t* text) {
        status_ = status;
        status_str_ = text;
    }
    // New flags: `set` OR (old AND NOT `clear`).
    void set_flags(std::uint8_t set, std::uint8_t clear) {
        flags_ = static_cast<std::uint8_t>(set | (flags_ & ~clear));
    }
    void set_fileop(KT_FILEOP fileop) { fileop_ = fileop; }
    void set_label(std::uint32_t label) { label_ = label; }
    void set_descr(const KT_String& descr) { descr_ = descr; }
    void set_last_err(const KT_String& text) { last_err_ = text; }
    // How many parts a request that ended Ready left not done (entries skipped, 0 for none).
    void set_not_done(std::uint32_t n) { not_done_ = n; }
    void set_tm_started(const KT_Time& time) { tm_started_ = time; }
    void set_tm_finished(const KT_Time& time) { tm_finished_ = time; }
    void set_ids(const KT_FileManId& src, const KT_FileManId& dst, const KT_PathDef& path);

    const char16_t* operation() const { return operation_; }
    const char16_t* status_str() const { return status_str_; }
    KT_REQ_STAT status() const { return status_; }
    KT_REQ_TYPE type() const { return type_; }
    KT_REQ_TL tl() const { return tl_; }
    KT_REQ_ADD add() const { return add_; }
    std::uint8_t flags() const { return flags_; }
    KT_FILEOP fileop() const { return fileop_; }
    std::uint32_t label() const { return label_; }
    // The request this one joined when it was cancelled as its duplicate; 0 when none.
    std::uint32_t dupl_of() const { return dupl_of_; }
    std::uint32_t add_cnt() const { return add_cnt_; }
    std::uint32_t err_cnt() const { return err_cnt_; }
    std::uint32_t not_done() const { return not_done_; }
    const KT_String& name() const { return name_; }
    const KT_String& prog() const { return prog_; }
    // The bytes done and in all behind the progress text (-1 unknown).
    std::int64_t prog_done() const { return prog_done_; }
    std::int64_t prog_total() const { return prog_total_; }
    const KT_String& descr() const { return descr_; }
    const KT_String& last_err() const { return last_err_; }
    const KT_Time& tm_started() const { return tm_started_; }
    const KT_Time& tm_finished() const { return tm_finished_; }
    const KT_PathDef& path_info() const { return path_info_; }
    const KT_FileManId& id_src() const { return id_src_; }
    const KT_FileManId& id_dst() const { return id_dst_; }

    // Whether an unfinished request uses the data source (as its source or destination).
    bool in_use(const KT_DsId& ds) const;
    // The display text: the name, or the operation word and the description; with the progress
    // text in brackets when asked for and not empty.
    KT_String name_descr(bool with_prog) const;

    // Equal when everything the user sees in a request list is equal: operation, status, error
    // count, name, progress, label, description, highlight, flags and parts not done.
    bool operator==(const KT_FileReqInfo& o) const;
    // Identity, for pointer lists.
    bool operator==(const KT_FileReqInfo* o) const { return this == o; }
    bool operator<(const KT_FileReqInfo* o) const;

private:
    const char16_t* operation_ = nullptr;
    const char16_t* status_str_ = nullptr;
    KT_REQ_STAT status_ = KT_REQ_STAT_QUEUED;
    KT_REQ_TYPE type_ = KT_REQ_TYPE_NONE;
    KT_REQ_TL tl_ = KT_REQ_TL_PLAIN;
    KT_REQ_ADD add_ = KT_REQ_ADD_NONE;
    std::uint8_t flags_ = 0;
    KT_FILEOP fileop_ = KT_FILEOP_NONE;
    std::uint32_t label_ = 0;
    std::uint32_t dupl_of_ = 0;
    std::uint32_t add_cnt_ = 0;
    std::uint32_t err_cnt_ = 0;
    std::uint32_t not_done_ = 0;
    KT_String name_;
    KT_String prog_;
    std::int64_t prog_done_ = -1;
    std::int64_t prog_total_ = -1;
    KT_String descr_;
    KT_String last_err_;
    KT_Time tm_started_;
    KT_Time tm_finished_;
    KT_PathDef path_info_;
    KT_FileManId id_src_;
    KT_FileManId id_dst_;
};
