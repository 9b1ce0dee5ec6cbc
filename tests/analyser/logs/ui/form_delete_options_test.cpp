// The web-site deletion windows: the rows and their defaults, Yes to All into the trash with one
// question, the home folder refused, and Cancel leaving the client's data source alone.
#include "analyser/logs/ui/form_delete_options.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/ui/form_confirm_deletion.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "platform/app_dirs.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"

namespace {

namespace fs = std::filesystem;
using logs_ui_test::ClickLater;
using logs_ui_test::WhenShown;

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A stored site whose reports folder holds a run, with one download log set in logs_folder.
std::string MakeSite(const std::string& reports, const std::string& logs_folder) {
    ClsWebsite site(Globals::Settings());
    site.Title = "Shop";
    site.ReportsFolder = reports;
    EXPECT_TRUE(site.Realize());
    ClsLogSets sets;
    ClsLogSet& set = sets.AddFolder(logs_folder);
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    EXPECT_TRUE(sets.SaveTo(site.Path_SettingsFolder() + "/LogSets.xml"));
    return site.Id();
}

std::vector<std::pair<QString, Qt::CheckState>> Rows(const FormDeleteOptions& form) {
    std::vector<std::pair<QString, Qt::CheckState>> rows;
    for (int i = 0; i < form.ListMain()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = form.ListMain()->topLevelItem(i);
        rows.emplace_back(row->text(0), row->checkState(0));
    }
    return rows;
}

TEST(FormDeleteOptions, RowsDefaultsAndYesToAllIntoTheTrash) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    const fs::path work = state.dir().path() / "work";
    const std::string reports = (work / "reports").string();
    const std::string logs = (work / "downloads" / "LogSet1").string();
    Touch(fs::path(reports) / "1234" / "index.htm");
    Touch(fs::path(reports) / "Reports.htm");
    Touch(fs::path(logs) / "access.log");
    const std::string id = MakeSite(reports, logs);

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(id));
    EXPECT_EQ(form.LabWebsiteName()->text(), QStringLiteral("Shop"));
    using R = std::pair<QString, Qt::CheckState>;
    EXPECT_EQ(Rows(form), (std::vector<R>{{"Main folder", Qt::Checked},
                                          {"Reports folder", Qt::Checked},
                                          {"Logs folder", Qt::Unchecked},
                                          {"Logs folder", Qt::Unchecked}}));
    EXPECT_FALSE(form.CheckTarvex()->isEnabled()) << "no client installed";
    form.ListMain()->topLevelItem(2)->setCheckState(0, Qt::Checked);

    int questions = 0;
    auto answer = WhenShown<FormConfirmDeletion>([&](FormConfirmDeletion& confirm) {
        ++questions;
        EXPECT_TRUE(confirm.ButYesToAll()->isVisible());
        EXPECT_TRUE(confirm.UseRecycleBin());
        ClickLater(confirm.ButYesToAll());
    });
    form.DoDelete();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(form.Result(), 1);
    const fs::path files = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    for (const std::string& gone :
         {Globals::Settings()->Path_WebsitesFolderWithSlash() + id, reports, logs}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
        EXPECT_TRUE(fs::exists(files / fs::path(gone).filename())) << gone;
    }
}

TEST(FormDeleteOptions, TheHomeFolderAndForeignReportsAreNeverTicked) {
    logs_ui_test::ProgramState state;
    const fs::path home = state.dir().path() / "home";
    fs::create_directories(home);
    common_test::ScopedEnv home_env("HOME", home.string());
    const std::string reports = (state.dir().path() / "documents").string();
    Touch(fs::path(reports) / "thesis.odt");
    const std::string id = MakeSite(reports, home.string());

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(id));
    const QTreeWidgetItem* reports_row = form.ListMain()->topLevelItem(1);
    EXPECT_EQ(reports_row->checkState(0), Qt::Unchecked) << "holds more than reports";
    const QTreeWidgetItem* home_row = form.ListMain()->topLevelItem(2);
    EXPECT_EQ(home_row->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(home_row->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(home_row->text(1).contains(QStringLiteral("home folder")));
    // The downloads' parent (the home's parent) holds the program's settings: refused too.
    const QTreeWidgetItem* parent_row = form.ListMain()->topLevelItem(3);
    EXPECT_FALSE(parent_row->flags() & Qt::ItemIsUserCheckable);
}

TEST(FormDeleteOptions, CancelDeletesNothingFurtherAndLeavesTheDataSource) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    const fs::path work = state.dir().path() / "work";
    const std::string reports = (work / "reports").string();
    const std::string logs = (work / "downloads" / "LogSet1").string();
    fs::create_directories(reports);
    fs::create_directories(logs);
    logs_ui_test::InstallFakeClient((work / "tarvex").string());
    common_test::ScopedEnv argv("FAKE_TARVEX_ARGV", (work / "argv.txt").string());
    const std::string id = MakeSite(reports, logs);

    FormDeleteOptions form;
    ASSERT_TRUE(form.Init(id));
    EXPECT_TRUE(form.CheckTarvex()->isChecked());
    auto answer = WhenShown<FormConfirmDeletion>(
        [](FormConfirmDeletion& confirm) { ClickLater(confirm.ButCancel()); });
    form.DoDelete();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_TRUE(fs::exists(Globals::Settings()->Path_WebsitesFolderWithSlash() + id));
    EXPECT_TRUE(fs::exists(reports));
    EXPECT_FALSE(fs::exists(work / "argv.txt")) << "Cancel unregisters nothing";
}

TEST(FormDeleteOptions, TheOpenSiteIsNotDeleted) {
    logs_ui_test::ProgramState state;
    logs_ui_test::Boxes boxes;
    auto site = std::make_unique<ClsWebsite>(Globals::Settings());
    ASSERT_TRUE(site->Realize());
    const std::string id = site->Id();
    Globals::SetCurrentWebsite(std::move(site));
    EXPECT_EQ(FormDeleteOptions::DeleteWebsite(nullptr, id), 2);
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].prompt, "You cannot delete the currently open web site.");
}

TEST(FormConfirmDeletion, ASingleQuestionReadsYesNoCancel) {
    logs_ui_test::ProgramState state;
    FormConfirmDeletion confirm;
    confirm.InitAll(false);
    confirm.Init(state.dir().str(), "Dir");
    confirm.show();
    EXPECT_FALSE(confirm.ButYesToAll()->isVisible());
    EXPECT_FALSE(confirm.ButNoToAll()->isVisible());
    EXPECT_TRUE(confirm.ShowsTrashPicture());
    confirm.CheckRecycleBin()->setChecked(false);
    EXPECT_FALSE(confirm.ShowsTrashPicture());
    EXPECT_TRUE(confirm.LabMain()->text().startsWith(QStringLiteral("Are you sure")));
    confirm.hide();
}

}  // namespace
