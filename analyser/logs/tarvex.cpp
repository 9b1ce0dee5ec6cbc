/*
 * Runs an external transfer client as a child process and learns how a command ended from a small
 * result file the client writes. Builders such as RegisterCommand make a Command; StartClient
 * checks its texts, reserves a result name, spawns the client and lets WaitForResult poll child
 * and file; the bytes then go to ParseResultOutcome or ParsePickResult. Children that have not
 * ended when the wait is over are kept in one static list and reaped when the client is started
 * again. Apart from this, ParseDataSourceNode reads stored settings from the client's own data
 * file.
 */
#include "analyser/logs/tarvex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <thread>

#include "analyser/common/file_utils.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cls_log_set.h"
#include "platform/app_dirs.h"
#include "platform/spawn.h"

namespace Tarvex {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kDefaultTimedWait{30000};
constexpr milliseconds kPollInterval{100};
// Result files older than this were left by commands nobody waits for any more.
constexpr auto kStaleResultAge = std::chrono::hours(1);
constexpr std::string_view kResultPrefix = "BRN";

// Without hooks from the services the reference is bound to a static empty set, so callers need to
// test only the single hook they want to call.
const WaitHooks& Hooks() {
    static const WaitHooks none;
    const WaitHooks* hooks = Services::Current().waits.get();
    return hooks != nullptr ? *hooks : none;
}

milliseconds& TimedLimit() {
    static milliseconds limit = kDefaultTimedWait;
    return limit;
}

// Children started without waiting for their end; reaped at later commands so none stays a
// zombie for long.
std::vector<pid_t>& StartedChildren() {
    static std::vector<pid_t> children;
    return children;
}

void ReapFinishedChildren() {
    auto& children = StartedChildren();
    // waitpid gives 0 while the child runs, its pid once it is reaped and -1 when there is no such
    // child to wait for; the last two both drop the entry.
    std::erase_if(children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void Pump(milliseconds interval) {
    if (Hooks().pump)
        Hooks().pump(interval);
    else
        std::this_thread::sleep_for(interval);
}

void DeleteStaleResults(const std::string& folder) {
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Only regular files with the prefix are candidates, so anything else in the folder stays.
        if (!name.starts_with(kResultPrefix) || !entry.is_regular_file(error)) continue;
        const auto written = entry.last_write_time(error);
        // A file whose time could not be read is kept. One written 59 minutes ago stays as well,
        // since a command may still be waiting for it.
        if (!error && now - written > kStaleResultAge) fs::remove(entry.path(), error);
    }
}

// A free name in the private folder: mkstemp reserves it, and it is removed at once so that the
// file exists only once the client writes it.
std::optional<std::string> NewResultFileName() {
    const auto folder = ResultFolder();
    if (!folder) return std::nullopt;
    DeleteStaleResults(*folder);
    std::string pattern = *folder + "/" + std::string(kResultPrefix) + "XXXXXX";
    // mkstemp replaces the six X in place, so pattern holds the real name afterwards.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    ::unlink(pattern.c_str());
    return pattern;
}

bool IsControl(char c) {
    // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 letters, do not turn negative and
    // count as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// These texts become command-line arguments. Blanks are accepted; a double quote, a line break or
// a tab is not.
bool HasRefusedCharacter(std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return c == '"' || IsControl(c); });
}

// The result file's bytes when it is a regular file of this user within the size limit.
std::optional<std::string> ReadOwnSmallFile(const std::string& path, std::uintmax_t limit) {
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, O_NONBLOCK keeps it from
    // hanging on a FIFO without a writer, and O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    // The checks ask the open descriptor, not the path, so they hold for the very file read below
    // even if the name is replaced in between.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
        static_cast<std::uintmax_t>(info.st_size) <= limit) {
        std::string content(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t have = 0;
        // read may deliver less than asked, so the loop goes on until the size from fstat is
        // reached. An interrupted call is repeated; an early end or an error leaves the shorter
        // content, not nullopt.
        while (have < content.size()) {
            const ssize_t n = ::read(fd, content.data() + have, content.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        content.resize(have);
        bytes = std::move(content);
    }
    ::close(fd);
    return bytes;
}

// The line at the start of text (up to LF, a CR before it dropped) and the text after it.
std::string_view NextLine(std::string_view& text) {
    // Without an LF the whole text is the last line and the rest becomes empty. "1.0\r\n1\n" gives
    // "1.0", then "1", then empty lines however often it is called.
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<pid_t> Spawn(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return platform::Spawn(argv, platform::ProgramLookup::Exact);
}

// A result file is complete once it holds its first two lines and a line end after each, or
// once it stopped growing between two polls and has something in it or its writer has ended.
bool ResultLooksComplete(const std::string& path, std::uintmax_t& last_size, bool writer_ended) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return false;
    // The caller starts last_size at the largest value, so the first look does not count as
    // stable. A file holding "1.0\n1" has one line end and is incomplete at first, but complete at
    // the next poll if it still has 5 bytes.
    const bool stable = size == last_size;
    last_size = size;
    // An empty file that does not grow is accepted only after the client has ended, because a
    // running client may have created it and not written yet.
    if (stable && (size > 0 || writer_ended)) return true;
    const auto bytes = ReadOwnSmallFile(path, kMaxResultFileBytes);
    return bytes && std::ranges::count(*bytes, '\n') >= 2;
}

enum class ChildState { Running, EndedWell, Failed };

// The exit status of a child can be collected only once. It is therefore kept in last, and reaped
// makes later polls return it without calling waitpid again.
ChildState PollChild(pid_t pid, bool& reaped, ChildState& last) {
    if (reaped) return last;
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) return ChildState::Running;
    reaped = true;
    // A waitpid error (-1) leaves no status to judge and counts as EndedWell, so it does not end
    // the wait as a failure; the result file decides.
    last = done > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) ? ChildState::Failed
                                                                        : ChildState::EndedWell;
    return last;
}

// How a started command ended for the analyser.
struct RunEnd {
    // NotStarted is the default, so a plain "return {}" in StartClient reports that no client was
    // started.
    enum class How { NotStarted, Answered, Cancelled, TimedOut, ClientFailed };
    How how = How::NotStarted;
    // Answered: the result file's bytes (nullopt when it was not a readable file of this user).
    std::optional<std::string> bytes;
};

// The user stopped waiting for a command whose window stays open in the client: the client is
// told to close it (a second start, not waited for).
void EndClientWindow(const Command& command, const std::string& program,
                     const std::string& result_file) {
    if (command.cancel_arguments.empty()) return;
    std::vector<std::string> arguments = command.cancel_arguments;
    // The second start names the same result file as the command it ends.
    arguments.push_back("/Result=" + result_file);
    if (const auto pid = Spawn(program, arguments)) StartedChildren().push_back(*pid);
}

// Polls until one of four ends is reached: a complete result file, a failed client without a file,
// the time limit or the user's cancel. The limit applies only to timed commands and the cancel
// only to Wait::UntilDone. The result file is removed on every way out, and a child still running
// is left to StartedChildren.
RunEnd WaitForResult(const Command& command, const std::string& program, pid_t pid,
                     const std::string& result_file) {
    const bool untimed = command.wait == Wait::UntilDone;
    // The limit is read once here, so a later SetTimedWaitLimit does not change a wait under way.
    const auto deadline = std::chrono::steady_clock::now() + TimedWaitLimit();
    if (untimed && Hooks().show_waiting) Hooks().show_waiting(command.waiting_caption);
    bool reaped = false;
    ChildState child = ChildState::Running;
    std::uintmax_t last_size = static_cast<std::uintmax_t>(-1);
    std::optional<RunEnd> end;
    while (!end) {
        // The child is polled before the file is looked for. In the other order, a client that
        // writes its answer and exits with an error between the two steps would be taken for one
        // that wrote nothing.
        const ChildState state = PollChild(pid, reaped, child);
        std::error_code error;
        if (fs::exists(fs::symlink_status(result_file, error))) {
            if (ResultLooksComplete(result_file, last_size, state != ChildState::Running)) {
                end = RunEnd{.how = RunEnd::How::Answered,
                             .bytes = ReadOwnSmallFile(result_file, kMaxResultFileBytes)};
            }
        } else if (state == ChildState::Failed) {
            // Only a failing exit ends the wait here. A client that exits with 0 and has left no
            // file keeps the loop going until the limit or the user's cancel.
            end = RunEnd{.how = RunEnd::How::ClientFailed,
                         .bytes = std::nullopt};  // gave up before writing anything
        }
        // An answer found in this round wins over a deadline or a cancel that falls in the same
        // round.
        if (end) break;
        if (!untimed && std::chrono::steady_clock::now() >= deadline)
            end = RunEnd{.how = RunEnd::How::TimedOut, .bytes = std::nullopt};
        if (untimed && Hooks().cancelled && Hooks().cancelled())
            end = RunEnd{.how = RunEnd::How::Cancelled, .bytes = std::nullopt};
        if (!end) Pump(kPollInterval);
    }
    if (untimed && Hooks().show_waiting) Hooks().show_waiting("");
    if (end->how == RunEnd::How::Cancelled) EndClientWindow(command, program, result_file);
    // Read, or given up on: a file the client writes later is removed as stale by a later
    // command.
    std::error_code error;
    fs::remove(result_file, error);
    // A pid already reaped must stay out of the list, since the system may give the number to a
    // later child.
    if (!reaped) StartedChildren().push_back(pid);
    return *end;
}

// Starts the client with the command and, for a command that waits, waits for its result file.
RunEnd StartClient(const Command& command) {
    ReapFinishedChildren();
    // Checked before a result name is reserved or anything is started, so a refused command leaves
    // nothing behind.
    if (command.arguments.empty() || RefusedArgument(command)) return {};
    const std::string program = ClientExePath();
    if (program.empty()) return {};
    std::vector<std::string> arguments = command.arguments;
    std::string result_file;
    if (command.wait != Wait::None) {
        const auto reserved = NewResultFileName();
        if (!reserved) return {};
        result_file = *reserved;
        // The option goes right behind the verb: "reg", "/NoInfo" becomes "reg", "/Result=...",
        // "/NoInfo". Inserting at position 1 needs the non-empty list checked above.
        arguments.insert(arguments.begin() + 1, "/Result=" + result_file);
    }
    const auto pid = Spawn(program, arguments);
    if (!pid) return {};
    if (command.wait == Wait::None) {
        StartedChildren().push_back(*pid);
        // For a command that does not wait, Answered means only that the client was started; there
        // are no bytes to read.
        return RunEnd{.how = RunEnd::How::Answered, .bytes = std::nullopt};
    }
    return WaitForResult(command, program, *pid, result_file);
}

// Lets a double quote pass, unlike HasRefusedCharacter: this test is applied to values that come
// from the client, not to arguments sent to it.
bool HasControlCharacter(std::string_view text) {
    return std::ranges::any_of(text, IsControl);
}

PickResult PickCancelled() {
    return PickResult{
        .kind = PickResult::Kind::Cancelled, .server = {}, .folder = {}, .message = {}};
}

PickResult PickFailed(std::string message) {
    return PickResult{.kind = PickResult::Kind::Failed,
                      .server = {},
                      .folder = {},
                      .message = std::move(message)};
}

Command MakeCommand(std::vector<std::string> arguments, Wait wait,
                    std::string waiting_caption = {}) {
    return Command{.arguments = std::move(arguments),
                   .wait = wait,
                   .waiting_caption = std::move(waiting_caption),
                   .refused_text = std::nullopt,
                   .cancel_arguments = {}};
}

// Notes the first refused text among those a command is built from (the user name, for one,
// crosses percent-encoded, but a quote in it is still a mistake the user must mend).
void CheckSourceTexts(Command& command, std::initializer_list<std::string_view> texts) {
    for (const std::string_view text : texts)
        if (!command.refused_text && HasRefusedCharacter(text)) command.refused_text = text;
}

}  // namespace

