// Captures the program log's lines for a test and restores the previous sink and level after.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/kt_log.h"
#include "core/kt_utf8.h"
#include "test_text.h"

class LogCapture {
public:
    explicit LogCapture(KT_LOG_LEVEL level = KT_LOG_DEBUG) {
        auto& log = KT_LogMan::singleton();
        old_level_ = log.log_level();
        log.set_sink(&LogCapture::sink, this, &old_sink_, &old_context_);
        log.set_log_level(level);
        clear();  // the level change's own line
    }
    ~LogCapture() {
        auto& log = KT_LogMan::singleton();
        log.set_sink(old_sink_, old_context_);
        log.set_log_level(old_level_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines as "LEVEL text", in UTF-8 (a copy: threads may be logging meanwhile).
    std::vector<std::string> lines() const {
        std::lock_guard guard(m_);
        return lines_;
    }
    std::size_t count_containing(const std::string& part) const {
        std::lock_guard guard(m_);
        std::size_t n = 0;
        for (const auto& l : lines_) n += l.find(part) != std::string::npos;
        return n;
    }
    void clear() {
        std::lock_guard guard(m_);
        lines_.clear();
    }

private:
    static void sink(void* context, KT_LOG_LEVEL level, const KT_String& line) {
        auto* self = static_cast<LogCapture*>(context);
        std::string text;
        for (const char16_t* w = KT_LogMan::log_level_str(level); *w; ++w)
            text += static_cast<char>(*w);
        text += ' ';
        text += kt_utf8_from_utf16(line.data(), line.length());
        std::lock_guard guard(self->m_);
        self->lines_.push_back(text);
    }

    mutable std::mutex m_;
    std::vector<std::string> lines_;
    KT_LOG_LEVEL old_level_ = KT_LOG_CORE;
    KT_LogMan::Sink old_sink_ = nullptr;
    void* old_context_ = nullptr;
};
