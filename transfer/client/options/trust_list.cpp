/*
 * Passes a batch of entry ids to a trust store and turns the outcome into a message, or nullopt
 * when there is nothing to tell.
 */
#include "transfer/client/options/trust_list.h"

namespace tarvex::options {

std::optional<std::string> DeleteTrusted(KT_CKMan& store, const std::vector<unsigned>& ids) {
    if (ids.empty()) return std::nullopt;
    KTTL::KT_ListVal<unsigned> list;
    for (const unsigned id : ids) {
        if (!list.append(id)) return "Out of memory: nothing was removed.";
    }
    KTTL::KT_ListVal<unsigned> missing;
    if (store.del_ids(list, &missing)) return std::nullopt;
    // With no missing id, the failure lies in the save; 2 missing of 5 ids give "2 of 5".
    const unsigned lost = missing.list_count();
    if (lost == 0) {
        return "The removed entries could not be saved: they may come back at the next start.";
    }
    return std::to_string(lost) + " of " + std::to_string(ids.size()) +
           " entries could not be removed (they were no longer in the list); the others were "
           "removed.";
}

}  // namespace tarvex::options
