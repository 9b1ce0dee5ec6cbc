// The start-up dialog over a journal folder that a previous run left: it loads the data sources
// and the interrupted requests on its thread, asks on the user-interface thread which requests to
// resume while the loading waits, and applies the answer; "ReqResume" = 0 and NOREST skip the
// question.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <thread>

#include "lib_rig.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_req_params.h"
#include "transfer/client/shell/ui/dlg_startup.h"

namespace dlg_startup_test {

using namespace tarvex;
using lib_rig::ku;
using lib_rig::SpinUntil;

class StartupDialog : public lib_rig::LibRig {
protected:
    void SetUp() override {
        LibRig::SetUp();
        ClientServices::Replace(&ClientServices::startup_final_pause,
                                std::chrono::milliseconds(50));
    }

    // A copy due in an hour: its journal stays in the folder when the library goes.
    void LeaveInterruptedRequest() {
        KT_Tvx& tvx = StartFacade();
        std::ofstream(root_ + "/a.txt") << "a";
        ASSERT_NE(lib_rig::CopyDueInAnHour(tvx, root_ + "/a.txt", root_ + "/b/"), 0u);
        ASSERT_TRUE(SpinUntil([&] {
            Pump();
            return tvx.man_info().cnt(KT_REQ_STAT_SUSPENDED) == 1;
        }));
        DropFacade();
    }

    // Runs the start-up dialog; its result.
    int RunStartup(KT_Tvx& tvx, bool restore, QList<int>* phases = nullptr) {
        CDlgStartup dialog(tvx, restore);
        const int result = dialog.exec();
        if (phases) *phases = dialog.phases_seen();
        return result;
    }

    // Fails the test when the resumption question comes on screen.
    void RefuseQuestion() {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            if (auto* question = qobject_cast<CDlgReqAsk*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the resumption question was shown";
                question->done(QDialog::Rejected);
            }
        });
        poll->start(20);
        QObject::connect(qApp, &QObject::destroyed, poll, &QObject::deleteLater);
        refuse_poll_ = poll;
    }

    void TearDown() override {
        delete refuse_poll_.data();
        LibRig::TearDown();
    }

    QPointer<QTimer> refuse_poll_;
};

TEST_F(StartupDialog, InterruptedRequestsAreOfferedOnTheUserInterfaceThreadWhileTheLoadingWaits) {
    LeaveInterruptedRequest();
    KT_Tvx& tvx = MakeFacade();
    CDlgStartup dialog(tvx, true);
    struct Seen {
        bool on_ui_thread = false;
        int phase = -1;
        int items = 0;
        bool checked = false;
        bool select_all = true;
        bool deselect_all = false;
        bool after_select_all = true;
        bool after_deselect_all = false;
    } seen;
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, poll, [&seen, &dialog, poll] {
        auto* question = qobject_cast<CDlgReqAsk*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible()) return;
        poll->stop();
        seen.on_ui_thread =
            question->thread() == qApp->thread() && QThread::currentThread() == qApp->thread();
        seen.phase = dialog.phase();
        seen.items = question->list()->topLevelItemCount();
        seen.checked =
            seen.items > 0 && question->list()->topLevelItem(0)->checkState(0) == Qt::Checked;
        seen.select_all = question->select_all()->isEnabled();
        seen.deselect_all = question->deselect_all()->isEnabled();
        QTest::mouseClick(question->deselect_all(), Qt::LeftButton);
        seen.after_select_all = question->select_all()->isEnabled();
        seen.after_deselect_all = question->deselect_all()->isEnabled();
        question->dont_show()->setChecked(true);
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    poll->start(20);
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(seen.on_ui_thread);
    EXPECT_EQ(seen.phase, CDlgStartup::kInitReqs) << "the loading waits for the answer";
    EXPECT_EQ(seen.items, 1);
    EXPECT_TRUE(seen.checked) << "ticked as the request's resume default says";
    EXPECT_FALSE(seen.select_all);
    EXPECT_TRUE(seen.deselect_all);
    EXPECT_TRUE(seen.after_select_all);
    EXPECT_FALSE(seen.after_deselect_all);
    EXPECT_EQ(dialog.phases_seen(), (QList<int>{0, 1, 2, 3}));
    const auto stored =
        platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, "ReqResume");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->as_dword(), 0u) << "\"Don't show this dialog again.\" was ticked";
    // The unticked request was cancelled and goes once the requests run.
    ASSERT_TRUE(tvx.start());
    EXPECT_TRUE(SpinUntil([&] {
        Pump();
        return !tvx.contains_reqs();
    }));
}

