// The server address of the FTP, HTTP and SFTP server pages. The user may type a login into the
// address ("user:password@host:port"): the page takes user and password from it, and an edit of
// the user or password fields is written back into the login part. Only the host (with its
// port) is stored; scheme, login and path never are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// Messages of the server pages' checks.
inline constexpr char16_t kMsgInvalidServer[] = u"Invalid server address specified.";
inline constexpr char16_t kMsgSchemeNotAllowed[] = u"Protocol specification not allowed here.";
inline constexpr char16_t kMsgMissingLogin[] = u"Missing login parameter(s).";

// The login part of a typed address (user information before "@", percent escapes decoded).
struct AddressLogin {
    bool present = false;
    std::u16string user;
    std::u16string password;
};

[[nodiscard]] AddressLogin LoginOfAddress(std::u16string_view address);

// The address with the user (or the password) of its login part replaced; the rest of the text
// stays as typed, the new value is percent-escaped where it would change how the address
// splits (":", "@", "/", "%", blanks and control characters). nullopt when the address has no
// login part (and, for the password, when its login part holds no password).
[[nodiscard]] std::optional<std::u16string> AddressWithUser(std::u16string_view address,
                                                            std::u16string_view user);
[[nodiscard]] std::optional<std::u16string> AddressWithPassword(std::u16string_view address,
                                                                std::u16string_view password);

// What the page stores: the host with its port, without scheme, login part and path.
[[nodiscard]] std::u16string StoredServerAddress(std::u16string_view address);

// The address check of OK: nullptr when the address is acceptable, else the message (blank or
// no host: kMsgInvalidServer; a scheme: kMsgSchemeNotAllowed).
[[nodiscard]] const char16_t* CheckServerAddress(std::u16string_view address);

}  // namespace tarvex
