// Opening addresses and documents with the desktop (WinApi::ShellOpen, behind UiHooks::OpenUrl,
// which every Open, Help and link of the program goes through), with a stand-in xdg-open first
// on PATH: an opener that is missing, fails or is killed shows the address in a selectable
// field, one that succeeds shows nothing and is handed the address.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "qtshared/desktop_open.h"
#include "qtshared/form_open_failed.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

namespace fs = std::filesystem;

// The open FormOpenFailed, waiting up to ms for one to appear (nullptr when none does).
FormOpenFailed* OpenFailedForm(int ms) {
    QElapsedTimer waited;
    waited.start();
    do {
        QApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<FormOpenFailed*>(window); form && form->isVisible())
                return form;
        QThread::msleep(10);
    } while (waited.elapsed() < ms);
    return nullptr;
}

struct OpenerCase {
    const char* name;
    const char* script;  // the body of the stand-in xdg-open; nullptr: there is none on PATH
    const char* target;  // what the program asks to open
    const char* shown;   // the address the message shows ("" when no message is expected)
    const char* reason;  // a part of the message's reason
};

class ShellOpen : public ::testing::TestWithParam<OpenerCase> {
protected:
    void SetUp() override {
        qt_test::App();
        {
            Services widget_hooks = Services::Current();
            UiHooks::AddWidgetUiHooks(widget_hooks);
            Services::Install(std::move(widget_hooks));
        }
    }
    void TearDown() override {
        Services::Replace(&Services::message_box, nullptr);
        Services::Replace(&Services::open_url, nullptr);
        Services::Replace(&Services::active_window, nullptr);
        fs::remove_all(folder_);
    }
    // A folder of its own holding the stand-in opener, which records its arguments in "args".
    void InstallOpener(const char* script) {
        fs::create_directories(folder_ / "bin");
        if (script == nullptr) return;
        const fs::path opener = folder_ / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '"
                              << (folder_ / "args").string() << "'\n"
                              << script << "\n";
        fs::permissions(opener, fs::perms::owner_all);
    }
    const fs::path folder_ =
        fs::temp_directory_path() / ("lv-shell-open-" + std::to_string(::getpid()));
};

TEST_P(ShellOpen, AFailedOpenerNamesTheAddressInASelectableField) {
    const OpenerCase& row = GetParam();
    InstallOpener(row.script);
    const common_test::ScopedEnv path("PATH", (folder_ / "bin").string());

    UiHooks::OpenUrl(row.target);

    FormOpenFailed* form = OpenFailedForm(std::string(row.shown).empty() ? 1500 : 10000);
    if (std::string(row.shown).empty()) {
        EXPECT_EQ(form, nullptr) << form->LabMessage()->text().toStdString();
        std::ifstream args(folder_ / "args");
        std::string handed;
        std::getline(args, handed);
        EXPECT_EQ(handed, row.target);
        return;
    }
    ASSERT_NE(form, nullptr) << "no message for a failed opener";
    EXPECT_EQ(form->EditAddress()->text().toStdString(), row.shown);
    EXPECT_TRUE(form->EditAddress()->isReadOnly());
    EXPECT_EQ(form->EditAddress()->selectedText().toStdString(), row.shown);
    EXPECT_NE(form->LabMessage()->text().toStdString().find(row.reason), std::string::npos)
        << form->LabMessage()->text().toStdString();
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenFailedForm(0), nullptr);
}

// The failure arrives after the program stopped being the active one (the browser took over, the
// window that asked has gone): the message opens over the window that asked while it is shown,
// else over the program's window, never at the screen's corner.
TEST_F(ShellOpen, TheMessageOpensOverTheWindowThatAsked) {
    InstallOpener("exit 3");
    const common_test::ScopedEnv path("PATH", (folder_ / "bin").string());
    QWidget main_window;
    main_window.setGeometry(50, 40, 700, 500);
    main_window.show();
    for (const bool asker_stays : {true, false}) {
        QWidget asker;
        asker.setGeometry(250, 300, 300, 200);
        asker.show();
        QApplication::setActiveWindow(&asker);
        QApplication::processEvents();
        UiHooks::OpenUrl("https://example.org/report");
        QApplication::setActiveWindow(nullptr);
        if (!asker_stays) asker.hide();
        QApplication::processEvents();
        FormOpenFailed* form = OpenFailedForm(10000);
        ASSERT_NE(form, nullptr);
        const QWidget& over = asker_stays ? asker : main_window;
        EXPECT_EQ(form->parentWidget(), &over) << asker_stays;
        const QPoint off = form->frameGeometry().center() - over.frameGeometry().center();
        EXPECT_LE(off.manhattanLength(), 4) << asker_stays << " centred over its window";
        form->close();
        QApplication::processEvents();
    }
}

// The transfer client opens through the same code: its message names the client, not the
// analyser.
TEST_F(ShellOpen, TheMessageNamesTheProgramThatAsked) {
    InstallOpener("exit 4");
    const common_test::ScopedEnv path("PATH", (folder_ / "bin").string());
    QtShared::ShellOpen("https://example.org/help", "Tarvex", "Tarvex");
    FormOpenFailed* form = OpenFailedForm(10000);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle().toStdString(), "Tarvex");
    const std::string text = form->LabMessage()->text().toStdString();
    EXPECT_EQ(text.rfind("Tarvex could not show this page in your web browser.", 0), 0u) << text;
    EXPECT_EQ(text.find("Logvane"), std::string::npos) << text;
    form->close();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Openers, ShellOpen,
    ::testing::Values(
        OpenerCase{.name = "Missing",
                   .script = nullptr,
                   .target = "file:///srv/reports/Run%201/Html/index.htm",
                   .shown = "/srv/reports/Run 1/Html/index.htm",
                   .reason = "could not be started"},
        OpenerCase{.name = "Fails",
                   .script = "exit 3",
                   .target = "https://example.org/help?a=1",
                   .shown = "https://example.org/help?a=1",
                   .reason = "found no program on this computer to open it with (exit code 3)"},
        OpenerCase{.name = "FailsOtherwise",
                   .script = "exit 9",
                   .target = "file:///srv/logs/access.log",
                   .shown = "/srv/logs/access.log",
                   .reason = "ended with exit code 9 without opening it"},
        OpenerCase{.name = "Killed",
                   .script = "kill -9 $$",
                   .target = "file:///srv/reports/index.htm",
                   .shown = "/srv/reports/index.htm",
                   .reason = "stopped abnormally"},
        OpenerCase{.name = "Succeeds",
                   .script = "exit 0",
                   .target = "https://example.org/",
                   .shown = "",
                   .reason = ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
