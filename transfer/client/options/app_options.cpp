/*
 * Moves options between typed values and the per-user registry, and holds the checks for text that
 * the user types into the pages. Small readers and writers wrap single values; MainOptions groups
 * the main page's values on top of them, clamping numbers on the way in and encrypting the
 * remote-control secret on the way out. The remote-control error and warning both rest on
 * ClassifyBindAddress, which sorts an address by its text alone, without a name lookup.
 */
#include "transfer/client/options/app_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/kt_file.h"
#include "facade/kt_view_trust.h"
#include "platform/registry.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/program_folders.h"

namespace tarvex::options {
namespace {

using platform::Hive;
using platform::Registry;
using platform::RegValue;

// The largest int32 serves as a marker: StartTipsToStore writes nothing when tips are switched on
// and the magnitude equals it.
constexpr std::int32_t kTipsAbsent = std::numeric_limits<std::int32_t>::max();

std::int32_t Magnitude(std::int32_t value) {
    // Negating the smallest int32 would overflow, since 2147483648 has no int32 form, so it maps
    // to the marker instead.
    if (value == std::numeric_limits<std::int32_t>::min()) return kTipsAbsent;
    return value < 0 ? -value : value;
}

bool IsLoopbackHost(std::string_view host) {
    // An empty host counts as loopback; that is what ":7302" leaves once the port is cut off.
    if (host.empty() || host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    // An address whose first byte is 127 is loopback, not just the usual one; ntohl puts that byte
    // on top before the shift.
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool ValidPort(std::string_view port) {
    // Five digits at most keep the number below 100000, so from_chars cannot overflow and its
    // result needs no check.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int number = 0;
    std::from_chars(port.data(), port.data() + port.size(), number);
    return number >= 1 && number <= 65535;
}

bool ValidHost(std::string_view host) {
    return std::none_of(host.begin(), host.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '/' || c == '@' || c == '[' || c == ']' ||
               static_cast<unsigned char>(c) < 0x20;
    });
}

// "h:m" with one or two digits each.
bool ValidClock(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1);
    const auto number = [](std::string_view digits, int max) {
        if (digits.empty() || digits.size() > 2) return false;
        int value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Comparing the end refuses trailing characters: "1x" parses as 1 but stops early.
        return ec == std::errc() && end == digits.data() + digits.size() && value <= max;
    };
    return number(hours, 23) && number(minutes, 59);
}

}  // namespace

// Cuts one item off the front at each comma and splits it at its first dash. A trailing comma
// leaves an empty last item and fails. The two times are not compared with each other, so
// "22:00-06:00" passes.
bool ValidBandwidthWindows(std::string_view text) {
    const std::string all = TrimBlanks(text);
    if (all.empty()) return true;
    // rest is a view into all, so that string must outlive the loop.
    std::string_view rest = all;
    for (;;) {
        const auto comma = rest.find(',');
        const std::string item = TrimBlanks(rest.substr(0, comma));
        const auto dash = item.find('-');
        if (dash == std::string::npos ||
            !ValidClock(TrimBlanks(std::string_view(item).substr(0, dash))) ||
            !ValidClock(TrimBlanks(std::string_view(item).substr(dash + 1)))) {
            return false;
        }
        if (comma == std::string_view::npos) return true;
        rest = rest.substr(comma + 1);
    }
}

std::int32_t ReadUi(const UiSwitch& value) {
    return UiNumber(value.name, value.fallback);
}

std::optional<std::int32_t> ReadUiOptional(const char* name) {
    const std::optional<RegValue> value = Registry::read(Hive::CurrentUser, kProfileUiKey, name);
    const std::optional<std::uint32_t> number = value ? value->as_dword() : std::nullopt;
    if (!number) return std::nullopt;
    // The registry holds the bits unsigned; the cast brings negatives back, so 0xFFFFFFFB reads as
    // -5, which StartTips needs for its hidden state.
    return static_cast<std::int32_t>(*number);
}

bool WriteUi(const char* name, std::int32_t value) {
    return Registry::write(Hive::CurrentUser, kProfileUiKey, name,
                           RegValue::dword(static_cast<std::uint32_t>(value)));
}

bool WriteUiText(const char* name, std::string_view text) {
    return Registry::write(Hive::CurrentUser, kProfileUiKey, name, RegValue::string(text));
}

// A missing value and one that is not a string both give an empty text.
std::string ReadInitText(const char* name) {
    const std::optional<RegValue> value = Registry::read(Hive::CurrentUser, kProfileInitKey, name);
    return value ? value->as_string().value_or(std::string()) : std::string();
}

bool WriteInitText(const char* name, std::string_view text) {
    return Registry::write(Hive::CurrentUser, kProfileInitKey, name, RegValue::string(text));
}

bool TipsShown(std::optional<std::int32_t> stored) {
    return !stored || *stored > 0;
}

// Changes the sign and keeps the tip index: 5 becomes -5 when tips are hidden and 5 again when
// they are shown.
std::optional<std::int32_t> StartTipsToStore(bool shown, std::optional<std::int32_t> stored) {
    if (shown) {
        if (!stored) return std::nullopt;
        const std::int32_t m = Magnitude(*stored);
        if (m == kTipsAbsent) return std::nullopt;
        // Zero has no positive form and would read back as hidden in TipsShown, so the largest
        // number below the marker is stored.
        return m == 0 ? kTipsAbsent - 1 : m;
    }
    // With nothing stored this gives 0, which TipsShown takes as off.
    const std::int32_t m = stored ? Magnitude(*stored) : 0;
    return -m;
}

MainOptions MainOptions::Read() {
    MainOptions o;
    o.auto_update = UiNumber("AutoUpdate", 1) != 0;
    o.browser_int = UiNumber("BrowserInt", 1) != 0;
    // Clamping keeps a stored number outside the range from reaching the page: 9 becomes 5 and 0
    // becomes 1.
    o.log_level = std::clamp(UiNumber("LogLevel", 3), 1, 5);
    o.log_del_days = std::clamp(UiNumber("LogDelDays", 10), 0, 999);
    o.remote_ctrl = UiNumber("RemoteCtrl", 0) != 0;
    o.remote_addr = UiText("RemoteCtrlAddr");
    const std::string stored = UiText("RemoteCtrlSecret");
    // Write stores a missing secret as empty text, so decryption is skipped and the member keeps
    // its empty default.
    if (!stored.empty()) {
        const KT_String clear = KT_File::from_native(stored).decrypt_bf(KT_LoginData::bf_key());
        o.remote_secret = KT_File::native(clear);
    }
    return o;
}

bool MainOptions::Write() const {
    bool ok = WriteUi("AutoUpdate", auto_update ? 1 : 0);
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other
    // order would skip the remaining values.
    ok = WriteUi("BrowserInt", browser_int ? 1 : 0) && ok;
    ok = WriteUi("RemoteCtrl", remote_ctrl ? 1 : 0) && ok;
    ok = WriteUiText("RemoteCtrlAddr", TrimBlanks(remote_addr)) && ok;
    const std::string stored =
        remote_secret.empty()
            ? std::string()
            : KT_File::native(
                  KT_File::from_native(remote_secret).encrypt_bf(KT_LoginData::bf_key()));
    ok = WriteUiText("RemoteCtrlSecret", stored) && ok;
    ok = WriteUi("LogDelDays", log_del_days) && ok;
    ok = WriteUi("LogLevel", log_level) && ok;
    return ok;
}

void MainOptions::ResetToDefaults() {
    // The assignment below replaces the whole object with the member defaults, so the secret has
    // to be copied out first.
    const std::string secret = remote_secret;
    *this = MainOptions();
    remote_secret = secret;
}

// Brackets are handled first because an IPv6 host holds colons of its own: "[::1]:7302" gives host
// "::1" and port "7302". Names are not resolved, so a valid name other than "localhost" counts as
// Network.
BindScope ClassifyBindAddress(std::string_view address) {
    const std::string text = TrimBlanks(address);
    std::string_view host = text;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return BindScope::Invalid;
        const std::string_view rest = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return BindScope::Invalid;
            port = rest.substr(1);
            if (!ValidPort(port)) return BindScope::Invalid;
        }
    } else if (const auto colon = host.rfind(':');
               colon != std::string_view::npos && host.find(':') == colon) {
        // Exactly one colon means that a port follows. A bare "::1" has more, so it skips this
        // branch and stays whole as the host.
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
        if (!ValidPort(port)) return BindScope::Invalid;
    }
    if (!ValidHost(host)) return BindScope::Invalid;
    return IsLoopbackHost(host) ? BindScope::Loopback : BindScope::Network;
}

