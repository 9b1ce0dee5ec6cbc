#include "core/kt_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <new>
#include <string>

#include "core/kt_file_names.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_time.h"
#include "core/kt_utf8.h"
#include "platform/report.h"

namespace {

constexpr char16_t kLogPrefix[] = u"tarvex.log.";

void debug_sink(void*, KT_LOG_LEVEL level, const KT_String& line) {
    if (!platform::debug_enabled()) return;
    std::string text = "[";
    for (const char16_t* w = KT_LogMan::log_level_str(level); w && *w; ++w)
        text += static_cast<char>(*w);
    text += "] ";
    text += kt_utf8_from_utf16(line.data(), line.length());
    platform::report_debug(text);
}

// The number of a name "tarvex.log." followed by digits only; -1 for any other name.
long log_number(const KT_String& name) {
    const KT_String prefix(kLogPrefix);
    if (!name.begins_with(prefix, true) || name.length() == prefix.length()) return -1;
    long n = 0;
    for (std::uint32_t i = prefix.length(); i < name.length(); ++i) {
        const char16_t c = name.data(i);
        if (c < u'0' || c > u'9' || n > 100000000) return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// Calls `each` with the full path and number of every log file of the folder. Plain system calls:
// this runs under the log's lock, so nothing here may log.
template <class F>
void for_each_log_file(const KT_String& folder, F each) {
    if (folder.empty()) return;
    const std::string dir_name = kt_native_name(folder);
    DIR* dir = ::opendir(dir_name.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = dir_name + "/" + entry->d_name;
        const long n = log_number(kt_from_native_name(entry->d_name));
        struct stat info {};
        if (n < 0 || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        each(path, n, info);
    }
    ::closedir(dir);
}

bool is_space16(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool is_line_end(char16_t c) {
    return c == u'\r' || c == u'\n';
}

bool word_at(std::u16string_view text, std::size_t at, std::u16string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (std::towupper(text[at + k]) != std::towupper(word[k])) return false;
    }
    return true;
}

// Replaces the value that starts at `from` (up to the end of the line) by "***".
std::size_t mask_to_line_end(std::u16string& text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && !is_line_end(text[end])) ++end;
    if (end == from) return end;
    text.replace(from, end - from, u"***");
    return from + 3;
}

}  // namespace

// ---- targets ---------------------------------------------------------------------------------

bool KT_LogTargetStd::operator==(const KT_LogTarget* other) const {
    const auto* same = dynamic_cast<const KT_LogTargetStd*>(other);
    return same && same->informer_ == informer_;
}

bool KT_LogTargetStd::process(bool replay, KT_LOG_LEVEL level, const KT_String& line) {
    informer_->send(std::make_unique<KT_MsgLog>(replay, level, line).release());
    return true;
}

std::unique_ptr<KT_LogTarget> KT_LogTargetStd::clone() const {
    return std::make_unique<KT_LogTargetStd>(*this);
}

// ---- the log ---------------------------------------------------------------------------------

// Built once in static storage and never destroyed: pooled threads that are still parked when the
// process exits may log on their way out.
KT_LogMan& KT_LogMan::singleton() {
    alignas(KT_LogMan) static unsigned char storage[sizeof(KT_LogMan)];
    static KT_LogMan* const log = ::new (storage) KT_LogMan();
    return *log;
}

KT_LogMan::KT_LogMan() = default;

KT_LogMan::~KT_LogMan() {
    if (file_) std::fclose(file_);
}

bool KT_LogMan::log(KT_LOG_LEVEL level) const {
    return level >= KT_LOG_CORE && level <= KT_LOG_DEBUG && log_level() >= level;
}

void KT_LogMan::log(KT_LOG_LEVEL level, const char16_t* text) {
    log_format(level, u"%s", text);
}

const char16_t* KT_LogMan::log_level_str(KT_LOG_LEVEL level) {
    static const char16_t* const words[] = {u"CORE", u"OFF", u"ERROR", u"INFO", u"WARN", u"DEBUG"};
    if (level < KT_LOG_CORE || level > KT_LOG_DEBUG) return nullptr;
    return words[level];
}

void KT_LogMan::set_log_level(KT_LOG_LEVEL level) {
    const KT_LOG_LEVEL old = level_.exchange(level, std::memory_order_relaxed);
    if (old == KT_LOG_CORE && level == KT_LOG_OFF) return;
    log_format(KT_LOG_CORE, u"Setting log level to: %s.", log_level_str(level));
}

void KT_LogMan::set_sink(Sink sink, void* context, Sink* old_sink, void** old_context) {
    std::lock_guard guard(lock_);
    if (old_sink) *old_sink = sink_;
    if (old_context) *old_context = context_;
    sink_ = sink;
    context_ = context;
}

KT_String KT_LogMan::file_name() {
    std::lock_guard guard(lock_);
    return file_name_;
}

// Under the lock. The name is chosen once per run: one above the largest number in the folder.
bool KT_LogMan::open_file() {
    if (file_) return true;
    const KT_String folder = kt_program_path(KT_PATH_LOG, false);
    if (folder.empty()) return false;
    if (file_name_.empty()) {
        long largest = 0;
        for_each_log_file(folder, [&](const std::string&, long n, const struct stat&) {
            largest = std::max(largest, n);
        });
        file_name_ = folder + u"/" + kLogPrefix + KT_String::format_impl(u"%ld", largest + 1);
    }
    const int fd = ::open(kt_native_name(file_name_).c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    file_ = ::fdopen(fd, "a");
    if (!file_) ::close(fd);
    return file_ != nullptr;
}

void KT_LogMan::write_line(KT_LOG_LEVEL level, const KT_String& raw) {
    const char16_t* word = log_level_str(level);
    if (raw.empty() || !word) return;
    const KT_String text = mask_secrets(raw);
    // The line is built before the lock is taken; lines written at the same moment may reach the
    // file a few microseconds out of time-stamp order, never out of file order for the targets.
    const std::int64_t ms = KT_Time::clock_ms();
    const KT_String line =
        KT_String::format_impl(u"%s.%03u   [%s] \t%s%s", KT_Time(ms / 1000).as_str(u"%c"),
                               static_cast<unsigned>(ms % 1000), word, text, u"\r\n");
    // The file keeps the local line end.
    std::string bytes = kt_utf8_from_utf16(line.data(), line.length() - 2);
    bytes.push_back('\n');
    std::lock_guard guard(lock_);
    (sink_ ? sink_ : debug_sink)(context_, level, text);
    if (!open_file()) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    for (const auto& target : targets_) (void)target->process(false, level, line);
}

// Under the lock: the tail of this run's file from a line start, with CR LF line ends.
KT_String KT_LogMan::replay_text() {
    if (file_name_.empty()) return KT_String();
    std::FILE* in = std::fopen(kt_native_name(file_name_).c_str(), "rb");
    if (!in) return KT_String();
    std::string bytes;
    if (fseeko(in, 0, SEEK_END) == 0) {
        const off_t size = ftello(in);
        const bool cut = size > kReplayBytes;
        if (fseeko(in, cut ? size - kReplayBytes : 0, SEEK_SET) == 0) {
            char chunk[4096];
            std::size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, got);
            if (cut) {
                const std::size_t lf = bytes.find('\n');
                bytes.erase(0, lf == std::string::npos ? bytes.size() : lf + 1);
            }
        }
    }
    std::fclose(in);
    std::string crlf;
    crlf.reserve(bytes.size() + bytes.size() / 32);
    for (char c : bytes) {
        if (c == '\n') crlf.push_back('\r');
        crlf.push_back(c);
    }
    std::u16string units;
    if (!kt_utf8_decode(reinterpret_cast<const unsigned char*>(crlf.data()), crlf.size(), units)) {
        units.assign(crlf.begin(), crlf.end());  // not UTF-8: byte by byte
        for (char16_t& u : units) u = static_cast<char16_t>(u & 0xFF);
    }
    return KT_String(std::u16string_view(units));
}

bool KT_LogMan::add_log_target(const KT_LogTarget& target) {
    (void)rm_log_target(target);
    std::lock_guard guard(lock_);
    std::unique_ptr<KT_LogTarget> copy;
    try {
        copy = target.clone();
        if (!copy) return false;
        targets_.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const KT_String replay = replay_text();
    if (!replay.empty()) (void)targets_.back()->process(true, log_level(), replay);
    return true;
}

bool KT_LogMan::rm_log_target(const KT_LogTarget& target) {
    std::lock_guard guard(lock_);
    for (std::size_t i = targets_.size(); i > 0; --i) {
        if (*targets_[i - 1] == &target) {
            targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }
    return true;
}

void KT_LogMan::set_log_del(unsigned days) {
    const std::int64_t limit = KT_Time::clock_ms() / 1000 - static_cast<std::int64_t>(days) * 86400;
    const KT_String folder = kt_program_path(KT_PATH_LOG, false);
    std::lock_guard guard(lock_);
    const std::string own = kt_native_name(file_name_);
    for_each_log_file(folder, [&](const std::string& path, long, const struct stat& info) {
        if (path != own && info.st_mtime < limit) ::unlink(path.c_str());
    });
}

KT_String KT_LogMan::mask_secrets(const KT_String& input) {
    std::u16string text(input.view());
    bool changed = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u':' && (c | 0x20) != u'p' && (c | 0x20) != u'a') continue;
        const bool word_start = i == 0 || !std::iswalnum(text[i - 1]);
        // FTP: "PASS <password>", and "ACCT <account>", which servers use as a second password.
        if (word_start && (word_at(text, i, u"PASS ") || word_at(text, i, u"ACCT "))) {
            std::size_t from = i + 5;
            while (from < text.size() && is_space16(text[from])) ++from;
            i = mask_to_line_end(text, from);
            changed = true;
            continue;
        }
        // HTTP: "Authorization: <credentials>", "Proxy-Authorization: ...".
        if (word_start && word_at(text, i, u"Authorization:")) {
            std::size_t from = i + 14;
            while (from < text.size() && is_space16(text[from])) ++from;
            i = mask_to_line_end(text, from);
            changed = true;
            continue;
        }
        // URI: "scheme://user:password@host".
        if (word_at(text, i, u"://")) {
            const std::size_t start = i + 3;
            std::size_t end = start;
            while (end < text.size() && text[end] != u'/' && text[end] != u'@' &&
                   !is_space16(text[end]) && !is_line_end(text[end]))
                ++end;
            const std::size_t colon = text.find(u':', start);
            if (end < text.size() && text[end] == u'@' && colon < end && end > colon + 1) {
                text.replace(colon + 1, end - colon - 1, u"***");
                changed = true;
            }
            i = start;
        }
    }
    return changed ? KT_String(std::u16string_view(text)) : input;
}
