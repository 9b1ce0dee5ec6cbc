// ZipUtils: every operation on compressed logs, on libarchive with only the zip and tar formats
// and the gzip and bzip2 compressions enabled: whether a file is an archive, the list of its
// entries and the expansion of chosen entries into files.
//
// A lone compressed file (access.log.2.gz) counts as an archive of one entry: its name is the
// one stored in the gzip header, else the file's name without ".gz" (".bz2", ".z"); its expanded
// size is the number of bytes actually expanded, never the gzip trailer's 32-bit field. Text
// files are never taken for archives: the raw and mtree readers of libarchive, which accept any
// bytes, are used only behind a compression that was recognised.
//
// Entry names become text by the analyser's rule (UTF-8 when valid, else Latin-1) with control
// characters replaced by "?", so they survive LogSets.xml unchanged. Only regular files are
// entries; folders, links and devices in an archive are passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZipUtils {

// What ClassifyLogFile answers (ClsLocalFso::FileType).
inline constexpr std::int32_t kFileNone = 0;
inline constexpr std::int32_t kFilePlain = 1;
inline constexpr std::int32_t kFileArchive = 2;

// kFileNone for an empty path; kFilePlain for names ending ".log" or ".txt"; kFileArchive for
// ".gz", ".zip" and ".tgz" (letter case ignored); any other file is opened and is an archive
// when it is a zip or tar archive (perhaps compressed) or a gzip or bzip2 stream, else plain.
[[nodiscard]] std::int32_t ClassifyLogFile(std::string_view path);

struct EntryInfo {
    std::string name;
    std::int64_t size_expanded = 0;
    // Bytes the entry takes in the archive file; for a lone compressed file the file's size.
    std::int64_t size_compressed = 0;
    // A lone compressed file is only measured up to the caller's limit: true when it expands
    // past it (size_expanded is then the limit plus one).
    bool past_limit = false;
};

struct Listing {
    std::vector<EntryInfo> entries;  // in the archive's order, as far as it could be read
    std::string error;               // why reading stopped early; "" when the whole list was read
};

// The regular-file entries of the archive. A lone compressed file is expanded to be measured,
// at most measure_limit + 1 bytes.
[[nodiscard]] Listing ListArchive(const std::string& path, std::int64_t measure_limit);

// One entry to expand: the entry of that name (the first not yet expanded, for names an archive
// lists twice) goes to destination, which must hold exactly `size` bytes afterwards.
struct ExpandRequest {
    std::string name;
    std::int64_t size = 0;
    std::string destination;
    bool done = false;  // set when destination holds the entry
    std::string error;  // why it was not expanded ("" when done or never met in the archive)
};

// Expands the requested entries in one pass over the archive. Each entry is written to a
// temporary file beside its destination and renamed into place only when it holds exactly its
// size; an entry that expands to more or fewer bytes, or that would leave less than
// reserve_bytes free in the destination's file system, is not written. False when the archive
// could not be opened or read to its end (the requests met before keep their outcome).
bool ExpandEntries(const std::string& archive_path, std::vector<ExpandRequest>& requests,
                   std::int64_t reserve_bytes, std::string& error);

}  // namespace ZipUtils
