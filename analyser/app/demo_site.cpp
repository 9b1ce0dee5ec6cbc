/*
 * Sets up the demonstration site on first use and works out which days a group of logs covers.
 * Ensure can be repeated: it returns a stored site when there is one, and a call after a failure
 * skips the logs that were already copied. LogDays reads just the times stored on the file
 * entries, so the logs must have been scanned before it is called.
 */
#include "analyser/app/demo_site.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "analyser/app/website_creation.h"
#include "analyser/logs/cls_local_fso.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/reports/engine_dates.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website_summaries.h"

namespace DemoSite {

std::string Ensure(ClsSettings& settings, const std::string& sample_logs_folder,
                   std::string& problem) {
    namespace fs = std::filesystem;
    const ClsWebsiteSummaries sites(&settings);
    // The title alone identifies the site, so after it is renamed the next call makes a new one.
    for (const auto& site : sites)
        if (site->Title == kTitle) return site->Id();

    const std::string logs = settings.AppDataRoamingDirWithSlash() + "DemoLogs";
    std::error_code error;
    fs::create_directories(logs, error);
    fs::copy(sample_logs_folder, logs,
             fs::copy_options::recursive | fs::copy_options::skip_existing, error);
    if (error) {
        problem = "the sample logs could not be copied from " + sample_logs_folder + " to " + logs +
                  ": " + error.message();
        return {};
    }
    WizardAnswers answers;
    answers.LocalFullPath = logs;
    answers.ReportsFolder = settings.AppDataRoamingDirWithSlash() + "Demo Reports";
    answers.HomePageUrl = "http://www.example.org/";
    answers.WebSiteName = kTitle;
    answers.TechnologiesIndices = "*";
    answers.Where = WizardAnswers::kWhereLocal;
    const WebsiteCreation::Outcome outcome = WebsiteCreation::Create(answers, settings);
    if (outcome.kind != WebsiteCreation::Outcome::Kind::Created) {
        problem = WebsiteCreation::FailureMessage(outcome, answers);
        return {};
    }
    return outcome.id;
}

std::optional<std::pair<LvDate::Date, LvDate::Date>> LogDays(const ClsLogSets& sets) {
    // The extremes start reversed so that the first dated file replaces both. If none does, first
    // stays above last, which the test after the loops takes as no result.
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (const auto& set : sets)
        for (const auto& file : *set) {
            // A start of 0 or less counts as undated. Files covering 100 to 200 and 150 to 400
            // together give 100 to 400.
            if (file->FirstDateTime_t <= 0 || file->LastDateTime_t < file->FirstDateTime_t)
                continue;
            first = std::min(first, file->FirstDateTime_t);
            last = std::max(last, file->LastDateTime_t);
        }
    if (first > last) return std::nullopt;
    return std::pair{LvDate::DateOf(EngineBinding::TimeToLocalDate(first)),
                     LvDate::DateOf(EngineBinding::TimeToLocalDate(last))};
}

}  // namespace DemoSite
