// The request factories of the top-level object: path texts read with each manager's rules, and a
// copy request made from texts that the transfer manager carries out against vsftpd.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/kt_msg.h"
#include "facade/kt_cmd_proc.h"
#include "model/kt_ds_sources.h"
#include "model/kt_req_params.h"
#include "peer_rig.h"
#include "requests/kt_req_tasks.h"
#include "tvx_fixture.h"
#include "vsftpd_peer.h"

namespace tvx_reqs_test {

using namespace tvx_test;
namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts of the error messages the main informer holds; the other messages are processed.
std::vector<std::string> errors_of(KT_Tvx& tvx) {
    std::vector<std::string> out;
    while (KT_Msg* msg = tvx.informer().pop()) {
        if (auto* e = dynamic_cast<KT_MsgErrNtf*>(msg)) out.push_back(u8(e->msg()));
        KT_Informer::destroy(msg);
    }
    return out;
}

class TvxReqs : public TvxTest {};

TEST_F(TvxReqs, UnusableTextsAreReportedAndMakeNothing) {
    const KT_FileManId local(local_ds(), 0);
    const KT_FileReqTransParamsCp params;
    drain();
    EXPECT_EQ(tvx_->copy(local, local, ku("  \t "), ku(root_ + "/x/"), params, KT_FILEOP_NONE), 0u);
    const auto errors = errors_of(*tvx_);
    ASSERT_EQ(errors.size(), 1u) << "the destination is not read after a bad source";
    EXPECT_EQ(errors[0], "Invalid source file name   \t .");
    EXPECT_EQ(tvx_->remove(local, ku(""), KT_FileReqTransParamsRm()), 0u);
    EXPECT_EQ(errors_of(*tvx_), std::vector<std::string>{"Invalid file name ."});
    EXPECT_FALSE(tvx_->contains_reqs());
}

TEST_F(TvxReqs, EveryFactoryAnswersZeroForAnUnregisteredManager) {
    const KT_FileManId none(local_ds(), 7);
    const KT_TransFileSet set;
    EXPECT_EQ(tvx_->copy(none, none, set, set, KT_FileReqTransParamsCp(), KT_FILEOP_NONE), 0u);
    EXPECT_EQ(tvx_->fileop(none, set, KT_FileReqTransParamsCp(), KT_FILEOP_VIEW), 0u);
    EXPECT_EQ(tvx_->remove(none, set, KT_FileReqTransParamsRm()), 0u);
    EXPECT_EQ(tvx_->rename(none, KT_PathDef(), KT_PathDef(), false), 0u);
    EXPECT_EQ(tvx_->compare(KT_FileReqTransParamsCp()), 0u) << "an empty compare specification";
    EXPECT_FALSE(tvx_->scan(none, KT_PathDef(), true, true));
    bool known = true;
    EXPECT_FALSE(tvx_->refresh(none, known));
    EXPECT_FALSE(tvx_->can_refresh(none));
    EXPECT_FALSE(tvx_->contains_reqs());
}

TEST_F(TvxReqs, TheTemporaryFileOfAFileOperationIsNamedAfterTheLastName) {
    const KT_String made = tvx_->file_op_tmp(ku("/srv/a\\b/report.txt"));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(u8(made)).filename().string(), "report.txt");
    EXPECT_TRUE(fs::exists(u8(made)));
    const KT_String again = tvx_->file_op_tmp(ku("c:\\x\\report.txt"));
    ASSERT_FALSE(again.empty());
    EXPECT_NE(u8(again), u8(made)) << "a name that is taken gets another";
}

