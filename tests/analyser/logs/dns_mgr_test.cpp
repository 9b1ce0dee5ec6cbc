// The reverse-DNS manager against dnsmasq on 127.0.0.1: names confirmed by their forward lookup,
// classless delegations followed through a CNAME, the slot limit, a server that never answers,
// and the cache file, the rescan rule and the name-server choice.
#include "analyser/common/services.h"
#include "analyser/logs/cls_dns_mgr.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/logs/dns_cache_file.h"
#include "analyser/logs/qt/qt_event_loop.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/logs/dnsmasq_server.h"
#include "tests/analyser/logs/logs_test_support.h"
#include "tests/support/machine_needs.h"

namespace {

using logs_test::DnsmasqServer;
using logs_test::LogsHome;
namespace fs = std::filesystem;

// Most of these tests drive ClsDnsMgr directly and compare what it reports with known records. The
// lookup tests start their server first, build a Manager on its address, queue addresses and then
// block in WaitForPendingLookups. While that wait runs the event loop, the callbacks fill found
// and abandoned and hand each result to the shared engine, from which SaveCache later gets its
// entries. The settings and cache tests put a small engine of their own in Services instead, so
// that they can set or record what the manager asks of it. All tests that need an event loop share
// the one application object made here.
QCoreApplication& App() {
    // QCoreApplication keeps a reference to argc and the argv pointers, so they are static and
    // live as long as it does.
    static int argc = 1;
    static char name[] = "logs_tests";
    static char* argv[] = {name, nullptr};
    // Released on purpose: a process may hold only one QCoreApplication, so the first call makes
    // it, later calls reuse it and no static destructor takes it down at exit.
    static QCoreApplication* app = std::make_unique<QCoreApplication>(argc, argv).release();
    return *app;
}

// The program's zone 192.0.2.0/24 on one dnsmasq; the classless delegation 0-25 (RFC 2317) on a
// second one, so the first answers the CNAME alone and the follow-up is needed.
struct DnsServers {
    explicit DnsServers(const fs::path& folder)
        : delegated(folder, "delegated",
                    {"ptr-record=15.0-25.2.0.192.in-addr.arpa,deleg.example.test"}),
          main(folder, "main",
               {"local=/2.0.192.in-addr.arpa/", "local=/example.test/",
                "host-record=good.example.test,192.0.2.10",
                "ptr-record=11.2.0.192.in-addr.arpa,liar.example.test",
                "address=/liar.example.test/192.0.2.99",
                "cname=15.2.0.192.in-addr.arpa,15.0-25.2.0.192.in-addr.arpa",
                "server=/0-25.2.0.192.in-addr.arpa/127.0.0.1#" + std::to_string(delegated.port()),
                "address=/deleg.example.test/192.0.2.15",
                "ptr-record=16.2.0.192.in-addr.arpa,bad_name.example.test",
                "address=/bad_name.example.test/192.0.2.16"}) {}
    // Must stay declared before main: members are built in this order, and the configuration of
    // main contains the port of delegated.
    DnsmasqServer delegated;
    DnsmasqServer main;
};

// A manager on a Qt event loop whose answers are recorded and go to the engine's cache as the
// program's singletons put them there.
struct Manager {
    // The order matters: the application must exist before the Qt loop is used, and the callbacks
    // are in place before any lookup can start. Init alone does not choose a name server, so
    // Init_Lookups has to follow it.
    explicit Manager(const std::string& server, int max_lookups, const fs::path& cache_file) {
        App();
        mgr.SetEventLoop(std::make_shared<QtEventLoop>());
        // The callbacks hold this, so a Manager has to stay where it was built; a copy would still
        // report into the first one.
        mgr.OnReverseLookupFound([this](const std::string& address, const std::string& host) {
            // Answers are appended, not assigned, so a second report for the same address shows up
            // as a longer vector.
            found[address].push_back(host);
            (void)Engine::Current().Dns2_RemovePendingLookup(address);
            (void)Engine::Current().Dns2_AddToCache(address, host, 1, kDnsEntrySaved);
        });
        // A lookup given up without an answer is cached as "-" with the flag for this run only,
        // which keeps it out of the saved file. A "-" that comes through the callback above is an
        // answer and is saved.
        mgr.OnReverseLookupAbandoned([this](const std::string& address) {
            abandoned.push_back(address);
            (void)Engine::Current().Dns2_RemovePendingLookup(address);
            (void)Engine::Current().Dns2_AddToCache(address, "-", 1, kDnsEntryThisRunOnly);
        });
        mgr.Init(DnsSettings{.CacheFile = cache_file.string(),
                             .MaxLookups = max_lookups,
                             .Manual = true,
                             .ManualHost = server});
        mgr.Init_Lookups();
    }
    ClsDnsMgr mgr;
    std::map<std::string, std::vector<std::string>> found;
    std::vector<std::string> abandoned;
};

// An engine whose system has one name server (none for "").
struct SystemNameServer : IEngine {
    // Servers are counted from 1, and an empty string means there is none with that number.
    std::string Dns2_GetDnsServerAddr(std::int32_t n) override { return n == 1 ? address : ""; }
    std::string address;
};

// An engine that writes down the cache path and the entries it is given.
struct CacheLoading : IEngine {
    std::int32_t Dns2_SetCacheFullPath(std::string_view path) override {
        path_given = path;
        return 1;
    }
    std::int32_t Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                 EngineTime expiry, std::int32_t flag) override {
        added.push_back(std::string(address) + " " + std::string(host_name) + " " +
                        std::to_string(expiry) + " " + std::to_string(flag));
        return 1;
    }
    std::string path_given;
    std::vector<std::string> added;
};

