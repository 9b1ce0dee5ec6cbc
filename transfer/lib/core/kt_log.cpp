#include "core/kt_log.h"

#include <new>
#include <string>

#include "core/kt_utf8.h"
#include "platform/report.h"

namespace {

void debug_sink(void*, KT_LOG_LEVEL level, const KT_String& line) {
    if (!platform::debug_enabled()) return;
    std::string text = "[";
    for (const char16_t* w = KT_LogMan::log_level_str(level); w && *w; ++w)
        text += static_cast<char>(*w);
    text += "] ";
    text += kt_utf8_from_utf16(line.data(), line.length());
    platform::report_debug(text);
}

}  // namespace

// Built once in static storage and never destroyed: pooled threads that are still parked when the
// process exits may log on their way out.
KT_LogMan& KT_LogMan::singleton() {
    alignas(KT_LogMan) static unsigned char storage[sizeof(KT_LogMan)];
    static KT_LogMan* const log = ::new (storage) KT_LogMan();
    return *log;
}

KT_LogMan::KT_LogMan() = default;
KT_LogMan::~KT_LogMan() = default;

bool KT_LogMan::log(KT_LOG_LEVEL level) const {
    return level >= KT_LOG_CORE && level <= KT_LOG_DEBUG && log_level() >= level;
}

void KT_LogMan::log(KT_LOG_LEVEL level, const char16_t* text) {
    log_format(level, u"%s", text);
}

const char16_t* KT_LogMan::log_level_str(KT_LOG_LEVEL level) {
    static const char16_t* const words[] = {u"CORE", u"OFF", u"ERROR", u"INFO", u"WARN", u"DEBUG"};
    if (level < KT_LOG_CORE || level > KT_LOG_DEBUG) return nullptr;
    return words[level];
}

void KT_LogMan::set_log_level(KT_LOG_LEVEL level) {
    const KT_LOG_LEVEL old = level_.exchange(level, std::memory_order_relaxed);
    if (old == KT_LOG_CORE && level == KT_LOG_OFF) return;
    log_format(KT_LOG_CORE, u"Setting log level to: %s.", log_level_str(level));
}

void KT_LogMan::set_sink(Sink sink, void* context, Sink* old_sink, void** old_context) {
    KT_LockGuard guard(lock_);
    if (old_sink) *old_sink = sink_;
    if (old_context) *old_context = context_;
    sink_ = sink;
    context_ = context;
}

void KT_LogMan::write_line(KT_LOG_LEVEL level, const KT_String& text) {
    if (text.empty() || !log_level_str(level)) return;
    KT_LockGuard guard(lock_);
    (sink_ ? sink_ : debug_sink)(context_, level, text);
}
