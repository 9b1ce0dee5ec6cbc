/*
 * Works out texts and decisions for the command dialogs from data-source entries and path rules.
 * The path functions that compose a new destination share two steps: SplitOffFile parts the folder
 * from the file name, and Build joins them under the rules of the side that gets the result. Entry
 * functions read either the tree node, orig(), or the editable copy, clone(), and accept that
 * either is missing.
 */
#include "transfer/client/cmd/cmd_dlg_rules.h"

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"

namespace tarvex {

namespace cmd_dlg_rules {

// The path split by the rules and, when it names a file, that file's name taken off its end.
struct Split {
    KT_PathDef path;
    KT_String file;
};

std::optional<Split> SplitOffFile(const KT_String& text, const KT_PathMan& rules) {
    Split out;
    const KT_String trimmed = text.trim();
    if (!rules.split_path(trimmed, out.path)) return std::nullopt;
    // The name moves from path to file, so an empty file later means that the text named a folder.
    if (rules.is_file(trimmed)) {
        out.file = out.path.last();
        out.path.remove_last();
    }
    return out;
}

// The folder with the file name, or the folder as a directory without one.
std::optional<KT_String> Build(const KT_PathDef& folder, const KT_String& file,
                               const KT_PathMan& rules) {
    KT_String text;
    if (!file.empty()) {
        if (!rules.build_path(text, folder, file, false, 0)) return std::nullopt;
        return text;
    }
    if (!rules.build_path(text, folder, false, 0)) return std::nullopt;
    return rules.compl_dir(text);
}

}  // namespace cmd_dlg_rules

using cmd_dlg_rules::Build;
using cmd_dlg_rules::SplitOffFile;

KT_String DsEntryText(const KT_DsTreeNodeInfo& entry) {
    const KT_DsTreeNode* node = entry.orig();
    KT_String text = node ? node->name() : KT_String();
    if (node && node->id().valid_man()) text += KT_String(u" ") + KT_String(node->id());
    if (entry.new_node()) text += u" [ New ]";
    return text;
}

const KT_FileManOpts* DsEntryOpts(const KT_DsTreeNodeInfo* entry) {
    const KT_DsTreeNode* copy = entry ? entry->clone() : nullptr;
    return copy ? copy->opts() : nullptr;
}

KT_FileManOpts* DsEntryNodeOpts(const KT_DsTreeNodeInfo* entry) {
    KT_DsTreeNode* node = entry ? entry->orig() : nullptr;
    return node ? node->opts() : nullptr;
}

bool DsEntryEditable(const KT_DsTreeNodeInfo* entry) {
    const KT_DsTreeNode* copy = entry ? entry->clone() : nullptr;
    return copy && !copy->id().valid_man();
}

bool DsEntryLocal(const KT_DsTreeNodeInfo* entry) {
    const KT_DsTreeNode* copy = entry ? entry->clone() : nullptr;
    return copy &&
           KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(copy->id().type()), KT_PROTO_CAP_LOCAL);
}

std::optional<bool> PathNamesFile(const KT_String& path, const KT_PathMan& rules) {
    const KT_String trimmed = path.trim();
    KT_PathDef split;
    if (!rules.split_path(trimmed, split)) return std::nullopt;
    return rules.is_file(trimmed);
}

std::optional<KT_String> FollowSource(const KT_String& src, const KT_PathMan& src_rules,
                                      const KT_String& dst, const KT_PathMan& dst_rules) {
    // Where both sides use slashes, source /a/new.txt and destination /b/old.txt give /b/new.txt.
    const auto source = SplitOffFile(src, src_rules);
    if (!source) return std::nullopt;
    const auto dest = SplitOffFile(dst, dst_rules);
    if (!dest) return std::nullopt;
    return Build(dest->path, source->file, dst_rules);
}

std::optional<KT_String> FollowDestination(const KT_String& dst, const KT_PathMan* prev_rules,
                                           const KT_String& path_down,
                                           const KT_PathMan& next_rules) {
    if (!prev_rules) return std::nullopt;
    // The old text was typed under the previous rules and must be split by them, while the result
    // is built by the new ones. Going from a backslash path C:\x\a.txt to the download folder /pub
    // gives /pub/a.txt.
    const auto old = SplitOffFile(dst, *prev_rules);
    if (!old) return std::nullopt;
    KT_PathDef folder;
    if (!next_rules.split_path(path_down, folder)) return std::nullopt;
    // An empty split would leave Build without a folder, so the separator itself becomes the
    // single part.
    if (folder.empty() && !folder.append(KT_String(next_rules.dir_sep()))) return std::nullopt;
    return Build(folder, old->file, next_rules);
}

CpDestination CheckCpDestination(const KT_String& dst, const KT_PathMan& rules) {
    CpDestination out;
    const KT_String trimmed = dst.trim();
    // Tested first because it has an outcome of its own; the early returns further down leave the
    // default kRefused.
    if (!rules.is_abs(trimmed)) {
        out.outcome = CpDestination::Outcome::kNotAbsolute;
        return out;
    }
    KT_PathDef path;
    if (!rules.split_path(trimmed, path)) return out;
    // A file name at the end is dropped, so /a/b.txt stores the folder /a.
    if (rules.is_file(trimmed) && !path.remove_last()) return out;
    // A failed step may come after out.folder was touched, so callers may use the folder only with
    // kStore.
    if (!path.validate() || !rules.build_path(out.folder, path, false, 0)) return out;
    out.outcome = CpDestination::Outcome::kStore;
    return out;
}

}  // namespace tarvex
