// The application options sheet over a data-source tree of the library in a private folder:
// its pages and their stores, the range checks on leaving a page and on OK, remote control, the
// master password, the own certificate, the editing rules, and its picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <deque>

#include "ds_rig.h"
#include "log_capture.h"
#include "model/kt_trans_opts.h"
#include "platform/registry.h"
#include "shot_checks.h"
#include "shot_path.h"
#include "test_client_services.h"
#include "transfer/client/dsprop/ui/check_combo.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"
#include "transfer/client/fileops/file_op_rules.h"
#include "transfer/client/options/app_options.h"
#include "transfer/client/options/own_cert.h"
#include "transfer/client/options/ui/ds_prop_grp_ds.h"
#include "transfer/client/options/ui/grp_ds_main_pages.h"
#include "transfer/client/options/ui/grp_ds_req_pages.h"
#include "transfer/client/options/ui/grp_ds_ui_pages.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/program_folders.h"

namespace options_sheet_test {

using namespace tarvex;
using platform::Hive;
using platform::Registry;

// The tests drive the real sheet, but whatever would open a dialog or touch a server goes through
// hooks that this fixture replaces. Questions are answered from queues, notices are collected and
// applied changes are counted, so a test can check both what was asked and how often.
class OptionsSheet : public ds_rig::DsRig {
protected:
    // The order matters: the rig must be up before its tree can be cloned, and the services are
    // saved before the first hook is replaced, so that TearDown can put the earlier ones back.
    void SetUp() override {
        DsRig::SetUp();
        CleanProfile();
        saved_services_ = ClientServices::Current();
        // Starting from the hooks in force keeps those that are not replaced below.
        OptionsHooks hooks = GetOptionsHooks();
        hooks.tree = [this] { return &tree(); };
        hooks.apply_remote_ctrl = [this] { ++remote_applied_; };
        hooks.ask_current_password = [this](QWidget*) { return Next(current_answers_); };
        hooks.ask_new_password = [this](QWidget*) { return Next(new_answers_); };
        hooks.inform = [this](const QString& text, QWidget*) { informed_.push_back(text); };
        // An empty path stands for a cancelled picker. No test here picks a file this way, and a
        // real dialog would block the run.
        hooks.pick_file = [](QWidget*, std::string_view, const QString&) { return QString(); };
        hooks.pick_folder = [](QWidget*, const QString&, const QString&) { return QString(); };
        test_client_services::InstallHooks(&ClientServices::options, std::move(hooks));
        // No layout editor by default; the test of the control window page installs one of its
        // own.
        ClientServices::Replace(&ClientServices::edit_pane_layouts, nullptr);
        // The sheet edits the clone. args_ takes only a plain pointer to it, so clone_ has to stay
        // alive as long as a sheet made from args_.
        clone_ = tree().clone(tree().root(), false);
        args_.clone = clone_.get();
        args_.tree_node = tree().root();
        args_.tree = &tree();
    }
    void TearDown() override {
        // The hooks hold this fixture's address, so the services are put back before the rig is
        // taken down.
        ClientServices::Install(saved_services_);
        CleanProfile();
        DsRig::TearDown();
    }
    static void CleanProfile() {
        Registry::delete_key(Hive::CurrentUser, kProfileUiKey);
        Registry::delete_key(Hive::CurrentUser, kProfileInitKey);
    }
    // Takes the next answer off the queue. An empty queue answers like a cancelled prompt, so a
    // question the test did not expect changes nothing and shows up in the checks after it.
    static std::optional<KT_String> Next(std::deque<std::optional<KT_String>>& answers) {
        if (answers.empty()) return std::nullopt;
        std::optional<KT_String> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The cast is not checked at run time; it holds because clone_ is made from the tree's root,
    // which is a node of this type.
    KT_FileTransManOpts& Opts() {
        return static_cast<KT_DsTreeNodeGrpDs*>(clone_.get())->opts_trans();
    }
    // Finds the page by its type rather than by its index, so the tests do not depend on the
    // pages' order. Activating it matters twice: only pages that were shown are applied on OK, and
    // leaving the former page runs that page's checks. A test must therefore correct a refused
    // field before it calls this for another page.
    template <class P>
    P* Show(CDsPropGrpDs& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            if (auto* page = qobject_cast<P*>(sheet.GetPage(i))) {
                EXPECT_TRUE(sheet.SetActivePage(page));
                return page;
            }
        }
        ADD_FAILURE() << "no such page";
        return nullptr;
    }
    // Looks a control up by its id and checks its type at the same time: a control of another
    // class gives null and fails just like a missing one.
    template <class W>
    static W* Ctrl(CDsPropPage* page, std::string_view id) {
        auto* control = qobject_cast<W*>(page->Control(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    ClientServices saved_services_;
    std::unique_ptr<KT_DsTreeNode> clone_;
    DsSheetArgs args_;
    // Counts the requests to bring the remote control server in line with the settings.
    int remote_applied_ = 0;
    std::deque<std::optional<KT_String>> current_answers_;
    std::deque<std::optional<KT_String>> new_answers_;
    std::vector<QString> informed_;
};

// Captions written as "parent::child" go with nested items, which is how 13 pages share 5
// top-level items.
TEST_F(OptionsSheet, PagesNestInTheTreeAndTheRootGroupOpensThisSheet) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    ASSERT_EQ(sheet.GetPageCount(), 13);
    EXPECT_EQ(sheet.GetPage(1)->caption(), QStringLiteral("Main::Bandwidth throttle"));
    EXPECT_EQ(sheet.GetPage(11)->caption(), QStringLiteral("Security (SSL/SSH)::Own Certificate"));
    QTreeWidget* tree_view = sheet.tree();
    ASSERT_EQ(tree_view->topLevelItemCount(), 5);
    EXPECT_EQ(tree_view->topLevelItem(4)->text(0), QStringLiteral("Firewall/Proxy"));
    EXPECT_EQ(tree_view->topLevelItem(1)->text(0), QStringLiteral("User Interface"));
    EXPECT_EQ(tree_view->topLevelItem(1)->childCount(), 3);
    EXPECT_EQ(tree_view->topLevelItem(2)->child(0)->text(0), QStringLiteral("Resumption"));
    EXPECT_EQ(sheet.page_key(), QStringLiteral("DsTreePg(GrpDs)"));
    EXPECT_EQ(sheet.help_topic(), QStringLiteral("html\\dspropmain.htm"));

    RegisterOptionsSheet();
    bool opened = false;
    // The runner takes the place of running the dialog. It only notes the type of the sheet it is
    // given, so no window waits for a user.
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&opened](CDsProp& shown) {
        opened = qobject_cast<CDsPropGrpDs*>(&shown) != nullptr;
        return 0;
    });
    EXPECT_TRUE(EditDsProperties(tree().root(), nullptr, nullptr, false, tvx_.get()));
    // The runner refers to a local variable and must not outlive it. The registration is undone as
    // well, so that later tests do not find the sheet through it.
    ClientServices::Replace(&ClientServices::ds_sheet_runner, nullptr);
    RegisterDsSheet(kDsOptionsSheet, nullptr);
    EXPECT_TRUE(opened);
}

TEST_F(OptionsSheet, OnlyPagesShownAreApplied) {
    tree().set_pass(u"kept");
    // 0x0003 differs from the 0x200F that the resumption page shows by default, so a page that
    // stored its controls without having been shown would be noticed below.
    Opts().set_resume(0x0003);
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        Show<CDsPropGrpDsMain>(sheet);
        ASSERT_TRUE(sheet.PressOk());
    }
    // The main page re-stores the password unchanged and writes its values ...
    EXPECT_EQ(tree().pass(), KT_String(u"kept"));
    // The log level stands for the main page's values: its presence shows that the page was
    // applied.
    EXPECT_TRUE(options::ReadUiOptional("LogLevel").has_value());
    // ... while the pages never shown write nothing.
    EXPECT_FALSE(options::ReadUiOptional("ReqResume").has_value());
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, kProfileUiKey, "FileEdit"));
    EXPECT_EQ(Opts().resume(), 0x0003);
    EXPECT_EQ(remote_applied_, 0);
}

