// The help index: keywords from hand-made pages (titles, headings at their anchors, keyword
// lines; one entry for a keyword in any case; tips left out), type-ahead, and the index in the
// help window over the installed pages: typing selects a keyword, Display shows its topic, a
// keyword of several pages asks which one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "qt_app.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/help_index.h"
#include "transfer/client/shell/ui/help_window.h"

namespace help_index_test {

namespace fs = std::filesystem;

using tarvex::HelpIndexEntry;
using tarvex::HelpIndexTopic;

// Makes the parent folders first, because an ofstream creates none and would fail without a word.
// The stream is a temporary, so the text is flushed and the file closed before Write returns, and
// the index builder reads complete pages.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// Gives each test a fresh help folder with three pages that yield keywords, one tip and one text
// file. The tests below count on exactly seven keywords, so another page or heading here changes
// that count, the expected table and the type-ahead rows.
class HelpIndexPages : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // A fatal failure in SetUp keeps the test body from running, so nothing is written
        // relative to an empty path when the temporary folder could not be made.
        ASSERT_TRUE(dir_.isValid());
        root_ = fs::path(dir_.path().toStdString());
        // Holds the awkward spellings together: a keyword line with doubled spaces and empty parts
        // between semicolons, an entity in a heading, one anchor set inside its heading and one by
        // the heading's own id, and a heading with inner markup that runs over a line break.
        Write(root_ / "a.htm",
              "<html><head><meta name=\"keywords\" content=\"SOCKS; passive  mode ;;\">"
              "<title>Zeta page</title></head><body><h1>Zeta page</h1>"
              "<h2><a name=\"x\"></a>Proxy &amp; firewall</h2><p>Text</p>"
              "<h3 id=\"y\"><b>Bold</b>\n words</h3></body></html>");
        // Repeats the heading of a.htm in other letter case, under an upper-case tag, so that two
        // pages have to meet under one keyword.
        Write(root_ / "html" / "b.htm",
              "<html><head><title>Alpha</title></head><body>"
              "<H2><a name=\"p\"></a>proxy &amp; Firewall</H2></body></html>");
        // Has no title, so its path relative to the help folder stands in as the topic's title.
        // The heading has no anchor either, so its topic is the bare page.
        Write(root_ / "html" / "untitled.htm", "<html><body><h2>Lonely</h2></body></html>");
        // Neither the tip's title nor the heading in notes.txt may reach the index; the exact size
        // check in the first test catches either one.
        Write(root_ / "tips" / "tip1.htm", "<html><head><title>Tip</title></head></html>");
        Write(root_ / "notes.txt", "<h1>Not a page</h1>");
    }
    // Ends in a slash, because the test of a missing folder appends a subfolder's name straight to
    // it.
    QString Folder() const { return QString::fromStdString(root_.string() + "/"); }

    // Deletes the folder with its pages when the fixture is destroyed; root_ is just a path into
    // it and is of use no longer than that.
    QTemporaryDir dir_;
    fs::path root_;
};

TEST_F(HelpIndexPages, KeywordsComeFromTitlesHeadingsAndKeywordLines) {
    const QList<HelpIndexEntry> index = tarvex::BuildHelpIndex(Folder());
    struct Row {
        const char* keyword;
        std::vector<HelpIndexTopic> topics;
    };
    // The order ignores case: "passive mode" stands between "Lonely" and "Proxy & firewall", while
    // a plain comparison of character codes would put it last, after "Zeta page".
    const std::vector<Row> expected = {
        {"Alpha", {{.title = Q("Alpha"), .topic = Q("html/b.htm")}}},
        {"Bold words", {{.title = Q("Zeta page"), .topic = Q("a.htm#y")}}},
        {"Lonely", {{.title = Q("html/untitled.htm"), .topic = Q("html/untitled.htm")}}},
        {"passive mode", {{.title = Q("Zeta page"), .topic = Q("a.htm")}}},
        // Spelled in two cases on two pages: one keyword, both topics by their pages' titles.
        {"Proxy & firewall",
         {{.title = Q("Alpha"), .topic = Q("html/b.htm#p")},
          {.title = Q("Zeta page"), .topic = Q("a.htm#x")}}},
        {"SOCKS", {{.title = Q("Zeta page"), .topic = Q("a.htm")}}},
        // The title and the heading without an anchor name one topic.
        {"Zeta page", {{.title = Q("Zeta page"), .topic = Q("a.htm")}}},
    };
    // Has to stop the test on a mismatch, because the loop reads both lists with the same index
    // and would run past the end of a shorter one.
    ASSERT_EQ(index.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HelpIndexEntry& entry = index[static_cast<qsizetype>(i)];
        EXPECT_EQ(entry.keyword, Q(expected[i].keyword)) << i;
        ASSERT_EQ(entry.topics.size(), static_cast<qsizetype>(expected[i].topics.size()))
            << expected[i].keyword;
        for (std::size_t t = 0; t < expected[i].topics.size(); ++t) {
            EXPECT_EQ(entry.topics[static_cast<qsizetype>(t)].title, expected[i].topics[t].title)
                << expected[i].keyword;
            EXPECT_EQ(entry.topics[static_cast<qsizetype>(t)].topic, expected[i].topics[t].topic)
                << expected[i].keyword;
        }
    }
}

