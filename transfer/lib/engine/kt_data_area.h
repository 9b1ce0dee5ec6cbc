// The data area of a file that a copy writes to the local file system: a file of its own on the
// destination's file system, so that the destination becomes it by a rename and each byte is
// written once. When the journal folder lies on that file system the data area is a file of its
// temporary sub-folder; elsewhere it is made in the destination's folder. Its name is hidden and
// random (KT_TransLogCp::data_leaf), and the sub-journal records it.
#pragma once

#include <unistd.h>

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"

// Closes a descriptor when it goes out of scope.
class KT_Fd {
public:
    explicit KT_Fd(int fd) : fd_(fd) {}
    KT_Fd(const KT_Fd&) = delete;
    KT_Fd& operator=(const KT_Fd&) = delete;
    ~KT_Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Gives the descriptor up (no longer closed here).
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens the folder `dir` of a copy whose target folder is `root` (`root_text` its name): the
// target is the user's choice and may be reached through links, every folder below it is
// entered with O_NOFOLLOW (the caller makes sure `dir` lies below `root`). -1 with errno when it
// cannot be opened.
KT_API int kt_open_below(const KT_String& root_text, const KT_PathDef& root, const KT_PathDef& dir);

// A new, empty data area for the destination file `dst` (below `root`, both paths of `rules`),
// named in the hidden data-area form (KT_TransLogCp::data_leaf). Empty when none can be made:
// the data then stay in the sub-journal, as before.
KT_API KT_String kt_new_data_area(const KT_PathMan& rules, const KT_PathDef& root,
                                  const KT_PathDef& dst);

// kt_new_data_area for the files of one batch: where the data areas of a destination folder go
// (the journal folder's temporary folder or the destination's folder) is decided once for the
// folder; the journal folder's temporary folder then stays open while the files of the batch are
// made in it, so a file costs one exclusive create. The destination's own folder is opened again
// for every file. A folder that changes starts a new decision.
class KT_API KT_DataAreaPlace {
public:
    KT_DataAreaPlace() = default;
    KT_DataAreaPlace(const KT_DataAreaPlace&) = delete;
    KT_DataAreaPlace& operator=(const KT_DataAreaPlace&) = delete;
    ~KT_DataAreaPlace();

    // With `bare`, a data area that goes in the journal folder is made in its sub-folder
    // "part" under the bare form (KT_TransLogCp::bare_leaf) when that folder is there, on the
    // same file system; the caller tells by the name (KT_TmpFileMan::is_bare_area). With `fd`,
    // a bare data area stays open for reading and writing and its descriptor goes there (-1
    // for any other).
    KT_String make(const KT_PathMan& rules, const KT_PathDef& root, const KT_PathDef& dst,
                   bool bare = false, int* fd = nullptr);

private:
    void forget();
    // A bare data area in the journal folder's "part" (opened once, while fd_ is open); empty
    // when none can be made there.
    KT_String make_bare(int* fd);

    KT_PathDef root_;
    KT_PathDef dir_;
    int fd_ = -1;          // the journal folder's temp/, open (not beside_)
    int part_fd_ = -1;     // its part/, open once a bare data area was asked for
    bool part_tried_ = false;
    KT_String part_text_;  // part/'s name, ending in a separator (while part_fd_ is open)
    KT_String fd_text_;    // the folder the data areas of dir_ are made in, ending in a separator
    bool beside_ = false;  // the destination's own folder (else the journal folder's temp/)
};

// One durable point for what was written and renamed into the folder `dir` (below `root`): with
// a file name, that file's data and then the folder; without, the whole file system it lies on
// (one sync for the files of a batch however many they are). False with errno on failure.
KT_API bool kt_sync_below(const KT_PathMan& rules, const KT_PathDef& root, const KT_PathDef& dir,
                          const KT_String* file = nullptr);