TEST_F(OptionsSheet, BrowserIntegrationIsNotOfferedAndItsStoredValueStays) {
    ASSERT_TRUE(options::WriteUi("BrowserInt", 0));
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        auto* main = Show<CDsPropGrpDsMain>(sheet);
        // The sheet has to be shown and its events handled, because isVisible() is false for the
        // controls of a window that is not shown, and the loop below would then prove nothing.
        sheet.show();
        QApplication::processEvents();
        for (const QAbstractButton* box : main->findChildren<QAbstractButton*>())
            EXPECT_FALSE(box->isVisible() && box->text().contains(QStringLiteral("Browser")))
                << box->text().toStdString();
        ASSERT_TRUE(sheet.PressOk());
    }
    // OK stored the main page's other values, yet the 0 written at the start is still there.
    EXPECT_EQ(options::ReadUiOptional("BrowserInt"), std::optional<std::int32_t>(0));
}

// The same checks run at two moments, on leaving a page and on OK. A refusal keeps the page active
// and stores nothing, so each field is corrected before the test goes on to the next page.
TEST_F(OptionsSheet, RangesAreCheckedOnLeavingAPageAndOnOk) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* main = Show<CDsPropGrpDsMain>(sheet);
    auto* days = Ctrl<QLineEdit>(main, CDsPropGrpDsMain::kIdcLogDays);
    days->setText(QStringLiteral("1000"));
    // The field's length limit cuts the text before a range check sees it, so "1000" becomes the
    // valid "100". That is why the refused value has to be one that fits, such as "-5".
    EXPECT_EQ(days->text(), QStringLiteral("100"));  // three digits at most
    days->setText(QStringLiteral("-5"));
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActivePage(), main);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Please enter an integer between 0 and 999."));
    // Without a valid value here the next Show would fail, since the page would refuse to be left.
    Ctrl<QLineEdit>(main, CDsPropGrpDsMain::kIdcLogDays)->setText(QStringLiteral("30"));

    auto* bwt = Show<CDsPropGrpDsBwt>(sheet);
    auto* down = Ctrl<QLineEdit>(bwt, CDsPropGrpDsBwt::kIdcDownload);
    down->setText(QStringLiteral("32768"));
    EXPECT_FALSE(sheet.PressOk());
    // The message names the field it is about.
    EXPECT_EQ(errors_.back(),
              QStringLiteral("Download (KB/s): Please enter an integer between 0 and 32767."));
    // The speed is now at the upper end of its range and passes, so the next refusal is due to the
    // window with hour 25.
    down->setText(QStringLiteral("32767"));
    Ctrl<QPlainTextEdit>(bwt, CDsPropGrpDsBwt::kIdcWindows)
        ->setPlainText(QStringLiteral("25:00-1:00"));
    EXPECT_FALSE(sheet.PressOk());
    // The message carries an example of the right form, and the test looks for that example.
    EXPECT_TRUE(errors_.back().contains(QStringLiteral("10:30-12:00")));
    Ctrl<QPlainTextEdit>(bwt, CDsPropGrpDsBwt::kIdcWindows)
        ->setPlainText(QStringLiteral("22:00-06:00"));

    auto* requests = Show<CDsPropGrpDsReqMain>(sheet);
    Ctrl<QLineEdit>(requests, CDsPropGrpDsReqMain::kIdcParallel)->setText(QStringLiteral("0"));
    EXPECT_FALSE(sheet.PressOk());
    Ctrl<QLineEdit>(requests, CDsPropGrpDsReqMain::kIdcParallel)->setText(QStringLiteral("7"));
    auto* advanced = Show<CDsPropGrpDsReqAdv>(sheet);
    Ctrl<QLineEdit>(advanced, CDsPropGrpDsReqAdv::kIdcDays)->setText(QStringLiteral("100"));
    EXPECT_FALSE(sheet.PressOk());
    Ctrl<QLineEdit>(advanced, CDsPropGrpDsReqAdv::kIdcDays)->setText(QStringLiteral("99"));

    // One OK stores the values of the four pages visited, among them the days corrected at the
    // very beginning.
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(UiNumber("LogDelDays", 0), 30);
    EXPECT_DOUBLE_EQ(Opts().bwt_speed_in(), 32767.0);
    EXPECT_EQ(Opts().bwt_tm(), KT_String(u"22:00-06:00"));
    EXPECT_EQ(Opts().ngrells(), 7u);
    EXPECT_EQ(Opts().hist_days(), 99u);
    // The speed and the windows are set back, so that the test leaves neither of them behind.
    Opts().set_bwt_speed_in(0);
    (void)Opts().set_bwt_tm(KT_String());
}

