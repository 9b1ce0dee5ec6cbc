// ClsRunner: the logs the dates cover before the run and the memory check, the re-scan (stage 2),
// extraction of the chosen archive entries (stage 1) and the reverse-DNS pre-pass (stage 3).
#include <cmath>
#include <optional>

#include "analyser/common/i_engine.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/engine/engine_calls.h"
#include "analyser/logs/cls_dns_mgr.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/log_parser.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/run/run_messages.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/globals.h"

namespace {

// Bytes of a pre-scanned file between two looks at its position.
constexpr std::int64_t kDnsMarkStep = 512;

// part / whole as a whole percentage, halves to the even neighbour; nullopt for a whole of 0.
std::optional<std::int32_t> Percent(std::int64_t part, std::int64_t whole) {
    // A zero or negative whole gives nullopt rather than a division by zero, so each caller
    // decides what an empty total means: DoUnzipLogs falls back to 0, SetDnsBar leaves the bar
    // alone.
    if (whole <= 0) return std::nullopt;
    // A part of 1 in a whole of 8 is 12.5 and gives 12, while 3 in 8 is 37.5 and gives 38.
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(part) / static_cast<double>(whole) * 100.0));
}

// The memory an analysis needs per log byte: "LogBytesToMemoryRatio" as a whole percentage from 1
// to 100 (its leading number, rounded half to even), else 0.7.
double MemoryRatio() {
    const std::string text = std::string(TextCodec::TrimSpace(RegUtil::GetString(
        RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LogBytesToMemoryRatio")));
    constexpr double kDefault = 0.7;
    if (text.empty()) return kDefault;
    std::size_t end = 0;
    // One sign, then digits and dots, are taken and the rest is ignored, so "70%" is read as 70. A
    // text that starts with anything else leaves end at 0 and ends up with the default.
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '.'))
        ++end;
    double number = 0;
    try {
        number = end > 0 ? std::stod(text.substr(0, end)) : 0;
    } catch (const std::exception&) {
        // A sign or dot without digits passes the scan above but makes stod throw, as does a
        // number too large for a double.
        return kDefault;
    }
    // The range is checked after rounding: 100.5 rounds to 100 and is accepted as 1.0, while 0.5
    // rounds to 0 and falls back to the default.
    const double rounded = std::nearbyint(number);
    return rounded >= 1 && rounded <= 100 ? rounded / 100 : kDefault;
}

DnsSettings DnsSettingsOf(const ClsSettings& settings) {
    return {.CacheFile = settings.Path_DnsCacheFile(),
            .MaxLookups = settings.DnsMaxLookups(),
            .Manual = settings.DnsManual(),
            .ManualHost = settings.DnsManualHost()};
}

}  // namespace

void ClsRunner::SelectLogFiles() {
    // The logs the dates cover as the sets stand before their re-scan: what the memory check
    // weighs, and the sizes against which logs that vanish or shrink meanwhile are named.
    const ClsRunSettings& run = *RunSettings;
    logs_ = RunLogs::Choose(*LogSets, run.FirstDateTime_t, run.AfterDateTime_t);
}

