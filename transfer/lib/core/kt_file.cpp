/*
 * Implements a storage on a stdio stream, together with static operations on local paths. Opening
 * goes through a descriptor first, so that creation rights and close-on-exec are set by the open
 * call itself, and the stream then owns that descriptor. The name and mode outlive the stream,
 * which lets a changed name or mode reopen the file. Opening, renaming, deleting and temporary
 * creation through the object all begin by closing the current stream, and a failed close ends
 * them. Deletion either unlinks the entry or moves it to the user's Trash.
 */
#include "core/kt_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>

#include "core/kt_event.h"
#include "core/kt_log.h"
#include "core/kt_stat.h"
#include "core/kt_utf8.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "platform/utf8.h"

const char KT_File::_nl_win[] = "\r\n";
const char KT_File::_nl_ux[] = "\n";

namespace {

// open(2) flags of a C mode string; false for a mode that is not one.
bool open_flags(std::string_view mode, int& flags) {
    if (mode.empty()) return false;
    // The plus may stand anywhere after the first letter, so "r+b" and "rb+" give the same flags.
    const bool plus = mode.find('+') != std::string_view::npos;
    switch (mode[0]) {
        case 'r':
            flags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    if (mode.find('x') != std::string_view::npos) flags |= O_EXCL;
    // Keeps the descriptor from leaking into programs this process starts.
    flags |= O_CLOEXEC;
    return true;
}

// The stdio form of the mode: text and binary are the same here.
std::string stdio_mode(std::string_view mode) {
    // Letters such as b, t and x are dropped: "w+b" becomes "w+". Exclusive creation has been
    // settled by the open flags by then.
    std::string out;
    for (char c : mode) {
        if (c == 'r' || c == 'w' || c == 'a' || c == '+') out.push_back(c);
    }
    return out;
}

// A character outside ASCII becomes "?", which open_flags refuses as the first letter and ignores
// further on.
std::string ascii_of(const KT_String& s) {
    std::string out;
    for (char16_t c : s.view()) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// "YYYY-MM-DDThh:mm:ss" in local time, as the Trash specification wants.
std::string trash_date() {
    const std::time_t now = static_cast<std::time_t>(KT_Time::clock_ms() / 1000);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return std::string(text, n);
}

// Percent-encodes every byte but the unreserved ones and "/" (the Trash info's Path key).
std::string trash_path_escape(std::string_view path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        // The unsigned value matters for bytes from 0x80 up: a negative char would give a negative
        // index into digits. A space (0x20) becomes "%20".
        const auto b = static_cast<unsigned char>(c);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                          (b >= '0' && b <= '9') || std::strchr("-_.~/", c) != nullptr;
        if (keep) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 0x0F]);
        }
    }
    return out;
}

// A write may take part of the bytes, so the loop goes on with the rest. An interrupted call is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Moves a file or folder (with its contents) to the user's Trash: the info file is created
// first, exclusively, which reserves the name; then the entry is renamed into Trash/files. A
// path on another file system than the Trash is refused (moving it would mean copying it).
bool move_to_trash(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) return false;
    // "/a/b/" has no file name after normalising, so its parent "/a/b" is taken. The root still
    // has none and is refused below.
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    const std::filesystem::path trash = platform::app_dir(platform::AppDir::Roaming) / "Trash";
    // Errors here are not examined; a missing folder shows up when the info file is created or the
    // entry is renamed.
    std::filesystem::create_directories(trash / "files", ec);
    std::filesystem::create_directories(trash / "info", ec);
    ::chmod(trash.c_str(), 0700);
    std::string base = absolute.filename().string();
    if (base.empty()) return false;
    const std::string info = "[Trash Info]\nPath=" + trash_path_escape(absolute.string()) +
                             "\nDeletionDate=" + trash_date() + "\n";
    for (unsigned n = 0; n < 10000; ++n) {
        // Tries "x", then "x.1", "x.2" and so on up to "x.9999".
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        const std::filesystem::path info_path = trash / "info" / (name + ".trashinfo");
        const int fd =
            ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // An existing info file means the name is taken, so the next number is tried; any other
        // error would recur and ends the attempt.
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = write_all(fd, info);
        ::close(fd);
        const std::filesystem::path target = trash / "files" / name;
        // rename() replaces an existing file without asking, hence the look at the target first.
        if (written && ::access(target.c_str(), F_OK) != 0 &&
            ::rename(absolute.c_str(), target.c_str()) == 0)
            return true;
        const int err = errno;
        ::unlink(info_path.c_str());
        if (written && err == EEXIST) continue;
        return false;
    }
    return false;
}

}  // namespace

// ---- the object ------------------------------------------------------------------------------

KT_File::KT_File() = default;

KT_File::KT_File(const KT_String& name, const KT_String& mode) : name_(name), mode_(mode) {}

