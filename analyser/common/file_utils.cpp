/*
 * Shapes path, file-name and URL texts and does small jobs on files and folders. No state is kept
 * between calls, so the functions need no order among themselves. ParentFolder passes network
 * paths on to UncParentFolder, and CopyFolderFiles joins names to folders that DirWithSlash has
 * closed with a slash. Failures show as a plain result such as false or an empty text, while
 * AddMarkOfTheWeb simply returns.
 */
#include "analyser/common/file_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "analyser/common/shell_api.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "platform/atomic_file.h"

namespace FileUtils {
namespace fs = std::filesystem;

std::string DirWithSlash(std::string_view path) {
    std::string p(TextCodec::TrimBlanks(path));
    // An empty path is left alone: back() needs at least one character, and adding a slash would
    // turn "no folder" into the root.
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

std::string DirWithoutSlash(std::string_view path) {
    std::string p(TextCodec::TrimBlanks(path));
    if (p.empty()) return p;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string ParentFolder(std::string_view path) {
    std::string p(TextCodec::TrimBlanks(path));
    // Network paths must leave here, because the code below would cut "//srv" at its last slash,
    // position 1, and answer "/".
    if (p.rfind("//", 0) == 0) return UncParentFolder(p);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return p;
    // For "/logs" the substr below would give an empty text, so the root is named outright.
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string UncParentFolder(std::string_view path) {
    const std::string original(TextCodec::TrimBlanks(path));
    std::string p = original;
    while (!p.empty() && p.back() == '/') p.pop_back();
    // Five characters is the shortest server and share, as in "//a/b". The refusals return
    // original, since p has already lost its trailing slashes.
    if (p.size() < 5 || p.rfind("//", 0) != 0) return original;
    const auto server_end = p.find('/', 2);
    if (server_end == std::string::npos || server_end == 2) return original;
    const std::string server = p.substr(2, server_end - 2);
    const std::string rest = p.substr(server_end + 1);
    if (rest.empty() || rest.front() == '/') return original;
    const auto share_end = rest.find('/');
    if (share_end == std::string::npos) return "//" + server + "/" + rest + "/";
    const std::string share = rest.substr(0, share_end);
    // For "//srv/share/a/b" folders starts as "a/b" and is cut to "a". For "//srv/share/a" it is
    // "a", has no slash and becomes empty, which leaves the share root with its closing slash.
    std::string folders = rest.substr(share_end + 1);
    const auto last = folders.rfind('/');
    folders = (last == std::string::npos) ? std::string() : folders.substr(0, last);
    std::string result = "//" + server + "/" + share + "/" + folders;
    return result;
}

bool CreateFolderTree(std::string_view path) {
    const std::string p(TextCodec::TrimBlanks(path));
    if (p.empty()) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    // create_directories also answers false when the folders were already there, so success is
    // judged by existence instead.
    return fs::exists(p, ec);
}

bool CopyFolderFiles(std::string_view source, std::string_view destination, bool include_scripts) {
    const std::string from = DirWithSlash(source);
    const std::string to = DirWithSlash(destination);
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec) return false;
    for (const fs::directory_entry& entry : it) {
        // Subfolders are passed over, not entered, and so is an entry whose type cannot be read.
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        const std::string lower = TextCodec::AsciiLower(name);
        if (lower == "thumbs.db") continue;
        const bool script = lower.ends_with(".js") || lower.ends_with(".htc");
        if (script && !include_scripts) continue;
        const std::string target = to + name;
        // An old file that cannot be moved to the trash ends the run here, before copy_file could
        // overwrite it.
        if (fs::exists(target, ec) && ShellApi::DeleteToRecycleBin(target, false) != 1)
            return false;
        if (!fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec))
            return false;
    }
    return true;
}

// A null file, an empty line and the end of the file all give "", so a reading loop has to ask the
// stream itself whether it has ended.
std::string ReadTextLine(std::FILE* file) {
    std::string bytes;
    if (file == nullptr) return bytes;
    // An int is needed to tell EOF from the byte 0xFF.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\0' || c == '\n') break;
        bytes.push_back(static_cast<char>(c));
    }
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    return TextCodec::BytesToText(bytes);
}

// The replacement goes in unchecked, so it must hold no forbidden character itself; an empty one
// just drops them. "a/b:c" with "-" gives "a-b-c".
std::string SafeFileName(std::string_view name, std::string_view replacement) {
    constexpr std::string_view kForbidden = "\\/:*?\"<>|";
    std::string out;
    for (char c : name) {
        if (kForbidden.find(c) != std::string_view::npos)
            out += replacement;
        else
            out.push_back(c);
    }
    return out;
}

std::string FileUrl(std::string_view absolute_path) {
    if (absolute_path.empty() || absolute_path.front() != '/') return {};
    std::string url = "file://";
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = absolute_path.find('/', start);
        url.push_back('/');
        // In "/srv/logs" the first part runs from 1 to the slash at 4, the second from 5 to the
        // end. For the last part slash is npos, and substr clamps the huge length to what remains.
        url += Utils::UrlEncode(absolute_path.substr(start, slash - start), false);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return url;
}

std::string UrlPathWithSlash(std::string_view path, bool trailing_slash) {
    std::string p(TextCodec::TrimBlanks(path));
    if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
    // The line above has made p at least "/", so back() is valid here.
    if (trailing_slash && p.back() != '/') p.push_back('/');
    return p;
}

void AddMarkOfTheWeb(std::string_view path, std::string_view mark_of_the_web) {
    const std::string p(TextCodec::TrimBlanks(path));
    if (p.empty()) return;
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    // The limit applies to the size before the line is added. ec is tested first because a failed
    // file_size returns a huge number, not a size.
    if (ec || size < 1 || size > 30000) return;
    const auto content = platform::read_file(p);
    if (!content) return;
    std::string marked = "<!-- saved from url=";
    marked += mark_of_the_web;
    marked += "-->\r\n";
    marked += *content;
    (void)platform::write_file_atomic(p, marked, platform::FileAccess::kShared);
}

std::string UnreadableReason(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The path is used untrimmed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::generic_category().message(errno);
    (void)::close(fd);
    return {};
}

}  // namespace FileUtils
