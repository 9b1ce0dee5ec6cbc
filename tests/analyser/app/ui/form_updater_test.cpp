// The configuration-file updater against openssl s_server -HTTP on 127.0.0.1 (a test CA and an
// Ed25519 signing key made for the run): a signed, newer Search.xml is offered, downloaded,
// checked and put in place; every kind of bad answer is refused and leaves the installed files
// as they were.
#include "analyser/ui/app/form_updater.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "analyser/app/config_update.h"
#include "analyser/ui/app/config_download.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "peer_rig.h"
#include "platform/atomic_file.h"
#include "test_pki.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"
#include "tests/analyser/widgets/python_http_server.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

namespace fs = std::filesystem;

// Builds the smallest data file the tests need: a root element with one Version. Date and SubBuild
// stay at 2026-12-13 and 1 whatever id is passed, so DataFile("SearchObjects", "2027-01-02-1") is
// newer by its Id attribute alone. The version column expected after a download therefore comes
// from Id.
std::string DataFile(std::string_view root, std::string_view id, bool edited = false) {
    return "<?xml version=\"1.0\"?>\n<" + std::string(root) + ">\n  <Version Id=\"" +
           std::string(id) + "\" UserEdited=\"" + (edited ? "True" : "False") +
           "\"><Date>2026-12-13</Date><SubBuild>1</SubBuild><Comments><![CDATA[]]></Comments>"
           "</Version>\n</" +
           std::string(root) + ">\n";
}

// One ConfigFile element of the published list. The name goes in unescaped and the hash unchecked,
// which lets a test list "../x" or a hash that fits no file. The notes sit in CDATA so that markup
// such as <b> reaches the form as characters; notes holding "]]>" would end the section early.
std::string Entry(std::string_view name, std::string_view sha, std::string_view id,
                  std::string_view notes = "<b>More engines</b>") {
    return "<ConfigFile BaseExt=\"" + std::string(name) + "\" Sha256=\"" + std::string(sha) +
           "\"><Description>" + std::string(name) + " list</Description><Versions><Version Id=\"" +
           std::string(id) +
           "\" UserEdited=\"False\"><Date>2027-01-02</Date><SubBuild>1</SubBuild>"
           "<Comments><![CDATA[" +
           std::string(notes) + "]]></Comments></Version></Versions></ConfigFile>";
}

