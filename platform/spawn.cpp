/*
 * Starts a child process with posix_spawn and returns its id without waiting for it. The two
 * public functions differ only in whether they pass a folder to Start, which does the work: it
 * builds the argument array, queues the file actions the child performs before the program runs,
 * spawns, and turns a spawn error into text.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>

#include <cstring>

extern char** environ;

namespace platform {

namespace {

std::optional<pid_t> Start(const std::vector<std::string>& argv, ProgramLookup lookup,
                           const std::string* directory, std::string* error) {
    if (argv.empty()) return std::nullopt;
    std::vector<std::string> texts = argv;
    // posix_spawn takes a null-terminated array of char*. These point into texts, which must stay
    // unchanged until the call returns.
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());
    pid_t pid = 0;
    // The call returns the error number itself instead of setting errno, so strerror is given this
    // result.
    const int failed =
        lookup == ProgramLookup::SearchPath
            ? ::posix_spawnp(&pid, texts[0].c_str(), &actions, nullptr, pointers.data(), environ)
            : ::posix_spawn(&pid, texts[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) return pid;
    if (error) *error = texts[0] + ": " + std::strerror(failed);
    return std::nullopt;
}

}  // namespace

std::optional<pid_t> Spawn(const std::vector<std::string>& argv, ProgramLookup lookup,
                           std::string* error) {
    return Start(argv, lookup, nullptr, error);
}

std::optional<pid_t> SpawnIn(const std::vector<std::string>& argv, ProgramLookup lookup,
                             const std::string& directory, std::string* error) {
    return Start(argv, lookup, &directory, error);
}

}  // namespace platform