std::optional<std::string> RemoteCtrlError(const MainOptions& options) {
    if (!options.remote_ctrl) return std::nullopt;
    // The address is checked before the secret, so with both wrong the user sees the address
    // message.
    if (ClassifyBindAddress(options.remote_addr) == BindScope::Invalid) {
        return "The remote-control address \"" + TrimBlanks(options.remote_addr) +
               "\" is not valid: give a host, host:port or :port (port 1 to 65535).";
    }
    if (options.remote_secret.empty())
        return "Remote control needs a secret: please enter the secret that clients must prove.";
    return std::nullopt;
}

std::optional<std::string> RemoteCtrlWarning(const MainOptions& options) {
    if (!options.remote_ctrl || ClassifyBindAddress(options.remote_addr) != BindScope::Network)
        return std::nullopt;
    return "WARNING! Remote control will listen on \"" + TrimBlanks(options.remote_addr) +
           "\", which other computers can reach. Anyone who knows the secret can then run "
           "commands in Tarvex.";
}

// Edits made while the switch stays off give false, and blanks around the address do not count as
// a change.
bool RemoteCtrlChanged(const MainOptions& before, const MainOptions& after) {
    if (before.remote_ctrl != after.remote_ctrl) return true;
    return after.remote_ctrl && (TrimBlanks(before.remote_addr) != TrimBlanks(after.remote_addr) ||
                                 before.remote_secret != after.remote_secret);
}

}  // namespace tarvex::options
