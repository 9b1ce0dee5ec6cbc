/*
 * Stores a registry-like tree on disk: each key is a folder under the hive's root and its values
 * are lines in one text file inside it. Public calls turn the key into a folder with split_key and
 * key_folder, then load that file through load_values. Value changes go through modify, which
 * locks the folder, loads, applies a callback and replaces the file. Plain reads take no lock. Key
 * and value names match without regard to case but keep the spelling they were first written with.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "platform/report.h"
#include "platform/text_escape.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Both file names start with '.', which encode_component escapes in key names, so no subkey folder
// can collide with them: a key ".lock" becomes "%2Elock".
constexpr std::string_view kValuesFile = ".values";
constexpr std::string_view kLockFile = ".lock";
// Starts with '#', so parse_values skips it like a comment; its text is not checked on loading.
constexpr std::string_view kHeader = "# logvane registry 1\n";

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A key name component becomes a folder name: '%', '/' and control bytes are percent-encoded,
// and so is a leading '.', so no component can climb out of the hive or hide as a dot file.
std::string encode_component(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // '%' itself has to be encoded or decoding would be ambiguous: "50%" becomes "50%25".
        // Bytes from 0x80 up pass unchanged, so UTF-8 names stay legible on disk.
        if (c == '%' || c == '/' || c < 0x20 || c == 0x7F || (i == 0 && c == '.')) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Undoes encode_component. A '%' without two hex digits after it is taken literally, so "%2Ea"
// gives ".a" while "%2" stays "%2".
std::string decode_component(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const int high = i + 2 < name.size() ? hex_digit(name[i + 1]) : -1;
        const int low = i + 2 < name.size() ? hex_digit(name[i + 2]) : -1;
        if (name[i] == '%' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Splits "A\B\C" into its components; nullopt for an empty key or an empty component.
std::optional<std::vector<std::string>> split_key(std::string_view key) {
    std::vector<std::string> parts;
    while (!key.empty()) {
        const auto cut = key.find('\\');
        const std::string_view part = key.substr(0, cut);
        if (part.empty()) return std::nullopt;
        parts.emplace_back(encode_component(part));
        if (cut == std::string_view::npos) break;
        key.remove_prefix(cut + 1);
        // Rejects a trailing backslash: without this "A\" would leave the loop and pass as "A".
        if (key.empty()) return std::nullopt;
    }
    // The empty key is refused, so the hive's root is not addressable and delete_key("") cannot
    // remove a whole hive.
    if (parts.empty()) return std::nullopt;
    return parts;
}

// The folder of an existing key, matching each component case-insensitively; when create is
// set, missing components are created with the spelling given.
std::optional<fs::path> key_folder(Hive hive, std::string_view key, bool create) {
    const auto parts = split_key(key);
    if (!parts) return std::nullopt;
    fs::path folder = Registry::root(hive);
    std::error_code ec;
    for (const std::string& part : *parts) {
        fs::path next = folder / part;
        // The exact spelling is tried first, which saves the scan and wins if two folders differ
        // only in case. The parts are already encoded, so they compare directly with folder names.
        if (!fs::is_directory(next, ec)) {
            bool found = false;
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                if (entry.is_directory(ec) && iequal(entry.path().filename().string(), part)) {
                    next = entry.path();
                    found = true;
                    break;
                }
            }
            if (!found) {
                if (!create) return std::nullopt;
                // On the first write this also creates the hive's root folder.
                fs::create_directories(next, ec);
                if (ec) return std::nullopt;
            }
        }
        folder = next;
    }
    return folder;
}

struct ValueFile {
    // Cleared at the first line that cannot be parsed; modify then refuses to write, so a file it
    // does not understand is not overwritten.
    bool readable = true;
    // Keyed by the lower-cased name; the entry keeps the name as written.
    std::map<std::string, std::pair<std::string, RegValue>> values;
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Each line is name, tab, type, tab, data, with name and data escaped. Parsing is all or nothing:
// one bad line drops the values already read. A name that occurs twice, even in different case,
// keeps its last value.
ValueFile parse_values(const fs::path& file, std::string_view bytes) {
    ValueFile result;
    std::size_t line_no = 0;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++line_no;
        if (line.empty() || line.front() == '#') continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        std::optional<std::string> name, data;
        int type = 0;
        if (tab2 != std::string_view::npos) {
            name = unescape_text(line.substr(0, tab1));
            const std::string_view type_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
            // Types other than these three make the line unreadable. serialise writes any type's
            // number, so a new RegType has to be added here too, or the next load rejects the
            // whole file.
            type = type_text == "1" ? 1 : type_text == "3" ? 3 : type_text == "4" ? 4 : 0;
            data = unescape_text(line.substr(tab2 + 1));
        }
        if (!name || !data || type == 0) {
            report_failure("Registry", "unreadable line " + std::to_string(line_no) + " in '" +
                                           file.string() + "'; the key is left as it is");
            result.readable = false;
            result.values.clear();
            return result;
        }
        // Folded before the name is moved from in the next statements.
        std::string folded = lower(*name);
        RegValue value{static_cast<RegType>(type), std::move(*data)};
        result.values[std::move(folded)] = {std::move(*name), std::move(value)};
    }
    return result;
}

ValueFile load_values(const fs::path& folder) {
    const fs::path file = folder / kValuesFile;
    const auto bytes = read_file(file);
    // No values file means an empty, readable key, as for a folder that only holds subkeys.
    if (!bytes) return {};
    return parse_values(file, *bytes);
}

// The map's order makes the output sorted by lower-cased name, so equal contents give equal files.
// Raw tabs and newlines separate fields and lines, hence the escaping of name and data.
std::string serialise(const ValueFile& values) {
    std::string out(kHeader);
    for (const auto& [unused, entry] : values.values) {
        out += escape_text(entry.first);
        out += '\t';
        out += std::to_string(static_cast<int>(entry.second.type));
        out += '\t';
        out += escape_text(entry.second.data);
        out += '\n';
    }
    return out;
}

// Holds an exclusive lock on a key's folder for one read-modify-write.
class KeyLock {
public:
    // Locks a separate file because the values file is replaced on writing, and a lock on the
    // replaced file would not stop the next writer. O_CLOEXEC keeps a started program from
    // inheriting the descriptor and with it the lock.
    explicit KeyLock(const fs::path& folder)
        : fd_(::open((folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        // Waits until the current holder is done. Each KeyLock opens the file itself, so threads
        // of one process exclude each other as well.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~KeyLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    KeyLock(const KeyLock&) = delete;
    KeyLock& operator=(const KeyLock&) = delete;
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// `change` edits the loaded values and returns whether there is something to save. It must not
// modify the same key through Registry, as it would wait for the lock held here.
template <typename Change>
bool modify(Hive hive, std::string_view key, bool create, Change change) {
    const auto folder = key_folder(hive, key, create);
    if (!folder) return !create;  // deleting from a missing key leaves nothing to do
    // Taken before loading: two writers that both loaded the old values would otherwise lose one
    // of the changes.
    KeyLock lock(*folder);
    if (!lock.held()) return false;
    ValueFile values = load_values(*folder);
    if (!values.readable) return false;
    // Nothing changed, as when deleting an absent value; that is a success without a rewrite.
    if (!change(values)) return true;
    std::string error;
    if (!write_file_atomic(*folder / kValuesFile, serialise(values), &error)) {
        report_debug("Registry: " + error);
        return false;
    }
    return true;
}

}  // namespace

RegValue RegValue::string(std::string_view text) { return {RegType::String, std::string(text)}; }

RegValue RegValue::dword(std::uint32_t number) {
    std::string bytes(4, '\0');
    // Lowest byte first whatever the machine's order: 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return {RegType::Dword, std::move(bytes)};
}

RegValue RegValue::binary(std::string_view bytes) { return {RegType::Binary, std::string(bytes)}; }

std::optional<std::uint32_t> RegValue::as_dword() const {
    if (type != RegType::Dword || data.size() != 4) return std::nullopt;
    std::uint32_t number = 0;
    // Runs from index 3 down to 0, the reverse of dword. The cast stops a byte such as 0xFF from
    // being sign-extended over the bits already collected.
    for (std::size_t i = 4; i-- > 0;) number = (number << 8) | static_cast<unsigned char>(data[i]);
    return number;
}

std::optional<std::string> RegValue::as_string() const {
    if (type != RegType::String) return std::nullopt;
    return data;
}

fs::path Registry::root(Hive hive) {
    const fs::path base = hive == Hive::CurrentUser ? user_config_dir() : machine_config_dir();
    return base / "logvane" / "registry";
}

// True for a key without values too, and for the parents that writing a deeper key created.
bool Registry::key_exists(Hive hive, std::string_view key) {
    return key_folder(hive, key, false).has_value();
}

// An unreadable values file gives nullopt, just like a missing key or value.
std::optional<RegValue> Registry::read(Hive hive, std::string_view key, std::string_view name) {
    const auto folder = key_folder(hive, key, false);
    if (!folder) return std::nullopt;
    ValueFile values = load_values(*folder);
    const auto it = values.values.find(lower(name));
    if (it == values.values.end()) return std::nullopt;
    return std::move(it->second.second);
}

bool Registry::write(Hive hive, std::string_view key, std::string_view name,
                     const RegValue& value) {
    return modify(hive, key, true, [&](ValueFile& values) {
        auto& entry = values.values[lower(name)];
        // Only a new entry takes the caller's spelling: after writing "Width", writing "WIDTH"
        // replaces the value and the name stays "Width".
        if (entry.first.empty()) entry.first = std::string(name);
        entry.second = value;
        return true;
    });
}

bool Registry::delete_value(Hive hive, std::string_view key, std::string_view name) {
    return modify(hive, key, false,
                  [&](ValueFile& values) { return values.values.erase(lower(name)) > 0; });
}

bool Registry::delete_key(Hive hive, std::string_view key) {
    const auto folder = key_folder(hive, key, false);
    if (!folder) return true;
    std::error_code ec;
    // Takes the subkeys along, since they are folders inside this one; the parent key stays.
    fs::remove_all(*folder, ec);
    return !ec;
}

std::vector<std::string> Registry::value_names(Hive hive, std::string_view key) {
    std::vector<std::string> names;
    const auto folder = key_folder(hive, key, false);
    if (!folder) return names;
    for (const auto& [unused, entry] : load_values(*folder).values) names.push_back(entry.first);
    return names;
}

std::vector<std::string> Registry::subkeys(Hive hive, std::string_view key) {
    std::vector<std::string> names;
    const auto folder = key_folder(hive, key, false);
    if (!folder) return names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*folder, ec)) {
        // The values and lock files are not directories and drop out here.
        if (entry.is_directory(ec)) names.push_back(decode_component(entry.path().filename().string()));
    }
    // Directory order is unspecified. The sort compares bytes, so "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
