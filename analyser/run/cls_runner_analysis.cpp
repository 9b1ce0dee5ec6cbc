// ClsRunner: the analysis pass (stage 4). Everything the engine must know is handed over in this
// order: the filters, the special paths and then the file types, the operating systems, the
// trackers, the default page names, the run's dates and remaining options, the report options,
// the log sets and their files, the selected reports, the search providers and then the search
// engines, the user-agent and browser tables (after the reports: the engine keeps them only for a
// run that counts user agents) and the referrer-spam cache. Then the engine reads every line.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "analyser/common/file_utils.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/config/cls_string_set.h"
#include "analyser/engine/engine_calls.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_dates.h"
#include "analyser/reports/report_depth_options.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/run/run_messages.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "lv2dll.h"

namespace {

// Shows a message without counting the time it stays open as the run's.
void TellPaused(const std::string& text, MsgIcon icon) {
    ElapsedTime::Instance().Stop();
    UiHooks::MessageBox(text, MsgButtons::Ok, icon);
    ElapsedTime::Instance().Start();
}

}  // namespace

bool ClsRunner::AnalyzeLogs() {
    const auto started = Clock::now();
    IEngine& engine = RunEngine();
    const ClsRunSettings& run = *RunSettings;
    SendFilters();
    SendContentTypes();
    (void)SiteReports::LoadOperatingSystems(engine);
    SendTrackers();
    SendDefaultPageNames();

    using RegUtil::HKEY_CURRENT_USER;
    const std::int32_t redirect_seconds =
        RegUtil::GetDword(HKEY_CURRENT_USER, RegUtil::kProductKey, "RedirectSecondsDelta", -1);
    const std::int32_t redirect_hits = RegUtil::GetDword(HKEY_CURRENT_USER, RegUtil::kProductKey,
                                                         "RedirectVisitHitIndexDelta", -1);
    const LvDate::DateTime first = LvDate::AtMidnight(run.FirstDate);
    const LvDate::DateTime after = LvDate::AtMidnight(LvDate::AddDays(run.LastDate, 1));
    (void)engine.SetOption_Int64(LV2_OPT_WINDOW_START,
                                 EngineBinding::LocalDateToUtc(engine, first));
    (void)engine.SetOption_Int64(LV2_OPT_WINDOW_END,
                                 EngineBinding::LocalDateToUtc(engine, after) - 1);
    (void)engine.SetOption_Long(LV2_OPT_JOIN_QUERY, run.RunOptions().ShowQueryStrings ? -1 : 0);
    (void)engine.SetOption_Long(LV2_OPT_REDIRECT_MODE, site_->RedirectLogic());
    if (redirect_seconds >= 0)
        (void)engine.SetOption_Long(LV2_OPT_REDIRECT_SECONDS, redirect_seconds);
    if (redirect_hits >= 1) (void)engine.SetOption_Long(LV2_OPT_REDIRECT_HITS, redirect_hits);
    (void)engine.SetOption_Long(LV2_OPT_VISIT_TIMEOUT, site_->SessionMinutes());
    ReportDepthOptions::Send(engine, run.RunOptions());
    (void)engine.Report_SetOption_Long(LV2_REPORT_OPT_CLR_ALL_BRANDS,
                                       run.RunOptions().NetClrAllBrands ? 1 : 0);

    if (engine.SuperLog2_SetLogSetsCount(LogSets->Count()) == 0) {
        UiHooks::MessageBox("Can't set LogSetsCount", MsgButtons::Ok, MsgIcon::None);
        return false;
    }
    if (!RegisterLogFiles(logs_)) return false;
    InitReports();
    SendSearchEngines();
    (void)SiteReports::LoadUserAgents(engine);
    if (const ClsSettings* settings = Globals::Settings())
        SpamMgr::InitSpam(engine, settings->Path_SpamCacheFile());

    const bool read = ReadAllLines();
    times_.analysis = Clock::now() - started;
    return read && SaveAnalysesPass();
}

void ClsRunner::SendFilters() {
    if (!RunSettings->Filters) return;
    for (const auto& filter : *RunSettings->Filters) {
        const std::string text = filter->GetFilter3String();
        if (text.empty()) continue;
        if (!EngineCalls::AddFilter(RunEngine(), text))
            UiHooks::MessageBox("Error adding filter: " + text, MsgButtons::Ok, MsgIcon::Critical);
    }
}

void ClsRunner::SendContentTypes() {
    IEngine& engine = RunEngine();
    (void)engine.FileTypes_Init();
    (void)engine.SpecialPaths_Init();
    // The engine tries special paths before file types, first match winning: the order of the
    // site's lists is the order of precedence.
    for (const auto& path : site_->PathTypes)
        (void)engine.SpecialPaths_Add(path->Path, path->ContentType);
    for (const auto& type : site_->FileTypes)
        (void)engine.FileTypes_Add(TextCodec::AsciiLower(type->DotExt()), type->ContentType(),
                                   type->CanBeScript() ? -1 : 0);
}

