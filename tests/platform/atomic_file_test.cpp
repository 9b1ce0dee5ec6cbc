/*
 * Checks that a file is replaced as a whole or not at all, which mode it ends up with, and how
 * flushing its folder can be put off. write_file_atomic completes the new bytes first and then
 * renames them over the target. While a DeferredSync exists on a thread, writes there leave their
 * folders to it, and Sync flushes them later. Other threads take part only through
 * JoinedDeferredSync. Tests prove that a folder was still pending by removing it and expecting
 * Sync to fail with its name.
 */
#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform_test::TempDir;

TEST(AtomicFile, WritesCreatesFoldersAndReplaces) {
    TempDir dir;
    // Neither a nor b exists yet, so the first write has to create both.
    const fs::path file = dir.path() / "a" / "b" / "store.txt";
    ASSERT_TRUE(platform::write_file_atomic(file, "first"));
    EXPECT_EQ(platform::read_file(file), "first");
    // The length is given because a plain literal would end at the embedded NUL after "sec".
    ASSERT_TRUE(platform::write_file_atomic(file, std::string("sec\0ond", 7)));
    EXPECT_EQ(platform::read_file(file), std::string("sec\0ond", 7));
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}),
              1);
}

TEST(AtomicFile, NewFilesArePrivateAndReplacedFilesKeepTheirMode) {
    TempDir dir;
    const fs::path fresh = dir.path() / "fresh";
    ASSERT_TRUE(platform::write_file_atomic(fresh, "x"));
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // 0640 differs from the 0600 of a new file, so the check below can tell a kept mode from a
    // fresh one.
    ASSERT_EQ(::chmod(fresh.c_str(), 0640), 0);
    ASSERT_TRUE(platform::write_file_atomic(fresh, "y"));
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A shared file (a report page) gets the mode the umask gives new files, also when it replaces a
// private one; a private file stays 0600 under any umask.
TEST(AtomicFile, SharedFilesFollowTheUmaskAndPrivateOnesStayPrivate) {
    struct Case {
        mode_t umask;
        platform::FileAccess access;
        mode_t before;  // the mode of the file replaced, 0 for none
        mode_t mode;
    };
    using platform::FileAccess;
    // A shared file gets 0666 without the umask's bits: umask 027 gives 0640, 002 gives 0664. A
    // private file ignores the umask and is 0600 when new, or keeps the mode of the file it
    // replaces.
    const Case cases[] = {
        {.umask = 022, .access = FileAccess::kShared, .before = 0, .mode = 0644},
        {.umask = 027, .access = FileAccess::kShared, .before = 0, .mode = 0640},
        {.umask = 002, .access = FileAccess::kShared, .before = 0, .mode = 0664},
        {.umask = 022, .access = FileAccess::kShared, .before = 0600, .mode = 0644},
        {.umask = 022, .access = FileAccess::kPrivate, .before = 0, .mode = 0600},
        {.umask = 000, .access = FileAccess::kPrivate, .before = 0, .mode = 0600},
        {.umask = 022, .access = FileAccess::kPrivate, .before = 0640, .mode = 0640},
    };
    // The umask belongs to the whole process, so it is set to a known value here and the earlier
    // one is put back at the end.
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path() / "page.htm";
        if (c.before != 0) {
            ASSERT_TRUE(platform::write_file_atomic(file, "old"));
            // chmod is not subject to the umask, so the old file has exactly the mode of the case.
            ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
        }
        ::umask(c.umask);
        // The result is checked only after the umask is back at 022, so that neither the checks
        // nor the next case's set-up run under this case's umask.
        const bool written = platform::write_file_atomic(file, "x", c.access);
        ::umask(022);
        ASSERT_TRUE(written);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode)
            << "umask " << std::oct << c.umask << ", before " << c.before;
        EXPECT_EQ(platform::read_file(file), "x");
    }
    ::umask(saved);
}

