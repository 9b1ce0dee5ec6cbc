/*
 * Lists a local folder through a wildcard pattern. begin() splits the pattern at its last slash,
 * reads the whole folder once and keeps the matching names sorted; get() then examines one name
 * per call and builds its entry, while end() compares the cursor with the list. Since the
 * directory stream is closed before begin() returns, later steps depend only on the stored folder
 * and names. An entry removed between the two stages is still returned, but with no time or size.
 */
#include "core/kt_file_find.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/kt_file.h"
#include "core/kt_stat.h"

namespace {

// "*" and "?" wildcards over UTF-16 units, iterative with one back-track point.
bool wildcard(std::u16string_view mask, std::u16string_view name) {
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t mark = 0;
    // For mask "*ab" and name "aab", the star first takes nothing, "a" matches, then "b" fails
    // against the second "a"; the star then takes one unit and matching restarts at "ab", which
    // succeeds.
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m, ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            // Only the latest star needs retrying: mark grows by one each time, so the loop ends.
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

}  // namespace

KT_FileFind::KT_FileFind(bool resolve_links) : resolve_links_(resolve_links) {}

KT_FileFind::~KT_FileFind() = default;

bool KT_FileFind::mask_matches(const KT_String& mask, const KT_String& name, bool case_sensitive) {
    // Without this shortcut "*.*" would demand a dot and miss names such as "README".
    if (mask == u"*.*" || mask == u"*") return true;
    if (case_sensitive) return wildcard(mask.view(), name.view());
    return wildcard(mask.lower().view(), name.lower().view());
}

bool KT_FileFind::begin(const KT_String& pattern) {
    // Dropping the old names first means a failed begin() leaves end() true.
    close();
    pattern_ = pattern;
    std::uint32_t slash = 0;
    KT_String folder(u".");
    KT_String mask = pattern;
    for (std::uint32_t i = pattern.length(); i > 0; --i) {
        if (pattern.data(i - 1) == u'/') {
            slash = i - 1;
            folder = slash == 0 ? KT_String(u"/") : pattern.part(0, slash);
            mask = pattern.part(slash + 1, pattern.length());
            break;
        }
    }
    folder_ = KT_File::native(folder);
    DIR* dir = ::opendir(folder_.c_str());
    KT_Stat st(dir != nullptr, KT_STAT_AT);
    if (!st) return false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (mask_matches(mask, KT_File::from_native(name))) names_.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no defined order; sorting makes the listing repeatable, in byte order of the
    // native names.
    std::sort(names_.begin(), names_.end());
    return true;
}

// The returned reference points at current_, which the next call overwrites, so copy an entry that
// must last longer.
const KT_FileDataExt& KT_FileFind::get() {
    if (end()) {
        current_ = KT_FileDataExt();
        return current_;
    }
    const std::string& name = names_[next_++];
    const std::string full = folder_ == "/" ? "/" + name : folder_ + "/" + name;
    struct stat info {};
    const bool known = ::lstat(full.c_str(), &info) == 0;
    std::uint16_t flags = KT_FD_ACCF;
    KT_String link;
    if (known && S_ISDIR(info.st_mode)) {
        flags |= KT_FD_DIR;
    } else {
        flags |= KT_FD_SZ_EXACT;
    }
    if (known && S_ISLNK(info.st_mode)) {
        flags |= KT_FD_LNK;
        if (resolve_links_) (void)resolve_link(link, KT_File::from_native(full));
    }
    KT_Time time;
    if (known) {
        time = KT_Time(static_cast<std::int64_t>(info.st_mtime));
        flags |= KT_FD_TIME;
    }
    const bool read_only = known && (info.st_mode & S_IWUSR) == 0;
    const bool hidden = !name.empty() && name[0] == '.';
    KT_String accf;
    accf += read_only ? u'R' : u'-';
    accf += hidden ? u'H' : u'-';
    accf += u'-';
    accf += u'-';
    current_ = KT_FileDataExt(KT_File::from_native(name), time.as_str(u"%c"),
                              known ? static_cast<std::int64_t>(info.st_size) : 0, accf,
                              KT_String(), KT_String(), time, link, KT_String());
    current_.add_flags(flags);
    return current_;
}

void KT_FileFind::close() {
    names_.clear();
    next_ = 0;
}

int KT_FileFind::resolve_link(KT_String& target, const KT_String& link_path) {
    target = KT_String();
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(KT_File::native(link_path).c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    // readlink neither terminates its output nor reports truncation, so a completely filled buffer
    // counts as too long.
    if (static_cast<std::size_t>(n) >= buffer.size()) return ENAMETOOLONG;
    buffer.resize(static_cast<std::size_t>(n));
    target = KT_File::from_native(buffer);
    return 0;
}

bool KT_FileFind::is_shared_folder(const KT_String&) {
    return false;
}
