/*
 * Keeps a list of distinct texts sorted by time and converts it to and from a byte string. Both
 * Load and Add check for a duplicate text first and then go through Insert, which holds the order.
 */
#include "transfer/client/shell/hist_list.h"

#include <algorithm>

#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_time.h"

namespace tarvex {
namespace {

// Newest first; equal times by text in the library's string order.
bool Before(const HistItem& a, const HistItem& b) {
    // Arguments are swapped in effect: the greater time counts as "before", which puts the newest
    // at the front.
    if (a.time != b.time) return a.time > b.time;
    return KT_String(std::u16string_view(a.text)) < KT_String(std::u16string_view(b.text));
}

}  // namespace

void HistList::Insert(HistItem item) {
    // The binary search needs items_ already sorted by Before, so new entries must not be appended
    // directly. An entry equal in time and text order goes after those present.
    const auto at = std::upper_bound(items_.begin(), items_.end(), item, Before);
    items_.insert(at, std::move(item));
}

void HistList::Load(const std::optional<std::string>& stored, std::int64_t now) {
    items_.clear();
    // Inserted before the records are read, so an empty text that Save stored earlier counts as
    // held and is skipped; the empty entry carries this load's time.
    Insert({.text = {}, .time = now});
    if (stored && stored->size() <= kMaxStoredBytes) {
        KT_Stream stream;
        if (stream.append(stored->data(), stored->size())) {
            for (;;) {
                KT_String text;
                KT_Time time;
                // A failed read is also the normal end of the data. A text whose time cannot be
                // read is dropped.
                if (!text.read_bin(stream) || !time.read_bin(stream)) break;
                const std::u16string value(text.view());
                const bool held = std::any_of(items_.begin(), items_.end(),
                                              [&](const HistItem& i) { return i.text == value; });
                if (!held) Insert({.text = value, .time = time.impl()});
            }
        }
    }
    // Cut only after sorting, so the oldest go whatever the stored order: 35 distinct non-empty
    // texts plus the empty one lose the last 6.
    if (items_.size() > kMaxEntries) items_.resize(kMaxEntries);
}

bool HistList::Add(std::u16string_view text, std::int64_t now) {
    const bool held = std::any_of(items_.begin(), items_.end(),
                                  [&](const HistItem& i) { return i.text == text; });
    if (held) return false;
    Insert({.text = std::u16string(text), .time = now});
    return true;
}

std::optional<std::string> HistList::Save() const {
    KT_Stream stream;
    for (const HistItem& item : items_) {
        if (!KT_String(std::u16string_view(item.text)).write_bin(stream)) return std::nullopt;
        if (!KT_Time(item.time).write_bin(stream)) return std::nullopt;
    }
    if (stream.empty()) return std::string();
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

}  // namespace tarvex
