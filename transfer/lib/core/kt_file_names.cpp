/*
 * Converts file names between UTF-16 text and the bytes the system uses, and keeps the
 * process-wide table of program paths. The two conversions mirror each other: a byte that does not
 * decode becomes a lone low surrogate, which the way back turns into the same byte. The table is
 * reached through one accessor, and its values are read and written as copies under its lock.
 */
#include "core/kt_file_names.h"

#include <new>
#include <string>

#include "core/kt_event.h"
#include "core/kt_stat.h"
#include "platform/utf8.h"

namespace {

struct ImpPath {
    KT_PATH_TYPE type;
    KT_String value;
};

// The program-folder table and its lock, built once and never destroyed (pooled threads may read
// it while the process exits).
struct PathTable {
    KT_Lock lock;
    // kt_set_program_path() and kt_program_path() index this array by the type's number, so the
    // rows must stay in the order of the enumeration.
    ImpPath entries[KT_PATH_TYPES] = {
        {KT_PATH_PROGRAM, {}},     {KT_PATH_USER_DATA, {}},  {KT_PATH_INSTALL_DATA, {}},
        {KT_PATH_LOG, {}},         {KT_PATH_CA_FILE, {}},    {KT_PATH_KEY_FILE, {}},
        {KT_PATH_KEY_PASS, {}},    {KT_PATH_CERT_FILE, {}},  {KT_PATH_CIPHERS, {}},
        {KT_PATH_TRUST_CERTS, {}}, {KT_PATH_TRUST_KEYS, {}}, {KT_PATH_REQUESTS, {}},
        {KT_PATH_TEMP, {}},
    };
};

PathTable& path_table() {
    alignas(PathTable) static unsigned char storage[sizeof(PathTable)];
    // Placement new into static storage runs no destructor at exit, and the language makes the
    // first initialisation of a local static thread-safe.
    static PathTable* const table = ::new (storage) PathTable();
    return *table;
}

}  // namespace

std::string kt_native_name(const KT_String& name) {
    std::string out;
    const std::u16string_view v = name.view();
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char16_t u = v[i];
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 &&
            v[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00));  // a byte carried from a raw name
            continue;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Other unpaired surrogates have no UTF-8 form and become the replacement character,
            // so they do not convert back.
            cp = 0xFFFD;
        }
        platform::append_utf8(out, cp);
    }
    return out;
}

bool kt_plain_name(const KT_String& name) {
    const std::u16string_view v = name.view();
    if (v.empty() || v == u"." || v == u"..") return false;
    // The explicit length 2 keeps the NUL in the set; a plain literal would end before it.
    return v.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

KT_String kt_from_native_name(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // The loop counts on decode_utf8 to move i past a decoded character; after a failure it
        // steps over one byte itself.
        const long cp = platform::decode_utf8(bytes, i);
        if (cp < 0) {
            // Byte 0xE9 alone becomes U+DCE9.
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        } else if (cp >= 0x10000) {
            const auto v = static_cast<char32_t>(cp - 0x10000);
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return KT_String(std::u16string_view(out));
}

bool kt_set_program_path(KT_PATH_TYPE type, const KT_String& value) {
    KT_Stat st(type < KT_PATH_TYPES, KT_STAT_AT);
    if (!st) return false;
    PathTable& table = path_table();
    // The root folder keeps its one separator.
    KT_String trimmed = value.trim(2, u"\\/");
    // Trimming turns "/" into an empty text, which would read as an unset folder.
    if (trimmed.empty() && !value.empty() && value.data()[0] == u'/') trimmed = u"/";
    KT_LockGuard guard(table.lock);
    table.entries[type].value = trimmed;
    return true;
}

KT_String kt_program_path(KT_PATH_TYPE type, bool with_separator) {
    KT_String value;
    if (type < KT_PATH_TYPES) {
        PathTable& table = path_table();
        KT_LockGuard guard(table.lock);
        value = table.entries[type].value;
    }
    // An unset path stays empty instead of turning into "/", the root folder.
    if (with_separator && !value.empty() && !(value == u"/")) value += u'/';
    return value;
}
