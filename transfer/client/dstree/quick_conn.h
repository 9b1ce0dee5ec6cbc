// The quick-connect history and the rules of the quick-connect dialog without its window.
//
// History: at most 50 entries, the most recently used first, stored as one binary value
// ("QuickConnList" under the UI key): per entry the address, user and password (KT_String
// binary forms; the password enciphered under the library's pass-phrase setting
// KT_LoginData::bf_key, as the data-source file does), the anonymous and temporary bytes (0 or
// 1) and the time of last use. The value is read whole whatever its size; a value with a
// damaged entry or trailing bytes is refused whole (the dialog starts with no history).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_string.h"
#include "core/kt_time.h"

class KT_Storage;

namespace tarvex {

struct QuickConnItem {
    KT_String address;
    KT_String user;
    KT_String pass;  // clear text in memory
    bool anonymous = true;
    bool temporary = true;
    KT_Time last_use;

    [[nodiscard]] bool Write(KT_Storage& storage) const;
    // False when a field is cut short, a flag byte is neither 0 nor 1 or the stored password
    // is not an enciphered value.
    [[nodiscard]] bool Read(KT_Storage& storage);
};

class QuickConnHistory {
public:
    static constexpr std::size_t kMaxEntries = 50;
    static constexpr const char* kValueName = "QuickConnList";

    // Replaces the entries by the stored ones; false (and no entries) for a damaged value.
    bool Load(std::string_view bytes);
    // nullopt when an entry could not be written (the stored value is then left as it is).
    [[nodiscard]] std::optional<std::string> Save() const;
    // Drops the entry of the same address (trimmed, case ignored), inserts the new one by its
    // time and drops the oldest beyond kMaxEntries.
    void Add(QuickConnItem item);
    // The entry whose address equals the text ignoring case, or -1.
    [[nodiscard]] int Find(const KT_String& address) const;

    [[nodiscard]] const std::vector<QuickConnItem>& items() const { return items_; }

private:
    void Insert(QuickConnItem item);
    std::vector<QuickConnItem> items_;
};

// An address split as the dialog sees it.
struct QuickConnAddress {
    KT_String scheme;
    KT_String host;
    KT_String path;
    KT_String port;
    KT_String user;
    KT_String pass;
    bool has_login = false;

    [[nodiscard]] static QuickConnAddress Split(const KT_String& address);
    [[nodiscard]] KT_String Build() const;
    // Anonymous login exists for FTP and FTPS and an address without scheme.
    [[nodiscard]] bool AnonymousPossible() const;
    // HTTP and HTTPS may go without user and password.
    [[nodiscard]] bool LoginOptional() const;
};

// What Connect refuses, with the user's message; nullopt when it may go ahead.
enum class QuickConnError { BadAddress, MissingLogin };
[[nodiscard]] std::optional<QuickConnError> CheckQuickConnect(const KT_String& address,
                                                              const KT_String& user,
                                                              const KT_String& pass,
                                                              bool anonymous);
[[nodiscard]] const char16_t* QuickConnMessage(QuickConnError error);

}  // namespace tarvex
