// The transfer manager's start-up over a journal folder of damaged and hostile files. The input is
// up to eight files, each a byte that picks its kind and a u16 length (little-endian) before its
// bytes: kind 0 the bytes as they are, 1 records after a valid top-level journal, 2 records after a
// valid child journal whose parent is the first file, 3 records after a valid child journal whose
// parent is the previous file. The start-up must not crash, must not delete anything outside the
// journal folder (a file beside it, which files and records may name), and must leave its
// sub-folder alone; afterwards the queue runs a few passes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/transfer/lib/engine/trans_man_fixture.h"
#include "core/kt_file.h"
#include "journal_fuzz_env.h"
#include "requests/kt_tmp_file_man.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kMaxFiles = 8;

using journal_fuzz::read_file;
using journal_fuzz::write_file;

struct Env : journal_fuzz::Folders {
    std::vector<KT_String> names;
};

Env& env() {
    static Env e = [] {
        Env made;
        static_cast<journal_fuzz::Folders&>(made) = journal_fuzz::make_folders("startup-fuzz");
        for (unsigned i = 0; i < kMaxFiles; ++i)
            made.names.push_back(KT_TmpFileMan::singleton().str_path_log() +
                                 KT_String::format_impl(u"tvx-%016x.tmp", 0x100 + i));
        return made;
    }();
    return e;
}

// A valid journal's bytes: top-level, or a child of `parent`.
std::string journal_prefix(const KT_String& name, const KT_String* parent) {
    trans_man_test::TestLog log(name);
    log.kind_field = 1;
    if (parent) log.init_link(3, *parent);
    if (!log.create()) std::abort();
    log.close();
    return read_file(KT_File::native(name));
}

void clear_folder(const Env& e) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(e.folder, ec))
        if (!entry.is_directory(ec)) fs::remove(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Env& e = env();
    clear_folder(e);
    std::size_t at = 0;
    unsigned n = 0;
    while (n < kMaxFiles && at + 3 <= size) {
        const unsigned kind = data[at] % 4;
        std::size_t len = data[at + 1] | (std::size_t{data[at + 2]} << 8);
        at += 3;
        if (len > size - at) len = size - at;
        std::string bytes;
        if (kind == 1) bytes = journal_prefix(e.names[n], nullptr);
        if (kind == 2) bytes = journal_prefix(e.names[n], &e.names[0]);
        if (kind == 3) bytes = journal_prefix(e.names[n], &e.names[n == 0 ? 0 : n - 1]);
        bytes.append(reinterpret_cast<const char*>(data + at), len);
        at += len;
        write_file(KT_File::native(e.names[n]), bytes);
        ++n;
    }
    {
        trans_man_test::TestTransMan man;
        trans_man_test::Lookup lookup;
        std::atomic<bool> cancel{false};
        (void)man.load_req(lookup, cancel, nullptr);
        (void)man.init_req(cancel, nullptr);
        for (int i = 0; i < 3; ++i) (void)man.run_once();
        man.drain();
    }
    if (read_file(e.precious) != "user data") std::abort();
    if (!fs::is_directory(e.folder / "temp")) std::abort();
    return 0;
}
