// The file operations of the client: which program a file goes to by the editor rules, which
// files the desktop may open, the mail's recipient and text; over the real library, Edit With on
// a local file opens it in place without a request; then, with vsftpd, an edit whose editor saves
// the file uploads it, a downloaded desktop entry is not opened, and a watch of a server that is
// down sends one mail through a sendmail of the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/kt_msg.h"
#include "engine/kt_grell_trans_watch.h"
#include "facade/kt_view_requests.h"
#include "lib_rig.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_params.h"
#include "peer_rig.h"
#include "platform/desktop_apps.h"
#include "requests/kt_req_tasks.h"
#include "tests/support/fake_desktop_app.h"
#include "tests/support/machine_needs.h"
#include "transfer/client/fileops/file_op_rules.h"
#include "transfer/client/fileops/ui/file_ops.h"
#include "transfer/client/fileops/ui/open_with_dlg.h"
#include "transfer/client/main/ui/main_frame.h"
#include "vsftpd_peer.h"

namespace file_ops_test {

namespace fs = std::filesystem;
using lib_rig::ku;
using lib_rig::SpinUntil;
using lib_rig::u8;
using namespace tarvex;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& path, const std::string& text, unsigned mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

KT_FileEditElem Rule(const char* types, const char* editor, bool resume) {
    KT_FileEditElem rule;
    rule.set_file_type(ku(types));
    rule.set_path_ed(ku(editor));
    rule.set_auto_resume(resume);
    return rule;
}

// Rules in stored order (the list's add puts the newest first, so they go in reversed).
KT_FileEditOpts Rules(const std::vector<KT_FileEditElem>& rules) {
    KT_FileEditOpts opts;
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) EXPECT_TRUE(opts.add(*it));
    return opts;
}

// Two text programs of the desktop, the viewer its default for plain text.
struct FakeApps {
    fake_desktop_app::FakeApp editor;
    fake_desktop_app::FakeApp viewer;
};

const FakeApps& InstallFakeApps() {
    static const FakeApps apps = [] {
        FakeApps made{
            .editor = fake_desktop_app::Install("lv-fake-editor", "LV Fake Editor", "text/plain;"),
            .viewer = fake_desktop_app::Install("lv-fake-viewer", "LV Fake Viewer", "text/plain;")};
        fake_desktop_app::SetDefault("text/plain", made.viewer.id);
        return made;
    }();
    return apps;
}

// ---- rules

struct PlanRow {
    const char* what;
    KT_FILEOP op;
    bool choose;
    const char* file;
    FileOpPlan::Kind kind;
    const char* editor;
    bool resume;
};

