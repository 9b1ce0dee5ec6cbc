/*
 * Holds stateless checks and conversions for the certificate page and its wizard; those on files
 * look at the file system at each call.
 */
#include "transfer/client/options/own_cert.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/kt_file.h"
#include "facade/kt_tvx_host.h"

namespace tarvex::options {

std::string InvalidPathMessage(std::string_view path) {
    std::string text(kInvalidPathFormat);
    // The format must contain "%s", since replace throws when find returns npos. Only that place
    // is filled, so a "%s" inside path stays as typed.
    text.replace(text.find("%s"), 2, path);
    return text;
}

bool OwnFileAcceptable(std::string_view path) {
    if (path.empty()) return true;
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes while a folder fails.
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> KeyPassphraseError(std::string_view key_file,
                                              std::string_view passphrase) {
    if (key_file.empty() || !passphrase.empty()) return std::nullopt;
    struct stat st {};
    // A file that cannot be examined counts as not private and gets the message too. Mode 0600 or
    // 0400 passes, 0640 does not.
    const bool private_file = ::stat(std::string(key_file).c_str(), &st) == 0 &&
                              S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    if (private_file) return std::nullopt;
    return "The private key \"" + std::string(key_file) +
           "\" has no passphrase, so its file must be readable by you only (mode 0600). "
           "Please enter its passphrase or restrict the file.";
}

std::string StoredPassphrase(std::string_view passphrase) {
    // Empty stays empty in both directions, so the stored value also tells whether there is a pass
    // phrase.
    if (passphrase.empty()) return {};
    return KT_File::native(KT_File::from_native(passphrase).encrypt_bf(KT_TvxHost::key_passphrase_key()));
}

std::string PassphraseOfStored(std::string_view stored) {
    if (stored.empty()) return {};
    return KT_File::native(KT_File::from_native(stored).decrypt_bf(KT_TvxHost::key_passphrase_key()));
}

std::int64_t LocalMidnight(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // A negative value makes mktime work out daylight saving for that day itself.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime rolls impossible days over: 30 February 2023 becomes 2 March, so tm_mday is 2 and no
    // longer 30.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return -1;
    return static_cast<std::int64_t>(t);
}

FirstPageCheck CheckFirstPage(std::string_view pass, std::string_view confirm) {
    // The mismatch test comes first, so the warning below means that both entries are empty.
    if (pass != confirm) return FirstPageCheck::Mismatch;
    return pass.empty() ? FirstPageCheck::NoPassWarning : FirstPageCheck::Ok;
}

SubjectField FirstEmptySubjectField(const KT_CertInfo& info) {
    if (info.cn.empty()) return SubjectField::CommonName;
    if (info.o.empty()) return SubjectField::Organization;
    return SubjectField::None;
}

OwnCertFiles FilesOf(std::string_view folder_with_separator, std::string_view name) {
    // No separator is added here: "certs/" with "mycert" gives "certs/mycert.crt".
    const std::string base = std::string(folder_with_separator) + std::string(name);
    return {.cert = base + ".crt", .key = base + ".privkey"};
}

bool ValidCertName(std::string_view name) {
    return kt_plain_name(KT_File::from_native(name));
}

}  // namespace tarvex::options
