// The records of the request layer that messages carry, and the enumerations of requests that the
// messages name. KT_FileReqInfo, KT_FileReqLog and KT_TransFileSet (kt_trans_file_set.h) are
// snapshots: a message starts with an empty one that its sender fills before sending, and copies it
// by value. A transfer request's parameter record is owned through KT_FileReqTransParams
// (kt_trans_log_params.h) and deleted through its virtual destructor.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "requests/kt_trans_file_set.h"
#include "requests/kt_trans_log_params.h"

// What a request notification says (KT_MsgReqNtf).
enum KT_REQ_NTF : std::uint32_t {
    KT_REQ_NTF_ADDED = 0,    // the request was added (its first description)
    KT_REQ_NTF_CHANGED = 1,  // the request changed
    KT_REQ_NTF_ENDED = 2,    // the request ended and is about to be deleted
};

// A request's status; 6 to 8 are final, 1 and 2 active. 3 is the resume command, never stored.
enum KT_REQ_STAT : std::uint32_t {
    KT_REQ_STAT_QUEUED = 0,
    KT_REQ_STAT_RUNNING = 1,
    KT_REQ_STAT_PAUSED = 2,
    KT_REQ_STAT_RESUME = 3,
    KT_REQ_STAT_SUSPENDED = 4,
    KT_REQ_STAT_RESTARTING = 5,
    KT_REQ_STAT_READY = 6,
    KT_REQ_STAT_ERROR = 7,
    KT_REQ_STAT_CANCELLED = 8,
};

// The file operation of a transfer request.
enum KT_FILEOP : std::uint32_t {
    KT_FILEOP_NONE = 0,  // copy, synchronise or mirror by the copy parameters
    KT_FILEOP_OPEN = 1,
    KT_FILEOP_VIEW = 2,
    KT_FILEOP_EDIT = 3,
    KT_FILEOP_PRINT = 4,
    KT_FILEOP_FIND = 5,
    KT_FILEOP_COMPARE = 6,
    KT_FILEOP_REPLACE = 7,
    KT_FILEOP_NL_TO_WIN = 8,
    KT_FILEOP_NL_TO_UNIX = 9,
    KT_FILEOP_LOWER_CASE = 10,
    KT_FILEOP_UPPER_CASE = 11,
    KT_FILEOP_UPDATE_DEF = 12,
    KT_FILEOP_UPDATE_FILE = 13,
    KT_FILEOP_NAME_CONV = 14,
    KT_FILEOP_LOCK = 15,
    KT_FILEOP_UNLOCK = 16,
};

// A command on one entry of a request's log (KT_MsgReqLogCtrl).
enum KT_REQ_LOG_CTRL_CMD : std::uint32_t {
    KT_REQ_LOG_CTRL_PAUSE = 1,
    KT_REQ_LOG_CTRL_RESUME = 2,
    KT_REQ_LOG_CTRL_SKIP = 3,
};

// A snapshot of a request's information.
struct KT_API KT_FileReqInfo {
    KT_String name;
    std::uint32_t errors = 0;
};

// A request's log entries.
struct KT_API KT_FileReqLog {
    KT_String text;
};

