// The enumerations of requests: their numbers are recorded in journals and travel in messages.
#pragma once

#include <cstdint>

// What a request notification says (KT_MsgReqNtf).
enum KT_REQ_NTF : std::uint32_t {
    KT_REQ_NTF_ADDED = 0,         // the request was added (its first description)
    KT_REQ_NTF_CHANGED = 1,       // the request changed
    KT_REQ_NTF_ENDED = 2,         // the request ended and is about to be deleted
    KT_REQ_NTF_TICK = 4,          // a highlight tick; the countdown still runs
    KT_REQ_NTF_ADD_END = 5,       // the highlight ended
    KT_REQ_NTF_UPLOAD_WAIT = 6,   // a transfer waits for the user to confirm uploading changes
    KT_REQ_NTF_FIND_DONE = 7,     // a find operation completed
    KT_REQ_NTF_COMPARE_DONE = 8,  // a compare operation completed
};

// The kind of a request; the numbers travel in messages.
enum KT_REQ_TYPE : std::uint32_t {
    KT_REQ_TYPE_NONE = 0,
    KT_REQ_TYPE_POP = 1,
    KT_REQ_TYPE_MKDIR = 2,
    KT_REQ_TYPE_REN = 3,
    KT_REQ_TYPE_CHMOD = 4,
    KT_REQ_TYPE_PWD = 5,
    KT_REQ_TYPE_RM = 6,
    KT_REQ_TYPE_SCAN = 7,
    KT_REQ_TYPE_COPY = 8,
    KT_REQ_TYPE_CRAWL = 9,
    KT_REQ_TYPE_UMAN = 10,
    KT_REQ_TYPE_DTRANS = 11,
    KT_REQ_TYPE_RES_LNK = 12,
    KT_REQ_TYPE_LOCK = 13,
    KT_REQ_TYPE_UNLOCK = 14,
    KT_REQ_TYPE_TRANS_CP = 15,
    KT_REQ_TYPE_TRANS_REN = 16,
    KT_REQ_TYPE_TRANS_RM = 17,
    KT_REQ_TYPE_TRANS_MKDIR = 18,
    KT_REQ_TYPE_TRANS_SET_PERM = 19,
    KT_REQ_TYPE_TRANS_CRAWL = 20,
    KT_REQ_TYPE_TRANS_WATCH = 21,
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

// Whether a status is final: ready, error or cancelled.
constexpr bool kt_req_processed(KT_REQ_STAT s) {
    return s >= KT_REQ_STAT_READY && s <= KT_REQ_STAT_CANCELLED;
}
// Whether a status is that of a started transfer: running or paused.
constexpr bool kt_req_running(KT_REQ_STAT s) {
    return s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED;
}

// Display class of a status.
enum KT_REQ_TL : std::uint32_t {
    KT_REQ_TL_PLAIN = 0,
    KT_REQ_TL_CANCELLED = 1,
    KT_REQ_TL_WAITING = 2,  // paused, suspended or restarting
    KT_REQ_TL_RUNNING = 3,
};

// The event a request is highlighted for.
enum KT_REQ_ADD : std::uint32_t {
    KT_REQ_ADD_NONE = 0,
    KT_REQ_ADD_COMPLETED = 1,
    KT_REQ_ADD_FAILED = 2,
    KT_REQ_ADD_ERRORS = 3,  // errors, but neither completed nor failed
    KT_REQ_ADD_STARTED = 4,
};

// Why a request, or an entry of it, was skipped.
enum KT_REQ_SKIP : std::uint32_t {
    KT_REQ_SKIP_NONE = 0,
    KT_REQ_SKIP_USER = 1,
    KT_REQ_SKIP_ERRORS = 2,
    KT_REQ_SKIP_FILTER = 3,
    KT_REQ_SKIP_TMP_FILE = 4,
    KT_REQ_SKIP_INCOMPLETE = 5,
};

// Queue priority; a higher one runs first.
enum KT_REQ_PRIO : std::uint32_t {
    KT_REQ_PRIO_LOW = 0,
    KT_REQ_PRIO_NORMAL = 1,
    KT_REQ_PRIO_HIGH = 2,
    KT_REQ_PRIO_HIGHER = 3,
    KT_REQ_PRIO_TOP = 4,  // pop requests
};

// The command of a manage request.
enum KT_MANAGE_CMD : std::uint32_t {
    KT_MANAGE_NEW_SETTINGS = 0,
    KT_MANAGE_KEEP_ALIVE = 1,
    KT_MANAGE_CONNECT = 2,
    KT_MANAGE_DISCONNECT = 3,
    KT_MANAGE_USER_CMD = 4,
    KT_MANAGE_CHECK = 5,
    KT_MANAGE_CHECK_NOOP = 6,
    KT_MANAGE_CHECK_PWD = 7,
};

// Which entries a log query marks; the journals give the values.
enum KT_PROC_CHECK : std::uint32_t;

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

// Bits of KT_FileReqInfo::flags.
enum KT_REQ_INFO_FLAGS : std::uint8_t {
    KT_REQ_INFO_QUIET = 0x01,       // made by a command that asked for no dialog: not announced
    KT_REQ_INFO_SKIPPED = 0x04,     // some entries of the transfer were skipped
    KT_REQ_INFO_HIST = 0x08,        // ended and kept in the history
    KT_REQ_INFO_HIDDEN = 0x10,      // hidden in the current view of the information manager
    KT_REQ_INFO_DEL_QUEUED = 0x20,  // a delete task was queued for the history limit
    KT_REQ_INFO_RESUMES = 0x40,     // ended ready, but keeps the data of entries skipped after
                                    // errors, which a rerun goes on from
};

// Line types of a request log.
enum KT_FILE_REQ_LOG_ELEM : std::uint32_t {
    KT_FILE_REQ_LOG_NONE = 0,
    KT_FILE_REQ_LOG_ANS = 1,      // an answer: the entry (or "All files"), "question => answer"
    KT_FILE_REQ_LOG_MSG = 2,      // a message, with "%u times" when it was repeated
    KT_FILE_REQ_LOG_FOP = 4,      // a file operation of the request
    KT_FILE_REQ_LOG_COPY = 5,     // one copied or compared file
    KT_FILE_REQ_LOG_CLEANUP = 7,  // deleting source or temporary files
};

// What a request log carries (flags of KT_FileReqLog).
enum KT_FILE_REQ_LOG_FLAGS : std::uint8_t {
    KT_FILE_REQ_LOG_CLEAR = 0x01,
    KT_FILE_REQ_LOG_INFO = 0x02,
    KT_FILE_REQ_LOG_SHOW = 0x04,
    KT_FILE_REQ_LOG_LINES = 0x08,
    KT_FILE_REQ_LOG_ERR = 0x10,
};