void ClsRunner::SendTrackers() {
    if (!site_->UseTrackers) return;
    const auto send = [this](const std::string& names, EngineCalls::TrackerKind kind) {
        ClsStringSet set;
        set.SetAsJoinedString(names);
        for (int item = 1; item <= set.Count(); ++item)
            (void)EngineCalls::AddTracker(RunEngine(), set.ItemByIndex(item), kind);
    };
    send(site_->UserTrackers, EngineCalls::TrackerKind::User);
    send(site_->SessionTrackers, EngineCalls::TrackerKind::Session);
}

void ClsRunner::SendDefaultPageNames() {
    IEngine& engine = RunEngine();
    const std::string& names = site_->DefaultPageNames();
    (void)engine.SetOption_Long(LV2_OPT_TRIM_DEFAULT_PAGES,
                                names.empty() ? 0 : (site_->TrimDefaultPages ? -1 : 0));
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t blank = names.find(' ', start);
        const std::string_view piece = std::string_view(names).substr(
            start, blank == std::string::npos ? std::string::npos : blank - start);
        const std::string page = "/" + std::string(TextCodec::TrimSpace(piece));
        if (page != "/") (void)engine.DefaultPageNames_Add(page);
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
}

bool ClsRunner::RegisterLogFiles(const RunLogs& logs) {
    IEngine& engine = RunEngine();
    // Each plain log is measured once: its size now, by path (nullopt when it is gone).
    std::unordered_map<std::string, std::optional<std::int64_t>> sizes_now;
    const auto size_now = [&sizes_now](const std::string& path) {
        const auto [known, added] = sizes_now.try_emplace(path);
        if (added) {
            std::error_code error;
            const auto size = std::filesystem::file_size(path, error);
            if (!error) known->second = static_cast<std::int64_t>(size);
        }
        return known->second;
    };
    // Files that vanished or shrank since the run was started are named; a vanished file is left
    // out, a shorter one read as it is now (the re-scan has usually dated it again already).
    std::vector<std::string> changed;
    for (const RunLogs::StartedLog& file : logs.StartedPlainLogs()) {
        // The files of an unreadable folder and unreadable files are named as such below.
        if (InUnreadableFolder(file.path)) continue;
        const std::optional<std::int64_t> size = size_now(file.path);
        if (!size)
            changed.push_back(file.path + " no longer exists.");
        else if (*size < file.size && FileUtils::UnreadableReason(file.path).empty())
            changed.push_back(file.path + " is shorter than when the report set was started.");
    }
    // A file no scan could read has no dates, so no run chooses it; it may hold the run's days
    // and is named as left out.
    for (const auto& set : *LogSets)
        for (const auto& file : *set)
            if (!file->Unreadable.empty() && file->FirstDateTime_t == 0 &&
                file->LastDateTime_t == 0 && !InUnreadableFolder(file->FullPath()))
                left_out_.undated.push_back({.path = file->FullPath(), .reason = file->Unreadable});
    std::int32_t counted = 0;
    for (std::int32_t set_index = 0; set_index < LogSets->Count(); ++set_index) {
        // A plain log goes with its size now; an archive entry's copy holds its expanded size.
        // The logs of a folder that cannot be listed (cached archive entries too: what the
        // archive holds now is unknown) and files that cannot be opened for reading are left out
        // and named when the run ends.
        std::vector<RunLog> to_read;
        for (const RunLog& log : logs.OfSet(set_index)) {
            if (log.file != nullptr && InUnreadableFolder(log.file->FullPath())) continue;
            std::int64_t size = log.size;
            if (!log.IsArchiveEntry()) {
                const std::optional<std::int64_t> now = size_now(log.path);
                if (!now) continue;
                size = *now;
            }
            std::string unreadable = FileUtils::UnreadableReason(log.path);
            if (!unreadable.empty()) {
                left_out_.files.push_back({.path = log.path, .reason = std::move(unreadable)});
                continue;
            }
            to_read.push_back(log);
            to_read.back().size = size;
        }
        // The engine reads a set's files one after the other, in the order given: they go oldest
        // first by their first request, whatever their names (a rotated set listed by name reads
        // access.log.10 before access.log.2 and splits visits at every file boundary). Files
        // with no dated line go last.
        const auto oldest_first = [](const RunLog& a, const RunLog& b) {
            const bool a_dated = a.first_time != 0;
            const bool b_dated = b.first_time != 0;
            if (a_dated != b_dated) return a_dated;
            return a.first_time < b.first_time;
        };
        std::stable_sort(to_read.begin(), to_read.end(), oldest_first);
        for (const RunLog& log : to_read) {
            if (!EngineCalls::AddLog(engine, {.set_index = set_index,
                                              .path = log.path,
                                              .size = log.size,
                                              .first_time = log.first_time,
                                              .last_time = log.last_time}))
                continue;
            ++counted;
            total_log_bytes_ += log.size;
        }
    }
    if (!changed.empty()) TellPaused(RunMessages::LogFilesChanged(changed), MsgIcon::Exclamation);
    if (total_log_bytes_ == 0 || counted == 0) {
        // Logs that could not be read explain why there is nothing, in place of the plain answer.
        if (!left_out_.Empty()) {
            TellPaused(RunMessages::LogsLeftOut(left_out_, true), MsgIcon::Exclamation);
            left_out_ = {};
        } else {
            TellPaused("No log files for given date range.", MsgIcon::Exclamation);
        }
        return false;
    }
    return true;
}

