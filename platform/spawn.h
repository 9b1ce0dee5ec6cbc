// Starting a program without a shell: the arguments go to it as they are, its standard input
// reads /dev/null, the rest of its environment and descriptors are ours.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ProgramLookup {
    Exact,       // argv[0] is the program's path
    SearchPath,  // argv[0] without a slash is looked for in PATH
};

// The child's process id, or nothing when it could not start (`error`, when given, then says
// which program and why).
std::optional<pid_t> Spawn(const std::vector<std::string>& argv, ProgramLookup lookup,
                           std::string* error = nullptr);
// The same with the child's working folder set to `directory` before the program starts.
std::optional<pid_t> SpawnIn(const std::vector<std::string>& argv, ProgramLookup lookup,
                             const std::string& directory, std::string* error = nullptr);

}  // namespace platform
