/*
 * Every way of giving a status a result except copy construction passes through check, which logs
 * the first failure and latches reported_. A later good result restores result_ but not the right
 * to log.
 */
#include "core/kt_stat.h"

#include <algorithm>
#include <cstring>

#include "core/kt_log.h"

KT_Stat::KT_Stat(KT_StatInit, const char* source_path, int line)
    : path_(source_path), line_(line) {}

KT_Stat::KT_Stat(bool result, const char* source_path, int line)
    : result_(result), path_(source_path), line_(line) {
    check();
}

KT_Stat::KT_Stat(const KT_Stat& other) : result_(other.result_), reported_(other.reported_) {}

KT_Stat& KT_Stat::operator=(bool result) {
    result_ = result;
    check();
    return *this;
}

KT_Stat& KT_Stat::operator=(const KT_Stat& other) {
    // The other's reported flag is not taken, so a failure already logged there can be logged
    // again with this object's location.
    result_ = other.result_;
    check();
    return *this;
}

// Keeps the base name only (the text after the last separator; both '/' and '\\' count, since
// source paths on this platform use '/'), cut to 31 characters.
const char* KT_Stat::file() const {
    if (!path_) return file_;
    const char* base = path_;
    for (const char* p = path_; *p; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    const std::size_t n = std::min(std::strlen(base), sizeof file_ - 1);
    std::memcpy(file_, base, n);
    file_[n] = '\0';
    return file_;
}

void KT_Stat::check() {
    if (result_ || reported_) return;
    // Latched before the location is examined, so a failure without a file or line also counts as
    // reported.
    reported_ = true;
    const char* base = file();
    if (line_ == -1 || base[0] == '\0') return;
    KT_String name;
    if (!name.append(base, static_cast<std::uint32_t>(std::strlen(base)), true)) return;
    KT_LogMan::singleton().log_format(KT_LOG_WARN, u"Error indicator: %s, line: %d", name, line_);
}