TEST(FileOpRules, TheFirstMatchingRuleNamesTheProgram) {
    const KT_FileEditOpts rules = Rules({Rule("*.txt, *.cfg", "/usr/bin/editor", true),
                                         Rule("*.log", "", false), Rule("*", "/bin/other", false)});
    const PlanRow rows[] = {
        {"edit by rule", KT_FILEOP_EDIT, false, "/tmp/x/Notes.TXT", FileOpPlan::Kind::Editor,
         "/usr/bin/editor", true},
        {"view by rule", KT_FILEOP_VIEW, false, "/tmp/a.cfg", FileOpPlan::Kind::Editor,
         "/usr/bin/editor", true},
        {"a rule without program leaves the desktop", KT_FILEOP_EDIT, false, "/tmp/a.log",
         FileOpPlan::Kind::Open, "", false},
        {"later rules only when earlier miss", KT_FILEOP_EDIT, false, "/tmp/a.bin",
         FileOpPlan::Kind::Editor, "/bin/other", false},
        {"choosing the program skips the rules", KT_FILEOP_EDIT, true, "/tmp/a.txt",
         FileOpPlan::Kind::Choose, "", false},
        {"a view may choose too", KT_FILEOP_VIEW, true, "/tmp/a.cfg", FileOpPlan::Kind::Choose, "",
         false},
        {"open never takes a rule", KT_FILEOP_OPEN, false, "/tmp/a.txt", FileOpPlan::Kind::Open, "",
         false},
        {"open with a choice of program", KT_FILEOP_OPEN, true, "/tmp/a.txt",
         FileOpPlan::Kind::Choose, "", false},
        {"print has no choice", KT_FILEOP_PRINT, true, "/tmp/a.txt", FileOpPlan::Kind::Print, "",
         false},
        {"print", KT_FILEOP_PRINT, false, "/tmp/a.txt", FileOpPlan::Kind::Print, "", false},
        {"update steps are no desktop files", KT_FILEOP_UPDATE_DEF, false, "/tmp/a.txt",
         FileOpPlan::Kind::None, "", false},
    };
    for (const PlanRow& row : rows) {
        const FileOpPlan plan = PlanFileOp(row.op, row.choose, rules, ku(row.file));
        EXPECT_EQ(plan.kind, row.kind) << row.what;
        EXPECT_EQ(u8(plan.editor), row.editor) << row.what;
        EXPECT_EQ(plan.auto_resume, row.resume) << row.what;
    }
    // Without rules an edit goes to the desktop.
    EXPECT_EQ(PlanFileOp(KT_FILEOP_EDIT, false, KT_FileEditOpts(), ku("/tmp/a.txt")).kind,
              FileOpPlan::Kind::Open);
    // A view or an edit the editor or the desktop did not take lets the user choose; an open does
    // not.
    EXPECT_TRUE(PlanFileOp(KT_FILEOP_EDIT, false, rules, ku("/tmp/a.txt")).choose_on_failure);
    EXPECT_TRUE(PlanFileOp(KT_FILEOP_VIEW, false, KT_FileEditOpts(), ku("/a.c")).choose_on_failure);
    EXPECT_FALSE(PlanFileOp(KT_FILEOP_OPEN, false, rules, ku("/tmp/a.txt")).choose_on_failure);
    EXPECT_FALSE(PlanFileOp(KT_FILEOP_EDIT, true, rules, ku("/tmp/a.txt")).choose_on_failure);
}

TEST(FileOpRules, StoredRulesRoundTripAndDamageIsRefusedWhole) {
    const KT_FileEditOpts rules =
        Rules({Rule("*.txt", "/usr/bin/editor", true), Rule("*.log", "/bin/less", false)});
    ASSERT_TRUE(SaveFileEditRules(rules));
    const KT_FileEditOpts back = LoadFileEditRules();
    ASSERT_EQ(back.list().list_count(), 2u);
    EXPECT_EQ(u8(back.list().at(0).path_ed()), "/usr/bin/editor");
    EXPECT_TRUE(back.list().at(0).auto_resume());
    EXPECT_EQ(u8(back.list().at(1).file_type()), "*.log");
    // A cut value, trailing bytes and a value over the limit all count as no rules.
    KT_Stream stream;
    ASSERT_TRUE(rules.write_bin(stream));
    const std::string whole(reinterpret_cast<const char*>(stream.data()), stream.length());
    for (const std::string& bad : {whole.substr(0, whole.size() - 3), whole + "x",
                                   whole + std::string(kFileEditMaxBytes, '\0')}) {
        ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                              "Software\\Kestrum\\Tarvex\\UI", "FileEdit",
                                              platform::RegValue::binary(bad)));
        EXPECT_EQ(LoadFileEditRules().list().list_count(), 0u) << bad.size();
    }
    (void)platform::Registry::delete_value(platform::Hive::CurrentUser,
                                           "Software\\Kestrum\\Tarvex\\UI", "FileEdit");
}

TEST(UpdateOffer, ADeclinedVersionIsNotOfferedAgainUntilANewerOne) {
    const char* key = "Software\\Kestrum\\Tarvex\\Init";
    (void)platform::Registry::delete_value(platform::Hive::CurrentUser, key, "AutoUpdtIgn");
    const std::uint64_t v281 = (2ull << 48) | (8ull << 32) | (1ull << 16);
    EXPECT_FALSE(OfferUpdate(0));  // nothing newer
    EXPECT_TRUE(OfferUpdate(v281));
    ASSERT_TRUE(IgnoreUpdateVersion(v281));
    EXPECT_EQ(IgnoredUpdateVersion(), v281);
    EXPECT_FALSE(OfferUpdate(v281));
    EXPECT_FALSE(OfferUpdate(v281 - 1));
    EXPECT_TRUE(OfferUpdate(v281 + 1));
    // Stored least significant byte first; a value of another size counts as none.
    EXPECT_EQ(platform::Registry::read(platform::Hive::CurrentUser, key, "AutoUpdtIgn")->data,
              std::string("\x00\x00\x01\x00\x08\x00\x02\x00", 8));
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, key, "AutoUpdtIgn",
                                          platform::RegValue::binary("1234567")));
    EXPECT_FALSE(IgnoredUpdateVersion().has_value());
    EXPECT_TRUE(OfferUpdate(v281));
    (void)platform::Registry::delete_value(platform::Hive::CurrentUser, key, "AutoUpdtIgn");
}

