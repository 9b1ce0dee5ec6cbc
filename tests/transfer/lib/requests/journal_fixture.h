// A journal folder of its own for each test, and the small journal kind of journal_kind.h to drive
// the journal base with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../../platform/temp_dir.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "journal_kind.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans.h"

namespace journal_test {

// Answers questions from a script and remembers them. While the program is not interactive it
// gives the default answer, as the library's informer does; `reachable` says whether a user is
// there to ask at all.
class ScriptedInformer : public KT_Informer {
public:
    ScriptedInformer() : KT_Informer(false) {}
    KT_ANS prompt(const KT_String& text, KT_ANS def_ans, KT_ASK, void*) override {
        asked.push_back(text);
        defaults.push_back(def_ans);
        if (!KT_Informer::interactive()) return def_ans;
        if (replies.empty()) return KT_ANS_NONE;
        const KT_ANS a = replies.front();
        replies.pop_front();
        return a;
    }
    bool can_ask() const override { return reachable && KT_Informer::interactive(); }
    std::deque<KT_ANS> replies;
    std::vector<KT_String> asked;
    std::vector<KT_ANS> defaults;
    bool reachable = true;
};

// Points the journal folder at a fresh temporary folder.
class JournalFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, from(dir_.str("requests"))));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    }

    static KT_String from(const std::string& s) { return KT_File::from_native(s); }
    static std::string native(const KT_String& s) { return KT_File::native(s); }
    std::filesystem::path folder() const { return dir_.path() / "requests"; }
    // A file beside the journal folder, outside it.
    std::filesystem::path outside(const std::string& name) const { return dir_.path() / name; }
    KT_String next_name() {
        return KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String());
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    platform_test::TempDir dir_;
};

inline std::uint32_t u32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(b.at(at + i))) << (8 * i);
    return v;
}

inline KT_PathDef path_of(std::initializer_list<const char16_t*> names) {
    KT_PathDef p;
    for (const char16_t* n : names) EXPECT_TRUE(p.append(n));
    return p;
}

}  // namespace journal_test