// The stream is left out: two objects owning one stream would both close it.
KT_File::KT_File(const KT_File& other)
    : KT_Storage(other),
      name_(other.name_),
      mode_(other.mode_),
      no_buff_(other.no_buff_),
      private_(other.private_) {}

KT_File& KT_File::operator=(const KT_File& other) {
    // Without this test, assigning an object to itself would close its own stream.
    if (this == &other) return *this;
    // The target gives up its open file and takes the other's settings, but is not opened.
    close();
    name_ = other.name_;
    mode_ = other.mode_;
    no_buff_ = other.no_buff_;
    private_ = other.private_;
    return *this;
}

KT_File::~KT_File() {
    close();
}

bool KT_File::open() {
    KT_Stat st(close(), KT_STAT_AT);
    if (!st || name_.empty()) return false;
    KT_Storage::open();
    const std::string mode = ascii_of(mode_);
    int flags = 0;
    // Reported in the log when the mode is refused before any system call.
    int err = EINVAL;
    if (open_flags(mode, flags)) {
        // The rights apply to a file this call creates, less the process's umask; an existing file
        // keeps its own.
        const int fd = ::open(native(name_).c_str(), flags, private_ ? 0600 : 0666);
        err = errno;
        if (fd >= 0) {
            stream_ = ::fdopen(fd, stdio_mode(mode).c_str());
            // Saved before close(), which may change errno.
            err = errno;
            if (!stream_) ::close(fd);
        }
    }
    if (!stream_) {
        KT_LogMan::singleton().log_format(KT_LOG_WARN, u"Unable to open file %s, error: %d", name_,
                                          err);
        return false;
    }
    // A tiny buffer: writes reach the system after at most a few bytes.
    if (no_buff_) std::setvbuf(stream_, nullptr, _IOFBF, 4);
    return true;
}

bool KT_File::close() {
    KT_Storage::close();
    if (!stream_) return true;
    std::FILE* s = stream_;
    // fclose() releases the stream even when it fails, so the pointer is cleared first and a
    // second close does nothing. A false result can mean that buffered data was not written.
    stream_ = nullptr;
    return std::fclose(s) == 0;
}

std::size_t KT_File::read(void* buffer, std::size_t size, KT_TRANS_MODE mode) {
    if (!stream_ || !buffer) return 0;
    if (mode != KT_TRANS_BINARY) return read_text(buffer, size);
    return std::fread(buffer, 1, size, stream_);
}

// A full count says that stdio has accepted the bytes; a disk error may show only at a later write
// or at close().
std::size_t KT_File::write(const void* bytes, std::size_t size) {
    if (!stream_ || !bytes) return 0;
    return std::fwrite(bytes, 1, size, stream_);
}

// The end flag is set by a read that runs into the end, so a freshly opened empty file is not yet
// at its end. A closed file is.
bool KT_File::end() const {
    return !stream_ || std::feof(stream_);
}

// Closes, changes the field, and reopens when the file had been open.
bool KT_File::reopen_with(KT_String& field, const KT_String& value) {
    // Must be asked before close(). Reopening starts afresh by the mode: a "w" mode empties the
    // file. If the reopening fails, the new value stays in the field.
    const bool was_open = opened();
    KT_Stat st(close(), KT_STAT_AT);
    if (!st) return false;
    field = value;
    if (was_open) st = open();
    return st;
}

bool KT_File::set_name(const KT_String& name) {
    return reopen_with(name_, name);
}

bool KT_File::set_mode(const KT_String& mode) {
    return reopen_with(mode_, mode);
}

bool KT_File::set_pos(std::int64_t offset) {
    KT_Stat st(stream_ != nullptr && offset >= 0, KT_STAT_AT);
    // A successful seek also clears the stream's end flag, so end() reads false again until the
    // next read hits the end.
    if (st) st = fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) == 0;
    return st;
}

bool KT_File::pos(std::int64_t& offset) const {
    offset = 0;
    KT_Stat st(stream_ != nullptr, KT_STAT_AT);
    if (!st) return false;
    const off_t at = ftello(stream_);
    st = at >= 0;
    if (st) offset = at;
    return st;
}

bool KT_File::skip(unsigned lines) {
    KT_Stat st(KT_STAT_INIT);
    // Stops at the first line that cannot be read; zero lines succeed without touching the file.
    for (unsigned i = 0; st && i < lines; ++i) {
        KT_String line;
        st = line.read_txt(*this, '\n', false);
    }
    return st;
}

bool KT_File::remove() {
    KT_Stat st(close(), KT_STAT_AT);
    // Deletes for good, not through the Trash. An empty name leaves nothing to delete and counts
    // as success.
    if (st && !name_.empty()) st = del(name_, false);
    return st;
}