TEST(NotificationMail, OnlyAnAddrSpecIsARecipient) {
    const std::pair<const char*, bool> rows[] = {
        {"admin@example.org", true},
        {"first.last+tag@mail.example.org", true},
        {"-oQ/tmp/x@example.org", false},  // would read as an option
        {"a@example.org\r\nBcc: b@example.org", false},
        {"a@example.org\nX: y", false},
        {"Admin <admin@example.org>", false},
        {"a@example.org, b@example.org", false},
        {"", false},
        {"no-at-sign", false},
    };
    for (const auto& [address, ok] : rows) {
        EXPECT_EQ(MailRecipientOk(ku(address)), ok) << address;
        EXPECT_EQ(BuildNotificationMail(ku(address), ku("x")).has_value(), ok) << address;
    }
}

TEST(NotificationMail, TheHeaderIsOursAndTheBodyFollows) {
    const auto mail =
        BuildNotificationMail(ku("admin@example.org"), ku("Server down\r\nTo: evil@x\r\n.\r\nend"));
    ASSERT_TRUE(mail);
    const std::string header = mail->substr(0, mail->find("\n\n") + 2);
    EXPECT_EQ(header,
              "To: admin@example.org\nSubject: Tarvex Notification\nMIME-Version: 1.0\n"
              "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n");
    // The text is only the body, with LF line ends.
    EXPECT_EQ(mail->substr(header.size()), "Server down\nTo: evil@x\n.\nend\n");
}

// ---- the desktop

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        dir_ = QDir::tempPath().toStdString() + "/tarvex-fileops-" + std::to_string(::getpid());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(FilesTest, ProgramsScriptsAndDesktopEntriesAreNotOpenable) {
    const std::string elf = Slurp("/proc/self/exe").substr(0, 4096);
    const struct {
        const char* name;
        std::string content;
        bool openable;
    } rows[] = {
        {"notes.txt", "plain words\n", true},
        {"report.html", "<html><body>x</body></html>\n", true},
        {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", false},
        // By content, whatever the name says.
        {"readme.txt", "#!/bin/sh\nid\n", false},
        {"holiday.jpg", elf, false},
        {"entry.txt", "[Desktop Entry]\nType=Application\nExec=id\n", false},
        {"setup.sh", "echo hi\n", false},
    };
    for (const auto& row : rows) {
        const std::string path = dir_ + "/" + row.name;
        Write(path, row.content);
        EXPECT_EQ(IsOpenableFile(QString::fromStdString(path)), row.openable) << row.name;
    }
}

// ---- Open With

class OpenWith : public FilesTest {
protected:
    static void SetUpTestSuite() { (void)InstallFakeApps(); }
    std::string TextFile(const std::string& name) const {
        const std::string path = dir_ + "/" + name;
        Write(path, "words\n");
        return path;
    }
    static QStringList Rows(const QListWidget& list) {
        QStringList rows;
        for (int row = 0; row < list.count(); ++row) rows << list.item(row)->text();
        return rows;
    }
};

// The desktop's programs for the file's type, its default one first and selected; Browse puts a
// program file of the user's on top, once however often it is picked.
TEST_F(OpenWith, TheDesktopsProgramsDefaultFirstAndBrowseAddsAnyProgram) {
    const FakeApps& apps = InstallFakeApps();
    const QString file = QString::fromStdString(TextFile("notes.txt"));
    const std::string type = platform::desktop_apps::ContentTypeOfFile(file.toStdString());
    ASSERT_EQ(type, "text/plain");
    COpenWithDlg dialog(file, QString::fromStdString(type),
                        platform::desktop_apps::AppsForContentType(type));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("programs"));
    ASSERT_NE(list, nullptr);
    const QStringList rows = Rows(*list);
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("LV Fake Viewer (default)"));
    EXPECT_TRUE(rows.contains(QStringLiteral("LV Fake Editor")));
    EXPECT_EQ(dialog.choice(), OpenWithChoice{.app_id = QString::fromStdString(apps.viewer.id)});
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("noPrograms")), nullptr);

    const QString program = QString::fromStdString(apps.editor.script);
    std::vector<QString> picks = {QString(), program, program};
    dialog.pick_program = [&picks](QWidget*) {
        const QString pick = picks.front();
        picks.erase(picks.begin());
        return pick;
    };
    auto* browse = dialog.findChild<QPushButton*>(QStringLiteral("browse"));
    ASSERT_NE(browse, nullptr);
    browse->click();  // the picker was cancelled
    EXPECT_EQ(Rows(*list), rows);
    browse->click();
    browse->click();
    EXPECT_EQ(list->count(), rows.size() + 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("lv-fake-editor.sh"));
    EXPECT_EQ(dialog.choice(), OpenWithChoice{.program = program});
}

