// The installed help pages: every topic a window of the client names opens its page in the help
// window, at its anchor; every link between the pages reaches a page and an anchor that exist; the
// pages are plain HTML the help browser shows (no scripts, no outside links, UTF-8).

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/kt_file.h"
#include "qt_app.h"
#include "transfer/client/shell/ui/help_window.h"

namespace help_pages_test {

namespace fs = std::filesystem;

// The help folder of the source tree, as it is installed.
const fs::path kHelpDir = fs::path(TARVEX_SOURCE_DIR) / "data" / "transfer" / "help";

// Topics the windows, sheets and pages set, also those made of a sheet's topic and a page's
// anchor (the FTP sheet's page "Port Ranges": html\dspropftp.htm#ports).
const std::vector<std::string> kTopics = {
    "html/ctrlwnd.htm", "html/ctrlwnd.htm#datasrc", "html/ctrlwnd.htm#requests",
    "html/ctrlwnd.htm#console", "html/quickconn.htm", "html/quickconn.htm#proxy",
    "html\\reqreswnd.htm", "html\\applogwnd.htm", "html\\cmdline.htm", "html/cmdline.htm",
    // Data-source sheets and their pages.
    "html\\dspropds.htm", "html\\dspropamode.htm", "html\\dspropconn.htm", "html\\dsproptrans.htm",
    "html\\nameconv.htm", "html\\ovrwrtrules.htm", "html\\dsproplayout.htm",
    "html/dsproplayout.htm", "html\\dspropproxy.htm", "html\\dspropftp.htm",
    "html\\dspropftp.htm#main_ds", "html\\dspropftp.htm#protocol", "html\\dspropftp.htm#dataconn",
    "html\\dspropftp.htm#ports", "html\\dspropftp.htm#advanced", "html\\dspropftp.htm#alogin",
    "html\\dsprophttp.htm", "html\\dsprophttp.htm#main", "html\\dsprophttp.htm#documents",
    "html\\dsprophttp.htm#protocol", "html\\dsprophttp.htm#advanced", "html\\dsprophttp.htm#webdav",
    "html\\dspropsftp.htm", "html\\dspropsftp.htm#main", "html\\dspropsftp.htm#protocol",
    "html\\dspropsftp.htm#advanced", "html\\dspropstd.htm", "html\\dspropstd.htm#main",
    // The options (the root's sheet) and the page that leads to each of its pages.
    "html\\dspropmain.htm", "html\\dspropmain.htm#main", "html\\dspropmain.htm#bwt",
    "html\\dspropmain.htm#uinterface", "html\\dspropmain.htm#uinterface-ctrl",
    "html\\dspropmain.htm#uinterface-browse", "html\\dspropmain.htm#uinterface-edit",
    "html\\dspropmain.htm#requests", "html\\dspropmain.htm#requests-resumption",
    "html\\dspropmain.htm#requests-parameters", "html\\dspropmain.htm#requests-advanced",
    "html\\dspropmain.htm#security", "html\\dspropmain.htm#owncert", "html\\dspropgrpds.htm",
    "html\\dspropgrpds.htm#main", "html\\dspropgrpds.htm#bwt", "html\\dspropgrpds.htm#uinterface",
    "html\\dspropgrpds.htm#uinterface-ctrl", "html\\dspropgrpds.htm#uinterface-browse",
    "html\\dspropgrpds.htm#uinterface-edit", "html\\dspropgrpds.htm#requests",
    "html\\dspropgrpds.htm#requests-resumption", "html\\dspropgrpds.htm#requests-parameters",
    "html\\dspropgrpds.htm#requests-advanced", "html\\dspropgrpds.htm#security",
    "html\\dspropgrpds.htm#owncert",
    // Browse windows and their dialogs.
    "html/browsewnd.htm", "html\\browsewnd.htm#filelist", "html\\browsewnd.htm#filetree",
    "html\\browsewnd.htm#details", "html\\bookmarks.htm", "html\\filefilter.htm",
    "html\\filelistcolsel.htm", "html\\fileprop.htm",
    // Requests, their sheets and the anchors their pages add to the sheet's topic.
    "html\\reqinfownd.htm", "html/reqinfownd.htm", "html/exportsm.htm", "html\\exportsm.htm", "html\\transparcp.htm",
    "html\\transparcp.htm#advanced", "html\\transparcp.htm#opmode", "html\\transparfind.htm",
    "html\\transparfind.htm#advanced", "html\\transparcmp.htm", "html\\transparcmp.htm#advanced",
    "html\\transparrepl.htm", "html\\transparrepl.htm#advanced", "html\\transparren.htm",
    "html\\transparren.htm#convname", "html\\transparconvn.htm", "html\\transparconvn.htm#convname",
    "html\\transparrm.htm", "html\\transparrm.htm#advanced", "html\\transparmkdir.htm",
    "html\\transparmkdir.htm#main", "html\\transparlock.htm", "html\\transparlock.htm#advanced",
    "html\\transparunlock.htm", "html\\transparunlock.htm#advanced", "html\\transparcrawl.htm",
    "html\\transparcrawl.htm#advanced", "html\\transparwatch.htm", "html\\transparwatch.htm#main",
    "html\\transparfset.htm", "html\\transparff.htm", "html\\transparschd.htm",
    "html\\transparname.htm"};

// Gives an empty string when the file cannot be opened, so a missing page looks like one without
// anchors and fails the caller's check instead of ending the run.
QString ReadPage(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The anchors a page defines: <a name="x"> and id="x".
QSet<QString> AnchorsOf(const QString& html) {
    // Accepts double-quoted, non-empty values in any letter case, with or without spaces around
    // the equals sign; id="ports" yields "ports". An anchor written with single quotes or no
    // quotes would not be found, and links to it would be reported. Static, so the pattern is
    // compiled once.
    static const QRegularExpression kAnchor(QStringLiteral(R"re(\b(?:name|id)\s*=\s*"([^"]+)")re"),
                                            QRegularExpression::CaseInsensitiveOption);
    QSet<QString> anchors;
    for (const QRegularExpressionMatch& match : kAnchor.globalMatch(html))
        anchors.insert(match.captured(1));
    return anchors;
}

// Collects pages in all subfolders, the tips included, in whatever order the file system gives
// them. The extension is compared with case, so a page must end in lower-case ".htm" to be
// checked.
std::vector<fs::path> Pages() {
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kHelpDir))
        if (entry.is_regular_file() && entry.path().extension() == ".htm")
            pages.push_back(entry.path());
    return pages;
}

// Points the installation data folder at the source tree for each test and undoes that afterwards,
// since the path and the help window are shared by the whole process.
class HelpPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // Checked first because the recursive iterator in Pages() throws on a folder that does not
        // exist.
        ASSERT_TRUE(fs::is_directory(kHelpDir)) << kHelpDir;
        // The help folder is "help/" below the installation data folder.
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA,
                                      KT_File::from_native(kHelpDir.parent_path().string())));
    }
    void TearDown() override {
        // Null when the test opened no help window, as in those that just read files.
        if (tarvex::HelpWindow* window = tarvex::HelpWindow::Instance()) window->close();
        (void)KT_File::set_path(KT_PATH_INSTALL_DATA, KT_String());
    }
};

