// The records of the requests that messages carry (KT_FileReqInfo in a file of its own, the
// enumerations in kt_req_types.h). KT_FileReqInfo, KT_FileReqLog and KT_TransFileSet
// (kt_trans_file_set.h) are snapshots: a message starts with an empty one that its sender fills
// before sending, and copies it by value. A transfer request's parameter record is owned through
// KT_FileReqTransParams (kt_trans_log_params.h) and deleted through its virtual destructor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "model/kt_file_req_info.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "model/kt_trans_log_params.h"

// One line of a request log: a journal record as the information window shows it. Lines are
// ordered by the sequence number of their record.
class KT_API KT_FileReqLogElem {
public:
    KT_FileReqLogElem() = default;
    KT_FileReqLogElem(KT_FILE_REQ_LOG_ELEM kind, std::uint8_t flags, std::uint32_t id_log,
                      std::uint32_t seq, const KT_Time& time, const KT_String& main,
                      std::int32_t state, const KT_String& detail, bool dir, std::int32_t percent,
                      const KT_String& msg)
        : kind_(kind),
          flags_(flags),
          id_log_(id_log),
          detail_(detail),
          main_(main),
          msg_(msg),
          seq_(seq),
          state_(state),
          percent_(percent),
          time_(time),
          dir_(dir) {}

    KT_FILE_REQ_LOG_ELEM kind() const { return kind_; }
    std::uint8_t flags() const { return flags_; }
    std::uint32_t id_log() const { return id_log_; }
    const KT_String& detail() const { return detail_; }
    const KT_String& main() const { return main_; }
    const KT_String& msg() const { return msg_; }
    std::uint32_t seq() const { return seq_; }
    std::int32_t state() const { return state_; }
    std::int32_t percent() const { return percent_; }
    const KT_Time& time() const { return time_; }
    bool dir() const { return dir_; }

    // Lines compare by their sequence numbers only.
    bool operator==(const KT_FileReqLogElem& o) const { return seq_ == o.seq_; }
    bool operator<(const KT_FileReqLogElem& o) const { return seq_ < o.seq_; }

    // The main text, a tab, the detail, a tab and the time in the locale's form.
    KT_String as_str() const;

private:
    KT_FILE_REQ_LOG_ELEM kind_ = KT_FILE_REQ_LOG_NONE;
    std::uint8_t flags_ = 0;
    std::uint32_t id_log_ = 0;
    KT_String detail_;
    KT_String main_;
    KT_String msg_;
    std::uint32_t seq_ = 0;
    std::int32_t state_ = -1;
    std::int32_t percent_ = -1;
    KT_Time time_;
    bool dir_ = false;
};

// A request's log: its information snapshot and the lines of its journal in journal order. A copy
// holds copies of the lines.
class KT_API KT_FileReqLog {
public:
    KT_FileReqLog() = default;
    KT_FileReqLog(const KT_FileReqLog& other);
    KT_FileReqLog& operator=(const KT_FileReqLog& other);
    virtual ~KT_FileReqLog();

    // Takes the line over and puts it at its place by sequence number (after lines of the same
    // number); false for a null line.
    [[nodiscard]] bool insert(std::unique_ptr<KT_FileReqLogElem> line);
    // Deletes the lines; the snapshot and the flags stay.
    void clear() { lines_.clear(); }
    const std::vector<std::unique_ptr<KT_FileReqLogElem>>& list_elems() const { return lines_; }
    // The lines' texts joined with CR LF between them.
    KT_String as_str() const;

    const KT_FileReqInfo& info() const { return info_; }
    KT_FileReqInfo& info() { return info_; }
    std::uint8_t flags() const { return flags_; }
    void set_flags(std::uint8_t set) { flags_ = static_cast<std::uint8_t>(flags_ | set); }

private:
    std::vector<std::unique_ptr<KT_FileReqLogElem>> lines_;
    KT_FileReqInfo info_;
    std::uint8_t flags_ = 0;
};
