// The reverse-DNS pre-pass of a run against dnsmasq on 127.0.0.1 and the real engine's DNS
// cache: only addresses the cache does not know are looked up, each once; the cache is saved; the
// scanned file gets its new scan date and LogSets.xml is saved; a file that cannot be read keeps
// its old date, so the next run reads it again. A run without lookups never checks the DNS server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyser/common/win_api.h"
#include "analyser/logs/cls_dns_mgr.h"
#include "analyser/run/cls_runner.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/logs/dnsmasq_server.h"
#include "tests/analyser/run/ui/run_world.h"
#include "tests/support/machine_needs.h"

namespace {

using logs_test::DnsmasqServer;
using run_test::FakeMainWindow;
using run_test::FakeProgress;
using run_test::RunWorld;
namespace fs = std::filesystem;

std::string Line(const std::string& address, int second) {
    return address + " - - [01/Mar/2024:10:00:" + (second < 10 ? "0" : "") +
           std::to_string(second) + " +0000] \"GET / HTTP/1.1\" 200 100 \"-\" \"Test\"\n";
}

int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(RunDns, OnlyUnknownAddressesAreLookedUpAndTheScanIsRecorded) {
    LV_NEEDS(DnsmasqServer::Available(), "dnsmasq is not installed (scripts/packages/)");
    RunWorld world(false);
    ASSERT_TRUE(world.Bound());
    DnsmasqServer server(world.Site().dir().path(), "run",
                         {"local=/2.0.192.in-addr.arpa/", "local=/example.test/",
                          "host-record=good.example.test,192.0.2.10"});
    ASSERT_TRUE(server.Running()) << "dnsmasq did not start";
    ClsSettings& settings = *Globals::Settings();
    settings.SetDnsManual(true);
    settings.SetDnsManualHost(server.Address());

    // 192.0.2.10 has a name, 192.0.2.20 has none, 192.0.2.30 is in the cache already.
    const std::string text = Line("192.0.2.10", 1) + Line("192.0.2.20", 2) + Line("192.0.2.10", 3) +
                             Line("192.0.2.30", 4) + Line("192.0.2.20", 5);
    const std::int64_t first = 1709287201;
    const std::int64_t last = 1709287205;
    ClsLocalFso& scanned = world.Site().AddLog("dns.log", text, first, last);
    ClsLocalFso& unreadable = world.Site().AddLog("gone.log", "x\n", first, last);
    fs::remove(world.Site().LogFolder() + "/gone.log");
    const LvDate::DateTime old_scan = LvDate::AtMidnight(LvDate::MakeDate(2001, 1, 1));
    unreadable.DnsLastScanDateTime = old_scan;
    world.Site().SaveLogSets();

    IEngine& engine = Engine::Current();
    ASSERT_EQ(engine.Lv2_InitRun(), 1);
    ClsDnsMgr& dns = *Globals::Singletons()->DnsMgr();
    dns.Init(DnsSettings{.CacheFile = settings.Path_DnsCacheFile(),
                         .MaxLookups = 4,
                         .Manual = true,
                         .ManualHost = server.Address()});
    (void)engine.Dns2_AddToCache("192.0.2.30", "cached.example.test", 1, kDnsEntrySaved);

    ui_test::Boxes boxes(MsgAnswer::Ok);
    FakeProgress progress;
    FakeMainWindow main;
    ClsRunner runner(progress, main);
    runner.LogSets = &world.Site().Site()->LogSets();
    runner.RunSettings = RunWorld::FixtureRun();
    runner.RunSettings->RunOptions().DoDnsLookups = true;
    const LvDate::DateTime started = LvDate::Now();
    runner.DoDns(RunLogs::Choose(*runner.LogSets, first - 10, last + 10));
    (void)engine.Lv2_UnInitRun();

    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    const std::string queries = server.QueryLog();
    EXPECT_EQ(Occurrences(queries, "query[PTR] 10.2.0.192.in-addr.arpa"), 1) << queries;
    EXPECT_EQ(Occurrences(queries, "query[PTR] 20.2.0.192.in-addr.arpa"), 1) << queries;
    EXPECT_EQ(Occurrences(queries, "30.2.0.192.in-addr.arpa"), 0) << queries;
    const auto cache = platform::read_file(settings.Path_DnsCacheFile());
    ASSERT_TRUE(cache.has_value());
    EXPECT_NE(cache->find("good.example.test"), std::string::npos) << *cache;
    EXPECT_GE(scanned.DnsLastScanDateTime, started - std::chrono::seconds(1));
    EXPECT_EQ(unreadable.DnsLastScanDateTime, old_scan);
    const auto log_sets = platform::read_file(world.Site().Site()->LogSets().Path_SettingsFile());
    ASSERT_TRUE(log_sets.has_value());
    EXPECT_NE(log_sets->find(LvDate::FormatIsoDate(LvDate::DateOf(scanned.DnsLastScanDateTime))),
              std::string::npos);
    EXPECT_TRUE(progress.Saw("max 3 101"));
    EXPECT_TRUE(progress.Saw("done 3"));
    EXPECT_TRUE(progress.Saw("status Waiting for DNS lookups to finish (35 seconds / 0 lookups "
                             "pending)") ||
                progress.Saw("status Waiting for DNS lookups to finish (35 seconds / 1 lookup "
                             "pending)") ||
                progress.Saw("status Waiting for DNS lookups to finish (35 seconds / 2 lookups "
                             "pending)"));
}

// A DNS server that is no IP address (stored before Options checked it) means nothing to a run
// without lookups: the run is made through the progress window without a single box.
TEST(RunDns, ARunWithoutLookupsNeverChecksTheDnsServer) {
    RunWorld world(false);
    ASSERT_TRUE(world.Bound());
    ClsSettings& settings = *Globals::Settings();
    settings.SetDnsManual(true);
    settings.SetDnsManualHost("not-an-ip");
    const std::int64_t first = 1709287201;
    (void)world.Site().AddLog("one.log", Line("192.0.2.10", 1) + Line("192.0.2.20", 2), first,
                              first + 1);
    world.Site().SaveLogSets();

    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    auto run = RunHarness::EveryReport(LvDate::MakeDate(2024, 3, 1), LvDate::MakeDate(2024, 3, 1));
    run->RunOptions().DoDnsLookups = false;
    const auto runner = harness.Run(run);
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    EXPECT_EQ(Globals::Singletons()->DnsMgr()->NameServer(), "");
}

}  // namespace
