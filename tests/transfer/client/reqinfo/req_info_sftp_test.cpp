// The Request Info window on a running SFTP copy from OpenSSH's sshd, run as the analyser's
// download is (REG, then CP through the client's command processor): the window follows the
// request while it runs, updating each file's row in place; a filter that no element passes says
// so; the export holds the header and a line per row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/kt_storage.h"
#include "log_fixtures.h"
#include "net/kt_session.h"
#include "peer_rig.h"
#include "reqinfo_rig.h"
#include "ssh/kt_ssh_sess.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"

namespace req_info_sftp_test {

using namespace tarvex;
using log_fixtures::u8;
using reqinfo_rig::FileText;
using reqinfo_rig::ku;

using Dlg = CDlgReqInfoLog;

// 24 files of 98,304 bytes make 2,359,296 bytes. The test limits the incoming speed to a sixth of
// that, 393,216, so the copy lasts long enough to be watched.
constexpr int kFiles = 24;
constexpr std::size_t kFileSize = 96 * 1024;

// Adds an SSH server and the client's command processor to the rig. Messages that are not request
// logs reach Other, which runs the commands and keeps the error texts for the test to report.
class ReqInfoSftp : public reqinfo_rig::Rig {
protected:
    void SetUp() override {
        std::string why;
        // Without a usable server setup the test fails in CI and is skipped elsewhere. Both macros
        // return from SetUp at once, so the rig may never be set up and TearDown must cope with
        // that.
        if (!setup_.prepare(why)) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        sshd_ = peers::Peer::start(peers::sshd_spec(setup_, peers::SshdConfig::kDefaults), why);
        if (!sshd_) {
            if (peers::in_ci()) FAIL() << "peer did not start: " << why;
            GTEST_SKIP() << "peer did not start: " << why;
        }
        // The rig's SetUp must come first, since it makes the root_ folder for the key file and
        // the facade. The server is trusted before Start, so the keys are loaded by the time the
        // library runs.
        Rig::SetUp();
        TrustServer();
        Start();
        ui_ = std::make_unique<CCmdUiDialogs>(nullptr, &tvx_->eh());
        proc_ = std::make_unique<CCmdProc>(*tvx_, *ui_);
    }
    void TearDown() override {
        // The limit is set through a static call and would outlast this test, so it is put back
        // here, however the test ended.
        KT_Session::set_bwt_speed_in(0);
        // The facade is null when SetUp stopped before the rig was set up.
        if (tvx_) {
            Rig::TearDown();
        }
        // Released only after the rig's TearDown, which still pumps messages while the library
        // stops and may hand a command to proc_.
        proc_.reset();
        ui_.reset();
        // The key manager is reached through a static call too, so the keys loaded for this server
        // must not stay behind for other tests.
        KT_SshSess::man_key().clear();
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        if (!logs_dir_.empty()) peers::remove_tree(logs_dir_);
    }
    // Pump destroys the message as soon as this returns, so an error's text is copied into errors_
    // rather than kept by pointer.
    void Other(KT_Msg& msg) override {
        if (const auto* cmd = dynamic_cast<const KT_MsgCmd*>(&msg)) {
            (void)proc_->RunMsg(*cmd);
            return;
        }
        if (const auto* err = dynamic_cast<const KT_MsgErrNtf*>(&msg)) {
            errors_.push_back(u8(err->msg()));
            return;
        }
        (void)msg.process();
    }

