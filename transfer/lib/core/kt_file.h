// KT_File: the library's local file, a KT_Storage over a C stream opened by name with a C mode
// string ("rb", "wb", "r+b", "rt", "at"; text and binary modes are the same here, line ends are
// LF). Its static operations are the small helpers for the local file system (folders, deletion to
// the recycle bin, renaming, existence, size and time, absolute paths, whole text files), the
// process-wide table of program folders indexed by KT_PATH_TYPE, and the byte-range copy,
// comparison and text rewriting of local files (kt_file_content.cpp).
//
// Names and the program-folder table are those of kt_file_names.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_file_names.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"

class KT_Stoppable;
class KT_FileComparator;

// Receives the position reached after each block of a copy or comparison.
class KT_API KT_ProgressMan {
public:
    virtual ~KT_ProgressMan() = default;
    virtual void progress(std::int64_t position) = 0;
};

// Asked once after a rewrite that changed something; true lets the change stand.
class KT_API KT_ReplaceMan {
public:
    virtual ~KT_ReplaceMan() = default;
    virtual bool confirm() = 0;
};

class KT_API KT_File : public KT_Storage {
public:
    // Line ends of the rewrite: the system's own (LF) and the one of the other family (CR LF).
    static const char _nl_win[];
    static const char _nl_ux[];

    KT_File();
    KT_File(const KT_String& name, const KT_String& mode);
    // Copies name, mode and flags; the copy is closed (two objects never share one stream).
    KT_File(const KT_File& other);
    KT_File& operator=(const KT_File& other);
    ~KT_File() override;

    bool opened() const override { return stream_ != nullptr; }
    // Closes, then opens the name with the mode. Logs "Unable to open file %s, error: %d" at the
    // warning level when that fails (not for an empty name).
    bool open() override;
    bool close() override;
    std::size_t read(void* buffer, std::size_t size, KT_TRANS_MODE mode) override;
    std::size_t write(const void* bytes, std::size_t size) override;

    bool end() const;
    [[nodiscard]] bool set_name(const KT_String& name);
    [[nodiscard]] bool set_mode(const KT_String& mode);
    [[nodiscard]] bool set_pos(std::int64_t offset);
    [[nodiscard]] bool pos(std::int64_t& offset) const;
    // Reads and discards that many non-empty lines.
    [[nodiscard]] bool skip(unsigned lines);
    // Closes and deletes the file (not to the recycle bin).
    bool remove();
    bool exists() const { return exists(name_); }
    const KT_String& name() const { return name_; }
    // New files are created readable and writable by the owner only (files holding secrets).
    void set_private(bool on) { private_ = on; }
    // Writes reach the system after at most a few bytes.
    void set_no_buff() { no_buff_ = true; }
    std::FILE* stream() const { return stream_; }

    // Creates a new file with a name not yet used in `folder` ("<base>.<random>.tmp"), at once
    // and exclusively (never through an existing name or link), readable by the owner only, and
    // opens it with mode "w+b". False when it cannot be created.
    [[nodiscard]] bool create_temp(const KT_String& folder, const KT_String& base);

    // ---- the local file system ----
    // One folder level; `private_dir` makes it 0700 (journals, temporary files).
    static bool mkdir(const KT_String& path, bool private_dir = false);
    // To the recycle bin (the freedesktop Trash in $XDG_DATA_HOME/Trash, folders with their
    // contents), or removed; a folder must then be empty.
    static bool rmdir(const KT_String& path, bool to_recycle_bin);
    static bool del(const KT_String& path, bool to_recycle_bin);
    static bool rename(const KT_String& old_path, const KT_String& new_path);
    static bool exists(const KT_String& path);
    static bool is_dir(const KT_String& path);
    // Access and modification time.
    static bool set_tm(const KT_String& path, const KT_Time& time);
    static bool props(const KT_String& path, std::int64_t& size, KT_Time& time);
    // The roots of the local file system: "/".
    static bool get_drives(KTTL::KT_ListVal<KT_String>& drives);
    static KT_String cwd();
    // The absolute, normalised form (the folder need not exist); with_separator appends "/",
    // also to an empty result.
    static KT_String path_full(const KT_String& path, bool with_separator);
    // The whole file of that name in the per-user data folder as 8-bit text; empty when it
    // cannot be read.
    static KT_String load_str(const KT_String& name);
    // The same from another program folder; empty also when that folder is not set.
    static KT_String load_str(const KT_String& name, KT_PATH_TYPE folder);

