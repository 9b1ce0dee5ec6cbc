// ClsDnsMgr: turns the client addresses of log lines into host names, many reverse lookups at a
// time, asynchronously, and announces every answer (ReverseLookupFound); the program's singletons
// put each answer into the reverse-DNS cache of the engine the lookups were started for
// (LookupsEngine). It also loads DnsCache.CSV into the engine once per program run, clears, purges
// and saves the cache, and tells whether a log file must be scanned for addresses again.
//
// The manager holds no engine of its own: a run hands its engine to the calls it makes (Init,
// Init_Lookups, SaveCache), and the answers of that pass of lookups go to it; the forms without an
// engine (the Options window's clearing and purging, tests) use the program's.
//
// Lookups run in up to MaxLookups slots (1 to 128); each slot holds one query at a time, so no
// more than MaxLookups queries are ever outstanding. A reverse lookup asks for the address's PTR
// record; a name is announced only when a forward lookup of it (A) holds the address and it is a
// valid host name (DnsCacheFile::IsValidHostName), otherwise "-". An answer that is only a CNAME
// (a classless delegation, RFC 2317) is followed once: the slot is freed first, then the PTR of
// the CNAME's target is asked, so one slot is enough.
//
// Lookups that get no answer (the server does not answer or fails) and lookups still open when
// the caller stops waiting are announced as ReverseLookupAbandoned: "-" for this run only, never
// saved with the cache, so they are asked again next time.
//
// Every wait (a free slot, the answers) blocks in the event loop with a timer, never spinning,
// and ends at the lookup time-out (35 s unless set otherwise). Without an event loop or a name
// server no lookup starts.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/lv_date.h"
#include "analyser/logs/dns_queries.h"
#include "analyser/logs/event_loop.h"

// What the manager takes from the program settings.
struct DnsSettings {
    std::string CacheFile;  // DnsCache.CSV in the roaming folder
    std::int32_t MaxLookups = 128;
    bool Manual = false;  // use ManualHost instead of the system's first name server
    std::string ManualHost;
};

class IEngine;