    // The server's host keys among the trusted ones, as after "always trust this server".
    void TrustServer() {
        // The path comes first, because the keys are loaded from the file it names.
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(root_ + "/user/trusted-pks.bin")));
        std::string why;
        ASSERT_TRUE(peers::trust_sshd_keys(setup_, sshd_->port(), why)) << why;
        // As the program does at start.
        ASSERT_TRUE(KT_SshSess::man_key().load());
    }
    std::string MakeLogs() {
        // This folder lies in the server's work folder and not under root_, so the rig does not
        // remove it; logs_dir_ tells TearDown to.
        logs_dir_ = setup_.work + "/reqinfo-logs";
        std::filesystem::create_directory(logs_dir_);
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = logs_dir_ + "/access-" + std::to_string(100 + i) + ".log";
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before it is handed on. The 24 files are named access-100 to access-123 and filled
            // with one letter each, "a" to "x".
            std::ofstream(name) << std::string(kFileSize, static_cast<char>('a' + i % 26));
            // The files go to the user given in the setup, whose name the SFTP address carries.
            // The check is an EXPECT because ASSERT macros only work in functions that return
            // void.
            EXPECT_EQ(::chown(name.c_str(), setup_.uid, setup_.gid), 0);
        }
        EXPECT_EQ(::chown(logs_dir_.c_str(), setup_.uid, setup_.gid), 0);
        return logs_dir_;
    }
    std::string Result(const std::string& path) {
        (void)PumpUntil([&] { return !FileText(path).empty(); }, 60000);
        // After a timeout this gives an empty text, so the caller's comparison fails and shows
        // what was missing.
        return FileText(path);
    }
    // The rows that show files, by name.
    static std::map<std::string, std::int32_t> FileRows(const ReqInfoLog& log) {
        // Two rows with the same name would leave one entry, the later row. FileRowCount counts
        // the rows themselves, which is how a file shown twice is noticed.
        std::map<std::string, std::int32_t> rows;
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log.rows()[i].file_item && !log.rows()[i].dir)
                rows[u8(log.rows()[i].cells[kColName])] = static_cast<std::int32_t>(i);
        return rows;
    }
    static std::size_t FileRowCount(const ReqInfoLog& log) {
        std::size_t n = 0;
        for (const ReqInfoRow& row : log.rows()) n += row.file_item && !row.dir ? 1 : 0;
        return n;
    }

    peers::SshdSetup setup_;
    std::unique_ptr<peers::Peer> sshd_;
    std::unique_ptr<CCmdUiDialogs> ui_;
    std::unique_ptr<CCmdProc> proc_;
    std::string logs_dir_;
    std::vector<std::string> errors_;
};