// Each test gets its own program state, signing key and served folder, but the pinned key path,
// the update address and Qt's default TLS configuration belong to the whole process. A test has to
// set the update address before it downloads anything.
class FormUpdaterTest : public ::testing::Test {
protected:
    // The steps build on each other: the Qt application first, then the program state that
    // supplies the roaming folder, then the certificates and keys. A failed ASSERT ends SetUp and
    // skips the test body, yet TearDown still runs.
    void SetUp() override {
        qt_test::App();
        state_ = std::make_unique<site_test::ProgramState>();
        boxes_ = std::make_unique<ui_test::Boxes>(MsgAnswer::Yes);  // Yes to every question
        std::string why;
        pki_ = peers::TestPki::make(why);
        ASSERT_NE(pki_, nullptr) << why;
        // One private folder for the run: the served files in www/, the keys beside them.
        work_ = peers::temp_dir("updater");
        ASSERT_FALSE(work_.empty());
        serve_ = work_ + "/www";
        fs::create_directories(serve_);
        // Ends with a slash, so Install, Installed and the existence checks append a file name
        // directly.
        roaming_ = Globals::Settings()->AppDataRoamingDirWithSlash();
        // Installed: every data file, Search.xml older than the published one, UserAgents edited.
        for (const ConfigUpdate::DataFile& data : ConfigUpdate::kDataFiles)
            Install(data.base_ext,
                    DataFile(data.root, "2026-12-13-1", data.base_ext == "UserAgents.XML"));
        // The signing key of this run; the program trusts only its public half.
        ASSERT_EQ(peers::run_program({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519",
                                      "-out", work_ + "/sign.key"}),
                  0);
        key_ = work_ + "/sign.key";
        // Derives the public half from the private key just made. The two must stay a pair, or the
        // lists signed by ServeList would fail the updater's signature check.
        ASSERT_EQ(peers::run_program({"/usr/bin/openssl", "pkey", "-in", key_, "-pubout", "-out",
                                      work_ + "/sign.pub"}),
                  0);
        ConfigUpdate::SetPinnedKeyPathForTesting(work_ + "/sign.pub");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Copied before the test CA is added. QSslConfiguration is a value type, so the change to
        // tls below leaves this copy alone and TearDown can put it back.
        saved_tls_ = tls;
        // Connections that start from Qt's default configuration now accept certificates issued by
        // the test CA. Without it the handshake with the local server would fail before a list is
        // read.
        tls.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(pki_->ca_cert)));
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    void TearDown() override {
        QSslConfiguration::setDefaultConfiguration(saved_tls_);
        ConfigUpdate::SetPinnedKeyPathForTesting({});
        // The folder name is still empty when SetUp stopped before or at temp_dir; there is
        // nothing to remove then.
        if (!work_.empty()) peers::remove_tree(work_);
        boxes_.reset();
        state_.reset();
    }

    // An ASSERT inside a helper returns from that helper alone. The failure is recorded, but the
    // calling test or SetUp carries on; the same holds for Serve and ServeList.
    void Install(std::string_view name, const std::string& text) {
        ASSERT_TRUE(platform::write_file_atomic(roaming_ + std::string(name), text));
    }
    std::string Installed(std::string_view name) const {
        // An absent file yields a text that equals no data file, so a comparison fails with a
        // readable message instead of reading an empty optional.
        return platform::read_file(roaming_ + std::string(name)).value_or("(missing)");
    }
    // s_server -HTTP sends each file as it stands: the status line and headers, then the body.
    void Serve(std::string_view name, std::string_view body, int status = 200) {
        // The length counts the body's bytes without the head: the 404 page "<html><body>404 Not
        // Found</body></html>" gives Content-Length: 39. Any status but 200 is labelled "Not
        // Found".
        const std::string head = "HTTP/1.0 " + std::to_string(status) +
                                 (status == 200 ? " OK" : " Not Found") +
                                 "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n";
        // s_server opens the file when a request comes in, so a test may call Serve again while
        // the server runs and the next request gets the new answer.
        ASSERT_TRUE(platform::write_file_atomic(serve_ + "/" + std::string(name),
                                                head + std::string(body)));
    }
    // The list with these entries, signed by key (the run's own unless another is given).
    void ServeList(const std::string& entries, const std::string& key = {}) {
        const std::string list =
            "<?xml version=\"1.0\"?>\n<ConfigFiles>" + entries + "</ConfigFiles>\n";
        // The signature covers exact bytes, so the same string is written here for signing and
        // served below. A change to one copy, even of a line end, would make the signature fail.
        ASSERT_TRUE(platform::write_file_atomic(work_ + "/list.xml", list));
        // Ed25519 signs the message itself and not a digest made beforehand, hence -rawin with the
        // list as a file.
        ASSERT_EQ(peers::run_program({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey",
                                      key.empty() ? key_ : key, "-in", work_ + "/list.xml", "-out",
                                      work_ + "/list.sig"}),
                  0);
        Serve(ConfigUpdate::kListName, list);
        // The signature is raw binary; it travels in a std::string, whose size gives the right
        // Content-Length even when it holds zero bytes.
        Serve(ConfigUpdate::kSignatureName, platform::read_file(work_ + "/list.sig").value_or(""));
    }
    peers::PeerSpec Server(const std::string& cert, const std::string& key) const {
        // s_server -HTTP looks up requested paths in its working directory, so env -C moves it
        // into the www folder first. The certificate is a parameter so that a test can present one
        // the client must refuse.
        return {.name = "s_server",
                .argv = {"/usr/bin/env", "-C", serve_, "/usr/bin/openssl", "s_server", "-accept",
                         "127.0.0.1:{port}", "-cert", cert, "-key", key, "-HTTP", "-quiet",
                         // Without -nbio, s_server misses a request that arrives in the same
                         // read as the end of the handshake, as Qt sends it.
                         "-nbio"}};
    }
    void UseServer(const peers::Peer& server) {
        // The port is known once the peer runs, so this comes after PEER_START and before the form
        // downloads. The host is the literal address, and the server's certificate has to be valid
        // for it.
        ConfigUpdate::SetUpdateAddress("https://127.0.0.1:" + std::to_string(server.port()) + "/");
    }
    // The wizard on step 3 after the list was downloaded; false when the list was refused.
    bool OpenFilesStep(FormUpdater& form) {
        // Init and one Next lead to step 2, where the list is fetched. DownloadList has finished
        // when it returns, which is why the button can be examined straight afterwards.
        form.Init();
        form.Next();
        form.DownloadList();
        // The Next button is the sign that the list was accepted. Returning here leaves the form
        // on the download step, with the reason still in LabStatusDownloadList for the caller to
        // read.
        if (!form.ButNext()->isEnabled()) return false;
        form.Next();
        return form.Step() == 3;
    }
    QTreeWidgetItem* Row(FormUpdater& form, const char* name) {
        // findItems searches column 0 unless told otherwise, which is where the file name stands.
        // An absent name gives a null pointer, so a caller that uses the result unchecked relies
        // on the row being there.
        const auto found = form.ListFiles()->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    bool NoTemporaryFiles() const {
        // Looks at the roaming folder itself and not into its subfolders. A name starting with
        // "Temp-" counts as a leftover of an unfinished download.
        for (const auto& entry : fs::directory_iterator(roaming_))
            if (entry.path().filename().string().starts_with("Temp-")) return false;
        return true;
    }

    std::unique_ptr<site_test::ProgramState> state_;
    std::unique_ptr<ui_test::Boxes> boxes_;
    std::unique_ptr<peers::TestPki> pki_;
    // Qt's default TLS configuration as it was before the test CA was added.
    QSslConfiguration saved_tls_;
    std::string work_;
    std::string serve_;
    std::string roaming_;
    // Path of the private signing key, used by ServeList when no other key is given.
    std::string key_;
};

