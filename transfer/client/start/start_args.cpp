/*
 * Turns the argument list into start flags and one command line. ParseStartArgs looks for the
 * words that steer the start itself and leaves the rest to JoinCommandLine, whose result is the
 * line to run. Matching rests on SameWord and Trim, which work on views and copy nothing.
 */
#include "transfer/client/start/start_args.h"

#include <algorithm>
#include <cctype>

namespace tarvex {
namespace start_args {

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts are needed since toupper is undefined for negative char values. A prefix does not match:
// "QUI" is not "QUIT".
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The result points into `text` and must not outlive it. For " ab " the first kept index is 1 and
// the last 2, so the length is 2; text made up only of `chars` gives an empty view.
std::string_view Trim(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

// "/NOREST", also quoted or with white space around it and after the slash.
bool IsNoRest(std::string_view arg) {
    // White space goes first, then the quotes: ` "/ norest" ` becomes `"/ norest"`, then `/
    // norest`, and trimming after the slash leaves `norest`, which matches.
    arg = Trim(Trim(arg, " \t\r\n"), "\"");
    if (arg.empty() || arg.front() != '/') return false;
    return SameWord(Trim(arg.substr(1), " \t\r\n"), "NOREST");
}

}  // namespace start_args

StartArgs ParseStartArgs(const std::vector<std::string>& args) {
    StartArgs out;
    // These words count only when they stand alone, so "QUIT /NOREST" sets no quit flag and
    // reaches the client as a line. The help options are matched exactly, the other two in either
    // case.
    if (args.size() == 1) {
        out.help = args[0] == "--help" || args[0] == "-h";
        out.quit = start_args::SameWord(args[0], "QUIT");
        out.dispatch = start_args::SameWord(args[0], "DISPATCH");
    }
    const bool pick = !args.empty() && start_args::SameWord(args[0], "PICK");
    // Starts at the second argument, as the first is the command: a lone "/NOREST" does not change
    // `restore`. "/CANCEL" matters only after PICK, and the words found here also stay in the
    // line.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (start_args::IsNoRest(args[i])) out.restore = false;
        if (pick && start_args::SameWord(start_args::Trim(args[i], " \t\r\n"), "/CANCEL"))
            out.running_only = true;
    }
    // DISPATCH starts the service: there is no line to run.
    if (!out.dispatch) out.line = JoinCommandLine(args);
    return out;
}

const char* UsageText() {
    return "usage: tarvex [LINE...]\n"
           "\n"
           "The transfer client. One runs per user: a later start hands its arguments, joined into\n"
           "one line of the client's command language, to the running client and ends.\n"
           "\n"
           "  tarvex                 start the client, or bring the running one to the front\n"
           "  tarvex LINE...         run the line in the client (started first when none runs):\n"
           "                         CP, SYNCHRO, MIRROR1, MIRROR2, OPEN, VIEW, EDIT, PRINT, REG,\n"
           "                         UNREG, REN, RM, MKDIR, WATCH, STOP, RESTART, PAUSE, RESUME,\n"
           "                         DROP, BROWSE, PICK, DSEDIT, HELP, QUIT, EXIT\n"
           "  tarvex QUIT            end the running client; without one, end at once\n"
           "  tarvex DISPATCH        run without windows or questions (the service mode) until a\n"
           "                         normal start takes its place\n"
           "  ... /NOREST            as the second or a later argument: do not resume the requests\n"
           "                         that were interrupted\n"
           "  --help, -h             show this text\n"
           "\n"
           "tvx-run runs the same lines without windows and waits for their requests.\n"
           "\n"
           "Exit status:\n"
           "  0  the client ran and ended, or the line was handed to the running client\n"
           "  1  the start failed (its runtime folder, the library or the data sources), or the\n"
           "     running client could not be reached\n";
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        // An empty argument needs its quotes or it would vanish from the line: CP, my file and an
        // empty one give `CP "my file" ""`. Only a space or tab otherwise causes quoting.
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote) line += '"';
        line += arg;
        if (quote) line += '"';
    }
    return line;
}

}  // namespace tarvex
