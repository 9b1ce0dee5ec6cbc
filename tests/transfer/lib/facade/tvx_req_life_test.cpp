// A copy request's life through the facade and the real transfer manager: a start time schedules
// it only when it lies after the "no schedule" mark, Continue starts one that waits, and a
// cancelled request stays cancelled across a restart (and the start-up rules remove it).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "model/kt_file_req_info_man.h"
#include "requests/kt_req_tasks.h"
#include "tvx_fixture.h"

namespace tvx_req_life_test {

namespace fs = std::filesystem;
using namespace tvx_test;

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TvxReqLife : public TvxTest {
protected:
    // Copies src/a.txt into dst/ with those parameters; the label of the request.
    std::uint32_t copy(const KT_FileReqTransParamsCp& params) {
        const KT_FileManId local(local_ds(), 0);
        return tvx_->copy(local, local, ku(root_ + "/src/a.txt"), ku(root_ + "/dst/"), params,
                          KT_FILEOP_NONE);
    }
    // The request id of a label.
    std::uint32_t id_of(std::uint32_t label) {
        KTTL::KT_ListVal<std::uint32_t> ids;
        if (!tvx_->man_info().find_labels(label, ids) || ids.entries() != 1) return 0;
        return ids.at(0);
    }
    bool copied() { return text_of(root_ + "/dst/a.txt") == "a"; }
    // Waits until one request has that status.
    bool one_is(KT_REQ_STAT status) {
        return eventually([&] {
            pump();
            return tvx_->man_info().cnt(status) == 1;
        });
    }
    // Ends this run as the program does at its exit, and starts the next one over the same
    // journals (loaded and initialised as the start-up dialog does).
    void restart() {
        for (int i = 0; i < 200 && !tvx_->stop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drain();
        tvx_.reset();
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        std::atomic<bool> cancel{false};
        ASSERT_TRUE(tvx_->load_req(cancel, nullptr));
        ASSERT_TRUE(tvx_->init_req(cancel, nullptr));
    }
    void TearDown() override {
        if (tvx_) {
            for (int i = 0; i < 200 && !tvx_->stop(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            drain();
        }
        TvxTest::TearDown();
    }
    void SetUp() override {
        TvxTest::SetUp();
        fs::create_directories(root_ + "/src");
        fs::create_directories(root_ + "/dst");
        std::ofstream(root_ + "/src/a.txt") << "a";
    }
};

// No start time, and the start time the copy sheet stores when "Start the request at" is left
// unticked, run the copy at once; a start time in an hour keeps it waiting.
TEST_F(TvxReqLife, OnlyAStartTimeAfterTheNoScheduleMarkMakesACopyWait) {
    struct Case {
        const char* what;
        KT_Time start;
        bool waits;
    };
    KT_Time later;
    later.now();
    later = later + 3600;
    const Case cases[] = {
        {"no start time", KT_Time(), false},
        {"the sheet's unticked start time", KT_Time(KT_FileReqTransParams::kNoSchedule), false},
        {"in an hour", later, true},
    };
    ASSERT_TRUE(tvx_->start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(root_ + "/dst/a.txt");
        KT_FileReqTransParamsCp params;
        params.set_tm_start(c.start);
        const std::uint32_t label = copy(params);
        ASSERT_NE(label, 0u);
        if (c.waits) {
            EXPECT_TRUE(one_is(KT_REQ_STAT_SUSPENDED));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(fs::exists(root_ + "/dst/a.txt"));
        } else {
            EXPECT_TRUE(eventually([&] {
                pump();
                return copied();
            }));
        }
        ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskCancel(id_of(label), true, false)));
        EXPECT_TRUE(eventually([&] {
            pump();
            return id_of(label) == 0;
        }));
    }
}

// Continue starts a copy that waits for its start time at once; its schedule is gone, so it
// does not wait again.
TEST_F(TvxReqLife, ContinueStartsAWaitingCopyNow) {
    KT_FileReqTransParamsCp params;
    KT_Time later;
    later.now();
    params.set_tm_start(later + 3600);
    ASSERT_TRUE(tvx_->start());
    const std::uint32_t label = copy(params);
    ASSERT_NE(label, 0u);
    ASSERT_TRUE(one_is(KT_REQ_STAT_SUSPENDED));
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskPause(id_of(label), false)));
    EXPECT_TRUE(eventually([&] {
        pump();
        return copied();
    }));
    EXPECT_TRUE(one_is(KT_REQ_STAT_READY));
    const KT_FileReqInfo* info = tvx_->man_info().at(id_of(label));
    ASSERT_NE(info, nullptr);
    EXPECT_LT(info->tm_started(), later + 3600) << "the start time shown is not the old schedule";
}

// A copy cancelled while it waits records the end in its journal: the next start does not offer
// it for resumption, and the default start-up rule (cancelled requests: remove upon restart)
// removes it with its journal.
TEST_F(TvxReqLife, ACancelledCopyDoesNotComeBackAfterARestart) {
    KT_FileReqTransParamsCp params;
    KT_Time later;
    later.now();
    params.set_tm_start(later + 3600);
    ASSERT_TRUE(tvx_->start());
    const std::uint32_t label = copy(params);
    ASSERT_NE(label, 0u);
    ASSERT_TRUE(one_is(KT_REQ_STAT_SUSPENDED));
    ASSERT_TRUE(tvx_->add_task(KT_FileReqTaskCancel(id_of(label), false, false)));
    ASSERT_TRUE(one_is(KT_REQ_STAT_CANCELLED));

    restart();
    for (const KT_ReqAdded& added : tvx_->list_req_add())
        EXPECT_TRUE(added.processed) << "offered for resumption: " << u8(added.descr);
    ASSERT_TRUE(tvx_->start());
    EXPECT_TRUE(eventually([&] {
        pump();
        return fs::is_empty(root_ + "/requests") ||
               std::none_of(fs::directory_iterator(root_ + "/requests"), fs::directory_iterator(),
                            [](const fs::directory_entry& e) { return e.is_regular_file(); });
    })) << "the cancelled request's journal stays";
    // The journal goes on the worker's side; the list learns of the removal from a message that
    // may come a moment later.
    EXPECT_TRUE(eventually([&] {
        pump();
        return tvx_->man_info().cnt(KT_REQ_STAT_CANCELLED) == 0 &&
               tvx_->man_info().cnt(KT_REQ_STAT_SUSPENDED) == 0;
    })) << "cancelled " << tvx_->man_info().cnt(KT_REQ_STAT_CANCELLED) << ", suspended "
        << tvx_->man_info().cnt(KT_REQ_STAT_SUSPENDED);
}

}  // namespace tvx_req_life_test