bool ClsRunner::InUnreadableFolder(const std::string& path) const {
    return std::ranges::any_of(left_out_.folders, [&](const RunMessages::UnreadableLog& folder) {
        return path.starts_with(FileUtils::DirWithSlash(folder.path));
    });
}

void ClsRunner::InitReports() {
    ClsRunSettings& run = *RunSettings;
    for (const auto& report : run.Reports()) {
        if (!report->Selected() && !FeedsSummaryOnly(*report)) continue;
        report->InitRun(run);
        if (RunEngine().Reports_InitReport(report->Index(), run.ResultsCount, -1) == 0)
            UiHooks::MessageBox("Could not add report #" + std::to_string(report->Index()),
                                MsgButtons::Ok, MsgIcon::Critical);
    }
}

void ClsRunner::SendSearchEngines() {
    ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return;
    ClsSearchObjects& search = settings->SearchObjects();
    IEngine& engine = RunEngine();
    std::vector<std::string> errors;
    search.Providers().RenumberIndices();
    for (const auto& provider : search.Providers())
        if (engine.SearchProviders_Add(provider->ProviderName, provider->HomePageUrl) !=
            provider->Index)
            errors.push_back("Incorrect ProviderIndex returned for " + provider->ProviderName);
    for (const auto& definition : search.Engines()) {
        const auto provider = search.Providers().ItemById(definition->ProviderId);
        if (!provider) {
            errors.push_back(definition->EngineName + " Provider should not be Nothing");
            continue;
        }
        const std::string prefix = definition->PathPrefix + "*";
        const SearchEngineHandle handle = engine.SearchEngines_Add(
            provider->Index, definition->EngineName, definition->HomePageUrl,
            definition->ParsingMethod(), definition->PathPartIndex, prefix);
        // Host names and variables of a refused engine would be handed over with a null handle.
        if (handle == SearchEngineHandle::None) {
            errors.push_back("Error adding engine " + definition->EngineName);
            continue;
        }
        for (int item = 1; item <= definition->ServerNames.Count(); ++item) {
            const std::string name = definition->ServerNames.ItemByIndex(item);
            if (engine.SearchEngine_AddHostName(handle, name) < 1)
                errors.push_back("Error adding host name " + name);
        }
        for (int item = 1; item <= definition->QueryVariables.Count(); ++item) {
            const std::string name = definition->QueryVariables.ItemByIndex(item);
            if (engine.SearchEngine_AddVariableName(handle, name) < 1)
                errors.push_back("Error adding variable name " + name);
        }
    }
    if (!errors.empty())
        UiHooks::MessageBox(RunMessages::SearchDefinitionsRefused(errors), MsgButtons::Ok,
                            MsgIcon::Critical);
}

bool ClsRunner::ReadAllLines() {
    IEngine& engine = RunEngine();
    progress_.SetStageMax(IRunProgress::kAnalyze, 100);
    std::int32_t shown = -1;
    std::int32_t status = 0;
    last_pump_ = clock_();
    do {
        status = engine.SuperLog2_ProcessSomeLines(kLinesPerCall);
        if (status != 0 && status != 1) {
            TellPaused(RunMessages::EngineStatus(status), MsgIcon::Critical);
            return false;
        }
        analyzed_log_bytes_ = engine.SuperLog2_GetBytesAnalyzed() / kCurrencyScale;
        if (total_log_bytes_ > 0) {
            const auto percent = static_cast<std::int32_t>(
                std::nearbyint(static_cast<double>(analyzed_log_bytes_) /
                               static_cast<double>(total_log_bytes_) * 100.0));
            if (percent != shown) {
                SetStage(IRunProgress::kAnalyze, percent);
                shown = percent;
            }
        }
        // Pause and Cancel are served here; a cancel ends the loop before the next batch.
        if (clock_() - last_pump_ >= kPumpInterval) Pump();
        if (Cancelled()) break;
    } while (status != 0);
    (void)engine.Visitors_ExpireAll();
    line_figures_ = engine.Lv2_GetRunStats();
    EndStage(IRunProgress::kAnalyze);
    return !Cancelled();
}
