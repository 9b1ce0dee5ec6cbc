// SupportRequest: the model of the support request (FormBug): the diagnostic rows, the contact
// values, "SupportValues.xml" and the archive "support.zip".
//
// The archive holds SupportValues.xml, the checked data files of the roaming folder and the
// checked files the user added (under "Files/", a repeated name numbered); with a password it is
// AES-256 encrypted (the password is used as typed and never stored). It is written to a
// temporary file and renamed into place, so a failed build leaves no half archive; every failure
// names the file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ClsWebsite;

namespace SupportRequest {

// Row type codes.
inline constexpr int kTypeConfigFile = 2;
inline constexpr int kTypeDrive = 3;
inline constexpr int kTypeFile = 4;
inline constexpr int kTypePath = 5;
inline constexpr int kTypeAppInfo = 6;
inline constexpr int kTypeSystemInfo = 7;
inline constexpr int kTypeMisc = 8;
// "Unknown", "Misc", "Configuration file", "Drive status", "File", "Path", "App info",
// "System info", "Misc" for 0 to 8, else "Other".
[[nodiscard]] std::string InfoTypeName(int type);

struct InfoRow {
    int type = 0;
    std::string value;
    std::string description;
    bool checked = true;
};

struct Contact {
    std::string name, company, phone, email, other;
};
// The per-user values "Support name", ... (trimmed; missing ones empty).
[[nodiscard]] Contact LoadContactValues();
void SaveContactValues(const Contact& contact);

// Digit grouping without decimals ("1,234,567"; 0 gives "0").
[[nodiscard]] std::string GroupedNumber(std::uint64_t value);
// Bytes as megabytes with one decimal and digit grouping ("1,234.5 MB", "0.0 MB").
[[nodiscard]] std::string Megabytes(std::uint64_t bytes);
// "YYYY-MM-DD  HH:MM:SS AM" on the 12-hour clock.
[[nodiscard]] std::string DateTimeText(int year, int month, int day, int hour, int minute,
                                       int second);

// The drive rows from the text of /proc/self/mounts: each mounted file system outside /proc,
// /sys, /dev and /run that is no kernel pseudo file system, once, as "<mount point> <type
// name>; <total> total; <free> free" (statvfs; the sizes are left out when it fails).
[[nodiscard]] std::vector<InfoRow> DriveRows(std::string_view mounts);

// Every diagnostic row in order (site: the open web site, or nullptr).
[[nodiscard]] std::vector<InfoRow> GatherDiagnostics(const ClsWebsite* site);

// Writes SupportValues.xml: the description, the contact and each checked row. "" or the reason.
[[nodiscard]] std::string WriteSupportValues(const std::string& path, std::string_view description,
                                             const Contact& contact,
                                             const std::vector<InfoRow>& rows);

// Builds the archive at zip_path from values_path and the checked rows of type 2 (a file of
// roaming_folder_with_slash) and 4 (a full path). An empty password builds an unencrypted
// archive. "" or the reason.
[[nodiscard]] std::string BuildSupportZip(const std::string& zip_path,
                                          const std::string& values_path,
                                          const std::string& roaming_folder_with_slash,
                                          const std::vector<InfoRow>& rows,
                                          std::string_view password);

}  // namespace SupportRequest
