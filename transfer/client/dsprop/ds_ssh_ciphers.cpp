/*
 * Turns a comma-separated list of disabled ciphers into checkable items and back. CipherItemsOf
 * takes names and order from the host's cipher table, so a disabled name the table lacks gets no
 * item, and DisabledCiphersOf does not write it back.
 */
#include "transfer/client/dsprop/ds_ssh_ciphers.h"

#include <algorithm>

#include "facade/kt_tvx_host.h"

namespace tarvex {
namespace ssh_ciphers {

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

std::vector<std::u16string> SplitNames(std::u16string_view list) {
    std::vector<std::u16string> names;
    while (!list.empty()) {
        const std::size_t comma = list.find(u',');
        const std::u16string_view item = Trim(list.substr(0, comma));
        if (!item.empty()) names.emplace_back(item);
        // The last name has no comma behind it. Going on would remove npos + 1 characters, which
        // wraps to 0, and the loop would never end.
        if (comma == std::u16string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace ssh_ciphers

std::vector<CipherItem> CipherItemsOf(std::u16string_view disabled) {
    const std::vector<std::u16string> off = ssh_ciphers::SplitNames(disabled);
    std::vector<CipherItem> items;
    for (const std::string& ascii : KT_TvxHost::ssh_cipher_names()) {
        std::u16string name(ascii.begin(), ascii.end());
        // Names are compared exactly, case included, and this has to happen before `name` is moved
        // into the item.
        const bool checked = std::find(off.begin(), off.end(), name) == off.end();
        items.push_back(CipherItem{.name = std::move(name), .checked = checked});
    }
    return items;
}

std::u16string DisabledCiphersOf(const std::vector<CipherItem>& items) {
    std::u16string out;
    for (const CipherItem& item : items) {
        if (item.checked) continue;
        if (!out.empty()) out += u',';
        out += item.name;
    }
    return out;
}

bool AnyCipherChecked(const std::vector<CipherItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const CipherItem& i) { return i.checked; });
}

}  // namespace tarvex
