// FileUtils: folder paths, parent folders, folder trees, copying a report folder's support
// files, reading a text line, safe file names, URL paths, file:// addresses and the
// mark-of-the-web line.
// Paths use "/"; texts are trimmed of blanks first unless said otherwise. A path that begins with
// "//" is a network path (server, share, folders) whose parent is never above the share root.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace FileUtils {

// The path ending in one "/"; an empty path stays empty.
[[nodiscard]] std::string DirWithSlash(std::string_view path);
// The path without its trailing "/" characters; an empty path stays empty, the root stays "/".
[[nodiscard]] std::string DirWithoutSlash(std::string_view path);
// "/logs/2006" -> "/logs", "/logs" -> "/", "logs" -> "logs"; "//..." paths -> UncParentFolder.
[[nodiscard]] std::string ParentFolder(std::string_view path);
// "//srv/share/a/b" -> "//srv/share/a"; "//srv/share/a" and "//srv/share" -> "//srv/share/";
// anything shorter or malformed is returned unchanged.
[[nodiscard]] std::string UncParentFolder(std::string_view path);
// Creates every missing folder along the path (errors ignored); true when it exists afterwards.
bool CreateFolderTree(std::string_view path);
// Copies the ordinary files of source into destination: never "thumbs.db", and ".js"/".htc" only
// with include_scripts (names compared in lower case). A destination file that exists goes to the
// trash first. Stops at the first error and returns false; files copied until then stay.
[[nodiscard]] bool CopyFolderFiles(std::string_view source, std::string_view destination,
                                   bool include_scripts);
// One line read byte by byte: a NUL or LF ends it and is not kept, a CR at its end is removed.
// At the end of the file: what was read so far ("" when nothing was left).
[[nodiscard]] std::string ReadTextLine(std::FILE* file);
// Each of \ / : * ? " < > | replaced by the replacement (not trimmed).
[[nodiscard]] std::string SafeFileName(std::string_view name, std::string_view replacement);
// The file:// address of an absolute path: every part between the "/" percent-encoded
// (Utils::UrlEncode), so blanks and non-ASCII names survive; "" for a relative or empty path.
[[nodiscard]] std::string FileUrl(std::string_view absolute_path);
// A URL path beginning with "/"; "" -> "/"; with trailing_slash it also ends with "/".
[[nodiscard]] std::string UrlPathWithSlash(std::string_view path, bool trailing_slash);
// Why the file cannot be opened for reading, in the system's words ("Permission denied"); ""
// when it can. Opens and closes it without reading anything.
[[nodiscard]] std::string UnreadableReason(const std::string& path);
// Puts "<!-- saved from url=" + mark + "-->" CR LF in front of a file of 1 to 30000 bytes. The
// file (one of a report set's) is replaced atomically with the mode the umask gives; any failure
// leaves it as it was and is not reported.
void AddMarkOfTheWeb(std::string_view path, std::string_view mark_of_the_web);

}  // namespace FileUtils
