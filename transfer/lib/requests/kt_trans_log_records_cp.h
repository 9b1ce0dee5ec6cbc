// KT_TransLogFileGrpFopCp: the record (type 5) that a copy journal keeps for every file or
// directory its request has started to handle. Offsets from the record's position,
// little-endian:
//     0  4  u32 record type 5
//     4  4  u32 skip reason                                             (rewritten in place)
//     8  1  u8 status     } 0 none, 1 in progress, 2 done, 3 skipped for errors, 4 by the user,
//     9  1  u8 comparison } 5 by the filter, 6 as a temporary file; comparison 0 differ,
//    10  8  i64 source size } 1 no source, 2 no destination, 3 match     (8 to 245 in place)
//    18 90  source time text (KT_CLenStr<45>: at most 44 characters)
//   108 130 source tag (KT_CLenStr<65>: at most 64 characters)
//   238  8  status time
//   246  8  i64 transferred, 254 8 i64 total                             (in place)
//   262  8  i64 destination size, 270 8 destination time                 (in place)
//   278 54  the subordinate journal's name (KT_CLenStr<27>, relative)    (in place)
//   332  .  source path, destination path (KT_PathDefDir each), u8 path flags, u8 kind (the
//           phase the record was made in), u8 found, u32 sequence number
// The texts are fixed fields so that every change after the first write is a rewrite in place
// and the journal grows only with new entries.
//
// A record's key is (kind, path flag bit 0, source path as stored): a path below the set's
// directory is stored relative to it (flag bit 0 for the source, bit 1 for the destination).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_records.h"

class KT_FileReq;

// Status of a copy record.
enum KT_CP_STATUS : std::uint8_t {
    KT_CP_NONE = 0,
    KT_CP_RUNNING = 1,
    KT_CP_DONE = 2,
    KT_CP_SKIP_ERRORS = 3,
    KT_CP_SKIP_USER = 4,
    KT_CP_SKIP_FILTER = 5,
    KT_CP_SKIP_TEMP = 6,
};

// Comparison results of a copy record.
enum KT_CP_CMP : std::uint8_t {
    KT_CP_CMP_DIFFER = 0,
    KT_CP_CMP_NO_SRC = 1,
    KT_CP_CMP_NO_DST = 2,
    KT_CP_CMP_MATCH = 3,
};

class KT_API KT_TransLogFileGrpFopCp : public KT_TransLogHdr {
public:
    static constexpr unsigned kTmTextField = 45;
    static constexpr unsigned kTagField = 65;
    static constexpr std::int64_t kSkipAt = 4;
    static constexpr std::int64_t kStatusAt = 8;
    static constexpr std::size_t kStatusLen = 238;  // status to status time
    static constexpr std::int64_t kProgAt = 246;
    // The status part and the progress after it, written together.
    static constexpr std::size_t kStatusProgLen = kStatusLen + 16;
    static constexpr std::int64_t kDstAt = 262;
    static constexpr std::int64_t kSubAt = 278;
    static constexpr std::int64_t kFixed = 332;
    static constexpr std::int32_t kProgUnknown = 0x7FFFFFFF;
    static constexpr std::int32_t kProgDone = 0x7FFFFFFE;
    enum PathFlag : std::uint8_t { kSrcRel = 1, kDstRel = 2 };

    KT_TransLogFileGrpFopCp() = default;
    explicit KT_TransLogFileGrpFopCp(std::uint8_t phase) : kind(phase) {}
    KT_TransLogFileGrpFopCp(const KT_TransLogFileGrpFopCp& o);
    // Every stored and memory field but the lock and the request ids' owner.
    KT_TransLogFileGrpFopCp& operator=(const KT_TransLogFileGrpFopCp& o);

    // The whole record; the texts are cut to their fields.
    [[nodiscard]] bool write_bin(KT_Storage& out);
    // The fields after the type, all or nothing for the caller (a short field fails).
    [[nodiscard]] bool read_body(KT_Storage& in);
    // The status part (offsets 8 to 245).
    void status_bytes(unsigned char* out) const;
    // Transferred and total (246 to 261), destination size and time (262 to 277).
    void prog_bytes(unsigned char* out) const;
    // The status part and the progress (8 to 261).
    void status_prog_bytes(unsigned char* out) const;
    void dst_bytes(unsigned char* out) const;

    std::uint32_t skip = KT_LOG_SKIP_NONE;
    std::uint8_t cmp = KT_CP_CMP_DIFFER;
    std::uint8_t found = 0;
    std::uint8_t path_flags = 0;
    std::uint8_t status = KT_CP_NONE;
    KT_String tm_text;
    KT_String tag;
    std::int64_t size_src = -1;
    std::int64_t size_dst = -1;
    std::int64_t transferred = -1;
    std::int64_t total = -1;
    KT_Time tm_status;
    KT_Time tm_dst;
    KT_PathDefDir path_src;  // as stored (see path_flags)
    KT_PathDefDir path_dst;
    KT_TransLogName sub;
    std::uint8_t kind = 0;

    // Memory only.
    std::mutex lock;  // the child request, the request ids and the paused flag
    KT_FileReq* child = nullptr;  // the child copy request handling a directory, not owned
    std::vector<std::uint32_t> ids_src;
    std::vector<std::uint32_t> ids_dst;
    bool paused = false;
    KT_String msg;
    // What the request log on display last showed of the record: a change sends a line only when
    // one of these differs.
    struct Shown {
        bool valid = false;
        std::uint8_t kind = 0;
        std::uint8_t flags = 0;
        KT_String text;
        KT_Time tm;
    } shown;
    std::int32_t prog = kProgUnknown;
    std::uint32_t nerr = 0;
};
