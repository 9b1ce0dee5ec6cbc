/*
 * Turns the user's two megabyte settings into byte limits for expanding archives, and joins the
 * problems a scan collected into one message box.
 */
#include "analyser/logs/log_source_site.h"

#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"

ArchiveLimits ArchiveLimits::FromSettings() {
    ArchiveLimits limits;
    const auto megabytes = [](const char* value, std::int32_t fallback) {
        const std::int32_t n =
            RegUtil::GetNumber(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value, fallback);
        // A setting below 1 falls back to the default. The value is widened to 64 bits before the
        // shift, so 32768 megabytes becomes 34359738368 bytes instead of overflowing 32 bits.
        return std::int64_t{n < 1 ? fallback : n} << 20;
    };
    limits.max_entry_bytes = megabytes(kMaxEntryValue, kDefaultMaxEntryMegabytes);
    limits.max_archive_bytes = megabytes(kMaxArchiveValue, kDefaultMaxArchiveMegabytes);
    return limits;
}

void ShowScanNotices(const ScanNotices& notices) {
    if (notices.Empty()) return;
    constexpr std::size_t kShown = 20;
    std::vector<std::string> lines;
    for (const ScanNotices::Folder& folder : notices.folders)
        lines.push_back(folder.path + ": the log folder cannot be read (" + folder.reason +
                        "); its files are kept.");
    lines.insert(lines.end(), notices.lines.begin(), notices.lines.end());
    std::string text = "Some log files could not be read completely:\n";
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += "\n" + lines[i];
    // With 23 problems the box lists 20 and ends with "... and 3 more."
    if (lines.size() > kShown)
        text += "\n... and " + std::to_string(lines.size() - kShown) + " more.";
    UiHooks::MessageBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
}