TEST_F(FormUpdaterTest, ANewerSignedSearchXmlIsOfferedDownloadedAndPutInPlace) {
    const std::string search = DataFile("SearchObjects", "2027-01-02-1");
    Serve("Search.xml", search);
    // Three situations in one list: a newer file, one with the installed version, and a newer one
    // edited by the user. The hashes of 64 equal letters have the right length but fit no served
    // file; that does no harm because neither file is downloaded.
    ServeList(Entry("Search.xml", ConfigUpdate::Sha256Hex(search), "2027-01-02-1") +
              Entry("Domains.XML", std::string(64, 'a'), "2026-12-13-1") +
              Entry("UserAgents.XML", std::string(64, 'b'), "2027-01-02-1"));
    PEER_START(server, Server(pki_->leaf_cert, pki_->leaf_key));
    UseServer(*server);
    FormUpdater form;
    ASSERT_TRUE(OpenFilesStep(form)) << form.LabStatusDownloadList()->text().toStdString();
    EXPECT_EQ(form.LabStepDesc()->text(),
              QStringLiteral("Step 3: Select and Download Updated Files"));
    ASSERT_EQ(form.ListFiles()->topLevelItemCount(), 3);
    // The pointer is used again after the download, so the form must update this row in place;
    // rebuilding the tree would leave it dangling.
    QTreeWidgetItem* search_row = Row(form, "Search.xml");
    ASSERT_NE(search_row, nullptr);
    EXPECT_EQ(search_row->checkState(0), Qt::Checked);
    EXPECT_EQ(search_row->text(FormUpdater::kLatest), QStringLiteral("2027-01-02-1"));
    EXPECT_EQ(search_row->text(FormUpdater::kCurrent), QStringLiteral("2026-12-13-1"));
    // Listed and installed ids are both 2026-12-13-1, so there is nothing to fetch and the row
    // starts unchecked.
    EXPECT_EQ(Row(form, "Domains.XML")->checkState(0), Qt::Unchecked);
    // An edited file is marked, pre-checked, and checking it again asks first.
    QTreeWidgetItem* agents = Row(form, "UserAgents.XML");
    EXPECT_EQ(agents->text(FormUpdater::kCurrent), QStringLiteral("2026-12-13-1 *"));
    EXPECT_EQ(agents->checkState(0), Qt::Checked);
    EXPECT_FALSE(form.LabExplainAsterisk()->isHidden());
    agents->setCheckState(0, Qt::Unchecked);
    agents->setCheckState(0, Qt::Checked);
    // The count covers everything since SetUp: the pre-check and the unchecking asked nothing, and
    // the renewed check asked once. The answer is Yes.
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_NE(boxes_->shown[0].prompt.find("edited by you"), std::string::npos);
    // Leaves Search.xml as the one checked file. UserAgents.XML is not served, so fetching it
    // would spoil the "Done downloading files" result.
    agents->setCheckState(0, Qt::Unchecked);
    // The change notes are plain text.
    EXPECT_NE(form.BrowserDesc()->toPlainText().indexOf(QStringLiteral("<b>More engines</b>")), -1);

    form.DownloadCheckedFiles();
    EXPECT_EQ(form.LabStatusDownloadFile()->text(), QStringLiteral("Done downloading files"));
    EXPECT_EQ(Installed("Search.xml"), search);
    EXPECT_EQ(search_row->text(FormUpdater::kCurrent), QStringLiteral("2027-01-02-1"));
    EXPECT_EQ(search_row->checkState(0), Qt::Unchecked);
    // The finished row lost its check mark and no other row is checked, so there is nothing left
    // to download.
    EXPECT_FALSE(form.ButDownloadFile()->isEnabled());
    // The settings in memory have taken the new version too, so replacing the file on disk alone
    // would not be enough.
    EXPECT_EQ(Globals::Settings()->SearchObjects().Version.Id, "2027-01-02-1");
    EXPECT_TRUE(NoTemporaryFiles());
    EXPECT_EQ(form.ButCancel()->text(), QStringLiteral("Close"));
    form.Next();
    EXPECT_EQ(form.LabStepDesc()->text(), QStringLiteral("Step 4: Done"));
    EXPECT_EQ(form.ButNext()->text(), QStringLiteral("&Finish"));
}

