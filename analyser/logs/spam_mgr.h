// SpamMgr: the analyser's side of the program-wide referrer-spam list, which lives in the
// engine's spam cache: the one-time set-up (black ratio 0.2) that loads SpamCache.CSV, adding
// a referrer URL or a host and path as always spam (mode 1), and filling a list with the
// entries. The engine writes the file (at the end of every run and when the list is released);
// the analyser never does.
//
// Host and path are added in lower case (the file is read in lower case too, so entries added
// by hand match entries read back); a host holding a comma, which would break the file's lines,
// is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class IEngine;

namespace SpamMgr {

// Once per program run (again after UninitSpam): starts the engine's spam cache, sets the black
// ratio to 0.2 and loads the file (the program's SpamCache.CSV, ClsSettings::Path_SpamCacheFile),
// whose path the engine keeps for its saves also when the file does not exist yet. An empty path
// leaves the cache without a file. Lines the engine refuses are reported in one message. A run
// hands its engine.
void InitSpam(IEngine& engine, const std::string& cache_path);
// The same for the windows and the drop handling, outside a run: the program's engine.
void InitSpam(const std::string& cache_path);
// The windows' forms below (the spam list, its import, a dropped URL) work outside any run, on
// the program's engine.
// Releases the engine's cache (which saves it); the next InitSpam starts afresh.
void UninitSpam();

// Adds the URL's host (lower case, without a leading "www.") and its path and query (lower case)
// as always spam, keeping the counts of an entry already there. False when nothing was added
// (no host, a host with a comma, or the engine refused it).
[[nodiscard]] bool AddSpamUrl(std::string_view url);
// The same for a host (lower case, without a leading "www.") and a path (lower case; "", "-",
// "/" and "*" mean every path of the host).
[[nodiscard]] bool AddSpamHostPath(std::string_view host, std::string_view path);

// One entry of SpamCache.CSV as read.
struct SpamLine {
    std::int32_t mode = 0;
    std::int32_t black = 0;
    std::int32_t white = 0;
    std::string host;
    std::string path;  // "" for every path
};
// The line trimmed and lower-cased, split at its first four commas (the path keeps the rest,
// commas included; "-" and "*" become ""); numbers are the leading number of their field, 0 when
// there is none or it does not fit. nullopt for an empty line, a comment (";") and a line with
// fewer than four commas.
[[nodiscard]] std::optional<SpamLine> ParseSpamLine(std::string_view line);

// Removes the entry of exactly this host and path pattern (as the list shows them) from the
// engine's cache; false when the engine had no such entry.
bool DeleteSpamHostPath(std::string_view host, std::string_view path);

// What FillSpamList needs of a list window: a list of rows of host and path.
class ISpamList {
public:
    virtual ~ISpamList() = default;
    [[nodiscard]] virtual bool Sorted() const = 0;
    virtual void SetSorted(bool sorted) = 0;
    virtual void Clear() = 0;
    virtual void AddRow(const std::string& host, const std::string& path) = 0;
};
// Replaces the list's rows with the cache's entries in the engine's order (host, then path),
// sorting suspended meanwhile.
void FillSpamList(ISpamList& list);

}  // namespace SpamMgr
