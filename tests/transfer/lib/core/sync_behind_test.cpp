// The durable writer's sweep of retired files: it runs beside the syncs, never before them, and
// every file it found is gone once its ticket is waited for or the writer has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_string.h"
#include "core/kt_sync_behind.h"
#include "test_text.h"

namespace sync_behind_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::size_t count(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A data folder holding the journal folder (the layout whose retired files are swept) and its
// "spent" folder with the files named; the paths are put back at the end.
class SyncBehind : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rktstd-sweep-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        data_ = pattern;
        ASSERT_EQ(::mkdir((data_ / "requests").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(spent().c_str(), 0700), 0);
        data_before_ = KT_File::path(KT_PATH_USER_DATA, false);
        requests_before_ = KT_File::path(KT_PATH_REQUESTS, false);
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(data_.string())));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku((data_ / "requests").string())));
    }
    void TearDown() override {
        (void)KT_File::set_path(KT_PATH_USER_DATA, data_before_);
        (void)KT_File::set_path(KT_PATH_REQUESTS, requests_before_);
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    fs::path spent() const { return data_ / u8(KT_SyncBehind::kSpentFolder); }
    void retired(const std::string& name) const { std::ofstream(spent() / name) << "journal"; }

    fs::path data_;
    KT_String data_before_;
    KT_String requests_before_;
};

// Holds each sweep at its start until let go (at most a minute).
class Gate {
public:
    void enter() {
        std::unique_lock guard(lock_);
        ++entered_;
        changed_.notify_all();
        changed_.wait_for(guard, 60s, [&] { return open_; });
    }
    bool entered(int n) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, 30s, [&] { return entered_ >= n; });
    }
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// A deletion in "spent" can wait for the disk's discard for a long time: a sync queued after the
// sweep, as a request's start queues its journal's, ends while the sweep is still held.
TEST_F(SyncBehind, ASyncQueuedAfterASweepDoesNotWaitForIt) {
    retired("tvx-0000000000000001.tmp.100.0");
    retired("tarvex.temp.ds.100.1");
    KT_SyncBehind writer;
    Gate gate;
    writer.set_before_sweep([&] { gate.enter(); });
    const std::uint64_t swept = writer.sweep();
    ASSERT_NE(swept, 0u);
    ASSERT_TRUE(gate.entered(1));

    bool ran = false;
    const std::uint64_t job = writer.defer([&](KT_String&) { return ran = true; });
    auto waited = std::async(std::launch::async, [&] {
        KT_String why;
        return writer.wait(job, why);
    });
    const bool ended = waited.wait_for(30s) == std::future_status::ready;
    const std::size_t left = count(spent());
    gate.open();
    ASSERT_TRUE(ended) << "the sync waited for the sweep";
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(ran);
    EXPECT_EQ(left, 2u) << "the sweep was still held";

    KT_String why;
    EXPECT_TRUE(writer.wait(swept, why));
    EXPECT_EQ(count(spent()), 0u);
    EXPECT_EQ(writer.sweep(), 0u) << "nothing left to delete";
}

// A sweep deletes only what it found: a file retired while it runs stays for the next sweep. A
// sweep of files a queued one already deletes queues nothing and answers that one's ticket.
TEST_F(SyncBehind, ASweepDeletesOnlyTheFilesItFound) {
    retired("tvx-0000000000000001.tmp.100.0");
    KT_SyncBehind writer;
    Gate gate;
    writer.set_before_sweep([&] { gate.enter(); });
    const std::uint64_t first = writer.sweep();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(gate.entered(1));
    EXPECT_EQ(writer.sweep(), first) << "the same file: the sweep that holds it";
    retired("tvx-0000000000000002.tmp.100.1");
    const std::uint64_t second = writer.sweep();
    EXPECT_NE(second, first);
    gate.open();
    KT_String why;
    ASSERT_TRUE(writer.wait(first, why));
    EXPECT_FALSE(fs::exists(spent() / "tvx-0000000000000001.tmp.100.0"));
    ASSERT_TRUE(writer.wait(second, why));
    EXPECT_EQ(count(spent()), 0u);

    // What a sweep found is gone when the writer ends, whether or not anybody waited.
    retired("tvx-0000000000000003.tmp.100.2");
    {
        KT_SyncBehind ending;
        ASSERT_NE(ending.sweep(), 0u);
    }
    EXPECT_EQ(count(spent()), 0u);
}