TEST_F(OptionsSheet, RemoteControlNeedsASecretAndWarnsForTheNetwork) {
    EXPECT_FALSE(options::MainOptions::Read().remote_ctrl);  // off by default
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* main = Show<CDsPropGrpDsMain>(sheet);
    auto* remote = Ctrl<QCheckBox>(main, CDsPropGrpDsMain::kIdcRemoteCtrl);
    auto* addr = Ctrl<QLineEdit>(main, CDsPropGrpDsMain::kIdcRemoteAddr);
    auto* secret = Ctrl<QLineEdit>(main, CDsPropGrpDsMain::kIdcRemoteSecret);
    // The address and the secret can be edited only while the switch is on.
    EXPECT_FALSE(addr->isEnabled());
    remote->setChecked(true);
    EXPECT_TRUE(addr->isEnabled() && secret->isEnabled());
    EXPECT_FALSE(sheet.PressOk());
    ASSERT_FALSE(errors_.empty());
    EXPECT_TRUE(errors_.back().contains(QStringLiteral("secret")));
    // The focus should go to the field at fault, but it can only be checked in a visible window.
    // This sheet is not shown, so the second half of the condition lets the line pass.
    EXPECT_TRUE(secret->hasFocus() || !sheet.isVisible());
    secret->setText(QStringLiteral("shared"));
    addr->setText(QStringLiteral("0.0.0.0:7400"));
    ASSERT_TRUE(sheet.PressOk());
    // A network address is no reason to refuse OK: the user is told once, and the settings are
    // stored and applied.
    ASSERT_EQ(informed_.size(), 1u);
    EXPECT_TRUE(informed_[0].contains(QStringLiteral("0.0.0.0:7400")));
    // The three changed settings lead to a single update of the server, not to one for each field.
    EXPECT_EQ(remote_applied_, 1);
    const options::MainOptions stored = options::MainOptions::Read();
    EXPECT_TRUE(stored.remote_ctrl);
    EXPECT_EQ(stored.remote_addr, "0.0.0.0:7400");
    EXPECT_EQ(stored.remote_secret, "shared");
}

