/*
 * Collects facts about the program, the computer and the current web site, writes the checked ones
 * with the user's contact details to an XML file, and packs that file with data files and chosen
 * files into a ZIP. GatherDiagnostics makes rows, and a row's checked flag decides whether the two
 * writers include it. WriteSupportValues has to run before BuildSupportZip, which reads the XML
 * from disk as its first entry. Both answer an empty string on success and otherwise the reason.
 */
#include "analyser/app/support_request.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "analyser/app/config_update.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_persist.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"

namespace SupportRequest {

namespace {

// Pairs a stored value's name with the Contact member it fills. Loading and saving walk the same
// table, so they cannot drift apart; after a change to a value_name, details saved under the old
// name are no longer found.
struct ContactValue {
    const char* value_name;
    std::string Contact::*field;
};
constexpr std::array<ContactValue, 5> kContactValues{{
    {"Support name", &Contact::name},
    {"Support company", &Contact::company},
    {"Support phone", &Contact::phone},
    {"Support email", &Contact::email},
    {"Support other/comments", &Contact::other},
}};

// Kernel file systems that hold no user data.
constexpr std::array<std::string_view, 20> kPseudoFileSystems = {
    "proc",       "sysfs",     "cgroup",      "cgroup2", "devpts",     "mqueue",  "devtmpfs",
    "securityfs", "debugfs",   "tracefs",     "pstore",  "bpf",        "autofs",  "fusectl",
    "configfs",   "hugetlbfs", "binfmt_misc", "nsfs",    "rpc_pipefs", "efivarfs"};

// /proc/self/mounts writes blanks and the like in octal ("\040").
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash, and i + 3 is the index of the last. For
        // "\040" the sum is 0*64 + 4*8 + 0 = 32, a blank, so "/mnt/my\040disk" becomes "/mnt/my
        // disk". A backslash without three octal digits is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The character after the prefix has to be a slash, so "/dev/shm" counts as under "/dev" while
// "/devices" does not.
bool UnderSystemFolder(std::string_view mount_point) {
    for (std::string_view folder : {"/proc", "/sys", "/dev", "/run"})
        if (mount_point == folder ||
            (mount_point.starts_with(folder) && mount_point.size() > folder.size() &&
             mount_point[folder.size()] == '/'))
            return true;
    return false;
}

// Prefers the zone's full name, cut from the link target after the nine characters of "zoneinfo/":
// "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris". When /etc/localtime is no link, or its
// target lacks that part, the abbreviation from localtime_r serves, such as "CET".
std::string LocalTimeZoneName() {
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string text = link.string();
        const std::size_t at = text.find("zoneinfo/");
        if (at != std::string::npos) return text.substr(at + 9);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr && local.tm_zone != nullptr) return local.tm_zone;
    return "UTC";
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (localtime_r(&now, &t) == nullptr) return {};
    return DateTimeText(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// The SupportValues document.
class SupportValues final : public IXmlObject {
public:
    // The object keeps a view and two references, no copies, so the caller's description, contact
    // and rows have to outlive it. WriteSupportValues meets this by building and serialising
    // within one call.
    SupportValues(std::string_view description, const Contact& contact,
                  const std::vector<InfoRow>& rows)
        : description_(description), contact_(contact), rows_(rows) {}
    xmlNode* ObjectToXml(xmlDoc* doc) const override {
        using namespace XMLUtils;
        xmlNode* root = NewElement(doc, "SupportValues");
        AppendChild(root, NewCDataElement(doc, TextCodec::TrimSpace(description_), "Description"));
        xmlNode* contact = AppendChild(root, NewElement(doc, "Contact"));
        const std::array<std::pair<const char*, const std::string*>, 5> fields{{
            {"Name", &contact_.name},
            {"Company", &contact_.company},
            {"Phone", &contact_.phone},
            {"Email", &contact_.email},
            {"Other", &contact_.other},
        }};
        for (const auto& [name, text] : fields)
            AppendChild(contact, NewTextElement(doc, name, TextCodec::TrimSpace(*text)));
        for (const InfoRow& row : rows_) {
            // An unchecked row leaves no trace in the document, while a checked one without a
            // description just lacks the Desc attribute.
            if (!row.checked) continue;
            xmlNode* data = AppendChild(root, NewTextElement(doc, "Data", row.value));
            SetAttribute(data, "Type", InfoTypeName(row.type));
            if (!row.description.empty()) SetAttribute(data, "Desc", row.description);
        }
        return root;
    }
    bool XmlToObject(xmlNode* /*element*/) override { return false; }

private:
    std::string_view description_;
    const Contact& contact_;
    const std::vector<InfoRow>& rows_;
};

struct ArchiveFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

std::string ArchiveError(archive* a, std::string_view what) {
    const char* message = archive_error_string(a);
    return std::string(what) + ": " + (message != nullptr ? message : "unknown error");
}

// Adds the file at path under name; "" or the reason.
std::string AddFile(archive* a, const std::string& path, const std::string& name) {
    // The whole file is read first, so the size in the header is exactly the number of bytes that
    // follow, even when the file is being appended to meanwhile.
    const std::optional<std::string> bytes = platform::read_file(path);
    if (!bytes) return "Could not read " + path + ".";
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes->size()));
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK)
        return ArchiveError(a, "Could not add " + path);
    if (!bytes->empty() && archive_write_data(a, bytes->data(), bytes->size()) !=
                               static_cast<la_ssize_t>(bytes->size()))
        return ArchiveError(a, "Could not add " + path);
    return {};
}

