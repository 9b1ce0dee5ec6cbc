/*
 * Answers three questions about a log file: whether it is an archive, what entries it holds, and
 * what those entries contain once expanded. Each of the three public functions may probe the file
 * through Identify. Listing and expanding then open it again, because a libarchive reader only
 * moves forward and the probe has used up the first header. Both build entry names with the same
 * helpers, so a name taken from a listing finds its entry again on expansion. Expanded bytes pass
 * block by block through a temporary file, and nothing is kept between calls.
 */
#include "analyser/logs/zip_utils.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "analyser/common/text_codec.h"

namespace ZipUtils {

namespace {

// Serves both as the block libarchive reads from the file and as the size of the stack buffers
// that take expanded bytes.
constexpr std::size_t kReadBlock = 64 * 1024;

// archive_read_free also closes the file, so an early return anywhere releases the reader.
struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Archives proper (zip, tar, either compressed), or a lone compressed stream read through the
// raw reader.
enum class OpenAs { Archive, CompressedStream };

// Null stands for a failed allocation as well as a failed open. The reader and its error text are
// gone by then, which is why callers supply their own wording.
ArchivePtr OpenArchive(const std::string& path, OpenAs as) {
    ArchivePtr a(archive_read_new());
    if (!a) return nullptr;
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_bzip2(a.get());
    if (as == OpenAs::Archive) {
        archive_read_support_format_zip(a.get());
        archive_read_support_format_tar(a.get());
    } else {
        archive_read_support_format_raw(a.get());
    }
    if (archive_read_open_filename(a.get(), path.c_str(), kReadBlock) != ARCHIVE_OK) return nullptr;
    return a;
}

// A warning still leaves a usable entry. End of file is not accepted here, so callers that expect
// it test for it first.
bool HeaderReadOk(int status) {
    return status == ARCHIVE_OK || status == ARCHIVE_WARN;
}

// An archive whose first header can be read, and how to read it; nullopt for anything else.
std::optional<OpenAs> Identify(const std::string& path) {
    // Tried before the raw reader because a compressed tar would pass that test too, and would
    // then show up as one entry holding the whole tar.
    if (ArchivePtr a = OpenArchive(path, OpenAs::Archive)) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        // An archive without entries ends at its first header but has its format set by then, so
        // it counts as an archive with an empty list.
        if (HeaderReadOk(status) || (status == ARCHIVE_EOF && archive_format(a.get()) != 0))
            return OpenAs::Archive;
    }
    if (ArchivePtr a = OpenArchive(path, OpenAs::CompressedStream)) {
        archive_entry* entry = nullptr;
        if (HeaderReadOk(archive_read_next_header(a.get(), &entry)) &&
            archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_NONE)
            return OpenAs::CompressedStream;
    }
    return std::nullopt;
}

// Only text is lowered, so suffix must be given in lower case. The length test comes first because
// the subtraction would wrap round for a text shorter than the suffix.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           TextCodec::AsciiLower(text.substr(text.size() - suffix.size())) == suffix;
}

std::string ErrorText(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? TextCodec::BytesToText(text) : "unreadable archive";
}

// Entry names as text that LogSets.xml keeps unchanged: control characters become "?" and what
// XML cannot hold at all is dropped.
std::string NameAsText(std::string_view bytes) {
    std::string text = TextCodec::BytesToText(bytes);
    // Replacing single bytes is sound after the conversion: in UTF-8 the bytes of a multi-byte
    // character are 0x80 or above. The cast matters where char is signed, as those bytes would
    // otherwise be negative and be taken for control characters.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return TextCodec::XmlSafeText(text);
}

std::string EntryName(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    // libarchive gives null when the name cannot be expressed in the current locale; the UTF-8
    // form is then tried, and "" is the last resort.
    if (name == nullptr) name = archive_entry_pathname_utf8(entry);
    return NameAsText(name != nullptr ? name : "");
}

// The original name in a gzip header (RFC 1952 section 2.3: FEXTRA, then FNAME), without any
// folder part; "" when there is none.
std::string GzipHeaderName(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 4096> head{};
    in.read(head.data(), head.size());
    const auto n = static_cast<std::size_t>(in.gcount());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    constexpr unsigned kFlagExtra = 4, kFlagName = 8;
    // The fixed part of the header is 10 bytes, so a shorter file has no name to offer.
    if (n < 10 || byte(0) != 0x1F || byte(1) != 0x8B || byte(2) != 8) return {};
    const unsigned flags = byte(3);
    if ((flags & kFlagName) == 0) return {};
    std::size_t pos = 10;
    if ((flags & kFlagExtra) != 0) {
        if (pos + 2 > n) return {};
        // The length is stored low byte first: bytes 05 01 mean 5 + 256 = 261, which moves pos
        // from 10 to 273. A length reaching past the head ends in the pos >= n test below.
        pos += 2 + (byte(pos) | (byte(pos + 1) << 8));
    }
    std::string name;
    for (; pos < n && head[pos] != '\0'; ++pos) name.push_back(head[pos]);
    if (pos >= n) return {};  // no terminating NUL within the head: not trusted
    // "logs/access.log" becomes "access.log". A name ending in a slash becomes empty, and the
    // caller then falls back to the file's own name.
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    return NameAsText(name);
}

