// DemoSite: the web site "Demo" that `logvane2006 --demo` opens on first use: its log set is a
// copy of the sample logs installed with the program, kept in the program's own data folder
// ("DemoLogs" in the roaming folder), and its reports go to "Demo Reports" beside it. Made like
// any new site (WebsiteCreation) with every server technology's file types.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "analyser/common/lv_date.h"

class ClsLogSets;
class ClsSettings;

namespace DemoSite {

inline constexpr const char* kTitle = "Demo";

// The id of the stored site titled "Demo", made first when there is none (its logs copied from
// sample_logs_folder); "" when it cannot be made, with the reason in problem.
[[nodiscard]] std::string Ensure(ClsSettings& settings, const std::string& sample_logs_folder,
                                 std::string& problem);

// The first and last local day of the scanned logs; nullopt when no file is dated.
[[nodiscard]] std::optional<std::pair<LvDate::Date, LvDate::Date>> LogDays(const ClsLogSets& sets);

}  // namespace DemoSite
