/*
 * Encodes and decodes the record of a copy journal. Its first 278 bytes are built from separate
 * parts (status, progress, destination), each with its own encoder, so a part can be rewritten in
 * place with the same bytes that the first write produced. The sub-journal name, the paths and the
 * closing small fields follow through the storage. read_body() takes the fields in the same order,
 * after the caller has consumed the type.
 */
#include "requests/kt_trans_log_records_cp.h"

#include "core/kt_clen_str.h"
#include "core/kt_stat.h"

namespace {

void cp_put_le(unsigned char* out, std::uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

void cp_put_i64(unsigned char* out, std::int64_t v) {
    cp_put_le(out, static_cast<std::uint64_t>(v), 8);
}

}  // namespace

// The mutex cannot be copied, so the base is copied and the assignment below fills the rest; the
// new object gets its own unlocked mutex.
KT_TransLogFileGrpFopCp::KT_TransLogFileGrpFopCp(const KT_TransLogFileGrpFopCp& o)
    : KT_TransLogHdr(o) {
    *this = o;
}

// Copies field by field because the mutex rules out a default assignment. `pos` is copied too, so
// the copy refers to the same place in the file; `lock` and `shown` keep the target's own state. A
// new field has to be added here by hand.
KT_TransLogFileGrpFopCp& KT_TransLogFileGrpFopCp::operator=(const KT_TransLogFileGrpFopCp& o) {
    if (this == &o) return *this;
    pos = o.pos;
    seq = o.seq;
    skip = o.skip;
    cmp = o.cmp;
    found = o.found;
    path_flags = o.path_flags;
    status = o.status;
    tm_text = o.tm_text;
    tag = o.tag;
    size_src = o.size_src;
    size_dst = o.size_dst;
    transferred = o.transferred;
    total = o.total;
    tm_status = o.tm_status;
    tm_dst = o.tm_dst;
    path_src = o.path_src;
    path_dst = o.path_dst;
    sub = o.sub;
    kind = o.kind;
    child = o.child;
    ids_src = o.ids_src;
    ids_dst = o.ids_dst;
    paused = o.paused;
    msg = o.msg;
    prog = o.prog;
    nerr = o.nerr;
    return *this;
}

// A character takes two bytes: the time text starts at 10, the tag at 10 + 90 = 100 and the time
// at 100 + 130 = 230, which ends the part at 238 (kStatusLen).
void KT_TransLogFileGrpFopCp::status_bytes(unsigned char* out) const {
    out[0] = status;
    out[1] = cmp;
    cp_put_i64(out + 2, size_src);
    KT_CLenStr<kTmTextField>::encode(tm_text, out + 10);
    KT_CLenStr<kTagField>::encode(tag, out + 10 + 2 * kTmTextField);
    cp_put_i64(out + 10 + 2 * (kTmTextField + kTagField), tm_status.impl());
}

void KT_TransLogFileGrpFopCp::prog_bytes(unsigned char* out) const {
    cp_put_i64(out, transferred);
    cp_put_i64(out + 8, total);
}

void KT_TransLogFileGrpFopCp::status_prog_bytes(unsigned char* out) const {
    // Status and progress must touch (8 + 238 = 246), or one block of 254 bytes could not cover
    // both.
    static_assert(kProgAt == kStatusAt + static_cast<std::int64_t>(kStatusLen));
    status_bytes(out);
    prog_bytes(out + kStatusLen);
}

void KT_TransLogFileGrpFopCp::dst_bytes(unsigned char* out) const {
    cp_put_i64(out, size_dst);
    cp_put_i64(out + 8, tm_dst.impl());
}

bool KT_TransLogFileGrpFopCp::write_bin(KT_Storage& out) {
    unsigned char b[kFixed];
    cp_put_le(b, KT_LOG_REC_CP, 4);
    cp_put_le(b + kSkipAt, skip, 4);
    status_bytes(b + kStatusAt);
    prog_bytes(b + kProgAt);
    dst_bytes(b + kDstAt);
    // Only the first 278 bytes of the buffer are written; the name field adds 54, which brings the
    // record to kFixed (332).
    KT_Stat st(out.write(b, kSubAt) == static_cast<std::size_t>(kSubAt), KT_STAT_AT);
    if (st) st = sub.write_bin(out);
    if (st) st = path_src.write_bin(out);
    if (st) st = path_dst.write_bin(out);
    if (st) st = out.write_le(path_flags);
    if (st) st = out.write_le(kind);
    if (st) st = out.write_le(found);
    if (st) st = out.write_le(seq);
    return st;
}

bool KT_TransLogFileGrpFopCp::read_body(KT_Storage& in) {
    // The times are read as raw numbers and converted at the end; -1 remains when reading stops
    // before them.
    std::int64_t status_time = -1;
    std::int64_t dst_time = -1;
    const bool ok =
        in.read_le(skip) && in.read_le(status) && in.read_le(cmp) && in.read_le(size_src) &&
        KT_CLenStr<kTmTextField>::read_bin(in, tm_text) && KT_CLenStr<kTagField>::read_bin(in, tag) &&
        in.read_le(status_time) && in.read_le(transferred) && in.read_le(total) &&
        in.read_le(size_dst) && in.read_le(dst_time) && sub.read_bin(in) && path_src.read_bin(in) &&
        path_dst.read_bin(in) && in.read_le(path_flags) && in.read_le(kind) && in.read_le(found) &&
        in.read_le(seq);
    tm_status = KT_Time(status_time);
    tm_dst = KT_Time(dst_time);
    return ok;
}
