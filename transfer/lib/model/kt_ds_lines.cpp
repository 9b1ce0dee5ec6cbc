/*
 * Cuts a byte buffer into decoded lines and reports how far the reading has come.
 */
#include "model/kt_ds_lines.h"

#include <cstring>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"

bool KT_DsLines::next(KT_String& line) {
    if (pos_ >= size_) return false;
    const auto* start = data_ + pos_;
    const auto* nl = static_cast<const unsigned char*>(std::memchr(start, '\n', size_ - pos_));
    const std::size_t len = nl ? static_cast<std::size_t>(nl - start) : size_ - pos_;
    // Moves past the line before its length is judged, so reading can go on after one that is too
    // long.
    pos_ += len + (nl ? 1 : 0);
    ++number_;
    too_long_ = len > kMaxLineBytes;
    line = too_long_
               ? KT_String()
               : utf8_to_str(reinterpret_cast<const char*>(start), static_cast<std::uint32_t>(len))
                     .trim();
    return true;
}

void KT_DsLines::progress() {
    if (!informer_ || size_ == 0) return;
    const auto p = static_cast<std::uint32_t>(pos_ * 100 / size_);
    // Sends each percentage once: 50 of 200 bytes gives 25. The initial 101 cannot occur, so even
    // 0 is sent.
    if (p == last_sent_) return;
    last_sent_ = p;
    informer_->send(new KT_MsgProgNtf(p));  // the informer owns it
}

KT_String KT_DsLines::error(const KT_String& text, std::uint32_t line) {
    return KT_String::format_impl(u"line %u: %s", static_cast<unsigned>(line), text);
}
