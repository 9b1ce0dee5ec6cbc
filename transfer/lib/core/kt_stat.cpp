#include "core/kt_stat.h"

#include <cstring>

#include "core/kt_log.h"

KT_Stat::KT_Stat(KT_StatInit, const char* source_path, int line) {
    set_location(source_path, line);
}

KT_Stat::KT_Stat(bool result, const char* source_path, int line) : result_(result) {
    set_location(source_path, line);
    check();
}

KT_Stat::KT_Stat(const KT_Stat& other) : result_(other.result_), reported_(other.reported_) {}

KT_Stat& KT_Stat::operator=(bool result) {
    result_ = result;
    check();
    return *this;
}

KT_Stat& KT_Stat::operator=(const KT_Stat& other) {
    result_ = other.result_;
    check();
    return *this;
}

// Keeps the base name only (the text after the last separator; both '/' and '\\' count, since
// source paths on this platform use '/'), cut to 31 characters.
void KT_Stat::set_location(const char* source_path, int line) {
    line_ = line;
    if (!source_path) return;
    const char* base = source_path;
    for (const char* p = source_path; *p; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    std::strncpy(file_, base, sizeof file_ - 1);
    file_[sizeof file_ - 1] = '\0';
}

void KT_Stat::check() {
    if (result_ || reported_) return;
    reported_ = true;
    if (line_ == -1 || file_[0] == '\0') return;
    KT_String file;
    if (!file.append(file_, static_cast<std::uint32_t>(std::strlen(file_)), true)) return;
    KT_LogMan::singleton().log_format(KT_LOG_WARN, u"Error indicator: %s, line: %d", file, line_);
}
