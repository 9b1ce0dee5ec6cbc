// KT_ErrHandler: the sink of user-facing error texts. `set_err` serialises the calls of
// `process_err` on one handler under its lock, so several threads may report into it and each
// message is handed over whole. Callers pass code 1 for a failed operation and 2 for invalid
// input; the overriding handler gives the codes their effect.
#pragma once

#include <cstdint>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_string.h"

class KT_API KT_ErrHandler : public KT_SafeObj {
public:
    // Formatted messages are cut to this many characters.
    static constexpr std::uint32_t kMaxText = 4095;

    KT_ErrHandler() = default;
    // A copy shares the other's lock.
    KT_ErrHandler(const KT_ErrHandler&) = default;
    KT_ErrHandler& operator=(const KT_ErrHandler&) = default;
    virtual ~KT_ErrHandler() = default;

    template <class... A>
    void set_err(unsigned char code, const char16_t* format, const A&... args) {
        set_err_formatted(code, kt_format(format, args...));
    }
    void set_err(unsigned char code, const KT_String& text);

    // The C run-time's text for the calling thread's errno, trimmed; errno is reset to 0. Empty
    // when errno is 0.
    static KT_String last_err();

protected:
    virtual void process_err(unsigned char code, const KT_String& text);

private:
    void set_err_formatted(unsigned char code, const std::u16string& text);

    KT_Lock lock_;
};

// Keeps the last text that any error handler was given on this thread while it lives, so that
// a caller learns why an operation it called failed after that operation reported it. Nested
// captures: the innermost one keeps the text.
class KT_API KT_ErrSeen {
public:
    KT_ErrSeen();
    ~KT_ErrSeen();
    KT_ErrSeen(const KT_ErrSeen&) = delete;
    KT_ErrSeen& operator=(const KT_ErrSeen&) = delete;

    const KT_String& last() const { return last_; }

private:
    friend class KT_ErrHandler;
    KT_ErrSeen* prev_;
    KT_String last_;
};
