// The dialog base in a run without a user, the question dialog of every kind, the information
// boxes that can be switched off, the window transparency dialog, and the shell's menu lookups,
// window focus and text height.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <unistd.h>

#include <QTimer>
#include <filesystem>
#include <fstream>

#include "core/kt_informer.h"
#include "model/kt_protocol.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "tests/analyser/common/test_env.h"
#include "transfer/client/shell/ui/client_proto.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/dlg_ask.h"
#include "transfer/client/shell/ui/dlg_transparency.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/inner_frm.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/menu_find.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/shell/ui/text_height.h"
#include "transfer/client/shell/ui/window_focus.h"

namespace dialogs_test {

using namespace tarvex;

// Runs the test without a user and puts interactive mode back.
class Unattended {
public:
    // Interactive mode is one static setting shared by all dialogs in the process, so a test that
    // failed to put it back would change the tests after it. The destructor sets it to true
    // instead of to its earlier value, so do not nest two of these: the inner one ending would
    // bring interactive mode back for the outer one.
    Unattended() { KT_Informer::set_interactive(false); }
    ~Unattended() { KT_Informer::set_interactive(true); }
};

// Closes the dialog with Cancel if it is still open after the wait.
void CancelLater(QDialog& dialog, int ms = 300) {
    // The timer fires inside the event loop that exec() runs. Passing the dialog as context drops
    // the call if the dialog is destroyed first, which keeps the captured reference valid. The
    // visibility check leaves the result of a dialog that has already closed alone.
    QTimer::singleShot(ms, &dialog, [&dialog] {
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
    });
}

TEST(KtDialog, WithDefaultOkItClosesAsOkWithoutAUser) {
    qt_test::App();
    Unattended unattended;
    CKTDialog dialog(nullptr, CKTDialog::Default::kAccept);
    // This is only the way out when the dialog fails to close by itself: after two seconds it ends
    // as Rejected, so the expectation fails instead of the test hanging.
    CancelLater(dialog, 2000);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(KtDialog, WithoutDefaultCommandItEndsCancelledWithoutAUser) {
    qt_test::App();
    Unattended unattended;
    CKTDialog dialog(nullptr, CKTDialog::Default::kNone);
    // Rejected is the expected result here, so the fallback timer must not produce it. It ends the
    // dialog with the opposite result, Accepted, and clears this flag, which makes a dialog that
    // hung for five seconds distinguishable from one that cancelled itself.
    bool ended_by_itself = true;
    QTimer::singleShot(5000, &dialog, [&dialog, &ended_by_itself] {
        if (!dialog.isVisible()) return;
        ended_by_itself = false;
        dialog.done(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(ended_by_itself);
}

// Without an Unattended object interactive mode stays on. If the default command were taken
// anyway, exec() would return Accepted before CancelLater's 300 ms have passed.
TEST(KtDialog, WithAUserItWaitsEvenWithADefault) {
    qt_test::App();
    CKTDialog dialog(nullptr, CKTDialog::Default::kAccept);
    CancelLater(dialog);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(KtDialog, LinksOtherThanWebAddressesAreNotOpened) {
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b", "relative/page.htm", ""})
        EXPECT_FALSE(CKTDialog::OpenLink(QString::fromLatin1(link))) << link;
}

TEST(KtDialog, AWebLinkInARichTextOpensWithTheDesktopOpenerOnce) {
    qt_test::App();
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("tarvex-links-" + std::to_string(::getpid()));
    fs::create_directories(folder / "bin");
    const fs::path opener = folder / "bin" / "xdg-open";
    // The fake opener appends each argument it gets on a line of its own, so a second call would
    // show up as an extra line instead of overwriting the first. The stream is a temporary that
    // closes at the end of this statement; the script has to be closed before it can be run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (folder / "args").string()
                          << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    // The folder with the fake opener comes first in the search path, so it is found before a real
    // xdg-open. The system folders stay in the path because the script and its caller may need
    // them.
    const common_test::ScopedEnv path("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    QTextBrowser text;
    CKTDialog::HandleLinks(&text);
    // The file link goes first. Were it handed to the opener, its line would be in the recorded
    // text as well and the comparison below would fail.
    emit text.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit text.anchorClicked(QUrl(QStringLiteral("https://example.com/buy?a=1")));
    QElapsedTimer waited;
    waited.start();
    while (!fs::exists(folder / "args") && waited.elapsed() < 5000) QTest::qWait(20);
    // The opener runs as a process of its own, so the args file may exist before its line is
    // written. The extra wait lets the script finish and gives an unwanted second call time to
    // leave its mark.
    QTest::qWait(100);
    std::ifstream args(folder / "args");
    const std::string recorded((std::istreambuf_iterator<char>(args)),
                               std::istreambuf_iterator<char>());
    // Comparing the whole file checks three things at once: the web address arrived with its query
    // intact, it arrived once, and the file link did not arrive.
    EXPECT_EQ(recorded, "https://example.com/buy?a=1\n");
    fs::remove_all(folder);
}

// One row of the table below: the kind passed to the constructor, the form number DialogOfKind
// must give for it, and what that form contains. The button list is complete but unordered, so a
// button that is not listed must be missing from the dialog.
struct KindCase {
    int kind;
    int dialog;
    std::vector<int> buttons;
    bool user_field;
    bool password_field;
};

class AskKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(AskKinds, EachKindHasItsFormAndButtons) {
    qt_test::App();
    const KindCase& c = GetParam();
    EXPECT_EQ(CDlgAsk::DialogOfKind(c.kind), c.dialog);
    CDlgAsk dialog(QStringLiteral("Question?"), AskAnswer::Yes, c.kind, nullptr);
    // Going through all five ids, and not just the expected ones, also catches a button that the
    // kind should not have. button() gives null for an id the form lacks.
    for (int id :
         {CDlgAsk::kYes, CDlgAsk::kYesToAll, CDlgAsk::kNo, CDlgAsk::kNoToAll, CDlgAsk::kHelp}) {
        const bool wanted = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
        EXPECT_EQ(dialog.button(id) != nullptr, wanted) << "kind " << c.kind << " button " << id;
    }
    // The fields are looked up by object name, so renaming "user" or "password" in the dialog
    // breaks this test and the login tests below.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("user")) != nullptr, c.user_field);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("password")) != nullptr,
              c.password_field);
}

// Several kinds share a form: 2 and 3 use 96, and 4 to 6 use 93, the only form here with Help.
// Kind 42 has no form of its own and gets the same one as kind 0, number 91 with Yes and No.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AskKinds,
    ::testing::Values(
        KindCase{0, 91, {CDlgAsk::kYes, CDlgAsk::kNo}, false, false},
        KindCase{1,
                 92,
                 {CDlgAsk::kYes, CDlgAsk::kYesToAll, CDlgAsk::kNo, CDlgAsk::kNoToAll},
                 false,
                 false},
        KindCase{2, 96, {CDlgAsk::kYes, CDlgAsk::kNo, CDlgAsk::kYesToAll}, false, false},
        KindCase{3, 96, {CDlgAsk::kYes, CDlgAsk::kNo, CDlgAsk::kYesToAll}, false, false},
        KindCase{
            4,
            93,
            {CDlgAsk::kYes, CDlgAsk::kYesToAll, CDlgAsk::kNo, CDlgAsk::kNoToAll, CDlgAsk::kHelp},
            false,
            false},
        KindCase{
            5,
            93,
            {CDlgAsk::kYes, CDlgAsk::kYesToAll, CDlgAsk::kNo, CDlgAsk::kNoToAll, CDlgAsk::kHelp},
            false,
            false},
        KindCase{
            6,
            93,
            {CDlgAsk::kYes, CDlgAsk::kYesToAll, CDlgAsk::kNo, CDlgAsk::kNoToAll, CDlgAsk::kHelp},
            false,
            false},
        KindCase{7, 94, {CDlgAsk::kYes, CDlgAsk::kNo}, true, true},
        KindCase{8, 95, {CDlgAsk::kYes, CDlgAsk::kNo}, false, true},
        KindCase{42, 91, {CDlgAsk::kYes, CDlgAsk::kNo}, false, false}));

TEST(Ask, EachButtonGivesItsAnswer) {
    qt_test::App();
    const std::pair<int, AskAnswer> cases[] = {{CDlgAsk::kYes, AskAnswer::Yes},
                                               {CDlgAsk::kYesToAll, AskAnswer::YesToAll},
                                               {CDlgAsk::kNo, AskAnswer::No},
                                               {CDlgAsk::kNoToAll, AskAnswer::NoToAll}};
    for (const auto& [id, answer] : cases) {
        // Kind 1 is used because its form has all four answer buttons. A new dialog for each case
        // keeps an earlier answer from carrying over.
        CDlgAsk dialog(QStringLiteral("Overwrite?"), AskAnswer::Yes, 1, nullptr);
        dialog.show();
        QTest::mouseClick(dialog.button(id), Qt::LeftButton);
        EXPECT_EQ(dialog.answer(), answer) << id;
        // The result is Accepted even after No or NoToAll. It only tells that a button was
        // pressed, so code that needs the choice must read answer().
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST(Ask, EscapeAnswers0) {
    qt_test::App();
    CDlgAsk dialog(QStringLiteral("Overwrite?"), AskAnswer::Yes, 1, nullptr);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape gives None, which differs from No: the question was left without an answer, and the
    // Yes passed as default is not used either.
    EXPECT_EQ(dialog.answer(), AskAnswer::None);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(Ask, TheDefaultAnswerPicksTheDefaultButtonWhenItExists) {
    qt_test::App();
    CDlgAsk four(QStringLiteral("?"), AskAnswer::NoToAll, 1, nullptr);
    EXPECT_TRUE(four.button(CDlgAsk::kNoToAll)->isDefault());
    EXPECT_FALSE(four.button(CDlgAsk::kYes)->isDefault());
    // Kind 0 has just Yes and No. A default answer without a button falls back to neither of them,
    // so no button that was not asked for is marked as default.
    CDlgAsk two(QStringLiteral("?"), AskAnswer::YesToAll, 0, nullptr);  // no such button
    EXPECT_FALSE(two.button(CDlgAsk::kYes)->isDefault());
    EXPECT_FALSE(two.button(CDlgAsk::kNo)->isDefault());
}

TEST(Ask, ALongTextMakesTheDialogTallerWithTheButtons20BelowIt) {
    qt_test::App();
    CDlgAsk short_text(QStringLiteral("Delete the file?"), AskAnswer::Yes, 0, nullptr);
    QString long_text;
    // The sentence has 30 characters with its trailing space, so 40 repeats make 1200 characters,
    // enough to wrap over many lines.
    for (int i = 0; i < 40; ++i) long_text += QStringLiteral("The file could not be copied. ");
    CDlgAsk long_one(long_text, AskAnswer::Yes, 0, nullptr);
    EXPECT_GT(long_one.height(), short_text.height() + 50);
    for (const CDlgAsk* dialog : {&short_text, &long_one}) {
        EXPECT_EQ(dialog->text_rect().top(), 30);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of
        // 20. A text 16 high that starts at 30 has its bottom at 45, and the buttons start at 66.
        // Both dialogs are checked, so the gap must hold whatever the text height.
        EXPECT_EQ(dialog->button(CDlgAsk::kYes)->y(), dialog->text_rect().bottom() + 1 + 20);
        EXPECT_EQ(dialog->button(CDlgAsk::kNo)->y(), dialog->button(CDlgAsk::kYes)->y());
    }
}

TEST(Ask, TheFourButtonFormSpansTheTextOverItsButtons) {
    qt_test::App();
    CDlgAsk dialog(QStringLiteral("Skip?"), AskAnswer::Yes, 1, nullptr);
    EXPECT_EQ(dialog.text_rect().left(), dialog.button(CDlgAsk::kYes)->x());
    // QRect::right() is likewise the last column inside, so + 1 gives the edge that is compared
    // with the right edge of the last button.
    EXPECT_EQ(dialog.text_rect().right() + 1,
              dialog.button(CDlgAsk::kNoToAll)->x() + dialog.button(CDlgAsk::kNoToAll)->width());
}

TEST(Ask, LoginTakesTheFieldsAndAQueuedRequestLocksTheUserName) {
    qt_test::App();
    AskLogin login{.user = QStringLiteral("anna"),
                   .password = QStringLiteral("old"),
                   .store_password = false,
                   .user_editable = false};
    AskLogin stored;
    CDlgAsk dialog(QStringLiteral("Login"), AskAnswer::Yes, 7, &login);
    dialog.login_entered = [&stored](const AskLogin& entered) { stored = entered; };
    dialog.show();
    // The window is made active by hand because a test run cannot count on a window manager to do
    // it. The focus check below still accepts any of three signs, among them the dialog's own
    // focusWidget(), which remembers the chosen child even while the window is inactive.
    QApplication::setActiveWindow(&dialog);
    auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
    EXPECT_FALSE(user->isEnabled());
    EXPECT_TRUE(password->hasFocus() || QApplication::focusWidget() == password ||
                dialog.focusWidget() == password);
    password->setText(QStringLiteral("secret"));
    dialog.findChild<QCheckBox*>(QStringLiteral("store"))->setChecked(true);
    // Yes passes the entered data on in two ways: it is written back into the login record given
    // to the constructor, and it is handed to the login_entered callback. The locked user name
    // still reaches the callback.
    QTest::mouseClick(dialog.button(CDlgAsk::kYes), Qt::LeftButton);
    EXPECT_EQ(dialog.answer(), AskAnswer::Yes);
    EXPECT_EQ(login.password, QStringLiteral("secret"));
    EXPECT_EQ(stored.user, QStringLiteral("anna"));
    EXPECT_TRUE(stored.store_password);
}

// A login asked for again after the server refused it says why above the fields; a first login
// question has no text to show.
TEST(Ask, ARefusedLoginSaysWhyAboveTheFields) {
    qt_test::App();
    for (const QString& why :
         {QStringLiteral("The server refused the login: 530 Login incorrect."), QString()}) {
        AskLogin login{.user = QStringLiteral("anna"),
                       .password = {},
                       .store_password = false,
                       .user_editable = true};
        CDlgAsk dialog(why, AskAnswer::Yes, 7, &login);
        dialog.show();
        auto* said = dialog.findChild<QLabel*>(QStringLiteral("question"));
        if (why.isEmpty()) {
            // An empty reason creates no label at all, not an empty one, so code that looks for
            // "question" on a login form must be ready for null.
            EXPECT_EQ(said, nullptr);
        } else {
            ASSERT_NE(said, nullptr);
            EXPECT_EQ(said->text(), why);
            EXPECT_TRUE(said->isVisible());
        }
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("password"))->text(), QString());
    }
}

TEST(Ask, TheMasterPasswordHasNoUser) {
    qt_test::App();
    AskLogin login{.user = QStringLiteral("left over"),
                   .password = {},
                   .store_password = false,
                   .user_editable = true};
    CDlgAsk dialog(QString(), AskAnswer::Yes, 8, &login);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("master"));
    QTest::mouseClick(dialog.button(CDlgAsk::kYes), Qt::LeftButton);
    // The form of kind 8 has no user field, so accepting it clears the user in the record. The
    // name left over from before must not travel on with the master password.
    EXPECT_EQ(login.user, QString());
    EXPECT_EQ(login.password, QStringLiteral("master"));
}

TEST(Ask, CancelOnTheLoginLeavesTheRecord) {
    qt_test::App();
    AskLogin login{.user = QStringLiteral("u"),
                   .password = QStringLiteral("p"),
                   .store_password = false,
                   .user_editable = true};
    CDlgAsk dialog(QString(), AskAnswer::Yes, 7, &login);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("typed"));
    QTest::mouseClick(dialog.button(CDlgAsk::kNo), Qt::LeftButton);
    EXPECT_EQ(dialog.answer(), AskAnswer::No);
    // Only Yes writes to the record. After No the typed text is dropped and the caller still has
    // "p".
    EXPECT_EQ(login.password, QStringLiteral("p"));
}

class AppInfo : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // The switches live in the registry and outlast a single test, so the key is deleted
        // before each one. Nothing cleans up afterwards: what a test writes stays until the next
        // setup.
        platform::Registry::delete_key(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey);
    }
    // An empty result means that no number is stored under the name. The tests check for presence
    // and not for the number, so a stored 0 would count as a stored switch and fail them.
    static std::optional<std::uint32_t> Switch(std::string_view name) {
        const auto value =
            platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, name);
        return value ? value->as_dword() : std::nullopt;
    }
};

TEST_F(AppInfo, WithoutAUserABoxAnswersOkAndNeverStoresItsSwitch) {
    Unattended unattended;
    EXPECT_TRUE(CDlgAppInfo::ShowInfo("InfoExtCopy", "Text", nullptr, true));
    EXPECT_FALSE(Switch("InfoExtCopy"));
    // The last argument is false, yet the answer is true: without a user the box does not use the
    // value that a switched-off box returns.
    EXPECT_TRUE(CDlgAppInfo::Confirm("InfoReqAdd", "Sure?", nullptr, true, false));
    EXPECT_FALSE(Switch("InfoReqAdd"));
    // With nothing stored, the box counts as switched on.
    EXPECT_TRUE(CDlgAppInfo::IsEnabled("InfoExtCopy"));
}

TEST_F(AppInfo, ASwitchedOffBoxShowsNothing) {
    // A stored 0 switches the box off. ShowInfo then returns false, and Confirm returns its last
    // argument without asking, as the pair of calls below shows with true and then false.
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                          "InfoExtCut", platform::RegValue::dword(0)));
    EXPECT_FALSE(CDlgAppInfo::IsEnabled("InfoExtCut"));
    EXPECT_FALSE(CDlgAppInfo::ShowInfo("InfoExtCut", "Text", nullptr, false));
    EXPECT_TRUE(CDlgAppInfo::Confirm("InfoExtCut", "Sure?", nullptr, false, true));
    EXPECT_FALSE(CDlgAppInfo::Confirm("InfoExtCut", "Sure?", nullptr, false, false));
    EXPECT_TRUE(CDlgAppInfo::IsEnabled(""));
}

