/*
 * Converts copied or cut files between the program's structures and the byte forms put on a
 * clipboard: a binary record, a URI list, and a list headed by "copy" or "cut". ReadClipRecord
 * checks the size, fills a stream and has RecordReader take it apart field by field, in the order
 * WriteClipRecord wrote them. The two list readers share ReadUriLines, which passes each line to
 * ReadFileUri and requires one common folder. Readers report trouble as a message in the result,
 * while the record and URI writers return no value. In the other direction, FileUri and
 * ServerEntryUri build encoded URIs that the list writers join.
 */
#include "transfer/client/browse/clip_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/kt_storage.h"
#include "core/kt_utf8.h"

namespace tarvex {

namespace clip_rules {

// Input quoted in a message: at most this many bytes, control bytes shown as "?".
constexpr std::size_t kQuoteMax = 40;

// Keeps a message short and on one line whatever the input holds; "..." marks a text longer than
// the limit.
std::string Quote(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < kQuoteMax; ++i) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative, compare below 0x20 and be
        // shown as "?".
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (text.size() > kQuoteMax) out += "...";
    return out + "'";
}

// The limit of kQuoteMax applies to the UTF-8 form, not to the number of UTF-16 units.
std::string Quote(const KT_String& text) {
    return Quote(kt_utf8_from_utf16(text.data(), text.length()));
}

std::string At(std::size_t offset) {
    return " at byte " + std::to_string(offset);
}

// A plain entry of a folder: not empty, not "." or "..", no "/" and no NUL.
bool PlainName(const KT_String& name) {
    const std::u16string_view v = name.view();
    if (v.empty() || v == u"." || v == u"..") return false;
    // The length 2 is given because the set contains a NUL, at which a view made from the bare
    // literal would end.
    return v.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

// A name of the source folder: as a plain name, but the root's name may hold the separator.
bool FolderName(const KT_String& name) {
    const std::u16string_view v = name.view();
    return !v.empty() && v != u"." && v != u".." && v.find(u'\0') == std::u16string_view::npos;
}

// Reads the record from the stream, each field checked where it starts; the error names the
// field and its offset.
class RecordReader {
public:
    // Keeps a reference, so the stream must outlive the reader. It must also be unread at this
    // point, since total_ is the base that offsets are counted from.
    explicit RecordReader(KT_Stream& stream) : stream_(stream), total_(stream.length()) {}

    // Returns an empty string on success. After an error the record may be partly filled and must
    // be dropped, as ReadClipRecord does. The order of the fields is the format itself and has to
    // change together with WriteClipRecord.
    std::string Read(CFileClipData& record) {
        for (auto [flag, what] :
             {std::pair{&record.move, "move"}, std::pair{&record.has_dirs, "folders"},
              std::pair{&record.extended, "extended"}}) {
            if (std::string error = ReadFlag(*flag, what); !error.empty()) return error;
        }
        // Taken before the read, so that the message points to the start of the field and not to
        // where reading stopped.
        std::size_t at = Offset();
        if (!record.man_id.read_bin(stream_))
            return "The data source is cut short or damaged" + At(at) + ".";
        if (!record.man_id.valid()) return "The record names no data source" + At(at) + ".";
        at = Offset();
        if (!record.path.read_bin(stream_))
            return "The folder is cut short or damaged" + At(at) + ".";
        // The path is read as a whole, so a bad name inside it is reported at the offset of the
        // path.
        for (unsigned i = 0; i < record.path.entries(); ++i) {
            if (!FolderName(record.path.at(i)))
                return "The folder holds the name " + Quote(record.path.at(i)) + At(at) + ".";
        }
        return ReadNames(record);
    }

private:
    // The stream's length is what is still unread. With 100 bytes in total and 97 left after the
    // three flags, the data source starts at byte 3.
    std::size_t Offset() const { return total_ - stream_.length(); }

    std::string ReadFlag(bool& flag, const char* what) {
        const std::size_t at = Offset();
        std::uint8_t value = 0;
        if (!stream_.read_le(value)) return "The record is cut short" + At(at) + ".";
        // Other values are refused rather than taken as true, which catches bytes that are not
        // such a record at the first field.
        if (value > 1)
            return std::string("The ") + what + " flag is " + std::to_string(value) +
                   ", not 0 or 1" + At(at) + ".";
        flag = value != 0;
        return {};
    }

    // Expects the stream to stand at the count and to end with the last name, so both missing and
    // surplus bytes are errors.
    std::string ReadNames(CFileClipData& record) {
        std::size_t at = Offset();
        std::uint32_t count = 0;
        if (!stream_.read_le(count)) return "The name count is cut short" + At(at) + ".";
        if (count == 0) return "The record holds no names" + At(at) + ".";
        // Each name takes at least its 4-byte length.
        if (count > stream_.length() / 4)
            return "The record holds " + std::to_string(count) + " names but only " +
                   std::to_string(stream_.length()) + " bytes follow" + At(at) + ".";
        for (std::uint32_t i = 0; i < count; ++i) {
            at = Offset();
            KT_String name;
            if (!name.read_bin(stream_))
                return "Name " + std::to_string(i + 1) + " of " + std::to_string(count) +
                       " is cut short or damaged" + At(at) + ".";
            // Names are entries directly in the folder, so a separator is refused here, although
            // FolderName allows one in the path.
            if (!PlainName(name))
                return "Name " + std::to_string(i + 1) + " " + Quote(name) +
                       " is not an entry of the folder" + At(at) + ".";
            if (!record.names.append(name))
                return "Out of memory reading name " + std::to_string(i + 1) + ".";
        }
        if (!stream_.empty())
            return "The record has " + std::to_string(stream_.length()) + " bytes after its end" +
                   At(Offset()) + ".";
        return {};
    }

    KT_Stream& stream_;
    std::size_t total_;
};

// ---- file URIs

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Valid only for characters that IsHex accepts. Setting bit 0x20 turns upper case into lower case,
// so "F" and "f" both give 15.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Setting bit 0x20 folds ASCII letters but also pairs some other characters, such as "[" and "{".
// The comparison is exact when one side consists of letters alone, as "file" and "localhost" do.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

// The scheme of a URI (RFC 3986 section 3.1), or empty when the text does not start with one.
std::string_view Scheme(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = uri[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // A digit, "+", "-" or "." counts from the second character on; the first has to be a
        // letter. Any other character before the colon, such as a slash, means there is no scheme.
        if (!alpha && !(i > 0 && other)) return {};
    }
    return uri.substr(0, colon);
}

// One entry of a list: its folder and its name.
struct LocalEntry {
    // Absolute and without a slash at the end, except for an entry of the root folder, where it is
    // "/".
    KT_String dir;
    KT_String name;
};

// Reads one file URI; the error says why it was refused.
std::string ReadFileUri(std::string_view uri, LocalEntry& entry) {
    const std::string_view scheme = Scheme(uri);
    if (scheme.empty()) return Quote(uri) + " is not a URI.";
    if (!EqualsNoCase(scheme, "file"))
        return "The scheme " + Quote(scheme) + " is not taken; only local files (file:) are.";
    std::string_view rest = uri.substr(scheme.size() + 1);
    // Tested before the escapes are decoded, so a file name may still contain these characters as
    // %3F and %23.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return Quote(uri) + " has a query or a fragment.";
    // Two slashes introduce a host, which may be empty or localhost. Without them the path follows
    // the scheme's colon directly.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            return Quote(uri) + " names a file on the host " + Quote(host) + ".";
        // Without a slash the rest was a host alone. The path is then empty and the next check
        // refuses it, whereas substr with npos would throw.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (rest.empty() || rest.front() != '/') return Quote(uri) + " is not an absolute path.";
    std::string bytes;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            bytes += rest[i];
            continue;
        }
        // Both digits must lie within the text: a "%4" at the end is refused, a "%41" at the end
        // is taken.
        if (i + 2 >= rest.size() || !IsHex(rest[i + 1]) || !IsHex(rest[i + 2]))
            return Quote(uri) + " has a bad escape at character " +
                   std::to_string(scheme.size() + 1 + i) + ".";
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        bytes += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
        i += 2;
    }
    if (bytes.find('\0') != std::string::npos) return Quote(uri) + " holds a NUL character.";
    std::u16string path;
    // Decoded after all escapes are resolved, because one character can be spread over several of
    // them: %C3%A9 is a single letter.
    if (!kt_utf8_decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path))
        return Quote(uri) + " is not UTF-8.";
    std::u16string dir;
    std::u16string_view name;
    const std::u16string_view view(path);
    // The latest part is held in name and moves to dir when another one follows.
    // "/docs//new/a.txt" ends with the folder "/docs/new" and the name "a.txt"; a slash at the end
    // changes nothing. An escaped slash is already decoded here and separates parts like a plain
    // one.
    for (std::size_t start = 0; start < view.size();) {
        std::size_t end = view.find(u'/', start);
        if (end == std::u16string_view::npos) end = view.size();
        const std::u16string_view part = view.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        // Refused, not resolved. As decoding is done, this also catches dots written as escapes.
        if (part == u"." || part == u"..") return Quote(uri) + " holds \".\" or \"..\".";
        if (!name.empty()) dir.append(u"/").append(name);
        name = part;
    }
    if (name.empty()) return Quote(uri) + " names the root folder.";
    entry.dir = KT_String(dir.empty() ? std::u16string_view(u"/") : std::u16string_view(dir));
    entry.name = KT_String(name);
    return {};
}