// "Files/<name>", numbered when the name was used before.
std::string EntryName(const std::string& path, std::set<std::string>& used) {
    const std::filesystem::path p(path);
    const std::string stem = p.stem().string();
    const std::string ext = p.extension().string();
    std::string name = "Files/" + p.filename().string();
    // insert both tests and reserves the name, so the loop ends with one that no earlier entry
    // has. A second "a.tar.gz" becomes "Files/a.tar (2).gz", since only the last extension is
    // split off.
    for (int n = 2; !used.insert(name).second; ++n)
        name = "Files/" + stem + " (" + std::to_string(n) + ")" + ext;
    return name;
}

}  // namespace

std::string InfoTypeName(int type) {
    // The position is the type number, so the order has to follow the kType constants; a number
    // outside 0 to 8 reads as "Other".
    static constexpr std::array<const char*, 9> kNames = {
        "Unknown", "Misc",     "Configuration file", "Drive status", "File",
        "Path",    "App info", "System info",        "Misc"};
    return type >= 0 && type < static_cast<int>(kNames.size()) ? kNames[type] : "Other";
}

Contact LoadContactValues() {
    Contact contact;
    for (const ContactValue& value : kContactValues)
        contact.*value.field = std::string(TextCodec::TrimBlanks(RegUtil::GetString(
            RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value.value_name)));
    return contact;
}

void SaveContactValues(const Contact& contact) {
    // Empty details are written as well, so clearing one replaces what was stored before.
    for (const ContactValue& value : kContactValues)
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value.value_name,
                           TextCodec::TrimBlanks(contact.*value.field));
}

