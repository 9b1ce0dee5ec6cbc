/*
 * Works out how many CPUs the process may use: the size of its affinity mask, lowered by a control
 * group quota if one is found. The group's path comes from /proc/self/cgroup, and its limit files
 * are read under /sys/fs/cgroup. A file that is missing or does not parse counts as no limit, so
 * the answer is at least 1.
 */
#include "platform/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

// The whole text must be a number; "max", empty text or trailing characters give nullopt.
std::optional<long long> ReadNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> CpusOf(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up, so a quota of 150000 per 100000 gives 2 CPUs, not 1.
    return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The result points into the argument's storage; a ReadFile temporary lasts only to the end of the
// calling expression.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

// The tightest cpu.max of the process's cgroup v2 group and its ancestors: a limit set on a
// parent (a container's slice) holds for every group below it.
std::optional<int> CpusOfCgroup2(const std::string& group) {
    std::optional<int> tightest;
    std::string path = group;
    for (;;) {
        const std::string text = ReadFile("/sys/fs/cgroup" + path + "/cpu.max");
        if (const auto cpus = CpusOfQuota(Trimmed(text)))
            tightest = tightest ? std::min(*tightest, *cpus) : *cpus;
        // From "/a/b" the walk reads "/a/b", "/a" and then the mount's root, where it stops.
        if (path.empty() || path == "/") break;
        const auto slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    return tightest;
}

std::optional<int> CpusOfCgroup1(const std::string& group) {
    for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
        const std::string dir = std::string(mount) + group;
        const auto quota = ReadNumber(Trimmed(ReadFile(dir + "/cpu.cfs_quota_us")));
        const auto period = ReadNumber(Trimmed(ReadFile(dir + "/cpu.cfs_period_us")));
        // The first mount with two readable numbers decides, even when a quota of -1 means no
        // limit.
        if (quota && period) return CpusOf(*quota, *period);
    }
    return std::nullopt;
}

// The limit of /proc/self/cgroup's groups: "0::/path" under cgroup v2, "N:cpu,cpuacct:/path"
// under v1.
std::optional<int> CpusOfControlGroup() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        // A v2 group without a limit does not end the search; later lines may still name a v1
        // group.
        if (line.starts_with("0::")) {
            if (const auto cpus = CpusOfCgroup2(group)) return cpus;
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            if (const auto cpus = CpusOfCgroup1(group)) return cpus;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> CpusOfQuota(std::string_view cpu_max) {
    const auto blank = cpu_max.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const auto quota = ReadNumber(cpu_max.substr(0, blank));
    const auto period = ReadNumber(cpu_max.substr(blank + 1));
    if (!quota || !period) return std::nullopt;
    return CpusOf(*quota, *period);
}

int UsableCpus() {
    int cpus = 1;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // If the mask cannot be read, the count stays 1.
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) cpus = std::max(1, CPU_COUNT(&mask));
    if (const auto granted = CpusOfControlGroup()) cpus = std::min(cpus, *granted);
    return cpus;
}

}  // namespace platform