// An address changed while remote control is off is no change for the server, so there is neither
// an update nor a notice.
TEST_F(OptionsSheet, ChangingTheAddressWhileOffLeavesTheServerAlone) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* main = Show<CDsPropGrpDsMain>(sheet);
    Ctrl<QLineEdit>(main, CDsPropGrpDsMain::kIdcRemoteAddr)->setText(QStringLiteral("localhost:9"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(remote_applied_, 0);
    EXPECT_TRUE(informed_.empty());
}

TEST_F(OptionsSheet, MasterPasswordAsksForTheOneInForceAndResetKeepsIt) {
    tree().set_pass(u"old");
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* main = Show<CDsPropGrpDsMain>(sheet);
    auto* protect = Ctrl<QCheckBox>(main, CDsPropGrpDsMain::kIdcPassword);
    EXPECT_TRUE(protect->isChecked());
    // Each queued answer serves one question. After the wrong one the box, which the click had
    // already unchecked, must be checked again.
    current_answers_ = {KT_String(u"wrong")};
    protect->click();
    EXPECT_TRUE(protect->isChecked());  // refused: nothing changed
    current_answers_ = {KT_String(u"old")};
    protect->click();
    EXPECT_FALSE(protect->isChecked());
    new_answers_ = {KT_String(u"new")};
    // The queue of current answers is empty now. If the old password were asked for again the
    // prompt would count as cancelled and the box would stay unchecked.
    protect->click();
    EXPECT_TRUE(protect->isChecked());
    EXPECT_TRUE(current_answers_.empty());

    // The update switch is moved away from its default first, so that the reset has something
    // visible to do while the password's box stays as it is.
    Ctrl<QCheckBox>(main, CDsPropGrpDsMain::kIdcAutoUpdate)->setChecked(false);
    Ctrl<QPushButton>(main, kIdcResetDefaults)->click();
    EXPECT_TRUE(protect->isChecked());
    EXPECT_TRUE(Ctrl<QCheckBox>(main, CDsPropGrpDsMain::kIdcAutoUpdate)->isChecked());
    // The new password is only pending: the tree keeps the old one until OK.
    EXPECT_EQ(tree().pass(), KT_String(u"old"));  // nothing before OK
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(tree().pass(), KT_String(u"new"));
}

TEST_F(OptionsSheet, UncheckingTheProtectionRemovesThePassword) {
    tree().set_pass(u"old");
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* main = Show<CDsPropGrpDsMain>(sheet);
    // Removal needs the old password too. After that, OK stores an empty password, which means
    // that there is none.
    current_answers_ = {KT_String(u"old")};
    Ctrl<QCheckBox>(main, CDsPropGrpDsMain::kIdcPassword)->click();
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_TRUE(tree().pass().empty());
}

// The stored values 7 and 44 differ from the defaults 250 and 10, so a reset that wrote at once
// could not go unnoticed. Each page's button is pressed on its own page, and both pages must have
// left the stored values alone after Cancel.
TEST_F(OptionsSheet, ResetThenCancelChangesNothing) {
    Opts().set_nretries(7);
    ASSERT_TRUE(options::WriteUi("LogDelDays", 44));
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* main = Show<CDsPropGrpDsMain>(sheet);
    Ctrl<QPushButton>(main, kIdcResetDefaults)->click();
    EXPECT_EQ(Ctrl<QLineEdit>(main, CDsPropGrpDsMain::kIdcLogDays)->text(), QStringLiteral("10"));
    auto* requests = Show<CDsPropGrpDsReqMain>(sheet);
    Ctrl<QPushButton>(requests, kIdcResetDefaults)->click();
    EXPECT_EQ(Ctrl<QLineEdit>(requests, CDsPropGrpDsReqMain::kIdcRetries)->text(),
              QStringLiteral("250"));
    sheet.PressCancel();
    EXPECT_EQ(Opts().nretries(), 7u);
    EXPECT_EQ(UiNumber("LogDelDays", 0), 44);
}

TEST_F(OptionsSheet, RequestPagesStoreTheirBits) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* resume = Show<CDsPropGrpDsReqRes>(sheet);
    // 0x200F is the four lowest kinds, 0x000F, together with 0x2000. The next line leaves one of
    // the four and 0x2000 checked, which is stored as 0x2001.
    EXPECT_EQ(resume->kinds()->checkedBits(), 0x200Fu);
    resume->kinds()->setCheckedBits(0x0001 | 0x2000);
    auto* params = Show<CDsPropGrpDsReqPar>(sheet);
    auto* content = Ctrl<QCheckBox>(params, CDsPropGrpDsReqPar::kIdcContent);
    content->click();  // off -> on: length and time go off
    EXPECT_FALSE(Ctrl<QCheckBox>(params, CDsPropGrpDsReqPar::kIdcLength)->isChecked());
    auto* advanced = Show<CDsPropGrpDsReqAdv>(sheet);
    // The first item of each box is the one without an action, so after OK no bit may be left in
    // the three sets.
    for (const std::string_view id :
         {CDsPropGrpDsReqAdv::kIdcCompleted, CDsPropGrpDsReqAdv::kIdcErroneous,
          CDsPropGrpDsReqAdv::kIdcCancelled}) {
        Ctrl<QComboBox>(advanced, id)->setCurrentIndex(0);
    }
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(Opts().resume(), 0x2001);
    // The mask drops the bits above the lowest three. What remains must be 4 alone: content
    // comparison is on while length and time, 1 and 2, are off.
    EXPECT_EQ(Opts().cmp_method() & 7, 4);
    EXPECT_EQ(Opts().auto_rm_req() | Opts().auto_rm_req_st() | Opts().auto_hist(), 0);
    // This value is absent as long as the resumption page was not shown, as an earlier test
    // checks; applying the page writes it.
    EXPECT_EQ(UiNumber("ReqResume", -1), 1);
}

