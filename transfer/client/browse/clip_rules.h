// The forms in which the browse windows exchange file selections through the clipboard and drag
// and drop, without windows: the client's own record of one selection of one side, and the lists
// of local files that desktop file managers read and write.
//
// Record, integers little-endian, texts as KT_String::write_bin:
//   move (u8 0/1), has_dirs (u8 0/1), extended (u8 0/1), the source manager (KT_FileManId),
//   the source folder (KT_PathDef), a u32 name count, the names.
// A record is taken only whole: cut short, with bytes after its end, longer than the cap, with a
// flag other than 0 or 1, without a data source, without names or with a name that is not a plain
// entry of the folder, it is refused with a text that says why.
//
// Desktop forms: text/uri-list (RFC 2483: one URI a line, CR LF, "#" starts a comment) of file
// URIs (RFC 8089: "file:///path", "file://localhost/path" or "file:/path", the path
// percent-encoded UTF-8); x-special/gnome-copied-files ("copy" or "cut", then one URI a line);
// application/x-kde-cutselection ("1" for a cut, "0" for a copy).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

namespace tarvex {

// Records and file lists longer than this are refused without being read.
inline constexpr std::size_t kClipRecordCap = std::size_t{32} << 20;
inline constexpr std::size_t kClipUriListCap = std::size_t{8} << 20;

// One selection of one side: entries of one folder of one file manager.
struct CFileClipData {
    KT_PathDef path;        // the source folder
    bool move = false;      // cut: the entries are to be moved
    bool has_dirs = false;  // at least one entry is a folder
    bool extended = false;  // made by Extended Copy or Cut: pasting shows the request sheet
    KT_FileManId man_id;    // the source side's file manager
    KTTL::KT_ListVal<KT_String> names;  // in selection order, never "." or ".."
};

// nullopt when a field could not be written.
[[nodiscard]] std::optional<std::string> WriteClipRecord(const CFileClipData& record);

struct ClipRecordRead {
    std::optional<CFileClipData> record;
    std::string error;  // why it was refused (UTF-8), empty with a record
};
[[nodiscard]] ClipRecordRead ReadClipRecord(std::string_view bytes);

// Local files of one folder, read from a desktop file manager's list.
struct ClipLocalFiles {
    KT_String dir;  // absolute, "/" separated, no trailing "/" (the root is "/")
    std::vector<KT_String> names;
    bool cut = false;   // x-special/gnome-copied-files said "cut"
    std::string error;  // why the list was refused (UTF-8); empty when it was taken
};
// text/uri-list. Refused: an empty list, a scheme other than file, a host other than localhost,
// a query or fragment, a relative path, a bad escape, a name that is not UTF-8 or holds NUL,
// "." or ".." in the path, the root itself, files of two folders, a list over the cap.
[[nodiscard]] ClipLocalFiles ReadUriList(std::string_view text);
// x-special/gnome-copied-files: its first line "copy" or "cut", then the URIs as ReadUriList.
[[nodiscard]] ClipLocalFiles ReadGnomeCopiedFiles(std::string_view text);

// "file://" and the absolute path, its bytes outside RFC 3986's unreserved set and "/"
// percent-encoded; nullopt when the path is not absolute or not valid UTF-16.
[[nodiscard]] std::optional<std::string> FileUri(const KT_String& path);
// How a server's connections are secured: not, TLS from the start, or TLS asked for (AUTH).
enum class ServerTls : std::uint8_t { kNone, kImplicit, kExplicit };
// The schemes of the desktop's virtual file system (GVfs) that reach a protocol's server, by
// ServerTls: a file's, and a folder's (a folder of HTTP only through WebDAV: "dav", "davs").
struct DesktopSchemes {
    std::array<const char*, 3> file{};
    std::array<const char*, 3> dir{};
    // A URL without a user stands for the anonymous login (FTP, RFC 1738 3.2.1), which is not
    // named.
    bool anonymous_implied = false;
};
// The server a remote side's entries come from, as a desktop file manager reaches it.
struct ServerOrigin {
    const DesktopSchemes* schemes = nullptr;  // its protocol's
    ServerTls tls = ServerTls::kNone;
    KT_String address;  // host or host:port, as the data source names the server
    KT_String user;     // empty: none
};
// The URL of a server's entry in its protocol's desktop schemes ("ftp://", "ftps://" for AUTH
// TLS or AUTH SSL, "ftpis://" for implicit TLS, "sftp://", "http://" and "https://" for a file,
// "dav://" and "davs://" for a folder). The user is named (percent-encoded) unless it is empty or
// the anonymous login a URL without a user stands for; a password never is. The path is
// percent-encoded UTF-8 with "/" kept, a folder's ends in "/". nullopt without schemes, for an
// empty path, a server address that does not fit a URI's authority (a blank, "/", "@", "?", "#",
// "\", "%" or a control character in it) or text that is not valid UTF-16.
[[nodiscard]] std::optional<std::string> ServerEntryUri(const ServerOrigin& origin,
                                                        const KT_String& path, bool is_dir);
// One URI a line, each ended by CR LF.
[[nodiscard]] std::string WriteUriList(const std::vector<std::string>& uris);
[[nodiscard]] std::string WriteGnomeCopiedFiles(const std::vector<std::string>& uris, bool cut);
[[nodiscard]] std::string KdeCutSelection(bool cut);

}  // namespace tarvex
