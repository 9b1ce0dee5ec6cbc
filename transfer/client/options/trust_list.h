// Deleting entries of a trust store (trusted server certificates, trusted SSH host keys): every
// entry that can be deleted is, the store is saved, and what failed is told to the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "facade/kt_view_trust.h"

namespace tarvex::options {

// Deletes the ids and saves the store; nullopt when all went, otherwise the message to show.
[[nodiscard]] std::optional<std::string> DeleteTrusted(KT_CKMan& store,
                                                       const std::vector<unsigned>& ids);

}  // namespace tarvex::options