TEST(AtomicFile, ACrashBeforeTheRenameLeavesTheOldFileIntact) {
    TempDir dir;
    const fs::path file = dir.path() / "store.txt";
    ASSERT_TRUE(platform::write_file_atomic(file, "old contents"));

    // The hook is set in the child's memory only, so the parent's later writes are not affected,
    // and _exit ends the child without running the test program's exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child dies at the worst moment: new bytes complete, not yet renamed.
        platform::testing::set_before_rename_hook([](const fs::path&) { ::_exit(7); });
        (void)platform::write_file_atomic(file, "new contents that never land");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 7 proves that the hook was reached; 0 would mean that the write returned without calling it.
    ASSERT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(platform::read_file(file), "old contents");
}

// A regular file stands where a folder is needed, so the write fails whatever rights the test runs
// with. The message must name the path.
TEST(AtomicFile, AnImpossibleFolderFailsWithAReason) {
    TempDir dir;
    ASSERT_TRUE(platform::write_file_atomic(dir.path() / "plain", "a file, not a folder"));
    std::string error;
    EXPECT_FALSE(platform::write_file_atomic(dir.path() / "plain" / "x", "y", &error));
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

TEST(AtomicFile, ReadingAMissingFileGivesNothing) {
    TempDir dir;
    EXPECT_FALSE(platform::read_file(dir.path() / "missing").has_value());
}

TEST(DeferredSync, FilesAppearWholeAndTheBatchFlushesTheirFoldersOnce) {
    TempDir dir;
    // The batch is never passed to the writes; its existence on this thread is enough for them to
    // use it.
    platform::DeferredSync batch;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(platform::write_file_atomic(dir.path() / "pages" / std::to_string(i), "page"));
    ASSERT_TRUE(platform::write_file_atomic(dir.path() / "other" / "file", "x"));
    // The file can be read under its final name before Sync: only the flush is put off, not the
    // rename.
    EXPECT_EQ(platform::read_file(dir.path() / "pages" / "2"), "page");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "pages"), fs::directory_iterator{}),
              3);
    std::string error;
    EXPECT_TRUE(batch.Sync(&error)) << error;
    // Nothing is left to sync: a folder removed now does not matter.
    fs::remove_all(dir.path() / "other");
    EXPECT_TRUE(batch.Sync(&error)) << error;
}

TEST(DeferredSync, AFolderThatCannotBeFlushedIsNamedAndAnInnerBatchJoinsTheOuter) {
    TempDir dir;
    platform::DeferredSync outer;
    {
        // The end of the inner batch neither flushes the folder nor forgets it; it stays pending
        // in the outer one. Otherwise outer.Sync would have nothing to fail on below.
        platform::DeferredSync inner;
        ASSERT_TRUE(platform::write_file_atomic(dir.path() / "gone" / "file", "x"));
    }
    fs::remove_all(dir.path() / "gone");
    std::string error;
    EXPECT_FALSE(outer.Sync(&error));
    EXPECT_NE(error.find((dir.path() / "gone").string()), std::string::npos) << error;
}

TEST(DeferredSync, AJoinedThreadsWritesAreSyncedByTheBatchItJoined) {
    TempDir dir;
    platform::DeferredSync batch;
    // The current batch is a per-thread setting, so the worker needs this handle to reach it.
    const auto shared = platform::DeferredSync::Current();
    ASSERT_NE(shared, nullptr);
    std::thread worker([&] {
        EXPECT_EQ(platform::DeferredSync::Current(), nullptr) << "a thread has no batch of its own";
        {
            // Joining lasts for this scope only; afterwards the worker has no current batch again.
            const platform::JoinedDeferredSync joined(shared);
            EXPECT_EQ(platform::DeferredSync::Current(), shared);
            EXPECT_TRUE(platform::write_file_atomic(dir.path() / "worker" / "page", "page"));
        }
        EXPECT_EQ(platform::DeferredSync::Current(), nullptr);
    });
    // The worker must be finished before Sync, so that its folder is already known to the batch.
    worker.join();
    EXPECT_EQ(platform::read_file(dir.path() / "worker" / "page"), "page");
    // The worker's folder is the batch's to flush: gone, it is named.
    fs::remove_all(dir.path() / "worker");
    std::string error;
    EXPECT_FALSE(batch.Sync(&error));
    EXPECT_NE(error.find((dir.path() / "worker").string()), std::string::npos) << error;
}

}  // namespace