TEST_F(TvxReqs, CopyChecksRefuseAFolderIntoItself) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* man = tvx_->get_man(KT_FileManId(ds, 0), KT_String(), KT_String());
    ASSERT_NE(man, nullptr);
    const KT_FileManId id = man->id();
    auto path = [](const std::string& text) {
        KT_PathDef p;
        EXPECT_TRUE(KT_PathMan().split_path(ku(text), p));
        return p;
    };
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(ku("docs")));
    EXPECT_FALSE(tvx_->can_copy(id, id, path("/srv"), path("/srv/docs/old"), names, false));
    EXPECT_TRUE(tvx_->can_copy(id, id, path("/srv"), path("/srv/other"), names, false));
    EXPECT_FALSE(tvx_->can_copy(id, id, path("/srv"), path("/srv"), names, false));
    const KT_DsId ftp(KT_DS_NODE_FTP, ku("elsewhere"), KT_String(), KT_String());
    EXPECT_FALSE(tvx_->can_move(id, KT_FileManId(ftp, 1), path("/srv"), path("/x"), names, false))
        << "never between two data sources";
}

// A data source of the tree on vsftpd, with a folder of the test's own on the server.
class TvxFtp : public TvxTest {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
    void SetUp() override {
        TvxTest::SetUp();
        std::string why;
        peers::Peer* peer = peers::VsftpdPeers::get().plain(why);
        if (!peer) {
            if (peers::in_ci()) FAIL() << "vsftpd did not start: " << why;
            GTEST_SKIP() << "vsftpd did not start: " << why;
        }
        const auto& setup = peers::VsftpdPeers::get().setup();
        uid_ = setup.uid;
        gid_ = setup.gid;
        dir_ = setup.work + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        give(dir_);
        KT_DsTreeNodeFtp node;
        node.set_name(ku("vsftpd"));
        node.params_ftp().set_addr_dst(ku("127.0.0.1:" + std::to_string(peer->port())));
        node.params_ftp().ldata_ftp().set_user(ku(setup.user));
        node.params_ftp().ldata_ftp().set_pass(ku(setup.password));
        KT_DsTreeNode* made =
            tvx_->tree().create(tvx_->tree().find(KT_DS_NODE_FTP, true), &node, 0, true);
        ASSERT_NE(made, nullptr);
        ftp_ = made->id();
        fs::create_directories(root_ + "/down");
    }
    void TearDown() override {
        TvxTest::TearDown();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void give(const std::string& path) const {
        EXPECT_EQ(::lchown(path.c_str(), uid_, gid_), 0) << path;
    }
    std::string remote_file(const std::string& name, const std::string& content) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        give(path);
        return path;
    }
    // Processes the main informer's messages, as the host does, until the file holds `content`.
    bool arrives(const std::string& path, const std::string& content) {
        return eventually([&] {
            pump();
            return fs::exists(path) && slurp(path) == content;
        });
    }

