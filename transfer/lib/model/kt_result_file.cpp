/*
 * Reports the outcome of a command in a small text file that appears in one step. send() checks
 * the target, writes the result of text() to a temporary file in the same folder, flushes and
 * closes it, then renames it over the target. A failed step deletes the temporary file, except
 * when the process-wide hook stops the rename.
 */
#include "model/kt_result_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "core/kt_file.h"
#include "core/kt_stat.h"

namespace {

std::atomic<KT_ResultFile::BeforeRename> g_before_rename{nullptr};

// The target may be replaced: it does not exist, or it is a regular file (not a link to one).
bool replaceable(const std::string& path) {
    // lstat looks at a link itself, so a link to a regular file is refused. Errors other than
    // ENOENT also refuse the target.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

}  // namespace

KT_String KT_ResultFile::status_word(std::uint32_t status) {
    switch (status) {
        case 0:
            return u"Queued";
        case 1:
            return u"Running";
        case 2:
            return u"Paused";
        case 4:
            return u"Suspended";
        case 5:
            return u"Restarting";
        case 6:
            return u"Ready";
        case 8:
            return u"Cancelled";
        default:
            return u"Error";
    }
}

KT_String KT_ResultFile::text(bool ok, const KT_String& message, const KT_String& status) {
    const KT_String word = !status.empty() ? status : KT_String(ok ? u"Ready" : u"Error");
    return KT_String::format_impl(u"%s\r\n%d\r\n%s\r\n%s", u"1.0", ok ? 1 : 0, word, message);
}

bool KT_ResultFile::send(const KT_String& file, bool ok, const KT_String& message,
                         const KT_String& status) {
    if (file.empty()) return true;
    KT_Stat st(KT_STAT_INIT);
    const std::filesystem::path target(KT_File::native(file));
    // A path that ends in a slash has no file name and is refused here.
    st = target.has_filename() && replaceable(target.native());
    if (!st) return false;
    const std::filesystem::path parent = target.parent_path();
    KT_File out;
    st = out.create_temp(KT_File::from_native(parent.empty() ? "." : parent.native()),
                         KT_File::from_native(target.filename().native()));
    if (!st) return false;
    const std::string temp = KT_File::native(out.name());
    st = text(ok, message, status).write_utf8(out);
    // The order matters: fdatasync covers only what fflush has already handed to the kernel.
    if (st) st = ::fflush(out.stream()) == 0 && ::fdatasync(::fileno(out.stream())) == 0;
    if (st) st = out.close();
    const BeforeRename hook = g_before_rename.load();
    // This return skips the deletion below, so the temporary file stays on disk as after a kill.
    if (st && hook && !hook(temp)) return false;
    // The target is checked again because it may have changed while the text was being written.
    if (st) st = replaceable(target.native()) && KT_File::rename(out.name(), file);
    if (!st) KT_File::del(out.name(), false);
    return st;
}

void KT_ResultFile::set_before_rename_hook(BeforeRename hook) {
    g_before_rename.store(hook);
}
