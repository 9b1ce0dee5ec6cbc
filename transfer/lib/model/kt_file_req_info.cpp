/*
 * Fills, merges, compares and describes the snapshot of one request. A kept snapshot takes over
 * newer ones through update, which first compares old and new values to find out what happened (a
 * start, a completion, more errors) and only then overwrites them. From that it sets the highlight
 * and its countdown, which updt_add_cnt later takes down tick by tick. The type, the file
 * operation, the ids and the path are not merged, so they keep the values the kept snapshot began
 * with.
 */
#include "model/kt_file_req_info.h"

#include <memory>

#include "core/kt_informer.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_settings.h"

KT_FileReqInfo::~KT_FileReqInfo() = default;

void KT_FileReqInfo::init(const KT_FileReqOwnInfo& own) {
    operation_ = own.operation;
    descr_ = own.descr;
    status_ = own.status;
    status_str_ = own.status_str;
    tl_ = own.tl;
    add_ = own.add;
    type_ = own.type;
    err_cnt_ = own.err_cnt;
    name_ = own.name;
    prog_ = own.prog;
    dupl_of_ = own.dupl_of;
    prog_done_ = own.prog_done;
    prog_total_ = own.prog_total;
    if (err_cnt_ != 0 && add_ == KT_REQ_ADD_NONE) add_ = KT_REQ_ADD_ERRORS;
}

void KT_FileReqInfo::set_add_init_cnt(std::uint32_t count) {
    // The length lives outside the snapshots, so a change applies to every countdown started
    // afterwards, while running ones go on from their present value.
    kt_req_set_add_init_cnt(count);
}

std::uint32_t KT_FileReqInfo::add_init_cnt() {
    return kt_req_add_init_cnt();
}

void KT_FileReqInfo::set_ids(const KT_FileManId& src, const KT_FileManId& dst,
                             const KT_PathDef& path) {
    id_src_ = src;
    id_dst_ = dst;
    path_info_ = path;
}

void KT_FileReqInfo::updt_add_cnt(bool clear) {
    // Without this check a further tick would wrap the unsigned 0 to its largest value and start a
    // nearly endless highlight.
    if (add_cnt_ == 0) return;
    add_cnt_ = clear ? 0 : add_cnt_ - 1;
}

bool KT_FileReqInfo::update(KT_Informer* informer, std::uint32_t id, const KT_FileReqInfo& newer,
                            KT_REQ_ADD* add_out, bool* restarted) {
    if (*this == newer) return false;
    // The completion, the start and the error growth are read off the difference between old and
    // new values, so all three must be worked out before the assignments below.
    const bool completed =
        informer && status_ == KT_REQ_STAT_RUNNING && newer.status_ == KT_REQ_STAT_READY;
    KT_REQ_ADD add = newer.add_;
    if (add == KT_REQ_ADD_NONE && status_ != KT_REQ_STAT_RUNNING &&
        newer.status_ == KT_REQ_STAT_RUNNING)
        add = KT_REQ_ADD_STARTED;
    const bool errors_grew = newer.err_cnt_ > err_cnt_;

    operation_ = newer.operation_;
    status_str_ = newer.status_str_;
    status_ = newer.status_;
    name_ = newer.name_;
    prog_ = newer.prog_;
    prog_done_ = newer.prog_done_;
    prog_total_ = newer.prog_total_;
    label_ = newer.label_;
    dupl_of_ = newer.dupl_of_;
    descr_ = newer.descr_;
    tl_ = newer.tl_;
    flags_ = newer.flags_;
    err_cnt_ = newer.err_cnt_;
    not_done_ = newer.not_done_;
    last_err_ = newer.last_err_;
    tm_started_ = newer.tm_started_;
    tm_finished_ = newer.tm_finished_;

    // A plain snapshot does not cut a running highlight short: with STARTED held, 7 ticks left and
    // a newer highlight of NONE, the countdown runs on. More errors restart it even when the
    // highlight stays the same, as with ERRORS held and the count going from 2 to 3.
    if ((add != add_ || errors_grew) && (add_cnt_ == 0 || add != KT_REQ_ADD_NONE)) {
        add_ = add;
        if (add_out) *add_out = add;
        add_cnt_ = 2 * add_init_cnt();
        if (restarted) *restarted = true;
    }
    // Comes after a possible restart, so that a cancelled request ends its highlight on the next
    // tick.
    if (status_ == KT_REQ_STAT_CANCELLED && add_cnt_ > 1) add_cnt_ = 1;
    if (completed && fileop_ == KT_FILEOP_FIND)
        informer->send(std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_FIND_DONE, id).release());
    if (completed && fileop_ == KT_FILEOP_COMPARE)
        informer->send(std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_COMPARE_DONE, id).release());
    return true;
}

bool KT_FileReqInfo::in_use(const KT_DsId& ds) const {
    // Depends on the order of the status values: everything from READY to CANCELLED counts as
    // ended and no longer holds its data sources.
    if (status_ >= KT_REQ_STAT_READY && status_ <= KT_REQ_STAT_CANCELLED) return false;
    return static_cast<const KT_DsId&>(id_src_) == ds || static_cast<const KT_DsId&>(id_dst_) == ds;
}

KT_String KT_FileReqInfo::name_descr(bool with_prog) const {
    const bool prog = with_prog && !prog_.empty();
    const char16_t* op = operation_ ? operation_ : u"";
    if (!name_.empty()) return prog ? KT_String::format_impl(u"%s (%s)", name_, prog_) : name_;
    if (prog) return KT_String::format_impl(u"%s (%s): %s", op, prog_, descr_);
    return KT_String::format_impl(u"%s: %s", op, descr_);
}

bool KT_FileReqInfo::operator==(const KT_FileReqInfo& o) const {
    // Decides whether update merges at all. The operation is compared as a pointer, which works
    // because it is a constant text. Fields left out here, such as the times and the last error,
    // reach the kept snapshot only together with a difference in a compared one.
    return operation_ == o.operation_ && status_ == o.status_ && err_cnt_ == o.err_cnt_ &&
           name_ == o.name_ && prog_ == o.prog_ && prog_done_ == o.prog_done_ &&
           label_ == o.label_ && descr_ == o.descr_ && add_ == o.add_ && flags_ == o.flags_ &&
           not_done_ == o.not_done_;
}

bool KT_FileReqInfo::operator<(const KT_FileReqInfo* o) const {
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    return std::less<>()(this, o);
}