// No sweep where the journal folder lies outside the data folder, nor of a "spent" folder open
// to others: nothing there is this program's to delete.
TEST_F(SyncBehind, NoSweepOutsideThePrivateSpentFolder) {
    retired("tvx-0000000000000001.tmp.100.0");
    KT_SyncBehind writer;
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(data_.parent_path().string())));
    EXPECT_EQ(writer.sweep(), 0u);
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku((data_ / "requests").string())));
    ASSERT_EQ(::chmod(spent().c_str(), 0755), 0);
    EXPECT_EQ(writer.sweep(), 0u);
    EXPECT_EQ(count(spent()), 1u);
}

// Syncs of files queued one behind the other (a folder's subfolders' journals) are carried out
// together: each ticket ends with its own result, each descriptor is closed, and a descriptor
// that cannot be synced (a pipe) fails its own ticket alone, with its own name.
TEST_F(SyncBehind, FileSyncsQueuedTogetherEndEachWithItsOwnResult) {
    KT_SyncBehind writer;
    Gate gate;
    const std::uint64_t held = writer.defer([&](KT_String&) {
        gate.enter();
        return true;
    });
    ASSERT_TRUE(gate.entered(1));
    std::vector<int> fds;
    std::vector<std::uint64_t> tickets;
    for (const char* name : {"a.log", "b.log", "c.log"}) {
        const int fd = ::open((data_ / "requests" / name).c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "journal", 7), 7);
        fds.push_back(fd);
        tickets.push_back(writer.defer_sync(fd, true, u"journal", ku(name)));
    }
    int pipe_fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[1]);
    const std::uint64_t piped = writer.defer_sync(pipe_fds[0], true, u"journal", ku("pipe"));
    bool after = false;
    const std::uint64_t last = writer.defer([&](KT_String&) { return after = true; });
    gate.open();
    KT_String why;
    ASSERT_TRUE(writer.wait(held, why)) << u8(why);
    for (const std::uint64_t t : tickets) EXPECT_TRUE(writer.wait(t, why)) << u8(why);
    EXPECT_FALSE(writer.wait(piped, why));
    EXPECT_NE(u8(why).find("The journal pipe could not be written"), std::string::npos) << u8(why);
    EXPECT_TRUE(writer.wait(last, why));
    EXPECT_TRUE(after);
    for (const int fd : fds) EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "left open: " << fd;
    EXPECT_EQ(::fcntl(pipe_fds[0], F_GETFD), -1);
}

// Callers that sync one file system at the same time all return once a sync that started after
// their call has ended; a descriptor that is no file fails at once.
TEST_F(SyncBehind, JoinedSyncsOfOneFileSystemAllEnd) {
    const int dir = ::open(data_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    std::vector<std::future<bool>> callers;
    for (int i = 0; i < 8; ++i)
        callers.push_back(std::async(std::launch::async, [&, i] {
            std::ofstream(data_ / ("f" + std::to_string(i))) << i;
            return KT_SyncBehind::syncfs_joined(dir);
        }));
    for (auto& c : callers) {
        ASSERT_EQ(c.wait_for(60s), std::future_status::ready);
        EXPECT_TRUE(c.get());
    }
    ::close(dir);
    errno = 0;
    EXPECT_FALSE(KT_SyncBehind::syncfs_joined(dir));
    EXPECT_EQ(errno, EBADF);
}

}  // namespace sync_behind_test
