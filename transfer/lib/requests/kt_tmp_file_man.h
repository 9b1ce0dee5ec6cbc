// KT_TmpFileMan: the process-wide service that hands out the names of journal files and temporary
// files, and keeps the journal folder (program folder KT_PATH_REQUESTS) as a path and as text.
//
// Journals are named "tvx-%016llx.tmp" from a counter that journals found at start raise through
// reg(), so new names continue above the highest existing one. Temporary files stand for a named
// file and are called after it, with a number before the first "." when the name is taken
// (report.txt, report1.txt, ...). Both live in the private (0700) journal folder, temporary files
// in its sub-folder "temp": every name is created at once, exclusively and without following a
// link, so no other user can take it or redirect it between the choice and the use.
//
// A small file downloaded in one piece has no sub-journal: its copy record names its data area
// alone, a file of the sub-folder "part" named by 16 hexadecimal digits and ".part"
// (is_bare_area). Nothing else is ever made there, and such a file is never read: it holds what
// was downloaded.
//
// Journals name files inside the folder relative to it; del_inside() deletes only a file directly
// in the folder or in one of its two sub-folders, whatever a (damaged) journal says.
#pragma once

#include <cstdint>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_file_names.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_API KT_TmpFileMan {
public:
    // The sub-folder of the journal folder that holds temporary files.
    static constexpr const char16_t* kTempFolder = u"temp";
    // The sub-folder of the bare data areas (see above).
    static constexpr const char16_t* kPartFolder = u"part";
    // The largest temporary file whose deletion is left to a later start (del_inside).
    static constexpr std::int64_t kRetiredTempMax = 1 << 20;

    static KT_TmpFileMan& singleton();

    KT_TmpFileMan();
    KT_TmpFileMan(const KT_TmpFileMan&) = delete;
    KT_TmpFileMan& operator=(const KT_TmpFileMan&) = delete;
    virtual ~KT_TmpFileMan();

    // Reads the journal folder from the program-folder table (filled before), creates it and its
    // temporary sub-folder with mode 0700 when missing, and refuses a folder that is a link or not
    // a directory. The counter starts again at 0. False when the folder cannot be used. The
    // sub-folder of bare data areas is made too; without it files keep their sub-journals.
    [[nodiscard]] bool init();

    // The folder of a program-folder type as a path, with the syntax's root prefix when asked.
    [[nodiscard]] bool tmp_dir(KT_PATH_TYPE type, KT_PathDef& path, bool with_prefix) const;
    // Creates a new empty file and returns its full name: without a base name the next journal
    // name in the journal folder, else a name after the base in the temporary sub-folder (the
    // temporary types KT_PATH_REQUESTS and KT_PATH_TEMP both go there). Names in `excluded` are
    // passed over. Empty when no file could be created. With `fd`, the new file stays open for
    // reading and writing and its descriptor is handed over there (-1 when none was made), so
    // that the caller writes into it without opening it again.
    KT_String tmp_name(KT_PATH_TYPE type, const KT_String& base,
                       const KTTL::KT_ListVal<KT_String>* excluded = nullptr, int* fd = nullptr);
    // tmp_name as a path: type KT_PATH_REQUESTS a journal, KT_PATH_TEMP a temporary file named
    // after `name` (made usable as a file name first); other types fail.
    [[nodiscard]] bool new_file(KT_PATH_TYPE type, KT_PathDef& path, const KT_String& name,
                                const KTTL::KT_ListVal<KT_String>* excluded = nullptr);
    // Raises the counter to the number of a journal name in the folder (other names change
    // nothing).
    void reg(const KT_String& name);

    // Deletes a file that lies directly in the journal folder or in its temporary sub-folder (not
    // a link's target, never anything else); false for another name or when it cannot be deleted.
    // An absent file counts as deleted. A journal, and a temporary file of at most
    // kRetiredTempMax bytes, with blocks on the disk is moved aside and deleted behind a later
    // start (KT_SyncBehind::retire): its deletion would wait for the disk.
    [[nodiscard]] bool del_inside(const KT_String& full_name) const;
    // Whether `full_name` names such a file (the same rule as del_inside).
    bool inside(const KT_String& full_name) const;
    // Deletes the data area of a sub-journal (KT_TransLogCp::data_file): a file of the journal
    // folder as del_inside deletes it; elsewhere only a plain file whose name has the hidden
    // data-area form (KT_TransLogCp::is_data_leaf), removed relative to its folder, never a
    // link's target. An absent file counts as deleted; false for any other name.
    [[nodiscard]] bool del_data(const KT_String& data_file) const;
    // Deletes the sub-journal `sub_file` (inside the folder) and the data area it names. A file
    // of the sub-folder "part" (a bare data area) is deleted as it is, never read.
    [[nodiscard]] bool del_sub(const KT_String& sub_file) const;
    // Whether `full_name` is a bare data area: directly in the sub-folder "part" of the journal
    // folder, its leaf 16 lower-case hexadecimal digits and ".part" (KT_TransLogCp::bare_leaf).
    // Sub-journals are never made there, so a name of this form is never read as one.
    bool is_bare_area(const KT_String& full_name) const;
    // Whether `full_name` lies directly in the sub-folder "part" (whatever its leaf): nothing
    // there is ever read as a sub-journal.
    bool in_part(const KT_String& full_name) const;

    const KT_PathDef& path_log() const { return path_log_; }
    // The journal folder with a trailing separator (read under the lock: `init` may set it
    // again while workers delete their journals).
    KT_String str_path_log() const {
        KT_LockGuard guard(lock_);
        return str_path_log_;
    }
    const KT_PathMan& man_path() const { return man_path_; }
    std::int64_t counter() const;

private:
    // The folder's own name when `full_name` lies directly in it ("" otherwise); `sub` names
    // the sub-folder it lies in (kTempFolder, kPartFolder, else null for the folder itself);
    // `folder` is the journal folder it was checked against, read under the lock.
    bool split_inside(const KT_String& full_name, KT_String& leaf, const char16_t*& sub,
                      KT_String& folder) const;

    mutable KT_Lock lock_;
    std::int64_t counter_ = 0;
    KT_PathMan man_path_;
    KT_PathDef path_log_;
    KT_String str_path_log_;
};
