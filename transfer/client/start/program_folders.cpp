/*
 * Fills the library's path table in a chain where the first failed step stops the later ones:
 * program folder, installation data, user data, the entries below it, own certificate, temporary
 * folder. Paths come from the registry, the environment or a default and enter the table through
 * SetPath. InitUserData must run before InitSubPath and ExportSystemCAs, since both build on the
 * data_ it sets. Texts for the user collect in `messages` through Report, and the boolean results
 * carry the failure upwards.
 */
#include "transfer/client/start/program_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "facade/kt_tvx_host.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "transfer/client/start/app_settings.h"

namespace tarvex {
namespace program_folders {

namespace fs = std::filesystem;
using platform::Hive;
using platform::Registry;
using platform::RegValue;

// A text value; nullopt when absent, "" plus `bad` when present but not a text.
std::optional<std::string> ReadText(Hive hive, const char* key, const char* name, bool& bad) {
    const std::optional<RegValue> value = Registry::read(hive, key, name);
    if (!value) return std::nullopt;
    std::optional<std::string> text = value->as_string();
    // The flag is set here but never cleared, so InitFolders can pass the same one to both of its
    // machine reads and test it after each.
    if (!text) bad = true;
    return text ? text : std::string();
}

// A value that is no text reads like a missing one: the flag is dropped, so callers take their
// default or treat the entry as unset, where InitFolders fails for the machine values.
std::string Profile(const char* name) {
    bool bad = false;
    return ReadText(Hive::CurrentUser, kProfileInitKey, name, bad).value_or(std::string());
}

void WriteProfile(const char* name, const std::string& text) {
    (void)Registry::write(Hive::CurrentUser, kProfileInitKey, name, RegValue::string(text));
}

// Stops at one character so that the root survives: "/opt/tarvex//" becomes "/opt/tarvex", but "/"
// stays "/".
std::string TrimSeparators(std::string text) {
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

bool SetPath(unsigned type, const std::string& value) {
    return KT_File::set_path(static_cast<KT_PATH_TYPE>(type), KT_File::from_native(value));
}

std::string InvalidPath(const std::string& path) {
    return "Invalid path (" + path + ").";
}

std::string InvalidKey(const char* value) {
    return std::string("Invalid path (registry key: ") + value + ").";
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace program_folders

namespace fs = std::filesystem;
using namespace program_folders;

bool MakePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    // The error is not looked at, because the lstat below judges what is really there, whether it
    // was just made or existed before.
    fs::create_directories(folder, ec);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused even when
    // it leads to a folder of this user.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // The mask takes in the set-id and sticky bits too, so 02700 is corrected just as 0755 is.
    // Only the last folder of the path gets this mode, not parents made on the way.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return platform::is_private_folder(folder);
}

fs::path ProgramFolders::SystemCaBundle() {
    if (const char* env = std::getenv("SSL_CERT_FILE"); env && *env) return env;
    return KT_File::native(KT_TvxHost::default_ca_file());
}

fs::path ProgramFolders::DefaultInstallData() {
    std::error_code ec;
    // For a program in /opt/tarvex/bin this tries /opt/tarvex/bin/share/tarvex,
    // /opt/tarvex/share/tarvex and /opt/share/tarvex. It ends before the root, so /share/tarvex is
    // not tried.
    for (fs::path dir = platform::program_dir(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        const fs::path share = dir / "share" / "tarvex";
        if (fs::is_directory(share, ec)) return share;
    }
    return {};
}

bool ProgramFolders::InitFolders() {
    bool ok = true;
    bool bad = false;
    // Program folder: where "MainExe" says, else this program's own folder.
    const std::optional<std::string> main_exe =
        ReadText(Hive::LocalMachine, kMachineInitKey, "MainExe", bad);
    fs::path program = platform::program_dir();
    if (main_exe && !TrimBlanks(*main_exe).empty())
        program = fs::path(TrimBlanks(*main_exe)).parent_path();
    // A "MainExe" that is no text ends the chain here. `install` then stays empty, which brings up
    // the message at the end.
    if (bad) ok = false;
    if (ok && !program.empty()) (void)SetPath(KT_PATH_PROGRAM, TrimSeparators(program.string()));

    // Installation data folder: machine "Data", else share/tarvex above the program.
    fs::path install;
    if (ok) {
        const std::optional<std::string> data =
            ReadText(Hive::LocalMachine, kMachineInitKey, "Data", bad);
        // Only an absent "Data" leads to the search for a default. One that is present but blank
        // counts as a failure, not as a wish for the default.
        install = data ? fs::path(TrimSeparators(TrimBlanks(*data))) : DefaultInstallData();
        if (bad || (data && TrimBlanks(*data).empty())) ok = false;
        if (ok && !install.empty()) (void)SetPath(KT_PATH_INSTALL_DATA, install.string());
    }
    ok = ok && InitUserData(install);
    ok = ok && InitSubPath("Logs", "logs", KT_PATH_LOG, true);
    ok = ok && InitSubPath("Temp", "requests", KT_PATH_REQUESTS, true);
    ok = ok && InitSubPath("SSLCas", kCaFileName, KT_PATH_CA_FILE, false);
    ok = ok && InitSubPath("TrustedCerts", "trusted-certs.bin", KT_PATH_TRUST_CERTS, false);
    ok = ok && InitSubPath("TrustedPKs", "trusted-pks.bin", KT_PATH_TRUST_KEYS, false);
    ok = ok && InitOwnCertificate();
    if (ok) (void)SetPath(KT_PATH_CIPHERS, Profile("SSLCiphers"));
    ok = ok && InitTempFolder();
    // Tested after the chain, so with no "Data" value and no default found the user's folders are
    // still set up before the start is refused. The text can follow one reported by an earlier
    // step.
    if (install.empty()) {
        Report("Tarvex is not installed properly.");
        return false;
    }
    return ok;
}

bool ProgramFolders::InitUserData(const fs::path& install) {
    fs::path data = TrimSeparators(TrimBlanks(Profile("Data")));
    // "Data" is written back only at the end of this method, so a start that fails before that
    // counts as a first start again next time.
    first_start = data.empty();
    fs::path legacy;
    if (first_start) {
        const fs::path app_data = platform::app_dir(platform::AppDir::Roaming);
        if (app_data.empty()) return false;
        legacy = app_data / "Korrin" / "korrin.ds";
        data = app_data / "Kestrum" / "Tarvex";
    }
    if (!MakePrivateFolder(data)) {
        Report(InvalidPath(data.string()));
        return false;
    }
    data_ = data;
    (void)SetPath(KT_PATH_USER_DATA, data.string());
    std::error_code ec;
    // When both names lead to one folder there is nothing to copy. If the comparison itself fails
    // it gives false, and the copy goes ahead.
    const bool same = !install.empty() && fs::equivalent(install, data, ec);
    if (!install.empty() && !same && !CopyInitialSettings(install, data, legacy)) {
        Report("An error occured while copying initial settings.");
        return false;
    }
    // Without shipped data sources the tree starts from an empty file and makes its defaults.
    const fs::path ds = data / kDataSourceFileName;
    // Either spelling of the name counts as an existing data source file, so no empty one is put
    // beside "Tarvex.DS".
    if (!fs::exists(ds, ec) && !fs::exists(data / "Tarvex.DS", ec) &&
        !platform::write_file_atomic(ds, {}, platform::FileAccess::kPrivate)) {
        Report(InvalidPath(ds.string()));
        return false;
    }
    WriteProfile("Data", data.string());
    return true;
}

// Only files missing from the user data folder are copied: the user's settings and data sources
// are never overwritten, also not when a first start is repeated after a failed copy.
bool ProgramFolders::CopyInitialSettings(const fs::path& install, const fs::path& data,
                                         const fs::path& legacy) {
    std::error_code ec;
    fs::directory_iterator it(install, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        // Only regular files directly in the installation folder are taken; subfolders and what
        // they hold are passed over.
        if (!it->is_regular_file(ec)) continue;
        const fs::path name = it->path().filename();
        const fs::path target = data / name;
        if (fs::exists(target, ec)) continue;
        // On a first start the older data source file is moved in and wins over the shipped one.
        // If the rename fails, for instance because the two folders are on different file systems,
        // the shipped file is copied below instead.
        if (first_start && name == kDataSourceFileName && !legacy.empty() && IsFile(legacy) &&
            !fs::exists(data / "tarvex.ds.tmp", ec)) {
            fs::rename(legacy, target, ec);
            if (!ec) continue;
        }
        fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec);
        if (ec) return false;
        // copy_file takes over the source's permissions, and an installed file may be read-only or
        // readable by others. The copy becomes 0600 so the user can change it; a failure here does
        // not stop the start.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    return true;
}

bool ProgramFolders::InitSubPath(const char* value, const char* default_name, unsigned type,
                                 bool folder) {
    std::string path = TrimSeparators(TrimBlanks(Profile(value)));
    // A blank value counts as unset: with data in /home/u/d, "Logs" becomes /home/u/d/logs. The
    // error below is reached only when data_ is empty as well.
    if (path.empty() && !data_.empty()) path = (data_ / default_name).string();
    if (path.empty()) {
        Report(InvalidKey(value));
        return false;
    }
    if (folder && !MakePrivateFolder(path)) {
        Report(InvalidPath(path));
        return false;
    }
    // Written only after the folder check, so a refused path does not replace what the profile
    // holds.
    WriteProfile(value, path);
    (void)SetPath(type, path);
    return true;
}

// No key ships with the program: the own certificate stays unset until the user makes one (the
// options' certificate wizard writes "SSLPrivKey", "SSLPrivKeyPass" and "SSLCert").
bool ProgramFolders::InitOwnCertificate() {
    const std::string key = TrimBlanks(Profile("SSLPrivKey"));
    const std::string cert = TrimBlanks(Profile("SSLCert"));
    // Both files are checked before either is entered, so a missing certificate does not leave the
    // key set alone. Empty names pass, as having no own certificate is allowed.
    for (const std::string& file : {key, cert}) {
        if (!file.empty() && !IsFile(file)) {
            Report(InvalidPath(file));
            return false;
        }
    }
    (void)SetPath(KT_PATH_KEY_FILE, key);
    (void)SetPath(KT_PATH_CERT_FILE, cert);
    const std::string pass = Profile("SSLPrivKeyPass");
    // Stays empty without a key or a stored pass phrase and is entered all the same, so the table
    // holds no phrase without a key.
    KT_String clear;
    if (!key.empty() && !pass.empty())
        clear = KT_File::from_native(pass).decrypt_bf(KT_TvxHost::key_passphrase_key());
    (void)KT_File::set_path(KT_PATH_KEY_PASS, clear);
    return true;
}

// A folder of this user that no one else may enter: temporary copies of downloaded files may
// hold anything the user fetched.
bool ProgramFolders::InitTempFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // The lookup fails, for example, when TMPDIR names a folder that does not exist; /tmp then
    // serves. User 1000 gets /tmp/tarvex-tmp-1000, so users sharing the base do not collide.
    if (ec || base.empty()) base = "/tmp";
    const fs::path folder = base / ("tarvex-tmp-" + std::to_string(::getuid()));
    if (!MakePrivateFolder(folder)) {
        Report(InvalidPath(folder.string()));
        return false;
    }
    (void)SetPath(KT_PATH_TEMP, folder.string());
    return true;
}

bool ProgramFolders::ExportSystemCAs() {
    const fs::path ca = KT_File::native(KT_File::path(KT_PATH_CA_FILE, false));
    // A CA file the user chose elsewhere is left untouched, and so is everything when InitUserData
    // has not set data_.
    if (data_.empty() || ca != data_ / kCaFileName) return true;
    std::ifstream in(SystemCaBundle(), std::ios::binary);
    std::ostringstream bundle;
    if (in) bundle << in.rdbuf();
    if (!in || !platform::write_file_atomic(ca, bundle.str(), platform::FileAccess::kShared)) {
        // With the entry empty, InitSubPath falls back to the default name on the next start, and
        // the copy is tried again.
        WriteProfile("SSLCas", {});
        return false;
    }
    return true;
}

}  // namespace tarvex