// A macro, since ASSERT_TRUE returns only from the function it stands in; inside a helper function
// the test would run on without servers. It comes after the servers are built, which is harmless
// without dnsmasq: a failed start leaves no process to stop.
#define REQUIRE_DNSMASQ(servers)                                                         \
    LV_NEEDS(DnsmasqServer::Available(), "dnsmasq is not installed (scripts/packages/)"); \
    ASSERT_TRUE((servers).main.Running() && (servers).delegated.Running())               \
        << "dnsmasq did not start"

TEST(ClsDnsMgr, NamesAreConfirmedAndDelegationsFollowed) {
    LogsHome home;
    DnsServers servers(home.root());
    REQUIRE_DNSMASQ(servers);
    Manager m(servers.main.Address(), 128, home.root() / "DnsCache.CSV");
    EXPECT_EQ(m.mgr.NameServer(), servers.main.Address());
    for (const char* address :
         {"192.0.2.10", "192.0.2.11", "192.0.2.13", "192.0.2.15", "192.0.2.16"})
        EXPECT_TRUE(m.mgr.QueueReverseLookup(address, "")) << address;
    // The result is the number of lookups still open, so 0 means that each one was answered before
    // the timeout.
    EXPECT_EQ(m.mgr.WaitForPendingLookups(), 0);
    // Comparing the whole map also proves that each address was reported exactly once and that no
    // other address was.
    EXPECT_EQ(m.found, (std::map<std::string, std::vector<std::string>>{
                           {"192.0.2.10", {"good.example.test"}},
                           {"192.0.2.11", {"-"}},  // its name does not lead back to it
                           {"192.0.2.13", {"-"}},  // no PTR record
                           {"192.0.2.15", {"deleg.example.test"}},
                           {"192.0.2.16", {"-"}},  // not a valid host name
                       }));
    EXPECT_TRUE(m.abandoned.empty());
    const std::string log = servers.main.QueryLog();
    EXPECT_EQ(log.find("query[ANY]"), std::string::npos) << log;
    // The query for the alias target appears in the log of main, so the manager sent the second
    // question itself after getting only the CNAME.
    EXPECT_NE(log.find("query[PTR] 15.0-25.2.0.192.in-addr.arpa"), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Keeps only questions about reverse names. The log also has forwarded and reply lines,
        // and the forward lookups that confirm a name, which are rightly not PTR queries.
        if (line.find(" query[") == std::string::npos ||
            line.find(".in-addr.arpa") == std::string::npos)
            continue;
        EXPECT_NE(line.find("query[PTR]"), std::string::npos) << line;
    }

    ASSERT_TRUE(m.mgr.SaveCache());
    const std::string cache = platform::read_file((home.root() / "DnsCache.CSV").string()).value();
    EXPECT_NE(cache.find("192.0.2.10,"), std::string::npos);
    // The host name is the last field and the line ends with CR LF, so this match also rules out
    // anything after the name.
    EXPECT_NE(cache.find(",good.example.test\r\n"), std::string::npos);
    // "No such record" is an answer too, so it is kept in the file and need not be asked again in
    // the next run.
    EXPECT_NE(cache.find("192.0.2.13,"), std::string::npos);
}

