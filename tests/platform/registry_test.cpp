/*
 * Exercises a registry kept in files: typed values are written under a hive, a key path and a
 * name, then read back, listed and deleted. The fixture points both hives at a temporary folder
 * through environment variables, and forked children inherit these, so several processes share one
 * store. The later tests rest on that: they check that writes from other processes are seen, that
 * concurrent writers do not overwrite each other, that a writer dying midway leaves the old
 * values, and that a damaged file is reported and left alone.
 */
#include "platform/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/atomic_file.h"
#include "platform/report.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegType;
using platform::Registry;
using platform::RegValue;
using platform_test::ScopedEnv;
using platform_test::TempDir;

// Three levels, separated by single backslashes once the C++ escapes are resolved.
constexpr std::string_view kKey = "Software\\Brindle Software\\Logvane 2006";

class RegistryTest : public ::testing::Test {
protected:
    // Declared first because the two variables below are built from its path. Destruction runs the
    // other way, so the environment is restored before the folder is removed.
    TempDir dir_;
    ScopedEnv user_{"XDG_CONFIG_HOME", (dir_.path() / "user").string()};
    ScopedEnv machine_{"LV_MACHINE_CONFIG_DIR", (dir_.path() / "machine").string()};
};

TEST_F(RegistryTest, TypedValuesRoundTrip) {
    // The strings hold line breaks, tabs and backslashes, which a line-based file with
    // tab-separated fields has to escape. The binary value is given its length of 4 because
    // construction from a plain literal would stop at the NUL in front.
    const RegValue values[] = {
        RegValue::string("C:/Logs"),
        RegValue::string(""),
        RegValue::string("line\nbreak\ttab \\ \xC3\xA9"),
        RegValue::dword(0),
        RegValue::dword(0xDEADBEEF),
        RegValue::binary(std::string("\0\x01\xFF\n", 4)),
    };
    int n = 0;
    for (const RegValue& value : values) {
        const std::string name = "v" + std::to_string(n++);
        ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, name, value));
        EXPECT_EQ(Registry::read(Hive::CurrentUser, kKey, name), value) << name;
    }
    // v4 is the fifth entry of the table. Its top bit is set, so the number must come back
    // unsigned.
    EXPECT_EQ(Registry::read(Hive::CurrentUser, kKey, "v4")->as_dword(), 0xDEADBEEFu);
}

TEST_F(RegistryTest, WrongTypeReadsAsNothing) {
    // Reading succeeds whatever the type; it is the conversion to another type that yields
    // nothing. The text "5" is not turned into the number 5.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "Number", RegValue::dword(5)));
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "Text", RegValue::string("5")));
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, kKey, "Number")->as_string().has_value());
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, kKey, "Text")->as_dword().has_value());
    // A DWORD must be exactly four bytes.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "Short", RegValue{RegType::Dword, "ab"}));
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, kKey, "Short")->as_dword().has_value());
}

TEST_F(RegistryTest, HivesAreSeparateAndMissingKeysReadAsNothing) {
    ASSERT_TRUE(Registry::write(Hive::LocalMachine, "Software\\Kestrum\\Tarvex\\Init", "MainExe",
                                RegValue::string("/usr/bin/tarvex")));
    EXPECT_EQ(Registry::read(Hive::LocalMachine, "Software\\Kestrum\\Tarvex\\Init", "MainExe"),
              RegValue::string("/usr/bin/tarvex"));
    // The same key and name exist in the other hive only, and a read does not fall back to it.
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, "Software\\Kestrum\\Tarvex\\Init", "MainExe"));
    EXPECT_FALSE(Registry::key_exists(Hive::CurrentUser, "Software\\Nobody"));
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, "Software\\Nobody", "x"));
}

TEST_F(RegistryTest, NamesMatchCaseInsensitivelyAndKeepTheirSpelling) {
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "LastWebsite", RegValue::string("a")));
    // Addresses the same value in another spelling. Had this made a second entry, the lists below
    // would hold two names instead of one; the value changes while the first spelling stays.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, "SOFTWARE\\brindle software\\LOGVANE 2006",
                                "lastwebsite", RegValue::string("b")));
    EXPECT_EQ(Registry::read(Hive::CurrentUser, kKey, "LASTWEBSITE"), RegValue::string("b"));
    EXPECT_EQ(Registry::value_names(Hive::CurrentUser, kKey),
              (std::vector<std::string>{"LastWebsite"}));
    EXPECT_EQ(Registry::subkeys(Hive::CurrentUser, "Software"),
              (std::vector<std::string>{"Brindle Software"}));
}

