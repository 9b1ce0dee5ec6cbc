// The cipher choice of the SSH/SFTP protocol page: the names of the SSH cipher table in its
// order, each checked unless the record's list of disabled ciphers names it. A new record
// disables the weak ones (single DES, RC4 "arcfour" and the null cipher), so "Reset to Defaults"
// checks exactly the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

inline constexpr char16_t kMsgNoCipher[] = u"Please select at least one cipher.";

struct CipherItem {
    std::u16string name;
    bool checked = true;
};

// The table's names, checked unless `disabled` (names separated by ",", blanks around a name
// ignored) holds them.
[[nodiscard]] std::vector<CipherItem> CipherItemsOf(std::u16string_view disabled);
// The unchecked names in order joined by ","; empty when all are checked.
[[nodiscard]] std::u16string DisabledCiphersOf(const std::vector<CipherItem>& items);
[[nodiscard]] bool AnyCipherChecked(const std::vector<CipherItem>& items);

}  // namespace tarvex