TEST(ClsDnsMgr, NoMoreThanMaxLookupsAreOutstanding) {
    LogsHome home;
    DnsServers servers(home.root());
    REQUIRE_DNSMASQ(servers);
    Manager m(servers.main.Address(), 2, home.root() / "DnsCache.CSV");
    std::vector<std::string> addresses = {"192.0.2.10", "192.0.2.15"};
    // 100 to 117 makes 18 addresses without a record, 20 with the two above: ten times the slots.
    for (int i = 100; i < 118; ++i) addresses.push_back("192.0.2." + std::to_string(i));
    // MaxLookups limits what is in progress, not what can be queued, so all 20 are accepted.
    for (const std::string& address : addresses)
        EXPECT_TRUE(m.mgr.QueueReverseLookup(address, "")) << address;
    EXPECT_EQ(m.mgr.WaitForPendingLookups(), 0);
    // Checked before found is indexed below, because operator[] would add a missing address and
    // hide the gap.
    EXPECT_EQ(m.found.size(), addresses.size());
    for (const auto& [address, hosts] : m.found) EXPECT_EQ(hosts.size(), 1u) << address;
    EXPECT_EQ(m.found["192.0.2.15"], std::vector<std::string>{"deleg.example.test"});
    // Exactly 2, not just at most 2: the limit held, and both slots were really used at once.
    EXPECT_EQ(m.mgr.PeakLookups(), 2);
    // The follow-up and the confirming forward query of a lookup take no extra place: two lookups
    // never had more than two queries open.
    EXPECT_EQ(m.mgr.PeakQueries(), 2);
}

// A delegated address needs three queries in turn: the PTR, the PTR of the alias target and the
// forward lookup. If a follow-up had to wait for a second slot while its lookup held the only one,
// this test would never get its answers.
TEST(ClsDnsMgr, OneSlotIsEnoughForADelegation) {
    LogsHome home;
    DnsServers servers(home.root());
    REQUIRE_DNSMASQ(servers);
    Manager m(servers.main.Address(), 1, home.root() / "DnsCache.CSV");
    EXPECT_TRUE(m.mgr.QueueReverseLookup("192.0.2.15", ""));
    EXPECT_TRUE(m.mgr.QueueReverseLookup("192.0.2.10", ""));
    EXPECT_EQ(m.mgr.WaitForPendingLookups(), 0);
    EXPECT_EQ(m.found["192.0.2.15"], std::vector<std::string>{"deleg.example.test"});
    EXPECT_EQ(m.found["192.0.2.10"], std::vector<std::string>{"good.example.test"});
    EXPECT_EQ(m.mgr.PeakQueries(), 1);
}

