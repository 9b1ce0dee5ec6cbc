// The records that a transfer journal appends after its body: the user's answers, messages,
// WebDAV lock tokens and one record per file or folder handled by a child operation. Each starts
// with a u32 record type; integers are little-endian; offsets are from the record's position.
//
//   answer (1):   4 u8 current answer, 5 u8 last answer, 6 i64 time, 14 u8 question kind,
//                 15 u8 rule flag, 16 path (KT_PathDef), then u32 sequence number
//   message (2):  4 u32 repeat count, 8 i64 time of the last occurrence, 16 u8 message kind,
//                 17 u32 sequence number, 21 text (KT_String)
//   lock (3):     4 token (KT_CLenStr<129>), 262 path with directory flag (KT_PathDefDir)
//   file op (4):  4 u32 skip reason, 8 u8 state, 9 u8 operation, 10 i64 time, 18 sub-journal
//                 name (KT_CLenStr<27>, relative), 72 path with directory flag, then u32 sequence
//
// The fields named first are rewritten in place; the variable parts follow them.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "requests/kt_trans_log.h"

enum KT_LOG_REC : std::uint32_t {
    KT_LOG_REC_ANS = 1,
    KT_LOG_REC_MSG = 2,
    KT_LOG_REC_LCK = 3,
    KT_LOG_REC_FOP = 4,
    KT_LOG_REC_CP = 5,  // copy journals only
};

// Question kinds of answers.
enum KT_LOG_ASK : std::uint8_t {
    KT_LOG_ASK_OVERWRITE = 1,
    KT_LOG_ASK_DELETE = 2,
    KT_LOG_ASK_SKIP_ERR = 3,
    KT_LOG_ASK_COMPARE = 4,
};

// Answers: 0 none or cleared, 1 yes, 2 no.
enum KT_LOG_ANS : std::uint8_t {
    KT_LOG_ANS_NONE = 0,
    KT_LOG_ANS_YES = 1,
    KT_LOG_ANS_NO = 2,
};

// Message kinds. An error is about one try: a later try may make it good. A warning is an error
// the request stands by: a part of it stays not done (an entry skipped), so the warning is the
// reason a request gives even when it ends Ready; it is shown as an error.
enum KT_LOG_MSG : std::uint8_t {
    KT_LOG_MSG_OTHER = 0,
    KT_LOG_MSG_ERROR = 1,
    KT_LOG_MSG_DESCR = 2,
    KT_LOG_MSG_WARN = 3,
};

// File-operation states.
enum KT_LOG_FOP_STATE : std::uint8_t {
    KT_FOP_PENDING = 0,
    KT_FOP_DONE = 1,
    KT_FOP_SKIP_ERRORS = 2,
    KT_FOP_SKIP_USER = 3,
    KT_FOP_SKIP_FILTER = 4,
    KT_FOP_SKIP_TEMP = 5,
    KT_FOP_SKIP_PARENT = 6,
    KT_FOP_EXISTS = 7,
};

// Skip reasons of file-operation records.
enum KT_LOG_SKIP : std::uint32_t {
    KT_LOG_SKIP_NONE = 0,
    KT_LOG_SKIP_USER = 1,
    KT_LOG_SKIP_ERRORS = 2,
    KT_LOG_SKIP_FILTER = 3,
};

class KT_API KT_TransLogHdr {
public:
    virtual ~KT_TransLogHdr();

    std::int64_t pos = 0;  // where the record's type starts in the file; 0 = not written
    std::uint32_t seq = 0;
};

class KT_API KT_TransLogFileGrpAns : public KT_TransLogHdr {
public:
    static constexpr std::int64_t kPatchAt = 4;
    static constexpr std::size_t kPatchLen = 10;  // current, last, time

    [[nodiscard]] bool write_bin(KT_Storage& out) const;
    // The fields after the type.
    [[nodiscard]] bool read_body(KT_Storage& in);
    // The patched bytes (kPatchLen of them).
    void patch_bytes(unsigned char* out) const;

    std::uint8_t kind = 0;
    std::uint8_t ans = KT_LOG_ANS_NONE;
    std::uint8_t last = KT_LOG_ANS_NONE;
    KT_Time tm;
    bool stamp = false;  // memory only: the time is set whenever the record is written
    bool rule = false;
    KT_PathDef path;  // empty: every path
};

class KT_API KT_TransLogFileGrpMsg : public KT_TransLogHdr {
public:
    static constexpr std::int64_t kPatchAt = 4;
    static constexpr std::size_t kPatchLen = 12;  // count, time

    [[nodiscard]] bool write_bin(KT_Storage& out) const;
    [[nodiscard]] bool read_body(KT_Storage& in);
    void patch_bytes(unsigned char* out) const;

    KT_String text;
    std::uint8_t kind = KT_LOG_MSG_OTHER;
    std::uint32_t count = 1;
    KT_Time tm;
};

class KT_API KT_TransLogFileGrpLck : public KT_TransLogHdr {
public:
    static constexpr unsigned kTokenField = 129;
    static constexpr std::int64_t kPatchAt = 4;

    [[nodiscard]] bool write_bin(KT_Storage& out) const;
    [[nodiscard]] bool read_body(KT_Storage& in);

    KT_PathDefDir path;
    KT_String token;
};

class KT_API KT_TransLogFileGrpFop : public KT_TransLogHdr {
public:
    static constexpr std::int64_t kSkipAt = 4;
    static constexpr std::int64_t kStateAt = 8;
    static constexpr std::size_t kStateLen = 10;  // state, operation, time
    static constexpr std::int64_t kSubAt = 18;

    KT_TransLogFileGrpFop() = default;
    KT_TransLogFileGrpFop(const KT_TransLogFileGrpFop& o);
    KT_TransLogFileGrpFop& operator=(const KT_TransLogFileGrpFop&) = delete;

    [[nodiscard]] bool write_bin(KT_Storage& out);
    [[nodiscard]] bool read_body(KT_Storage& in);
    void state_bytes(unsigned char* out) const;

    std::mutex lock;  // guards the child binding and the paused flag
    std::uint32_t skip = KT_LOG_SKIP_NONE;
    std::uint8_t state = KT_FOP_PENDING;
    std::uint8_t op = 0;
    KT_Time tm;
    KT_TransLogName sub;
    KT_PathDefDir path;
    // Memory only.
    std::uint32_t id_req_child = 0;
    bool paused = false;
    std::uint32_t nerr = 0;
};