TEST_F(OpenWith, AFileOfATypeNoProgramTakesOffersBrowseAlone) {
    const QString file = QString::fromStdString(TextFile("data.lvnothing"));
    COpenWithDlg dialog(file, QStringLiteral("application/x-lv-nothing"), {});
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("programs"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(dialog.choice());
    auto* none = dialog.findChild<QLabel*>(QStringLiteral("noPrograms"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->text().contains(QStringLiteral("application/x-lv-nothing")));
    dialog.pick_program = [](QWidget*) { return QStringLiteral("/usr/bin/true"); };
    dialog.findChild<QPushButton*>(QStringLiteral("browse"))->click();
    EXPECT_EQ(dialog.choice(), OpenWithChoice{.program = QStringLiteral("/usr/bin/true")});
}

// A desktop application or a program file gets the file's path as one argument; one that is not
// there says which.
TEST_F(OpenWith, TheChosenProgramGetsTheFileOrSaysWhyNot) {
    const FakeApps& apps = InstallFakeApps();
    const std::string file = TextFile("a file; with 'quotes' & blanks.txt");
    const struct {
        const char* what;
        OpenWithChoice choice;
    } opened[] = {
        {"application", {.app_id = QString::fromStdString(apps.editor.id)}},
        {"program file", {.program = QString::fromStdString(apps.editor.script)}},
    };
    for (const auto& row : opened) {
        fake_desktop_app::ClearRecord(apps.editor);
        QString why;
        EXPECT_TRUE(OpenWithChosen(row.choice, QString::fromStdString(file), why))
            << row.what << ": " << why.toStdString();
        EXPECT_EQ(fake_desktop_app::WaitForRecord(apps.editor), file + "\n") << row.what;
    }
    for (const OpenWithChoice& missing :
         {OpenWithChoice{.app_id = QStringLiteral("lv-not-installed.desktop")},
          OpenWithChoice{.program = QStringLiteral("/nonexistent/lv-program")}}) {
        QString why;
        EXPECT_FALSE(OpenWithChosen(missing, QString::fromStdString(file), why));
        const QString name = missing.app_id.isEmpty() ? missing.program : missing.app_id;
        EXPECT_TRUE(why.contains(name)) << why.toStdString();
    }
}

// ---- over the library

// The library under the client's file operations, the main informer's messages handled as the
// main window does.
class FileOpsLib : public lib_rig::LibRig {
protected:
    static void SetUpTestSuite() { (void)InstallFakeApps(); }

    void SetUp() override {
        LibRig::SetUp();
        tvx_ = &StartFacade();
        ops_ = std::make_unique<CFileOps>(*tvx_);
        ConnectFileOps(hooks_, *ops_);
    }
    void TearDown() override {
        ops_.reset();
        LibRig::TearDown();
        (void)platform::Registry::delete_value(platform::Hive::CurrentUser,
                                               "Software\\Kestrum\\Tarvex\\UI", "FileEdit");
    }
    // The main informer's messages, handled as the main window does through its hooks.
    void Dispatch() {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            switch (msg->type()) {
                case KT_MSG_FILE_OP:
                    ++file_ops_;
                    last_file_ = u8(static_cast<KT_MsgFileOp&>(*msg).fname());
                    last_id_ = static_cast<KT_MsgFileOp&>(*msg).id();
                    hooks_.file_op(static_cast<KT_MsgFileOp&>(*msg));
                    break;
                case KT_MSG_EMAIL:
                    hooks_.send_mail(static_cast<KT_MsgEmail&>(*msg));
                    break;
                case KT_MSG_REQ_NTF: {
                    (void)msg->process();
                    auto& ntf = static_cast<KT_MsgReqNtf&>(*msg);
                    if (ntf.ntf() == KT_REQ_NTF_ENDED || (ntf.ntf() == KT_REQ_NTF_CHANGED &&
                                                          ntf.info().status() >= KT_REQ_STAT_READY))
                        hooks_.request_ended(ntf.id());
                    break;
                }
                default:
                    (void)msg->process();
                    break;
            }
            KT_Informer::destroy(msg);
        }
    }
    bool Until(const std::function<bool()>& cond, int ms = 30000) {
        return SpinUntil(
            [&] {
                Dispatch();
                return cond();
            },
            ms);
    }
    void Stop() {
        for (int i = 0; i < 400 && !tvx_->stop(); ++i) {
            Dispatch();
            QTest::qWait(20);
        }
        Dispatch();
    }

    KT_Tvx* tvx_ = nullptr;
    MainFrameHooks hooks_;
    std::unique_ptr<CFileOps> ops_;
    int file_ops_ = 0;
    std::string last_file_;
    std::uint32_t last_id_ = 0;
};

// Edit With on a file of the local file system (My Computer): the user picks the program as for a
// server's file, and it opens the file where it is. No request copies the file onto itself, so
// nothing finds the file changed and tries again, and a file the user did not change keeps its
// time.
TEST_F(FileOpsLib, EditWithOnALocalFileOpensItInPlaceWithTheChosenProgram) {
    const FakeApps& apps = InstallFakeApps();
    fake_desktop_app::ClearRecord(apps.editor);
    fs::create_directories(root_ + "/logs");
    const std::string file = root_ + "/logs/access.log";
    const std::string content =
        "127.0.0.1 - - [17/Dec/2026:07:43:12 +0000] \"GET / HTTP/1.1\" 200 5\n";
    Write(file, content);
    const fs::file_time_type stamped = fs::last_write_time(file) - std::chrono::hours(30);
    fs::last_write_time(file, stamped);
    std::vector<QString> asked;
    ops_->choose_program = [&](const QString& chosen_for) {
        asked.push_back(chosen_for);
        return std::optional(OpenWithChoice{.app_id = QString::fromStdString(apps.editor.id)});
    };
    std::vector<QString> told;
    ops_->report = [&told](const QString& why) { told.push_back(why); };
    KT_FileReqTransParamsCp params;
    params.set_sel_app(true);
    const KT_DsTreeNode* local = tvx_->tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(tvx_->fileop(KT_FileManId(local->id(), 0), ku(file), params, KT_FILEOP_EDIT, nullptr),
              KT_Tvx::kFileOpHere);
    ASSERT_TRUE(Until([&] { return file_ops_ > 0; })) << "the file was never handed over";
    EXPECT_EQ(last_file_, file);
    EXPECT_EQ(last_id_, 0u) << "no request waits for it";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].toStdString(), file);
    EXPECT_TRUE(told.empty()) << told.front().toStdString();
    EXPECT_EQ(fake_desktop_app::WaitForRecord(apps.editor), file + "\n");
    EXPECT_TRUE(tvx_->man_info().map().empty()) << "a request was queued";
    EXPECT_EQ(ops_->observer().count(), 0u);
    EXPECT_EQ(Slurp(file), content);
    EXPECT_TRUE(fs::last_write_time(file) == stamped) << "the file's time was touched";
    Stop();
}