TEST(ClsDnsMgr, AServerThatNeverAnswersGivesDashForThisRunOnly) {
    LogsHome home;
    // The socket stays bound and is never read, so queries vanish. On a closed port the system
    // would report the port as unreachable, and the lookup could end before its timeout.
    logs_test::LoopbackUdpPort silent(true);
    const fs::path cache_file = home.root() / "DnsCache.CSV";
    Manager m("127.0.0.1:" + std::to_string(silent.port()), 128, cache_file);
    m.mgr.SetLookupTimeout(std::chrono::milliseconds(1500));
    (void)Engine::Current().Dns2_AddToCache("198.51.100.1", "kept.example.test", 1, kDnsEntrySaved);
    const std::vector<std::string> addresses = {"192.0.2.200", "192.0.2.201", "192.0.2.202"};
    for (const std::string& address : addresses) EXPECT_TRUE(m.mgr.QueueReverseLookup(address, ""));
    EXPECT_EQ(m.mgr.PendingLookups(), 3);

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> seconds_shown;
    // The lookups are still counted as pending when the time is up, so the wait returns 3; it does
    // not abandon them itself.
    EXPECT_EQ(m.mgr.WaitForPendingLookups([&](int seconds_left, int pending) {
        EXPECT_EQ(pending, 3);
        // The callback may come several times within a second, so only changes are written down.
        if (seconds_shown.empty() || seconds_shown.back() != seconds_left)
            seconds_shown.push_back(seconds_left);
        return true;
    }),
              3);
    const auto waited = std::chrono::steady_clock::now() - start;
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // The lower bound leaves 100 ms for timer tolerance below the 1500 ms timeout, the upper one
    // leaves room for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    // The time left is rounded up: 1500 ms shows as 2, anything from 1000 ms down as 1, and 0 is
    // not shown.
    EXPECT_EQ(seconds_shown, (std::vector<int>{2, 1}));
    // The wait blocks in the event loop: it costs almost no processor time.
    const auto cpu_ms = [](const rusage& r) {
        // User and system time together in milliseconds; 0 s and 250000 microseconds give 250.
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 +
               (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
    };
    // A loop that polled without sleeping would use about 1500 ms here, three times the limit.
    EXPECT_LT(cpu_ms(after) - cpu_ms(before), 500);

    // Cancelling is what empties the list and reports each address as abandoned, in the order of
    // queueing.
    m.mgr.CancelPendingLookups();
    EXPECT_EQ(m.mgr.PendingLookups(), 0);
    EXPECT_EQ(m.abandoned, addresses);
    EXPECT_TRUE(m.found.empty());
    ASSERT_TRUE(m.mgr.SaveCache());
    const std::string cache = platform::read_file(cache_file.string()).value();
    // This entry proves that the file was written from the cache, so the missing addresses below
    // mean something.
    EXPECT_NE(cache.find("198.51.100.1,"), std::string::npos);
    for (const std::string& address : addresses) EXPECT_EQ(cache.find(address), std::string::npos);
}

TEST(ClsDnsMgr, QueueingNeedsAnAddressAServerAndALoop) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ClsDnsMgr without_loop;
    without_loop.Init(
        {.CacheFile = {}, .MaxLookups = 4, .Manual = true, .ManualHost = "127.0.0.1"});
    EXPECT_FALSE(without_loop.QueueReverseLookup("192.0.2.1", ""));
    EXPECT_EQ(without_loop.PendingLookups(), 0);

    App();
    ClsDnsMgr mgr;
    mgr.SetEventLoop(std::make_shared<QtEventLoop>());
    EXPECT_TRUE(mgr.AutoConfigNameServer(true, "127.0.0.1:53"));
    // Empty, a host name, three numbers and an IPv6 address: each is refused by the return value
    // alone, with no message box and nothing left pending.
    for (const char* address : {"", "host.example", "192.0.2", "::1"})
        EXPECT_FALSE(mgr.QueueReverseLookup(address, "")) << address;
    EXPECT_EQ(mgr.PendingLookups(), 0);
    EXPECT_TRUE(boxes.shown.empty());

    // The system's first server when the manual one is off or empty; none: the user is told.
    auto system = std::make_shared<SystemNameServer>();
    Services::Replace(&Services::engine, system);
    // A reference into the engine now in use, so assigning to it changes what the manager is told
    // at its next question.
    std::string& system_server = system->address;
    system_server = "127.0.0.53";
    // A manual host of blanks counts as empty, so the system's server is taken.
    EXPECT_TRUE(mgr.AutoConfigNameServer(true, "  "));
    EXPECT_EQ(mgr.NameServer(), "127.0.0.53");
    EXPECT_TRUE(mgr.AutoConfigNameServer(false, "10.9.9.9"));
    EXPECT_EQ(mgr.NameServer(), "127.0.0.53");
    system_server.clear();
    EXPECT_FALSE(mgr.AutoConfigNameServer(false, ""));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt,
              "No DNS lookup server could be found, so reverse DNS lookups will not work.");
    // Text that is not an IP address is refused with a message that quotes it; it is not resolved
    // as a name.
    EXPECT_FALSE(mgr.AutoConfigNameServer(true, "ns.example.com"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].prompt.find("\"ns.example.com\""), std::string::npos);
    // After the failed choice there is no server, so even a valid address is refused.
    EXPECT_FALSE(mgr.QueueReverseLookup("192.0.2.1", ""));
}