// LogSetId is left alone, because the readers below clear the other fields first and then use it
// to find the node.
void ClearRemoteFields(RemoteFields& fields) {
    fields.Anonymous = false;
    fields.Server.clear();
    fields.UserName.clear();
    fields.LogsDir.clear();
}

milliseconds TimedWaitLimit() {
    return TimedLimit();
}

void SetTimedWaitLimit(milliseconds limit) {
    // Zero or a negative limit brings back the default of 30 seconds.
    TimedLimit() = limit.count() > 0 ? limit : kDefaultTimedWait;
}

std::optional<std::string> ResultFolder() {
    const std::string folder = platform::runtime_dir("logvane-tarvex").string();
    // An existing folder is the normal case after the first command. The mode 0700 applies only to
    // a folder made here, so is_private_folder decides about one that was there before.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!platform::is_private_folder(folder)) return std::nullopt;
    return folder;
}

std::string ClientExePath() {
    std::string path(TextCodec::TrimBlanks(
        RegUtil::GetString(RegUtil::HKEY_LOCAL_MACHINE, kInitKey, kMainExeValue)));
    // A configured path is returned as it stands, without testing that the file exists;
    // IsClientInstalled does that. Only an unset or blank value leads to the program's own folder.
    if (!path.empty()) return path;
    return ClientInFolder(platform::program_dir());
}

