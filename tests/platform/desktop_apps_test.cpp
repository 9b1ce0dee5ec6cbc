// The desktop's applications for a file through GIO: fake applications installed under the test's
// own XDG_DATA_HOME are offered for their types (the default first, a more general type's too) and
// open a file, whose path reaches them as one argument.
#include "platform/desktop_apps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fake_desktop_app.h"

namespace desktop_apps_test {

using namespace platform::desktop_apps;
namespace fs = std::filesystem;

class DesktopApps : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because GIO must not be asked about
    // applications until both fakes are on disk. The viewer is made the default although the
    // editor is installed first, so the order of installation alone cannot put it in front.
    static void SetUpTestSuite() {
        ASSERT_FALSE(fake_desktop_app::DataHome().empty());
        editor_ = fake_desktop_app::Install("lv-fake-editor", "LV Fake Editor", "text/plain;");
        viewer_ = fake_desktop_app::Install("lv-fake-viewer", "LV Fake Viewer", "text/plain;");
        fake_desktop_app::SetDefault("text/plain", viewer_.id);
    }
    static std::vector<std::string> Ids(const std::string& type) {
        std::vector<std::string> ids;
        for (const DesktopApp& app : AppsForContentType(type)) ids.push_back(app.id);
        return ids;
    }
    static bool Has(const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Static because SetUpTestSuite is static and each test runs on a fixture object of its own.
    static inline fake_desktop_app::FakeApp editor_;
    static inline fake_desktop_app::FakeApp viewer_;
};

TEST_F(DesktopApps, ApplicationsOfATypeComeDefaultFirst) {
    const std::vector<DesktopApp> apps = AppsForContentType("text/plain");
    // A lower bound, since applications installed on the machine can be offered for plain text
    // too.
    ASSERT_GE(apps.size(), 2u);
    EXPECT_EQ(apps[0].id, viewer_.id);
    EXPECT_EQ(apps[0].name, "LV Fake Viewer");
    EXPECT_TRUE(apps[0].is_default);
    EXPECT_EQ(apps[0].icon, "text-x-generic");
    // Counts the flags over the whole list: one application is marked as default, not merely the
    // first.
    std::size_t defaults = 0;
    for (const DesktopApp& app : apps) defaults += app.is_default ? 1 : 0;
    EXPECT_EQ(defaults, 1u);
    EXPECT_TRUE(Has(Ids("text/plain"), editor_.id));
    // C source is a kind of plain text: the text programs are offered for it too.
    EXPECT_TRUE(Has(Ids("text/x-csrc"), editor_.id));
    // A type nobody registered and an empty type both give an empty list.
    EXPECT_TRUE(Ids("application/x-lv-nothing-opens-this").empty());
    EXPECT_TRUE(Ids("").empty());
}

TEST_F(DesktopApps, TheContentTypeOfAFileIsReadFromItsNameAndItsBytes) {
    const fs::path dir = fs::path(fake_desktop_app::DataHome()) / "content-types";
    fs::create_directories(dir);
    std::ofstream(dir / "notes.txt") << "plain words\n";
    // The name has no extension to go by, so the PDF signature at the start of the bytes has to
    // decide.
    std::ofstream(dir / "no-extension") << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    EXPECT_EQ(ContentTypeOfFile((dir / "notes.txt").string()), "text/plain");
    EXPECT_EQ(ContentTypeOfFile((dir / "no-extension").string()), "application/pdf");
    // The .txt ending is not enough: a file that does not exist has no type.
    EXPECT_EQ(ContentTypeOfFile((dir / "missing.txt").string()), "");
}

TEST_F(DesktopApps, TheChosenApplicationGetsTheFilesPath) {
    // The folder and the file both have a blank in their names. The fake writes one argument a
    // line, so a path split at the blanks would show up as several lines in the record.
    const fs::path dir = fs::path(fake_desktop_app::DataHome()) / "open with";
    fs::create_directories(dir);
    const std::string file = (dir / "my notes.txt").string();
    std::ofstream(file) << "words\n";
    // Without this, WaitForRecord could return at once with the record of an earlier start.
    fake_desktop_app::ClearRecord(editor_);
    std::string error;
    ASSERT_TRUE(OpenWith(editor_.id, file, error)) << error;
    // The application runs in its own process, so the record is polled for; its single line is the
    // whole path.
    EXPECT_EQ(fake_desktop_app::WaitForRecord(editor_), file + "\n");

    // A failed start returns false and names the application in the error text.
    EXPECT_FALSE(OpenWith("lv-not-installed.desktop", file, error));
    EXPECT_NE(error.find("lv-not-installed.desktop"), std::string::npos) << error;
}

}  // namespace desktop_apps_test