class Transparency : public ::testing::Test {
protected:
    Transparency() : frame_(true, {}) {
        qt_test::App();
        frame_.resize(300, 200);
        frame_.show();
    }
    // This member must stay declared before frame_. Members are initialised in the order of
    // declaration, and its initialiser creates the application, which has to exist before a widget
    // such as the frame is constructed.
    bool app_ = (qt_test::App(), true);
    CInnerFrm frame_;
};

TEST_F(Transparency, ModeOffDisablesTheOpacityAndPermanentPreviewsIt) {
    CDlgTransparency dialog(frame_);
    EXPECT_FALSE(dialog.opacity_slider()->isEnabled());
    // The disabled slider still takes a value from code. The value has no visible effect until
    // mode 1 is clicked, when it becomes the preview: 120 of 255 is about 0.47. The tolerance of
    // 0.01 is wider than two steps of 1/255, so rounding does not matter.
    dialog.opacity_slider()->setValue(120);
    QTest::mouseClick(dialog.mode_button(1), Qt::LeftButton);
    EXPECT_TRUE(dialog.opacity_slider()->isEnabled());
    EXPECT_FALSE(dialog.speed_slider()->isEnabled());
    EXPECT_NEAR(frame_.windowOpacity(), 120.0 / 255, 0.01);
    QTest::mouseClick(dialog.mode_button(2), Qt::LeftButton);
    EXPECT_TRUE(dialog.speed_slider()->isEnabled());
    EXPECT_TRUE(dialog.delay_box()->isEnabled());
    // Going back from mode 2 must disable speed and delay again, not just leave them as the last
    // mode set them.
    QTest::mouseClick(dialog.mode_button(1), Qt::LeftButton);
    EXPECT_FALSE(dialog.speed_slider()->isEnabled());
    EXPECT_FALSE(dialog.delay_box()->isEnabled());
}

