/*
 * Gathers copies of file entries and derives from them a file set for transfers and the texts that
 * stand for the whole selection. Add fills the name list, the entries and their flags in parallel,
 * so one index means the same entry in all three. The GetCommon methods differ only in the text
 * they take from an entry; the shared template Common does the comparing.
 */
#include "transfer/client/browse/file_sel.h"

namespace tarvex {

bool CFileSel::Add(const KT_FileData& entry, std::uint8_t node_flags) {
    // The append that can fail comes first, so a refusal leaves the entries and flags no longer
    // than the name list.
    if (!names.append(entry.name())) return false;
    entries_.push_back(entry.clone());
    flags_.push_back(node_flags);
    has_dir = has_dir || entry.is_dir();
    return true;
}

KT_String CFileSel::GetSingleName(bool& is_dir) const {
    if (entries_.size() != 1) return {};
    is_dir = entries_.front()->is_dir();
    return entries_.front()->name();
}

KT_TransFileSet CFileSel::GetFileSet() const {
    KT_TransFileSet set;
    set.set_path(dir);
    for (const auto& entry : entries_)
        if (!set.add(entry->name())) break;
    return set;
}

template <typename TextOf>
KT_String CFileSel::Common(TextOf text_of) const {
    KT_String kept;
    bool seen = false;
    for (const auto& entry : entries_) {
        const KT_String text = text_of(*entry);
        if (!seen) {
            // Entries without a text are passed over only until one has a text: "", "5", "5" gives
            // "5", while "5", "" fails the comparison below and gives an empty result.
            if (text.empty()) continue;
            kept = text;
            seen = true;
        } else if (!(text == kept)) {
            return {};
        }
    }
    return kept;
}

KT_String CFileSel::GetCommonTime() const {
    return Common([](const KT_FileData& e) { return e.valid_time() ? e.tm_text() : KT_String(); });
}

KT_String CFileSel::GetCommonSize() const {
    return Common([](const KT_FileData& e) {
        return e.valid_size(true)
                   ? KT_String::format_impl(u"%lld byte(s)", static_cast<long long>(e.size(true)))
                   : KT_String();
    });
}

KT_String CFileSel::GetCommonUser() const {
    return Common(
        [](const KT_FileData& e) { return e.type() == KT_FD_TYPE_EXT ? e.owner() : KT_String(); });
}

KT_String CFileSel::GetCommonGroup() const {
    return Common(
        [](const KT_FileData& e) { return e.type() == KT_FD_TYPE_EXT ? e.group() : KT_String(); });
}

bool CFileSel::HasAccessFlags() const {
    for (const auto& entry : entries_)
        if (entry->valid_accf()) return true;
    return false;
}

}  // namespace tarvex
