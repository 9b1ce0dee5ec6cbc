/*
 * Runs each reverse lookup as a small state machine: QueueReverseLookup takes a slot and starts a
 * PTR query, OnRecord gathers the records in that slot, and OnFinished confirms the name, follows
 * an alias or ends the lookup through Finish. slot_of_lookup_id_ leads from a query id back to its
 * slot, 0 meaning none. SetEventLoop has to come before QueueReverseLookup, since the queries run
 * on the loop. The waiting methods run that loop, so slots and counts can change during a wait.
 */
#include "analyser/logs/cls_dns_mgr.h"

#include <algorithm>

#include "analyser/common/i_engine.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cache_file_lines.h"
#include "analyser/logs/dns_cache_file.h"

namespace {

constexpr std::string_view kLoadingText = "Loading DNS cache";

}  // namespace

ClsDnsMgr::ClsDnsMgr()
    : last_reset_(RegUtil::GetDate(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                                   kLastResetValue, LvDate::DateTime{})) {}

ClsDnsMgr::~ClsDnsMgr() {
    queries_.reset();  // before the loop it runs on
}

void ClsDnsMgr::SetEventLoop(std::shared_ptr<EventLoop> loop) {
    // The queries refer to the old loop, so they go before it is replaced. EnsureQueries makes new
    // ones later, and these need their server set again.
    queries_.reset();
    loop_ = std::move(loop);
    server_chosen_ = false;
}

bool ClsDnsMgr::EnsureQueries() {
    if (queries_) return true;
    if (!loop_) return false;
    queries_ = std::make_unique<DnsQueries>(
        *loop_,
        [this](std::uint16_t id, const DnsRecord& record) {
            OnRecord(id, record.type, record.data);
        },
        [this](std::uint16_t id, DnsQueries::Outcome outcome) { OnFinished(id, outcome); });
    return true;
}