class ClsDnsMgr {
public:
    // Per-user registry value holding the last reset of the DNS cache (ISO 8601 when written).
    static constexpr const char* kLastResetValue = "DnsLastResetDateTime";
    static constexpr int kMaxSlots = 128;
    static constexpr std::chrono::milliseconds kDefaultLookupTimeout{35'000};

    using LookupFoundHandler =
        std::function<void(const std::string& address, const std::string& host)>;
    using LookupAbandonedHandler = std::function<void(const std::string& address)>;
    using StatusTextHandler = std::function<void(const std::string& text)>;

    ClsDnsMgr();  // reads the last reset time
    ~ClsDnsMgr();
    ClsDnsMgr(const ClsDnsMgr&) = delete;
    ClsDnsMgr& operator=(const ClsDnsMgr&) = delete;

    // The loop every wait blocks in and the queries run on (the program's; tests their own).
    void SetEventLoop(std::shared_ptr<EventLoop> loop);
    // How long a wait for a slot or for the answers may last.
    void SetLookupTimeout(std::chrono::milliseconds timeout) { lookup_timeout_ = timeout; }
    [[nodiscard]] std::chrono::milliseconds LookupTimeout() const { return lookup_timeout_; }

    // Chooses the name server: ManualHost when Manual is on and it is not empty, otherwise the
    // system's first (LookupsEngine reads /etc/resolv.conf). There is no built-in server: without
    // one the user is told and no lookup starts. True when one was set.
    bool AutoConfigNameServer(bool manual, std::string_view manual_host);
    [[nodiscard]] const std::string& NameServer() const { return name_server_; }

    // Loads the cache file into the engine (a run's) unless already loaded; takes MaxLookups and
    // the name server settings (a server chosen before is forgotten when they name another). It
    // does not choose the server, so a run without lookups never checks it.
    void Init(IEngine& engine, const DnsSettings& settings);
    // The same into the program's engine (outside a run: tests).
    void Init(const DnsSettings& settings);
    // Frees every slot and forgets every running lookup: the start of a reverse-DNS pass, whose
    // answers go to the engine given (a run's) until the pass ends (CancelPendingLookups).
    // Chooses the name server (AutoConfigNameServer, which tells the user when there is none)
    // unless one was chosen since the settings last changed.
    void Init_Lookups(IEngine& engine);
    // The same for a pass on the program's engine (outside a run: tests).
    void Init_Lookups();
    // The engine of the pass of lookups running: the one Init_Lookups was given; the program's
    // (Engine::Current) outside a pass, or when the pass began without one.
    [[nodiscard]] IEngine& LookupsEngine() const;
    // Starts one reverse lookup of a dotted IPv4 address (name "" ) or, for a follow-up, the
    // PTR lookup of the given name; waits in the event loop while every slot is busy. False for
    // an empty or non-IPv4 address, when no slot came free within the time-out, or when the
    // query could not start.
    bool QueueReverseLookup(const std::string& ip_address, const std::string& name);
    // Busy slots: lookups started and not yet answered.
    [[nodiscard]] std::int16_t PendingLookups() const { return pending_lookups_; }
    // The most slots busy, and the most DNS queries open, at one time since Init_Lookups.
    [[nodiscard]] int PeakLookups() const { return peak_lookups_; }
    [[nodiscard]] int PeakQueries() const;
    // Waits in the event loop while lookups are pending, at most the lookup time-out and while
    // keep_waiting (seconds left, lookups pending) answers true; the lookups still pending.
    int WaitForPendingLookups(
        const std::function<bool(int seconds_left, int pending)>& keep_waiting = nullptr);
    // Abandons every busy slot in slot order (ReverseLookupAbandoned for each); the pass of
    // lookups ends (LookupsEngine is the program's again).
    void CancelPendingLookups();
    // The engine (a run's) writes its cache file; false when it could not.
    bool SaveCache(IEngine& engine);
    // The same for the program's engine.
    bool SaveCache();

    // Whether a file last scanned at last_scan must be scanned again: days have passed since,
    // or the cache was cleared or purged at or after it.
    [[nodiscard]] bool ShouldScan(const LvDate::DateTime& last_scan, std::int32_t days) const;
    // Empties the program's engine's cache; the next Init reads the file again (the Options
    // window, outside any run).
    void ClearCache();
    // Drops the failed names ("-") from the program's engine's cache and saves it (the Options
    // window, outside any run).
    void PurgeDashes();

    [[nodiscard]] LvDate::DateTime LastResetDateTime() const { return last_reset_; }
    // Also writes the registry value.
    void SetLastResetDateTime(const LvDate::DateTime& when);

    // Answers: host is the name found, "-" when there is none.
    void OnReverseLookupFound(LookupFoundHandler handler) {
        found_handlers_.push_back(std::move(handler));
    }
    void RaiseReverseLookupFound(const std::string& address, const std::string& host) const {
        for (const auto& handler : found_handlers_) handler(address, host);
    }
    // Lookups without an answer: "-" for this run only.
    void OnReverseLookupAbandoned(LookupAbandonedHandler handler) {
        abandoned_handlers_.push_back(std::move(handler));
    }
    void RaiseReverseLookupAbandoned(const std::string& address) const {
        for (const auto& handler : abandoned_handlers_) handler(address);
    }
    // The progress text of the cache load ("" when it ends).
    void OnStatusText(StatusTextHandler handler) { status_handler_ = std::move(handler); }

private:
    struct LookupSlot {
        bool Busy = false;
        std::uint16_t LookupId = 0;
        std::string IpAddress;
        std::string Alias;
        std::string HostName;
        bool IsNameQuery = false;
        bool Confirming = false;  // the forward lookup of HostName is running
        bool Confirmed = false;   // an A record of HostName holds IpAddress
    };
    enum class Ending { Found, NoName, Abandoned };

    void LoadCache(IEngine& engine);
    // Init_Lookups once the pass's engine is set.
    void StartLookups();
    void SetStatusText(const std::string& text) const;
    [[nodiscard]] bool EnsureQueries();
    [[nodiscard]] int AcquireSlot();
    void ReleaseSlot(int slot);
    [[nodiscard]] int SlotOfId(std::uint16_t id) const;
    void Finish(int slot, Ending ending);
    void OnRecord(std::uint16_t id, int type, const std::string& data);
    void OnFinished(std::uint16_t id, DnsQueries::Outcome outcome);

    std::shared_ptr<EventLoop> loop_;
    std::unique_ptr<DnsQueries> queries_;
    std::chrono::milliseconds lookup_timeout_ = kDefaultLookupTimeout;
    DnsSettings settings_;
    bool server_chosen_ = false;
    std::string name_server_;
    bool cache_loaded_ = false;
    // The engine of the pass of lookups running; nullptr for the program's (LookupsEngine).
    IEngine* lookups_engine_ = nullptr;

    std::int16_t pending_lookups_ = 0;
    int peak_lookups_ = 0;
    std::int32_t max_lookups_ = kMaxSlots;
    int next_slot_ = 0;
    std::array<LookupSlot, kMaxSlots + 1> slots_{};  // 1-based
    std::vector<std::int16_t> slot_of_lookup_id_ = std::vector<std::int16_t>(32768, 0);

    LvDate::DateTime last_reset_{};
    std::vector<LookupFoundHandler> found_handlers_;
    std::vector<LookupAbandonedHandler> abandoned_handlers_;
    StatusTextHandler status_handler_;
};
