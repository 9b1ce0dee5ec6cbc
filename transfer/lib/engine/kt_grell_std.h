// KT_GrellStd: the connection worker of the local file system. It makes, renames and deletes
// entries, changes permissions, reports the current directory and lists folders, posting the
// listings to its informer or putting them into the request's result store. It keeps no
// connection and sends no worker notifications.
//
// Entries are read with lstat: a symbolic link put into a result store (the listings that the
// transfer walks read) is a link, never the folder it points to, so no walk descends through it,
// and deleting a link removes the link alone. A listing shown to the user resolves links: a link
// to a folder is a folder there, a link to a file a file of the target's size, and a resolve-link
// request answers whether the target is a folder. Permissions are the Unix mode bits; an entry's
// access text is the ten-character mode text ("drwxr-x---"). The attribute bits of other systems
// (hidden, system, archive) are refused as not supported.
//
// A copy step reads a local file into the copy's sub-journal (side 0) or writes the sub-journal's
// data to a local file (side 1): a data area of its own becomes the file by a rename, data kept
// in the sub-journal are copied into it. The folders, files and deletions of a copy below its source or
// destination folder are reached from that folder with openat and O_NOFOLLOW.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_path.h"
#include "engine/kt_grell.h"
#include "model/kt_fman_opts.h"

class KT_FileReqChmod;
class KT_FileReqObs;
class KT_FileReqQueue;
class KT_FileReqCopy;
class KT_FileReqPwd;
class KT_FileReqResLnk;
class KT_FileReqScan;

// Attribute bits of a set-permissions request beyond the mode bits; the local file system has
// none of them.
enum KT_LOCAL_ATTR : std::uint32_t {
    KT_LOCAL_ATTR_HIDDEN = 0x10000,
    KT_LOCAL_ATTR_SYSTEM = 0x20000,
    KT_LOCAL_ATTR_ARCHIVE = 0x40000,
};

class KT_API KT_GrellStd : public KT_Grell {
public:
    explicit KT_GrellStd(KT_Informer* informer);
    ~KT_GrellStd() override;

    // Takes the local manager's options before a request.
    void set_opts(const KT_FileManStdOpts& opts);
    bool is_trans() const override { return false; }

    // The entry of a local path as a listing shows it; false when it cannot be read. A symbolic
    // link is marked as a link with its target. Unresolved (lstat, the listings that walks and
    // copies read) it is an entry of its own, never a folder; resolved (the listings shown to the
    // user) it takes what its target is: a folder, or a file of the target's size and time. A
    // link whose target is missing stays unresolved.
    static bool local_entry(const KT_String& path, const KT_String& name, KT_FileDataExt& entry,
                            bool resolve = false);
    // The same for the entry `native_name` of the open folder `dir` (AT_FDCWD: a path).
    static bool local_entry_at(int dir, const std::string& native_name, const KT_String& name,
                               KT_FileDataExt& entry, bool resolve);
    // Whether run_here runs requests of the type: making a folder, listing one, resolving a link.
    static bool runs_here(KT_REQ_TYPE type);
    // Runs such a request on the calling thread as a worker of the queue would, and ends it: the
    // local file system answers at once, so the hand-over to a worker and back would cost more
    // than the work. The request is bound to the queue (KT_FileReq::bind_here), waits while
    // `parent` is paused, ends cancelled when stopped, and leaves the same outcome, error texts,
    // final refusal and tree messages as with a worker; `obs` hears its end.
    static void run_here(KT_FileReqQueue& queue, KT_FileReq& parent,
                         std::unique_ptr<KT_FileReq> req, KT_FileReqObs& obs);
    // The ten-character mode text of a mode ("-rw-r--r--").
    static KT_String mode_text(std::uint32_t mode);
    // The mode bits (07777) of a ten-character mode text; 0 for any other text.
    static std::uint32_t mode_bits(const KT_String& text);

protected:
    bool exec_req(KT_FileReq* req) override;
    void carried() override;

private:
    static bool build(KT_FileReq* req, const KT_PathDef& path, KT_String& text);
    // The operations that need nothing of a worker (runs_here); false for another type.
    static bool exec_here(KT_FileReq* req, KT_Informer* inf);
    // Ends an operation: the request executed when it succeeded; else, unless it was stopped,
    // the file system's reason as its error, and its final mark where another attempt would be
    // refused again.
    static void note_outcome(KT_FileReq* req, bool ok);
    bool do_chmod(KT_FileReqChmod* req);
    bool do_pwd(KT_FileReqPwd* req);
    static bool do_res_lnk(KT_FileReqResLnk* req);
    // A listing into the request's store, or to `inf` as tree messages when it has none.
    static bool do_scan(KT_FileReqScan* req, KT_Informer* inf);
    bool do_copy(KT_FileReqCopy* req);
    bool copy_read(KT_FileReqCopy* req, const KT_String& src);
    // An upload that sends the source where it is (the open file `fd`, named `src`): records
    // what identifies it in the sub-journal, which starts the transfer again from 0 when an
    // earlier run began to send another file under that name.
    bool note_source(KT_FileReqCopy* req, const KT_String& src, int fd);
    bool copy_write(KT_FileReqCopy* req, const KT_PathDef& dst);
    // Renames the sub-journal's data area (a file of its own) to the destination: 1 done, 0 it
    // lies on another file system (the data are then copied), -1 failure (errno).
    int place_data(KT_FileReqCopy* req, const KT_PathDef& dst);
    // Compares the kept data with the destination file (which stays as it is) and records the
    // outcome in the sub-journal.
    bool copy_compare(KT_FileReqCopy* req, const KT_PathDef& dst);
    // For a request of a copy (its stop parent) on a path below one of the copy's folders: the
    // path's folder, reached from that folder without following links (1, `fd` open), or -1 on
    // failure; 0 for any other request or path.
    static int parent_below(KT_FileReq* req, const KT_PathDef& path, int& fd);
    // parent_below for a file that a copy places: the folder (`fd`, owned here) stays open for
    // the next file of the same request and folder that this worker carries out with it, until
    // carried(). The same for the folder of the data areas (`text`, its native name).
    int kept_parent(KT_FileReq* req, const KT_PathDef& path, int& fd);
    int kept_area_dir(const std::string& text);
    void forget_dirs();
    // Make a folder, delete an entry: relative to parent_below's folder when it gives one.
    static bool mkdir_below(KT_FileReq* req, const KT_PathDef& path);
    bool rm_below(KT_FileReq* req, const KT_PathDefDir& path, bool recycle);
    // Opens the destination file of a copy for writing, below the copy's target folder only.
    bool open_dst(KT_FileReqCopy* req, const KT_PathDef& dst, int& fd);

    KT_FileManStdOpts opts_;
    // The folders kept open by kept_parent and kept_area_dir while one request's files are
    // carried out (this worker's thread only).
    const KT_Stoppable* kept_owner_ = nullptr;
    KT_PathDef kept_dir_path_;
    int kept_dir_ = -1;
    std::string kept_area_text_;
    int kept_area_ = -1;
};