TEST_F(FormUpdaterTest, BadFilesAreRefusedAndChangeNothing) {
    const std::string good = DataFile("SearchObjects", "2027-01-02-1");
    const std::string error_page = "<html><body><h1>Service unavailable</h1></body></html>";
    struct Case {
        const char* what;
        std::string served;  // "" answers 404
        std::string listed_sha;
        const char* want;
    };
    // Each row breaks one check and passes those before it. The error page is listed with its own
    // correct hash, so its content must give it away; the bad-hash row serves a valid file but
    // lists the hash of that file plus one space.
    const Case cases[] = {
        {"404", "", ConfigUpdate::Sha256Hex(good), "Error 404"},
        {"error page", error_page, ConfigUpdate::Sha256Hex(error_page), "not a SearchObjects"},
        {"bad hash", good, ConfigUpdate::Sha256Hex(good + " "), "SHA-256"},
    };
    PEER_START(server, Server(pki_->leaf_cert, pki_->leaf_key));
    UseServer(*server);
    // Read once before the loop, so the later cases also show that the earlier ones left no change
    // behind.
    const std::string before = Installed("Search.xml");
    for (const Case& c : cases) {
        if (c.served.empty())
            Serve("Search.xml", "<html><body>404 Not Found</body></html>", 404);
        else
            Serve("Search.xml", c.served);
        // The listed hash differs from case to case, so the list is rebuilt and signed again; the
        // list itself is valid and the refusal falls to the file download.
        ServeList(Entry("Search.xml", c.listed_sha, "2027-01-02-1"));
        FormUpdater form;
        ASSERT_TRUE(OpenFilesStep(form)) << c.what;
        // Drops boxes from earlier cases and steps, so the count of one below belongs to the
        // download.
        boxes_->shown.clear();
        form.DownloadCheckedFiles();
        const std::string status = form.LabStatusDownloadFile()->text().toStdString();
        EXPECT_NE(status.find(c.want), std::string::npos) << c.what << ": " << status;
        EXPECT_NE(status.find("Not every file was updated"), std::string::npos) << status;
        ASSERT_EQ(boxes_->shown.size(), 1u) << c.what;
        EXPECT_EQ(Installed("Search.xml"), before) << c.what;
        EXPECT_EQ(Row(form, "Search.xml")->text(FormUpdater::kCurrent),
                  QStringLiteral("2026-12-13-1"));
        EXPECT_TRUE(NoTemporaryFiles()) << c.what;
    }
}