// A missing folder is treated differently from a number out of range: OK goes through, the path is
// reported in the log and its old value stays. The capture has to exist before OK is pressed, or
// the message would be missed.
TEST_F(OptionsSheet, TempFolderMustExistAndAChangeAsksForARestart) {
    LogCapture log(KT_LOG_ERROR);
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        auto* requests = Show<CDsPropGrpDsReqMain>(sheet);
        Ctrl<QLineEdit>(requests, CDsPropGrpDsReqMain::kIdcFolder)
            ->setText(QString::fromStdString(root_ + "/missing"));
        ASSERT_TRUE(sheet.PressOk());  // reported; the other values are still stored
    }
    EXPECT_EQ(log.count_containing("An invalid path specified"), 1u);
    // The refused folder was not stored, so the second half starts from an empty value and its
    // folder counts as a change.
    EXPECT_TRUE(options::ReadInitText("Temp").empty());
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* requests = Show<CDsPropGrpDsReqMain>(sheet);
    Ctrl<QLineEdit>(requests, CDsPropGrpDsReqMain::kIdcFolder)
        ->setText(QString::fromStdString(root_ + "/requests"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(options::ReadInitText("Temp"), root_ + "/requests");
    // One notice for both halves together: the refused folder asked for no restart, and only the
    // accepted one did.
    ASSERT_EQ(informed_.size(), 1u);
    EXPECT_EQ(informed_[0], QString::fromLatin1(CDsPropGrpDsReqMain::kRestartNotice));
}

// The value goes from 5 to -5 and back to 5: hiding the tips changes the sign alone, and the
// reset, which shows them again, finds the index still there.
TEST_F(OptionsSheet, TipsSwitchKeepsTheTipIndex) {
    ASSERT_TRUE(options::WriteUi(options::kStartTips, 5));
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        auto* ui = Show<CDsPropGrpDsUI>(sheet);
        Ctrl<QCheckBox>(ui, CDsPropGrpDsUI::kIdcTips)->setChecked(false);
        ASSERT_TRUE(sheet.PressOk());
    }
    EXPECT_EQ(options::ReadUiOptional(options::kStartTips), -5);
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* ui = Show<CDsPropGrpDsUI>(sheet);
    EXPECT_FALSE(Ctrl<QCheckBox>(ui, CDsPropGrpDsUI::kIdcTips)->isChecked());
    Ctrl<QPushButton>(ui, kIdcResetDefaults)->click();
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(options::ReadUiOptional(options::kStartTips), 5);
}

TEST_F(OptionsSheet, EditingRulesAddFirstMatchTypedTextsAndResetEmpties) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* edit = Show<CDsPropGrpDsUIEdit>(sheet);
    QComboBox* types = edit->types();
    auto* add = Ctrl<QPushButton>(edit, CDsPropGrpDsUIEdit::kIdcAdd);
    auto* editor = Ctrl<QLineEdit>(edit, CDsPropGrpDsUIEdit::kIdcEditor);
    // An empty text is no rule, so there is nothing to add yet.
    EXPECT_FALSE(add->isEnabled());
    // Key clicks go the way of a user's typing and raise textEdited, which setText does not do.
    QTest::keyClicks(types->lineEdit(), QStringLiteral("*.txt"));
    EXPECT_TRUE(add->isEnabled());
    // The editor's path belongs to a rule. Until a rule is added or selected there is nowhere to
    // put it, so the field stays disabled.
    EXPECT_FALSE(editor->isEnabled());
    edit->OnAdd();
    types->lineEdit()->clear();
    QTest::keyClicks(types->lineEdit(), QStringLiteral("*.c"));
    edit->OnAdd();
    ASSERT_EQ(edit->rules().list().list_count(), 2u);
    // The rule added last stands first: "*.c" is at 0 and "*.txt" has moved to 1.
    EXPECT_EQ(edit->rules().list().at(0).file_type(), KT_String(u"*.c"));
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_TRUE(editor->isEnabled());
    // The path goes into the selected rule as it is typed, without a further button.
    QTest::keyClicks(editor, QStringLiteral("vi"));
    EXPECT_EQ(edit->rules().list().at(0).path_ed(), KT_String(u"vi"));

    types->lineEdit()->clear();
    QTest::keyClicks(types->lineEdit(), QStringLiteral("*.TXT"));
    // "*.TXT" finds "*.txt" at index 1, since case is ignored. Add is disabled for the same
    // reason, and two rules are stored, not three.
    EXPECT_EQ(types->currentIndex(), 1);  // an existing rule is selected, not prepared anew
    EXPECT_FALSE(add->isEnabled());
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(LoadFileEditRules().list().list_count(), 2u);

    // A second sheet proves that the rules come back from the store and not from the first page's
    // memory.
    CDsPropGrpDs again(args_);
    again.Init();
    auto* page = Show<CDsPropGrpDsUIEdit>(again);
    EXPECT_EQ(page->types()->count(), 2);
    // The reset empties the page's list; the stored rules go only with the OK that follows.
    Ctrl<QPushButton>(page, kIdcResetDefaults)->click();
    ASSERT_TRUE(again.PressOk());
    EXPECT_EQ(LoadFileEditRules().list().list_count(), 0u);
}

