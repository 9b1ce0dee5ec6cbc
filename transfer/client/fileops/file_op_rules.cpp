/*
 * Decides what should happen to the file of a file operation, without doing it, and builds the
 * text of a notification mail. Editor rules and the declined update version are kept as binary
 * values in the current user's registry hive. PlanFileOp works on the rules passed to it, so a
 * caller loads them first and then carries out the returned plan.
 */
#include "transfer/client/fileops/file_op_rules.h"

#include "core/kt_file_filter.h"
#include "core/kt_storage.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx_host.h"
#include "platform/registry.h"

namespace tarvex {
namespace file_op_rules {

constexpr std::string_view kUiKey = "Software\\Kestrum\\Tarvex\\UI";
constexpr std::string_view kFileEditValue = "FileEdit";
constexpr std::string_view kInitKey = "Software\\Kestrum\\Tarvex\\Init";
constexpr std::string_view kUpdateIgnored = "AutoUpdtIgn";

// The last name of a local path.
KT_String LastName(const KT_String& path) {
    const std::u16string_view view = path.view();
    // Both separators count, and a path that ends in one gives an empty name.
    const std::size_t slash = view.find_last_of(u"/\\");
    if (slash == std::u16string_view::npos) return path;
    const std::u16string_view last = view.substr(slash + 1);
    return KT_String(last);
}

}  // namespace file_op_rules

KT_FileEditOpts LoadFileEditRules() {
    KT_FileEditOpts rules;
    const auto value = platform::Registry::read(platform::Hive::CurrentUser, file_op_rules::kUiKey,
                                                file_op_rules::kFileEditValue);
    if (!value || value->type != platform::RegType::Binary || value->data.empty() ||
        value->data.size() > kFileEditMaxBytes)
        return rules;
    KT_Stream stream;
    // Parsed into a second object so that a partly read value never reaches the caller. Bytes left
    // over after a successful read also discard it, and the still empty rules are returned.
    KT_FileEditOpts read;
    if (!stream.append(value->data.data(), value->data.size()) || !read.read_bin(stream) ||
        stream.length() != 0)
        return rules;
    return read;
}

bool SaveFileEditRules(const KT_FileEditOpts& rules) {
    KT_Stream stream;
    if (!rules.write_bin(stream)) return false;
    const auto* bytes = reinterpret_cast<const char*>(stream.data());
    return platform::Registry::write(
        platform::Hive::CurrentUser, file_op_rules::kUiKey, file_op_rules::kFileEditValue,
        platform::RegValue::binary(std::string_view(bytes ? bytes : "", stream.length())));
}

FileOpPlan PlanFileOp(KT_FILEOP op, bool choose_app, const KT_FileEditOpts& rules,
                      const KT_String& file_name) {
    FileOpPlan plan;
    switch (op) {
        case KT_FILEOP_OPEN:
            plan.kind = choose_app ? FileOpPlan::Kind::Choose : FileOpPlan::Kind::Open;
            return plan;
        case KT_FILEOP_PRINT:
            plan.kind = FileOpPlan::Kind::Print;
            return plan;
        case KT_FILEOP_VIEW:
        case KT_FILEOP_EDIT:
            break;
        default:
            return plan;
    }
    if (choose_app) {
        plan.kind = FileOpPlan::Kind::Choose;
        return plan;
    }
    plan.kind = FileOpPlan::Kind::Open;
    // Set before the rules are searched, so it holds for the desktop and for a rule's editor
    // alike.
    plan.choose_on_failure = true;
    const KT_String name = file_op_rules::LastName(file_name);
    const auto& list = rules.list();
    for (unsigned i = 0; i < list.list_count(); ++i) {
        const KT_FileEditElem& rule = list.at(i);
        KT_FileFilterElem types;
        // A rule whose pattern cannot be parsed is passed over like one that does not match, so it
        // does not block the rules after it.
        if (!types.set_str_patt(rule.file_type()) || !types.matches(name, false)) continue;
        // A rule without a program leaves the choice to the desktop.
        if (!rule.path_ed().empty()) {
            plan.kind = FileOpPlan::Kind::Editor;
            plan.editor = rule.path_ed();
            plan.auto_resume = rule.auto_resume();
        }
        // The first match ends the search even when it names no program; the plan then stays Open.
        return plan;
    }
    return plan;
}

std::optional<std::uint64_t> IgnoredUpdateVersion() {
    const auto value = platform::Registry::read(
        platform::Hive::CurrentUser, file_op_rules::kInitKey, file_op_rules::kUpdateIgnored);
    if (!value || value->type != platform::RegType::Binary || value->data.size() != 8)
        return std::nullopt;
    // The last byte is the most significant, so the loop starts there. Bytes 05 01 and six zeros
    // give 0x105, which is 261. The cast to unsigned char keeps a byte of 0x80 or more from being
    // sign-extended over the higher bits.
    std::uint64_t version = 0;
    for (int i = 7; i >= 0; --i)
        version =
            (version << 8) | static_cast<unsigned char>(value->data[static_cast<std::size_t>(i)]);
    return version;
}

bool IgnoreUpdateVersion(std::uint64_t version) {
    std::string bytes(8, '\0');
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>((version >> (8 * i)) & 0xff);
    return platform::Registry::write(platform::Hive::CurrentUser, file_op_rules::kInitKey,
                                     file_op_rules::kUpdateIgnored,
                                     platform::RegValue::binary(bytes));
}

bool OfferUpdate(std::uint64_t offered) {
    if (offered == 0) return false;
    const auto ignored = IgnoredUpdateVersion();
    // After 261 was declined, 260 and 261 stay hidden and 262 is offered.
    return !ignored || offered > *ignored;
}

bool MailRecipientOk(const KT_String& address) {
    return KT_TvxHost::mail_addr_ok(address);
}

std::optional<std::string> BuildNotificationMail(const KT_String& address, const KT_String& text) {
    // Checked before any text is built, because the address goes into a header line, where a line
    // break would begin another header.
    if (!MailRecipientOk(address)) return std::nullopt;
    const std::string to = kt_utf8_from_utf16(address.data(), address.length());
    std::string body = kt_utf8_from_utf16(text.data(), text.length());
    // Line ends as sendmail takes them from a local program: LF only.
    std::string lines;
    lines.reserve(body.size() + 1);
    // "a\r\nb\rc" becomes three lines: CR LF and a lone CR each turn into one LF. Testing single
    // bytes works because no byte of a multi-byte UTF-8 character equals CR or LF.
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r') {
            lines += '\n';
            if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        } else {
            lines += body[i];
        }
    }
    if (lines.empty() || lines.back() != '\n') lines += '\n';
    std::string mail;
    mail += "To: " + to + "\n";
    mail += "Subject: Tarvex Notification\n";
    mail += "MIME-Version: 1.0\n";
    mail += "Content-Type: text/plain; charset=UTF-8\n";
    mail += "Content-Transfer-Encoding: 8bit\n";
    // The empty line ends the headers, so a text that looks like a header stays part of the body.
    mail += "\n";
    mail += lines;
    return mail;
}

}  // namespace tarvex
