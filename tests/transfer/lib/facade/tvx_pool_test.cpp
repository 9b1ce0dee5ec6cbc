// The file-manager pool of the top-level object: instances made on demand from a data source,
// the choice of a usable manager, the registry under concurrent change, and the polled stop.
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "engine/kt_file_man_common.h"
#include "model/kt_file_req_info.h"
#include "model/kt_file_tree.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_ds_params.h"
#include "requests/kt_file_req.h"
#include "tvx_fixture.h"

namespace tvx_pool_test {

using namespace tvx_test;

class TvxPool : public TvxTest {};

TEST_F(TvxPool, AnIdWithoutInstanceTakesTheFirstFreeNumber) {
    const KT_DsId ds = local_ds();
    ASSERT_NE(tvx_->get_man(KT_FileManId(ds, 1), KT_String(), KT_String()), nullptr);
    ASSERT_NE(tvx_->get_man(KT_FileManId(ds, 3), KT_String(), KT_String()), nullptr);
    KT_FileManCommon* made = tvx_->get_man(KT_FileManId(ds, 0), KT_String(), KT_String());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id().impl(), 2u);
    EXPECT_EQ(tvx_->free_id(ds).impl(), 4u);
    // A named instance that is registered is the same manager.
    EXPECT_EQ(tvx_->get_man(KT_FileManId(ds, 2), KT_String(), KT_String()), made);
    EXPECT_TRUE(tvx_->contains_man(ds));
    EXPECT_EQ(tvx_->type(KT_FileManId(ds, 3)), std::uint32_t{KT_FILE_MAN_STD});
    // Nothing is made for a data source the tree does not hold.
    const KT_DsId gone(KT_DS_NODE_FTP, ku("nowhere"), KT_String(), KT_String());
    EXPECT_EQ(tvx_->get_man(KT_FileManId(gone, 0), KT_String(), KT_String()), nullptr);
    EXPECT_FALSE(tvx_->contains_man(gone));
}

// The per-manager switches: multi-part on and raw listing off at first. A copy's record takes the
// multi-part switch of its source manager; a local manager lists no raw lines, so its raw-listing
// switch stays off. A manager that is not registered answers false.
TEST_F(TvxPool, ManagerSwitchesReachTheRequestsMadeOnThem) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* man = tvx_->get_man(KT_FileManId(ds, 1), KT_String(), KT_String());
    ASSERT_NE(man, nullptr);
    const KT_FileManId id = man->id();
    EXPECT_TRUE(tvx_->mfrag(id));
    EXPECT_TRUE(KT_DsParams::params_cp(tvx_->tree(), id, id).mfrag());
    EXPECT_TRUE(tvx_->neg_mfrag(id));
    EXPECT_FALSE(tvx_->mfrag(id));
    EXPECT_FALSE(KT_DsParams::params_cp(tvx_->tree(), id, id).mfrag());
    EXPECT_TRUE(tvx_->neg_mfrag(id));
    EXPECT_TRUE(tvx_->mfrag(id));

    EXPECT_FALSE(tvx_->raw_list(id));
    EXPECT_TRUE(tvx_->neg_raw_list(id));
    EXPECT_FALSE(tvx_->raw_list(id));

    const KT_FileManId absent(ds, 9);
    EXPECT_FALSE(tvx_->mfrag(absent));
    EXPECT_FALSE(tvx_->neg_mfrag(absent));
    EXPECT_FALSE(tvx_->raw_list(absent));
    EXPECT_FALSE(tvx_->neg_raw_list(absent));
}

