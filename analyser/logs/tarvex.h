// Tarvex: the analyser's link to the companion transfer client `tarvex`, a separate program that
// downloads remote logs. Nothing is shared but a command line, a result file, two registry values
// and the client's data-source file:
//   - the client's installer records its executable as the machine-wide value "MainExe" and the
//     client its per-user data folder as the per-user value "Data", both under kInitKey; without
//     "MainExe" the client is the program kClientProgram beside the analyser's own (the build
//     tree and an installation put both into one bin/ folder);
//   - every command starts the client once with an argument vector (never a shell): the verb,
//     "/Result=<file>" when the analyser waits for the outcome, the verb's options, the arguments;
//   - the client writes the result file ("1.0", "1" or "0", the status, the last error; CR LF) in
//     a folder private to the user; the analyser reads it once and deletes it;
//   - a log set on a remote server is the client's data source "Logvane|<site>|LogSet<n>|", the
//     URI "tarvex://FTP|Logvane|<site>|LogSet<n>|" names it, and its node in the data-source file
//     tells how the client stored it (ReadDataSourceNode).
//   - PICK lets the user choose a folder in the client's browse window: the client answers in the
//     result file with the server and the folder (ParsePickResult). When the user stops waiting,
//     "Pick /Cancel /Result=<that file>" closes the window in the client.
// Passwords never cross: the client keeps the login (and asks for a password it lacks). Texts that
// cross in the arguments (server, user, folders) may hold no double quote and no control character:
// the client joins a forwarded command line into one text, where a quote could add an option such
// as /DelSrc.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ClsLogSet;