TEST_F(RegistryTest, KeyNamesCannotLeaveTheStore) {
    // These keys are accepted, not refused, and must read back under the same name.
    for (std::string_view key : {"..\\..\\escape", "a\\..\\..\\b", "a/../../b", ".hidden"}) {
        ASSERT_TRUE(Registry::write(Hive::CurrentUser, key, "v", RegValue::string("x"))) << key;
        EXPECT_EQ(Registry::read(Hive::CurrentUser, key, "v"), RegValue::string("x")) << key;
    }
    // Everything written stays below the hive's root.
    const fs::path root = Registry::root(Hive::CurrentUser);
    // Walks the whole temporary folder, not just the root, so that a file which got out of the
    // root is found. Seen from the root, the path of such a file would begin with "..".
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
        if (entry.is_regular_file()) {
            const auto rel = fs::relative(entry.path(), root);
            EXPECT_FALSE(rel.empty() || *rel.begin() == "..") << entry.path();
        }
    }
    // Each of these has an empty part: the whole key, or the piece before, after or between
    // backslashes. Such keys are refused.
    for (std::string_view bad : {"", "\\", "a\\\\b", "a\\", "\\a"}) {
        EXPECT_FALSE(Registry::write(Hive::CurrentUser, bad, "v", RegValue::string("x"))) << bad;
    }
    // The dots are kept as an ordinary name: the key "a\..\..\b" gave a a subkey that is listed as
    // "..".
    EXPECT_EQ(Registry::subkeys(Hive::CurrentUser, "a"), (std::vector<std::string>{".."}));
}

TEST_F(RegistryTest, DeleteValueAndKey) {
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "a", RegValue::string("1")));
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "b", RegValue::string("2")));
    // Written as "a" and deleted as "A": deletion ignores case as well.
    EXPECT_TRUE(Registry::delete_value(Hive::CurrentUser, kKey, "A"));
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, kKey, "a"));
    EXPECT_TRUE(Registry::read(Hive::CurrentUser, kKey, "b"));
    // Nothing to delete counts as success, even when the key itself does not exist.
    EXPECT_TRUE(Registry::delete_value(Hive::CurrentUser, "Software\\Nobody", "x"));
    // Names the parent of kKey, so the key below it has to go too.
    EXPECT_TRUE(Registry::delete_key(Hive::CurrentUser, "Software\\Brindle Software"));
    EXPECT_FALSE(Registry::key_exists(Hive::CurrentUser, kKey));
}

TEST_F(RegistryTest, AStoreWrittenByOneProcessIsReadByAnother) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child ends with _exit because returning from the test would run the fixture's
        // cleanup and remove the folder the parent still reads. The result travels in the exit
        // status.
        const bool ok = Registry::write(Hive::CurrentUser, kKey, "FromChild", RegValue::dword(42));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure that the child's write is over before the read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Registry::read(Hive::CurrentUser, kKey, "FromChild")->as_dword(), 42u);
}

// All writers change the same key. If one read the values, another wrote, and the first then
// stored its older copy, names would go missing. The names differ by process and number, p0-0 to
// p3-24, so no writer replaces another's value and 4 * 25 = 100 must remain.
TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kValuesEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < kValuesEach; ++i) {
                // A failed write is remembered but does not stop the loop.
                ok &= Registry::write(Hive::CurrentUser, kKey,
                                      "p" + std::to_string(p) + "-" + std::to_string(i),
                                      RegValue::dword(static_cast<std::uint32_t>(i)));
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // Waiting starts after the last fork, so that the children can run side by side.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Registry::value_names(Hive::CurrentUser, kKey).size(),
              static_cast<std::size_t>(kProcesses * kValuesEach));
}

TEST_F(RegistryTest, AnInterruptedWriteLeavesTheOldStoreIntact) {
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "Kept", RegValue::string("old")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so it exists in the child alone and the parent's later write is not
        // affected. It ends the child in the middle of the write.
        platform::testing::set_before_rename_hook([](const fs::path&) { ::_exit(7); });
        (void)Registry::write(Hive::CurrentUser, kKey, "Kept", RegValue::string("new"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 7 proves that the hook was reached; 0 would mean the write ran through and the test
    // showed nothing.
    ASSERT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(Registry::read(Hive::CurrentUser, kKey, "Kept"), RegValue::string("old"));
    // The next write still works (the dead writer's lock went with it).
    EXPECT_TRUE(Registry::write(Hive::CurrentUser, kKey, "Kept", RegValue::string("newer")));
    EXPECT_EQ(Registry::read(Hive::CurrentUser, kKey, "Kept"), RegValue::string("newer"));
}

TEST_F(RegistryTest, AnUnreadableKeyFileIsReportedAndNeverWrittenOver) {
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kKey, "a", RegValue::string("1")));
    // Each part of the key is a folder, and the values of a key are in the file .values inside it.
    const fs::path file = Registry::root(Hive::CurrentUser) / "Software" / "Brindle Software" /
                          "Logvane 2006" / ".values";
    const std::string damaged = "# logvane registry 1\na\t1\t1\ngarbage without tabs\n";
    ASSERT_TRUE(platform::write_file_atomic(file, damaged));

    std::vector<std::string> reports;
    platform::set_report_hook(
        [](platform::ReportKind, std::string_view, std::string_view text, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
        },
        &reports);
    // Value a has an intact line of its own, yet one bad line makes the whole file unreadable.
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, kKey, "a"));
    EXPECT_FALSE(Registry::write(Hive::CurrentUser, kKey, "b", RegValue::string("2")));
    // Removed before reports goes out of scope, since the hook holds its address.
    platform::set_report_hook(nullptr, nullptr);

    // Byte for byte the same: the refused write has not dropped the line it could not read.
    EXPECT_EQ(platform::read_file(file), damaged);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.front().find("line 3"), std::string::npos) << reports.front();
}

}  // namespace
