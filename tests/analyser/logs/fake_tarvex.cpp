// A stand-in for the transfer client in tests: it appends its arguments to the file named by
// FAKE_TARVEX_ARGV (one line per start, the arguments separated by TAB), and then acts as
// FAKE_TARVEX_MODE says:
//   "" or "ok"  writes FAKE_TARVEX_RESULT (default "1.0\r\n1\r\nReady\r\n") to the "/Result="
//               file, when the command names one;
//   "silent"    writes no result file and ends well (as a client that forwarded its command);
//   "fail"      writes no result file and ends with status 3;
//   "ds"        as "ok", and first writes FAKE_TARVEX_DS (the data-source file's text) to
//               $FAKE_TARVEX_DATA/tarvex.ds, as the client's settings window does when it closes.
// A "CP" start in any mode but "fail" first writes the files FAKE_TARVEX_DROP names (separated by
// commas) into its last argument, the local folder, each holding one log line, as a download
// does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

std::string Env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string log = Env("FAKE_TARVEX_ARGV");
    std::string result_file;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (i > 1) line += '\t';
        line += argument;
        if (argument.starts_with("/Result=")) result_file = argument.substr(8);
    }
    if (!log.empty()) {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        out << line << '\n';
    }
    const std::string mode = Env("FAKE_TARVEX_MODE");
    if (mode == "fail") return 3;
    const std::string drop = Env("FAKE_TARVEX_DROP");
    if (argc > 2 && std::string_view(argv[1]) == "CP" && !drop.empty()) {
        std::string folder = argv[argc - 1];
        if (!folder.empty() && folder.back() != '/') folder += '/';
        std::size_t start = 0;
        while (start <= drop.size()) {
            const std::size_t comma = std::min(drop.find(',', start), drop.size());
            const std::string name = drop.substr(start, comma - start);
            if (!name.empty())
                WriteFile(folder + name,
                          "127.0.0.1 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.0\" 200 "
                          "5\n");
            start = comma + 1;
        }
    }
    if (mode == "silent") return 0;
    if (mode == "ds") WriteFile(Env("FAKE_TARVEX_DATA") + "/tarvex.ds", Env("FAKE_TARVEX_DS"));
    if (!result_file.empty())
        WriteFile(result_file, Env("FAKE_TARVEX_RESULT", "1.0\r\n1\r\nReady\r\n"));
    return 0;
}