// Requests made before the transfer thread runs wait in its list of requests to add. What the
// start-up dialog shows of them: the word and a description of the names and the manager, and
// whether each resumes by itself (the default resume kinds hold making folders, not changing
// permissions); their information names the manager and what they work on.
TEST_F(TvxPool, RequestsWaitingToBeAddedAreListed) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* man = tvx_->get_man(KT_FileManId(ds, 1), KT_String(), KT_String());
    ASSERT_NE(man, nullptr);
    struct Seen {
        std::u16string word;
        std::u16string descr;
        bool resumes = false;
        KT_FileManId id;
        std::u16string path;
        std::vector<std::u16string> names;
    };
    const auto waiting = [this] {
        std::vector<Seen> seen;
        tvx_->visit_req_add([&seen](KTTL::KT_ListPtr<KT_FileReq>& added) {
            for (unsigned i = 0; i < added.list_count(); ++i) {
                KT_FileReq* req = added.at(i);
                Seen s;
                s.word = req->op_word();
                s.descr = std::u16string(req->descr().view());
                EXPECT_TRUE(req->resume(s.resumes));
                KT_FileReqInfo info;
                KT_TransFileSet src;
                KT_TransFileSet dst;
                req->adj_info(info, &src, &dst);
                s.id = info.id_src();
                EXPECT_FALSE(info.id_dst().valid());
                s.path = std::u16string(src.path().last().view());
                for (unsigned n = 0; n < src.list_files().list_count(); ++n)
                    s.names.emplace_back(src.list_files().at(n).view());
                seen.push_back(s);
            }
        });
        return seen;
    };
    EXPECT_TRUE(waiting().empty());
    ASSERT_NE(tvx_->mkdir(man->id(), ku(root_ + "/made"), KT_FileReqTransParamsMkdir()), 0u);
    KT_PathDef dir;
    ASSERT_TRUE(man->man_path().split_path(ku(root_), dir));
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(ku("a.txt")) && names.append(ku("b.txt")));
    KT_FileReqTransParamsSetPerm bits;
    bits.set_perm(0600, 0777);
    ASSERT_NE(tvx_->set_perm(man->id(), KT_TransFileSet(dir, names), bits, KT_FILEOP_NONE), 0u);

    const std::vector<Seen> seen = waiting();
    ASSERT_EQ(seen.size(), 2u);
    const std::u16string on_man =
        u" [My Computer #" + std::u16string(ku(std::to_string(man->id().impl())).view()) + u"]";
    EXPECT_EQ(seen[0].word, u"Create Dir.");
    EXPECT_EQ(seen[0].descr, u"made" + on_man);
    EXPECT_TRUE(seen[0].resumes);
    EXPECT_EQ(seen[0].id, man->id());
    EXPECT_EQ(seen[0].path, u"made");
    EXPECT_TRUE(seen[0].names.empty());
    EXPECT_EQ(seen[1].word, u"Chmod");
    EXPECT_EQ(seen[1].descr, u"a.txt, b.txt" + on_man);
    EXPECT_FALSE(seen[1].resumes);
    EXPECT_EQ(seen[1].id, man->id());
    EXPECT_EQ(seen[1].names, (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
}

TEST_F(TvxPool, BestManagerSkipsABlockedOne) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* one = tvx_->get_man(KT_FileManId(ds, 1), KT_String(), KT_String());
    KT_FileManCommon* two = tvx_->get_man(KT_FileManId(ds, 2), KT_String(), KT_String());
    ASSERT_TRUE(one && two);
    EXPECT_EQ(tvx_->best_man(ds).impl(), 1u);
    one->set_blocked(true);
    EXPECT_EQ(tvx_->best_man(ds).impl(), 2u);
    two->set_blocked(true);
    EXPECT_EQ(tvx_->best_man(ds).impl(), 0u) << "no usable manager: the data source itself";
    EXPECT_TRUE(tvx_->restore(KT_FileManId(ds, 1)));
    EXPECT_EQ(tvx_->best_man(ds).impl(), 1u);
    EXPECT_FALSE(tvx_->restore(KT_FileManId(ds, 9)));
}

TEST_F(TvxPool, UsersKeepAManagerFromBeingDeleted) {
    const KT_DsId ds = local_ds();
    KT_PathMan rules;
    const KT_FileManId id =
        tvx_->reg_man(KT_FileManId(ds, 0), nullptr, KT_String(), KT_String(), nullptr, rules);
    ASSERT_TRUE(id.valid_man());
    EXPECT_EQ(tvx_->lock_cnt(id), 1u);
    EXPECT_TRUE(tvx_->delete_zombies());
    EXPECT_NE(tvx_->find_man(id), nullptr) << "a window still uses it";
    tvx_->unreg_man(id);
    tvx_->unreg_man(id);
    EXPECT_EQ(tvx_->lock_cnt(id), 0u) << "never below 0";
    EXPECT_TRUE(tvx_->delete_zombies());
    EXPECT_EQ(tvx_->find_man(id), nullptr);
    EXPECT_EQ(tvx_->lock_cnt(id), 0u);
    // The neutral answers of an unregistered manager.
    EXPECT_EQ(tvx_->man_path(id).dir_sep(), u'\\');
    EXPECT_TRUE(tvx_->path_curr(id).empty());
    EXPECT_EQ(tvx_->man_informer(id), nullptr);
}