TEST_F(HelpIndexPages, TypingSelectsTheFirstKeywordThatStartsWithTheText) {
    const QList<HelpIndexEntry> index = tarvex::BuildHelpIndex(Folder());
    ASSERT_EQ(index.size(), 7);
    // The typed text is trimmed and compared without case. When no keyword starts with it, the
    // next one in sort order is taken: "q" gives "SOCKS" and "Lonelyx" gives "passive mode".
    // Nothing sorts after "zz", so the last keyword is selected.
    const struct {
        const char* typed;
        const char* selected;
    } rows[] = {
        {"", "Alpha"},
        {"p", "passive mode"},
        {"PRO", "Proxy & firewall"},
        {" so ", "SOCKS"},
        {"q", "SOCKS"},
        {"b", "Bold words"},
        {"zz", "Zeta page"},
        {"Lonelyx", "passive mode"},
    };
    for (const auto& row : rows) {
        const int at = tarvex::HelpIndexMatch(index, Q(row.typed));
        ASSERT_GE(at, 0) << row.typed;
        EXPECT_EQ(index[at].keyword, Q(row.selected)) << row.typed;
    }
    // An empty index has no row to fall back on, so the result is -1 and a caller must test it
    // before using it as an index.
    EXPECT_EQ(tarvex::HelpIndexMatch({}, Q("a")), -1);
}

TEST_F(HelpIndexPages, PagesOfOneTitleAreToldApartByTheirTopic) {
    // Together with b.htm, the two new pages make three with the title "Alpha", which a reader
    // could not tell apart by title alone.
    Write(root_ / "html" / "c.htm",
          "<html><head><title>Alpha</title></head><body><h2 id=\"s\">Setup</h2></body></html>");
    Write(root_ / "html" / "d.htm", "<html><head><title>Alpha</title></head></html>");
    const QList<HelpIndexEntry> index = tarvex::BuildHelpIndex(Folder());
    const auto alpha = std::find_if(index.begin(), index.end(), [](const HelpIndexEntry& e) {
        return e.keyword == QStringLiteral("Alpha");
    });
    ASSERT_NE(alpha, index.end());
    QStringList titles;
    for (const HelpIndexTopic& topic : alpha->topics) titles.append(topic.title);
    // Each of the three titles gets its topic in brackets, not just the second and third, and the
    // list is ordered by them.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Alpha (html/b.htm)"),
                                   QStringLiteral("Alpha (html/c.htm)"),
                                   QStringLiteral("Alpha (html/d.htm)")}));
    // Alone under a keyword, a page keeps its plain title.
    const auto setup = std::find_if(index.begin(), index.end(), [](const HelpIndexEntry& e) {
        return e.keyword == QStringLiteral("Setup");
    });
    ASSERT_NE(setup, index.end());
    ASSERT_EQ(setup->topics.size(), 1);
    EXPECT_EQ(setup->topics.front().title, QStringLiteral("Alpha"));
}

TEST_F(HelpIndexPages, AMissingFolderGivesAnEmptyIndex) {
    EXPECT_TRUE(tarvex::BuildHelpIndex(Folder() + QStringLiteral("none/")).isEmpty());
}

// ---- the window over the installed pages

const fs::path kHelpDir = fs::path(TARVEX_SOURCE_DIR) / "data" / "transfer" / "help";

