/*
 * Passes error texts to the handler's process_err under its lock and leaves a copy with the
 * innermost capture of the calling thread.
 */
#include "core/kt_err_handler.h"

#include <cerrno>
#include <cstring>
#include <string_view>

void KT_ErrHandler::process_err(unsigned char, const KT_String&) {}

namespace {
thread_local KT_ErrSeen* t_capture = nullptr;
}  // namespace

void KT_ErrHandler::set_err(unsigned char code, const KT_String& text) {
    // The capture belongs to this thread, so it is filled before the lock is taken.
    if (t_capture) t_capture->last_ = text;
    KT_LockGuard guard(lock_);
    // The lock is not re-entrant: an override that calls set_err on the same handler blocks for
    // ever.
    process_err(code, text);
}

KT_ErrSeen::KT_ErrSeen() : prev_(t_capture) {
    t_capture = this;
}

KT_ErrSeen::~KT_ErrSeen() {
    // Captures must end in reverse order of creation, on their own thread.
    t_capture = prev_;
}

void KT_ErrHandler::set_err_formatted(unsigned char code, const std::u16string& text) {
    std::u16string_view v(text);
    if (v.size() > kMaxText) v = v.substr(0, kMaxText);
    set_err(code, KT_String(v));
}

KT_String KT_ErrHandler::last_err() {
    const int err = errno;
    if (err == 0) return KT_String();
    char buf[256];
    // GNU strerror_r: returns the text, which may or may not live in buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    KT_String result;
    KT_Stat st(result.append(text, static_cast<std::uint32_t>(std::strlen(text)), true),
               KT_STAT_AT);
    errno = 0;
    return result.trim();
}