TEST_F(Transparency, CancelRestoresTheFramesLookAndKeepsItsSettings) {
    CDlgTransparency dialog(frame_);
    QTest::mouseClick(dialog.mode_button(1), Qt::LeftButton);
    dialog.opacity_slider()->setValue(60);
    EXPECT_NEAR(frame_.windowOpacity(), 60.0 / 255, 0.01);
    // open() shows the dialog and returns at once, whereas exec() would block before the key could
    // be sent. The preview above already changed the frame before the dialog was shown, so Escape
    // has something to restore.
    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NEAR(frame_.windowOpacity(), 1.0, 0.01);
    // The preview touches only the window's opacity. The chosen mode is written to the frame on
    // OK, so after Escape it is still Off.
    EXPECT_EQ(frame_.mode, TransparencyMode::Off);
}

TEST_F(Transparency, OkWritesTheSettingsAndOpacityStaysAtLeast40) {
    CDlgTransparency dialog(frame_);
    // The slider's minimum is 40, so 10 is raised to 40 at once, and that raised value is what OK
    // later stores in min_opacity.
    dialog.opacity_slider()->setValue(10);
    EXPECT_EQ(dialog.opacity_slider()->value(), 40);
    QTest::mouseClick(dialog.mode_button(2), Qt::LeftButton);
    dialog.speed_slider()->setValue(4);
    dialog.delay_box()->setValue(9);
    dialog.open();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(frame_.mode, TransparencyMode::Automatic);
    EXPECT_EQ(frame_.min_opacity, 40);
    EXPECT_EQ(frame_.speed, 4);
    EXPECT_EQ(frame_.hold_seconds, 9);
}