// Runs the real help window over the help pages of the source tree, so these tests depend on the
// wording and the anchors of those pages.
class HelpIndexWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // The path set is the parent of the help folder, since the window looks for "help/" below
        // the installation data folder.
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA,
                                      KT_File::from_native(kHelpDir.parent_path().string())));
    }
    // Window and path outlive a single test, so both are put back here. Instance() is null when a
    // test failed before it opened the window.
    void TearDown() override {
        if (tarvex::HelpWindow* window = tarvex::HelpWindow::Instance()) window->close();
        (void)KT_File::set_path(KT_PATH_INSTALL_DATA, KT_String());
    }
    // Fetched anew at each call, because a test here closes the window and opens the index again;
    // a stored pointer could refer to the closed one.
    static tarvex::HelpWindow* Window() { return tarvex::HelpWindow::Instance(); }
    static QUrl Shown() { return Window()->browser()->source(); }
    // Types `text` into the keyword field as a user would, replacing what it held.
    static void Type(const QString& text) {
        // keyClicks adds to what the field holds, so without this "bandwidth" typed after "port r"
        // would search for both texts run together.
        Window()->index_field()->clear();
        QTest::keyClicks(Window()->index_field(), text);
    }
    static QString Selected() {
        const QListWidgetItem* item = Window()->keywords()->currentItem();
        return item ? item->text() : QString();
    }
    // Answers the Topics Found question with the topic titled `title` (Cancel when empty).
    static void AnswerTopicsFound(const QString& title, QStringList* offered) {
        // Must be queued before the question opens, because the call that opens it blocks in the
        // dialog's own event loop, and that loop is what fires this timer. The list behind offered
        // has to live until then.
        QTimer::singleShot(0, [title, offered] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Topics Found"));
            auto* topics = dialog->findChild<QListWidget*>();
            ASSERT_NE(topics, nullptr);
            // Records the offered titles before answering, so that the caller can check them after
            // a Cancel too.
            for (int i = 0; i < topics->count(); ++i) offered->append(topics->item(i)->text());
            const QList<QListWidgetItem*> found = topics->findItems(title, Qt::MatchExactly);
            // A title that is not offered cancels as well; leaving the dialog open would hang the
            // test in its modal loop.
            if (title.isEmpty() || found.isEmpty()) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            topics->setCurrentItem(found.front());
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
};

TEST_F(HelpIndexWindow, TheIndexCommandOpensTheIndexBesideTheFocusWindowsTopic) {
    QWidget dialog;
    dialog.setProperty(tarvex::HelpWindow::kTopicProperty, QStringLiteral("html\\quickconn.htm"));
    // Carries no topic of its own, so the command has to find the one set on its parent. The topic
    // is written with a backslash and the shown file path has a slash.
    QWidget field(&dialog);
    tarvex::AppCommands commands;
    ASSERT_TRUE(commands.Run(tarvex::kCmdHelpIndex, &field));
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->side_tabs()->isVisible());
    EXPECT_EQ(Window()->side_tabs()->currentIndex(), 0);
    EXPECT_TRUE(Shown().toLocalFile().endsWith(QStringLiteral("html/quickconn.htm")));
    // Every page's title is a keyword; the tips are not.
    QStringList keywords;
    for (int i = 0; i < Window()->keywords()->count(); ++i)
        keywords.append(Window()->keywords()->item(i)->text());
    // A lower bound instead of an exact count, so new help pages do not break the test.
    EXPECT_GT(keywords.size(), 60);
    for (const char* title : {"FTP data source properties", "Options", "Quick connect"})
        EXPECT_TRUE(keywords.contains(Q(title), Qt::CaseInsensitive)) << title;
    // Without a focus window the index comes up beside the contents page.
    Window()->close();
    // Delivers the events that closing the window posted before the index is asked for again.
    QApplication::processEvents();
    ASSERT_TRUE(commands.Run(tarvex::kCmdHelpIndex, nullptr));
    EXPECT_TRUE(Shown().toLocalFile().endsWith(QStringLiteral("help/index.htm")));
}

TEST_F(HelpIndexWindow, TypingAndDisplayShowTheKeywordsTopic) {
    ASSERT_TRUE(tarvex::HelpWindow::ShowIndex());
    Type(QStringLiteral("port r"));
    EXPECT_EQ(Selected(), QStringLiteral("Port Ranges"));
    QTest::mouseClick(Window()->display_button(), Qt::LeftButton);
    EXPECT_TRUE(Shown().toLocalFile().endsWith(QStringLiteral("html/dspropftp.htm")));
    EXPECT_EQ(Shown().fragment(), QStringLiteral("ports"));
    // Enter in the field displays too.
    Type(QStringLiteral("bandwidth"));
    EXPECT_TRUE(Selected().startsWith(QStringLiteral("Bandwidth"), Qt::CaseInsensitive));
    QTest::keyClick(Window()->index_field(), Qt::Key_Return);
    EXPECT_TRUE(Shown().toLocalFile().endsWith(QStringLiteral("html/dspropmain.htm")));
    EXPECT_EQ(Shown().fragment(), QStringLiteral("bwt"));
}

TEST_F(HelpIndexWindow, AKeywordOfSeveralPagesAsksWhichTopic) {
    ASSERT_TRUE(tarvex::HelpWindow::ShowIndex());
    Type(QStringLiteral("server"));
    // The timer armed next expects a modal dialog, and that comes up just for a keyword with
    // several topics, so a wrong selection must end the test here.
    ASSERT_EQ(Selected(), QStringLiteral("Server"));
    QStringList offered;
    AnswerTopicsFound(QStringLiteral("SFTP data source properties"), &offered);
    ASSERT_TRUE(Window()->DisplaySelectedKeyword());
    for (const char* title : {"FTP data source properties", "SFTP data source properties"})
        EXPECT_TRUE(offered.contains(Q(title))) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end()));
    EXPECT_TRUE(Shown().toLocalFile().endsWith(QStringLiteral("html/dspropsftp.htm")));
    EXPECT_EQ(Shown().fragment(), QStringLiteral("main"));
    // Cancel leaves the page as it was.
    offered.clear();
    AnswerTopicsFound({}, &offered);
    EXPECT_FALSE(Window()->DisplaySelectedKeyword());
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_TRUE(Shown().toLocalFile().endsWith(QStringLiteral("html/dspropsftp.htm")));
}

}  // namespace help_index_test