class FileOpsFtp : public FileOpsLib {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    void SetUp() override {
        FileOpsLib::SetUp();
        std::string why;
        peer_ = peers::VsftpdPeers::get().plain(why);
        if (!peer_) {
            if (peers::in_ci()) FAIL() << "vsftpd did not start: " << why;
            GTEST_SKIP() << "vsftpd did not start: " << why;
        }
        const auto& setup = peers::VsftpdPeers::get().setup();
        dir_ = setup.work + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Give(dir_);
    }
    void TearDown() override {
        FileOpsLib::TearDown();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void Give(const std::string& path) const {
        const auto& setup = peers::VsftpdPeers::get().setup();
        EXPECT_EQ(::lchown(path.c_str(), setup.uid, setup.gid), 0) << path;
    }
    std::string RemoteFile(const std::string& name, const std::string& content) const {
        const std::string path = dir_ + "/" + name;
        Write(path, content);
        Give(path);
        return path;
    }
    KT_FileManId AddFtp(const std::string& name, int port) {
        const auto& setup = peers::VsftpdPeers::get().setup();
        KT_DsTreeNodeFtp node;
        node.set_name(ku(name));
        node.params_ftp().set_addr_dst(ku("127.0.0.1:" + std::to_string(port)));
        node.params_ftp().ldata_ftp().set_user(ku(setup.user));
        node.params_ftp().ldata_ftp().set_pass(ku(setup.password));
        KT_DsTreeNode* made =
            tvx_->tree().create(tvx_->tree().find(KT_DS_NODE_FTP, true), &node, 0, true);
        EXPECT_NE(made, nullptr);
        return made ? made->id() : KT_FileManId();
    }

    peers::Peer* peer_ = nullptr;
    std::string dir_;
};

// The editor of the rule appends a line to the file it is given and ends; the request, resumed by
// the watch, uploads the changed file.
TEST_F(FileOpsFtp, SavingInTheRulesEditorUploadsTheChange) {
    const std::string editor = root_ + "/editor.sh";
    Write(editor, "#!/bin/sh\nsleep 1\nprintf 'edited line\\n' >> \"$1\"\n", 0755);
    ASSERT_TRUE(SaveFileEditRules(Rules({Rule("*.txt", editor.c_str(), true)})));
    const std::string src = RemoteFile("page.txt", "first line\n");
    const KT_FileManId ftp = AddFtp("vsftpd", peer_->port());
    ASSERT_TRUE(ftp.valid());
    const std::uint32_t id =
        tvx_->fileop(ftp, ku(src), KT_FileReqTransParamsCp(), KT_FILEOP_EDIT, nullptr);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Until([&] { return file_ops_ > 0; })) << "the file was never handed over";
    EXPECT_EQ(file_ops_, 1);
    // A .txt file travels as text (the data source's ASCII list): vsftpd as set up here keeps
    // the CR LF line ends the client sends.
    EXPECT_TRUE(Until([&] { return Slurp(src) == "first line\r\nedited line\r\n"; })) << Slurp(src);
    // The message named the waiting request and its working copy, private to the user.
    EXPECT_NE(last_id_, 0u);
    EXPECT_EQ(Slurp(last_file_), "first line\nedited line\n");
    struct stat st {};
    ASSERT_EQ(::stat(last_file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ops_->observer().count(), 0u);
    Stop();
}

TEST_F(FileOpsFtp, ADownloadedDesktopEntryIsNotOpened) {
    const std::string src = RemoteFile(
        "tool.desktop", "[Desktop Entry]\nType=Application\nExec=touch " + root_ + "/ran\n");
    int opened = 0;
    std::vector<QString> questions;
    ops_->open_url = [&opened](const QUrl&) {
        ++opened;
        return true;
    };
    ops_->ask_delete = [&questions](const QString& q) {
        questions.push_back(q);
        return false;
    };
    const KT_FileManId ftp = AddFtp("vsftpd", peer_->port());
    const std::uint32_t id =
        tvx_->fileop(ftp, ku(src), KT_FileReqTransParamsCp(), KT_FILEOP_OPEN, nullptr);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Until([&] { return file_ops_ > 0; }));
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(fs::exists(root_ + "/ran"));
    // Kept (the user said no), private and not executable.
    ASSERT_EQ(questions.size(), 1u);
    std::string copy;
    for (const auto& e : fs::recursive_directory_iterator(root_ + "/requests"))
        if (e.path().filename() == "tool.desktop") copy = e.path().string();
    ASSERT_FALSE(copy.empty());
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(copy)));
    Stop();
}

