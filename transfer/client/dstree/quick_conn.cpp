/*
 * Keeps the quick-connect history, stores it as bytes, and checks what the user enters before
 * connecting. Save writes the items one after another with no count or header, and Load reads
 * records until the stream is empty, so Write and Read must agree on the order of the fields.
 * Insert keeps items_ sorted by last use, and both Load and Add go through it before cutting the
 * list to kMaxEntries. CheckQuickConnect splits the address and asks the protocol's capabilities
 * whether a missing user is acceptable.
 */
#include "transfer/client/dstree/quick_conn.h"

#include <algorithm>

#include "core/kt_storage.h"
#include "core/kt_uri.h"
#include "facade/kt_view_ds.h"

namespace tarvex {
namespace quick_conn {

// Only 0 and 1 are accepted, so a damaged or shifted record is likely to be refused here; `flag`
// is unchanged on failure.
bool ReadFlag(KT_Storage& storage, bool& flag) {
    std::uint8_t byte = 0;
    if (!storage.read_le(byte) || byte > 1) return false;
    flag = byte != 0;
    return true;
}

// An enciphered password is lower-case hexadecimal in whole 8-byte blocks.
bool IsEnciphered(const KT_String& text) {
    // Two digits make a byte, so a block is 16 digits: a length of 32 passes, 24 does not. An
    // empty text passes as well, since 0 is a multiple of 16.
    if (text.length() % 16 != 0) return false;
    return std::all_of(text.data(), text.data() + text.length(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

}  // namespace quick_conn

bool QuickConnItem::Write(KT_Storage& storage) const {
    const KT_String stored = KT_DsTreeNode::encipher(pass);
    // An empty result for a password that is not empty means enciphering failed; writing it would
    // silently lose the password.
    if (!pass.empty() && stored.empty()) return false;
    return address.write_bin(storage) && user.write_bin(storage) && stored.write_bin(storage) &&
           storage.write_le(static_cast<std::uint8_t>(anonymous ? 1 : 0)) &&
           storage.write_le(static_cast<std::uint8_t>(temporary ? 1 : 0)) &&
           last_use.write_bin(storage);
}

// On failure the item may be partly filled, so the caller has to drop it, as Load does. The
// password is set only after every field has been read.
bool QuickConnItem::Read(KT_Storage& storage) {
    KT_String stored;
    if (!address.read_bin(storage) || !user.read_bin(storage) || !stored.read_bin(storage) ||
        !quick_conn::IsEnciphered(stored) || !quick_conn::ReadFlag(storage, anonymous) ||
        !quick_conn::ReadFlag(storage, temporary) || !last_use.read_bin(storage))
        return false;
    pass = KT_DsTreeNode::decipher(stored);
    return true;
}

bool QuickConnHistory::Load(std::string_view bytes) {
    items_.clear();
    KT_Stream stream;
    if (!bytes.empty() && !stream.append(bytes.data(), bytes.size())) return false;
    // All records are parsed before any is inserted: if the third of three is damaged, the history
    // ends up empty, not with two entries. The former entries are gone either way.
    std::vector<QuickConnItem> read;
    while (!stream.empty()) {
        QuickConnItem item;
        if (!item.Read(stream)) return false;
        read.push_back(std::move(item));
    }
    // Inserting one by one sorts the records whatever their stored order, so the cut that follows
    // drops the oldest.
    for (QuickConnItem& item : read) Insert(std::move(item));
    if (items_.size() > kMaxEntries) items_.resize(kMaxEntries);
    return true;
}

std::optional<std::string> QuickConnHistory::Save() const {
    KT_Stream stream;
    for (const QuickConnItem& item : items_)
        if (!item.Write(stream)) return std::nullopt;
    // An empty history is a success and gives an empty string, which Load accepts; nullopt means
    // an item could not be written.
    if (stream.empty()) return std::string();
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

void QuickConnHistory::Insert(QuickConnItem item) {
    // Most recent first; an entry goes after those of the same time.
    const auto at = std::upper_bound(items_.begin(), items_.end(), item,
                                     [](const QuickConnItem& a, const QuickConnItem& b) {
                                         return a.last_use.impl() > b.last_use.impl();
                                     });
    items_.insert(at, std::move(item));
}

// Addresses that differ only in case or outer blanks are one entry, so the new item replaces the
// old. When the list is full, an item older than all the others lands last and is itself removed.
void QuickConnHistory::Add(QuickConnItem item) {
    const KT_String key = item.address.trim().upper();
    const auto same = std::find_if(items_.begin(), items_.end(), [&](const QuickConnItem& i) {
        return i.address.trim().upper() == key;
    });
    if (same != items_.end()) items_.erase(same);
    Insert(std::move(item));
    while (items_.size() > kMaxEntries) items_.pop_back();
}

// The index holds only until the next Load or Add, either of which may move entries.
int QuickConnHistory::Find(const KT_String& address) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].address.compare(address, false) == 0) return static_cast<int>(i);
    return -1;
}

QuickConnAddress QuickConnAddress::Split(const KT_String& address) {
    QuickConnAddress a;
    KT_UriMan::split_uri(address, a.scheme, a.host, a.path, &a.port, &a.user, &a.pass,
                         &a.has_login);
    return a;
}

KT_String QuickConnAddress::Build() const {
    return KT_UriMan::build_uri(scheme, host, path, &port, &user, &pass);
}

// An address without a scheme counts as one that allows anonymous login.
bool QuickConnAddress::AnonymousPossible() const {
    return scheme.empty() || KT_Protocols::can_scheme(scheme, KT_PROTO_CAP_ANONYMOUS);
}

bool QuickConnAddress::LoginOptional() const {
    return KT_Protocols::can_scheme(scheme, KT_PROTO_CAP_LOGIN_OPTIONAL);
}

std::optional<QuickConnError> CheckQuickConnect(const KT_String& address, const KT_String& user,
                                                const KT_String& pass, bool anonymous) {
    const KT_String trimmed = address.trim();
    if (trimmed.empty()) return QuickConnError::BadAddress;
    const QuickConnAddress split = QuickConnAddress::Split(trimmed);
    // The anonymous flag settles the check only where the scheme allows it; otherwise the user is
    // still required as usual.
    if (anonymous && split.AnonymousPossible()) return std::nullopt;
    const bool no_user = user.trim().empty();
    // A user is enough, and an empty password beside it is accepted. With no user and the password
    // "x" the result is MissingLogin even where the login is optional.
    if (!no_user) return std::nullopt;
    // Without a user only HTTP may go, and then without a password either.
    if (split.LoginOptional() && pass.trim().empty()) return std::nullopt;
    return QuickConnError::MissingLogin;
}

const char16_t* QuickConnMessage(QuickConnError error) {
    switch (error) {
        case QuickConnError::BadAddress:
            return u"Invalid server address specified.";
        case QuickConnError::MissingLogin:
            return u"Missing login parameter(s).";
    }
    return u"";
}

}  // namespace tarvex