TEST_F(HelpPagesTest, EveryTopicOpensItsPageAtItsAnchor) {
    for (const std::string& topic : kTopics) {
        const QString text = QString::fromStdString(topic);
        // Stops at the first topic without a page, because the next line uses the window without a
        // null check.
        ASSERT_TRUE(tarvex::HelpWindow::ShowHelpTopic(text)) << topic << ": no page";
        const QUrl shown = tarvex::HelpWindow::Instance()->browser()->source();
        // Splits the topic as the window must: "html\dspropftp.htm#ports" becomes the page
        // "html/dspropftp.htm" and the anchor "ports". The backslash is turned round because the
        // browser's local path uses slashes.
        QString page = text.section(QLatin1Char('#'), 0, 0);
        page.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The slash in front makes the whole relative path match, so a folder whose name merely
        // ends in "html" would not pass.
        EXPECT_TRUE(shown.toLocalFile().endsWith(QLatin1Char('/') + page)) << topic;
        const QString anchor = text.section(QLatin1Char('#'), 1);
        // For a topic without "#" the section is empty, so this also checks that no fragment was
        // added.
        EXPECT_EQ(shown.fragment(), anchor) << topic;
        if (anchor.isEmpty()) continue;
        // The browser's address repeats the requested fragment whether or not the page defines it,
        // so the page itself has to be read to know that the anchor exists.
        EXPECT_TRUE(AnchorsOf(ReadPage(kHelpDir / page.toStdString())).contains(anchor))
            << topic << ": the page has no such anchor";
    }
}

// F1 finds the topic of the nearest window, in either property a window may carry it in.
TEST_F(HelpPagesTest, ContextHelpOpensTheTopicOfTheNearestWindow) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {tarvex::HelpWindow::kTopicProperty, "html/ctrlwnd.htm#console"},
        {"helpTopic", "html/ctrlwnd.htm#requests"},
        {"helpTopic", "html\\dspropftp.htm#ports"}};
    // The topic sits on the outer widget and help is asked for on the inner one, so each case
    // passes only if the search climbs to the parent and reads that property name.
    for (const auto& [property, topic] : cases) {
        QWidget outer;
        outer.setProperty(property, QString::fromStdString(topic));
        QWidget inner(&outer);
        ASSERT_TRUE(tarvex::HelpWindow::ShowContextHelp(&inner)) << topic;
        const QUrl shown = tarvex::HelpWindow::Instance()->browser()->source();
        QString page = QString::fromStdString(topic).section(QLatin1Char('#'), 0, 0);
        page.replace(QLatin1Char('\\'), QLatin1Char('/'));
        EXPECT_TRUE(shown.toLocalFile().endsWith(page)) << topic;
        // Relies on each case having a "#". Without one, find gives npos, adding 1 wraps to 0, and
        // the whole topic would be compared with the fragment.
        EXPECT_EQ(shown.fragment().toStdString(), topic.substr(topic.find('#') + 1)) << topic;
    }
}

