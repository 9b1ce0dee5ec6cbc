// How many processors this process may really use: the processors of its affinity mask (taskset,
// a container's cpuset), further bounded by the processor time its control group grants (a
// cgroup's cpu.max, or cpu.cfs_quota_us under cgroup v1). std::thread::hardware_concurrency counts
// every processor of the machine and ignores both.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// At least 1.
[[nodiscard]] int UsableCpus();

// The processors a cgroup v2 "cpu.max" text grants ("200000 100000" grants 2, "150000 100000"
// grants 2 as a second thread still gets half a processor), or nothing for "max" or a text it
// cannot read.
[[nodiscard]] std::optional<int> CpusOfQuota(std::string_view cpu_max);

}  // namespace platform