std::string ClientInFolder(const fs::path& folder) {
    if (folder.empty()) return {};
    const fs::path program = folder / kClientProgram;
    std::error_code error;
    // A file that is not regular or that this user may not execute gives "", which callers take as
    // no client found.
    if (!fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) return {};
    return program.string();
}

std::string ClientDataFolder() {
    return std::string(TextCodec::TrimBlanks(
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, kInitKey, kDataValue)));
}

// Site "Website3" and log set 2 give "Logvane|Website3|LogSet2|". DataSourceUrl builds on this
// name and ParseDataSourceNode spells it out again without the last bar, so all three must change
// together.
std::string DataSourceName(std::string_view site_id, std::int32_t log_set_id) {
    return "Logvane|" + std::string(site_id) + "|LogSet" + std::to_string(log_set_id) + "|";
}

std::string DataSourceUrl(std::string_view site_id, std::int32_t log_set_id) {
    return "tarvex://FTP|" + DataSourceName(site_id, log_set_id);
}

std::string BuildFtpUrl(std::string_view server, bool anonymous, std::string_view user_name,
                        std::string_view directory, bool trailing_slash) {
    // An anonymous login overrides whatever user_name holds.
    return Utils::MakeFtpUrl(server, false, anonymous ? std::string_view("anonymous") : user_name,
                             {}, directory, trailing_slash);
}

