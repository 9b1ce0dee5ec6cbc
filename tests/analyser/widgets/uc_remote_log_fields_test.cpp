// The remote-log fields both log wizards show: values in and out trimmed, the user name off for an
// anonymous log-on, and the browse button disabled with its caption saying why.
#include "analyser/widgets/uc_remote_log_fields.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/analyser/widgets/qt_app.h"

namespace uc_remote_log_fields_test {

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
    fields.CheckAnonymous()->click();
    EXPECT_TRUE(fields.EditUserName()->isEnabled());
    EXPECT_TRUE(fields.LabEditUserName()->isEnabled());
    EXPECT_FALSE(fields.Read().Anonymous);
    fields.CheckAnonymous()->click();
    EXPECT_FALSE(fields.EditUserName()->isEnabled());
    EXPECT_TRUE(fields.Read().Anonymous);
}

TEST(UcRemoteLogFields, TheBrowseButtonIsOffAndTheCaptionSaysToType) {
    qt_test::App();
    UcRemoteLogFields fields;
    fields.show();
    EXPECT_FALSE(fields.ButBrowseUrl()->isEnabled());
    EXPECT_TRUE(fields.LabBrowseUrl()->isVisible());
    EXPECT_TRUE(fields.LabBrowseUrl()->text().contains(QStringLiteral("Please type both")));
    for (const char* label : {"LabEditHostName", "LabEditUserName", "LabEditLogsDir"}) {
        const auto* caption = fields.findChild<QLabel*>(QString::fromLatin1(label));
        ASSERT_NE(caption, nullptr) << label;
        EXPECT_NE(caption->buddy(), nullptr) << label;
    }
}

}  // namespace uc_remote_log_fields_test