TEST_F(Transparency, WithoutAUserTheDialogStillWaits) {
    Unattended unattended;
    CDlgTransparency dialog(frame_);
    CancelLater(dialog);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(FileDialog, OpenTakesItsExtensionFromTheFilterAndStartsInAnExistingFolder) {
    qt_test::App();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    // The filter string is a row of caption and pattern pairs split by bars and ended by a double
    // bar. Each pair becomes one Qt name filter, "Data sources|*.ds" turning into "Data sources
    // (*.ds)", and the first pattern supplies the default extension, ds.
    CKTFileDlg open("Data sources|*.ds|All files|*.*||", folder);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.defaultSuffix(), QStringLiteral("ds"));
    EXPECT_EQ(open.nameFilters(), QStringList({QStringLiteral("Data sources (*.ds)"),
                                               QStringLiteral("All files (*.*)")}));
    EXPECT_EQ(open.initial_name(), QString::fromStdString(folder + "*"));
    // A folder that does not exist is not used as a starting place, and the initial name stays
    // empty.
    CKTFileDlg missing("Data sources|*.ds||", "/nonexistent/folder/");
    EXPECT_TRUE(missing.initial_name().isEmpty());
    // An extension that is given, here xml, wins over the ds of the filter. With no file name
    // given, saving proposes "Unknown" in the folder, where opening proposes "*".
    CKTFileDlg save("Data sources|*.ds||", true, folder, nullptr, "xml");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save.defaultSuffix(), QStringLiteral("xml"));
    EXPECT_EQ(save.initial_name(), QString::fromStdString(folder + "Unknown"));
}