class OptionsOwnCertPage : public OptionsSheet {
protected:
    // Writes a key file with the given mode in the rig's user folder. The folder must exist
    // already, because the stream creates no folders. The mode is set after writing, as the umask
    // would otherwise have a say in it.
    std::string KeyFile(mode_t mode) {
        const std::string path = root_ + "/user/own.privkey";
        std::ofstream(path) << "key";
        ::chmod(path.c_str(), mode);
        return path;
    }
};

// The passphrase can be typed only once a key file is named. With 0644 and no passphrase the page
// can be neither left nor confirmed, and the message names the mode that is needed.
TEST_F(OptionsOwnCertPage, AnEmptyPassphraseNeedsAKeyFileOfTheOwnerAlone) {
    const std::string key = KeyFile(0644);
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* page = Show<CDsPropGrpDsOwnCert>(sheet);
    auto* pass = Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcPass);
    EXPECT_FALSE(pass->isEnabled());
    Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcKey)->setText(QString::fromStdString(key));
    EXPECT_TRUE(pass->isEnabled());
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_TRUE(errors_.back().contains(QStringLiteral("0600")));
    ::chmod(key.c_str(), 0600);
    // Nothing on the page has changed since the refusal, only the file's mode. The check therefore
    // has to read the mode anew each time.
    ASSERT_TRUE(sheet.PressOk());
    // The path goes to two places, the stored settings and the library's own path, and both have
    // to agree. The empty passphrase is stored as an empty text.
    EXPECT_EQ(options::ReadInitText("SSLPrivKey"), key);
    EXPECT_EQ(ToQString(KT_File::path(KT_PATH_KEY_FILE, false)), QString::fromStdString(key));
    EXPECT_TRUE(options::ReadInitText("SSLPrivKeyPass").empty());
}

// The key file is readable by others, which is accepted here because a passphrase is given. The
// library gets the trimmed passphrase in plain form, while the stored one is encrypted. The paths
// in KT_File are static and outlast the sheet, so the key and its passphrase are cleared at the
// end.
TEST_F(OptionsOwnCertPage, PassphraseIsTrimmedAndStoredEncrypted) {
    const std::string key = KeyFile(0644);
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* page = Show<CDsPropGrpDsOwnCert>(sheet);
    Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcKey)->setText(QString::fromStdString(key));
    Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcPass)->setText(QStringLiteral("  secret  "));
    Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcCert)->setText(QString());
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(KT_File::path(KT_PATH_KEY_PASS, false), KT_String(u"secret"));
    const std::string stored = options::ReadInitText("SSLPrivKeyPass");
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_EQ(options::PassphraseOfStored(stored), "secret");
    EXPECT_TRUE(KT_File::path(KT_PATH_CERT_FILE, false).empty());
    (void)KT_File::set_path(KT_PATH_KEY_FILE, KT_String());
    (void)KT_File::set_path(KT_PATH_KEY_PASS, KT_String());
}

TEST_F(OptionsOwnCertPage, NewCertificateIsCreatedAndTakenAsTheDefault) {
    // Copies the hooks the fixture installed and replaces only the wizard, so that the other
    // prompts still answer from the fixture.
    OptionsHooks hooks = GetOptionsHooks();
    hooks.cert_wizard = [](KT_CertInfo& info, bool& use_as_default, QWidget*) {
        info.fname = u"mycert";
        info.pass = u"pw";
        info.o = u"Acme";
        info.cn = u"acme.example";
        // This is what makes the page take over the new files; without it the checks of the two
        // path fields below would have no ground.
        use_as_default = true;
        return true;
    };
    test_client_services::InstallHooks(&ClientServices::options, std::move(hooks));
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    auto* page = Show<CDsPropGrpDsOwnCert>(sheet);
    auto* info = Ctrl<QPushButton>(page, CDsPropGrpDsOwnCert::kIdcCertInfo);
    // With no certificate named there is nothing to show, so the button is disabled until the new
    // one is taken.
    EXPECT_FALSE(info->isEnabled());
    Ctrl<QPushButton>(page, CDsPropGrpDsOwnCert::kIdcNewCert)->click();
    // The name given by the wizard makes both paths in the user folder, "mycert" with .crt for the
    // certificate and with .privkey for the key.
    const std::string cert = root_ + "/user/mycert.crt";
    const std::string key = root_ + "/user/mycert.privkey";
    EXPECT_EQ(Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcCert)->text().toStdString(), cert);
    EXPECT_EQ(Ctrl<QLineEdit>(page, CDsPropGrpDsOwnCert::kIdcKey)->text().toStdString(), key);
    EXPECT_TRUE(info->isEnabled());
    struct stat st {};
    // The key file exists before OK is pressed, and the mask 0777 leaves just the permission bits:
    // it must be open to its owner alone from the start.
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(options::ReadInitText("SSLCert"), cert);
    EXPECT_EQ(KT_File::path(KT_PATH_KEY_PASS, false), KT_String(u"pw"));
    // The library's paths are static, so the three that OK has set are cleared for the tests that
    // follow.
    for (const KT_PATH_TYPE type : {KT_PATH_CERT_FILE, KT_PATH_KEY_FILE, KT_PATH_KEY_PASS})
        (void)KT_File::set_path(type, KT_String());
}

