// The checks before a web site's folders are deleted.
#include "analyser/logs/folder_deletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/analyser/common/test_env.h"

namespace {

namespace fs = std::filesystem;

// These tests build small real folder trees in temporary directories and check what FolderDeletion
// says about them, since its answers depend on links, existing files and the environment. Check
// gives a verdict on one path, HoldsOnlyReports looks at what a folder contains, LiesWithin
// compares two paths, and DeletePermanently removes a tree. Only the last one deletes anything;
// the others are asked again as a test changes the tree. Touch makes a file together with its
// missing parent folders.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(FolderDeletion, RefusesWhatWouldTakeMoreThanTheSite) {
    common_test::IsolatedHome home;
    const fs::path root = home.dir().path();
    const fs::path user_home = root / "home" / "bob";
    fs::create_directories(user_home);
    // The home folder is taken from HOME, so the test makes bob's folder the one to be protected.
    common_test::ScopedEnv home_env("HOME", user_home.string());
    const fs::path program = root / "program" / "data";
    fs::create_directories(program);
    const fs::path site = root / "sites" / "Website1";
    fs::create_directories(site);
    fs::create_symlink(site, root / "link");
    Touch(root / "file.txt");
    // Only program/data is listed, yet its parent "program" must be refused as well, because
    // deleting the parent would take the data with it.
    const std::vector<std::string> protected_folders{program.string()};
    struct Case {
        std::string path;
        bool refused;
        std::string resolved;
    };
    // The resolved path is given for refused paths too. A closing slash and "." are dropped, a
    // link is replaced by its target but still refused, and a relative path comes back as it was.
    // A missing folder is not refused.
    for (const Case& c : {
             Case{site.string(), false, site.string()},
             Case{site.string() + "/", false, site.string()},
             Case{(root / "sites" / "." / "Website1").string(), false, site.string()},
             Case{"/", true, "/"},
             Case{user_home.string(), true, user_home.string()},
             Case{(root / "program").string(), true, (root / "program").string()},
             Case{program.string(), true, program.string()},
             Case{(root / "link").string(), true, site.string()},
             Case{(root / "file.txt").string(), true, (root / "file.txt").string()},
             Case{"relative/folder", true, "relative/folder"},
             Case{(root / "gone").string(), false, (root / "gone").string()},
             Case{"/proc", true, "/proc"},
         }) {
        const FolderDeletion::Verdict verdict = FolderDeletion::Check(c.path, protected_folders);
        EXPECT_EQ(verdict.refusal.has_value(), c.refused) << c.path;
        EXPECT_EQ(verdict.resolved, c.resolved) << c.path;
    }
    // The program's own folders are among those protected.
    const auto folders = FolderDeletion::ProtectedFolders({});
    // Asks about the parent of the data folder, not the folder itself. XDG_DATA_HOME must be set
    // here, as a path cannot be made from a null pointer.
    EXPECT_TRUE(FolderDeletion::Check(fs::path(std::getenv("XDG_DATA_HOME")).parent_path().string(),
                                      folders)
                    .refusal.has_value());
}

TEST(FolderDeletion, AReportsFolderMayGoOnlyWhenItHoldsOnlyTheSitesReports) {
    common_test::TempDir dir;
    const fs::path reports = dir.path() / "reports";
    // Run folders are named by a number, which may be negative; only these two belong to the site.
    const auto site_runs = [](std::string_view name) { return name == "1234" || name == "-56"; };
    // Reads the folder anew at each call, so every step below sees the tree as it is then.
    const auto holds_only = [&] {
        return FolderDeletion::HoldsOnlyReports(reports.string(), site_runs);
    };
    EXPECT_TRUE(holds_only()) << "missing";
    fs::create_directories(reports);
    EXPECT_TRUE(holds_only()) << "empty";
    Touch(reports / "1234" / "index.htm");
    Touch(reports / "-56" / "index.htm");
    Touch(reports / "Reports.htm");
    Touch(reports / "CommonFiles" / "style.css");
    EXPECT_TRUE(holds_only());
    // Without a rule for runs no run folder is accepted, so 1234 and -56 now stand in the way.
    EXPECT_FALSE(FolderDeletion::HoldsOnlyReports(reports.string(), {})) << "runs of no site";
    Touch(reports / "reports.htm");  // another file: letter case counts
    EXPECT_FALSE(holds_only());
    // Each intruder is removed before the next is added, so that every refusal has one cause only.
    fs::remove(reports / "reports.htm");
    Touch(reports / "12a" / "x");
    EXPECT_FALSE(holds_only());
    fs::remove_all(reports / "12a");
    // The name is a valid number, so only the site's own rule can turn it down.
    Touch(reports / "777" / "index.htm");  // another site's run
    EXPECT_FALSE(holds_only());
}

TEST(FolderDeletion, LiesWithinComparesResolvedWholeElements) {
    common_test::TempDir dir;
    // Website10 below begins with the same text as Website1 but is another folder; a plain prefix
    // comparison would take it as lying within.
    const fs::path downloads = dir.path() / "Downloaded Logs" / "Website1";
    fs::create_directories(downloads / "LogSet1");
    fs::create_directory_symlink(dir.path(), dir.path() / "link");
    struct Case {
        fs::path path;
        bool within;
    } const cases[] = {
        {.path = downloads, .within = true},
        {.path = downloads / "LogSet1", .within = true},
        {.path = downloads / "LogSet1" / "..", .within = true},
        {.path = dir.path() / "link" / "Downloaded Logs" / "Website1" / "LogSet1", .within = true},
        {.path = dir.path() / "Downloaded Logs" / "Website10", .within = false},
        {.path = downloads / "..", .within = false},
        {.path = dir.path(), .within = false},
    };
    // The closing slash on the outer folder must make no difference. The folder counts as lying
    // within itself, also when reached through "LogSet1/..".
    for (const Case& c : cases)
        EXPECT_EQ(FolderDeletion::LiesWithin(c.path.string(), downloads.string() + "/"), c.within)
            << c.path;
    // An empty outer folder contains nothing; otherwise every path would pass.
    EXPECT_FALSE(FolderDeletion::LiesWithin(downloads.string(), ""));
}

TEST(FolderDeletion, PermanentDeletionRemovesLinksNotWhatTheyPointAt) {
    common_test::TempDir dir;
    const fs::path outside = dir.path() / "outside";
    Touch(outside / "keep.txt");
    const fs::path folder = dir.path() / "folder";
    Touch(folder / "sub" / "a.log");
    // The link sits one level down, so the deletion meets it while walking the tree, where
    // following it would empty the outside folder.
    fs::create_directory_symlink(outside, folder / "sub" / "link");
    EXPECT_TRUE(FolderDeletion::DeletePermanently(folder.string()));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

}  // namespace
