// The names of the entries that the copy's files (engine/kt_grell_trans*.cpp) handle: whether an
// entry is a link, which names a top request selects (names and masks), the paths of a folder's
// entries, an entry as a warning names it, and a listing's entries by name.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_FileReqTransCp;

namespace kt_trans_cp {

// Whether the entry is a symbolic link: marked so, or its access text starts with "l".
bool is_link(const KT_FileData& entry);
// Whether the name is one of `names`.
bool listed(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens);
// Whether a name a top request gives selects the entry: the same name, or a mask with "*" and
// "?" that matches it ("." and ".." are never selected by a mask).
bool selects(const KT_String& given, const KT_String& name, bool case_sens);
// Whether one of the names a top request gives selects the entry.
bool named(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens);
// The path of the entry `name` in the folder `dir`; empty when the name cannot be appended.
KT_PathDef child_path(const KT_PathDef& dir, const KT_String& name);
// The entry at `path` as a warning in the top request's journal names it: its name after the
// folders between the top request's folder and its own ("in/most/locked.txt") when a subfolder's
// request warns, its name alone in the top request. `dst`: a path of the destination side.
KT_String warn_name(KT_FileReqTransCp& req, const KT_PathDef& path, bool dst);

}  // namespace kt_trans_cp

// A listing's entries by name. A folder of thousands of files is looked up once a file, so a
// lookup must not search the listing from its start.
class KT_NameIndex {
public:
    KT_NameIndex(const KT_FileListStore& store, bool case_sens) : case_sens_(case_sens) {
        by_name_.reserve(store.nodes().size());
        for (const auto& node : store.nodes()) {
            const KT_FileData& e = node->data();
            if (e.valid_name()) by_name_[key(e.name())].push_back(&e);
        }
    }

    // The first listed entry of that name; with `kind` 0 a file, 1 a folder, -1 either.
    const KT_FileData* find(const KT_String& name, int kind) const {
        const auto it = by_name_.find(key(name));
        if (it == by_name_.end()) return nullptr;
        for (const KT_FileData* e : it->second)
            if (kind < 0 || e->is_dir() == (kind == 1)) return e;
        return nullptr;
    }

private:
    // Names equal without case have equal lower-case forms (compared unit by unit).
    std::u16string key(const KT_String& name) const {
        return std::u16string(case_sens_ ? name.view() : name.lower().view());
    }

    bool case_sens_;
    std::unordered_map<std::u16string, std::vector<const KT_FileData*>> by_name_;
};