// Topics written into the client's sources ("html\\x.htm" literals) are all in the table above,
// so a new window cannot name a page that was never written.
TEST_F(HelpPagesTest, EveryTopicInTheClientSourcesIsInTheTable) {
    const std::set<std::string> table(kTopics.begin(), kTopics.end());
    // Works on source text, where a backslash in a literal is written twice, so the pattern asks
    // for two backslashes or one slash. File names are limited to lower-case letters, digits and
    // underscores, and anchors may also hold a hyphen.
    static const QRegularExpression kLiteral(
        QStringLiteral(R"re("(html(?:\\\\|/)[a-z_0-9]+\.htm(?:#[a-z_\-0-9]+)?)")re"));
    const fs::path sources = fs::path(TARVEX_SOURCE_DIR) / "transfer" / "client";
    int found = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources)) {
        const std::string extension = entry.path().extension().string();
        // Skips folders and files other than .cpp and .h before reading them.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        for (const QRegularExpressionMatch& match : kLiteral.globalMatch(ReadPage(entry.path()))) {
            QString topic = match.captured(1);
            // Turns the source spelling into the string the program holds, which is what the table
            // contains. Slash and backslash forms stay distinct, so a topic written both ways,
            // such as the command-line page, needs two rows in the table.
            topic.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            ++found;
            EXPECT_TRUE(table.contains(topic.toStdString()))
                << topic.toStdString() << " in " << entry.path();
        }
    }
    // Without this the test would pass on a wrong folder or a pattern that matches nothing.
    EXPECT_GT(found, 0) << "no topic found below " << sources;
}

TEST_F(HelpPagesTest, LinksBetweenPagesReachAPageAndAnAnchor) {
    static const QRegularExpression kHref(QStringLiteral(R"re(href\s*=\s*"([^"]*)")re"),
                                          QRegularExpression::CaseInsensitiveOption);
    std::map<fs::path, QSet<QString>> anchors;
    const std::vector<fs::path> pages = Pages();
    // Guards against an almost empty list of pages, over which the loops below would prove little.
    ASSERT_GT(pages.size(), 40u);
    // Gathers the anchors of all pages before any link is followed, since a link may lead to a
    // page that comes later in the list. Canonical paths as keys let different relative spellings
    // of a page meet in one entry.
    for (const fs::path& page : pages)
        anchors[fs::weakly_canonical(page)] = AnchorsOf(ReadPage(page));
    for (const fs::path& page : pages) {
        for (const QRegularExpressionMatch& match : kHref.globalMatch(ReadPage(page))) {
            const QString link = match.captured(1);
            const std::string where = page.filename().string() + " -> " + link.toStdString();
            // A colon marks a scheme such as "https:" or "mailto:", so this rules out links that
            // leave the help folder's pages.
            ASSERT_FALSE(link.contains(QLatin1Char(':'))) << where << ": pages link only pages";
            const QString file = link.section(QLatin1Char('#'), 0, 0);
            const QString anchor = link.section(QLatin1Char('#'), 1);
            // A link such as "#ports" has no file part and stays on its own page; others are
            // resolved against the folder of the page that holds them. weakly_canonical accepts a
            // path that does not exist, so a broken link reaches the check below instead of
            // throwing.
            const fs::path target =
                file.isEmpty() ? page
                               : fs::weakly_canonical(page.parent_path() / file.toStdString());
            // Must come before the lookup with [], which would insert an empty set for an unknown
            // page.
            ASSERT_TRUE(anchors.contains(fs::weakly_canonical(target))) << where;
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(anchors[fs::weakly_canonical(target)].contains(anchor)) << where;
            }
        }
    }
}

TEST_F(HelpPagesTest, PagesArePlainUtf8HtmlWithATitle) {
    for (const fs::path& page : Pages()) {
        // Reads the bytes itself, because ReadPage converts them at once and replaces invalid
        // sequences without reporting them.
        QFile file(QString::fromStdString(page.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QByteArray bytes = file.readAll();
        // A new decoder for each page, since an error once met stays set in it and would be blamed
        // on the pages that follow.
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder's result is converted lazily, so storing it as a QString is what runs the
        // decoding; hasError() says nothing useful before that.
        const QString html = decoder(bytes);
        EXPECT_FALSE(decoder.hasError()) << page << ": not UTF-8";
        EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << page;
        // Tips are held to the encoding and script rules above, but need no title or main heading.
        if (page.parent_path().filename() == "tips") continue;
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"), Qt::CaseInsensitive)) << page;
        EXPECT_TRUE(html.contains(QStringLiteral("<h1>"), Qt::CaseInsensitive)) << page;
    }
}

}  // namespace help_pages_test
