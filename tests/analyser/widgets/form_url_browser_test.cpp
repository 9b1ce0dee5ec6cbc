// The URL picker against a real web server: Python's http.server on 127.0.0.1 serving the
// fixture site. Following links, the returned address and title, the links it never follows, and
// the pages it will not show (too large, not HTML, not UTF-8, an error, a server that never
// answers).
#include "analyser/widgets/form_url_browser.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/widgets/python_http_server.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

class UrlBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        namespace fs = std::filesystem;
        site_ = home_.dir().str("site");
        const char* data = std::getenv("LV_TEST_DATA_DIR");
        ASSERT_NE(data, nullptr) << "LV_TEST_DATA_DIR is not set";
        fs::copy(fs::path(data) / "widgets" / "url-browser", site_);
        // A page past the size cap, made here rather than kept in the repository.
        std::string big = "<html><head><title>Big</title></head><body>";
        big.append(static_cast<std::size_t>(FormUrlBrowser::kMaxPageBytes), 'x');
        ASSERT_TRUE(platform::write_file_atomic(site_ + "/big.html", big));
        server_ = std::make_unique<qt_test::PythonHttpServer>(site_, home_.dir().str("server.log"));
        ASSERT_NE(server_->port(), 0) << "python3 -m http.server did not start";
    }

    // Fetches and waits for the end of the fetch; answers whether a page became current.
    static bool Fetch(FormUrlBrowser& form, const std::function<void()>& start) {
        QSignalSpy finished(&form, &FormUrlBrowser::fetchFinished);
        start();
        if (!finished.wait(10000)) return false;
        return finished.takeFirst().at(0).toBool();
    }

    common_test::IsolatedHome home_;
    std::string site_;
    std::unique_ptr<qt_test::PythonHttpServer> server_;
};

TEST_F(UrlBrowserTest, FollowingALinkReturnsItsAddressAndTitle) {
    FormUrlBrowser form;
    ASSERT_TRUE(Fetch(form, [&] { form.Init(server_->Url("index.html")); }));
    EXPECT_EQ(form.CurUrl(), server_->Url("index.html"));
    // The title is text: its markup shows as the characters it is made of.
    EXPECT_EQ(form.CurTitle(), "<b>x</b>");
    EXPECT_EQ(form.LabCurTitle()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(form.LabCurTitle()->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.LabCurUrl()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(form.PageView()->toPlainText().contains(QStringLiteral("Fixture site")));

    ASSERT_TRUE(Fetch(form, [&] { form.FollowLink(QUrl(QStringLiteral("page2.html?x=1&y=2"))); }));
    EXPECT_EQ(form.CurUrl(), server_->Url("page2.html?x=1&y=2"));
    EXPECT_EQ(form.CurTitle(), "Second & last page");

    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
}

TEST_F(UrlBrowserTest, ScriptAndFileLinksDoNothing) {
    FormUrlBrowser form;
    ASSERT_TRUE(Fetch(form, [&] { form.Init(server_->Url("index.html")); }));
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "ftp://127.0.0.1/"}) {
        form.FollowLink(QUrl(QString::fromLatin1(link)));
        EXPECT_FALSE(form.Loading()) << link;
        EXPECT_EQ(form.CurUrl(), server_->Url("index.html")) << link;
        EXPECT_TRUE(form.LabStatus()->text().contains(QStringLiteral("http and https")))
            << form.LabStatus()->text().toStdString();
    }
    form.Navigate("ftp://127.0.0.1/logs/");
    EXPECT_FALSE(form.Loading());
    EXPECT_TRUE(form.LabStatus()->text().contains(QStringLiteral("FTP")));
    form.Navigate("/etc/passwd");
    EXPECT_FALSE(form.Loading());
    EXPECT_EQ(form.CurUrl(), server_->Url("index.html"));
}

TEST_F(UrlBrowserTest, AddressesComeBackWithoutUserNameAndPassword) {
    FormUrlBrowser form;
    const std::string address =
        "http://someone:secret@127.0.0.1:" + std::to_string(server_->port()) + "/page2.html";
    ASSERT_TRUE(Fetch(form, [&] { form.Navigate(address); }));
    EXPECT_EQ(form.CurUrl(), server_->Url("page2.html"));
    EXPECT_EQ(form.EditAddress()->text().toStdString(), server_->Url("page2.html"));
}

TEST_F(UrlBrowserTest, PagesItWillNotShowGiveAMessage) {
    struct Row {
        const char* path;
        bool becomes_current;
        const char* status_part;
    };
    const Row rows[] = {
        {"big.html", true, "larger than"},
        {"notes.txt", true, "is not a web page"},
        {"latin1.html", true, "not UTF-8"},
        {"missing.html", false, "404"},
    };
    for (const Row& row : rows) {
        FormUrlBrowser form;
        EXPECT_EQ(Fetch(form, [&] { form.Navigate(server_->Url(row.path)); }), row.becomes_current)
            << row.path;
        EXPECT_TRUE(form.LabStatus()->text().contains(QString::fromLatin1(row.status_part)))
            << row.path << ": " << form.LabStatus()->text().toStdString();
    }
    FormUrlBrowser latin;
    ASSERT_TRUE(Fetch(latin, [&] { latin.Navigate(server_->Url("latin1.html")); }));
    EXPECT_EQ(latin.CurTitle(), "Caf\xC3\xA9");
}

TEST_F(UrlBrowserTest, AServerThatNeverAnswersTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    FormUrlBrowser form;
    form.SetTimeoutMs(300);
    const std::string address = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/";
    EXPECT_FALSE(Fetch(form, [&] { form.Navigate(address); }));
    EXPECT_TRUE(form.LabStatus()->text().contains(QStringLiteral("did not answer")));
    EXPECT_EQ(form.CurUrl(), "");
}

TEST_F(UrlBrowserTest, TheCloseBoxIsRefusedAndCancelGivesTwo) {
    FormUrlBrowser form;
    form.Init("");
    form.show();
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(form.isVisible());
    form.ButCancel()->click();
    EXPECT_EQ(form.Result(), 2);
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
