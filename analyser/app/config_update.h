// ConfigUpdate: what the configuration-file updater may take from the maker's update folder, and
// the checks every piece passes before it touches an installed file.
//
//  * Only the five data files of kDataFiles are ever taken, their names compared exactly and never
//    a path. The template library is code: it is loaded only from the copy installed with the
//    program and never downloaded; new templates come with a program update.
//  * The update list "LatestConfigFiles.xml" comes with a detached Ed25519 signature
//    ("LatestConfigFiles.xml.sig", the 64 signature bytes) checked against the public key
//    installed with the program (PinnedKeyPath); it carries the SHA-256 of each file's latest
//    content (attribute "Sha256" of "ConfigFile").
//  * A downloaded file is taken only when it is within kMaxDataFileBytes, has the listed hash and
//    parses to the file's own root element with a "Version"; it is then written to a temporary
//    file, synced and renamed over the old one.
//  * The update folder's address is a setting ("ConfigUpdateAddress" under the product key), and
//    only https addresses are used.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/app/cls_config_file.h"

namespace ConfigUpdate {

struct DataFile {
    std::string_view base_ext;     // the file's name in the roaming folder
    std::string_view root;         // its root element
    std::string_view description;  // as the updater and the support request list it
};

inline constexpr std::array<DataFile, 5> kDataFiles{{
    {"Domains.XML", "Domains", "List of top-level domains"},
    {"OperatingSystems.XML", "OperatingSystems", "List of known operating systems"},
    {"Search.xml", "SearchObjects", "List of search engines and providers"},
    {"TechDefaults.XML", "TechDefaults", "List of default file types"},
    {"UserAgents.XML", "UserAgentsAndBrowsers", "List of user agents and browsers"},
}};
inline constexpr std::string_view kTemplateLibrary = "Lv2Res.dll";
inline constexpr std::string_view kTemplateLibraryDescription = "Chart and HTML templates";
inline constexpr std::string_view kListName = "LatestConfigFiles.xml";
inline constexpr std::string_view kSignatureName = "LatestConfigFiles.xml.sig";
inline constexpr std::string_view kAddressValue = "ConfigUpdateAddress";

inline constexpr std::size_t kMaxListBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSignatureBytes = 1024;
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{32} << 20;

// The program's roaming folder with its slash, where the data files live; "" before the program's
// settings exist.
[[nodiscard]] std::string RoamingFolder();

// The data file of exactly that name; nullptr for any other (letter case counts).
[[nodiscard]] const DataFile* FindDataFile(std::string_view base_ext);

// The version element of an installed data file; nullopt when the file is missing, too large,
// not XML, of another root or without "Version".
[[nodiscard]] std::optional<ClsConfigVersion> InstalledVersion(const std::string& path,
                                                               const DataFile& data);

// Lower-case hex SHA-256 of bytes.
[[nodiscard]] std::string Sha256Hex(std::string_view bytes);

// "" when signature is a valid Ed25519 signature of data by the PEM public key; else the reason.
[[nodiscard]] std::string VerifySignature(std::string_view data, std::string_view signature,
                                          std::string_view public_key_pem);

// A verified update list as the updater offers it.
struct UpdateList {
    ClsConfigFiles files;              // the data files it may take, in list order
    std::vector<std::string> ignored;  // names listed but never taken, with the reason
};
// Reads the bytes of a (signature-checked) update list. "" and out filled, or the reason the
// whole list is refused: too large, not XML, a root other than "ConfigFiles", a name that is a
// path or listed twice, a data file without a valid SHA-256 or without a version. Names that are
// no data file of this program are only listed in out.ignored.
[[nodiscard]] std::string ReadUpdateList(std::string_view bytes, UpdateList& out);

// "" when bytes may replace the installed data file: within the size cap, with the listed hash,
// of the file's root element and with a "Version". Else the reason.
[[nodiscard]] std::string CheckDataFile(const DataFile& data, std::string_view bytes,
                                        std::string_view listed_sha256);

// The update folder's address (trimmed; "" when none is set) and its setter.
[[nodiscard]] std::string UpdateAddress();
void SetUpdateAddress(std::string_view address);
// "" when address is an https address; else what is wrong with it.
[[nodiscard]] std::string AddressProblem(std::string_view address);
// The address of a file of the update folder.
[[nodiscard]] std::string FileAddress(std::string_view folder_address, std::string_view name);

// The public key installed with the program: <program folder>/../share/logvane/
// config-update-key.pem, unless tests set another one.
[[nodiscard]] std::string PinnedKeyPath();
void SetPinnedKeyPathForTesting(std::string path);

}  // namespace ConfigUpdate
