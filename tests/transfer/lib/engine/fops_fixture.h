// What the tests of the delete, rename and make-directory requests share: files written and read
// as bytes, a folder tree as the set of its entries, name lists, and what a request's journal
// holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_path.h"
#include "core/kttl_list.h"
#include "engine_fixture.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_log_trans.h"

namespace fops_test {

// Makes the folder the journal folder of the program.
inline void use_journal_folder(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, KT_File::from_native(dir.string())));
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
}

inline std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below the folder (links not followed), folders with a trailing "/"; none for a
// folder that is not there.
inline std::set<std::string> entries(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const bool dir = it->is_directory() && !it->is_symlink();
        out.insert(fs::relative(it->path(), root).string() + (dir ? "/" : ""));
    }
    return out;
}

inline KTTL::KT_ListVal<KT_String> names_of(std::initializer_list<const char16_t*> names) {
    KTTL::KT_ListVal<KT_String> out;
    for (const char16_t* n : names) EXPECT_TRUE(out.append(KT_String(n)));
    return out;
}

// The state the journal records for a path (-1 without a record).
inline int state(KT_TransLogTrans& log, const std::filesystem::path& p, bool dir) {
    bool found = false;
    const std::uint8_t s =
        log.status(KT_PathDefDir(engine_fixture::path_of(p), dir), nullptr, nullptr, &found);
    return found ? s : -1;
}

// Adds the request to the queue and waits for its end.
inline KT_REQ_STAT run_on(KT_FileReqMan& queue, KT_FileReq* req) {
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    if (!queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
    obs.wait();
    return obs.status();
}

// The request that walked a folder below the request's folder: the child its record of the folder
// names; null when none.
inline KT_FileReqTransOne* child_for(KT_FileReqTransOne& req, const std::filesystem::path& dir) {
    KT_String sub;
    (void)req.journal()->status(KT_PathDefDir(engine_fixture::path_of(dir), true), &sub, nullptr,
                                nullptr);
    return req.child_of(sub);
}

// The records of that operation recorded as done in the journals of the request and of every
// request below it (each folder's request records the folder's entries).
inline unsigned done_in_family(KT_FileReqTransOne& req, std::uint8_t op) {
    unsigned done = 0;
    for (const auto& f : req.journal()->fop_states(op)) {
        done += f.state == KT_FOP_DONE ? 1 : 0;
        KT_String sub;
        if (!f.path.is_dir()) continue;
        (void)req.journal()->status(f.path, &sub, nullptr, nullptr);
        if (KT_FileReqTransOne* child = req.child_of(sub)) done += done_in_family(*child, op);
    }
    return done;
}

// Whether the journal file holds the text (texts are stored as UTF-16LE).
inline bool journal_has(KT_TransLogTrans& log, const std::u16string& text) {
    const std::string bytes = read(KT_File::native(log.file_name()));
    std::string needle;
    for (const char16_t c : text) {
        needle.push_back(static_cast<char>(c & 0xFF));
        needle.push_back(static_cast<char>(c >> 8));
    }
    return bytes.find(needle) != std::string::npos;
}

}  // namespace fops_test
