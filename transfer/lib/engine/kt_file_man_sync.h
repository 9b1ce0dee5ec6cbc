// Synchronous child requests: a transfer request that needs a fact from a data source or a change
// on it (does a path exist, make a folder with its parents, list a folder) adds a child request to
// that data source's queue with itself as parent and waits for it. The calling thread blocks; no
// lock is held while it waits, and stopping the parent stops the child, so every wait ends. A
// queue may run a child on the calling thread instead (KT_FileReqMan::runs_here: the local file
// system's folders made and listed, links resolved), with the same outcome and error texts; it
// has then ended when the call returns.
//
// The verdict is the parent's executed flag: a child that does not end Ready clears it. The
// results are the success of adding the children.
#pragma once

#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"

class KT_API KT_FileManSync {
public:
    using ObsList = std::vector<std::unique_ptr<KT_FileReqObs>>;

    // Adds a listing of the folder into the store (emptied first).
    static bool req_scan(KT_FileListStore& store, KT_FileReqMan& man, KT_FileReq& req,
                         const KT_PathDef& dir, KT_FileReqObs& obs);
    // Lists the folder and tells whether it holds the name. A listing that does not end Ready
    // leaves `found` as it was and clears the request's executed flag.
    static bool exists(KT_FileReqMan& man, KT_FileReq& req, const KT_PathDef& dir,
                       const KT_String& name, bool& found);
    // Whether the path's parent lists its last name; a path of one name or none exists.
    static bool exists_parent(const KT_PathDef& path, KT_FileReqMan& man, KT_FileReq& req,
                              bool& found);
    // exists_parent; when the parent cannot be listed, the ancestors are tried upwards: a missing
    // ancestor makes the path missing, an existing one leaves the request failed.
    static bool path_exists(const KT_PathDef& path, KT_FileReq& req, KT_FileReqMan& man,
                            bool& found);
    // Makes the folder and waits; the executed flag stays set only when it ended Ready.
    // `refused`, when given, receives the server's answer when it refused the folder for good
    // (the request is then marked final, KT_FileReq::set_final_fail); it is left as it was
    // otherwise.
    static bool mkdir_wait(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& path,
                           KT_String* refused = nullptr);
    // Makes the folder; when that fails, makes every missing level from the top down.
    static bool mkdir_parents(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& path);
    // Makes a folder the way its file manager makes folders at that path: on the server (with
    // every missing level when `parents` is set); on an HTTP site that cannot be listed there but
    // whose server makes missing folders itself when a file is put, only as an entry of the
    // manager's tree (a message through the manager's informer); where folders cannot be made,
    // not at all: the request gets "Directory creation is not supported by this data source." and
    // the result is false, as for a child that could not be added. `made`, when given, says
    // whether a folder was made on the server by this call (it was not there, so it is empty).
    // `refused`, when given (a folder without its parents), receives the server's answer when it
    // refused to make the folder for good, and is empty otherwise.
    static bool make_dir(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& path, bool parents,
                         bool* made = nullptr, KT_String* refused = nullptr);
    // Lists the folder into the store and waits.
    static bool scan_wait(KT_FileReq& req, KT_FileListStore& store, KT_FileReqMan& man,
                          const KT_PathDef& dir);
    // scan_wait in two halves, so that the caller goes on while the folder is listed:
    // scan_begin queues the listing (false when it could not be queued), scan_end waits for it
    // (`begun`: what scan_begin returned) and ends as scan_wait does. A listing that was queued
    // must be waited for before its observer goes.
    static bool scan_begin(KT_FileReq& req, KT_FileListStore& store, KT_FileReqMan& man,
                           const KT_PathDef& dir, KT_FileReqObs& obs);
    static bool scan_end(KT_FileReq& req, KT_FileListStore& store, KT_FileReqMan& man,
                         const KT_PathDef& dir, KT_FileReqObs& obs, bool begun);
    // Waits for every observer; the executed flag stays set only when all ended Ready. Empties
    // the list.
    static bool wait_obs(ObsList& list, KT_FileReq& req);
};