std::optional<std::string> RefusedArgument(const Command& command) {
    // The noted source text comes first: it may stand percent-encoded in the arguments, where the
    // scan below would not find it.
    if (command.refused_text) return command.refused_text;
    for (const std::string& argument : command.arguments)
        if (HasRefusedCharacter(argument)) return argument;
    return std::nullopt;
}

Command RegisterCommand(std::string_view site_id, const RemoteFields& fields) {
    std::vector<std::string> arguments{"reg", "/NoInfo", "/RdOnly", "/UseNew"};
    if (!TextCodec::TrimBlanks(fields.UserName).empty() && !fields.Anonymous)
        arguments.emplace_back("/KeepPass");
    std::string url =
        BuildFtpUrl(fields.Server, fields.Anonymous, fields.UserName, fields.LogsDir, false);
    arguments.push_back(url.empty() ? "ftp://" : std::move(url));
    arguments.push_back(DataSourceName(site_id, fields.LogSetId));
    Command command = MakeCommand(std::move(arguments), Wait::Timed);
    CheckSourceTexts(command, {fields.Server, fields.UserName, fields.LogsDir});
    return command;
}

Command UnregisterCommand(std::string_view site_id, std::int32_t log_set_id) {
    return MakeCommand({"Unreg", "/NoInfo", DataSourceUrl(site_id, log_set_id)}, Wait::Timed);
}

Command EditDataSourceCommand(std::string_view site_id, std::int32_t log_set_id) {
    return MakeCommand({"DsEdit", DataSourceUrl(site_id, log_set_id)}, Wait::UntilDone,
                       "Waiting for the Tarvex settings window to close...");
}

Command BrowseCommand(std::string_view site_id, std::int32_t log_set_id) {
    return MakeCommand({"Browse", DataSourceUrl(site_id, log_set_id)}, Wait::None);
}

Command DownloadCommand(std::string_view site_id, const ClsLogSet& log_set) {
    std::vector<std::string> arguments{"CP", "/Binary", "/SkipSz", "/Force"};
    arguments.push_back(DataSourceUrl(site_id, log_set.Id) +
                        FileUtils::UrlPathWithSlash(log_set.RemoteLogSetInfo.LogsDir, true) + "*");
    // The source comes first and the target folder second; a log set without a local path sends
    // the source alone.
    if (!log_set.PathWithSlash().empty()) arguments.push_back(log_set.PathWithSlash());
    return MakeCommand(
        std::move(arguments), Wait::UntilDone,
        "Waiting for the download of log set " + std::to_string(log_set.Id) + " to finish...");
}