// A plain text file of the same download goes to the desktop.
TEST_F(FileOpsFtp, ADownloadedTextFileIsOpened) {
    const std::string src = RemoteFile("readme.txt", "words\n");
    std::vector<QUrl> opened;
    ops_->open_url = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    const KT_FileManId ftp = AddFtp("vsftpd", peer_->port());
    ASSERT_NE(tvx_->fileop(ftp, ku(src), KT_FileReqTransParamsCp(), KT_FILEOP_VIEW, nullptr), 0u);
    ASSERT_TRUE(Until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened[0].fileName(), QStringLiteral("readme.txt"));
    EXPECT_EQ(Slurp(opened[0].toLocalFile().toStdString()), "words\n");
    Stop();
}

// Edit With: the user picks the program among the desktop's; the chosen one gets the working copy,
// and the desktop's default program is not asked.
TEST_F(FileOpsFtp, EditWithOpensTheWorkingCopyWithTheChosenProgram) {
    const FakeApps& apps = InstallFakeApps();
    fake_desktop_app::ClearRecord(apps.editor);
    const std::string src = RemoteFile("page.txt", "words\n");
    int opened = 0;
    std::vector<QString> asked;
    ops_->open_url = [&opened](const QUrl&) {
        ++opened;
        return true;
    };
    ops_->choose_program = [&](const QString& file) {
        asked.push_back(file);
        return std::optional(OpenWithChoice{.app_id = QString::fromStdString(apps.editor.id)});
    };
    KT_FileReqTransParamsCp params;
    params.set_sel_app(true);
    const KT_FileManId ftp = AddFtp("vsftpd", peer_->port());
    ASSERT_NE(tvx_->fileop(ftp, ku(src), params, KT_FILEOP_EDIT, nullptr), 0u);
    ASSERT_TRUE(Until([&] { return file_ops_ > 0; }));
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].toStdString(), last_file_);
    EXPECT_EQ(fake_desktop_app::WaitForRecord(apps.editor), last_file_ + "\n");
    EXPECT_EQ(Slurp(last_file_), "words\n");
    Stop();
}