TEST_F(TvxPool, TwoThreadsRegisterAndFreeManagersAtOnce) {
    const KT_DsId ds = local_ds();
    constexpr int kEach = 12;
    std::vector<KT_FileManId> made[2];
    // Both register at once (as the loading thread and the host's thread may).
    auto reg = [&](int side) {
        for (int i = 0; i < kEach; ++i) {
            KT_FileManCommon* man = tvx_->get_man(KT_FileManId(ds, 0), KT_String(), KT_String());
            if (man) made[side].push_back(man->id());
            (void)tvx_->contains_man(ds);
            (void)tvx_->best_man(ds);
        }
    };
    std::thread a(reg, 0);
    std::thread b(reg, 1);
    a.join();
    b.join();
    ASSERT_EQ(made[0].size(), std::size_t{kEach});
    ASSERT_EQ(made[1].size(), std::size_t{kEach});
    std::set<std::uint32_t> numbers;
    for (const auto& ids : made)
        for (const KT_FileManId& id : ids) numbers.insert(id.impl());
    EXPECT_EQ(numbers.size(), std::size_t{2 * kEach}) << "two managers shared an instance number";
    EXPECT_EQ(tvx_->man_ids().size(), std::size_t{2 * kEach});

    // Both free unused managers while one of them registers new ones.
    auto churn = [&](bool add) {
        for (int i = 0; i < kEach; ++i) {
            if (add) (void)tvx_->get_man(KT_FileManId(ds, 0), KT_String(), KT_String());
            (void)tvx_->delete_zombies();
        }
    };
    std::thread c(churn, true);
    std::thread d(churn, false);
    c.join();
    d.join();
    EXPECT_TRUE(tvx_->delete_zombies());
    EXPECT_TRUE(tvx_->man_ids().empty()) << "nobody used them: all deleted";
    EXPECT_FALSE(tvx_->contains_man(ds));
    drain();
}

