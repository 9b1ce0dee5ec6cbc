// The transfer worker's operations for the requests that change entries of one file manager:
// delete (KT_FileReqTransRm), rename, move and name conversion (KT_FileReqTransRen) and make
// directory (KT_FileReqTransMkdir). Each walks its folders with KT_TransWalk
// (engine/kt_grell_walk.h): each subfolder by a child request of the same kind with a journal of
// its own, run depth-first on the worker's thread; links never followed; every entry recorded in
// the journal of the request that walks its folder, so that a restarted request goes on where it
// stopped.
//
// Delete: the chosen entries go, folders after their contents (with delete-at-once on a local or
// WebDAV manager a matching folder goes with one request, a local one to the recycle bin). Each
// matching entry is confirmed by the user unless the request forces execution; a program that
// cannot ask deletes nothing without it. The journal folder and, with delete-at-once, a folder
// that holds it are refused (record state 5).
//
// Rename and move: each chosen entry of the source folder goes to the destination folder under
// its new name (the destination names by position, then the conversion rules). A folder whose
// target exists is merged into it, and the emptied source folder goes; an existing target of the
// other kind ends the request with an error; replacing a file of the same kind is asked.
//
// Name conversion: every chosen entry and everything below it gets the name that the rules
// make. Two entries of a folder whose converted names would be equal both keep their names
// (record state 7).
#pragma once

#include "core/kt_export.h"

class KT_API KT_GrellTransFops {
public:
    // Registers the operations with the transfer worker (KT_GrellTransOps); once is enough.
    static void register_ops();
};