// Needs logs_ filled by SelectLogFiles. False means there is nothing to analyse or the user
// answered Cancel to a memory warning.
bool ClsRunner::CheckMemory() {
    if (LogSets->Count() < 1) {
        UiHooks::MessageBox(RunMessages::NoLogFolder(), MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    if (logs_.Empty()) {
        UiHooks::MessageBox(RunMessages::NoLogData(), MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    const MemoryFigures memory = RunEngine().Lv2_GetMemoryAsCurrency();
    // Log sizes are multiplied by kCurrencyScale so that they compare directly with the engine's
    // memory figures. The ratio is applied before rounding, so fractions of a byte survive in the
    // scaled number.
    const RunMessages::MemoryFigures figures{
        .selected = logs_.Bytes() * kCurrencyScale,
        .needed = static_cast<std::int64_t>(
            std::llround(static_cast<double>(logs_.Bytes()) * MemoryRatio() * kCurrencyScale)),
        .available_physical = memory.available_physical,
        .available_virtual = memory.available_virtual};
    // At most one of the two questions is asked, since needed cannot be both within and above the
    // virtual memory. With 512 MB physical and 2000 MB virtual available, a need of 700 MB asks
    // this one, 3000 MB asks the next, and exactly 512 MB asks neither.
    if (figures.needed > figures.available_physical &&
        figures.needed <= figures.available_virtual &&
        UiHooks::MessageBox(RunMessages::NeedsVirtualMemory(figures), MsgButtons::OkCancel,
                            MsgIcon::Exclamation, "BnLv2006-VirtMem") == MsgAnswer::Cancel)
        return false;
    // Cancel is the preselected button here, so just pressing Enter does not start a run that
    // exceeds even the virtual memory.
    if (figures.needed > figures.available_virtual &&
        UiHooks::MessageBox(RunMessages::NeedsMoreThanVirtualMemory(figures),
                            {MsgButtons::OkCancel, MsgDefault::Second},
                            MsgIcon::Exclamation) == MsgAnswer::Cancel)
        return false;
    return true;
}

// Sums the sizes first so the bar has a total, then extracts entry by entry. The caller's logs are
// changed: entries that could not be extracted are gone from them afterwards.
void ClsRunner::DoUnzipLogs(RunLogs& logs) {
    std::int64_t to_extract = 0;
    for (std::int32_t set = 0; set < LogSets->Count(); ++set) {
        for (const RunLog& log : logs.OfSet(set))
            if (log.IsArchiveEntry()) to_extract += log.size;
        Pump();
    }
    if (to_extract == 0) {
        progress_.SetStageDone(IRunProgress::kUnzip);
        return;
    }
    progress_.SetStageMax(IRunProgress::kUnzip, 100);
    std::int64_t extracted = 0;
    std::vector<std::string> failed;
    // Entries to drop are collected and removed after the loops, because removing them here would
    // change the logs while they are being walked.
    std::vector<const ClsZipEntry*> left_out;
    for (std::int32_t set = 0; set < LogSets->Count(); ++set) {
        for (const RunLog& log : logs.OfSet(set)) {
            if (!log.IsArchiveEntry()) continue;
            // The engine would be handed a copy that is not there: the entry is left out.
            if (!log.entry->Expand()) {
                left_out.push_back(log.entry);
                // An entry in an unreadable folder is still left out of the run, but it is not
                // listed in this stage's message.
                if (!InUnreadableFolder(log.file->FullPath()))
                    failed.push_back(log.file->FullPath() + ": " + log.entry->PathBaseExt());
            }
            // A failed entry counts as well, so the bar still reaches 100 when some extractions
            // fail.
            extracted += log.size;
            SetStage(IRunProgress::kUnzip, Percent(extracted, to_extract).value_or(0));
        }
        Pump();
    }
    for (const ClsZipEntry* entry : left_out) logs.RemoveEntry(entry);
    Pump();
    progress_.SetStageDone(IRunProgress::kUnzip);
    if (!failed.empty())
        UiHooks::MessageBox(RunMessages::EntriesNotExtracted(failed), MsgButtons::Ok,
                            MsgIcon::Exclamation);
}

void ClsRunner::RescanLogs() {
    const auto started = Clock::now();
    // The handler captures this runner, so it is unsubscribed again as soon as the update returns.
    const int listener = LogSets->LogSetsUpdateProgress.Subscribe(
        [this](const std::string& folder, std::int32_t index, std::int32_t count, std::int32_t) {
            LogSets_LogSetsUpdateProgress(folder, index, count);
        });
    // LogSets.xml follows the folders, as every caller of a scan keeps it.
    ScanNotices notices;
    if (LogSets->Update(RunEngine(), 0, notices) && !LogSets->Path_SettingsFile().empty())
        (void)LogSets->SaveTo(LogSets->Path_SettingsFile());
    LogSets->LogSetsUpdateProgress.Unsubscribe(listener);
    // A folder that cannot be listed is named once, with the run's other unreadable logs, when
    // the run ends; the files it kept are not named again.
    for (ScanNotices::Folder& folder : notices.folders)
        left_out_.folders.push_back(
            {.path = std::move(folder.path), .reason = std::move(folder.reason)});
    // The folders were just moved into left_out_, so the emptied items must go before the
    // remaining notices are shown.
    notices.folders.clear();
    ShowScanNotices(notices);
    main_window_.SetRefillListLogs(true);
    times_.rescan = Clock::now() - started;
}

void ClsRunner::LogSets_LogSetsUpdateProgress(const std::string& folder, std::int32_t index,
                                              std::int32_t count) {
    // A count of 0 would divide by zero, so the bar then stays where it is while the folder name
    // is still shown. Rounding is downwards: index 2 of 3 gives 66.
    if (count > 0)
        SetStage(IRunProgress::kRescan,
                 static_cast<std::int32_t>(
                     std::floor(static_cast<double>(index) / static_cast<double>(count) * 100.0)));
    progress_.SetStatusText(folder);
    Pump();
}

void ClsRunner::DoDns(const RunLogs& logs) {
    const auto started = Clock::now();
    ClsDnsMgr* dns = Globals::Singletons() != nullptr ? Globals::Singletons()->DnsMgr() : nullptr;
    const ClsSettings* settings = Globals::Settings();
    // The manager gets its settings even when this run does no lookups, so this call stays ahead
    // of the early return.
    if (dns != nullptr && settings != nullptr) dns->Init(RunEngine(), DnsSettingsOf(*settings));
    if (dns == nullptr || settings == nullptr || !RunSettings->RunOptions().DoDnsLookups) {
        progress_.SetStageDone(IRunProgress::kDnsLookup);
        progress_.SetStatusText({});
        return;
    }
    progress_.SetStatusText("Performing DNS lookups");
    dns->Init_Lookups(RunEngine());
    // Taken before the first log is read; DnsScanLog stamps each log it finishes with this one
    // time.
    dns_scan_start_time_ = LvDate::Now();
    DnsScanLogs(logs);
    WaitForDnsAnswers();
    // Whatever is still unanswered after the wait is given up before the cache is written.
    dns->CancelPendingLookups();
    (void)dns->SaveCache(RunEngine());
    EndStage(IRunProgress::kDnsLookup);
    progress_.SetStatusText({});
    times_.dns = Clock::now() - started;
}

void ClsRunner::WaitForDnsAnswers() {
    ClsDnsMgr& dns = *Globals::Singletons()->DnsMgr();
    // Rounded up to whole seconds, so a timeout of 2500 ms is announced as 3.
    const auto timeout = std::chrono::ceil<std::chrono::seconds>(dns.LookupTimeout()).count();
    // Shown once even when nothing is pending.
    progress_.SetStatusText(
        RunMessages::WaitingForLookups(static_cast<int>(timeout), dns.PendingLookups()));
    // These start with the figures already on screen, so the callback rewrites the text when a
    // number changes and not on each call.
    int shown_seconds = static_cast<int>(timeout);
    int shown_pending = dns.PendingLookups();
    (void)dns.WaitForPendingLookups([&](int seconds_left, int pending) {
        if (seconds_left != shown_seconds || pending != shown_pending) {
            progress_.SetStatusText(RunMessages::WaitingForLookups(seconds_left, pending));
            shown_seconds = seconds_left;
            shown_pending = pending;
        }
        // A false result tells the wait to end, which lets a cancelled run leave before the
        // timeout.
        return !Cancelled();
    });
}

void ClsRunner::DnsScanLogs(const RunLogs& logs) {
    log_sets_changed_ = false;
    // No percentage equals -1, so the first value is drawn even if it is 0.
    dns_percent_ = -1;
    std::int64_t total = 0;
    for (std::int32_t set = 0; set < LogSets->Count(); ++set) {
        for (const RunLog& log : logs.OfSet(set)) total += log.size;
        Pump();
    }
    Pump();
    // The scan's percentage of 100 leaves the bar one step short of full while the answers are
    // awaited; DoDns then ends the stage.
    progress_.SetStageMax(IRunProgress::kDnsLookup, 101);
    std::int64_t scanned = 0;
    for (std::int32_t set = 0; set < LogSets->Count(); ++set) {
        for (const RunLog& log : logs.OfSet(set))
            if (!Cancelled()) DnsScanLog(log, scanned, total);
        Pump();
    }
    Pump();
    // Also reached after a cancel, so logs that were read completely before it keep their new
    // stamps.
    if (log_sets_changed_ && !LogSets->Path_SettingsFile().empty())
        (void)LogSets->SaveTo(LogSets->Path_SettingsFile());
}

void ClsRunner::DnsScanLog(const RunLog& log, std::int64_t& scanned, std::int64_t total) {
    const ClsDnsMgr& dns = *Globals::Singletons()->DnsMgr();
    // The scan stamp of the plain log, or of the archive entry (not of its archive).
    LvDate::DateTime& last_scan =
        log.IsArchiveEntry() ? log.entry->DnsLastScanDateTime : log.file->DnsLastScanDateTime;
    // Both references point into the log sets themselves, so assigning to them below is what
    // SaveTo later writes.
    std::int32_t& valid = log.IsArchiveEntry() ? log.entry->DnsDays : log.file->DnsDays;
    if (!dns.ShouldScan(last_scan, valid)) return;
    // A file that could not be read keeps its old scan date, so the next run reads it again.
    const bool read =
        DnsScanFile(log.path, log.size, log.first_time, log.last_time, scanned, total);
    // DnsScanFile also returns true when a cancel broke off its loop, hence the second check: a
    // log read in part must not be stamped as scanned.
    if (!read || Cancelled()) return;
    last_scan = dns_scan_start_time_;
    valid = Globals::Settings()->DnsDays();
    log_sets_changed_ = true;
}

bool ClsRunner::DnsScanFile(const std::string& path, std::int64_t size, std::int64_t first_time,
                            std::int64_t last_time, std::int64_t& scanned, std::int64_t total) {
    LogParser parser(RunEngine());
    if (!parser.OpenLog(path, first_time, last_time)) {
        // The unread log's whole size is counted, so the bar moves past it.
        scanned += size;
        SetDnsBar(scanned, total);
        return false;
    }
    ClsDnsMgr& dns = *Globals::Singletons()->DnsMgr();
    IEngine& engine = RunEngine();
    // The bar shows base plus the position in this log; scanned itself moves on at the end. With
    // base 10000, position 600 and a total of 20000 it shows 53.
    const std::int64_t base = scanned;
    std::int64_t next_mark = kDnsMarkStep;
    while (!Cancelled() && parser.NextLine() > LogParser::kEndOfFile) {
        const std::string& address = parser.ClientAddress();
        if (EngineCalls::CheckDnsCache(engine, address) == EngineCalls::DnsCheck::StartLookup) {
            if (!dns.QueueReverseLookup(address, {})) {
                // The run's clock is halted while the box waits for the user, so that time is not
                // counted. The scan then goes on with the next line.
                ElapsedTime::Instance().Stop();
                UiHooks::MessageBox("Couldn't queue lookup for " + address, MsgButtons::Ok,
                                    MsgIcon::Critical);
                ElapsedTime::Instance().Start();
            }
            progress_.SetStatusText(RunMessages::LookupsPending(dns.PendingLookups()));
        }
        const std::int64_t position = parser.LogPosition();
        if (position >= next_mark) {
            SetDnsBar(base + position, total);
            // The mark moves one step per line, even after a long one: a first line ending at 1300
            // sets it to 1024, and the next line to 1536.
            next_mark += kDnsMarkStep;
        }
        // The answers arrive as events: the program handles them at least every 30 ms.
        if (clock_() - last_pump_ >= kPumpInterval) Pump();
    }
    // Read before the parser closes the log. After a cancel this is the point reached, not the
    // log's size.
    const std::int64_t position = parser.LogPosition();
    parser.CloseLog();
    scanned += position;
    SetDnsBar(scanned, total);
    return true;
}

void ClsRunner::SetDnsBar(std::int64_t scanned, std::int64_t total) {
    const std::optional<std::int32_t> percent = Percent(scanned, total);
    // Marks come every 512 bytes, far more often than the percentage changes in a large run, so
    // repeats are dropped here.
    if (!percent || *percent == dns_percent_) return;
    dns_percent_ = *percent;
    SetStage(IRunProgress::kDnsLookup, *percent);
}