std::string StreamEntryName(const std::string& path) {
    if (std::string name = GzipHeaderName(path); !name.empty()) return name;
    std::string base = std::filesystem::path(path).filename().string();
    // One ending at most is taken off, so "access.log.2.gz" gives "access.log.2". A file named
    // just ".gz" keeps its name instead of ending up with none.
    for (std::string_view ext : {".gz", ".bz2", ".z"})
        if (EndsWithNoCase(base, ext) && base.size() > ext.size()) {
            base.resize(base.size() - ext.size());
            break;
        }
    return NameAsText(base);
}

// An unreadable size counts as 0, so it does not make the listing fail.
std::int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

Listing ListStream(const std::string& path, std::int64_t measure_limit) {
    Listing listing;
    ArchivePtr a = OpenArchive(path, OpenAs::CompressedStream);
    archive_entry* entry = nullptr;
    if (!a || !HeaderReadOk(archive_read_next_header(a.get(), &entry))) {
        listing.error = a ? ErrorText(a.get()) : "cannot be opened";
        return listing;
    }
    EntryInfo info{.name = StreamEntryName(path), .size_compressed = FileSize(path)};
    std::array<char, kReadBlock> block{};
    for (;;) {
        const la_ssize_t got = archive_read_data(a.get(), block.data(), block.size());
        if (got == 0) break;
        // The entry is added only after the loop, so a stream that breaks off midway gives an
        // error and no entry.
        if (got < 0) {
            listing.error = ErrorText(a.get());
            return listing;
        }
        info.size_expanded += got;
        // Tested once per block. With a limit of 100, a first block of 65,536 bytes ends the loop
        // and the size is set to 101.
        if (info.size_expanded > measure_limit) {
            info.size_expanded = measure_limit + 1;
            info.past_limit = true;
            break;
        }
    }
    listing.entries.push_back(std::move(info));
    return listing;
}

bool IsRegularFile(archive_entry* entry) {
    return archive_entry_filetype(entry) == AE_IFREG;
}

}  // namespace

std::int32_t ClassifyLogFile(std::string_view path) {
    // The ending decides before anything is opened, so a missing "a.gz" is still an archive.
    // "access.gz.log" is plain because its last ending counts. Without a known ending, a file that
    // cannot be opened comes out as plain.
    const std::string_view trimmed = TextCodec::TrimBlanks(path);
    if (trimmed.empty()) return kFileNone;
    for (std::string_view ext : {".log", ".txt"})
        if (EndsWithNoCase(trimmed, ext)) return kFilePlain;
    for (std::string_view ext : {".gz", ".zip", ".tgz"})
        if (EndsWithNoCase(trimmed, ext)) return kFileArchive;
    return Identify(std::string(path)) ? kFileArchive : kFilePlain;
}

Listing ListArchive(const std::string& path, std::int64_t measure_limit) {
    const std::optional<OpenAs> as = Identify(path);
    if (!as) return {.entries = {}, .error = "not a zip, tar, gzip or bzip2 file"};
    if (*as == OpenAs::CompressedStream) return ListStream(path, measure_limit);

    Listing listing;
    ArchivePtr a = OpenArchive(path, OpenAs::Archive);
    if (!a) return {.entries = {}, .error = "cannot be opened"};
    archive_entry* entry = nullptr;
    // The entry whose compressed size is still open, since that is known only when the next
    // header's position is. It points into listing.entries, which push_back may move, so it is
    // used and cleared before the next entry is added.
    EntryInfo* previous = nullptr;
    std::int64_t previous_position = 0;
    for (;;) {
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (!HeaderReadOk(status)) {
            listing.error = ErrorText(a.get());
            break;
        }
        const std::int64_t position = archive_read_header_position(a.get());
        // Headers at 0 and 700 give the first entry 700, its own header included.
        if (previous != nullptr)
            previous->size_compressed = std::max<std::int64_t>(0, position - previous_position);
        // Stays null after a folder or link, so the space those take is charged to no entry.
        previous = nullptr;
        if (!IsRegularFile(entry)) continue;
        listing.entries.push_back(
            {.name = EntryName(entry),
             .size_expanded = std::max<la_int64_t>(0, archive_entry_size(entry))});
        previous = &listing.entries.back();
        previous_position = position;
    }
    // No header follows the last entry, so the bytes read so far mark its end. This also runs
    // after a read error, for the last entry that was listed.
    if (previous != nullptr)
        previous->size_compressed =
            std::max<std::int64_t>(0, archive_filter_bytes(a.get(), 0) - previous_position);
    return listing;
}

