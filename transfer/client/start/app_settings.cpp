/*
 * Reads the client's settings from the registry store and applies them to the log, the remote
 * control and the choices made at start. UiNumber and UiText serve the "UI" values and replace a
 * missing or wrongly typed one by a fallback. The functions on the "Init" values also write:
 * counting a launch, asking for the update check and taking the one-shot commands change what the
 * next call finds, so each should be called once per occasion.
 */
#include "transfer/client/start/app_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/kt_file.h"
#include "core/kt_log.h"
#include "facade/kt_tvx.h"
#include "facade/kt_view_trust.h"
#include "platform/registry.h"
#include "platform/spawn.h"
#include "transfer/client/start/program_folders.h"

namespace tarvex {
namespace app_settings {

using platform::Hive;
using platform::Registry;
using platform::RegValue;

// Shifting fixes the byte order whatever the machine's own is: 0x0102 becomes 02 01 and six zero
// bytes.
std::string TimeBytes(std::time_t now) {
    std::string bytes(8, '\0');
    auto value = static_cast<std::uint64_t>(now);
    for (char& byte : bytes) {
        byte = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return bytes;
}

// 8 bytes, or the 4 of an earlier version; little-endian seconds.
std::optional<std::time_t> ReadTime(const RegValue& value) {
    if (value.type != platform::RegType::Binary) return std::nullopt;
    if (value.data.size() != 8 && value.data.size() != 4) return std::nullopt;
    std::uint64_t seconds = 0;
    // Goes from the last byte down, as the lowest comes first: 02 01 00 00 gives 0x0102. The cast
    // keeps a byte of 0x80 or more from being sign-extended over the others.
    for (std::size_t i = value.data.size(); i-- > 0;)
        seconds = (seconds << 8) | static_cast<unsigned char>(value.data[i]);
    return static_cast<std::time_t>(seconds);
}

}  // namespace app_settings

using namespace app_settings;

std::optional<int> RunProgramAndWait(const std::vector<std::string>& argv, std::string* error) {
    const std::optional<pid_t> pid = platform::Spawn(argv, platform::ProgramLookup::SearchPath, error);
    if (!pid) return std::nullopt;
    int status = 0;
    // A signal can interrupt the wait while the child still runs; giving up then would lose its
    // status and leave it unreaped.
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

std::string TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    // A first non-blank was found, so a last one exists and the length is at least 1.
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::int32_t UiNumber(const char* name, std::int32_t fallback) {
    const std::optional<RegValue> value = Registry::read(Hive::CurrentUser, kProfileUiKey, name);
    const std::optional<std::uint32_t> number = value ? value->as_dword() : std::nullopt;
    // The stored number is unsigned; the cast brings negative settings back, 0xFFFFFFFF as -1.
    return number ? static_cast<std::int32_t>(*number) : fallback;
}

std::string UiText(const char* name) {
    const std::optional<RegValue> value = Registry::read(Hive::CurrentUser, kProfileUiKey, name);
    return value ? value->as_string().value_or(std::string()) : std::string();
}

void ApplyLogDelDays() {
    // Raised to 0 before the cast, which would turn -1 into a huge number of days.
    KT_LogMan::singleton().set_log_del(
        static_cast<unsigned>(std::max(0, UiNumber("LogDelDays", 10))));
}

void ApplyLogLevel() {
    const std::int32_t level = std::clamp(UiNumber("LogLevel", 3), 0, 5);
    KT_LogMan::singleton().set_log_level(static_cast<KT_LOG_LEVEL>(level));
}

void ApplyRemoteCtrl(KT_Tvx& tvx) {
    if (UiNumber("RemoteCtrl", 0) == 0) {
        (void)tvx.stop_rctrl_usr();
        return;
    }
    const KT_String stored = KT_File::from_native(UiText("RemoteCtrlSecret"));
    // An absent secret is passed on empty and never goes through decryption.
    const KT_String secret =
        stored.empty() ? KT_String() : stored.decrypt_bf(KT_LoginData::bf_key());
    (void)tvx.start_rctrl_usr(KT_File::from_native(UiText("RemoteCtrlAddr")), secret);
}

std::uint32_t CountLaunch() {
    const std::optional<RegValue> value =
        Registry::read(Hive::CurrentUser, kProfileInitKey, "USCNT");
    // A failed write is ignored, so the next start then reads the same count again.
    const std::uint32_t count = value ? value->as_dword().value_or(0) : 0;
    (void)Registry::write(Hive::CurrentUser, kProfileInitKey, "USCNT", RegValue::dword(count + 1));
    return count;
}

StartOffer ChooseStartOffer(bool interactive, std::uint32_t launches_before,
                            std::int32_t start_tips) {
    if (!interactive) return StartOffer::kNothing;
    if (launches_before == 0) return StartOffer::kNetworkSetup;
    return start_tips > 0 ? StartOffer::kStartTips : StartOffer::kNothing;
}

bool AutoUpdateDue(const std::string& user, std::time_t now) {
    if (UiNumber("AutoUpdate", 1) == 0) return false;
    const std::optional<RegValue> installer =
        Registry::read(Hive::LocalMachine, kMachineInitKey, "UserInst");
    // A value that is not text gives no string and so matches no user; the last test keeps an
    // empty stored name from matching an unknown user.
    if (!installer || installer->as_string() != user || user.empty()) return false;
    const std::optional<RegValue> stored =
        Registry::read(Hive::CurrentUser, kProfileInitKey, "AutoUpdtCheck");
    const std::optional<std::time_t> last = stored ? ReadTime(*stored) : std::nullopt;
    // The period must be exceeded: with 1000 stored, the check is due from 1210601 on, not yet at
    // 1210600.
    const bool due = last && now > *last + kAutoUpdatePeriod;
    // Stored before the caller acts on the answer, so a check that fails afterwards waits for
    // another period too.
    if (!last || due) {
        (void)Registry::write(Hive::CurrentUser, kProfileInitKey, "AutoUpdtCheck",
                              RegValue::binary(TimeBytes(now)));
    }
    return due;
}

bool ApplyBrowserIntegration(bool /*on*/) {
    return true;
}

std::string UserName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The entry's strings lie in this buffer, so the name is copied into the result before it
    // goes. An entry that does not fit counts as unknown.
    std::string buffer(4096, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->pw_name ? found->pw_name : std::string();
}

void RunAutorunCommands(const std::function<bool(const std::string& line)>& run) {
    const std::optional<RegValue> value =
        Registry::read(Hive::CurrentUser, kProfileInitKey, "AutorunCmd");
    const std::string text = value ? value->as_string().value_or(std::string()) : "";
    // Cleared before the first line runs, so a command that ends or restarts the client cannot
    // make the list run again.
    if (text.empty() ||
        !Registry::write(Hive::CurrentUser, kProfileInitKey, "AutorunCmd", RegValue::string({})))
        return;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A last line without a line feed ends at the text's size. For "a\nb" the lines are 0 to 1
        // and 2 to 3; start is then 4, past the size of 3, and the loop ends.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = TrimBlanks(text.substr(start, end - start));
        if (!line.empty() && !run(line)) return;
        start = end + 1;
    }
}

}  // namespace tarvex