namespace Tarvex {

// The client's key: "MainExe" machine-wide, "Data" per user.
inline constexpr std::string_view kInitKey = "Software\\Kestrum\\Tarvex\\Init";
inline constexpr std::string_view kMainExeValue = "MainExe";
inline constexpr std::string_view kDataValue = "Data";
// The client's program file beside the analyser's.
inline constexpr std::string_view kClientProgram = "tarvex";
// The data-source file in the "Data" folder; the older spelling is read when this one is missing.
inline constexpr std::string_view kDataSourceFile = "tarvex.ds";
inline constexpr std::string_view kDataSourceFileOld = "Tarvex.DS";
// Inputs larger than these are not read: a result file holds four short lines, a data-source
// file one block per data source.
inline constexpr std::uintmax_t kMaxResultFileBytes = 64 * 1024;
inline constexpr std::uintmax_t kMaxDataSourceFileBytes = 16 * 1024 * 1024;

// A log set's remote location as the wizard edits it and the client stores it.
struct RemoteFields {
    std::int32_t LogSetId = -1;  // negative: none
    std::string Server;
    bool Anonymous = false;
    std::string UserName;
    std::string LogsDir;
};

// Anonymous false, the texts empty; LogSetId kept.
void ClearRemoteFields(RemoteFields& fields);

// How long the analyser waits for a command's result file.
enum class Wait {
    None,       // not at all (Browse)
    Timed,      // up to TimedWaitLimit() (reg, Unreg)
    UntilDone,  // until the file comes or the user cancels (DsEdit, CP)
};

// One command: the arguments after the executable, "/Result=" not yet among them.
struct Command {
    std::vector<std::string> arguments;
    Wait wait = Wait::None;
    // Shown while an untimed command is waited for.
    std::string waiting_caption;
    // The first text the command was built from that may not cross (see RefusedArgument);
    // such a command never starts.
    std::optional<std::string> refused_text;
    // When the user cancels the waiting for a command that left a window open in the client
    // (PICK): the line that ends that window, started with "/Result=<the same file>" appended
    // (the file names the window to the client). Empty: nothing is sent.
    std::vector<std::string> cancel_arguments;
};

// What a waiting command needs of the program: letting its events run for a while (the poll
// interval; the windows stay live), and, for untimed waits, showing a cancellable "waiting" state.
// The hooks are those of the installed services (services.h: waits); without them the wait sleeps
// and cannot be cancelled.
struct WaitHooks {
    std::function<void(std::chrono::milliseconds)> pump;
    // Called with the caption when an untimed wait starts and with "" when it ends.
    std::function<void(std::string_view caption)> show_waiting;
    // True once the user has cancelled the waiting state shown.
    std::function<bool()> cancelled;
};

// The timed wait's limit (30 s); tests shorten it. Zero or negative restores the default.
[[nodiscard]] std::chrono::milliseconds TimedWaitLimit();
void SetTimedWaitLimit(std::chrono::milliseconds limit);

// The folder of the result files: "$XDG_RUNTIME_DIR/logvane-tarvex" (or, without a runtime folder,
// "/tmp/logvane-tarvex-<uid>"), created with mode 0700; nullopt when it cannot be made or is not a
// real folder of this user with no access for others.
[[nodiscard]] std::optional<std::string> ResultFolder();

// "MainExe", trimmed; when unset, ClientInFolder of the running program's folder.
[[nodiscard]] std::string ClientExePath();
// kClientProgram in the folder when it is an executable regular file there; else "".
[[nodiscard]] std::string ClientInFolder(const std::filesystem::path& folder);
// "Data", trimmed ("" when unset).
[[nodiscard]] std::string ClientDataFolder();

// "Logvane|<site>|LogSet<n>|" and "tarvex://FTP|Logvane|<site>|LogSet<n>|".
[[nodiscard]] std::string DataSourceName(std::string_view site_id, std::int32_t log_set_id);
[[nodiscard]] std::string DataSourceUrl(std::string_view site_id, std::int32_t log_set_id);
// "ftp://[user@]server<directory as URL path>": texts trimmed, server lower-cased, user
// percent-encoded ("anonymous" when anonymous); "" for an empty server.
[[nodiscard]] std::string BuildFtpUrl(std::string_view server, bool anonymous,
                                      std::string_view user_name, std::string_view directory,
                                      bool trailing_slash);

// The first text a command may not carry (a double quote or a control character in it, in an
// argument or in a text it was built from), or nullopt when all are clean.
[[nodiscard]] std::optional<std::string> RefusedArgument(const Command& command);

// The five commands of a log set (site_id names the web site; the site being deleted for
// Unregister, the open one for the others).
[[nodiscard]] Command RegisterCommand(std::string_view site_id, const RemoteFields& fields);
[[nodiscard]] Command UnregisterCommand(std::string_view site_id, std::int32_t log_set_id);
[[nodiscard]] Command EditDataSourceCommand(std::string_view site_id, std::int32_t log_set_id);
[[nodiscard]] Command BrowseCommand(std::string_view site_id, std::int32_t log_set_id);
[[nodiscard]] Command DownloadCommand(std::string_view site_id, const ClsLogSet& log_set);

// Starts the client with the command. A command with a refused argument, a missing client or a
// failed start gives false and starts nothing. Without a wait the result is true once started.
// Waiting, the private folder is polled every 100 ms for the result file ("/Result=<file>" right
// after the verb); the result is ReadResultFile of it, false when the wait ran out, was cancelled,
// or the client ended with a failure status without writing the file.
[[nodiscard]] bool RunClientCommand(const Command& command);

// A command's outcome with, when it failed, why in one sentence for the user: the client's own
// message from its result file (line 4, else its status on line 3), or what went wrong in
// starting or waiting for it.
struct Outcome {
    bool ok = false;
    std::string why;
};
// RunClientCommand with the reason of a failure.
[[nodiscard]] Outcome RunClientCommandWithReason(const Command& command);
// The outcome a result file's bytes tell.
[[nodiscard]] Outcome ParseResultOutcome(std::string_view bytes);

// The outcome in a result file: line 1 "1.0" and line 2 "1" (each trimmed) give true; anything
// else (missing, not a regular file of this user, larger than kMaxResultFileBytes, too short)
// gives false. The file is deleted whatever it held.
[[nodiscard]] bool ReadResultFile(const std::string& path);
// The same on the file's bytes, without touching any file.
[[nodiscard]] bool ParseResultText(std::string_view bytes);

// ---- picking a folder on a server in the client's browse window

// The outcome of a pick.
struct PickResult {
    enum class Kind { Picked, Cancelled, Failed };
    Kind kind = Kind::Failed;
    // Picked: the server as the server field holds it ("host" or "host:port" for FTP,
    // "ftps://host:port" or "sftp://host:port" for the others) and the folder as the server
    // names it.
    std::string server;
    std::string folder;
    // Failed: why, for the user.
    std::string message;
};

// The address a pick starts at, from the remote-log fields: the scheme of the server field
// ("ftp://", "ftps://", "sftp://"; none: ftp), the user ("anonymous" when anonymous; no
// password), the server and the directory. nullopt with `why` set for an empty server, another
// scheme, or a server field holding more than a host and a port.
[[nodiscard]] std::optional<std::string> PickAddress(std::string_view server, bool anonymous,
                                                     std::string_view user_name,
                                                     std::string_view directory, std::string& why);
// "Pick /NoInfo <address>" (the client takes the first data source of that server without
// asking which), waited for until the user answers in the client or cancels the waiting (which
// closes the client's picking window); user and directory are checked as texts that may not
// cross.
[[nodiscard]] Command PickCommand(std::string_view address, std::string_view user_name,
                                  std::string_view directory);
// The client's answer: "1.0", "1", a status, the server ("ftp://", "ftps://" or "sftp://" with
// host and port) and the folder, each on its line, gives Picked; "0" with the status "Cancelled"
// gives Cancelled; anything else Failed, with the client's message when it gave one.
[[nodiscard]] PickResult ParsePickResult(std::string_view bytes);
// Runs the command; a client that is missing, does not start, ends without an answer, or whose
// waiting the user cancelled gives Failed (Cancelled for the last) without touching any field.
[[nodiscard]] PickResult RunPickCommand(const Command& command);

// Each command run as RunClientCommand runs it.
bool RegisterLogSet(std::string_view site_id, const RemoteFields& fields);
bool UnregisterLogSet(std::string_view site_id, std::int32_t log_set_id);
bool EditDataSource(std::string_view site_id, std::int32_t log_set_id);
bool BrowseLogSet(std::string_view site_id, std::int32_t log_set_id);
bool DownloadLogSet(std::string_view site_id, const ClsLogSet& log_set);

// Fills fields (after ClearRemoteFields) from the node of the log set fields.LogSetId of site_id
// in the client's data-source file; true when the node was found. False without opening anything
// when LogSetId is negative, use_client is false or "Data" is unset; false for a missing,
// oversized or encrypted ("ENC-BF") file.
bool ReadDataSourceNode(RemoteFields& fields, std::string_view site_id, bool use_client);
// The same on the file's bytes.
bool ParseDataSourceNode(std::string_view bytes, std::string_view site_id, RemoteFields& fields);

// True when ClientExePath names an existing regular file (a folder of that name does not
// count).
[[nodiscard]] bool IsClientInstalled();
// The client comes with its package: tells the user to install the tarvex package; false.
bool InstallClient();
// Starts the client without a command; failures are ignored.
void RunClient();

}  // namespace Tarvex
