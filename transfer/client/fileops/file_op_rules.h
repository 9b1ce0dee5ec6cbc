// What the client does with the file of a file operation (open, view, edit, print) once the
// library has it locally, and the text of the notification mail of watch requests.
//
// Editor rules live in the user's settings as the binary value UI\FileEdit (the library's form
// of KT_FileEditOpts); the first rule, in stored order, whose file types match the file's name
// names the editor program. The program is started with an argument vector (the program, then
// the file), never through a shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/kt_string.h"
#include "model/kt_file_edit.h"
#include "model/kt_req_types.h"

namespace tarvex {

// The value UI\FileEdit is read only up to this size; a longer or damaged value counts as none.
inline constexpr std::size_t kFileEditMaxBytes = 102400;

// The stored editor rules; empty when there are none or the value is damaged (refused whole).
[[nodiscard]] KT_FileEditOpts LoadFileEditRules();
// Stores the rules; false when they could not be written.
bool SaveFileEditRules(const KT_FileEditOpts& rules);

struct FileOpPlan {
    enum class Kind {
        None,    // nothing to do with the file
        Editor,  // start the rule's editor program with the file
        Open,    // hand the file to the desktop (only when it may be opened implicitly)
        Print,   // print the file
        Choose,  // the user chooses the program (Open With)
    };
    Kind kind = Kind::None;
    // When the editor or the desktop did not take the file, the user chooses the program.
    bool choose_on_failure = false;
    KT_String editor;  // the editor program (Editor)
    // Resume the waiting request once the file was saved or the editor ended (Editor).
    bool auto_resume = false;
};

// The plan for a file of operation `op` named `file_name` (a local path; its last name is matched
// against the rules). `choose_app`: the user asked to pick the program (Open, View, Edit), so
// no rule applies.
[[nodiscard]] FileOpPlan PlanFileOp(KT_FILEOP op, bool choose_app, const KT_FileEditOpts& rules,
                                    const KT_String& file_name);

// The notification mail: the recipient must be a plain addr-spec (no display name, no white
// space or control characters, no leading "-"); the message is built here, headers first, with
// the recipient only in the "To:" header, for `sendmail -t -i`. nullopt for a bad recipient.
[[nodiscard]] bool MailRecipientOk(const KT_String& address);
[[nodiscard]] std::optional<std::string> BuildNotificationMail(const KT_String& address,
                                                               const KT_String& text);

// The program's update: the version the user declined (Init\AutoUpdtIgn, exactly 8 bytes, least
// significant first; any other value counts as none), storing it, and whether an offered
// version is shown (nothing declined, or a newer one).
[[nodiscard]] std::optional<std::uint64_t> IgnoredUpdateVersion();
bool IgnoreUpdateVersion(std::uint64_t version);
[[nodiscard]] bool OfferUpdate(std::uint64_t offered);

}  // namespace tarvex
