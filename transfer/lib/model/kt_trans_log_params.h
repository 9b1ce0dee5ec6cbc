// KT_FileReqTransParams: the part of a transfer request's parameter record that every kind shares
// (copy, rename, delete, make directory, set permissions, crawl, watch add their own fields in a
// subclass). The record of a top-level request lives in its journal and is rewritten there in
// place when the user changes a queued request, so its length never changes once written: every
// field has a fixed length except the result-file name, which is set when the request is made.
//
// Binary record (little-endian): u32 forced execution, u8 no-history flag, i64 start time
// (-1 = unset), the result-file name (KT_String), the file filter (fixed length), the name
// (KT_CLenStr<129>), then the kind's own fields. The lock type, time-out and quiet mark are not
// part of it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_file_filter.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "model/kt_dst_rules.h"
#include "model/kt_lock_type.h"

// Whether the request asks its questions.
enum KT_FEXEC_TYPE : std::uint32_t {
    KT_FEXEC_OFF = 0,    // questions are asked
    KT_FEXEC_ON = 1,     // every question is answered yes without asking
    KT_FEXEC_UNDEF = 2,  // the undetermined state of the check box
};

struct KT_DsManReqSettings;

class KT_API KT_FileReqTransParams {
public:
    // The name keeps at most this many characters.
    static constexpr unsigned kNameField = 129;

    KT_FileReqTransParams() = default;
    KT_FileReqTransParams(const KT_FileReqTransParams&) = default;
    // Copies the common fields; a kind copies its own as well when `other` is of its type.
    virtual KT_FileReqTransParams& operator=(const KT_FileReqTransParams& other);
    virtual std::unique_ptr<KT_FileReqTransParams> clone() const = 0;
    // The request type of the kind (copy 15 ... watch 21).
    virtual std::uint32_t type() const = 0;
    // The kind's destination-name rules; none in the common part.
    virtual KT_DstFileNameMan* dfnm() { return nullptr; }
    [[nodiscard]] virtual bool read_bin(KT_Storage& storage);
    [[nodiscard]] virtual bool write_bin(KT_Storage& storage) const;
    virtual ~KT_FileReqTransParams();

    // Equal filters (used by the duplicate check of requests); the other common fields are not
    // compared.
    bool operator==(const KT_FileReqTransParams& other) const { return filter_ == other.filter_; }

    // The filter of a file manager's directory tree: when the tree applies it to listings and the
    // user chose it for every request started there, the record takes a copy with the
    // "pass other kinds" bit cleared in both elements, so entries of a kind an include element
    // does not apply to no longer pass it. Otherwise the filter is kept.
    void inherit_filter(bool tree_uses_filter, bool filter_for_requests,
                        const KT_FileFilter& tree_filter);
    // What a running file manager hands to the requests started on it: the common part takes
    // its filter as inherit_filter says; a kind may take more.
    virtual void inherit(const KT_DsManReqSettings& man);

    void set_forced_exec(KT_FEXEC_TYPE v) { forced_exec_ = v; }
    KT_FEXEC_TYPE forced_exec() const { return forced_exec_; }
    void set_lock_type(KT_LOCK_TYPE v) { lock_type_ = v; }
    KT_LOCK_TYPE lock_type() const { return lock_type_; }
    void set_lock_tmout(std::uint32_t seconds) { lock_tmout_ = seconds; }
    std::uint32_t lock_tmout() const { return lock_tmout_; }
    // Made by a command that asked for no dialog: the request is not announced when it is added.
    void set_quiet(bool on) { quiet_ = on; }
    bool quiet() const { return quiet_; }
    void set_no_hist(bool on) { no_hist_ = on; }
    bool no_hist() const { return no_hist_; }
    // A start time at or before this one (one second after the epoch, what the sheet stores
    // when "Start the request at" is not ticked) schedules nothing.
    static constexpr std::int64_t kNoSchedule = 1;
    void set_tm_start(const KT_Time& t) { tm_start_ = t; }
    const KT_Time& tm_start() const { return tm_start_; }
    // Whether the request waits for its start time.
    bool scheduled() const { return tm_start_.valid() && tm_start_.impl() > kNoSchedule; }
    // The start time becomes now.
    void reset_tm_susp() { tm_start_.now(); }
    void set_id_ret(const KT_String& file) { id_ret_ = file; }
    const KT_String& id_ret() const { return id_ret_; }
    void set_filter(const KT_FileFilter& filter) { filter_ = filter; }
    const KT_FileFilter& filter() const { return filter_; }
    // Cut to 128 characters (what the record stores).
    void set_name(const KT_String& name);
    const KT_String& name() const { return name_; }

private:
    KT_FEXEC_TYPE forced_exec_ = KT_FEXEC_OFF;
    KT_LOCK_TYPE lock_type_ = KT_LOCK_EXCLUSIVE;
    std::uint32_t lock_tmout_ = 0;
    bool no_hist_ = false;
    bool quiet_ = false;
    KT_Time tm_start_;
    KT_String id_ret_;
    KT_FileFilter filter_;
    KT_String name_;
};
