// Compressed logs for the driver: gzip, bzip2 and xz files and the files inside zip and tar
// archives are decompressed as a stream and never written out. The engine reads plain files
// only, so each compressed log reaches it through a named pipe (FIFO) in a private folder: the
// engine opens and reads the pipe like any file, and a feeding thread per log set writes the
// decompressed bytes into it, one log after the other in the order the engine reads them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lv2drive {

// One log inside a compressed file: the whole content of a gzip, bzip2 or xz file, or one
// regular file of a zip or tar archive.
struct ArchiveMember {
    std::string archive;    // the compressed file's path
    int index = 0;          // its position among the archive's entries (0 for a single stream)
    std::string name;       // for messages: the path, or "path:entry" inside an archive
    std::int64_t size = 0;  // uncompressed size when the archive states it, else 0
};

// Whether the file starts like a compressed file or an archive the driver can read.
[[nodiscard]] bool is_compressed(const std::string& path);

// The logs inside a compressed file, in archive order; false with a message naming the file
// when it cannot be read. An archive that breaks after some entries gives those and the message.
[[nodiscard]] bool list_members(const std::string& path, std::vector<ArchiveMember>& out,
                                std::string& error);

// The member's first and last request times as the engine dates a file: from its first 64 KiB
// and, when want_last is set, its last 64 KiB (the member is then decompressed whole, through a
// bounded buffer). Both 0 when it holds no dated line; false when it cannot be read.
[[nodiscard]] bool date_member(const ArchiveMember& member, bool want_last, std::int64_t& first,
                               std::int64_t& last, std::string& error);

class ArchiveFeeder {
public:
    ArchiveFeeder() = default;
    ~ArchiveFeeder();
    ArchiveFeeder(const ArchiveFeeder&) = delete;
    ArchiveFeeder& operator=(const ArchiveFeeder&) = delete;

    // Adds a member to the feed of log set `set` and gives the path of the pipe the engine is to
    // read in its place. Members of one set must be added in the order the engine reads them.
    [[nodiscard]] bool add(int set, const ArchiveMember& member, std::string& pipe_path,
                           std::string& error);
    // Starts one feeding thread per log set that has members.
    void start();
    // Ends every feed, also those whose pipes the engine never opened (a set that ended early),
    // waits for the threads and removes the pipes. Returns one message for each member that
    // could not be read to its end (the engine then read the part before the fault).
    std::vector<std::string> finish();

private:
    struct Feed {
        int set = 0;
        std::vector<ArchiveMember> members;
        std::vector<std::string> pipes;
        std::atomic<std::size_t> current{0};  // the member being fed or waited on
        std::atomic<bool> done{false};
        std::thread thread;
    };
    void run(Feed& feed);
    void feed_member(const ArchiveMember& member, int fd);
    void note(std::string message);

    std::string folder_;
    std::vector<std::unique_ptr<Feed>> feeds_;
    std::atomic<bool> stop_{false};
    std::mutex messages_mutex_;
    std::vector<std::string> messages_;
    bool finished_ = false;
};

}  // namespace lv2drive