// Reads the URI lines of a list into `files` (`first_line` numbers the first one).
void ReadUriLines(std::string_view text, std::size_t first_line, ClipLocalFiles& files) {
    // Counts every line, skipped ones included, because the loop header advances it even on
    // continue. The messages therefore match the lines of the text.
    std::size_t number = first_line;
    bool have_dir = false;
    for (std::size_t start = 0; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Lines may end in CR LF or in LF alone.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        LocalEntry entry;
        if (std::string error = ReadFileUri(line, entry); !error.empty()) {
            files.error = "Line " + std::to_string(number) + ": " + error;
            // Names of earlier lines stay in files, so a caller has to look at the error before
            // using them.
            return;
        }
        if (!have_dir) {
            files.dir = entry.dir;
            have_dir = true;
        } else if (!(entry.dir == files.dir)) {
            // The result has room for one folder only, so a list spanning two is refused as a
            // whole.
            files.error = "Line " + std::to_string(number) + ": the files are in two folders, " +
                          Quote(files.dir) + " and " + Quote(entry.dir) + ".";
            return;
        }
        files.names.push_back(entry.name);
    }
    // Reached by an empty text and by one with nothing but blank lines and comments.
    if (files.names.empty()) files.error = "The list names no files.";
}

// A list over the cap is refused unread.
bool OverCap(std::string_view text, ClipLocalFiles& files) {
    // A text of exactly the cap is still read.
    if (text.size() <= kClipUriListCap) return false;
    files.error = "The file list is " + std::to_string(text.size()) + " bytes long; at most " +
                  std::to_string(kClipUriListCap) + " are read.";
    return true;
}

