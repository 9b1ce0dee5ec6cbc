/*
 * Keeps a text's byte count, bytes and closing NUL in one malloc block and hands out a pointer
 * just past the count. Freeing and measuring step back over that prefix, so they accept only null
 * or a pointer that bstr_alloc returned.
 */
#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

}  // namespace

BSTR bstr_alloc(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - kPrefix - 1) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes.size() + 1));
    if (block == nullptr) return nullptr;
    const auto len = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(block, &len, kPrefix);
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(block + kPrefix, bytes.data(), bytes.size());
    block[kPrefix + bytes.size()] = '\0';
    return block + kPrefix;
}

void bstr_free(BSTR text) {
    if (text == nullptr) return;
    std::free(text - kPrefix);
}

std::uint32_t bstr_len(const char* text) {
    if (text == nullptr) return 0;
    std::uint32_t len = 0;
    std::memcpy(&len, text - kPrefix, kPrefix);
    return len;
}

std::string_view bstr_view(const char* text) {
    return text == nullptr ? std::string_view{} : std::string_view(text, bstr_len(text));
}

Currency currency_from_count(std::int64_t count) {
    // Dividing the limits first keeps the multiplication from overflowing: 922337203685477 still
    // scales exactly, while 922337203685478 saturates.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / kCurrencyScale;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / kCurrencyScale;
    if (count > kMax) return std::numeric_limits<std::int64_t>::max();
    if (count < kMin) return std::numeric_limits<std::int64_t>::min();
    return count * kCurrencyScale;
}

}  // namespace platform