TEST(MenuFind, MenusAreFoundByTheirCaptionWithoutAmpersandOrCase) {
    qt_test::App();
    QMenu bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("Transparen&cy"));
    // The blanks around the caption are deliberate: the searches for "Panes" must find it with
    // both the blanks and the ampersand ignored.
    QMenu* panes = view->addMenu(QStringLiteral(" &Panes "));
    EXPECT_EQ(FindMenuByText(&bar, QStringLiteral("file"), nullptr, false), file);
    // The last argument decides whether submenus are searched too. Panes lies one level down, so
    // it is found only with true.
    EXPECT_EQ(FindMenuByText(&bar, QStringLiteral("Panes"), nullptr, false), nullptr);
    EXPECT_EQ(FindMenuByText(&bar, QStringLiteral("Panes"), nullptr, true), panes);
    int position = -1;
    // When the caption belongs to a plain entry, the result is the menu that holds the entry, and
    // position receives its index there: Transparency is entry 0 of View.
    EXPECT_EQ(FindMenuByText(&bar, QStringLiteral("TRANSPARENCY"), &position, true), view);
    EXPECT_EQ(position, 0);
    QAction* close = panes->addAction(QStringLiteral("&Close"));
    // The command number is kept in the action's data, where FindMenuByCommand looks for it. As
    // with captions, it returns the menu that holds the entry.
    close->setData(57602);
    EXPECT_EQ(FindMenuByCommand(&bar, 57602), panes);
    EXPECT_EQ(FindMenuByCommand(&bar, 1), nullptr);
    EXPECT_TRUE(SetSubMenuText(&bar, panes, QStringLiteral("&Window Panes")));
    EXPECT_EQ(FindMenuByText(&bar, QStringLiteral("window panes"), nullptr, true), panes);
    EXPECT_TRUE(RemoveSubMenu(&bar, panes));
    EXPECT_EQ(FindMenuByText(&bar, QStringLiteral("Panes"), nullptr, true), nullptr);
    // Once the submenu is no longer below the bar, removing or renaming it changes nothing and
    // returns false.
    EXPECT_FALSE(RemoveSubMenu(&bar, panes));
    EXPECT_FALSE(SetSubMenuText(&bar, panes, QStringLiteral("Gone")));
}