namespace {

// Counts the blocks open to ordinary users, and answers 0 when the file system cannot be asked.
std::int64_t FreeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return 0;
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

// Closes and, unless released, removes a temporary file.
class TempFile {
public:
    explicit TempFile(const std::string& destination) {
        const std::filesystem::path dest(destination);
        // The temporary file lies in the destination's own folder because rename works only within
        // one file system. mkstemp writes the final name over the X's, so the pattern must be a
        // writable string.
        std::string pattern = (dest.parent_path() / ".unzip-XXXXXX").string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ >= 0) path_ = pattern;
    }
    // After a successful CommitAs both members are cleared and nothing happens here; on other
    // paths the partial file disappears.
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    // A copy would close the same descriptor and unlink the same path a second time.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    [[nodiscard]] int fd() const { return fd_; }
    // Closes the file and gives it the destination's name.
    [[nodiscard]] bool CommitAs(const std::string& destination) {
        // fd_ is cleared before the close so the destructor cannot close it again, even when close
        // reports a late write error. path_ is cleared only after the rename, so a failure leaves
        // the removal to the destructor. An existing destination is replaced.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return false;
        if (::rename(path_.c_str(), destination.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// write may take less than it is offered: if 60 of 100 bytes go, the next round offers the other
// 40.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies the current entry's data into the request's destination.
void ExpandCurrent(archive* a, ExpandRequest& request, std::int64_t reserve_bytes) {
    const std::string folder = std::filesystem::path(request.destination).parent_path().string();
    // With 10 GB free and 2 GB in reserve, an entry of 9 GB is refused, since 8 is less than 9.
    if (FreeBytes(folder) - reserve_bytes < request.size) {
        request.error = "not enough free space in " + folder;
        return;
    }
    TempFile temp(request.destination);
    if (temp.fd() < 0) {
        request.error = "cannot write into " + folder;
        return;
    }
    std::array<char, kReadBlock> block{};
    std::int64_t written = 0;
    for (;;) {
        const la_ssize_t got = archive_read_data(a, block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            request.error = ErrorText(a);
            return;
        }
        written += got;
        // Tested before the write, so no more than the stated size reaches the disk however far
        // the entry expands.
        if (written > request.size) {
            request.error = "expands to more than its stated size";
            return;
        }
        if (!WriteAll(temp.fd(), block.data(), static_cast<std::size_t>(got))) {
            request.error = "cannot write into " + folder;
            return;
        }
    }
    if (written != request.size) {
        request.error = "expands to less than its stated size";
        return;
    }
    if (!temp.CommitAs(request.destination)) {
        request.error = "cannot write into " + folder;
        return;
    }
    request.done = true;
}

ExpandRequest* NextRequestNamed(std::vector<ExpandRequest>& requests, std::string_view name) {
    // A request with an error is passed over like a finished one, so a second entry of the same
    // name goes to the next request instead of retrying the failed one.
    for (ExpandRequest& request : requests)
        if (!request.done && request.error.empty() && request.name == name) return &request;
    return nullptr;
}

}  // namespace

bool ExpandEntries(const std::string& archive_path, std::vector<ExpandRequest>& requests,
                   std::int64_t reserve_bytes, std::string& error) {
    error.clear();
    const std::optional<OpenAs> as = Identify(archive_path);
    if (!as) {
        error = "not a zip, tar, gzip or bzip2 file";
        return false;
    }
    ArchivePtr a = OpenArchive(archive_path, *as);
    if (!a) {
        error = "cannot be opened";
        return false;
    }
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(a.get(), &entry);
        // True means the archive was read to its end. Single requests may still have failed or met
        // no entry, so the caller has to look at each one's done and error.
        if (status == ARCHIVE_EOF) return true;
        if (!HeaderReadOk(status)) {
            error = ErrorText(a.get());
            return false;
        }
        if (*as == OpenAs::Archive && !IsRegularFile(entry)) continue;
        const std::string name =
            *as == OpenAs::Archive ? EntryName(entry) : StreamEntryName(archive_path);
        // An entry nobody asked for needs no reading; the next header call skips its data.
        if (ExpandRequest* request = NextRequestNamed(requests, name))
            ExpandCurrent(a.get(), *request, reserve_bytes);
        if (*as == OpenAs::CompressedStream) return true;
    }
}

}  // namespace ZipUtils
