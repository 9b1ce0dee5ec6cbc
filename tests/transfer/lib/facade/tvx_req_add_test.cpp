// The requests that the loading of a previous run's journals adds, as start-up lists them for the
// resumption question: id, operation word and description, start time, and the resume test.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/kt_file_req_info_man.h"
#include "tvx_fixture.h"

namespace tvx_req_add_test {

using namespace tvx_test;

class TvxReqAdd : public TvxTest {
protected:
    // A copy due in an hour: it waits suspended and its journal stays when the object goes.
    std::uint32_t leave_copy(KT_Time& due, KT_FILEOP op = KT_FILEOP_NONE) {
        std::ofstream(root_ + "/a.txt") << "a";
        const KT_FileManId local(local_ds(), 0);
        KT_FileReqTransParamsCp params;
        due.now();
        due = due + 3600;
        params.set_tm_start(due);
        EXPECT_TRUE(tvx_->start());
        const std::uint32_t id =
            tvx_->copy(local, local, ku(root_ + "/a.txt"), ku(root_ + "/b/"), params, op);
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(eventually([&] {
            pump();
            return tvx_->man_info().cnt(KT_REQ_STAT_SUSPENDED) == 1;
        }));
        for (int i = 0; i < 200 && !tvx_->stop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drain();
        tvx_.reset();
        tvx_ = std::make_unique<KT_Tvx>();
        EXPECT_TRUE(tvx_->load_ds(nullptr));
        return id;
    }
};

TEST_F(TvxReqAdd, NothingIsListedBeforeTheJournalsAreLoaded) {
    EXPECT_TRUE(tvx_->list_req_add().empty());
}

TEST_F(TvxReqAdd, ALoadedJournalIsListedWithItsStartTimeAndResumeDefault) {
    KT_Time due;
    (void)leave_copy(due);
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(tvx_->load_req(cancel, nullptr));
    ASSERT_TRUE(tvx_->init_req(cancel, nullptr));
    const std::vector<KT_ReqAdded> added = tvx_->list_req_add();
    ASSERT_EQ(added.size(), 1u);
    const KT_ReqAdded& req = added.front();
    EXPECT_NE(req.id, 0u);
    EXPECT_TRUE(req.trans);
    EXPECT_TRUE(req.resumable);
    EXPECT_TRUE(req.resume_default);
    EXPECT_FALSE(req.hidden);
    EXPECT_FALSE(req.processed);
    EXPECT_EQ(u8(req.op_word), "Copy");
    // The names copied and both sides, each its manager's folder prefix and instance.
    EXPECT_EQ(u8(req.descr), "a.txt [My Computer #1 => My Computer #2]");
    // The time its journal says it started, replaced by the later time it is due.
    EXPECT_TRUE(req.tm_started.valid());
    EXPECT_EQ(req.tm_started.impl(), due.impl());
    drain();
}

// The default tick of a copy follows the RESUME option's bit of its file operation; an
// update-definition download cannot be resumed at all.
TEST_F(TvxReqAdd, TheResumeTestOfACopyFollowsTheResumeOption) {
    struct Case {
        KT_FILEOP op;
        std::uint16_t resume;
        bool resumable;
        bool ticked;
    };
    for (const Case& c :
         {Case{KT_FILEOP_NONE, 0x200E, true, false}, Case{KT_FILEOP_NONE, 0x0001, true, true},
          Case{KT_FILEOP_VIEW, 0x0001, true, false}, Case{KT_FILEOP_VIEW, 0x0040, true, true},
          Case{KT_FILEOP_UPDATE_DEF, 0x200F, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.op));
        SCOPED_TRACE(c.resume);
        KT_Time due;
        (void)leave_copy(due, c.op);
        std::atomic<bool> cancel{false};
        ASSERT_TRUE(tvx_->load_req(cancel, nullptr));
        ASSERT_TRUE(tvx_->init_req(cancel, nullptr));
        KT_FileTransManOpts opts = tvx_->trans_man().trans_opts();
        opts.set_resume(c.resume);
        tvx_->trans_man().set_opts(opts);
        const std::vector<KT_ReqAdded> added = tvx_->list_req_add();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added.front().resumable, c.resumable);
        EXPECT_EQ(added.front().resume_default, c.ticked);
        drain();
        // The next case starts from no journal.
        tvx_.reset();
        std::filesystem::remove_all(root_ + "/requests");
        std::filesystem::create_directories(root_ + "/requests");
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
    }
}

}  // namespace tvx_req_add_test