    std::string dir_;
    KT_FileManId ftp_;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

TEST_F(TvxFtp, ACopyFromTextsDownloadsThroughTheTransferManager) {
    const std::string content(70000, 'k');
    const std::string src = remote_file("hello.txt", content);
    ASSERT_TRUE(tvx_->start());
    KT_FileReqTransParamsCp params;
    const std::string result = root_ + "/result.txt";
    params.set_id_ret(ku(result));
    // A destination text that names a folder keeps the source's name.
    const std::uint32_t id = tvx_->copy(ftp_, KT_FileManId(local_ds(), 0), ku(src),
                                        ku(root_ + "/down/"), params, KT_FILEOP_NONE);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(arrives(root_ + "/down/hello.txt", content));
    EXPECT_TRUE(arrives(result, "1.0\r\n1\r\nReady\r\n"));
    // One that names a file gives the copy that name.
    params.set_id_ret(KT_String());
    const std::uint32_t second =
        tvx_->copy(ftp_, KT_FileManId(local_ds(), 0), ku(src), ku(root_ + "/down/renamed.txt"),
                   params, KT_FILEOP_NONE);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, id);
    EXPECT_TRUE(arrives(root_ + "/down/renamed.txt", content));
    // The managers the texts opened are registered instances of their data sources.
    EXPECT_TRUE(tvx_->contains_man(ftp_));
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

// A running instance of a data source is shown while a request that has not ended uses it: its
// data source cannot be removed then. Once the request has ended and moved to the history, the
// instance's visibility is checked again and the data source can be removed.
TEST_F(TvxFtp, ADataSourceShownForACopyCanBeRemovedOnceTheCopyHasEnded) {
    const std::string src = remote_file("shown.txt", "shown");
    ASSERT_TRUE(tvx_->start());
    KT_CmdProc proc(*tvx_);
    const std::string result = root_ + "/unreg.txt";
    const std::string unreg = "UNREG \"/RESULT=" + result + "\" /NOINFO tarvex://FTP|vsftpd|";
    // The copy waits for its start, an hour away: the visibility check that its arrival asks for
    // finds it in the queue.
    KT_FileReqTransParamsCp params;
    KT_Time due;
    due.now();
    params.set_tm_start(due + 3600);
    const std::uint32_t label = tvx_->copy(ftp_, KT_FileManId(local_ds(), 0), ku(src),
                                           ku(root_ + "/down/"), params, KT_FILEOP_NONE);
    ASSERT_NE(label, 0u);
    ASSERT_TRUE(eventually([&] {
        pump();
        return tvx_->tree().rdonly(ftp_, KT_DS_RDONLY_DS) == KT_DS_RDONLY_SHOWN;
    })) << "the copy's source manager is shown";
    EXPECT_EQ(tvx_->man_info().cnt(KT_REQ_STAT_SUSPENDED), 1u);
    EXPECT_FALSE(proc.run(ku(unreg)));
    EXPECT_EQ(slurp(result), "1.0\r\n0\r\nError\r\n");
    ASSERT_NE(tvx_->tree().find(ftp_), nullptr);

    // The copy ends (the user cancels it) and is moved to the history.
    KTTL::KT_ListVal<std::uint32_t> ids;
    ASSERT_TRUE(tvx_->man_info().find_labels(label, ids));
    ASSERT_EQ(ids.entries(), 1u);
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskCancel(ids.at(0), false, false)));
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskHist(ids.at(0), false)));
    ASSERT_TRUE(eventually([&] {
        pump();
        return tvx_->tree().rdonly(ftp_, KT_DS_RDONLY_DS) == KT_DS_RDONLY_NO;
    })) << "the ended copy no longer keeps its manager shown";
    EXPECT_EQ(tvx_->man_info().cnt(KT_REQ_STAT_CANCELLED), 1u);
    EXPECT_TRUE(proc.run(ku(unreg)));
    EXPECT_EQ(slurp(result), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(tvx_->tree().find(ftp_), nullptr);
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

TEST_F(TvxFtp, AFileOperationFetchesARemoteFileIntoATemporaryFile) {
    const std::string src = remote_file("notes.txt", "remote notes\n");
    ASSERT_TRUE(tvx_->start());
    KT_FileManId used;
    // "View With...": the host is to ask for the program.
    KT_FileReqTransParamsCp with;
    with.set_sel_app(true);
    const std::uint32_t id = tvx_->fileop(ftp_, ku(src), with, KT_FILEOP_VIEW, &used);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(used.valid_man());
    // The copy lands in the temporary folder below the journal folder, under the remote name.
    std::string fetched;
    EXPECT_TRUE(eventually([&] {
        pump();
        for (const auto& e : fs::recursive_directory_iterator(root_ + "/requests"))
            if (e.path().filename() == "notes.txt" && slurp(e.path().string()) == "remote notes\n")
                fetched = e.path().string();
        return !fetched.empty();
    }));
    // The host is told which file to open, once the request ended ready.
    ASSERT_TRUE(eventually([&] {
        pump();
        return !file_ops.empty();
    }));
    EXPECT_EQ(file_ops[0].id, id);
    EXPECT_EQ(file_ops[0].op, KT_FILEOP_VIEW);
    EXPECT_EQ(file_ops[0].file, fetched);
    EXPECT_EQ(file_ops[0].origin, "notes.txt");
    EXPECT_TRUE(file_ops[0].sel_app);
    // A second operation on the same name gets a file of its own.
    const std::uint32_t again =
        tvx_->fileop(ftp_, ku(src), KT_FileReqTransParamsCp(), KT_FILEOP_VIEW, nullptr);
    EXPECT_NE(again, 0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(root_ + "/requests"))
            if (e.is_regular_file() && slurp(e.path().string()) == "remote notes\n") ++n;
        return n == 2;
    }));
    ASSERT_TRUE(eventually([&] {
        pump();
        return file_ops.size() == 2;
    }));
    EXPECT_FALSE(file_ops[1].sel_app) << "a plain View";
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

