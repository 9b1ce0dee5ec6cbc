// Journal and temporary file names: the counter, numbered names after a base name, exclusive
// creation in the private folder, and deletions confined to that folder.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_sync_behind.h"
#include "journal_fixture.h"

namespace journal_names_test {

using journal_test::JournalFolder;

class JournalNames : public JournalFolder {};

TEST_F(JournalNames, FirstNameInAnEmptyFolderIsOneAndTheFileExistsPrivately) {
    const KT_String name = next_name();
    EXPECT_EQ(native(name), (folder() / "tvx-0000000000000001.tmp").string());
    struct stat st {};
    ASSERT_EQ(::lstat(native(name).c_str(), &st), 0) << "the name is created at once";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the journal folder is private";
}

TEST_F(JournalNames, RegisteredJournalsRaiseTheCounter) {
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    for (int i = 1; i <= 5; ++i)
        man.reg(man.str_path_log() + KT_String::format_impl(u"tvx-%016llx.tmp", i));
    EXPECT_EQ(native(next_name()), (folder() / "tvx-0000000000000006.tmp").string());
}

TEST_F(JournalNames, RegisterIgnoresOtherNames) {
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    const KT_String names[] = {
        man.str_path_log(),                                 // not longer than the folder
        u"/elsewhere/tvx-00000000000000ff.tmp",             // another folder
        man.str_path_log() + u"tvx-00000000000000fg.tmp",   // not hexadecimal
        man.str_path_log() + u"tvx-00000000000000ff.tmpx",  // another suffix
        man.str_path_log() + u"report.txt",
    };
    for (const KT_String& n : names) man.reg(n);
    EXPECT_EQ(man.counter(), 0);
}

TEST_F(JournalNames, ATakenNameOrALinkIsPassedOver) {
    write(folder() / "tvx-0000000000000001.tmp", "taken");
    const std::filesystem::path target = outside("target");
    write(target, "keep");
    std::filesystem::create_symlink(target, folder() / "tvx-0000000000000002.tmp");
    EXPECT_EQ(native(next_name()), (folder() / "tvx-0000000000000003.tmp").string());
    EXPECT_EQ(read(folder() / "tvx-0000000000000001.tmp"), "taken");
    EXPECT_EQ(read(target), "keep") << "the link is never followed";
}

TEST_F(JournalNames, TemporaryNamesAfterABaseName) {
    struct Case {
        const char16_t* base;
        const char* expected[3];
    };
    const Case cases[] = {
        {.base = u"report.txt", .expected = {"report.txt", "report1.txt", "report2.txt"}},
        {.base = u"data", .expected = {"data", "data1", "data2"}},
        {.base = u"a.tar.gz", .expected = {"a.tar.gz", "a1.tar.gz", "a2.tar.gz"}},
    };
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    for (const Case& c : cases) {
        for (const char* want : c.expected) {
            KT_PathDef path;
            ASSERT_TRUE(man.new_file(KT_PATH_TEMP, path, c.base));
            EXPECT_EQ(path.last(), KT_File::from_native(want)) << native(c.base);
            EXPECT_TRUE(std::filesystem::exists(folder() / "temp" / want));
        }
    }
}

TEST_F(JournalNames, ExcludedNamesAndPathCharactersOfTheBase) {
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    KTTL::KT_ListVal<KT_String> excluded;
    ASSERT_TRUE(excluded.append(u"x.log"));
    ASSERT_TRUE(excluded.append(u"x1.log"));
    KT_PathDef path;
    ASSERT_TRUE(man.new_file(KT_PATH_TEMP, path, u"x.log", &excluded));
    EXPECT_EQ(path.last(), KT_String(u"x2.log"));
    ASSERT_TRUE(man.new_file(KT_PATH_TEMP, path, u"../../etc/passwd"));
    EXPECT_EQ(path.last(), KT_String(u"....etcpasswd")) << "separators are removed from the base";
    EXPECT_TRUE(std::filesystem::exists(folder() / "temp" / "....etcpasswd"));
    EXPECT_FALSE(man.new_file(KT_PATH_TEMP, path, u"/"));
}

TEST_F(JournalNames, NewFileOnlyForTheTemporaryTypes) {
    KT_PathDef path;
    EXPECT_FALSE(KT_TmpFileMan::singleton().new_file(KT_PATH_LOG, path, u"x"));
    ASSERT_TRUE(KT_TmpFileMan::singleton().new_file(KT_PATH_REQUESTS, path, KT_String()));
    EXPECT_EQ(path.last(), KT_String(u"tvx-0000000000000001.tmp"));
    EXPECT_EQ(path.entries(), KT_TmpFileMan::singleton().path_log().entries() + 1);
}

TEST_F(JournalNames, DeletionsStayInsideTheFolder) {
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    write(outside("victim"), "keep");
    write(folder() / "temp" / "part", "x");
    const KT_String log = next_name();
    std::filesystem::create_symlink(outside("victim"), folder() / "link");
    struct Case {
        KT_String name;
        bool deleted;
    };
    const Case cases[] = {
        {.name = log, .deleted = true},
        {.name = man.str_path_log() + u"temp/part", .deleted = true},
        {.name = man.str_path_log() + u"link", .deleted = true},  // the link, not its target
        {.name = man.str_path_log() + u"missing", .deleted = true},
        {.name = from(outside("victim").string()), .deleted = false},
        {.name = man.str_path_log() + u"../victim", .deleted = false},
        {.name = man.str_path_log() + u"temp/../../victim", .deleted = false},
        {.name = man.str_path_log() + u"..", .deleted = false},
        {.name = man.str_path_log(), .deleted = false},
        {.name = u"victim", .deleted = false},
    };
    for (const Case& c : cases) EXPECT_EQ(man.del_inside(c.name), c.deleted) << native(c.name);
    EXPECT_EQ(read(outside("victim")), "keep");
    EXPECT_FALSE(std::filesystem::exists(native(log)));
    EXPECT_FALSE(std::filesystem::is_symlink(folder() / "link"));
}

// A deleted journal is moved into the data folder's "spent" folder under a name that is no
// journal's and deleted behind the next start; other files of the journal folder, a journal
// never synced, and every journal when the data folder does not hold the journal folder are
// deleted in place.
TEST_F(JournalNames, AJournalIsMovedAsideAndTheNextStartDeletesIt) {
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    const KT_String data_before = KT_File::path(KT_PATH_USER_DATA, false);
    // The usual layout: the journal folder inside the data folder.
    const std::filesystem::path data = folder().parent_path();
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, from(data.string())));
    const KT_String log = next_name();
    write(native(log), "journal");
    write(folder() / "other.txt", "x");
    // Made durable, as a request's start makes its journal: it has a block on the disk.
    const int fd = ::open(native(log).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
    ASSERT_TRUE(man.del_inside(log));
    ASSERT_TRUE(man.del_inside(man.str_path_log() + u"other.txt"));
    EXPECT_FALSE(std::filesystem::exists(native(log)));
    EXPECT_FALSE(std::filesystem::exists(folder() / "other.txt"));
    std::vector<std::string> spent;
    for (const auto& e : std::filesystem::directory_iterator(data / "spent"))
        spent.push_back(e.path().filename().string());
    ASSERT_EQ(spent.size(), 1u) << "only the journal";
    EXPECT_EQ(spent[0].rfind("tvx-0000000000000001.tmp.", 0), 0u) << spent[0];
    EXPECT_EQ(read(data / "spent" / spent[0]), "journal");
    // The next start: its journal names begin again, the retired one is deleted behind it.
    ASSERT_TRUE(man.init());
    const KT_String again = next_name();
    EXPECT_EQ(native(again), (folder() / "tvx-0000000000000001.tmp").string());
    KT_SyncBehind& writer = KT_SyncBehind::singleton();
    KT_String why;
    EXPECT_TRUE(writer.wait(writer.last_sweep(), why));
    EXPECT_TRUE(std::filesystem::is_empty(data / "spent"));
    // A journal never synced frees nothing: it is deleted where it is; so is every journal
    // without a data folder.
    ASSERT_TRUE(man.del_inside(again));
    EXPECT_FALSE(std::filesystem::exists(native(again)));
    EXPECT_TRUE(std::filesystem::is_empty(data / "spent"));
    const KT_String third = next_name();
    const int fd3 = ::open(native(third).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd3, 0);
    ASSERT_EQ(::write(fd3, "j", 1), 1);
    ASSERT_EQ(::fsync(fd3), 0);
    ::close(fd3);
    // A data folder that does not hold the journal folder is not written into.
    const std::filesystem::path elsewhere = data / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, from(elsewhere.string())));
    ASSERT_TRUE(man.del_inside(third));
    EXPECT_FALSE(std::filesystem::exists(native(third)));
    EXPECT_TRUE(std::filesystem::is_empty(data / "spent"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "spent"));
    (void)KT_File::set_path(KT_PATH_USER_DATA, data_before);
}