// No program chosen: nothing took the file, so the user may delete the working copy and the edit
// is cancelled rather than waiting for an upload.
TEST_F(FileOpsFtp, EditWithoutAChosenProgramIsCancelled) {
    const std::string src = RemoteFile("page.txt", "words\n");
    std::vector<QString> questions;
    ops_->choose_program = [](const QString&) { return std::optional<OpenWithChoice>(); };
    ops_->ask_delete = [&questions](const QString& q) {
        questions.push_back(q);
        return true;
    };
    KT_FileReqTransParamsCp params;
    params.set_sel_app(true);
    const KT_FileManId ftp = AddFtp("vsftpd", peer_->port());
    const std::uint32_t id = tvx_->fileop(ftp, ku(src), params, KT_FILEOP_EDIT, nullptr);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Until([&] { return file_ops_ > 0; }));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(fs::exists(last_file_));
    EXPECT_TRUE(Until([&] {
        const KT_FileReqInfo* info = tvx_->man_info().at(id);
        return info && info->status() == KT_REQ_STAT_CANCELLED;
    }));
    Stop();
}

// The watch's first check finds the server down: one mail, through the sendmail on PATH.
TEST_F(FileOpsFtp, AWatchOfAStoppedServerSendsOneMail) {
    const std::string bin = root_ + "/bin";
    fs::create_directories(bin);
    Write(bin + "/sendmail",
          "#!/bin/sh\nn=$(ls " + root_ + "/mail.* 2>/dev/null | wc -l)\nprintf '%s\\n' \"$@\" > " +
              root_ + "/args.$n\ncat > " + root_ + "/mail.$n\n",
          0755);
    const std::string path_before = qEnvironmentVariable("PATH").toStdString();
    qputenv("PATH", QByteArray::fromStdString(bin + ":" + path_before));
    KT_GrellTransWatch::set_watch_templates(ku("Server %DS% is back."), ku("Server %DS% is down."));
    // A server of its own, stopped: nothing listens on its port any more.
    std::string why;
    const auto& setup = peers::VsftpdPeers::get().setup();
    auto server = peers::Peer::start(peers::vsftpd_spec(setup, {}), why);
    ASSERT_TRUE(server) << why;
    const int port = server->port();
    server.reset();
    const KT_FileManId ftp = AddFtp("stopped", port);
    KT_FileReqTransParamsWatch params;
    params.set_email(ku("ops@example.org"));
    ASSERT_NE(tvx_->watch(ftp, params), 0u);
    const auto mails = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path().filename().string().starts_with("mail.")) ++n;
        return n;
    };
    EXPECT_TRUE(Until([&] { return mails() > 0; }, 60000));
    // Nothing more comes while the state stays.
    (void)Until([] { return false; }, 3000);
    EXPECT_EQ(mails(), 1);
    EXPECT_EQ(Slurp(root_ + "/args.0"), "-t\n-i\n");
    const std::string mail = Slurp(root_ + "/mail.0");
    EXPECT_TRUE(mail.starts_with("To: ops@example.org\nSubject: Tarvex Notification\n")) << mail;
    EXPECT_NE(mail.find("is down."), std::string::npos) << mail;
    qputenv("PATH", QByteArray::fromStdString(path_before));
    Stop();
}