// Loading the cache never looks at the name server; the start of the lookups does, once per
// change of the settings.
TEST(ClsDnsMgr, TheServerIsCheckedWhenLookupsStartNotWhenTheCacheLoads) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    App();
    ClsDnsMgr mgr;
    mgr.SetEventLoop(std::make_shared<QtEventLoop>());
    const std::string cache = (home.root() / "DnsCache.CSV").string();
    const DnsSettings bad{
        .CacheFile = cache, .MaxLookups = 4, .Manual = true, .ManualHost = "not-an-ip"};
    // Loading twice with a bad host shows no message and leaves the server empty, since nothing
    // has asked for lookups yet.
    mgr.Init(bad);
    mgr.Init(bad);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(mgr.NameServer(), "");
    mgr.Init_Lookups();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].prompt.find("\"not-an-ip\" is not an IP address"), std::string::npos);
    mgr.Init(bad);
    mgr.Init_Lookups();
    EXPECT_EQ(boxes.shown.size(), 1u) << "told once for the same settings";

    // The changed host makes the check due again, but the server stays empty until Init_Lookups
    // runs.
    mgr.Init({.CacheFile = cache, .MaxLookups = 4, .Manual = true, .ManualHost = "127.0.0.1"});
    EXPECT_EQ(mgr.NameServer(), "");
    mgr.Init_Lookups();
    EXPECT_EQ(mgr.NameServer(), "127.0.0.1");
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(ClsDnsMgr, CacheFileLinesThatDoNotFitAreSkipped) {
    LogsHome home;
    const fs::path file = home.root() / "DnsCache.CSV";
    // The stream is a temporary, so the file is closed before Init reads it. The lines have, in
    // turn, too few fields, too many, an expiry that is no number, "-" as host, a host with
    // forbidden characters and a bad address; the last has blanks around it and ends with LF
    // alone.
    std::ofstream(file, std::ios::binary)
        << "; DnsCache file\r\n; IP,ExpiresDateTime_t,Hostname\r\n"
        << "10.0.0.1,2000000000,one.example.com\r\n"
        << "\r\n   \r\n"
        << "10.0.0.2,2000000000\r\n"
        << "10.0.0.3,2000000000,a,b\r\n"
        << "10.0.0.4,soon,four.example.com\r\n"
        << "10.0.0.5,2000000000,-\r\n"
        << "10.0.0.6,2000000000,evil\"<name>\r\n"
        << "not-an-address,2000000000,x.example.com\r\n"
        << "  10.0.0.7,4102444800,seven.example.com  \n";
    auto cache = std::make_shared<CacheLoading>();
    Services::Replace(&Services::engine, cache);
    std::vector<std::string>& added = cache->added;
    const std::string& path_given = cache->path_given;
    std::vector<std::string> status;
    ClsDnsMgr mgr;
    mgr.OnStatusText([&](const std::string& text) { status.push_back(text); });
    mgr.Init({.CacheFile = file.string(), .MaxLookups = 9, .Manual = false, .ManualHost = {}});
    EXPECT_EQ(path_given, file.string());
    // "-" is accepted although it is no valid host name, because it stands for an address without
    // a name.
    EXPECT_EQ(added, (std::vector<std::string>{"10.0.0.1 one.example.com 2000000000 0",
                                               "10.0.0.5 - 2000000000 0",
                                               "10.0.0.7 seven.example.com 4102444800 0"}));
    // The number of progress texts in between is left open; the check also guards the index size()
    // - 2 below.
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status.front(), "Loading DNS cache");
    EXPECT_EQ(status[status.size() - 2], "Loading DNS cache (100%)");
    EXPECT_EQ(status.back(), "");
    // Loaded once per program run, again after the cache was cleared.
    added.clear();
    mgr.Init({.CacheFile = file.string(), .MaxLookups = 9, .Manual = false, .ManualHost = {}});
    EXPECT_TRUE(added.empty());
    // Clearing forgets that the file was loaded but leaves the file in place, so the same three
    // entries come again.
    mgr.ClearCache();
    mgr.Init({.CacheFile = file.string(), .MaxLookups = 9, .Manual = false, .ManualHost = {}});
    EXPECT_EQ(added.size(), 3u);
}

