/*
 * Checks reading, writing, listing and deleting of values in INI files, each test on a file in its
 * own temporary folder. Files are prepared either as raw text or through write_value, and results
 * are checked through the readers or against the exact bytes on disk. The byte comparisons matter
 * because an edit has to leave comments, blank lines, order and line endings as they were.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "temp_dir.h"

namespace {

namespace ini = platform::ini;
using platform_test::TempDir;

TEST(IniFile, ReadsWithPrivateProfileRules) {
    TempDir dir;
    const auto file = dir.path() / "Logvane 2006.INI";
    // Written as raw text so the parser meets what write_value would not produce here: blanks
    // around names and values, quotes, a line without an equals sign, and a section with CR LF
    // endings.
    ASSERT_TRUE(platform::write_file_atomic(file,
                                            "; counters\n"
                                            "[Serial]\n"
                                            "  Next Website = 7  \n"
                                            "Quoted=\"  spaced  \"\n"
                                            "Single='x'\n"
                                            "Half=\"open\n"
                                            "Empty=\n"
                                            "NoEquals\n"
                                            "[Other]\r\n"
                                            "Next Website=99\r\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Serial", "Next Website", "7"},
        {"serial", "NEXT WEBSITE", "7"},      // names match case-insensitively
        {"Serial", "Quoted", "  spaced  "},   // one pair of quotes is removed, blanks inside kept
        {"Serial", "Single", "x"},
        {"Serial", "Half", "\"open"},         // unmatched quote stays
        {"Serial", "Empty", ""},              // present but empty: empty, not the default
        {"Serial", "NoEquals", "dflt"},
        {"Serial", "Missing", "dflt"},
        {"Missing", "Next Website", "dflt"},
        {"Other", "Next Website", "99"},      // CR LF lines read the same
    };
    for (const Case& c : cases) {
        // "dflt" occurs nowhere in the file, so getting it back proves that the key was not found.
        EXPECT_EQ(ini::read_value(file, c.section, c.key, "dflt"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST(IniFile, MissingFileReadsDefault) {
    TempDir dir;
    EXPECT_EQ(ini::read_value(dir.path() / "none.ini", "S", "K", "d"), "d");
}

TEST(IniFile, WritesCreateFileSectionAndKeyAndKeepEverythingElse) {
    TempDir dir;
    const auto file = dir.path() / "sub" / "x.ini";
    // Neither the file nor its folder "sub" exists yet; the write makes both.
    ASSERT_TRUE(ini::write_value(file, "Serial", "Next", "1"));
    EXPECT_EQ(platform::read_file(file), "[Serial]\nNext=1\n");

    // Replaces the whole file, so the three writes below start from known text.
    ASSERT_TRUE(platform::write_file_atomic(file, "; keep me\n[A]\nx=1\n\n[B]\ny=2\n"));
    // The header stays [A] although the call says "a", while the key takes the caller's spelling:
    // x=1 becomes X=10.
    ASSERT_TRUE(ini::write_value(file, "a", "X", "10"));   // replaced in place, spelling kept
    // The new line goes above the blank line that separates [A] from [B], not below it.
    ASSERT_TRUE(ini::write_value(file, "A", "z", "3"));    // added at the end of its section
    ASSERT_TRUE(ini::write_value(file, "C", "w", "4"));    // new section at the end
    EXPECT_EQ(platform::read_file(file),
              "; keep me\n[A]\nX=10\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n");
    // Sections and keys are listed in file order, with the spelling they have in the file.
    EXPECT_EQ(ini::section_names(file), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ini::key_names(file, "a"), (std::vector<std::string>{"X", "z"}));
}

TEST(IniFile, CrLfFilesStayCrLf) {
    TempDir dir;
    const auto file = dir.path() / "w.ini";
    ASSERT_TRUE(platform::write_file_atomic(file, "[S]\r\nk=1\r\n"));
    // The rewritten line has to end in CR LF like its neighbours, not in a bare LF.
    ASSERT_TRUE(ini::write_value(file, "S", "k", "2"));
    EXPECT_EQ(platform::read_file(file), "[S]\r\nk=2\r\n");
}

TEST(IniFile, DeleteKey) {
    TempDir dir;
    const auto file = dir.path() / "d.ini";
    ASSERT_TRUE(ini::write_value(file, "S", "a", "1"));
    ASSERT_TRUE(ini::write_value(file, "S", "b", "2"));
    // Section and key are both given in the other case and still match; the neighbouring key b
    // survives.
    EXPECT_TRUE(ini::delete_key(file, "s", "A"));
    EXPECT_EQ(ini::read_value(file, "S", "a", "gone"), "gone");
    EXPECT_EQ(ini::read_value(file, "S", "b", ""), "2");
    // Deleting a key that is not there counts as success.
    EXPECT_TRUE(ini::delete_key(file, "S", "never"));
}

}  // namespace
