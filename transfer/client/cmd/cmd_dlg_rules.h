// The rules of the command-line request dialogs without windows: the text of a data-source entry,
// when its "Properties" and "..." buttons apply, and how the copy dialog's destination path
// follows the source path, a change of destination data source, and what its OK stores as the
// destination's default download folder. Path texts are read and written by each data source's
// own path rules (KT_PathMan); a step that fails leaves the caller's text as it was (nullopt).
#pragma once

#include <optional>

#include "core/kt_path.h"
#include "core/kt_string.h"

class KT_DsTreeNodeInfo;
class KT_FileManOpts;

namespace tarvex {

// The entry's node name; " #<instance>" for a running file-manager instance; " [ New ]" for a
// data source the command would create.
[[nodiscard]] KT_String DsEntryText(const KT_DsTreeNodeInfo& entry);

// The options of the entry's editable copy; null without an entry, a copy or options.
[[nodiscard]] const KT_FileManOpts* DsEntryOpts(const KT_DsTreeNodeInfo* entry);
// The options of the entry's tree node (what OK changes); null without them.
[[nodiscard]] KT_FileManOpts* DsEntryNodeOpts(const KT_DsTreeNodeInfo* entry);

// "Properties" edits an entry with an editable copy that is not a running instance.
[[nodiscard]] bool DsEntryEditable(const KT_DsTreeNodeInfo* entry);
// The "..." buttons (local file dialogs) apply to entries on the local computer.
[[nodiscard]] bool DsEntryLocal(const KT_DsTreeNodeInfo* entry);

// Whether the trimmed path names a file by the rules (the destination then stays as typed);
// nullopt when the text does not split.
[[nodiscard]] std::optional<bool> PathNamesFile(const KT_String& path, const KT_PathMan& rules);

// The destination that follows a changed source: the destination's folder (its file name
// dropped) with the source's file name, or the folder as a directory when the source names a
// folder. nullopt when a path does not split or build.
[[nodiscard]] std::optional<KT_String> FollowSource(const KT_String& src,
                                                    const KT_PathMan& src_rules,
                                                    const KT_String& dst,
                                                    const KT_PathMan& dst_rules);

// The destination after the destination data source changed: the new data source's default
// download folder ("/" when it has none) with the file name the old destination text named.
// `prev_rules` are the previous destination's rules (null: no previous entry, nothing changes).
[[nodiscard]] std::optional<KT_String> FollowDestination(const KT_String& dst,
                                                         const KT_PathMan* prev_rules,
                                                         const KT_String& path_down,
                                                         const KT_PathMan& next_rules);

// What the copy dialog's OK does with its destination text.
struct CpDestination {
    enum class Outcome {
        kStore,        // absolute: `folder` becomes the default download folder, the dialog closes
        kNotAbsolute,  // "Absolute path expected."
        kRefused,      // a step failed: the dialog stays open without a message
    };
    Outcome outcome = Outcome::kRefused;
    KT_String folder;
};
[[nodiscard]] CpDestination CheckCpDestination(const KT_String& dst, const KT_PathMan& rules);

}  // namespace tarvex