TEST(ClsDnsMgr, RescanRuleAndLastReset) {
    LogsHome home;
    ClsDnsMgr mgr;
    const LvDate::DateTime now = LvDate::Now();
    mgr.SetLastResetDateTime(now - std::chrono::days(30));
    // Scanned 10 days ago, which is within 60 days and after the reset 30 days ago: no new scan.
    EXPECT_FALSE(mgr.ShouldScan(now - std::chrono::days(10), 60));
    EXPECT_TRUE(mgr.ShouldScan(now - std::chrono::days(61), 60));
    // An empty date means never scanned.
    EXPECT_TRUE(mgr.ShouldScan(LvDate::DateTime{}, 60));
    EXPECT_TRUE(mgr.ShouldScan(now - std::chrono::days(30), 60));  // reset at the scan itself
    // The scan of 10 days ago is still young enough, but the reset 5 days ago came after it, so it
    // no longer counts.
    mgr.SetLastResetDateTime(now - std::chrono::days(5));
    EXPECT_TRUE(mgr.ShouldScan(now - std::chrono::days(10), 60));

    const std::string stored = RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                                                  ClsDnsMgr::kLastResetValue);
    EXPECT_EQ(stored, LvDate::FormatIsoDateTime(now - std::chrono::days(5)));
    // A new manager has no state of its own, so the date must come from the stored value.
    EXPECT_EQ(ClsDnsMgr().LastResetDateTime(), now - std::chrono::days(5));
    // The stored text may also be in US form with AM/PM; 2:05:09 PM has to be read as 14:05:09.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, ClsDnsMgr::kLastResetValue,
                       "2/15/2007 2:05:09 PM");
    EXPECT_EQ(ClsDnsMgr().LastResetDateTime(), *LvDate::ParseDateText("2007-02-15T14:05:09"));
}

TEST(DnsCacheFile, HostNames) {
    // A single label, a closing dot and a label of digits are all allowed.
    for (const char* good : {"a.example.com", "a-b.c", "x", "host.example.com.", "123.example"})
        EXPECT_TRUE(DnsCacheFile::IsValidHostName(good)) << good;
    // The limits are 63 characters for a label and 253 for the name, so 64 and 254 are just too
    // long. A comma or line break would also split the entry in the cache file.
    for (const std::string& bad :
         {std::string(""), std::string("a..b"), std::string("-a.b"), std::string("a-.b"),
          std::string("a_b.c"), std::string("a,b"), std::string("a\r\nb"), std::string("a b"),
          std::string(64, 'x') + ".com", std::string(254, 'a')})
        EXPECT_FALSE(DnsCacheFile::IsValidHostName(bad)) << bad;
}

}  // namespace
