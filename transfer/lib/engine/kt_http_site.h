// KT_HttpSite: what an HTTP worker asks of its file manager about the site: the known documents
// (server paths of a site that cannot be listed), which paths are real server directories, the
// listing the documents give of a directory, the resume setting, and the changes the worker
// learns. KT_FileManHttp implements it, so the worker does not depend on the manager's unit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "model/kt_fman_params.h"
#include "net/kt_file_man.h"

// One entry of a listing built from the documents.
struct KT_API KT_ScanPathDef {
    KT_String name;
    KT_String doc;    // the document's server path text (for a file, the one to ask with HEAD)
    KT_PathDef path;  // the directory the entry was found in, without prefix
    bool dir = false;
};

class KT_API KT_HttpSite {
public:
    virtual ~KT_HttpSite() = default;

    // Whether the path (with or without the data source's prefix) is a real server directory.
    virtual bool path_allowed(const KT_PathDef& path,
                              const KT_FileListStore* store = nullptr) const = 0;
    // The document type of a directory path; KT_HTTP_DOC_DIR_ALL when the site has no documents.
    virtual KT_HTTP_DOC_TYPE path_type(const KT_PathDef& dir) const = 0;
    // Where a browse window opens first, with the data source's prefix.
    virtual bool path_home(KT_PathDef& path) const = 0;
    // The entries of `dir` that the documents name.
    virtual bool list_docs(std::vector<KT_ScanPathDef>& out, std::vector<KT_String>& seen,
                           const KT_PathDef& dir, const KT_FileListStore* store) const = 0;
    // A server path found (KT_MAN_NTF_DOC_ADD, KT_MAN_NTF_DOC_CRAWL) or gone (KT_MAN_NTF_DOC_DEL).
    virtual bool ntf_pool(KT_MAN_NTF kind, const KT_String& text) = 0;
    // The login and trust answers of the site's user.
    virtual KT_FileMan& user() = 0;
    // What the site's responses told of a server folder (its path text up to the last "/"):
    // whether its files are sent in ranges (Accept-Ranges: bytes, or a ranged request ignored).
    // -1 unknown, 0 no, 1 yes. Listings that cannot tell (PROPFIND) mark their files by it.
    virtual void note_ranges(const KT_String& /*path*/, bool /*on*/) {}
    virtual int ranges(const KT_String& /*path*/) const { return -1; }
};
