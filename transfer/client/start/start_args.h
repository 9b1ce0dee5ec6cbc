// The command line of the client as start-up reads it: the single words QUIT and DISPATCH, the
// option NOREST from the second argument on, the text handed to the command language, and
// --help, which prints the usage and starts nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

struct StartArgs {
    // The only argument is --help or -h: print the usage on standard output, start nothing.
    bool help = false;
    // The only argument is QUIT (any letter case): end a running instance, start none.
    bool quit = false;
    // The only argument is DISPATCH: run without a user and give way to any normal start.
    bool dispatch = false;
    // The line only ends something of a running instance (PICK /Cancel: another program stopped
    // waiting for its pick): handed to a running instance, and without one nothing is started.
    bool running_only = false;
    // False when "/NOREST" stands among the second and later arguments.
    bool restore = true;
    // The arguments joined into one command line (empty without arguments, and for DISPATCH).
    std::string line;
};

// The arguments after the program's own path.
[[nodiscard]] StartArgs ParseStartArgs(const std::vector<std::string>& args);

// The usage, options and exit status that --help prints.
[[nodiscard]] const char* UsageText();

// One command line from separate arguments: joined by blanks, an argument that is empty or holds
// a blank or a tab put in double quotes so that it stays one word.
[[nodiscard]] std::string JoinCommandLine(const std::vector<std::string>& args);

}  // namespace tarvex