TEST(WindowFocus, EditFieldsAndTheFocusWithinAWindow) {
    qt_test::App();
    QWidget window;
    // The three controls are children of the window on the stack, which deletes them, so the test
    // does not.
    auto* edit = new QLineEdit(&window);
    auto* text = new QPlainTextEdit(&window);
    auto* button = new QPushButton(&window);
    EXPECT_TRUE(IsEditControl(edit));
    EXPECT_TRUE(IsEditControl(text));
    EXPECT_FALSE(IsEditControl(button));
    ForceForeground(&window);
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    // Focus changes may wait in the event queue, so they are processed before the focus is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(HasFocusWithin(&window));
    // Focus in a sibling does not count: the edit field has it, and it lies inside the window but
    // not inside the button.
    EXPECT_FALSE(HasFocusWithin(button));
}

TEST(TextHeight, WrappedTextIsTallerInANarrowWidth) {
    qt_test::App();
    const QFont font = QApplication::font();
    const QString words = QStringLiteral("one two three four five six seven eight nine ten");
    // Pixel heights depend on the fonts installed, so only the order is tested: at a width of 60
    // the ten words need several lines, at 2000 they fit on one.
    EXPECT_GT(MeasureTextHeight(font, words, 60), MeasureTextHeight(font, words, 2000));
}

