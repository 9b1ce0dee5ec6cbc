// The client's program folders: the library's path table filled before the library starts, the
// user data folder's first fill from the installation's initial settings (the files it misses
// only: the user's own are never overwritten), and the CA file made from the system's bundle of
// root certificates.
//
//   type  entry                    from                            default
//   0     program folder           machine Init "MainExe"          this program's folder
//   1     user data folder         profile Init "Data"             $XDG_DATA_HOME/Kestrum/Tarvex
//   2     installation data        machine Init "Data"             share/tarvex above the program
//   3     log folder               profile Init "Logs"             <data>/logs
//   4     CA file                  profile Init "SSLCas"           <data>/system-CAs.pem
//   5, 6  own key, its pass phrase "SSLPrivKey", "SSLPrivKeyPass"  none (until the user makes one)
//   7     own certificate          "SSLCert"                       none
//   8     TLS cipher list          "SSLCiphers"                    empty
//   9     trusted certificates     "TrustedCerts"                  <data>/trusted-certs.bin
//   10    trusted public keys      "TrustedPKs"                    <data>/trusted-pks.bin
//   11    request journals         profile Init "Temp"             <data>/requests (0700)
//   12    temporary files          $TMPDIR or /tmp                 <tmp>/tarvex-<uid> (0700)
//
// Folders the client makes are the user's alone (0700). Accepted paths are written back to the
// profile so the defaults become explicit (the analyser reads "Data" to find the data sources).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex {

inline constexpr const char* kProfileInitKey = "Software\\Kestrum\\Tarvex\\Init";
inline constexpr const char* kProfileUiKey = "Software\\Kestrum\\Tarvex\\UI";
inline constexpr const char* kMachineInitKey = "Software\\Kestrum\\Tarvex\\Init";
inline constexpr const char* kCaFileName = "system-CAs.pem";
inline constexpr const char* kDataSourceFileName = "tarvex.ds";

class ProgramFolders {
public:
    // The messages for the user (error-level log, a box when interactive), in order.
    std::vector<std::string> messages;
    // True when the profile had no user data folder before this start.
    bool first_start = false;

    // Fills the path table; false when a step failed (its message is in `messages`). The
    // installation data folder must be known, else "Tarvex is not installed properly.".
    [[nodiscard]] bool InitFolders();
    // When the CA file is the default one, copies the system bundle into it. True when nothing
    // had to be done or the copy was made; false (and the profile's "SSLCas" emptied) otherwise.
    [[nodiscard]] bool ExportSystemCAs();

    // The system's bundle: $SSL_CERT_FILE when set, else the Debian bundle.
    [[nodiscard]] static std::filesystem::path SystemCaBundle();
    // share/tarvex in this program's folder or the nearest folder above it; empty when none.
    [[nodiscard]] static std::filesystem::path DefaultInstallData();

private:
    bool InitUserData(const std::filesystem::path& install);
    bool CopyInitialSettings(const std::filesystem::path& install,
                             const std::filesystem::path& data,
                             const std::filesystem::path& legacy);
    bool InitSubPath(const char* value, const char* default_name, unsigned type, bool folder);
    bool InitOwnCertificate();
    bool InitTempFolder();
    void Report(std::string message) { messages.push_back(std::move(message)); }

    std::filesystem::path data_;
};

// Makes the folder (and its parents) when missing and gives it mode 0700; false when it is not
// a real folder of this user afterwards.
[[nodiscard]] bool MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace tarvex
