// The web-site deletion windows: the rows and their defaults, Yes to All into the trash with one
// question, the folders the program did not make for the site (the documents folder as reports
// folder, foreign files, the user's own logs, the home folder) shown and never deleted, and Cancel
// leaving the client's data source alone.
#include "analyser/ui/logs/form_delete_options.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/ui/logs/form_confirm_deletion.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "platform/app_dirs.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"

namespace {

namespace fs = std::filesystem;
using logs_ui_test::ClickLater;
using logs_ui_test::WhenShown;

// Writes one byte, "x", so the folder around the file is not empty. A file that is already there
// is replaced.
void Touch(const fs::path& file) {
    // An ofstream creates the file but not its folders, and it would fail without a word if they
    // were missing.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// What a test needs to find the site again on disk: id is also the name of its folder below the
// web sites folder, and it is what FormDeleteOptions::Init() is given.
struct StoredSite {
    std::string id;
    std::string logs;  // the folder of its download log set
};

// A stored site "Shop" with one download log set: in logs_folder, or where the program downloads
// the site's logs when "".
StoredSite MakeSite(const std::string& reports, std::string logs_folder = {}) {
    ClsWebsite site(Globals::Settings());
    site.Title = "Shop";
    site.ReportsFolder = reports;
    EXPECT_TRUE(site.Realize());
    // The default path contains the site's id, so it is put together only after Realize(). The
    // last part, LogSet1, is the name the log folder later has in the trash.
    if (logs_folder.empty())
        logs_folder =
            Globals::Settings()->Path_DownloadedLogsFolderWithSlash() + site.Id() + "/LogSet1";
    ClsLogSets sets;
    ClsLogSet& set = sets.AddFolder(logs_folder);
    // Set for whatever folder was passed in, the user's own logs included. The log folder cases
    // below therefore differ by path alone, and a form that went by this mark would tick folders
    // it must leave alone.
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    // The form gets nothing but the id, so the log set has to be on disk in the site's settings
    // folder before Init() runs.
    EXPECT_TRUE(sets.SaveTo(site.Path_SettingsFolder() + "/LogSets.xml"));
    return {.id = site.Id(), .logs = logs_folder};
}

// A report set of the site made in reports as the program makes one (its folder named tick),
// recorded in the site's ReportSets.xml; the run folder.
fs::path AddRun(const std::string& id, const std::string& reports, std::int32_t tick) {
    // The same folder that holds the site's settings, so this fails if MakeSite() has not stored
    // the site first.
    const std::string file =
        Globals::Settings()->Path_WebsitesFolderWithSlash() + id + "/ReportSets.xml";
    ClsRunLibrary library;
    (void)library.LoadFrom(file);  // none before the first run
    auto run = std::make_shared<ClsRunSettings>();
    // A fixed tick count makes the folder name predictable: with tick 1234 and reports
    // "/t/reports", Commit() creates "/t/reports/1234", the path returned below.
    const RunFolderPlace place{.reports_folder = reports,
                               .common_files_folder = {},
                               .name_taken = {},
                               .tick_count = [tick] { return tick; }};
    EXPECT_TRUE(run->Commit(place));
    library.AddSorted(run);
    // The library was loaded before the run was added, so saving it keeps the runs recorded by
    // earlier calls.
    EXPECT_TRUE(library.SaveTo(file));
    return fs::path(reports) / std::to_string(tick);
}

// Column 0 and its tick for the rows in the order shown, so one comparison covers names, order and
// defaults. Column 1 is left out, as it holds paths that change with the test's folder.
std::vector<std::pair<QString, Qt::CheckState>> Rows(const FormDeleteOptions& form) {
    std::vector<std::pair<QString, Qt::CheckState>> rows;
    for (int i = 0; i < form.ListMain()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = form.ListMain()->topLevelItem(i);
        rows.emplace_back(row->text(0), row->checkState(0));
    }
    return rows;
}

// Tells whether a user could change the tick. That is separate from checkState(): setCheckState()
// works from code even on a row without this flag, which the documents folder test makes use of.
bool Tickable(const QTreeWidgetItem* row) {
    return (row->flags() & Qt::ItemIsUserCheckable) != 0;
}

// Needs XDG_DATA_HOME to be set, as a path cannot be built from a null pointer. A trash that was
// never created counts as empty. If reading the folder fails, is_empty() returns false and the
// answer is true, so an error makes the tests that expect an empty trash fail instead of pass.
bool TrashHoldsAnything() {
    const fs::path files = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    std::error_code error;
    return fs::exists(files) && !fs::is_empty(files, error);
}

TEST(FormDeleteOptions, RowsDefaultsAndYesToAllIntoTheTrash) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    const fs::path work = state.dir().path() / "work";
    const std::string reports = (work / "reports").string();
    const StoredSite site = MakeSite(reports);
    // Besides the run folder 1234, the reports folder gets Reports.htm and CommonFiles. They
    // belong to what the program writes there, so the row must still come up ticked.
    Touch(AddRun(site.id, reports, 1234) / "Html" / "SummaryData.htm");
    Touch(fs::path(reports) / "Reports.htm");
    Touch(fs::path(reports) / "CommonFiles" / "style.css");
    Touch(fs::path(site.logs) / "access.log");

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(site.id));
    EXPECT_EQ(form.LabWebsiteName()->text(), QStringLiteral("Shop"));
    using R = std::pair<QString, Qt::CheckState>;
    // Two rows share the name "Logs folder", so from here on rows are addressed by index: 0 is the
    // main folder, 1 the reports, 2 the log set made above.
    EXPECT_EQ(Rows(form), (std::vector<R>{{"Main folder", Qt::Checked},
                                          {"Reports folder", Qt::Checked},
                                          {"Logs folder", Qt::Unchecked},
                                          {"Logs folder", Qt::Unchecked}}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Tickable(form.ListMain()->topLevelItem(i))) << i;
    EXPECT_FALSE(form.CheckTarvex()->isEnabled()) << "no client installed";
    // Log rows start unticked. Without this tick site.logs would stay in place and the loop at the
    // end would fail on it.
    form.ListMain()->topLevelItem(2)->setCheckState(0, Qt::Checked);

    int questions = 0;
    // Installed before DoDelete(), because the question is both shown and answered inside that
    // call.
    auto answer = WhenShown<FormConfirmDeletion>([&](FormConfirmDeletion& confirm) {
        ++questions;
        EXPECT_TRUE(confirm.ButYesToAll()->isVisible());
        EXPECT_TRUE(confirm.UseRecycleBin());
        ClickLater(confirm.ButYesToAll());
    });
    form.DoDelete();
    // Three folders are ticked (rows 0, 1 and 2), yet Yes to All on the first question settles the
    // other two.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(form.Result(), 1);
    EXPECT_TRUE(boxes.shown.empty());
    const fs::path files = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    // Each folder must be missing from its old place and present in the trash under its last path
    // part, so the reports are looked for as files/reports and the logs as files/LogSet1. Checking
    // only the first half would also pass for a deletion past the trash.
    for (const std::string& gone :
         {Globals::Settings()->Path_WebsitesFolderWithSlash() + site.id, reports, site.logs}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
        EXPECT_TRUE(fs::exists(files / fs::path(gone).filename())) << gone;
    }
}

// The reports folder goes with the site only when it holds nothing but this site's run folders
// and the files the program writes beside them.
TEST(FormDeleteOptions, TheReportsFolderIsTickableOnlyWhenItHoldsOnlyThisSitesReports) {
    // add changes a reports folder that already holds run 1234 and Reports.htm. tickable is the
    // expected answer for the tick, the row's flag and the explanation alike. The first case adds
    // nothing and shows that the starting point itself can be deleted.
    struct Case {
        const char* what;
        std::function<void(const fs::path& reports)> add;
        bool tickable;
    };
    const Case cases[] = {
        {.what = "only its runs", .add = [](const fs::path&) {}, .tickable = true},
        {.what = "a run folder the site does not record",
         .add = [](const fs::path& reports) { Touch(reports / "5678" / "index.htm"); },
         .tickable = false},
        {.what = "a file of the user",
         .add = [](const fs::path& reports) { Touch(reports / "thesis.odt"); },
         .tickable = false},
        {.what = "another site's reports",
         .add = [](const fs::path& reports) { Touch(reports / "Blog" / "55" / "index.htm"); },
         .tickable = false},
        {.what = "a link named as its run",
         .add =
             [](const fs::path& reports) {
                 // The target and the moved run lie beside the reports folder, not in it, so the
                 // link is the only thing there that can make the row untickable.
                 fs::create_directories(reports.parent_path() / "elsewhere");
                 // The real run folder has to go first, since a link cannot be created under a
                 // name that is in use.
                 fs::rename(reports / "1234", reports.parent_path() / "moved");
                 fs::create_directory_symlink(reports.parent_path() / "elsewhere",
                                              reports / "1234");
             },
         .tickable = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new program state for each case, so that neither files nor a stored site carry over
        // from the one before.
        logs_ui_test::ProgramState state;
        const fs::path reports = state.dir().path() / "reports";
        const StoredSite site = MakeSite(reports.string());
        (void)AddRun(site.id, reports.string(), 1234);
        Touch(reports / "Reports.htm");
        // After AddRun(), because the link case renames the folder 1234, and before Init(), which
        // judges what the folder holds.
        c.add(reports);

        FormDeleteOptions form;
        ASSERT_TRUE(form.Init(site.id));
        const QTreeWidgetItem* row = form.ListMain()->topLevelItem(1);
        EXPECT_EQ(row->checkState(0), c.tickable ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(Tickable(row), c.tickable);
        // Column 1 carries the reason for a refusal, and a row that can be ticked must not show
        // it.
        EXPECT_EQ(row->text(1).contains(QStringLiteral("more than this web site's reports")),
                  !c.tickable)
            << row->text(1).toStdString();
    }
}

// Deleting a site whose reports folder is the documents folder (as the name ".." once gave)
// deletes nothing there, even with the row ticked by force and the trash not used.
TEST(FormDeleteOptions, TheDocumentsFolderAsReportsFolderIsNeverDeleted) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    const fs::path home = state.dir().path() / "home";
    // HOME points into the test's folder before the site is stored and the form is filled, so
    // "Documents" is the documents folder of this pretend home.
    common_test::ScopedEnv home_env("HOME", home.string());
    const fs::path documents = home / "Documents";
    Touch(documents / "thesis.odt");
    Touch(documents / "Logvane 2006 Reports" / "Blog" / "55" / "index.htm");
    const StoredSite site = MakeSite(documents.string());
    (void)AddRun(site.id, documents.string(), 1234);

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(site.id));
    QTreeWidgetItem* reports_row = form.ListMain()->topLevelItem(1);
    EXPECT_EQ(reports_row->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(Tickable(reports_row));
    // Column 1 begins with the folder's path, and the reason follows it.
    EXPECT_TRUE(reports_row->text(1).startsWith(QString::fromStdString(documents.string())));
    EXPECT_TRUE(reports_row->text(1).contains(QStringLiteral("never deleted")));

    // Leaves the reports row as the only ticked one. With the main folder still ticked there would
    // be a question about it, and the count of 0 below would not hold.
    form.ListMain()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // Forces a tick the user could not make, so the refusal has to come from DoDelete() itself and
    // not from the row's missing flag.
    reports_row->setCheckState(0, Qt::Checked);
    int questions = 0;
    // Should a question appear after all, it gets the most destructive answer, Yes without the
    // trash, so a missing check would show as lost files.
    auto answer = WhenShown<FormConfirmDeletion>([&](FormConfirmDeletion& confirm) {
        ++questions;
        confirm.CheckRecycleBin()->setChecked(false);
        ClickLater(confirm.ButYes());
    });
    form.DoDelete();
    EXPECT_EQ(questions, 0) << "nothing to ask about";
    ASSERT_EQ(boxes.shown.size(), 1U);
    // The box names the path on one line and the reason on the next.
    EXPECT_EQ(boxes.shown[0].prompt, "These folders were not deleted:\n\n" + documents.string() +
                                         "\nIt holds more than this web site's reports.");
    EXPECT_TRUE(fs::exists(documents / "thesis.odt"));
    EXPECT_TRUE(fs::exists(documents / "Logvane 2006 Reports" / "Blog" / "55" / "index.htm"));
    // Even the site's own run stays: a refused folder is kept whole, not cleared of the parts that
    // belong to the site.
    EXPECT_TRUE(fs::exists(documents / "1234"));
    EXPECT_FALSE(TrashHoldsAnything());
}

// A folder is judged again when Delete is clicked: a file put there after the list was made
// keeps it.
TEST(FormDeleteOptions, AReportsFolderThatGainedAFileMeanwhileIsKept) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    const fs::path reports = state.dir().path() / "reports";
    const StoredSite site = MakeSite(reports.string());
    (void)AddRun(site.id, reports.string(), 1234);

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(site.id));
    // Proves that the folder passed when the list was made. Otherwise the test could succeed
    // through a refusal in Init() and say nothing about the second look.
    ASSERT_EQ(form.ListMain()->topLevelItem(1)->checkState(0), Qt::Checked);
    form.ListMain()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // Has to come after Init(): the row is already ticked and stays so, and only a fresh look in
    // DoDelete() can notice the file.
    Touch(reports / "notes.txt");
    auto answer = WhenShown<FormConfirmDeletion>(
        [](FormConfirmDeletion& confirm) { ClickLater(confirm.ButYes()); });
    form.DoDelete();
    ASSERT_EQ(boxes.shown.size(), 1U);
    // The line breaks on both sides pin the path as the first folder listed, while the wording of
    // the reason is left open.
    EXPECT_NE(boxes.shown[0].prompt.find("\n\n" + reports.string() + "\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(reports / "notes.txt"));
    EXPECT_TRUE(fs::exists(reports / "1234"));
    EXPECT_FALSE(TrashHoldsAnything());
}

// Only the folders the program downloads this site's logs into can be ticked; the user's own
// log folders, the home folder and another site's downloads cannot.
TEST(FormDeleteOptions, LogFoldersTheProgramDidNotMakeForTheSiteAreNeverTicked) {
    // logs is a function because the paths depend on a folder and settings that exist only once
    // the case's program state is set up.
    struct Case {
        const char* what;
        // The logs folder from the test's folder; "" for the site's download folder.
        std::function<std::string(const fs::path& dir)> logs;
        const char* says;  // "" when tickable
    };
    const Case cases[] = {
        {.what = "the site's downloads", .logs = [](const fs::path&) { return ""; }, .says = ""},
        {.what = "the user's own logs",
         .logs = [](const fs::path& dir) { return (dir / "mylogs").string(); },
         .says = "did not make this folder"},
        {.what = "another site's downloads",
         .logs =
             [](const fs::path&) {
                 // Lies below the program's own downloads folder but under another site's id, so
                 // being somewhere in the downloads is not enough to make a folder tickable.
                 return Globals::Settings()->Path_DownloadedLogsFolderWithSlash() +
                        "Website9/LogSet1";
             },
         .says = "did not make this folder"},
        {.what = "the home folder",
         .logs = [](const fs::path& dir) { return (dir / "home").string(); },
         .says = "home folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs_ui_test::ProgramState state;
        const fs::path home = state.dir().path() / "home";
        fs::create_directories(home);
        // Set before the form judges the folders. In the last case the log folder is this very
        // path.
        common_test::ScopedEnv home_env("HOME", home.string());
        const StoredSite site = MakeSite(state.dir().str("reports"), c.logs(state.dir().path()));
        Touch(fs::path(site.logs) / "access.log");

        FormDeleteOptions form;
        ASSERT_TRUE(form.Init(site.id));
        const QTreeWidgetItem* row = form.ListMain()->topLevelItem(2);
        // Holds for the tickable case too: log folders are offered but not ticked beforehand, so
        // only the flag tells the cases apart.
        EXPECT_EQ(row->checkState(0), Qt::Unchecked);
        EXPECT_EQ(Tickable(row), *c.says == '\0');
        if (*c.says != '\0') {
            EXPECT_TRUE(row->text(1).contains(QString::fromLatin1(c.says)))
                << row->text(1).toStdString();
        }
    }
}

TEST(FormDeleteOptions, CancelDeletesNothingFurtherAndLeavesTheDataSource) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    const fs::path work = state.dir().path() / "work";
    const std::string reports = (work / "reports").string();
    // No run is added in this test, so the folder is made by hand. It has to exist for the check
    // after Cancel to mean anything.
    fs::create_directories(reports);
    logs_ui_test::InstallFakeClient((work / "tarvex").string());
    // Names the file whose absence at the end shows that the client was not called. The variable
    // has to be set before anything could start the client.
    common_test::ScopedEnv argv("FAKE_TARVEX_ARGV", (work / "argv.txt").string());
    const StoredSite site = MakeSite(reports);
    fs::create_directories(site.logs);

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(site.id));
    // With a client installed the box starts ticked, so Cancel is what keeps the data source, not
    // an option that was off.
    EXPECT_TRUE(form.CheckTarvex()->isChecked());
    auto answer = WhenShown<FormConfirmDeletion>(
        [](FormConfirmDeletion& confirm) { ClickLater(confirm.ButCancel()); });
    form.DoDelete();
    // The same result as after a completed deletion, so Result() does not tell a caller whether
    // anything was deleted.
    EXPECT_EQ(form.Result(), 1);
    EXPECT_TRUE(fs::exists(Globals::Settings()->Path_WebsitesFolderWithSlash() + site.id));
    EXPECT_TRUE(fs::exists(reports));
    EXPECT_FALSE(fs::exists(work / "argv.txt")) << "Cancel unregisters nothing";
}

TEST(FormDeleteOptions, TheOpenSiteIsNotDeleted) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    auto site = std::make_unique<ClsWebsite>(Globals::Settings());
    ASSERT_TRUE(site->Realize());
    // Copied before the move below, which leaves site null.
    const std::string id = site->Id();
    Globals::SetCurrentWebsite(std::move(site));
    // The refusal returns 2 and shows one message. No answer to a confirmation is prepared here,
    // as none should be asked for.
    EXPECT_EQ(FormDeleteOptions::DeleteWebsite(nullptr, id), 2);
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].prompt, "You cannot delete the currently open web site.");
}

TEST(FormConfirmDeletion, ASingleQuestionReadsYesNoCancel) {
    logs_ui_test::ProgramState state;
    FormConfirmDeletion confirm;
    // false stands for a single folder, so the two buttons that answer for all the rest have no
    // use and stay hidden.
    confirm.InitAll(false);
    confirm.Init(state.dir().str(), "Dir");
    // isVisible() is false for any widget in a window that is not shown, so without this the two
    // checks on the buttons would prove nothing.
    confirm.show();
    EXPECT_FALSE(confirm.ButYesToAll()->isVisible());
    EXPECT_FALSE(confirm.ButNoToAll()->isVisible());
    EXPECT_TRUE(confirm.ShowsTrashPicture());
    // The picture follows the box at once, without another Init().
    confirm.CheckRecycleBin()->setChecked(false);
    EXPECT_FALSE(confirm.ShowsTrashPicture());
    EXPECT_TRUE(confirm.LabMain()->text().startsWith(QStringLiteral("Are you sure")));
    confirm.hide();
}

}  // namespace
