// Request logs made by hand for the Request Info tests: elements of every kind, the information
// record of a request, and the message that carries them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/kt_utf8.h"
#include "model/kt_req_records.h"
#include "test_text.h"

namespace log_fixtures {

struct E {
    KT_FILE_REQ_LOG_ELEM kind = KT_FILE_REQ_LOG_COPY;
    std::uint32_t seq = 0;
    const char16_t* name = u"";
    std::int32_t state = 0;
    const char16_t* status = u"";
    bool dir = false;
    std::uint8_t flags = 0;
    std::int32_t percent = -1;
    std::int64_t time = 1700000000;
    const char16_t* diff = u"";
    std::uint32_t id_log = 7;
};

inline std::unique_ptr<KT_FileReqLogElem> Make(const E& e) {
    return std::make_unique<KT_FileReqLogElem>(e.kind, e.flags, e.id_log, e.seq, KT_Time(e.time),
                                               e.name, e.state, e.status, e.dir, e.percent, e.diff);
}

// A log with lines only (flag 8), in the order given.
template <class... Es>
KT_FileReqLog Lines(const Es&... elems) {
    KT_FileReqLog log;
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    (void)(log.insert(Make(elems)) && ...);
    return log;
}

using ::u8;

}  // namespace log_fixtures