// An edit hands the fetched file to the host as soon as it waits for the user to confirm the
// upload, not at its end (which comes only after that confirmation).
TEST_F(TvxFtp, AnEditHandsItsFileOverWhileItWaitsForTheUpload) {
    const std::string src = remote_file("edit.txt", "to edit\n");
    ASSERT_TRUE(tvx_->start());
    KT_FileReqTransParamsCp with;
    with.set_sel_app(true);
    const std::uint32_t id = tvx_->fileop(ftp_, ku(src), with, KT_FILEOP_EDIT, nullptr);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] {
        pump();
        return !file_ops.empty();
    }));
    // The message names the waiting request, which the host resumes once the file was edited.
    const KT_FileReqInfo* waiting = tvx_->man_info().at(file_ops[0].id);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->label(), id);
    EXPECT_EQ(file_ops[0].op, KT_FILEOP_EDIT);
    EXPECT_EQ(file_ops[0].origin, "edit.txt");
    EXPECT_EQ(slurp(file_ops[0].file), "to edit\n");
    EXPECT_TRUE(file_ops[0].sel_app) << "Edit With...";
    // The request still waits; stopping it announces nothing more.
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
    EXPECT_EQ(file_ops.size(), 1u);
}

// A one-manager request tells the user interface about its manager: once it has ended, whether
// anything unprocessed still uses the manager (13: nothing does); a browse window on the manager
// when the user asks for one (12); a change of the history of the manager's requests (5), for a
// new request as for one moved to the history.
TEST_F(TvxReqs, OneManagerRequestsTellTheUserInterfaceAboutTheirManager) {
    const KT_FileManId local(local_ds(), 0);
    ASSERT_TRUE(tvx_->start());
    const std::uint32_t label =
        tvx_->mkdir(local, ku(root_ + "/work/made"), KT_FileReqTransParamsMkdir());
    ASSERT_NE(label, 0u);
    std::vector<std::pair<KT_FileManId, std::uint32_t>> ntfs;
    const auto seen = [&](std::uint32_t kind) {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (const auto* m = dynamic_cast<const KT_MsgManNtf*>(msg))
                ntfs.emplace_back(m->id(), static_cast<std::uint32_t>(m->ntf()));
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
        for (const auto& [id, k] : ntfs)
            if (k == kind && static_cast<const KT_DsId&>(id) == local_ds() && id.impl() != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(eventually([&] { return seen(13); })) << "the usage check after the end";
    EXPECT_TRUE(seen(5)) << "a new request changed the manager's history";
    ntfs.clear();
    EXPECT_TRUE(fs::is_directory(root_ + "/work/made"));
    KTTL::KT_ListVal<std::uint32_t> ids;
    ASSERT_TRUE(tvx_->man_info().find_labels(label, ids));
    ASSERT_EQ(ids.entries(), 1u);
    EXPECT_FALSE(seen(12));
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskBrowse(ids.at(0))));
    EXPECT_TRUE(eventually([&] { return seen(12); }));
    EXPECT_FALSE(seen(5));
    // The history rule of the defaults moves a request that ended ready into the history.
    const auto in_hist = [&] {
        (void)seen(0);
        const KT_FileReqInfo* info = tvx_->man_info().at(ids.at(0));
        return info && (info->flags() & KT_REQ_INFO_HIST) != 0;
    };
    EXPECT_FALSE(in_hist());
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskHist(ids.at(0), true)));
    EXPECT_TRUE(eventually([&] { return seen(5); }));
    // Its information says so, so the windows of active requests drop it.
    EXPECT_TRUE(eventually(in_hist)) << "the request's information shows it in the history";
    ntfs.clear();
    // One that is there already is not moved again; the user's move tells the windows anyway.
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskHist(ids.at(0), true)));
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskHist(ids.at(0), false)));
    // A third task closes the count: the manager works its tasks in turn and sends their
    // notifications in that order, so once the browse notification is in, no other can follow.
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskBrowse(ids.at(0))));
    ASSERT_TRUE(eventually([&] { return seen(12); })) << "the tasks were all worked";
    EXPECT_EQ(std::count_if(ntfs.begin(), ntfs.end(), [](const auto& n) { return n.second == 5; }),
              1);
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