TEST_F(TvxPool, StopAnswersTrueOnlyOnceTheTransferThreadEnded) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* man = tvx_->get_man(KT_FileManId(ds, 0), KT_String(), KT_String());
    ASSERT_NE(man, nullptr);
    // The manager's queue thread runs: a listing starts it.
    KT_PathDef tmp;
    ASSERT_TRUE(KT_PathMan().split_path(ku(root_), tmp));
    ASSERT_TRUE(tvx_->scan(man->id(), tmp, false, false));
    ASSERT_TRUE(tvx_->start());
    int falses = 0;
    bool done = false;
    // Polled as the host does, with a pause between the calls.
    for (int i = 0; i < 2000 && !done; ++i) {
        done = tvx_->stop();
        if (done) {
            EXPECT_FALSE(tvx_->running()) << "true while the transfer thread still ran";
            EXPECT_FALSE(man->running());
        } else {
            ++falses;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(tvx_->stop()) << "a stopped object stays stopped";
    EXPECT_NE(tvx_->find_man(man->id()), nullptr) << "managers stay registered until deleted";
    drain();
}

TEST_F(TvxPool, AManagerARequestWorksOnIsNeverDeleted) {
    const KT_FileManId local(local_ds(), 0);
    std::ofstream(root_ + "/a.txt") << "a";
    // The transfer thread does not run: the request stays queued.
    const std::uint32_t id = tvx_->copy(local, local, ku(root_ + "/a.txt"), ku(root_ + "/b/"),
                                        KT_FileReqTransParamsCp(), KT_FILEOP_NONE);
    ASSERT_NE(id, 0u);
    const std::vector<KT_FileManId> mans = tvx_->man_ids();
    ASSERT_EQ(mans.size(), 2u) << "one opened manager per side";
    EXPECT_TRUE(tvx_->delete_zombies());
    EXPECT_EQ(tvx_->man_ids().size(), 2u) << "the queued request holds both";
    for (const KT_FileManId& m : mans) EXPECT_EQ(tvx_->lock_cnt(m), 0u) << "no window uses them";
    drain();
}

// A local manager whose cached tree knows the test's folder from a listing.
class TvxBrowse : public TvxTest {
protected:
    void SetUp() override {
        TvxTest::SetUp();
        std::filesystem::create_directories(root_ + "/dir/sub");
        man_ = tvx_->get_man(KT_FileManId(local_ds(), 0), KT_String(), KT_String());
        ASSERT_NE(man_, nullptr);
        id_ = man_->id();
        rules_ = man_->man_path();
        ASSERT_TRUE(tvx_->scan(id_, path(root_ + "/dir"), false, false));
        ASSERT_TRUE(eventually([&] {
            while (KT_Msg* msg = man_->informer().pop()) {
                (void)msg->process();
                KT_Informer::destroy(msg);
            }
            KT_FileTree* tree = tvx_->man_tree(id_);
            return tree && tree->root() && tree->find(path(root_ + "/dir/sub"));
        }));
    }
    KT_PathDef path(const std::string& text) const {
        KT_PathDef p;
        EXPECT_TRUE(rules_.split_path(ku(text), p) && p.set_dir_pre(rules_));
        return p;
    }

    KT_FileManCommon* man_ = nullptr;
    KT_FileManId id_;
    KT_PathMan rules_;
};

TEST_F(TvxBrowse, SetPathWithCompareOnlyMovesTheScannedPathWhenNothingChanged) {
    bool changed = false;
    ASSERT_TRUE(tvx_->set_path(id_, path(root_ + "/dir"), false, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(tvx_->path_curr(id_) == path(root_ + "/dir"));
    ASSERT_TRUE(tvx_->set_path(id_, path(root_ + "/dir"), true, false, changed));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(tvx_->set_path(id_, path(root_ + "/dir/sub"), true, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(tvx_->path_curr(id_) == path(root_ + "/dir/sub"));
    EXPECT_TRUE(tvx_->path_scan(id_) == path(root_ + "/dir/sub"));
}

TEST_F(TvxBrowse, ARelativeTextFollowsTheCurrentFolder) {
    bool changed = false;
    ASSERT_TRUE(tvx_->set_path(id_, path(root_ + "/dir"), false, false, changed));
    // "sub" is no top-level entry of the tree: it is taken below the current folder.
    EXPECT_TRUE(tvx_->set_path(id_, ku("sub"), true, false));
    EXPECT_TRUE(tvx_->path_scan(id_) == path(root_ + "/dir/sub"));
    // An absolute text names its folder whatever the current one.
    EXPECT_TRUE(tvx_->set_path(id_, ku(root_ + "/dir"), true, false));
    EXPECT_TRUE(tvx_->path_scan(id_) == path(root_ + "/dir"));
}

TEST_F(TvxBrowse, RefreshAndPwdBeforeTheCurrentFolderIsKnown) {
    bool known = true;
    ASSERT_FALSE(man_->cur_dir()) << "a listing does not learn the current folder";
    EXPECT_TRUE(tvx_->refresh(id_, known));
    EXPECT_FALSE(known);
    EXPECT_TRUE(tvx_->can_refresh(id_));
    man_->set_cur_dir(true);
    EXPECT_TRUE(tvx_->pwd(id_, KT_FileManId())) << "known: nothing to ask";
    EXPECT_FALSE(tvx_->pwd(KT_FileManId(local_ds(), 9), KT_FileManId()));
}

TEST_F(TvxPool, ChangedSettingsReachTheRunningInstances) {
    const KT_DsId ds = local_ds();
    KT_FileManCommon* man = tvx_->get_man(KT_FileManId(ds, 0), KT_String(), KT_String());
    ASSERT_NE(man, nullptr);
    const KT_FileManId id = man->id();
    // The host hands the announcement back: the tree shows the instance below its data source.
    pump();
    KT_DsTreeNode* node = tvx_->tree().find(KT_FileManId(ds, 0));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(tvx_->tree().find(id), nullptr);
    std::unique_ptr<KT_DsTreeNode> copy = tvx_->tree().clone(node, false);
    ASSERT_TRUE(copy && copy->opts());
    KT_BookmarkMan marks;
    ASSERT_TRUE(marks.add(ku("Logs"), ku("/var/log")));
    copy->opts()->set_bookmarks(marks);
    ASSERT_TRUE(tvx_->update_ds(node, copy.get(), 0, nullptr));
    EXPECT_TRUE(tvx_->bookmarks(id) == marks) << "the running manager took the new settings";
    EXPECT_TRUE(tvx_->bookmarks(KT_FileManId(ds, 9)) == KT_BookmarkMan());
    drain();
}

}  // namespace tvx_pool_test