bool KT_File::create_temp(const KT_String& folder, const KT_String& base) {
    KT_Stat st(close(), KT_STAT_AT);
    if (!st) return false;
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string dir = native(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix takes 21 characters and a zero: a dot, 16 hex digits and ".tmp".
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        const std::string path = dir + "/" + native(base) + suffix;
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Exclusive creation makes the name ours or fails, so a clash just draws another number,
        // up to 100 times.
        if (fd < 0 && errno == EEXIST) continue;
        st = fd >= 0;
        if (!st) return false;
        stream_ = ::fdopen(fd, "w+");
        st = stream_ != nullptr;
        if (!st) {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        // Set once the stream exists, so that remove() and a later reopening act on this file. The
        // mode "w+b" would empty it on reopening.
        name_ = from_native(path);
        mode_ = u"w+b";
        return true;
    }
    st = false;
    return false;
}

// ---- the local file system -------------------------------------------------------------------

bool KT_File::mkdir(const KT_String& path, bool private_dir) {
    // Creates the last folder of the path; its parents must exist, and a folder that is already
    // there gives false.
    KT_Stat st(::mkdir(native(path).c_str(), private_dir ? 0700 : 0777) == 0, KT_STAT_AT);
    return st;
}

bool KT_File::rmdir(const KT_String& path, bool to_recycle_bin) {
    const std::string name = native(path);
    // The direct way needs an empty folder, while the Trash takes it with its contents.
    KT_Stat st(to_recycle_bin ? move_to_trash(name) : ::rmdir(name.c_str()) == 0, KT_STAT_AT);
    return st;
}

bool KT_File::del(const KT_String& path, bool to_recycle_bin) {
    const std::string name = native(path);
    KT_Stat st(to_recycle_bin ? move_to_trash(name) : ::unlink(name.c_str()) == 0, KT_STAT_AT);
    return st;
}

bool KT_File::rename(const KT_String& old_path, const KT_String& new_path) {
    // An existing file at the new path is replaced; a move to another file system fails.
    KT_Stat st(::rename(native(old_path).c_str(), native(new_path).c_str()) == 0, KT_STAT_AT);
    return st;
}

bool KT_File::exists(const KT_String& path) {
    struct stat info {};
    // Follows symbolic links, so a link whose target is gone counts as not existing.
    return ::stat(native(path).c_str(), &info) == 0;
}

bool KT_File::is_dir(const KT_String& path) {
    struct stat info {};
    return ::stat(native(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool KT_File::set_tm(const KT_String& path, const KT_Time& time) {
    // Zeroed, so the nanoseconds are 0 and the time is set in whole seconds, for both last access
    // and last modification.
    timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(time.impl());
    times[1].tv_sec = static_cast<time_t>(time.impl());
    KT_Stat st(::utimensat(AT_FDCWD, native(path).c_str(), times, 0) == 0, KT_STAT_AT);
    return st;
}

bool KT_File::props(const KT_String& path, std::int64_t& size, KT_Time& time) {
    struct stat info {};
    KT_Stat st(::stat(native(path).c_str(), &info) == 0, KT_STAT_AT);
    // On failure size and time keep the caller's values.
    if (!st) return false;
    size = info.st_size;
    time = KT_Time(static_cast<std::int64_t>(info.st_mtime));
    return true;
}

// There is a single tree here, so the root is the one entry.
bool KT_File::get_drives(KTTL::KT_ListVal<KT_String>& drives) {
    KT_Stat st(drives.append(KT_String(u"/")), KT_STAT_AT);
    return st;
}

KT_String KT_File::cwd() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? KT_String() : from_native(dir.string());
}

KT_String KT_File::path_full(const KT_String& path, bool with_separator) {
    KT_String full;
    std::error_code ec;
    if (!path.empty()) {
        const std::filesystem::path absolute = std::filesystem::absolute(native(path), ec);
        // Normalising works on the text alone: "a/../b" becomes "b" under the working folder,
        // without looking whether "a" is a link.
        if (!ec) full = from_native(absolute.lexically_normal().string());
    }
    // The root is its own separator and must not become "//".
    if (with_separator && !(full.length() == 1 && full.data()[0] == u'/')) full += u'/';
    return full;
}

KT_String KT_File::load_str(const KT_String& name) {
    return load_str(name, KT_PATH_USER_DATA);
}

KT_String KT_File::load_str(const KT_String& name, KT_PATH_TYPE folder_type) {
    const KT_String folder = path(folder_type, true);
    // The user data folder keeps its old reading relative to the working folder when unset.
    if (folder.empty() && folder_type != KT_PATH_USER_DATA) return {};
    KT_File file(folder + name, KT_String(u"rt"));
    KT_String text;
    // A file that cannot be opened gives an empty text, which the caller cannot tell from an empty
    // file.
    if (!file.open()) return text;
    (void)text.read_txt(file, 0, true);
    return text;
}

void KT_File::set_before_rename_hook(void (*hook)(const std::filesystem::path&)) {
    platform::testing::set_before_rename_hook(hook);
}