bool Unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace clip_rules

using namespace clip_rules;

std::optional<std::string> WriteClipRecord(const CFileClipData& record) {
    KT_Stream stream;
    // The chain stops at the first write that fails, and the loop below stops the same way, so a
    // partial record is never returned.
    bool ok = stream.write_le(record.move) && stream.write_le(record.has_dirs) &&
              stream.write_le(record.extended) && record.man_id.write_bin(stream) &&
              record.path.write_bin(stream) && stream.write_le(record.names.list_count());
    for (unsigned i = 0; ok && i < record.names.list_count(); ++i)
        ok = record.names.at(i).write_bin(stream);
    if (!ok) return std::nullopt;
    // The length is passed because the record is binary and can contain zero bytes.
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

// Either the error is set or the record is filled, not both. The size is checked before the bytes
// are copied into the stream.
ClipRecordRead ReadClipRecord(std::string_view bytes) {
    ClipRecordRead result;
    if (bytes.empty()) {
        result.error = "The record is empty.";
        return result;
    }
    if (bytes.size() > kClipRecordCap) {
        result.error = "The record is " + std::to_string(bytes.size()) + " bytes long; at most " +
                       std::to_string(kClipRecordCap) + " are read.";
        return result;
    }
    KT_Stream stream;
    if (!stream.append(bytes.data(), bytes.size())) {
        result.error = "Out of memory reading the record.";
        return result;
    }
    CFileClipData record;
    result.error = RecordReader(stream).Read(record);
    if (result.error.empty()) result.record = std::move(record);
    return result;
}

ClipLocalFiles ReadUriList(std::string_view text) {
    ClipLocalFiles files;
    if (OverCap(text, files)) return files;
    ReadUriLines(text, 1, files);
    return files;
}

// The first line must be exactly "copy" or "cut", in lower case. The lines after it are read like
// a URI list, numbered from 2.
ClipLocalFiles ReadGnomeCopiedFiles(std::string_view text) {
    ClipLocalFiles files;
    if (OverCap(text, files)) return files;
    const std::size_t end = text.find('\n');
    std::string_view first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    if (first != "copy" && first != "cut") {
        files.error = "Line 1: " + Quote(first) + " is neither \"copy\" nor \"cut\".";
        return files;
    }
    files.cut = first == "cut";
    // Without a line feed there is nothing after the first line. The case needs its own branch,
    // since npos + 1 is 0 and the first line would be read again as a URI.
    ReadUriLines(end == std::string_view::npos ? std::string_view() : text.substr(end + 1), 2,
                 files);
    return files;
}

namespace clip_rules {

// What stays as it is besides RFC 3986's unreserved set: a path's separators, an authority's
// port and IPv6 brackets, nothing in a user name.
constexpr std::string_view kPathKeeps = "/";
constexpr std::string_view kAuthorityKeeps = ":[]";
constexpr std::string_view kUserKeeps = "";

// Appends the text's UTF-8 bytes, those outside the unreserved set and `keep` percent-encoded;
// false when the text is not valid UTF-16.
bool AppendEncoded(std::string& uri, const KT_String& text, std::string_view keep) {
    // The text is converted as a whole first, so uri is unchanged when the conversion fails.
    std::string bytes;
    if (!kt_utf8_encode(text.view(), bytes)) return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : bytes) {
        // Has to be unsigned: the high half is used as an index below, and a signed byte from 0x80
        // up would give a negative one.
        const auto c = static_cast<unsigned char>(byte);
        if (Unreserved(c) || keep.find(byte) != std::string_view::npos) {
            uri += byte;
        } else {
            uri += '%';
            // High half first: a blank (0x20) becomes "%20".
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return true;
}

// A host, "host:port" or "[v6]:port" as it may stand in a URI's authority: not empty, nothing
// that would end the authority or start a login, no blank or control character.
bool PlainAuthority(const KT_String& address) {
    const std::u16string_view v = address.view();
    if (v.empty()) return false;
    return std::none_of(v.begin(), v.end(), [](char16_t c) {
        return c <= 0x20 || c == 0x7f || c == u'/' || c == u'@' || c == u'?' || c == u'#' ||
               c == u'\\' || c == u'%';
    });
}

// The scheme of the entry: a file's or a folder's, by the TLS mode.
const char* ServerScheme(const ServerOrigin& origin, bool is_dir) {
    const auto tls = static_cast<std::size_t>(origin.tls);
    // The range is checked against the file table alone, so the dir table needs at least as many
    // entries. A null result makes ServerEntryUri give no URI.
    if (origin.schemes == nullptr || tls >= origin.schemes->file.size()) return nullptr;
    return (is_dir ? origin.schemes->dir : origin.schemes->file)[tls];
}

// The login named in the URI: none for no user and for the anonymous login that a URI without a
// user stands for.
bool NamesUser(const ServerOrigin& origin) {
    if (origin.user.empty()) return false;
    // Reads origin.schemes without a null check, so it may be called only after ServerScheme has
    // returned a scheme. The user name is compared in upper case, so "Anonymous" is left out as
    // well.
    return !origin.schemes->anonymous_implied || !(origin.user.upper() == u"ANONYMOUS");
}

}  // namespace clip_rules

// Takes absolute paths only. The empty host makes three slashes in a row, and "/docs/a b.txt" ends
// as "/docs/a%20b.txt", which ReadFileUri reads back.
std::optional<std::string> FileUri(const KT_String& path) {
    if (path.view().empty() || path.view().front() != u'/') return std::nullopt;
    std::string uri = "file://";
    if (!AppendEncoded(uri, path, kPathKeeps)) return std::nullopt;
    return uri;
}

// Gives no value for an unknown scheme, an address PlainAuthority refuses, an empty path or text
// that cannot be encoded. Of the login only the user name is written, never a password.
std::optional<std::string> ServerEntryUri(const ServerOrigin& origin, const KT_String& path,
                                          bool is_dir) {
    const char* scheme = ServerScheme(origin, is_dir);
    // The scheme has to be checked before NamesUser runs, which relies on origin.schemes being
    // set.
    if (!scheme || !PlainAuthority(origin.address) || path.empty()) return std::nullopt;
    std::string uri = std::string(scheme) + "://";
    if (NamesUser(origin)) {
        if (!AppendEncoded(uri, origin.user, kUserKeeps)) return std::nullopt;
        uri += '@';
    }
    if (!AppendEncoded(uri, origin.address, kAuthorityKeeps)) return std::nullopt;
    // A relative path needs the slash, or it would run into the host name.
    if (path.view().front() != u'/') uri += '/';
    if (!AppendEncoded(uri, path, kPathKeeps)) return std::nullopt;
    // A folder's URI ends in a slash. The folder "pub/new dir" becomes "/pub/new%20dir/", and one
    // that already has the slash does not get a second.
    if (is_dir && uri.back() != '/') uri += '/';
    return uri;
}

// Each URI, the last one included, ends in CR LF. The strings must already be encoded, as a line
// break inside one would split it into two entries.
std::string WriteUriList(const std::vector<std::string>& uris) {
    std::string text;
    for (const std::string& uri : uris) text += uri + "\r\n";
    return text;
}

// The line feed goes in front of each URI, so the text has none at its end. ReadGnomeCopiedFiles
// reads this form.
std::string WriteGnomeCopiedFiles(const std::vector<std::string>& uris, bool cut) {
    std::string text = cut ? "cut" : "copy";
    for (const std::string& uri : uris) text += "\n" + uri;
    return text;
}

// A separate text for the cut state, which the output of WriteUriList does not carry.
std::string KdeCutSelection(bool cut) {
    return cut ? "1" : "0";
}

}  // namespace tarvex