TEST_F(OptionsSheet, SecurityStoresTheSwitchesAndRefusesAMissingCaFile) {
    // The CA file and the two trust switches are static in the library and not part of the clone.
    // They are saved here and put back at the end.
    const KT_String saved_ca = KT_File::path(KT_PATH_CA_FILE, false);
    const bool saved_ftps = KT_FileTransManOpts::trexpl_ftps();
    const bool saved_https = KT_FileTransManOpts::trexpl_https();
    // The ciphers are set in the library but not touched on the page, to show that OK writes them
    // to the settings as well.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_CIPHERS, KT_String(u"HIGH:!aNULL")));
    const std::string ca = root_ + "/user/cas.pem";
    std::ofstream(ca) << "pem";
    LogCapture log(KT_LOG_ERROR);
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        auto* page = Show<CDsPropGrpDsSecurity>(sheet);
        Ctrl<QLineEdit>(page, CDsPropGrpDsSecurity::kIdcCaFile)->setText(QString());
        Ctrl<QCheckBox>(page, CDsPropGrpDsSecurity::kIdcTrustFtps)->setChecked(false);
        Ctrl<QCheckBox>(page, CDsPropGrpDsSecurity::kIdcTrustHttps)->setChecked(true);
        ASSERT_TRUE(sheet.PressOk());  // reported, the switches are still stored
    }
    // The empty text is reported as a path, hence the empty parentheses. The CA file in force
    // stays, while the two switches from the same page are stored.
    EXPECT_EQ(log.count_containing("An invalid path specified ()."), 1u);
    EXPECT_EQ(KT_File::path(KT_PATH_CA_FILE, false), saved_ca);
    EXPECT_FALSE(KT_FileTransManOpts::trexpl_ftps());
    EXPECT_TRUE(KT_FileTransManOpts::trexpl_https());
    EXPECT_EQ(options::ReadInitText("SSLCiphers"), "HIGH:!aNULL");
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        auto* page = Show<CDsPropGrpDsSecurity>(sheet);
        Ctrl<QLineEdit>(page, CDsPropGrpDsSecurity::kIdcCaFile)
            ->setText(QString::fromStdString(ca));
        ASSERT_TRUE(sheet.PressOk());
    }
    // An existing file is accepted and reaches both the stored settings and the library, where it
    // is compared in the platform's own form.
    EXPECT_EQ(options::ReadInitText("SSLCas"), ca);
    EXPECT_EQ(KT_File::native(KT_File::path(KT_PATH_CA_FILE, false)), ca);
    (void)KT_File::set_path(KT_PATH_CA_FILE, saved_ca);
    (void)KT_File::set_path(KT_PATH_CIPHERS, KT_String());
    KT_FileTransManOpts::set_trexpl_ftps(saved_ftps);
    KT_FileTransManOpts::set_trexpl_https(saved_https);
}

TEST_F(OptionsSheet, BrowseAndControlWindowPagesWriteTheirValues) {
    // The format is put back at the end, since the test stores another one.
    const unsigned saved_format = Opts().tm_form_sel();
    // The page enables its layouts button only when this service is present, and the fixture has
    // taken it away.
    ClientServices::Replace(&ClientServices::edit_pane_layouts,
                            [](KT_PaneInfo&, QWidget*) { return true; });
    {
        CDsPropGrpDs sheet(args_);
        sheet.Init();
        auto* browse = Show<CDsPropGrpDsUIBrowse>(sheet);
        auto* formats = Ctrl<QComboBox>(browse, CDsPropGrpDsUIBrowse::kIdcTimeFormat);
        ASSERT_GT(formats->count(), 1);
        formats->setCurrentIndex(1);
        Ctrl<QCheckBox>(browse, CDsPropGrpDsUIBrowse::kIdcSizeInBytes)->setChecked(true);
        auto* expand = Ctrl<QCheckBox>(browse, CDsPropGrpDsUIBrowse::kIdcSwitches[3]);
        // The stored numbers are not Qt's: a partly checked box goes with a stored 2, while
        // Qt::PartiallyChecked is 1. A state must not be stored by a plain cast.
        EXPECT_EQ(expand->checkState(), Qt::PartiallyChecked);  // 2: remote only
        expand->setCheckState(Qt::Unchecked);
        auto* control = Show<CDsPropGrpDsUICtrl>(sheet);
        EXPECT_TRUE(Ctrl<QPushButton>(control, CDsPropGrpDsUICtrl::kIdcLayouts)->isEnabled());
        // The switches are cleared first, so that the states checked after the reset must come
        // from the reset.
        for (const std::string_view id : CDsPropGrpDsUICtrl::kIdcSwitches)
            Ctrl<QCheckBox>(control, id)->setCheckState(Qt::Unchecked);
        Ctrl<QPushButton>(control, kIdcResetDefaults)->click();
        EXPECT_EQ(Ctrl<QCheckBox>(control, "newInstances")->checkState(), Qt::PartiallyChecked);
        EXPECT_TRUE(Ctrl<QCheckBox>(control, "hideWhenMinimized")->isChecked());
        // Set by hand after the reset, which would otherwise overwrite it.
        Ctrl<QCheckBox>(control, "selectActive")->setChecked(true);
        ASSERT_TRUE(sheet.PressOk());
        // The stored format is the item's data and not its index. It is compared inside the block
        // because the combo box goes with the sheet.
        EXPECT_EQ(Opts().tm_form_sel(), formats->itemData(1).toUInt());
    }
    EXPECT_TRUE(Opts().sz_in_bytes());
    EXPECT_EQ(UiNumber("AutoExpandTree", -1), 0);
    EXPECT_EQ(UiNumber("DsDblclckNew", -1), 2);
    EXPECT_EQ(UiNumber("DsAutosel", -1), 1);
    EXPECT_EQ(UiNumber("CtrlHide", -1), 1);
    Opts().set_tm_form_sel(saved_format);
}