// Whether the file's blocks are all still waiting for their allocation (ext4's delayed
// allocation): false where the file system cannot say.
bool only_delayed(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(fiemap) unsigned char buf[sizeof(fiemap) + 4 * sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buf);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 4;
    bool delayed = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents > 0;
    for (unsigned i = 0; delayed && i < map->fm_mapped_extents && i < 4; ++i)
        delayed = (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) != 0;
    ::close(fd);
    return delayed;
}

// A sub-journal the file system has written (synced here) is moved aside like a journal, so a
// large upload's end never waits for the disk to delete it; a large temporary file is deleted in
// place (its space given back at once), and so is one whose blocks are not allocated yet.
TEST_F(JournalNames, AWrittenSubJournalIsMovedAsideALargeTemporaryFileIsNot) {
    KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    const KT_String data_before = KT_File::path(KT_PATH_USER_DATA, false);
    const std::filesystem::path data = folder().parent_path();
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, from(data.string())));
    const auto synced = [&](const char* leaf, std::size_t size) {
        const std::filesystem::path p = folder() / "temp" / leaf;
        write(p, std::string(size, 's'));
        const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::fsync(fd), 0);
        ::close(fd);
        return p;
    };
    const std::filesystem::path sub = synced("big.bin", 4096);
    const std::filesystem::path large =
        synced("large.bin", static_cast<std::size_t>(KT_TmpFileMan::kRetiredTempMax) + 1);
    ASSERT_TRUE(man.del_inside(man.str_path_log() + u"temp/big.bin"));
    ASSERT_TRUE(man.del_inside(man.str_path_log() + u"temp/large.bin"));
    EXPECT_FALSE(std::filesystem::exists(sub));
    EXPECT_FALSE(std::filesystem::exists(large));
    std::vector<std::string> spent;
    for (const auto& e : std::filesystem::directory_iterator(data / "spent"))
        spent.push_back(e.path().filename().string());
    ASSERT_EQ(spent.size(), 1u) << "only the sub-journal";
    EXPECT_EQ(spent[0].rfind("big.bin.", 0), 0u) << spent[0];
    EXPECT_EQ(std::filesystem::file_size(data / "spent" / spent[0]), 4096u);
    // Written but not yet given blocks: nothing to free, deleted where it is.
    const std::filesystem::path fresh = folder() / "temp" / "fresh.bin";
    write(fresh, "x");
    if (only_delayed(fresh)) {
        ASSERT_TRUE(man.del_inside(man.str_path_log() + u"temp/fresh.bin"));
        EXPECT_FALSE(std::filesystem::exists(fresh));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "spent"),
                                std::filesystem::directory_iterator()),
                  1);
    }
    // The next start deletes what was moved aside.
    ASSERT_TRUE(man.init());
    KT_SyncBehind& writer = KT_SyncBehind::singleton();
    KT_String why;
    EXPECT_TRUE(writer.wait(writer.last_sweep(), why));
    EXPECT_TRUE(std::filesystem::is_empty(data / "spent"));
    (void)KT_File::set_path(KT_PATH_USER_DATA, data_before);
}

TEST_F(JournalNames, AFolderThatIsALinkIsRefused) {
    std::filesystem::create_directory(outside("real"));
    std::filesystem::create_directory_symlink(outside("real"), outside("linked"));
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, from(outside("linked").string())));
    EXPECT_FALSE(KT_TmpFileMan::singleton().init());
}

}  // namespace journal_names_test
