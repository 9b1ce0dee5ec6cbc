// The automation result file: a program that drives the transfer client by command line (the log
// analyser passes "/Result=<file>") learns the outcome of its command from this small text file,
// written once the command has finished. Its readers rely on the first two lines.
//
// UTF-8 without byte-order mark, lines separated by CR LF, no line end after the last line:
//   1.0           format version
//   1 | 0         success flag
//   <status>      the caller's word; "Ready" for success and "Error" otherwise when it is empty
//   <message>     as it stands (possibly empty, possibly several lines)
//
// The text is written to a new file beside the target (created exclusively, owner-only, never
// through a link) and renamed over the target, so a reader that polls for the file sees either
// nothing or the whole text. A target that exists and is not a regular file (a link, a folder, a
// FIFO) is refused.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_ResultFile {
public:
    // Writes the file; nothing happens for an empty name. False when it could not be written (the
    // caller has no one to tell; the failure is logged).
    static bool send(const KT_String& file, bool ok, const KT_String& message,
                     const KT_String& status);
    // The status word of a request status: 0 "Queued", 1 "Running", 2 "Paused", 4 "Suspended",
    // 5 "Restarting", 6 "Ready", 8 "Cancelled", any other "Error".
    static KT_String status_word(std::uint32_t status);
    // The file's text.
    static KT_String text(bool ok, const KT_String& message, const KT_String& status);

    // Called between writing the new file and renaming it; a false result abandons the rename as
    // a process killed there would (tests stand in for that). Null: nothing.
    using BeforeRename = bool (*)(const std::filesystem::path& temp_path);
    static void set_before_rename_hook(BeforeRename hook);
};
