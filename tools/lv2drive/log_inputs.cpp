/*
 * Turns the paths given to the driver into a list of log inputs, then checks, dates and orders
 * them. A plain file becomes one entry and a compressed file one entry per member, and the
 * presence of a member decides how later steps treat the entry. Sorting uses the times that
 * date_logs fills in, so dating must come first.
 */
#include "log_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lv2dll.h"
#include "platform/utf8.h"

namespace lv2drive {

namespace {

// Only a regular file may be looked into before the engine reads it: a pipe (a shell's
// "<(zcat a.gz)") would lose what was looked at.
bool is_regular_file(const std::string& path, std::int64_t* size = nullptr) {
    // stat follows symbolic links, so a link to a regular file counts as one. On failure size is
    // left untouched.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size != nullptr) *size = static_cast<std::int64_t>(st.st_size);
    return true;
}

}  // namespace

void expand_file(const std::string& path, std::vector<LogInput>& out,
                 std::vector<std::string>& warnings) {
    std::int64_t size = 0;
    const bool regular = is_regular_file(path, &size);
    // The regular-file test comes first so that is_compressed never looks into a pipe. A missing
    // path also passes as a plain entry here.
    if (!regular || !is_compressed(path)) {
        LogInput log;
        log.path = path;
        log.name = path;
        log.size = size;
        out.push_back(std::move(log));
        return;
    }
    std::vector<ArchiveMember> members;
    std::string error;
    if (!list_members(path, members, error)) {
        warnings.push_back(error + " (skipped)");
        return;
    }
    if (!error.empty()) warnings.push_back(error + " (the entries before it are read)");
    if (members.empty())
        warnings.push_back("'" + platform::bytes_to_text(path) + "' holds no file (skipped)");
    for (ArchiveMember& m : members) {
        LogInput log;
        log.path = path;
        // The name and size are copied before m is moved into the entry below.
        log.name = m.name;
        log.size = m.size;
        log.member = std::move(m);
        out.push_back(std::move(log));
    }
}

std::optional<std::string> open_problem(const LogInput& log) {
    if (log.member) return std::nullopt;
    struct stat st {};
    // Opening a directory read-only succeeds on POSIX systems, so it needs its own test.
    if (::stat(log.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    const int fd = ::open(log.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

void date_logs(std::vector<LogInput>& logs, bool want_last, std::vector<std::string>& warnings) {
    for (LogInput& log : logs) {
        if (log.member) {
            std::string error;
            log.readable =
                date_member(*log.member, want_last, log.first_time, log.last_time, error);
            if (!log.readable) warnings.push_back(error);
            continue;
        }
        if (!is_regular_file(log.path)) {
            // A pipe is read as it comes, undated; a file that is not there cannot be opened.
            log.readable = ::access(log.path.c_str(), R_OK) == 0;
            continue;
        }
        log.readable = GetLogFileDateRange2(log.path.c_str(), log.size, &log.first_time,
                                            &log.last_time, "") != 0;
    }
}

// Dated logs come first by time, undated ones (0) last; equal ones keep their given order. Times
// 0, 50, 20 become 20, 50, 0.
void order_by_first_request(std::vector<LogInput>& set) {
    std::stable_sort(set.begin(), set.end(), [](const LogInput& a, const LogInput& b) {
        const bool a_dated = a.first_time != 0;
        const bool b_dated = b.first_time != 0;
        if (a_dated != b_dated) return a_dated;
        return a.first_time < b.first_time;
    });
}

}  // namespace lv2drive
