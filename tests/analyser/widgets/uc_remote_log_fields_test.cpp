// The remote-log fields both log wizards show: values in and out trimmed, the user name off for an
// anonymous log-on, and the browse button: off without a picker, with one handing it the values
// and showing the server and directory it changed.
#include "analyser/widgets/uc_remote_log_fields.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "tests/analyser/widgets/qt_app.h"

namespace uc_remote_log_fields_test {

// Blanks are cut when the values are read, not case or slashes: "  FTP.Example.com " reads as
// "FTP.Example.com" and " /www/logs/  " keeps its last slash. The user name is not edited here, so
// it must come back as it was shown.
TEST(UcRemoteLogFields, ShowsAndReadsTheValuesTrimmed) {
    qt_test::App();
    UcRemoteLogFields fields;
    fields.Show(
        {.Server = "ftp.example.com", .Anonymous = false, .UserName = "bob", .LogsDir = "/logs/"});
    EXPECT_EQ(fields.EditHostName()->text(), QStringLiteral("ftp.example.com"));
    EXPECT_TRUE(fields.EditUserName()->isEnabled());
    fields.EditHostName()->setText(QStringLiteral("  FTP.Example.com "));
    fields.EditLogsDir()->setText(QStringLiteral(" /www/logs/  "));
    const UcRemoteLogFields::Values read = fields.Read();
    EXPECT_EQ(read.Server, "FTP.Example.com");
    EXPECT_EQ(read.UserName, "bob");
    EXPECT_EQ(read.LogsDir, "/www/logs/");
    EXPECT_FALSE(read.Anonymous);
}

TEST(UcRemoteLogFields, AnAnonymousLogOnTurnsTheUserNameOff) {
    qt_test::App();
    UcRemoteLogFields fields;
    fields.Show({.Server = "ftp.example.com", .Anonymous = true, .UserName = {}, .LogsDir = "/"});
    EXPECT_FALSE(fields.EditUserName()->isEnabled());
    EXPECT_FALSE(fields.LabEditUserName()->isEnabled());
    // click() toggles the box as a user would, so the enabled state has to follow the check box
    // itself and not just the values given to Show. The caption must follow its field both ways.
    fields.CheckAnonymous()->click();
    EXPECT_TRUE(fields.EditUserName()->isEnabled());
    EXPECT_TRUE(fields.LabEditUserName()->isEnabled());
    EXPECT_FALSE(fields.Read().Anonymous);
    fields.CheckAnonymous()->click();
    EXPECT_FALSE(fields.EditUserName()->isEnabled());
    EXPECT_TRUE(fields.Read().Anonymous);
}

TEST(UcRemoteLogFields, TheBrowseButtonPicksThroughItsPicker) {
    qt_test::App();
    UcRemoteLogFields fields;
    // isVisible is false for a child of a window that is not shown, so the check of LabBrowseUrl
    // below needs this.
    fields.show();
    EXPECT_FALSE(fields.ButBrowseUrl()->isEnabled()) << "no picker";
    EXPECT_TRUE(fields.LabBrowseUrl()->isVisible());
    // The captions are found by object name, so renaming one in the form fails here. The buddy is
    // the field that gets the focus from the caption's shortcut.
    for (const char* label : {"LabEditHostName", "LabEditUserName", "LabEditLogsDir"}) {
        const auto* caption = fields.findChild<QLabel*>(QString::fromLatin1(label));
        ASSERT_NE(caption, nullptr) << label;
        EXPECT_NE(caption->buddy(), nullptr) << label;
    }
    // The blanks around the server stay in the field after Show, while the picker must be handed
    // the trimmed name.
    fields.Show(
        {.Server = " ftp.example.com ", .Anonymous = false, .UserName = "bob", .LogsDir = "logs"});
    std::vector<std::string> asked;
    bool answer = false;
    // The picker overwrites its values even when it answers false, which shows that a refused pick
    // is dropped by the fields. It captures answer by reference, so the same picker can accept
    // later.
    fields.SetPicker([&](UcRemoteLogFields::Values& values) {
        asked.push_back(values.Server + "|" + values.UserName + "|" + values.LogsDir);
        values.Server = "127.0.0.1:2121";
        values.UserName = "changed";
        values.LogsDir = "/srv/logs";
        return answer;
    });
    ASSERT_TRUE(fields.ButBrowseUrl()->isEnabled());
    fields.ButBrowseUrl()->click();  // not picked: nothing changes
    EXPECT_EQ(fields.EditHostName()->text(), QStringLiteral(" ftp.example.com "));
    EXPECT_EQ(fields.EditLogsDir()->text(), QStringLiteral("logs"));
    answer = true;
    fields.ButBrowseUrl()->click();
    EXPECT_EQ(fields.EditHostName()->text(), QStringLiteral("127.0.0.1:2121"));
    EXPECT_EQ(fields.EditLogsDir()->text(), QStringLiteral("/srv/logs"));
    EXPECT_EQ(fields.EditUserName()->text(), QStringLiteral("bob")) << "a pick keeps the user";
    // The second call gets the same values as the first: nothing of the refused pick leaked into
    // the fields.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"ftp.example.com|bob|logs", "ftp.example.com|bob|logs"}));
    // An empty picker counts as none, so the button goes off again.
    fields.SetPicker(nullptr);
    EXPECT_FALSE(fields.ButBrowseUrl()->isEnabled());
}

}  // namespace uc_remote_log_fields_test
