// Test stand-ins for the records of the request layer that the core's messages carry. They follow
// what the core relies on: default-constructed empty snapshots filled by the sender, a parameter
// record deleted through its virtual destructor, file sets copied by value. The request layer's
// own header replaces this one.
#pragma once

#include <cstdint>

#include "core/kt_string.h"

enum KT_REQ_NTF : std::uint32_t { KT_REQ_NTF_ADDED = 0, KT_REQ_NTF_CHANGED = 1 };
enum KT_REQ_STAT : std::uint32_t { KT_REQ_STAT_READY = 0, KT_REQ_STAT_ERROR = 1 };
enum KT_FILEOP : std::uint32_t { KT_FILEOP_COPY = 0, KT_FILEOP_MOVE = 1 };
enum KT_REQ_LOG_CTRL_CMD : std::uint32_t { KT_REQ_LOG_CTRL_OPEN = 0 };

struct KT_FileReqInfo {
    KT_String name;
    std::uint32_t errors = 0;
};

struct KT_FileReqLog {
    KT_String text;
};

struct KT_TransFileSet {
    KT_String folder;
};

class KT_FileReqTransParams {
public:
    explicit KT_FileReqTransParams(int* deleted) : deleted_(deleted) {}
    virtual ~KT_FileReqTransParams() { ++*deleted_; }

private:
    int* deleted_;
};
