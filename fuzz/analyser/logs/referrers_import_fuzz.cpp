// libFuzzer target: the spam import's reading of a Referrers report document (any bytes), with
// the referrers rebuilt and classified as the import window lists them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analyser/logs/spam_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SpamImport::ReadResult read =
        SpamImport::ReadReferrersBytes(bytes, "Referrers.xml", [](int percent) {
            if (percent < 0 || percent > 100) __builtin_trap();
        });
    for (const SpamImport::Referrer& referrer : read.Referrers)
        if (referrer.Url.empty()) __builtin_trap();
    return 0;
}