TEST(ImageStore, IconsOfManagersAndLogEntries) {
    qt_test::App();
    CImageStore store;
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.ds_icons().size(), static_cast<std::size_t>(CImageStore::kDsIconCount));
    EXPECT_EQ(store.log_icons().size(), static_cast<std::size_t>(CImageStore::kLogIconCount));
    EXPECT_EQ(ManagerIcon(1), CImageStore::kComputer);
    EXPECT_EQ(ManagerIcon(2), CImageStore::kFtp);
    EXPECT_EQ(ManagerIcon(3), CImageStore::kHttp);
    EXPECT_EQ(ManagerIcon(4), CImageStore::kSftp);
    // A type without an icon gives -1, not a default picture, so callers must check before using
    // the result as an index.
    EXPECT_EQ(ManagerIcon(9), -1);
    EXPECT_EQ(CImageStore::LogEntryIcon(2, 1, false), CImageStore::kLogLevel1);
    // For entry type 2 the second argument selects the picture: 1 has one and 3 has none. Type 3
    // has no picture either, so -1 is an ordinary result here.
    EXPECT_EQ(CImageStore::LogEntryIcon(2, 3, false), -1);
    EXPECT_EQ(CImageStore::LogEntryIcon(4, 0, true), CImageStore::kLogFolder);
    EXPECT_EQ(CImageStore::LogEntryIcon(5, 0, false), CImageStore::kLogFile);
    EXPECT_EQ(CImageStore::LogEntryIcon(7, 0, false), CImageStore::kLogType7);
    EXPECT_EQ(CImageStore::LogEntryIcon(3, 0, false), -1);
}

