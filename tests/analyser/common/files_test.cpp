// FileUtils and the trash of ShellApi.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analyser/common/file_utils.h"
#include "analyser/common/services.h"
#include "analyser/common/shell_api.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {
namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FileUtils, FolderPaths) {
    struct Case {
        std::string (*fn)(std::string_view);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {.fn = FileUtils::DirWithSlash, .in = "/logs", .out = "/logs/"},
        {.fn = FileUtils::DirWithSlash, .in = "/logs/", .out = "/logs/"},
        {.fn = FileUtils::DirWithSlash, .in = "", .out = ""},
        {.fn = FileUtils::DirWithoutSlash, .in = "/logs//", .out = "/logs"},
        {.fn = FileUtils::DirWithoutSlash, .in = "/", .out = "/"},
        {.fn = FileUtils::ParentFolder, .in = "/logs/2006", .out = "/logs"},
        {.fn = FileUtils::ParentFolder, .in = "/logs", .out = "/"},
        {.fn = FileUtils::ParentFolder, .in = "logs", .out = "logs"},
        {.fn = FileUtils::ParentFolder, .in = "//srv/share/a/b", .out = "//srv/share/a"},
        {.fn = FileUtils::UncParentFolder, .in = "//srv/share/a", .out = "//srv/share/"},
        {.fn = FileUtils::UncParentFolder, .in = "//srv/share", .out = "//srv/share/"},
        {.fn = FileUtils::UncParentFolder, .in = "//srv", .out = "//srv"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

TEST(FileUtils, NamesAndUrlPaths) {
    EXPECT_EQ(FileUtils::SafeFileName("a/b:c", "_"), "a_b_c");
    EXPECT_EQ(FileUtils::UrlPathWithSlash("", false), "/");
    EXPECT_EQ(FileUtils::UrlPathWithSlash("logs", false), "/logs");
    EXPECT_EQ(FileUtils::UrlPathWithSlash("logs", true), "/logs/");
    EXPECT_EQ(FileUtils::UrlPathWithSlash("/logs/", true), "/logs/");
}

TEST(FileUtils, FileUrlEncodesEveryPartButKeepsTheSlashes) {
    EXPECT_EQ(FileUtils::FileUrl("/usr/share/logvane/help/index.html"),
              "file:///usr/share/logvane/help/index.html");
    EXPECT_EQ(FileUtils::FileUrl("/home/a b/caf\u00e9/#1?.html"),
              "file:///home/a%20b/caf%C3%A9/%231%3F.html");
    EXPECT_EQ(FileUtils::FileUrl("/"), "file:///");
    EXPECT_EQ(FileUtils::FileUrl("relative/x.html"), "");
    EXPECT_EQ(FileUtils::FileUrl(""), "");
}

TEST(FileUtils, ReadTextLine) {
    common_test::TempDir dir;
    Write(dir.path() / "t.txt", std::string("abc\r\ndef\0ghi\n\xE9", 15));
    std::FILE* file = std::fopen(dir.str("t.txt").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileUtils::ReadTextLine(file), "abc");
    EXPECT_EQ(FileUtils::ReadTextLine(file), "def");
    EXPECT_EQ(FileUtils::ReadTextLine(file), "ghi");
    EXPECT_EQ(FileUtils::ReadTextLine(file), "\xC3\xA9");  // Latin-1 byte read as text
    EXPECT_EQ(FileUtils::ReadTextLine(file), "");
    std::fclose(file);
}

TEST(FileUtils, CopyFolderFilesSkipsScriptsAndThumbnailsAndTrashesOldCopies) {
    common_test::IsolatedHome home;
    const fs::path src = home.dir().path() / "src";
    const fs::path dst = home.dir().path() / "dst";
    for (const char* name : {"style.css", "menu.js", "Table.HTC", "Thumbs.db"})
        Write(src / name, name);
    Write(dst / "style.css", "old");
    ASSERT_TRUE(FileUtils::CopyFolderFiles(src.string(), dst.string(), false));
    EXPECT_EQ(platform::read_file(dst / "style.css"), "style.css");
    EXPECT_FALSE(fs::exists(dst / "menu.js"));
    EXPECT_FALSE(fs::exists(dst / "Table.HTC"));
    EXPECT_FALSE(fs::exists(dst / "Thumbs.db"));
    EXPECT_EQ(platform::read_file(home.dir().path() / "data/Trash/files/style.css"), "old");
    ASSERT_TRUE(FileUtils::CopyFolderFiles(src.string(), dst.string(), true));
    EXPECT_TRUE(fs::exists(dst / "menu.js"));
    EXPECT_FALSE(fs::exists(dst / "Thumbs.db"));
    EXPECT_FALSE(FileUtils::CopyFolderFiles((src / "missing").string(), dst.string(), true));
}

TEST(FileUtils, CreateFolderTree) {
    common_test::TempDir dir;
    EXPECT_TRUE(FileUtils::CreateFolderTree(dir.str("a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
    Write(dir.path() / "file", "x");
    EXPECT_FALSE(FileUtils::CreateFolderTree(dir.str("file/sub")));
}

TEST(FileUtils, AddMarkOfTheWebOnlyTouchesSmallFiles) {
    common_test::TempDir dir;
    Write(dir.path() / "small.htc", "<html/>");
    FileUtils::AddMarkOfTheWeb(dir.str("small.htc"), "(0023)http://www.example.com/ ");
    EXPECT_EQ(platform::read_file(dir.path() / "small.htc"),
              "<!-- saved from url=(0023)http://www.example.com/ -->\r\n<html/>");
    const std::string big(30001, 'x');
    Write(dir.path() / "big.htc", big);
    FileUtils::AddMarkOfTheWeb(dir.str("big.htc"), "(0001)x ");
    EXPECT_EQ(platform::read_file(dir.path() / "big.htc"), big);
    FileUtils::AddMarkOfTheWeb(dir.str("missing.htc"), "x");
    EXPECT_FALSE(fs::exists(dir.path() / "missing.htc"));
}

TEST(ShellApi, DeleteToRecycleBinUsesTheTrashAndKeepsNameClashes) {
    common_test::IsolatedHome home;
    const fs::path trash = home.dir().path() / "data/Trash";
    EXPECT_EQ(ShellApi::DeleteToRecycleBin(home.dir().str("none"), false), ShellApi::kDeleteDone);
    EXPECT_FALSE(fs::exists(trash));
    Write(home.dir().path() / "a/report.htm", "one");
    Write(home.dir().path() / "b/report.htm", "two");
    const std::string list = home.dir().str("a/report.htm") + '\0' + home.dir().str("b/report.htm");
    EXPECT_EQ(ShellApi::DeleteToRecycleBin(list, false), ShellApi::kDeleteDone);
    EXPECT_FALSE(fs::exists(home.dir().path() / "a/report.htm"));
    EXPECT_EQ(platform::read_file(trash / "files/report.htm"), "one");
    EXPECT_EQ(platform::read_file(trash / "files/report.htm.2"), "two");
    const auto info = platform::read_file(trash / "info/report.htm.trashinfo").value_or("");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + home.dir().str("a/report.htm")), std::string::npos);
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
}

TEST(ShellApi, ConfirmedDeletionCanBeDeclined) {
    common_test::IsolatedHome home;
    Write(home.dir().path() / "keep.txt", "x");
    std::string asked;
    Services::Replace(&Services::confirm_delete, [&](const std::string& paths) {
        asked = paths;
        return false;
    });
    EXPECT_EQ(ShellApi::DeleteToRecycleBin(home.dir().str("keep.txt"), true),
              ShellApi::kDeleteAborted);
    Services::Replace(&Services::confirm_delete, nullptr);
    EXPECT_EQ(asked, home.dir().str("keep.txt"));
    EXPECT_TRUE(fs::exists(home.dir().path() / "keep.txt"));
}

TEST(ShellApi, FolderHelpers) {
    common_test::IsolatedHome home;
    EXPECT_EQ(ShellApi::GetFolderPath(ShellApi::CSIDL_APPDATA), home.dir().str("data"));
    EXPECT_EQ(ShellApi::GetFolderPath(99), "");
    EXPECT_EQ(ShellApi::TrimAtNull(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(ShellApi::StripTrailingSlash("/a//"), "/a/");
}

}  // namespace