bool ClsDnsMgr::AutoConfigNameServer(bool manual, std::string_view manual_host) {
    // Set even when no server is found below, so the user is told once and not again for every
    // address queued.
    server_chosen_ = true;
    settings_.Manual = manual;
    settings_.ManualHost = std::string(manual_host);
    // Stays empty on each failure below, which is what makes QueueReverseLookup refuse to start.
    name_server_.clear();
    std::string server(manual ? TextCodec::TrimBlanks(manual_host) : std::string_view());
    // A blank manual host ends up here too, so Manual with only spaces acts like Manual off.
    if (server.empty()) server = LookupsEngine().Dns2_GetDnsServerAddr(1);
    if (!server.empty() && EnsureQueries() && !queries_->SetServer(server)) {
        UiHooks::MessageBox("The DNS lookup server \"" + server +
                                "\" is not an IP address, so reverse DNS lookups will not work.",
                            MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    if (server.empty()) {
        UiHooks::MessageBox(
            "No DNS lookup server could be found, so reverse DNS lookups will not work.",
            MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    name_server_ = server;
    // Without a loop the address is remembered but no query object has taken it, so the answer is
    // false.
    return queries_ != nullptr;
}

void ClsDnsMgr::Init(const DnsSettings& settings) {
    Init(Engine::Current(), settings);
}

void ClsDnsMgr::Init(IEngine& engine, const DnsSettings& settings) {
    // Stored first because LoadCache takes its path from settings_.
    settings_.CacheFile = settings.CacheFile;
    LoadCache(engine);
    // This is also the highest slot number in use, so it must stay within slots_: 0 becomes 1 and
    // 500 becomes 128.
    max_lookups_ = std::clamp(settings.MaxLookups, 1, kMaxSlots);
    const bool other_server =
        settings.Manual != settings_.Manual || settings.ManualHost != settings_.ManualHost;
    if (!other_server) return;
    // Chosen again by the next pass of lookups: a run without lookups never asks for a server.
    settings_.Manual = settings.Manual;
    settings_.ManualHost = settings.ManualHost;
    server_chosen_ = false;
    name_server_.clear();
}

void ClsDnsMgr::SetStatusText(const std::string& text) const {
    if (status_handler_) status_handler_(text);
}

void ClsDnsMgr::LoadCache(IEngine& engine) {
    if (cache_loaded_) return;
    // Set before the reading starts, so an event handled by ProcessPending below cannot begin a
    // second load. A file that could not be opened is not tried again until ClearCache resets the
    // flag.
    cache_loaded_ = true;
    SetStatusText(std::string(kLoadingText));
    (void)engine.Dns2_InitApp();
    const std::string path = TextCodec::TextToEngineBytes(settings_.CacheFile);
    if (!path.empty() && engine.Dns2_SetCacheFullPath(path) == 0)
        UiHooks::MessageBox("The DNS cache cannot be saved to this file:\n" + settings_.CacheFile,
                            MsgButtons::Ok, MsgIcon::Exclamation);
    const bool read = CacheFileLines::Read(
        path,
        [&](std::string_view line) {
            const auto entry = DnsCacheFile::ParseLine(line);
            // Lines that do not parse are passed over silently; only an entry the engine refuses,
            // with result 0, is shown to the user.
            if (!entry || engine.Dns2_AddToCache(entry->address, entry->host, entry->expiry,
                                                 kDnsEntrySaved) != 0)
                return;
            UiHooks::MessageBox("Could not add the following entry to the DNScache:\n" +
                                    entry->address + "\t" + entry->host,
                                MsgButtons::Ok, MsgIcon::None);
        },
        [&](int percent) {
            SetStatusText(std::string(kLoadingText) + " (" + std::to_string(percent) + "%)");
            if (loop_) loop_->ProcessPending();
        });
    if (!read) return;
    SetStatusText("");
}

int ClsDnsMgr::PeakQueries() const {
    return queries_ ? queries_->PeakInFlight() : 0;
}

IEngine& ClsDnsMgr::LookupsEngine() const {
    return lookups_engine_ != nullptr ? *lookups_engine_ : Engine::Current();
}

void ClsDnsMgr::Init_Lookups(IEngine& engine) {
    // Set first, because choosing the server asks LookupsEngine for the system's address.
    lookups_engine_ = &engine;
    StartLookups();
}

void ClsDnsMgr::Init_Lookups() {
    lookups_engine_ = nullptr;
    StartLookups();
}

void ClsDnsMgr::StartLookups() {
    // Without a loop the choice is left open for a later pass.
    if (loop_ && !server_chosen_)
        (void)AutoConfigNameServer(settings_.Manual, settings_.ManualHost);
    if (queries_) {
        queries_->CancelAll();
        queries_->ResetPeak();
    }
    pending_lookups_ = 0;
    peak_lookups_ = 0;
    // This wipe does not go through Finish, so it announces nothing for a slot that is still busy.
    for (LookupSlot& slot : slots_) slot = LookupSlot{};
    std::fill(slot_of_lookup_id_.begin(), slot_of_lookup_id_.end(), 0);
}

// Returns a slot number from 1 to max_lookups_, already marked busy and counted, or 0 when the
// time-out passes first.
int ClsDnsMgr::AcquireSlot() {
    const auto deadline = EventLoop::Clock::now() + lookup_timeout_;
    while (pending_lookups_ >= max_lookups_) {
        if (EventLoop::Clock::now() >= deadline) return 0;
        // Answers handled during this wait free slots and lower pending_lookups_, so the count is
        // tested again after each wake.
        loop_->WaitUntil(deadline);
    }
    // Fewer than max_lookups_ slots are busy here, so the search must end. It goes round from the
    // last slot given: with a limit of 4 and next_slot_ at 4, it tries 1, 2, 3, then 4.
    do {
        next_slot_ = next_slot_ >= max_lookups_ ? 1 : next_slot_ + 1;
    } while (slots_[static_cast<std::size_t>(next_slot_)].Busy);
    slots_[static_cast<std::size_t>(next_slot_)].Busy = true;
    ++pending_lookups_;
    peak_lookups_ = std::max<int>(peak_lookups_, pending_lookups_);
    return next_slot_;
}

void ClsDnsMgr::ReleaseSlot(int slot) {
    if (slot < 1 || slot > max_lookups_) return;
    LookupSlot& s = slots_[static_cast<std::size_t>(slot)];
    // A slot already free is left alone, so pending_lookups_ falls once for each slot taken.
    if (!s.Busy) return;
    // The id must stop leading here before the slot is reused, or a late record would count for
    // another address.
    if (s.LookupId != 0) slot_of_lookup_id_[s.LookupId] = 0;
    s = LookupSlot{};
    --pending_lookups_;
}

// Gives 0 for an id whose lookup has ended, which is how OnRecord and OnFinished ignore late
// events.
int ClsDnsMgr::SlotOfId(std::uint16_t id) const {
    if (id < 1 || id > DnsQueries::kMaxId) return 0;
    const int slot = slot_of_lookup_id_[id];
    if (slot < 1 || slot > max_lookups_ || !slots_[static_cast<std::size_t>(slot)].Busy) return 0;
    return slot;
}

bool ClsDnsMgr::QueueReverseLookup(const std::string& ip_address, const std::string& name) {
    if (!DnsCacheFile::IsIpv4Address(ip_address) || !EnsureQueries()) return false;
    if (!server_chosen_) (void)AutoConfigNameServer(settings_.Manual, settings_.ManualHost);
    if (name_server_.empty()) return false;
    const std::string query = name.empty() ? Utils::ReverseDnsName(ip_address) : name;
    const int slot = AcquireSlot();
    if (slot == 0) return false;
    const std::uint16_t id = queries_->Lookup(query, DnsRecordType::kPtr);
    if (id == 0) {
        // No query is running that could free the slot later, so it is given back here.
        ReleaseSlot(slot);
        return false;
    }
    LookupSlot& s = slots_[static_cast<std::size_t>(slot)];
    s.LookupId = id;
    s.IpAddress = ip_address;
    s.Alias = name;
    // Marks a follow-up, so OnFinished does not follow a second alias.
    s.IsNameQuery = !name.empty();
    // Records find the slot only through this entry, so they have to arrive after Lookup has
    // returned the id.
    slot_of_lookup_id_[id] = static_cast<std::int16_t>(slot);
    return true;
}

void ClsDnsMgr::OnRecord(std::uint16_t id, int type, const std::string& data) {
    const int slot = SlotOfId(id);
    if (slot == 0) return;
    LookupSlot& s = slots_[static_cast<std::size_t>(slot)];
    if (s.Confirming) {
        // One matching address among several is enough; a record that does not match never takes
        // Confirmed back.
        if (type == DnsRecordType::kA && data == s.IpAddress) s.Confirmed = true;
    } else if (type == DnsRecordType::kPtr) {
        s.HostName = data;  // a later PTR record replaces an earlier one
    } else if (type == DnsRecordType::kCname && s.Alias.empty()) {
        // The first CNAME is kept. In a follow-up Alias already holds the name asked for, so none
        // is stored.
        s.Alias = data;
    }
}

void ClsDnsMgr::Finish(int slot, Ending ending) {
    // Copied because ReleaseSlot clears the slot. It is free before the handlers run, so a handler
    // that queues another lookup can take it.
    const LookupSlot s = slots_[static_cast<std::size_t>(slot)];
    ReleaseSlot(slot);
    if (ending == Ending::Abandoned)
        RaiseReverseLookupAbandoned(s.IpAddress);
    else
        RaiseReverseLookupFound(s.IpAddress, ending == Ending::Found ? s.HostName : "-");
}

void ClsDnsMgr::OnFinished(std::uint16_t id, DnsQueries::Outcome outcome) {
    const int slot = SlotOfId(id);
    if (slot == 0) return;
    LookupSlot& s = slots_[static_cast<std::size_t>(slot)];
    // Only the id is detached. The slot stays busy while the name is confirmed, so an address
    // counts once in pending_lookups_ through both queries.
    slot_of_lookup_id_[id] = 0;
    s.LookupId = 0;
    const bool failed = outcome == DnsQueries::Outcome::Failed;
    if (s.Confirming) {
        // A match counts even when the query then failed; a failure without a match is abandoned,
        // so it is not taken for a missing name.
        Finish(slot, s.Confirmed ? Ending::Found : failed ? Ending::Abandoned : Ending::NoName);
        return;
    }
    if (!s.HostName.empty()) {
        if (!DnsCacheFile::IsValidHostName(s.HostName)) {
            Finish(slot, Ending::NoName);
            return;
        }
        // The name counts only when it leads back to the address.
        const std::uint16_t confirm = queries_->Lookup(s.HostName, DnsRecordType::kA);
        if (confirm == 0) {
            Finish(slot, Ending::Abandoned);
            return;
        }
        s.Confirming = true;
        s.LookupId = confirm;
        slot_of_lookup_id_[confirm] = static_cast<std::int16_t>(slot);
        return;
    }
    if (failed) {
        Finish(slot, Ending::Abandoned);
        return;
    }
    if (s.IsNameQuery || s.Alias.empty()) {
        Finish(slot, Ending::NoName);
        return;
    }
    // Only a CNAME: free the slot first, then ask for the target's PTR in a slot of its own.
    const std::string address = s.IpAddress;
    // Copied because ReleaseSlot clears the slot that s refers to.
    const std::string alias = s.Alias;
    ReleaseSlot(slot);
    if (!QueueReverseLookup(address, alias)) RaiseReverseLookupAbandoned(address);
}

int ClsDnsMgr::WaitForPendingLookups(const std::function<bool(int, int)>& keep_waiting) {
    // One deadline for all pending lookups together; answers coming in do not extend it.
    const auto deadline = EventLoop::Clock::now() + lookup_timeout_;
    while (pending_lookups_ > 0 && loop_) {
        const auto now = EventLoop::Clock::now();
        if (now >= deadline) break;
        // Rounded up, so 1.2 seconds left is passed as 2 and the caller is never given 0 here.
        const auto seconds_left =
            static_cast<int>(std::chrono::ceil<std::chrono::seconds>(deadline - now).count());
        if (keep_waiting && !keep_waiting(seconds_left, pending_lookups_)) break;
        // Wake at least once a second so the caller can show the time left.
        loop_->WaitUntil(std::min(deadline, now + std::chrono::seconds(1)));
    }
    // Lookups left over keep their slots until CancelPendingLookups announces them as abandoned.
    return pending_lookups_;
}

void ClsDnsMgr::CancelPendingLookups() {
    // Finishing the slots first detaches their ids, so a query that ends during CancelAll finds no
    // slot and cannot announce its address twice.
    for (int slot = 1; slot <= max_lookups_; ++slot)
        if (slots_[static_cast<std::size_t>(slot)].Busy) Finish(slot, Ending::Abandoned);
    if (queries_) queries_->CancelAll();
    // Cleared last, because the handlers called by Finish may still ask LookupsEngine for the
    // engine of this pass.
    lookups_engine_ = nullptr;
}

bool ClsDnsMgr::SaveCache(IEngine& engine) {
    return engine.Dns2_SaveCache() != 0;
}

bool ClsDnsMgr::SaveCache() {
    return SaveCache(Engine::Current());
}

bool ClsDnsMgr::ShouldScan(const LvDate::DateTime& last_scan, std::int32_t days) const {
    // A scan on 1 March with 60 days holds until the same time on 30 April. A reset at the very
    // moment of the scan already asks for a new one.
    const auto valid_until = last_scan + std::chrono::days(days);
    return LvDate::Now() > valid_until || last_reset_ >= last_scan;
}

void ClsDnsMgr::ClearCache() {
    (void)Engine::Current().Dns2_ClearCache();
    cache_loaded_ = false;
    // Makes ShouldScan answer true for files scanned up to now, so their addresses are looked up
    // again.
    SetLastResetDateTime(LvDate::Now());
}

void ClsDnsMgr::PurgeDashes() {
    IEngine& engine = Engine::Current();
    // The purge and the save work on the engine's cache, so the entries of the file must be in it
    // first.
    LoadCache(engine);
    (void)engine.Dns2_PurgeDashes();
    (void)SaveCache(engine);
    SetLastResetDateTime(LvDate::Now());
}

void ClsDnsMgr::SetLastResetDateTime(const LvDate::DateTime& when) {
    last_reset_ = when;
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kLastResetValue,
                       LvDate::FormatIsoDateTime(when));
}
