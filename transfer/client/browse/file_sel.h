// CFileSel: the entries a command works on, taken from the focused file pane at the moment the
// command runs. It owns copies of the entries (the pane may change underneath), keeps their folder
// and answers the texts the file properties sheet shows for the whole selection. No windows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "facade/kt_view_files.h"
#include "model/kt_trans_file_set.h"

namespace tarvex {

class CFileSel {
public:
    CFileSel() = default;
    CFileSel(const CFileSel&) = default;
    CFileSel& operator=(const CFileSel&) = default;
    CFileSel(CFileSel&&) = default;
    CFileSel& operator=(CFileSel&&) = default;
    virtual ~CFileSel() = default;

    // Appends a copy of the entry with its node flags; false (nothing kept) when the name could
    // not be appended.
    bool Add(const KT_FileData& entry, std::uint8_t node_flags);
    bool Add(const KT_FileTreeItem& item) { return Add(item.fdc(), item.node_flags()); }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] const KT_FileData& entry(std::size_t index) const { return *entries_[index]; }
    [[nodiscard]] std::uint8_t node_flags(std::size_t index) const { return flags_[index]; }

    // The only entry's name with `is_dir` set from it; an empty name (the flag untouched) unless
    // the selection holds exactly one entry.
    [[nodiscard]] KT_String GetSingleName(bool& is_dir) const;
    // The folder and every name in order.
    [[nodiscard]] KT_TransFileSet GetFileSet() const;
    // The text all entries that have a value share; empty when two differ or when an entry after
    // the first value has none.
    [[nodiscard]] KT_String GetCommonTime() const;
    [[nodiscard]] KT_String GetCommonSize() const;
    [[nodiscard]] KT_String GetCommonUser() const;
    [[nodiscard]] KT_String GetCommonGroup() const;
    [[nodiscard]] bool HasAccessFlags() const;

    // The folder of the selection and the names of its entries (kept in step by Add).
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = false;

private:
    template <typename TextOf>
    [[nodiscard]] KT_String Common(TextOf text_of) const;

    std::vector<std::shared_ptr<const KT_FileData>> entries_;
    std::vector<std::uint8_t> flags_;
};

}  // namespace tarvex
