// What the journal fuzz targets share: a temporary folder ($TMPDIR, else /tmp) that holds the
// journal folder and, beside it, a file of user data that no journal may get deleted, whole
// files read and written as bytes, and the run of a target over journals of several kinds
// (KindsFuzz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_temp.h"
#include "core/kt_file.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_log_trans.h"

namespace journal_fuzz {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct Folders {
    std::filesystem::path top;
    std::filesystem::path folder;    // the journal folder
    std::filesystem::path precious;  // user data beside it
};

// Creates the folders under a new temporary folder named after `tag` and makes the journal
// folder the program's; aborts when it cannot.
inline Folders make_folders(const char* tag) {
    Folders made;
    made.top = fuzz_temp::folder(tag);
    made.folder = made.top / "requests";
    made.precious = made.top / "precious";
    write_file(made.precious, "user data");
    if (!KT_File::set_path(KT_PATH_REQUESTS, KT_File::from_native(made.folder.string())) ||
        !KT_TmpFileMan::singleton().init())
        std::abort();
    return made;
}

// Journals of N kinds read back from damaged or hostile files. The first byte of an input picks
// the kind and what the rest is: the whole file, or the bytes after a valid head of that kind.
// A journal that restores is handed to `use`, takes a record and must read back again with it;
// nothing outside the journal folder may be deleted. `Make` builds a journal of a kind for a file
// name (a std::unique_ptr to a KT_TransLogTrans), `Use` asks a journal of a kind what the
// worker asks.
template <unsigned N, class Make, class Use>
class KindsFuzz {
public:
    // `tag` names the temporary folder, `file` the journal file in the journal folder.
    KindsFuzz(const char* tag, const char16_t* file, Make make, Use use)
        : folders_(make_folders(tag)), make_(make), use_(use) {
        name_ = KT_TmpFileMan::singleton().str_path_log() + file;
        for (unsigned kind = 0; kind < N; ++kind) {
            auto log = make_(kind, name_);
            if (!log->create()) std::abort();
            log->close();
            head_[kind] = read_file(KT_File::native(name_));
        }
    }

    void run(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        const unsigned kind = data[0] % N;
        const bool whole = (data[0] / N) % 2 == 0;
        std::string bytes = whole ? std::string() : head_[kind];
        bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
        write_file(KT_File::native(name_), bytes);
        {
            auto log = make_(kind, name_);
            if (log->restore()) {
                use_(kind, *log);
                KT_TransLogFileGrpFop rec;
                if (!rec.path.append(KT_String(u"fuzz-probe"))) std::abort();
                rec.state = KT_FOP_DONE;
                if (log->set_status(rec, nullptr)) {
                    log->close();
                    auto again = make_(kind, name_);
                    // What restored once, with one record more, restores again.
                    if (!again->restore()) std::abort();
                    if (again->status(rec.path, nullptr, nullptr, nullptr) != KT_FOP_DONE)
                        std::abort();
                }
            }
        }
        if (read_file(folders_.precious) != "user data") std::abort();
    }

private:
    Folders folders_;
    Make make_;
    Use use_;
    KT_String name_;
    std::string head_[N];
};

}  // namespace journal_fuzz
