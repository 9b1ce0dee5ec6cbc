// The client's own certificate: the checks of the Own Certificate page (the files, and an empty
// pass phrase only for a key file that no one else can read), the stored form of the pass phrase,
// and the rules of the wizard that fills a KT_CertInfo for a new certificate.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "facade/kt_view_trust.h"

namespace tarvex::options {

inline constexpr std::string_view kInvalidPathFormat = "An invalid path specified (%s).";
[[nodiscard]] std::string InvalidPathMessage(std::string_view path);

// A certificate or key field: empty, or an existing file.
[[nodiscard]] bool OwnFileAcceptable(std::string_view path);

// An empty pass phrase leaves the private key readable to anyone who can read its file: it is
// accepted only for a key file of this user that neither group nor others may access (0600).
// nullopt when the pair is fine (or there is no key file); otherwise the message.
[[nodiscard]] std::optional<std::string> KeyPassphraseError(std::string_view key_file,
                                                            std::string_view passphrase);

// The profile's "SSLPrivKeyPass": the pass phrase encrypted under the key that start-up reads it
// back with (lower-case hexadecimal); "" for an empty pass phrase. And back.
[[nodiscard]] std::string StoredPassphrase(std::string_view passphrase);
[[nodiscard]] std::string PassphraseOfStored(std::string_view stored);

// The wizard's rules.
inline constexpr std::string_view kDefaultCertName = "mycert";
inline constexpr std::int64_t kDefaultValidity = 31536000;  // 365 days
inline constexpr std::int64_t kMaxValidity = 315360000;     // 3650 days
inline constexpr std::string_view kPassMismatch = "The passphrase entries do not match!";
inline constexpr std::string_view kNoPassWarning = "Warning ! No password specified.";
inline constexpr std::string_view kFieldEmpty = "The field cannot be empty!";

// Local midnight at the start of the day (daylight saving as the system says); -1 when the date
// is not a date.
[[nodiscard]] std::int64_t LocalMidnight(int year, int month, int day);

// What Next on the first page gives.
enum class FirstPageCheck { Ok, Mismatch, NoPassWarning };
[[nodiscard]] FirstPageCheck CheckFirstPage(std::string_view pass, std::string_view confirm);

// The subject fields in the order Finish checks them.
enum class SubjectField { None, CommonName, Organization };
[[nodiscard]] SubjectField FirstEmptySubjectField(const KT_CertInfo& info);

// The organisation fills the common name until the common name is edited by hand.
class SubjectFollow {
public:
    void OrganizationEdited(KT_CertInfo& info) const {
        if (follow_) info.cn = info.o;
    }
    void CommonNameEdited() { follow_ = false; }
    [[nodiscard]] bool following() const { return follow_; }

private:
    bool follow_ = true;
};

// The two files a new certificate is written to: "<folder><name>.crt", "<folder><name>.privkey".
struct OwnCertFiles {
    std::string cert;
    std::string key;
};
[[nodiscard]] OwnCertFiles FilesOf(std::string_view folder_with_separator, std::string_view name);
// The base name must be one plain file name (no folder parts); false otherwise.
[[nodiscard]] bool ValidCertName(std::string_view name);

}  // namespace tarvex::options