TEST_F(StartupDialog, WithResumptionSwitchedOffTheRequestsDefaultsDecideWithoutAQuestion) {
    LeaveInterruptedRequest();
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                          "ReqResume", platform::RegValue::dword(0)));
    KT_Tvx& tvx = MakeFacade();
    RefuseQuestion();
    QList<int> phases;
    EXPECT_EQ(RunStartup(tvx, true, &phases), 1);
    EXPECT_EQ(phases, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(tvx.list_req_add().size(), 1u);
    // Its default is to resume: it is kept and waits for its time again.
    ASSERT_TRUE(tvx.start());
    EXPECT_TRUE(SpinUntil([&] {
        Pump();
        return tvx.man_info().cnt(KT_REQ_STAT_SUSPENDED) == 1;
    }));
}

TEST_F(StartupDialog, WithoutAUserTheQuestionAnswersItselfAndStoresNothing) {
    LeaveInterruptedRequest();
    KT_Informer::set_interactive(false);
    KT_Tvx& tvx = MakeFacade();
    EXPECT_EQ(RunStartup(tvx, true), 1);
    EXPECT_FALSE(platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                          "ReqResume")
                     .has_value());
    ASSERT_TRUE(tvx.start());
    EXPECT_TRUE(SpinUntil([&] {
        Pump();
        return tvx.man_info().cnt(KT_REQ_STAT_SUSPENDED) == 1;
    })) << "resumed, as its default says";
}

TEST_F(StartupDialog, WithoutRestoreTheJournalsAreNotLoadedAndNothingIsAsked) {
    LeaveInterruptedRequest();
    KT_Tvx& tvx = MakeFacade();
    RefuseQuestion();
    QList<int> phases;
    EXPECT_EQ(RunStartup(tvx, false, &phases), 1);
    EXPECT_EQ(phases, (QList<int>{0, 2, 3})) << "phase 1 skipped, phase 2 still runs";
    EXPECT_TRUE(tvx.list_req_add().empty());
    EXPECT_FALSE(tvx.tree().find(KT_DS_NODE_STD, false) == nullptr) << "data sources loaded";
}

TEST_F(StartupDialog, AStartWithoutInterruptedRequestsAsksNothing) {
    KT_Tvx& tvx = MakeFacade();
    RefuseQuestion();
    EXPECT_EQ(RunStartup(tvx, true), 1);
}

TEST_F(StartupDialog, CancelStopsTheLoadingButTheDialogWaitsForTheThread) {
    LeaveInterruptedRequest();
    KT_Informer::set_interactive(false);
    KT_Tvx& tvx = MakeFacade();
    CDlgStartup dialog(tvx, true);
    bool visible_after_cancel = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.reject();
        visible_after_cancel = dialog.isVisible();
    });
    (void)dialog.exec();
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_TRUE(visible_after_cancel);
    EXPECT_TRUE(dialog.phases_seen().contains(CDlgStartup::kLoadingDs));
}

TEST_F(StartupDialog, TheProgressOfTheLoadingReachesTheBar) {
    LeaveInterruptedRequest();
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                          "ReqResume", platform::RegValue::dword(0)));
    KT_Tvx& tvx = MakeFacade();
    CDlgStartup dialog(tvx, true);
    EXPECT_EQ(dialog.percent(), 0);
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.percent(), 100);
}

}  // namespace dlg_startup_test