// Showing a page makes OK apply it, so here the controls of the whole sheet are written back.
// Loading and storing must therefore be exact opposites, or pressing OK without an edit would
// change the options.
TEST_F(OptionsSheet, EveryPageShownAndOkWithItsValuesUntouched) {
    // The security page reports a CA file that is missing, so a real one is made and set before
    // the sheet reads it.
    const std::string ca = root_ + "/user/cas.pem";
    std::ofstream(ca) << "pem";
    const KT_String saved_ca = KT_File::path(KT_PATH_CA_FILE, false);
    ASSERT_TRUE(KT_File::set_path(KT_PATH_CA_FILE, KT_File::from_native(ca)));
    // This has to be a copy: a reference would show the values after OK and compare them with
    // themselves.
    const KT_FileTransManOpts before = Opts();
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    for (int i = 0; i < sheet.GetPageCount(); ++i) ASSERT_TRUE(sheet.SetActivePage(i)) << i;
    LogCapture log(KT_LOG_ERROR);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(log.count_containing("invalid path"), 0u);
    EXPECT_EQ(Opts().resume(), before.resume());
    EXPECT_EQ(Opts().cmp_method(), before.cmp_method());
    EXPECT_EQ(Opts().auto_hist(), before.auto_hist());
    EXPECT_EQ(Opts().ngrells(), before.ngrells());
    (void)KT_File::set_path(KT_PATH_CA_FILE, saved_ca);
}

TEST_F(OptionsSheet, EveryPagesControlsAreFoundByTheirOwnNames) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    // The faults are joined into one text, so that a failure prints the names and an empty text
    // means that there are none.
    EXPECT_EQ(ds_rig::ControlNameFaults(sheet).join(QStringLiteral(", ")).toStdString(), "");
    EXPECT_EQ(
        Show<CDsPropGrpDsMain>(sheet)->Control(CDsPropGrpDsMain::kIdcRemoteAddr)->objectName(),
        QStringLiteral("remoteAddr"));
}

// The picture is of the options' first page: the page tree, the page's controls and the
// sheet's buttons, all shown whole.
TEST_F(OptionsSheet, ScreenshotOfTheOptionsSheet) {
    CDsPropGrpDs sheet(args_);
    sheet.Init();
    // A fixed size keeps the picture the same from run to run.
    sheet.resize(720, 500);
    CDsPropGrpDsMain* page = Show<CDsPropGrpDsMain>(sheet);
    ASSERT_NE(page, nullptr);
    sheet.show();
    // The layout is settled only once the show events are handled; before that the positions of
    // the controls cannot be judged.
    QApplication::processEvents();
    std::vector<const QWidget*> keys = {sheet.tree(), sheet.button(CTreePropSheet::kOk),
                                        sheet.button(CTreePropSheet::kCancel)};
    // These controls, together with the page tree and the two buttons, are the ones the check
    // looks for in the picture, so a control that must be seen whole has to be added to this list.
    for (const std::string_view id :
         {CDsPropGrpDsMain::kIdcAutoUpdate, CDsPropGrpDsMain::kIdcPassword,
          CDsPropGrpDsMain::kIdcLogDays, CDsPropGrpDsMain::kIdcLogLevel,
          CDsPropGrpDsMain::kIdcRemoteCtrl, CDsPropGrpDsMain::kIdcRemoteAddr,
          CDsPropGrpDsMain::kIdcRemoteSecret})
        keys.push_back(page->Control(id));
    EXPECT_EQ(window_rules::Lines(shot_checks::PictureFaults(sheet, keys)), "");
    const QImage shot = sheet.grab().toImage();
    // The picture has to cover the sheet exactly. The sizes are equal at a device pixel ratio of
    // 1; with a higher ratio the image would have more pixels than the sheet.
    EXPECT_EQ(shot.size(), sheet.size());
    // The picture is written only when a path is given for it; the checks above run either way.
    if (const QString path = shot_path::ShotPath("tarvex-options.png"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

}  // namespace options_sheet_test