// The mail of a watch goes through the system's sendmail (here msmtp's) to a real SMTP server
// (aiosmtpd on 127.0.0.1, which keeps what it receives in a Maildir).
TEST_F(FileOpsFtp, AWatchMailReachesAnSmtpServerThroughSendmail) {
    LV_NEEDS(peers::have_program("/usr/bin/msmtp"), "msmtp is not installed (scripts/packages/)");
    const peers::PeerSpec spec{
        .name = "aiosmtpd",
        .argv = {"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:{port}", "-c",
                 "aiosmtpd.handlers.Mailbox", "{dir}/maildir"}};
    PEER_START(smtp, spec);
    const std::string bin = root_ + "/smtp-bin";
    fs::create_directories(bin);
    Write(root_ + "/msmtprc",
          "account default\nhost 127.0.0.1\nport " + std::to_string(smtp->port()) +
              "\nfrom tarvex@localhost\nauth off\ntls off\n",
          0600);
    Write(bin + "/sendmail", "#!/bin/sh\nexec /usr/bin/msmtp -C " + root_ + "/msmtprc \"$@\"\n",
          0755);
    const std::string path_before = qEnvironmentVariable("PATH").toStdString();
    qputenv("PATH", QByteArray::fromStdString(bin + ":" + path_before));
    KT_GrellTransWatch::set_watch_templates(ku("Server %DS% is back."), ku("Server %DS% is down."));
    std::string why;
    const auto& setup = peers::VsftpdPeers::get().setup();
    auto server = peers::Peer::start(peers::vsftpd_spec(setup, {}), why);
    ASSERT_TRUE(server) << why;
    const int port = server->port();
    server.reset();
    const KT_FileManId ftp = AddFtp("stopped", port);
    KT_FileReqTransParamsWatch params;
    params.set_email(ku("ops@example.org"));
    ASSERT_NE(tvx_->watch(ftp, params), 0u);
    const std::string inbox = smtp->dir() + "/maildir/new";
    std::string mail;
    EXPECT_TRUE(Until(
        [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(inbox, ec)) mail = Slurp(e.path().string());
            return !mail.empty();
        },
        60000));
    EXPECT_NE(mail.find("To: ops@example.org"), std::string::npos) << mail;
    EXPECT_NE(mail.find("X-RcptTo: ops@example.org"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Subject: Tarvex Notification"), std::string::npos) << mail;
    EXPECT_NE(mail.find("is down."), std::string::npos) << mail;
    EXPECT_EQ(mail.find("%DS%"), std::string::npos) << mail;
    qputenv("PATH", QByteArray::fromStdString(path_before));
    KT_GrellTransWatch::set_watch_templates(KT_String(), KT_String());
    Stop();
}

// Without sendmail nothing is sent, the user is told why, and the program goes on.
TEST(NotificationMail, WithoutSendmailNothingIsSent) {
    qt_test::App();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    std::vector<QString> told;
    const auto report = [&told](const QString& why) { told.push_back(why); };
    if (SendmailProgram().isEmpty()) {
        EXPECT_FALSE(SendNotificationMail(ku("a@example.org"), ku("text"), report));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].startsWith(
            QStringLiteral("Notification mail not sent: no sendmail program found.")))
            << told[0].toStdString();
    }
    told.clear();
    EXPECT_FALSE(SendNotificationMail(ku("-oi@example.org"), ku("text"), report));
    EXPECT_EQ(told,
              std::vector<QString>{QStringLiteral("Notification mail not sent: the address is "
                                                  "not valid.")});
    qputenv("PATH", path);
}

}  // namespace file_ops_test