bool RunClientCommand(const Command& command) {
    return RunClientCommandWithReason(command).ok;
}

Outcome RunClientCommandWithReason(const Command& command) {
    const RunEnd end = StartClient(command);
    switch (end.how) {
        case RunEnd::How::NotStarted:
            // StartClient returns the same NotStarted for several causes, so the checks are
            // repeated here to choose the words.
            if (RefusedArgument(command))
                return {.ok = false, .why = "A text cannot be passed to Tarvex."};
            return {.ok = false,
                    .why = ClientExePath().empty() ? "Tarvex was not found."
                                                   : "Tarvex could not be started."};
        case RunEnd::How::Cancelled:
            return {.ok = false, .why = "You stopped waiting for Tarvex."};
        case RunEnd::How::TimedOut:
            return {.ok = false, .why = "Tarvex did not answer in time."};
        case RunEnd::How::ClientFailed:
            return {.ok = false, .why = "Tarvex ended without an answer."};
        case RunEnd::How::Answered:
            break;
    }
    // Must come before the test of the bytes: a command that does not wait has none and would be
    // reported as unreadable.
    if (command.wait == Wait::None) return {.ok = true, .why = {}};
    if (!end.bytes) return {.ok = false, .why = "Tarvex's answer could not be read."};
    return ParseResultOutcome(*end.bytes);
}

// An answer holds a version, a flag, a status and an error, one per line. "1.0\n0\nFailed\nNo
// route\n" gives "Tarvex reported: No route"; without the fourth line the status is used and it
// gives "Tarvex reported: Failed". Success is settled first by ParseResultText, so from then on
// only flag 0 is a readable answer.
Outcome ParseResultOutcome(std::string_view bytes) {
    if (ParseResultText(bytes)) return {.ok = true, .why = {}};
    std::string_view rest = bytes;
    const std::string_view version = TextCodec::TrimSpace(NextLine(rest));
    const std::string_view flag = TextCodec::TrimSpace(NextLine(rest));
    if (version != "1.0" || flag != "0")
        return {.ok = false, .why = "Tarvex gave an answer that cannot be read."};
    const std::string_view status = TextCodec::TrimSpace(NextLine(rest));
    const std::string_view error = TextCodec::TrimSpace(NextLine(rest));
    // The client's words, as one line of plain text.
    std::string message(!error.empty() ? error : status);
    std::ranges::replace_if(message, IsControl, ' ');
    if (message.size() > 500) message.resize(500);
    if (message.empty()) return {.ok = false, .why = "Tarvex reported a failure."};
    return {.ok = false, .why = "Tarvex reported: " + message};
}

// Success needs both lines: "1.0\n1\n" is true, while "1.0" alone, "1.0\n0" and an empty text are
// false. Later lines are not looked at.
bool ParseResultText(std::string_view bytes) {
    std::string_view rest = bytes;
    if (rest.empty() || TextCodec::TrimSpace(NextLine(rest)) != "1.0") return false;
    if (rest.empty()) return false;
    return TextCodec::TrimSpace(NextLine(rest)) == "1";
}

bool ReadResultFile(const std::string& path) {
    const auto bytes = ReadOwnSmallFile(path, kMaxResultFileBytes);
    std::error_code error;
    // Removed whatever it held and even when it could not be read, so a result is meant to be read
    // once.
    fs::remove(path, error);
    return bytes && ParseResultText(*bytes);
}

// Sets why only when it returns nullopt; after success the caller's text is unchanged.
std::optional<std::string> PickAddress(std::string_view server, bool anonymous,
                                       std::string_view user_name, std::string_view directory,
                                       std::string& why) {
    std::string_view host = TextCodec::TrimBlanks(server);
    std::string scheme = "ftp";
    if (const auto colon = host.find("://"); colon != std::string_view::npos) {
        scheme = TextCodec::AsciiLower(host.substr(0, colon));
        host = host.substr(colon + 3);
    }
    if (scheme != "ftp" && scheme != "ftps" && scheme != "sftp") {
        why = "Only FTP, FTPS and SFTP servers can be selected.";
        return std::nullopt;
    }
    if (host.empty()) {
        why = "Please enter the FTP server whose logs directory you want to pick.";
        return std::nullopt;
    }
    // A host and a port; a login, a path or a query belong in the other fields.
    if (host.find_first_of("/@?#\\ \t") != std::string_view::npos) {
        why =
            "The FTP server field may hold only a server name and a port, as in "
            "ftp.example.com or ftp.example.com:2121.";
        return std::nullopt;
    }
    std::string url = BuildFtpUrl(host, anonymous, user_name, directory, false);
    return scheme + url.substr(std::string_view("ftp").size());
}