// A copy asked to browse wants windows on both its managers; a clone of one of its entries is a
// new copy of just that entry that starts at once, while the scheduled copy keeps waiting.
TEST_F(TvxReqs, ACopyBrowsesBothManagersAndClonesOneEntry) {
    const KT_FileManId local(local_ds(), 0);
    fs::create_directories(root_ + "/src/sub");
    fs::create_directories(root_ + "/dst/sub");
    std::ofstream(root_ + "/src/sub/c.txt") << "c";
    std::ofstream(root_ + "/src/sub/d.txt") << "d";
    KT_FileReqTransParamsCp params;
    KT_Time due;
    due.now();
    params.set_tm_start(due + 3600);
    ASSERT_TRUE(tvx_->start());
    const std::uint32_t label = tvx_->copy(local, local, ku(root_ + "/src/sub"),
                                           ku(root_ + "/dst/"), params, KT_FILEOP_NONE);
    ASSERT_NE(label, 0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        return tvx_->man_info().cnt(KT_REQ_STAT_SUSPENDED) == 1;
    }));
    KTTL::KT_ListVal<std::uint32_t> ids;
    ASSERT_TRUE(tvx_->man_info().find_labels(label, ids));
    ASSERT_EQ(ids.entries(), 1u);

    std::vector<KT_FileManId> browse;
    const auto drain_ntfs = [&] {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (const auto* m = dynamic_cast<const KT_MsgManNtf*>(msg);
                m && static_cast<std::uint32_t>(m->ntf()) == 12)
                browse.push_back(m->id());
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
    };
    drain_ntfs();
    browse.clear();
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskBrowse(ids.at(0))));
    EXPECT_TRUE(eventually([&] {
        drain_ntfs();
        return browse.size() == 2;
    }));
    ASSERT_EQ(browse.size(), 2u);
    for (const KT_FileManId& id : browse) {
        EXPECT_EQ(static_cast<const KT_DsId&>(id), local_ds());
        EXPECT_NE(id.impl(), 0u) << "a registered manager";
    }

    KTTL::KT_ListVal<KT_String> path;
    ASSERT_TRUE(path.append(ku("sub")));
    ASSERT_TRUE(path.append(ku("c.txt")));
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskClone(ids.at(0), path)));
    EXPECT_TRUE(eventually([&] {
        pump();
        return fs::exists(root_ + "/dst/sub/c.txt");
    }));
    EXPECT_EQ(slurp(root_ + "/dst/sub/c.txt"), "c");
    EXPECT_FALSE(fs::exists(root_ + "/dst/sub/d.txt")) << "only the cloned entry";
    EXPECT_EQ(tvx_->man_info().cnt(KT_REQ_STAT_SUSPENDED), 1u) << "the original still waits";
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

TEST_F(TvxReqs, FolderFactoriesMakeRenameAndDeleteThroughTheTransferManager) {
    const KT_FileManId local(local_ds(), 0);
    ASSERT_TRUE(tvx_->start());
    const std::string top = root_ + "/work";
    EXPECT_NE(tvx_->mkdir(local, ku(top + "/made/deep"), KT_FileReqTransParamsMkdir()), 0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        return fs::is_directory(top + "/made/deep");
    })) << "the missing parents are made too";
    std::ofstream(top + "/made/deep/file.txt") << "x";
    KT_FileReqTransParamsRm forced;
    forced.set_forced_exec(KT_FEXEC_ON);
    EXPECT_NE(tvx_->rename(local, ku(top + "/made/deep/file.txt"), ku(top + "/made/deep/new.txt"),
                           forced),
              0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        return fs::exists(top + "/made/deep/new.txt") && !fs::exists(top + "/made/deep/file.txt");
    }));
    EXPECT_NE(tvx_->remove(local, ku(top + "/made"), forced), 0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        return !fs::exists(top + "/made");
    }));
    EXPECT_TRUE(fs::exists(top)) << "only the named folder goes";
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

