/*
 * Looks up a rule by linear search, and adding relies on that search to refuse duplicates.
 */
#include "transfer/client/options/edit_rules.h"

#include "core/kt_string.h"

namespace tarvex::options {

int FindEditRule(const KT_FileEditOpts& rules, std::u16string_view types) {
    const KT_String wanted(types);
    for (unsigned i = 0; i < rules.list().list_count(); ++i) {
        // The first match wins if several rules have the same types.
        if (rules.list().at(i).file_type().compare(wanted, false) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool CanAddEditRule(const KT_FileEditOpts& rules, std::u16string_view types) {
    return !types.empty() && FindEditRule(rules, types) < 0;
}

}  // namespace tarvex::options