Command PickCommand(std::string_view address, std::string_view user_name,
                    std::string_view directory) {
    Command command = MakeCommand({"Pick", "/NoInfo", std::string(address)}, Wait::UntilDone,
                                  "Waiting for the logs directory to be picked in Tarvex...");
    // Lets EndClientWindow close the browse window when the user stops waiting. The other builders
    // here leave this list empty.
    command.cancel_arguments = {"Pick", "/Cancel"};
    // The address holds these texts already built into a URL, so they are checked in the form the
    // user typed.
    CheckSourceTexts(command, {user_name, directory});
    return command;
}

PickResult ParsePickResult(std::string_view bytes) {
    std::string_view rest = bytes;
    const std::string_view version = TextCodec::TrimSpace(NextLine(rest));
    const std::string_view flag = TextCodec::TrimSpace(NextLine(rest));
    const std::string_view status = TextCodec::TrimSpace(NextLine(rest));
    if (version != "1.0" || (flag != "1" && flag != "0"))
        return PickFailed("Tarvex gave an answer that cannot be read.");
    if (flag == "0") {
        // Closing the window without a choice is no failure and carries no message.
        if (status == "Cancelled") return PickCancelled();
        // The client's message, shown as one line of plain text.
        std::string message(TextCodec::TrimSpace(rest));
        std::ranges::replace_if(message, IsControl, ' ');
        if (message.size() > 500) message.resize(500);
        return PickFailed(message.empty() ? "Tarvex could not open the server."
                                          : "Tarvex could not open the server: " + message);
    }
    // Not trimmed, unlike the three lines above, so blanks that belong to a folder name survive.
    const std::string_view server = NextLine(rest);
    const std::string_view folder = NextLine(rest);
    std::string host;
    for (const std::string_view scheme : {"ftp://", "ftps://", "sftp://"}) {
        if (server.starts_with(scheme)) host = std::string(server.substr(scheme.size()));
        if (!host.empty()) break;
    }
    // Text after the folder line refuses the whole answer, so a folder name broken over two lines
    // is not taken by its first half.
    if (host.empty() || folder.empty() || HasControlCharacter(server) ||
        HasControlCharacter(folder) || !rest.empty())
        return PickFailed("Tarvex answered without a server and a folder.");
    return PickResult{.kind = PickResult::Kind::Picked,
                      .server = server.starts_with("ftp://") ? host : std::string(server),
                      .folder = std::string(folder),
                      .message = {}};
}

PickResult RunPickCommand(const Command& command) {
    // Tested before the start so that a missing client gets the advice to install it, not the
    // short "could not be started".
    if (!IsClientInstalled())
        return PickFailed(
            "Tarvex, the transfer client, was not found, so the logs directory "
            "cannot be picked in its browse window. Please install the tarvex "
            "package and try again, or type the server and the directory.");
    const RunEnd end = StartClient(command);
    switch (end.how) {
        case RunEnd::How::NotStarted:
            return PickFailed("Tarvex could not be started.");
        case RunEnd::How::Cancelled:
            return PickCancelled();
        case RunEnd::How::TimedOut:
        case RunEnd::How::ClientFailed:
            return PickFailed("Tarvex ended without an answer.");
        case RunEnd::How::Answered:
            break;
    }
    if (!end.bytes) return PickFailed("Tarvex's answer could not be read.");
    return ParsePickResult(*end.bytes);
}

bool RegisterLogSet(std::string_view site_id, const RemoteFields& fields) {
    return RunClientCommand(RegisterCommand(site_id, fields));
}

bool UnregisterLogSet(std::string_view site_id, std::int32_t log_set_id) {
    return RunClientCommand(UnregisterCommand(site_id, log_set_id));
}

