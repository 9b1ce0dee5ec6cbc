/*
 * Sorts failure codes into final and retryable through small tables and ranges, and computes the
 * pause before a retry. The functions keep no state, and a code that no rule selects counts as
 * retryable.
 */
#include "requests/kt_retry_rule.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>

namespace kt_retry {

namespace {

// The client errors of HTTP that say "not now" rather than "never".
constexpr unsigned kHttpMayPass[] = {408, 425, 429};

// SFTP version 3: no such file, permission denied, failure.
constexpr unsigned kSftpFinal[] = {2, 3, 4};

constexpr KT_REQ_TYPE kRefusable[] = {KT_REQ_TYPE_SCAN, KT_REQ_TYPE_MKDIR, KT_REQ_TYPE_COPY,
                                      KT_REQ_TYPE_RM};

// ENOENT is not listed, so local_final answers false for a missing local file.
constexpr int kLocalFinal[] = {EACCES, EPERM, EROFS, ENOTDIR, EISDIR, ENAMETOOLONG};

template <typename T, std::size_t N>
bool among(const T (&table)[N], T value) {
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

}  // namespace

bool kind_refusable(KT_REQ_TYPE type) {
    return among(kRefusable, type);
}

bool ftp_final(unsigned code, std::u16string_view reply) {
    // The prefix must match exactly, from the first character: 500 with "OOPS: ..." is retryable,
    // 550 with other text is final.
    return code >= 500 && code < 600 && !reply.starts_with(u"OOPS:");
}

bool http_final(unsigned status) {
    return status >= 400 && status < 500 && !among(kHttpMayPass, status);
}

bool sftp_final(unsigned code) {
    return among(kSftpFinal, code);
}

bool local_final(int err) {
    return among(kLocalFinal, err);
}

std::uint32_t pause_s(std::uint32_t base, std::uint32_t failures) {
    if (base == 0 || failures == 0) return 0;
    // A base of 90 lifts the cap to 90, so the loop is skipped and 90 is returned.
    const std::uint32_t cap = std::max(base, kPauseCapS);
    std::uint32_t pause = base;
    // With base 5, failures 1 to 5 give 5, 10, 20, 40 and 60. Stopping at the cap keeps the loop
    // short however large the failure count.
    for (std::uint32_t n = 1; n < failures && pause < cap; ++n)
        pause = static_cast<std::uint32_t>(std::min<std::uint64_t>(cap, std::uint64_t{pause} * 2));
    return pause;
}

}  // namespace kt_retry
