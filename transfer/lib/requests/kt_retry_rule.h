// What a failed attempt leads to, the same for every protocol. A final refusal (the server, or
// the local file system, said no in a way that another try would only repeat) fails that one
// file or operation at once, with the server's own reply as the reason; everything else (a reply
// that says "not now", a lost or refused connection, a time-out) may pass and is tried again
// after a pause that grows, within the retry counts of the options.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/kt_export.h"
#include "model/kt_req_types.h"

namespace kt_retry {

// The longest pause between two attempts, in seconds.
inline constexpr std::uint32_t kPauseCapS = 60;

// An FTP reply that refuses for good: a 5xx (no such file, no access, no room allowed, a name
// the server will not take), unless its text is vsftpd's word for a failure of its own ("OOPS:
// ...", after which it ends the session: no answer about the file). A 4xx says "not now".
[[nodiscard]] KT_API bool ftp_final(unsigned code, std::u16string_view reply);
// An HTTP status that refuses for good: a client error, except those that say "not now" (408
// Request Timeout, 425 Too Early, 429 Too Many Requests). A server error may pass.
[[nodiscard]] KT_API bool http_final(unsigned status);
// An SFTP status code that refuses for good: no such file, permission denied, failure.
[[nodiscard]] KT_API bool sftp_final(unsigned code);
// An errno of the local file system that refuses for good (no access, a read-only file system, a
// name that is no folder or is one, a name too long). Running out of room is no such refusal:
// the copy keeps what arrived and ends, a later run goes on once there is room.
[[nodiscard]] KT_API bool local_final(int err);

// Whether a refusal of work of that kind is final for the request that did it: a listing, a new
// folder, a file's copy (either side) or a deletion. A refused login or check of the server has
// rules of its own (the data source's trust and login questions).
[[nodiscard]] KT_API bool kind_refusable(KT_REQ_TYPE type);

// The pause before the next attempt after `failures` failed ones (1 after the first): `base`
// seconds (the data source's retry wait), doubled with each further failure, at most
// kPauseCapS (and `base` where that is larger). 0 when `base` or `failures` is 0.
[[nodiscard]] KT_API std::uint32_t pause_s(std::uint32_t base, std::uint32_t failures);

}  // namespace kt_retry