std::string GroupedNumber(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in wherever the count of digits still to come divides by three. In 1234567
        // that is before the 2 (six left) and the 5 (three left), giving 1,234,567; the test at >
        // 0 keeps 123 from becoming ",123".
        if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

// 524288 is half of the divisor 1048576, which makes the whole-number division round. 1572864
// bytes give (15728640 + 524288) / 1048576 = 15 tenths, so "1.5 MB". The product bytes * 10 fits
// 64 bits up to about 1.8e18 bytes.
std::string Megabytes(std::uint64_t bytes) {
    // Tenths of a megabyte, rounded half up.
    const std::uint64_t tenths = (bytes * 10 + 524288) / 1048576;
    return GroupedNumber(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::string DateTimeText(int year, int month, int day, int hour, int minute, int second) {
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 01 PM: the arguments (2006, 3, 5, 0, 7, 9) give
    // "2006-03-05  12:07:09 AM".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    std::string year_text = std::to_string(year);
    year_text.insert(0, year_text.size() < 4 ? 4 - year_text.size() : 0, '0');
    return year_text + "-" + two(month) + "-" + two(day) + "  " + two(hour12) + ":" + two(minute) +
           ":" + two(second) + (hour < 12 ? " AM" : " PM");
}

// Expects the layout of /proc/self/mounts: device, mount point, file system type. The text tests
// come first, so DriveType and statvfs are called only for mount points that passed them.
std::vector<InfoRow> DriveRows(std::string_view mounts) {
    std::vector<InfoRow> rows;
    std::set<std::string> seen;
    std::istringstream lines{std::string(mounts)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, mount_point, type;
        if (!(fields >> device >> mount_point >> type)) continue;
        // Decoded after the split at blanks, since a decoded blank would have cut the mount point
        // in two.
        mount_point = UnescapeMountField(mount_point);
        if (UnderSystemFolder(mount_point)) continue;
        if (std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) !=
            kPseudoFileSystems.end())
            continue;
        // A mount point is listed again when something else is mounted over it; the first line
        // that gets this far stands for it.
        if (!seen.insert(mount_point).second) continue;
        const int drive_type = WinApi::DriveType(mount_point);
        if (drive_type < 2 || drive_type > 6) continue;
        std::string value = mount_point + " " + WinApi::DriveTypeName(drive_type);
        struct statvfs info {};
        // Drive types 3 and 4 alone get sizes. A failing statvfs leaves the row without sizes
        // instead of dropping it.
        if ((drive_type == 3 || drive_type == 4) && ::statvfs(mount_point.c_str(), &info) == 0) {
            // f_blocks and f_bavail count in units of f_frsize, with f_bsize as the fallback when
            // that is zero. 2000000 blocks of 4096 bytes read "8,192,000,000 total".
            const std::uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
            value += "; " + GroupedNumber(info.f_blocks * block) + " total; " +
                     GroupedNumber(info.f_bavail * block) + " free";
        }
        rows.push_back({kTypeDrive, value, {}});
    }
    return rows;
}

std::vector<InfoRow> GatherDiagnostics(const ClsWebsite* site) {
    std::vector<InfoRow> rows;
    // Rows made here leave checked at its declared default. Their order is also the order in which
    // WriteSupportValues puts them in the document.
    const auto add = [&](int type, std::string value, std::string description) {
        rows.push_back({type, std::move(value), std::move(description)});
    };
    add(kTypeMisc, NowText(), "Current date and time (local)");
    add(kTypeMisc, LocalTimeZoneName(), "Local time zone");
    if (site != nullptr) add(kTypeMisc, site->Id(), "Current web site ID");
    add(kTypeAppInfo, Globals::ProgramVersion(), "Program .EXE version");
    add(kTypeAppInfo, "Logvane 2006 web log analyser", "Program .EXE FileDescription");
    add(kTypeAppInfo, "", "Program .EXE Comments");
    add(kTypeAppInfo, platform::program_dir().string(), "Program .EXE path");
    add(kTypeAppInfo, Engine::Current().Lv2Dll_GetFileVersionBstr(), "Lv2Dll.DLL version");
    const std::string library = EngineBinding::ResDllVersion();
    add(kTypeAppInfo, library.empty() ? "Missing" : library, "Lv2Res.DLL version");
    const WinApi::WorkingSet working = WinApi::GetWorkingSet();
    add(kTypeAppInfo, Megabytes(working.current), "Memory usage - current");
    add(kTypeAppInfo, Megabytes(working.peak), "Memory usage - maximum");
    const WinApi::MemorySizes memory = WinApi::GetMemorySizes();
    add(kTypeSystemInfo, Megabytes(memory.total_physical), "Memory - total physical");
    add(kTypeSystemInfo, Megabytes(memory.available_physical), "Memory - available physical");
    add(kTypeSystemInfo, Megabytes(memory.total_virtual), "Memory - total virtual");
    add(kTypeSystemInfo, Megabytes(memory.available_virtual), "Memory - available virtual");
    if (const ClsSettings* settings = Globals::Settings()) {
        add(kTypePath, settings->Path_DnsCacheFile(), "DNS cache file");
        add(kTypePath, settings->Path_DownloadedLogsFolderWithSlash(), "Downloaded logs folder");
        add(kTypePath, settings->Path_SpamCacheFile(), "Spam cache file");
        add(kTypePath, settings->Path_UnzippedLogsFolderWithSlash(), "Unzipped logs folder");
        add(kTypePath, settings->Path_WebsitesFolderWithSlash(), "Web sites root folder");
    }
    if (site != nullptr) {
        add(kTypePath, site->Path_ExistingReportsXmlFile(), "Existing report sets file");
        add(kTypePath, site->Path_FileTypesXmlFile(), "File types XML file");
        add(kTypePath, site->Path_FilterLibraryXmlFile(), "Filter library file");
        add(kTypePath, site->Path_FolderWithSlash(), "Root folder");
        add(kTypePath, site->Path_LibraryToC(), "Library table of contents");
        add(kTypePath, site->Path_PathTypesXmlFile(), "Path types XML file");
        add(kTypePath, site->Path_SettingsFile(), "Settings file");
        add(kTypePath, site->Path_SettingsFolder(), "Root folder");
    }
    // The value is base_ext without a folder, because BuildSupportZip puts the roaming folder in
    // front of it and also uses it as the entry name.
    for (const ConfigUpdate::DataFile& data : ConfigUpdate::kDataFiles)
        add(kTypeConfigFile, std::string(data.base_ext), std::string(data.description));
    // A mounts file that cannot be read counts as empty and just yields no drive rows.
    for (InfoRow& row : DriveRows(platform::read_file("/proc/self/mounts").value_or("")))
        rows.push_back(std::move(row));
    return rows;
}

std::string WriteSupportValues(const std::string& path, std::string_view description,
                               const Contact& contact, const std::vector<InfoRow>& rows) {
    const SupportValues values(description, contact, rows);
    const XMLUtils::XmlDocPtr doc = XmlPersist::BuildDocument(values);
    std::string error;
    if (!platform::write_file_atomic(path, XMLUtils::SerializeXml(doc.get()), &error))
        return "Could not write " + path + ": " + error;
    return {};
}

std::string BuildSupportZip(const std::string& zip_path, const std::string& values_path,
                            const std::string& roaming_folder_with_slash,
                            const std::vector<InfoRow>& rows, std::string_view password) {
    // Declared before the archive, hence destroyed after it: archive_write_free closes an archive
    // that is still open, and that can write to the descriptor held by out.
    platform::AtomicWriter out;
    std::string error;
    if (!out.open(zip_path, &error)) return "Could not create " + zip_path + ": " + error;
    const std::unique_ptr<archive, ArchiveFree> a(archive_write_new());
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK)
        return "Could not start a ZIP archive.";
    // An empty password means a ZIP without encryption. With one, a libarchive that cannot set up
    // AES-256 makes the whole call fail, so the archive is never written unencrypted in its place.
    if (!password.empty() &&
        (archive_write_set_options(a.get(), "zip:encryption=aes256") != ARCHIVE_OK ||
         archive_write_set_passphrase(a.get(), std::string(password).c_str()) != ARCHIVE_OK))
        return ArchiveError(a.get(), "Could not protect " + zip_path + " with a password");
    if (archive_write_open_fd(a.get(), out.fd()) != ARCHIVE_OK)
        return ArchiveError(a.get(), "Could not write " + zip_path);
    if (std::string failed = AddFile(a.get(), values_path, "SupportValues.xml"); !failed.empty())
        return failed;
    // Seeded with the entry just added, so a data file of that name is not stored a second time.
    std::set<std::string> used{"SupportValues.xml"};
    for (const InfoRow& row : rows) {
        if (!row.checked) continue;
        std::string failed;
        // A data file that is not installed has nothing to send.
        const std::string data_path = roaming_folder_with_slash + row.value;
        // Data files go in at the top level, each name once; an absent or repeated one is passed
        // over without an error. Rows of type kTypeFile go under "Files/", where EntryName renames
        // duplicates. A file that is tried and cannot be added ends the whole call.
        if (row.type == kTypeConfigFile && std::filesystem::exists(data_path) &&
            used.insert(row.value).second)
            failed = AddFile(a.get(), data_path, row.value);
        else if (row.type == kTypeFile)
            failed = AddFile(a.get(), row.value, EntryName(row.value, used));
        if (!failed.empty()) return failed;
    }
    // The close writes the ZIP's central directory, so commit has to wait for it. The error
    // returns above leave without a commit.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return ArchiveError(a.get(), "Could not finish " + zip_path);
    if (!out.commit(&error)) return "Could not write " + zip_path + ": " + error;
    return {};
}

}  // namespace SupportRequest