TEST_F(ReqInfoSftp, RunningCopyUpdatesRowsInPlaceAndExports) {
    const std::string logs = MakeLogs();
    const std::string out = root_ + "/in";
    std::filesystem::create_directory(out);
    const std::string result = root_ + "/BRN1";
    const std::string url = "sftp://" + setup_.user + ":" + setup_.password +
                            "@127.0.0.1:" + std::to_string(sshd_->port()) + logs;
    ASSERT_TRUE(proc_->Run(ku("reg \"/Result=" + result + "\" /NoInfo /RdOnly /UseNew \"" + url +
                              "\" \"Logvane|Website3|LogSet1|\""),
                           KT_CMD_LOCAL));
    ASSERT_EQ(Result(result), "1.0\r\n1\r\nReady\r\n");
    // The copy writes its result to the same path, and watch takes any text there as the end of
    // the copy, so the old result must go first.
    std::filesystem::remove(result);

    // Slow enough that the window sees the copy running.
    KT_Session::set_bwt_speed_in(static_cast<double>(kFiles * kFileSize) / 6.0);
    ASSERT_TRUE(proc_->Run(ku("CP \"/Result=" + result +
                              "\" /NoInfo /Binary /Force "
                              "\"tarvex://SFtp|Logvane|Website3|LogSet1|" +
                              logs + "/*\" \"" + out + "/\""),
                           KT_CMD_LOCAL));
    // The id is read right after Run, before another command could start a request; 0 would mean
    // that none was made.
    const std::uint32_t id = proc_->id_new();
    ASSERT_NE(id, 0u);
    Dlg::ShowRequest(*tvx_, id, false);
    Dlg* dlg = Dlg::Instance();
    ASSERT_NE(dlg, nullptr);
    // Both spies are attached before the next Pump, which is where request-log messages are handed
    // to the window.
    QSignalSpy inserted(&dlg->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&dlg->model(), &QAbstractItemModel::dataChanged);

    // Watch every file row's status texts while the copy runs.
    std::map<std::string, std::set<std::string>> statuses;
    std::map<std::string, std::int32_t> first_row;
    std::size_t most_rows = 0;
    // PumpUntil calls this before each round of messages, so it sees the rows as they change and
    // ends the wait once the result file has text.
    const auto watch = [&] {
        const ReqInfoLog& log = dlg->model().log();
        for (const auto& [name, row] : FileRows(log)) {
            // try_emplace leaves an existing entry alone, so the index from the first sighting
            // stays and a later move is noticed.
            first_row.try_emplace(name, row);
            EXPECT_EQ(first_row[name], row) << name << " moved to another row";
            statuses[name].insert(u8(log.rows()[static_cast<std::size_t>(row)].cells[kColStatus]));
        }
        EXPECT_LE(FileRowCount(log), static_cast<std::size_t>(kFiles)) << "a file shown twice";
        most_rows = std::max(most_rows, log.size());
        return !FileText(result).empty();
    };
    ASSERT_TRUE(PumpUntil(watch, 90000)) << "the copy did not end";
    for (const std::string& e : errors_) ADD_FAILURE() << "library error: " << e;
    EXPECT_EQ(FileText(result), "1.0\r\n1\r\nReady\r\n");
    // The last updates after the end.
    (void)PumpUntil(
        [&] {
            // The false on the next line keeps PumpUntil going for its full 1500 ms, 75 rounds of
            // 20, because watch itself already reports the end.
            watch();
            return false;
        },
        1500);

    const ReqInfoLog& log = dlg->model().log();
    EXPECT_GT(logs_, 1) << "the library kept sending the log while the copy ran";
    EXPECT_EQ(FileRowCount(log), static_cast<std::size_t>(kFiles));
    // Had a row gone away, the final size would be below the highest one seen.
    EXPECT_EQ(log.size(), most_rows) << "rows are never removed while a request runs";
    EXPECT_GT(changed.count(), 0) << "rows were updated in place";
    EXPECT_GT(inserted.count(), 0);
    std::size_t changed_status = 0;
    // A set with more than one text means that the status changed between two looks. One such file
    // is enough, as a quick file can pass from start to end unseen.
    for (const auto& [name, seen] : statuses) changed_status += seen.size() > 1 ? 1 : 0;
    EXPECT_GT(changed_status, 0u) << "a file's status changed in its own row";
    EXPECT_EQ(dlg->type_text().isEmpty(), false);
    EXPECT_TRUE(dlg->filter_list()->isEnabled()) << "the request has ended";
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(FileText(out + "/access-" + std::to_string(100 + i) + ".log").size(), kFileSize);

    // Export: the header and a line per row, UTF-8 with CR LF.
    const std::string path = root_ + "/export.txt";
    ASSERT_TRUE(dlg->ExportTo(QString::fromStdString(path)));
    const std::string text = FileText(path);
    std::vector<std::string> lines;
    // Only text closed by CR LF counts as a line, so an export without its last line end would
    // come out one line short.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), log.size() + 1);
    EXPECT_EQ(lines[0], "File / Message\tType\tStatus\tTime\t#");
    std::size_t file_lines = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Five columns need four tabs; a tab inside a cell would raise the count.
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 4) << lines[i];
        // rfind with position 0 can match only at the start of the line, so rows for folders and
        // messages are not counted.
        file_lines += lines[i].rfind("access-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(file_lines, static_cast<std::size_t>(kFiles));

    // Only the unprocessed files of a copy where every file arrived: none.
    EXPECT_EQ(Dlg::ShownRequest(), id);
    // The signal stands for the user's choice in the list. The filtered answer comes back as a
    // message, so the test pumps until the label appears.
    emit dlg->filter_list()->activated(kReqInfoOther);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->empty_label()->isHidden(); }, 20000))
        << "rows shown: " << dlg->model().log().size();
    EXPECT_EQ(dlg->empty_label()->text(), QStringLiteral("No files matching the criteria found."));
    EXPECT_EQ(dlg->model().log().size(), 0u);
}

}  // namespace req_info_sftp_test