TEST_F(FormUpdaterTest, BadListsAreRefusedWithTheirReason) {
    const std::string good = DataFile("SearchObjects", "2027-01-02-1");
    Serve("Search.xml", good);
    const std::string sha = ConfigUpdate::Sha256Hex(good);
    // A well-formed key of the same kind whose public half is not the pinned one, so the signature
    // is refused for its signer and not for its format.
    ASSERT_EQ(peers::run_program({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out",
                                  work_ + "/other.key"}),
              0);
    PEER_START(server, Server(pki_->leaf_cert, pki_->leaf_key));
    UseServer(*server);
    struct Case {
        std::string entries;
        std::string key;
        const char* want;
    };
    // Only the first row uses the foreign key. The other two carry a good signature, so they get
    // past that check and are refused for their entries: a path instead of a name, and one name
    // listed with two versions.
    const Case cases[] = {
        {Entry("Search.xml", sha, "2027-01-02-1"), work_ + "/other.key", "signature"},
        {Entry("../x", sha, "2027-01-02-1"), {}, "not a plain file name"},
        {Entry("Search.xml", sha, "2027-01-02-1") + Entry("Search.xml", sha, "2027-01-03-1"),
         {},
         "twice"},
    };
    for (const Case& c : cases) {
        ServeList(c.entries, c.key);
        FormUpdater form;
        EXPECT_FALSE(OpenFilesStep(form));
        const std::string status = form.LabStatusDownloadList()->text().toStdString();
        EXPECT_NE(status.find(c.want), std::string::npos) << status;
        // A refused list leaves no rows at all, not even for its valid entries: the duplicate case
        // names Search.xml, yet nothing is offered.
        EXPECT_EQ(form.ListFiles()->topLevelItemCount(), 0);
    }
    // A list that is not there.
    Serve(ConfigUpdate::kListName, "<html><body>404 Not Found</body></html>", 404);
    // Just the list was replaced by a 404; the signature of the last case is still served. The
    // error must therefore come from the list request itself.
    FormUpdater missing;
    EXPECT_FALSE(OpenFilesStep(missing));
    EXPECT_EQ(missing.LabStatusDownloadList()->text(), QStringLiteral("Error 404"));
    EXPECT_FALSE(missing.LabDownloadList404()->isHidden());
    // Names that are no data file of the program are listed as not taken, never offered.
    ServeList(Entry("Lv2Res.dll", sha, "2.0.60.0") + Entry("Evil.xml", sha, "2027-01-02-1") +
              Entry("Search.xml", sha, "2027-01-02-1"));
    FormUpdater form;
    ASSERT_TRUE(OpenFilesStep(form));
    // Three entries, one row: the two foreign names do not make the list invalid, they are left
    // out and explained in LabListNotes.
    ASSERT_EQ(form.ListFiles()->topLevelItemCount(), 1);
    EXPECT_NE(form.LabListNotes()->text().indexOf(
                  QStringLiteral("Lv2Res.dll: templates come with a program update")),
              -1);
    EXPECT_NE(form.LabListNotes()->text().indexOf(QStringLiteral("Evil.xml")), -1);
    EXPECT_FALSE(fs::exists(roaming_ + "Lv2Res.dll"));
    EXPECT_FALSE(fs::exists(roaming_ + "Evil.xml"));
}

