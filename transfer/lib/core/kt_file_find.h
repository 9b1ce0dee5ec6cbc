// KT_FileFind: the entries of a local folder that match a wildcard pattern, each as a directory
// entry (KT_FileDataExt) like those of the remote listings.
//
// The pattern is a folder, "/" and a mask of "*" and "?" ("*.*" and "*" match every name, a
// name without a dot too). Symbolic links are listed as links with their target (lstat: a link
// to a folder is never entered); the shared flag is never set. The access-flags text is four
// characters "RHSA": R when the owner cannot write, H for a name that starts with a dot, S and A
// always "-". "." and ".." are listed like other names (callers drop them). The folder is read
// when the search begins, so copies of a search are independent.
#pragma once

#include <string>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"

class KT_API KT_FileFind {
public:
    // resolve_links: give links their target (they are marked as links either way).
    explicit KT_FileFind(bool resolve_links = false);
    virtual ~KT_FileFind();

    // Starts a search. True when entries were found and when nothing matched; false when the
    // folder cannot be read.
    [[nodiscard]] bool begin(const KT_String& pattern);
    bool end() const { return next_ >= names_.size(); }
    // The next entry (an empty entry after the last).
    const KT_FileDataExt& get();
    void close();

    // The target of a symbolic link; 0, or the error number (output empty).
    static int resolve_link(KT_String& target, const KT_String& link_path);
    // Folders are never marked shared here.
    static bool is_shared_folder(const KT_String& path);
    // The mask rules above ("*.*" matches every name).
    static bool mask_matches(const KT_String& mask, const KT_String& name,
                             bool case_sensitive = true);

private:
    KT_String pattern_;
    KT_FileDataExt current_;
    std::string folder_;
    std::vector<std::string> names_;
    std::size_t next_ = 0;
    bool resolve_links_;
};