// Every protocol of the library has the client's row: its picture, and a "new data source"
// command exactly when a user makes data sources of it.
TEST(ImageStore, EveryProtocolHasItsClientRow) {
    // The loop runs over the library's own list, so a protocol added there without a client row
    // fails this test.
    for (const KT_Protocol& protocol : KT_Protocols::all()) {
        const ClientProtocol* row = ClientProtocolOf(&protocol);
        ASSERT_NE(row, nullptr) << protocol.type;
        EXPECT_EQ(row->type, protocol.type);
        EXPECT_EQ(row->new_command != 0, protocol.new_user_source != nullptr) << protocol.type;
    }
}

TEST(ImageStore, NodeIconsFollowTheNodeAndWhatAFavouriteRefersTo) {
    using Node = CImageStore::Node;
    struct Case {
        Node node;
        int image;
        int selected;
    };
    // A node of type 8 takes the picture of what it refers to. Type 5 goes by group_kind, except
    // inside a folder, where the folder pictures win: group kind 2 gives kFtp outside and kFolder
    // inside. Only the folder rows have a different selected picture, and the unknown type 9 gives
    // -1 for both.
    const Case cases[] = {
        {{.type = 2}, CImageStore::kFtp, CImageStore::kFtp},
        {{.type = 8, .referred_type = 2}, CImageStore::kFtp, CImageStore::kFtp},
        {{.type = 8, .referred_type = 7}, CImageStore::kInstance, CImageStore::kInstance},
        {{.type = 5, .inside_folder = true, .group_kind = 2},
         CImageStore::kFolder,
         CImageStore::kOpenFolder},
        {{.type = 5, .group_kind = 2}, CImageStore::kFtp, CImageStore::kFtp},
        {{.type = 5, .group_kind = 6}, CImageStore::kDesktop, CImageStore::kDesktop},
        {{.type = 5, .group_kind = 8}, CImageStore::kFavorites, CImageStore::kFavorites},
        {{.type = 5, .group_kind = 1}, CImageStore::kFolder, CImageStore::kOpenFolder},
        {{.type = 1}, CImageStore::kComputer, CImageStore::kComputer},
        {{.type = 9}, -1, -1},
    };
    for (const Case& c : cases) {
        const auto images = NodeIcons(&c.node);
        EXPECT_EQ(images.image, c.image) << c.node.type << " " << c.node.group_kind;
        EXPECT_EQ(images.selected, c.selected) << c.node.type << " " << c.node.group_kind;
    }
    // A null node is accepted and counts as a folder when selected.
    EXPECT_EQ(NodeIcons(nullptr).selected, CImageStore::kOpenFolder);
}

TEST(Application, VersionTextIsEmptyWithoutAVersion) {
    qt_test::App();
    CTarvexApp app;
    EXPECT_TRUE(app.GetVersionText().isEmpty());
    // The version packs four numbers of 16 bits each, the highest first: 2, 8, 1 and 2. The first
    // three are joined with dots and the last one appears as a letter, 2 as b, which gives
    // "2.8.1b".
    app.product_version =
        (std::uint64_t{2} << 48) | (std::uint64_t{8} << 32) | (std::uint64_t{1} << 16) | 2;
    EXPECT_EQ(app.GetVersionText(), QStringLiteral("2.8.1b"));
    app.Init();
    EXPECT_FALSE(app.GetVersionText().isEmpty());
    // The fonts are checked only after Init() has run.
    EXPECT_EQ(app.fonts[2].pixelSize(), 13);
    EXPECT_TRUE(app.fonts[2].bold());
    EXPECT_TRUE(app.fonts[1].italic());
    EXPECT_EQ(CTarvexApp::ClipboardFormats().size(), 4u);
}

}  // namespace dialogs_test
