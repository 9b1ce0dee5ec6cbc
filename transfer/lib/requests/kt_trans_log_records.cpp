/*
 * Turns the journal's answer, message, lock and file-operation records into bytes and back.
 * write_bin() puts the record type first, while read_body() expects the type to be consumed
 * already, because the reader needs it to choose the class. The fields that change later are
 * encoded by patch_bytes() or state_bytes(), which serve both the first write and a rewrite in
 * place. Neither direction sets `pos`; that is left to the code that knows the file position.
 */
#include "requests/kt_trans_log_records.h"

#include "core/kt_clen_str.h"
#include "core/kt_stat.h"

namespace {

// Lowest byte first: 0x1234 with n = 4 gives 34 12 00 00.
void put_le(unsigned char* out, std::uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_time(unsigned char* out, const KT_Time& t) {
    put_le(out, static_cast<std::uint64_t>(t.impl()), 8);
}

}  // namespace

KT_TransLogHdr::~KT_TransLogHdr() = default;

// ---- answers -------------------------------------------------------------------------------

void KT_TransLogFileGrpAns::patch_bytes(unsigned char* out) const {
    // out[0] belongs at record offset 4 (kPatchAt), so the time, at out + 2, lands at offset 6.
    out[0] = ans;
    out[1] = last;
    put_time(out + 2, tm);
}

bool KT_TransLogFileGrpAns::write_bin(KT_Storage& out) const {
    unsigned char b[kPatchLen];
    patch_bytes(b);
    // Each step runs only if the one before succeeded; a failure can leave part of a record in
    // `out`.
    KT_Stat st(out.write_le(std::uint32_t{KT_LOG_REC_ANS}), KT_STAT_AT);
    if (st) st = out.write(b, kPatchLen) == kPatchLen;
    if (st) st = out.write_le(kind);
    if (st) st = out.write_le(rule);
    if (st) st = path.write_bin(out);
    if (st) st = out.write_le(seq);
    return st;
}

// Reads in the order write_bin() wrote. When it fails, the fields read before the failure keep
// their new values, so the object should be dropped.
bool KT_TransLogFileGrpAns::read_body(KT_Storage& in) {
    return in.read_le(ans) && in.read_le(last) && tm.read_bin(in) && in.read_le(kind) &&
           in.read_le(rule) && path.read_bin(in) && in.read_le(seq);
}

// ---- messages ------------------------------------------------------------------------------

void KT_TransLogFileGrpMsg::patch_bytes(unsigned char* out) const {
    put_le(out, count, 4);
    put_time(out + 4, tm);
}

bool KT_TransLogFileGrpMsg::write_bin(KT_Storage& out) const {
    unsigned char b[kPatchLen];
    patch_bytes(b);
    KT_Stat st(out.write_le(std::uint32_t{KT_LOG_REC_MSG}), KT_STAT_AT);
    if (st) st = out.write(b, kPatchLen) == kPatchLen;
    if (st) st = out.write_le(kind);
    if (st) st = out.write_le(seq);
    if (st) st = text.write_bin(out);
    return st;
}

bool KT_TransLogFileGrpMsg::read_body(KT_Storage& in) {
    return in.read_le(count) && tm.read_bin(in) && in.read_le(kind) && in.read_le(seq) &&
           text.read_bin(in);
}

// ---- locks ---------------------------------------------------------------------------------

bool KT_TransLogFileGrpLck::write_bin(KT_Storage& out) const {
    KT_Stat st(out.write_le(std::uint32_t{KT_LOG_REC_LCK}), KT_STAT_AT);
    // The token comes before the path because its field has a fixed width and can be replaced
    // without moving the path.
    if (st) st = KT_CLenStr<kTokenField>::write_bin(out, token);
    if (st) st = path.write_bin(out);
    return st;
}

bool KT_TransLogFileGrpLck::read_body(KT_Storage& in) {
    return KT_CLenStr<kTokenField>::read_bin(in, token) && path.read_bin(in);
}

// ---- file operations -----------------------------------------------------------------------

KT_TransLogFileGrpFop::KT_TransLogFileGrpFop(const KT_TransLogFileGrpFop& o)
    : KT_TransLogHdr(o),
      skip(o.skip),
      state(o.state),
      op(o.op),
      tm(o.tm),
      sub(o.sub),
      path(o.path),
      id_req_child(o.id_req_child),
      paused(o.paused),
      nerr(o.nerr) {}

// The skip reason is not among these bytes, so rewriting the state leaves a stored skip reason
// alone.
void KT_TransLogFileGrpFop::state_bytes(unsigned char* out) const {
    out[0] = state;
    out[1] = op;
    put_time(out + 2, tm);
}

bool KT_TransLogFileGrpFop::write_bin(KT_Storage& out) {
    unsigned char b[kStateLen];
    state_bytes(b);
    KT_Stat st(out.write_le(std::uint32_t{KT_LOG_REC_FOP}), KT_STAT_AT);
    if (st) st = out.write_le(skip);
    if (st) st = out.write(b, kStateLen) == kStateLen;
    if (st) st = sub.write_bin(out);
    if (st) st = path.write_bin(out);
    if (st) st = out.write_le(seq);
    return st;
}

bool KT_TransLogFileGrpFop::read_body(KT_Storage& in) {
    return in.read_le(skip) && in.read_le(state) && in.read_le(op) && tm.read_bin(in) &&
           sub.read_bin(in) && path.read_bin(in) && in.read_le(seq);
}