    // The program-folder table: trailing separators are removed; unknown types are refused.
    static bool set_path(KT_PATH_TYPE type, const KT_String& value) {
        return kt_set_program_path(type, value);
    }
    static KT_String path(KT_PATH_TYPE type, bool with_separator) {
        return kt_program_path(type, with_separator);
    }

    // File names and their bytes (see the top of this file).
    static std::string native(const KT_String& name) { return kt_native_name(name); }
    static KT_String from_native(std::string_view bytes) { return kt_from_native_name(bytes); }

    // ---- byte ranges and text rewriting (kt_file_content.cpp) ----
    // Copies `size` bytes (0: to the end) from the source offset to the destination offset in
    // blocks, with stop and pause checks and progress. With a size, true only when exactly that
    // many were copied.
    [[nodiscard]] static bool copy(KT_File& src, KT_File& dst, std::int64_t src_offset,
                                   std::int64_t dst_offset, std::int64_t size, std::int64_t* copied,
                                   KT_Stoppable* stop, KT_ProgressMan* progress);
    // Opens the source "rb" and the destination "wb" (offset 0 or less) or "r+b", copies, closes.
    [[nodiscard]] static bool copy(const KT_String& src, const KT_String& dst,
                                   std::int64_t src_offset, std::int64_t dst_offset,
                                   std::int64_t size, KT_Stoppable* stop, KT_ProgressMan* progress);
    // Compares two byte ranges through the comparator; true when both could be read (whether
    // they are equal is the comparator's method afterwards: non-zero means equal).
    [[nodiscard]] static bool compare(KT_File& left, KT_File& right, KT_FileComparator& cmp,
                                      std::int64_t left_offset, std::int64_t right_offset,
                                      std::int64_t size, KT_Stoppable* stop,
                                      KT_ProgressMan* progress);
    [[nodiscard]] static bool compare(const KT_String& left, const KT_String& right,
                                      KT_FileComparator& cmp, std::int64_t left_offset,
                                      std::int64_t right_offset, std::int64_t size,
                                      KT_Stoppable* stop, KT_ProgressMan* progress);
    // Text rewriting. The new text goes to a temporary file in the file's folder, which replaces
    // the file by a rename only when something changed and `confirm` (when given) agrees; the
    // file is never deleted first. `replaced` is set when the file was rewritten.
    [[nodiscard]] static bool replace(const KT_String& path, const KT_StringStd& search,
                                      const KT_StringStd& replacement, bool case_sensitive,
                                      KT_Stoppable* stop, bool* replaced, KT_ReplaceMan* confirm);
    // to_lf: every CR LF becomes LF; otherwise every LF not preceded by CR becomes CR LF.
    [[nodiscard]] static bool replace_nl(const KT_String& path, bool to_lf, KT_Stoppable* stop,
                                         bool* replaced, KT_ReplaceMan* confirm);
    [[nodiscard]] static bool replace_case(const KT_String& path, bool to_upper, KT_Stoppable* stop,
                                           bool* replaced, KT_ReplaceMan* confirm);

    // Called between writing a rewrite's temporary file and renaming it (tests stand in for a
    // failure there); null: nothing.
    static void set_before_rename_hook(void (*hook)(const std::filesystem::path& temp_path));

private:
    bool reopen_with(KT_String& field, const KT_String& value);

    std::FILE* stream_ = nullptr;
    KT_String name_;
    KT_String mode_{u"rt"};
    bool no_buff_ = false;
    bool private_ = false;
};
