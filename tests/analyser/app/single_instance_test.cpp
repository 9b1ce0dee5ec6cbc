// The single-instance lock: the first copy listens, a later one is told apart and reaches it over
// the socket, a copy that is gone leaves nothing that blocks, and the folder must be private.
#include "analyser/app/single_instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/platform/temp_dir.h"

namespace {

// Waits a little for a message that was sent (the socket is non-blocking).
std::optional<std::string> TakeSoon(SingleInstance& instance) {
    // At most 100 tries with a pause of 10 ms, so it gives up after about one second.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (auto message = instance.TakeMessage()) return message;
        ::usleep(10'000);
    }
    return std::nullopt;
}

TEST(SingleInstance, SecondCopyIsRefusedAndReachesTheFirst) {
    platform_test::TempDir dir;
    const std::string folder = dir.str("instance");
    SingleInstance first(folder);
    ASSERT_EQ(first.Acquire(), SingleInstance::Start::First) << first.Problem();
    EXPECT_GE(first.ListeningSocket(), 0);
    // The test did not create the folder; Acquire did, and only its owner may enter.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    SingleInstance second(folder);
    // Both objects live in one process, so the refusal has to work between objects too.
    // Process-owned fcntl locks alone would not stop the second one.
    EXPECT_EQ(second.Acquire(), SingleInstance::Start::AlreadyRunning);
    EXPECT_EQ(second.ListeningSocket(), -1);
    ASSERT_TRUE(SingleInstance::Tell(folder, SingleInstance::kActivate));
    EXPECT_EQ(TakeSoon(first), std::string(SingleInstance::kActivate));
    // A message is handed out once; after that the queue is empty.
    EXPECT_EQ(first.TakeMessage(), std::nullopt);
}

TEST(SingleInstance, StaleFilesOfACopyThatIsGoneAreTakenOver) {
    platform_test::TempDir dir;
    const std::string folder = dir.str("instance");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // What a crashed copy leaves: its lock file with its process id and a socket file nobody
    // listens on.
    std::ofstream(folder + "/instance.lock") << "999999\n";
    // Binding creates the socket file, and closing the descriptor does not remove it, which leaves
    // just what a crash would.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/instance.sock";
    // The added 1 copies the closing NUL as well. The whole path has to fit into sun_path, which
    // is short (108 bytes on Linux), so the temporary folder's path must not be long.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    // The socket file exists but nobody listens, so the message cannot be delivered and the answer
    // is false.
    EXPECT_FALSE(SingleInstance::Tell(folder, SingleInstance::kActivate));

    SingleInstance next(folder);
    // The process id left in the lock file must not count as a running copy.
    ASSERT_EQ(next.Acquire(), SingleInstance::Start::First) << next.Problem();
    ASSERT_TRUE(SingleInstance::Tell(folder, SingleInstance::kActivate));
    EXPECT_EQ(TakeSoon(next), std::string(SingleInstance::kActivate));
}

TEST(SingleInstance, LockIsReleasedWhenTheCopyEnds) {
    platform_test::TempDir dir;
    const std::string folder = dir.str("instance");
    {
        // Lives only in this block, so its destructor runs before the checks below: the socket
        // file must be gone and the lock free.
        SingleInstance first(folder);
        ASSERT_EQ(first.Acquire(), SingleInstance::Start::First);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/instance.sock"));
    SingleInstance again(folder);
    EXPECT_EQ(again.Acquire(), SingleInstance::Start::First);
}

TEST(SingleInstance, FolderThatIsALinkOrOpenToOthersIsNotUsedAsItStands) {
    platform_test::TempDir dir;
    const std::string target = dir.str("elsewhere");
    ASSERT_TRUE(std::filesystem::create_directory(target));
    const std::string link = dir.str("instance");
    std::filesystem::create_directory_symlink(target, link);
    // The link leads to a folder we own, so the refusal is due to the link itself. The problem
    // text must name the path, and no lock file may appear in the target.
    SingleInstance linked(link);
    EXPECT_EQ(linked.Acquire(), SingleInstance::Start::Failed);
    EXPECT_NE(linked.Problem().find(link), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target + "/instance.lock"));

    // A folder of ours that others may enter is closed before use.
    const std::string open = dir.str("open");
    ASSERT_TRUE(std::filesystem::create_directory(open));
    // Set explicitly, since the umask may have narrowed the rights at creation.
    std::filesystem::permissions(open, std::filesystem::perms::all);
    SingleInstance closed(open);
    EXPECT_EQ(closed.Acquire(), SingleInstance::Start::First);
    EXPECT_EQ(std::filesystem::status(open).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(SingleInstance, OverlongMessageIsCutAndEmptyOneIgnored) {
    platform_test::TempDir dir;
    const std::string folder = dir.str("instance");
    SingleInstance first(folder);
    ASSERT_EQ(first.Acquire(), SingleInstance::Start::First);
    ASSERT_TRUE(SingleInstance::Tell(folder, std::string(200, 'x')));
    const auto message = TakeSoon(first);
    ASSERT_TRUE(message.has_value());
    // Of the 200 characters sent, the first copy gets 64.
    EXPECT_EQ(message->size(), 64u);
    // Sending an empty message succeeds, but the receiver must not report it. The pause gives it
    // time to arrive, so the single check that follows means something.
    ASSERT_TRUE(SingleInstance::Tell(folder, ""));
    ::usleep(50'000);
    EXPECT_EQ(first.TakeMessage(), std::nullopt);
}

}  // namespace
