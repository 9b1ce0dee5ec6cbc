/*
 * Checks KT_File and KT_FileFind on real files: names, opening and positions, permissions, the
 * trash, properties and listings. Native paths go through name_of into library strings, and
 * write_bytes and read_bytes reach the disk without the library, so its results are checked from
 * outside. A listing runs as begin, then end and get in turn, where get also moves on to the next
 * entry. The path table, the umask and XDG_DATA_HOME belong to the whole process: tests that fill
 * the table empty it again, and the umask is put back after use.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../../../platform/temp_dir.h"
#include "core/kt_file.h"
#include "core/kt_file_find.h"
#include "log_capture.h"

namespace file_test {

namespace fs = std::filesystem;
using platform_test::ScopedEnv;
using platform_test::TempDir;

KT_String name_of(const std::string& native) {
    return KT_File::from_native(native);
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns an empty string for a missing file too, so a check against expected content also proves
// that the file exists.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths are stored without regard to trailing separators, and the second argument of path decides
// whether the result ends in one.
TEST(KtFile, PathTable) {
    ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_String(u"/var/log/tarvex")));
    EXPECT_EQ(u8(KT_File::path(KT_PATH_LOG, true)), "/var/log/tarvex/");
    EXPECT_EQ(u8(KT_File::path(KT_PATH_LOG, false)), "/var/log/tarvex");
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, KT_String(u"/home/u/data//")));
    EXPECT_EQ(u8(KT_File::path(KT_PATH_USER_DATA, false)), "/home/u/data");
    ASSERT_TRUE(KT_File::set_path(KT_PATH_CIPHERS, KT_String()));
    // No separator is added to an unset path; "/" would turn "not configured" into the root
    // folder.
    EXPECT_TRUE(KT_File::path(KT_PATH_CIPHERS, true).empty()) << "unset stays empty";
    LogCapture log;
    // 13 is outside the table: setting fails and reading gives an empty path instead of reaching
    // past the end.
    EXPECT_FALSE(KT_File::set_path(static_cast<KT_PATH_TYPE>(13), KT_String(u"/x")));
    EXPECT_TRUE(KT_File::path(static_cast<KT_PATH_TYPE>(13), true).empty());
    ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_String()));
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, KT_String()));
}

// File names on Unix are bytes and need not be UTF-8. Each stray byte becomes one unit in the
// range from 0xDC80 to 0xDCFF, which valid UTF-8 cannot produce, so the way back is unambiguous.
TEST(KtFile, NamesThatAreNotUtf8RoundTrip) {
    TempDir dir;
    const std::string raw = dir.str("caf\xE9-\xFF.log");
    write_bytes(raw, "data");
    const KT_String name = name_of(raw);
    // The last four units are ".log", so length minus 5 is the unit before them: 0xDC00 + 0xFF =
    // 0xDCFF.
    EXPECT_EQ(name.data()[name.length() - 5], 0xDCFF) << "the stray byte 0xFF";
    EXPECT_EQ(KT_File::native(name), raw);
    EXPECT_TRUE(KT_File::exists(name));
    KT_FileFind find;
    ASSERT_TRUE(find.begin(name_of(dir.str("*.log"))));
    ASSERT_FALSE(find.end());
    const KT_String listed = find.get().name();
    // The listing must use the same mapping as from_native, or a listed file could not be opened
    // by its name.
    EXPECT_EQ(KT_File::native(listed), "caf\xE9-\xFF.log");
    const KT_String copy_name = name_of(dir.str()) + u"/" + listed + u".copy";
    ASSERT_TRUE(
        KT_File::copy(name_of(dir.str()) + u"/" + listed, copy_name, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(read_bytes(raw + ".copy"), "data");
    EXPECT_TRUE(KT_File::del(name, false));
    EXPECT_FALSE(fs::exists(raw));
    // Valid UTF-8 takes the ordinary path and comes back byte for byte.
    EXPECT_EQ(KT_File::native(name_of("plain \xC3\xA9t\xC3\xA9")), "plain \xC3\xA9t\xC3\xA9");
}

TEST(KtFile, OpenReadWriteAndPositions) {
    TempDir dir;
    KT_File f(name_of(dir.str("a.bin")), KT_String(u"wb"));
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.write("0123456789", 10), 10u);
    std::int64_t at = -1;
    ASSERT_TRUE(f.pos(at));
    EXPECT_EQ(at, 10);
    // Changing the mode of an open file closes and reopens it, so the ten bytes written before
    // have to be on disk for the read that follows.
    ASSERT_TRUE(f.set_mode(KT_String(u"rb")));
    EXPECT_TRUE(f.opened()) << "reopened in the new mode";
    ASSERT_TRUE(f.set_pos(4));
    char buf[4];
    // Reading from offset 4 gives bytes 4 to 7.
    EXPECT_EQ(f.read(buf, 4, KT_TRANS_BINARY), 4u);
    EXPECT_EQ(std::string(buf, 4), "4567");
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.read(buf, 4, KT_TRANS_BINARY), 0u) << "closed: nothing";
    EXPECT_TRUE(f.end());

    LogCapture log;
    KT_File missing(name_of(dir.str("none/x")), KT_String(u"rb"));
    EXPECT_FALSE(missing.open());
    // One failed open gives one log entry with the system's error number. An object without a name
    // fails quietly, since there is no file to report on.
    EXPECT_EQ(log.count_containing("Unable to open file"), 1u);
    EXPECT_EQ(log.count_containing("error: 2"), 1u) << "ENOENT";
    log.clear();
    KT_File unnamed;
    EXPECT_FALSE(unnamed.open());
    EXPECT_EQ(log.count_containing("Unable to open file"), 0u);
}

TEST(KtFile, PrivateFilesAndExclusiveTemporaryFiles) {
    TempDir dir;
    // With a fixed mask of 022 an ordinary new file gets 0666 without 022, that is 0644, whatever
    // the environment of the test run. The mask applies to the whole process.
    const mode_t old_mask = ::umask(022);
    KT_File secret(name_of(dir.str("store.pem")), KT_String(u"wb"));
    // Set before open, because open is what creates the file and gives it its mode.
    secret.set_private(true);
    ASSERT_TRUE(secret.open());
    ASSERT_TRUE(secret.close());
    KT_File plain(name_of(dir.str("plain.txt")), KT_String(u"wb"));
    ASSERT_TRUE(plain.open());
    ASSERT_TRUE(plain.close());
    ::umask(old_mask);
    EXPECT_EQ(fs::status(dir.str("store.pem")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir.str("plain.txt")).permissions() & fs::perms::all, fs::perms(0644));

    KT_File a;
    KT_File b;
    ASSERT_TRUE(a.create_temp(name_of(dir.str()), KT_String(u"job")));
    ASSERT_TRUE(b.create_temp(name_of(dir.str()), KT_String(u"job")));
    // The same folder and prefix twice must give two files; create_temp also leaves the file open,
    // as the write below shows.
    EXPECT_NE(u8(a.name()), u8(b.name()));
    EXPECT_EQ(fs::status(KT_File::native(a.name())).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(a.write("x", 1), 1u);
    // The flag asks for a private folder: it gets 0700, while the ordinary mask would let others
    // in.
    ASSERT_TRUE(KT_File::mkdir(name_of(dir.str("journals")), true));
    EXPECT_EQ(fs::status(dir.str("journals")).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(KtFile, TrashKeepsTheFileAndItsInfo) {
    TempDir dir;
    // Points the trash into the temporary directory, so the test does not fill the trash of the
    // user who runs it.
    ScopedEnv data("XDG_DATA_HOME", dir.str("data"));
    const std::string victim = dir.str("old report.log");
    write_bytes(victim, "keep me");
    ::chmod(victim.c_str(), 0444);
    ASSERT_TRUE(KT_File::del(name_of(victim), true));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_EQ(read_bytes(dir.str("data/Trash/files/old report.log")), "keep me");
    const std::string info = read_bytes(dir.str("data/Trash/info/old report.log.trashinfo"));
    // rfind with position 0 tests for a prefix without searching the rest. The path is stored
    // percent-encoded, so the blank appears as %20.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
    EXPECT_NE(info.find("old%20report.log\nDeletionDate="), std::string::npos);

    write_bytes(victim, "second");
    ASSERT_TRUE(KT_File::del(name_of(victim), true));
    // A name already in the trash gets a number appended, so the first file is not overwritten.
    EXPECT_EQ(read_bytes(dir.str("data/Trash/files/old report.log.1")), "second");

    fs::create_directories(dir.str("tree/sub"));
    write_bytes(dir.str("tree/sub/f"), "f");
    LogCapture log;
    EXPECT_FALSE(KT_File::rmdir(name_of(dir.str("tree")), false)) << "not empty";
    EXPECT_TRUE(fs::exists(dir.str("tree/sub/f")));
    // With the flag the whole tree moves as one entry and keeps its structure, so "not empty" is
    // no obstacle there.
    ASSERT_TRUE(KT_File::rmdir(name_of(dir.str("tree")), true));
    EXPECT_EQ(read_bytes(dir.str("data/Trash/files/tree/sub/f")), "f");
}

TEST(KtFile, PropsTimesAndHelpers) {
    TempDir dir;
    const std::string path = dir.str("t.txt");
    write_bytes(path, "12345");
    // Whole seconds are set and read back, so the comparison below can be exact.
    ASSERT_TRUE(KT_File::set_tm(name_of(path), KT_Time(1000000000)));
    std::int64_t size = 0;
    KT_Time time;
    ASSERT_TRUE(KT_File::props(name_of(path), size, time));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(time.impl(), 1000000000);
    EXPECT_TRUE(KT_File::is_dir(name_of(dir.str())));
    EXPECT_FALSE(KT_File::is_dir(name_of(path)));
    ASSERT_TRUE(KT_File::rename(name_of(path), name_of(dir.str("u.txt"))));
    EXPECT_TRUE(fs::exists(dir.str("u.txt")));
    KTTL::KT_ListVal<KT_String> drives;
    ASSERT_TRUE(KT_File::get_drives(drives));
    ASSERT_EQ(drives.list_count(), 1u);
    EXPECT_EQ(u8(drives.at(0)), "/");
    // Dots are resolved in the text even though the path does not exist: "." vanishes and ".."
    // removes "b".
    EXPECT_EQ(u8(KT_File::path_full(KT_String(u"/a/./b/../c"), false)), "/a/c");
    EXPECT_EQ(u8(KT_File::path_full(KT_String(), true)), "/") << "unresolved: the separator";
    EXPECT_FALSE(KT_File::cwd().empty());

    write_bytes(dir.str("servers.def"), "UNIX Type: L8\nWindows_NT\n");
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, name_of(dir.str())));
    // load_str looks in the user data folder, which is why the table is set first. The line break
    // at the end is dropped, the inner one kept. A missing file gives an empty text.
    EXPECT_EQ(u8(KT_File::load_str(KT_String(u"servers.def"))), "UNIX Type: L8\nWindows_NT");
    EXPECT_TRUE(KT_File::load_str(KT_String(u"missing.def")).empty());
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, KT_String()));
}

TEST(KtFileFind, ListsEntries) {
    TempDir dir;
    write_bytes(dir.str("README"), "r");
    write_bytes(dir.str("a.txt"), "abc");
    write_bytes(dir.str(".hidden"), "");
    ::chmod(dir.str("a.txt").c_str(), 0444);
    fs::create_directories(dir.str("real/inner"));
    fs::create_symlink(dir.str("real"), dir.str("linked"));
    // A sparse file of 5 GiB: its size needs 64 bits.
    const int fd = ::open(dir.str("big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5368709120, above the 4294967296 that 32 bits can count. The LL suffix matters,
    // as the shift would overflow an int.
    ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);
    ::close(fd);

    KT_FileFind find(true);
    ASSERT_TRUE(find.begin(name_of(dir.str("*.*"))));
    std::map<std::string, KT_FileDataExt> seen;
    while (!find.end()) {
        // The reference is used up before the next get, and the map stores a copy, so entries stay
        // available after the walk.
        const KT_FileDataExt& e = find.get();
        seen[u8(e.name())] = e;
    }
    EXPECT_TRUE(find.get().name().empty()) << "after the last: an empty entry";
    // Counted before the lookups below, since operator[] on a map inserts a missing key and would
    // hide a missing entry. "inner" is absent because the folder below is not entered.
    EXPECT_EQ(seen.size(), 8u) << "\".\", \"..\" and six names, README without a dot included";
    EXPECT_TRUE(seen.count("README"));
    EXPECT_EQ(seen["big.bin"].size(), 5LL << 30);
    EXPECT_TRUE(seen["big.bin"].valid_size());
    // The text has fixed places: R first for a file that cannot be written, H second for a name
    // starting with a dot.
    EXPECT_EQ(u8(seen["a.txt"].accf()), "R---");
    EXPECT_EQ(u8(seen[".hidden"].accf()), "-H--");
    EXPECT_TRUE(seen["real"].is_dir());
    EXPECT_EQ(u8(seen["real"].accf()), "----");
    EXPECT_TRUE(seen["linked"].is_lnk());
    EXPECT_FALSE(seen["linked"].is_dir()) << "a linked folder is not entered";
    EXPECT_EQ(u8(seen["linked"].lnk()), dir.str("real"));
    EXPECT_FALSE(seen["real"].is_shared());
    EXPECT_TRUE(seen["a.txt"].valid_time());
    EXPECT_FALSE(seen["a.txt"].tm_text().empty());

    // begin starts over on the same object, so a finder can be reused after it has reached the
    // end.
    ASSERT_TRUE(find.begin(name_of(dir.str("*.txt"))));
    ASSERT_FALSE(find.end());
    EXPECT_EQ(u8(find.get().name()), "a.txt");
    // Taking the single entry already reaches the end, since get moves on.
    EXPECT_TRUE(find.end());
    ASSERT_TRUE(find.begin(name_of(dir.str("nothing*"))));
    EXPECT_TRUE(find.end()) << "no match is no failure";
    LogCapture log;
    // A missing folder is a failure of begin, unlike the mask above that merely matched nothing.
    EXPECT_FALSE(find.begin(name_of(dir.str("missing/*.*"))));
    KT_String target;
    // README is no link, so a code other than 0 comes back and the target stays empty.
    EXPECT_NE(KT_FileFind::resolve_link(target, name_of(dir.str("README"))), 0);
    EXPECT_TRUE(target.empty());
}

TEST(KtFileFind, Masks) {
    struct Row {
        const char16_t* mask;
        const char16_t* name;
        bool match;
    };
    // Here "*.*" matches names without a dot, unlike in the filter's masks. Otherwise a mask must
    // cover the whole name, so "*.log" rejects "a.log.1", and case counts.
    const Row rows[] = {{u"*.*", u"README", true},     {u"*.log", u"a.log", true},
                        {u"*.log", u"a.log.1", false}, {u"a?c", u"abc", true},
                        {u"a*b*c", u"axxbyyc", true},  {u"a*b*c", u"axxbyy", false},
                        {u"*.LOG", u"a.log", false}};
    for (const auto& r : rows) {
        EXPECT_EQ(KT_FileFind::mask_matches(KT_String(r.mask), KT_String(r.name)), r.match)
            << u8(KT_String(r.mask)) << " " << u8(KT_String(r.name));
    }
}

}  // namespace file_test