bool EditDataSource(std::string_view site_id, std::int32_t log_set_id) {
    return RunClientCommand(EditDataSourceCommand(site_id, log_set_id));
}

bool BrowseLogSet(std::string_view site_id, std::int32_t log_set_id) {
    // True says only that the client was started, since BrowseCommand does not wait.
    return RunClientCommand(BrowseCommand(site_id, log_set_id));
}

bool DownloadLogSet(std::string_view site_id, const ClsLogSet& log_set) {
    return RunClientCommand(DownloadCommand(site_id, log_set));
}

// Looks for the node line of this site and log set, then takes the "set" lines below it up to the
// first blank line. The caller must fill in LogSetId beforehand. The other fields are cleared
// first, so they are empty when the result is false.
bool ParseDataSourceNode(std::string_view bytes, std::string_view site_id, RemoteFields& fields) {
    ClearRemoteFields(fields);
    if (fields.LogSetId < 0 || bytes.starts_with("ENC-BF")) return false;
    // Compared with the whole line, so log set 1 does not match the node of log set 12.
    const std::string node_line =
        TextCodec::AsciiLower("NODE: TYPE = FTP NAME = Tarvex|FTP|Logvane|" + std::string(site_id) +
                              "|LogSet" + std::to_string(fields.LogSetId));
    struct Key {
        std::string_view prefix;  // lower case, with its blank
        std::string RemoteFields::*field;
    };
    static constexpr Key kKeys[] = {{"set default_path ", &RemoteFields::LogsDir},
                                    {"set dst_addr ", &RemoteFields::Server},
                                    {"set user ", &RemoteFields::UserName}};
    bool found = false;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::string line(TextCodec::TrimSpace(TextCodec::BytesToText(NextLine(rest))));
        // Keys are matched in the lower-case copy and values cut from the original line: "set
        // dst_addr FTP.Example.com" gives Server "FTP.Example.com". Lower-casing ASCII keeps the
        // length, so the prefix size fits both.
        const std::string lower = TextCodec::AsciiLower(line);
        if (!found) {
            found = lower == node_line;
            continue;
        }
        if (line.empty()) break;
        if (lower == "set anonymous yes") fields.Anonymous = true;
        for (const Key& key : kKeys) {
            // The line was trimmed, so "set user" without a value lacks the blank in the prefix,
            // does not match and leaves the field as it was.
            if (!lower.starts_with(key.prefix)) continue;
            // A value with a control character in it is the file's damage, not a setting.
            const std::string_view value =
                TextCodec::TrimSpace(std::string_view(line).substr(key.prefix.size()));
            // When a key is repeated within the node, the last usable value stands.
            if (!HasControlCharacter(value)) fields.*key.field = std::string(value);
        }
    }
    return found;
}

bool ReadDataSourceNode(RemoteFields& fields, std::string_view site_id, bool use_client) {
    ClearRemoteFields(fields);
    if (fields.LogSetId < 0 || !use_client) return false;
    const std::string folder = ClientDataFolder();
    if (folder.empty()) return false;
    const std::string base = FileUtils::DirWithSlash(folder);
    auto bytes = ReadOwnSmallFile(base + std::string(kDataSourceFile), kMaxDataSourceFileBytes);
    // The older file is tried only when the first cannot be read, not when the first merely lacks
    // the node.
    if (!bytes)
        bytes = ReadOwnSmallFile(base + std::string(kDataSourceFileOld), kMaxDataSourceFileBytes);
    return bytes && ParseDataSourceNode(*bytes, site_id, fields);
}

bool IsClientInstalled() {
    const std::string path = ClientExePath();
    if (path.empty()) return false;
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Only tells the user how to install the client. The result is always false, so a caller does not
// go on as if the client were there now.
bool InstallClient() {
    (void)UiHooks::MessageBox(
        "Tarvex is installed with the system's package manager. Please install the tarvex "
        "package (for example with \"sudo apt install tarvex\") and then try the operation "
        "again.",
        MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
}

void RunClient() {
    ReapFinishedChildren();
    const std::string program = ClientExePath();
    if (program.empty()) return;
    // Started without arguments and without a result file. A failed start is not reported, and the
    // child is reaped by a later command.
    if (const auto pid = Spawn(program, {})) StartedChildren().push_back(*pid);
}

}  // namespace Tarvex