TEST_F(TvxReqs, PermissionsAreSetThroughTheTransferManager) {
    const std::string file = root_ + "/perm.txt";
    std::ofstream(file) << "p";
    fs::permissions(file, fs::perms(0644));
    KT_FileManCommon* man = tvx_->get_man(KT_FileManId(local_ds(), 0), KT_String(), KT_String());
    ASSERT_NE(man, nullptr);
    KT_PathDef dir;
    const KT_PathMan rules = man->man_path();
    ASSERT_TRUE(rules.split_path(ku(root_), dir) && dir.set_dir_pre(rules));
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(ku("perm.txt")));
    KT_FileReqTransParamsSetPerm params;
    params.set_perm(0600, 0777);
    params.set_forced_exec(KT_FEXEC_ON);
    ASSERT_TRUE(tvx_->start());
    EXPECT_NE(tvx_->set_perm(man->id(), KT_TransFileSet(dir, names), params, KT_FILEOP_NONE), 0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        return (fs::status(file).permissions() & fs::perms::all) == fs::perms(0600);
    }));
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

TEST_F(TvxReqs, AWatchOnADataSourceWhoseManagerIsBlockedGetsANewInstance) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* blocked = tvx_->get_man(KT_FileManId(ds, 1), KT_String(), KT_String());
    ASSERT_NE(blocked, nullptr);
    blocked->set_blocked(true);
    EXPECT_NE(tvx_->watch(KT_FileManId(ds, 0), KT_FileReqTransParamsWatch()), 0u);
    EXPECT_NE(tvx_->find_man(KT_FileManId(ds, 2)), nullptr);
    EXPECT_EQ(tvx_->watch(KT_FileManId(ds, 7), KT_FileReqTransParamsWatch()), 0u)
        << "a named instance must run";
    drain();
}

// EDIT on the command line for a file of the local computer copies the file into a temporary file
// and hands that copy to the host; the request ends ready without errors, the original untouched.
TEST_F(TvxReqs, ACommandLineEditHandsTheCopyOfALocalFileToTheHost) {
    fs::create_directories(root_ + "/work");
    std::ofstream(root_ + "/work/notes.txt") << "local notes\n";
    ASSERT_TRUE(tvx_->start());
    KT_CmdProc proc(*tvx_);
    ASSERT_TRUE(proc.run(ku("EDIT " + root_ + "/work/notes.txt")));
    const std::uint32_t label = proc.id_new();
    ASSERT_NE(label, 0u);
    std::uint32_t errors = 0;
    ASSERT_TRUE(eventually([&] {
        pump();
        KTTL::KT_ListVal<std::uint32_t> ids;
        if (tvx_->man_info().find_labels(label, ids) && ids.entries() == 1)
            if (const KT_FileReqInfo* info = tvx_->man_info().at(ids.at(0)))
                errors = info->err_cnt();
        return !file_ops.empty();
    }));
    EXPECT_EQ(errors, 0u);
    ASSERT_EQ(file_ops.size(), 1u);
    EXPECT_EQ(file_ops[0].op, KT_FILEOP_EDIT);
    EXPECT_EQ(file_ops[0].origin, "notes.txt");
    EXPECT_NE(file_ops[0].file, root_ + "/work/notes.txt");
    EXPECT_EQ(fs::path(file_ops[0].file).filename().string(), "notes.txt");
    EXPECT_EQ(slurp(file_ops[0].file), "local notes\n");
    EXPECT_FALSE(file_ops[0].can_del) << "its source is the local computer";
    EXPECT_EQ(slurp(root_ + "/work/notes.txt"), "local notes\n");
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

}  // namespace tvx_reqs_test