TEST_F(FormUpdaterTest, ACertificateForAnotherNameIsRefused) {
    const std::string good = DataFile("SearchObjects", "2027-01-02-1");
    Serve("Search.xml", good);
    ServeList(Entry("Search.xml", ConfigUpdate::Sha256Hex(good), "2027-01-02-1"));
    // List, signature and file are all in order here; the certificate is the one thing that
    // differs from the successful test, so the refusal must come from the TLS connection.
    PEER_START(server, Server(pki_->other_cert, pki_->other_key));
    UseServer(*server);
    FormUpdater form;
    EXPECT_FALSE(OpenFilesStep(form));
    const std::string status = form.LabStatusDownloadList()->text().toStdString();
    EXPECT_TRUE(status.starts_with("Error!")) << status;
    // A refused connection must not leave a downloaded list behind in the roaming folder.
    EXPECT_FALSE(fs::exists(roaming_ + "LatestConfigFiles.xml"));
}

TEST_F(FormUpdaterTest, PlainHttpIsNeverFetched) {
    const std::string good = DataFile("SearchObjects", "2027-01-02-1");
    Serve("Search.xml", good);
    ServeList(Entry("Search.xml", ConfigUpdate::Sha256Hex(good), "2027-01-02-1"));
    const std::string log = work_ + "/http.log";
    // A working HTTP server on the same folder: a request, if one were made, would arrive and be
    // logged.
    qt_test::PythonHttpServer http(serve_, log);
    ASSERT_NE(http.port(), 0);
    ConfigUpdate::SetUpdateAddress(http.Url(""));
    FormUpdater form;
    form.Init();
    form.Next();
    EXPECT_FALSE(form.LabNoAddress()->isHidden());
    EXPECT_NE(form.LabNoAddress()->text().indexOf(QStringLiteral("not an https address")), -1);
    EXPECT_FALSE(form.ButDownloadList()->isEnabled());
    // Calls the method directly, past the disabled button, to show that the method refuses the
    // address as well.
    form.DownloadList();
    EXPECT_NE(form.LabStatusDownloadList()->text().indexOf(QStringLiteral("https")), -1);
    EXPECT_FALSE(form.ButNext()->isEnabled());
    // A log that was not written reads as empty and counts as no request.
    EXPECT_EQ(platform::read_file(log).value_or("").find("GET"), std::string::npos);

    ConfigUpdate::SetUpdateAddress("");
    FormUpdater none;
    none.Init();
    EXPECT_NE(none.LabNoAddress()->text().indexOf(QStringLiteral("No address")), -1);
}

TEST_F(FormUpdaterTest, AServerThatNeverAnswersTimesOut) {
    // The socket listens, so the TCP connection succeeds, but nothing here replies to the TLS
    // handshake. The client waits until its own time limit ends.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ConfigUpdate::SetUpdateAddress("https://127.0.0.1:" + std::to_string(silent.serverPort()) +
                                   "/");
    FormUpdater form;
    // Must be set before DownloadList; 400 ms keeps the test short.
    form.Download().SetTimeoutMs(400);
    form.Init();
    form.Next();
    form.DownloadList();
    EXPECT_NE(
        form.LabStatusDownloadList()->text().indexOf(QStringLiteral("did not answer in time")), -1)
        << form.LabStatusDownloadList()->text().toStdString();
    EXPECT_FALSE(form.ButNext()->isEnabled());
    // After a timeout the user can try again from the same step, while Next stays shut.
    EXPECT_TRUE(form.ButDownloadList()->isEnabled());
    EXPECT_TRUE(NoTemporaryFiles());
}

}  // namespace
