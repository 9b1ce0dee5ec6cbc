// The main frame's answer to a request's parameters, against the library: the request's own
// parameters come in a message, its sheet edits them, and the task queued on OK changes the
// request (asked again, it reports the new values).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <fstream>
#include <memory>

#include "core/kt_informer.h"
#include "facade/kt_tvx.h"
#include "lib_rig.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_tree.h"
#include "model/kt_fman_opts.h"
#include "model/kt_msg_ext.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_req_tasks.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/client_services.h"

namespace reqparams_edit_test {

using namespace tarvex;

class ReqEditParams : public lib_rig::LibRig {
protected:
    void SetUp() override {
        LibRig::SetUp();
        KT_Informer::set_interactive(false);
    }
    void TearDown() override {
        ClientServices::Replace(&ClientServices::request_sheet_runner, nullptr);
        LibRig::TearDown();
    }
    // Asks the request for its parameters and waits (up to 20 s) for the message.
    std::unique_ptr<KT_MsgReqParams> AskParams(KT_Tvx& tvx, std::uint32_t id) {
        if (!tvx.add_task(KT_FileReqTaskPropReq(id, 7))) return nullptr;
        std::unique_ptr<KT_MsgReqParams> answer;
        (void)lib_rig::SpinUntil([&] {
            while (KT_Msg* msg = tvx.informer().pop()) {
                if (msg->type() == KT_MSG_REQ_PARAMS) {
                    answer.reset(static_cast<KT_MsgReqParams*>(msg));
                    return true;
                }
                KT_Informer::destroy(msg);
            }
            return false;
        });
        return answer;
    }
};

TEST_F(ReqEditParams, TheSheetsOkChangesTheRequest) {
    KT_Tvx& tvx = StartFacade();
    const KT_DsTreeNode* local = tvx.tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    KT_FileReqTransParamsWatch params;
    params.set_tm_poll(30);
    params.set_use_pwd(false);
    // Not before a day from now: the request waits for its start.
    KT_Time later;
    later.now();
    params.set_tm_start(later + 86400);
    const std::uint32_t id = tvx.watch(local->id(), params);
    ASSERT_NE(id, 0U);

    std::unique_ptr<KT_MsgReqParams> asked = AskParams(tvx, id);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->usr_data(), 7U);
    int runs = 0;
    ClientServices::Replace(&ClientServices::request_sheet_runner, [&runs](CTransPar& sheet) {
        ++runs;
        EXPECT_NE(qobject_cast<CTransParWatch*>(&sheet), nullptr);
        sheet.show();
        auto* interval = sheet.GetPage(0)->findChild<QLineEdit*>(QStringLiteral("interval"));
        EXPECT_EQ(interval->text(), QStringLiteral("30"));
        interval->setText(QStringLiteral("45"));
        sheet.GetPage(0)
            ->findChild<QLineEdit*>(QStringLiteral("email"))
            ->setText(QStringLiteral("ops@example.org"));
        return sheet.PressOk();
    });
    ASSERT_TRUE(EditRequestParams(nullptr, tvx, *asked));
    EXPECT_EQ(runs, 1);

    std::unique_ptr<KT_MsgReqParams> again = AskParams(tvx, id);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->params()->type(), KT_FileReqTransParamsWatch::kType);
    const auto& now = static_cast<const KT_FileReqTransParamsWatch&>(*again->params());
    EXPECT_EQ(now.tm_poll(), 45U);
    EXPECT_EQ(now.email(), KT_String(u"ops@example.org"));

    // Cancel queues nothing: the request keeps its values.
    ClientServices::Replace(&ClientServices::request_sheet_runner, [](CTransPar& sheet) {
        sheet.show();
        sheet.GetPage(0)
            ->findChild<QLineEdit*>(QStringLiteral("interval"))
            ->setText(QStringLiteral("99"));
        sheet.PressCancel();
        return false;
    });
    EXPECT_FALSE(EditRequestParams(nullptr, tvx, *again));
    std::unique_ptr<KT_MsgReqParams> last = AskParams(tvx, id);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<const KT_FileReqTransParamsWatch&>(*last->params()).tm_poll(), 45U);
}

// A copy's sheet shows the files it copies and its OK leaves them to it: asked without its sets,
// the sheet had no selected-files page and handed the copy empty ones, so a restarted copy had
// nothing to copy.
TEST_F(ReqEditParams, ACopysSheetShowsItsFilesAndOkKeepsThem) {
    KT_Tvx& tvx = StartFacade();
    std::ofstream(root_ + "/a.txt") << "a";
    const std::uint32_t id = lib_rig::CopyDueInAnHour(tvx, root_ + "/a.txt", root_ + "/b/");
    ASSERT_NE(id, 0U);

    std::unique_ptr<KT_MsgReqParams> asked = AskParams(tvx, id);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->id_src().valid());
    EXPECT_TRUE(asked->id_dst().valid());
    ASSERT_EQ(asked->set_src().list_files().list_count(), 1U);
    EXPECT_EQ(asked->set_src().list_files().at(0), KT_String(u"a.txt"));
    const KT_TransFileSet src_before = asked->set_src();
    const KT_TransFileSet dst_before = asked->set_dst();

    ClientServices::Replace(&ClientServices::request_sheet_runner, [&](CTransPar& sheet) {
        sheet.show();
        auto* path = sheet.GetPage(0)->findChild<QLineEdit*>(QStringLiteral("sourcePath"));
        EXPECT_NE(path, nullptr) << "no selected-files page";
        if (path) {
            EXPECT_EQ(path->text().toStdString(), root_ + "/");
        }
        return sheet.PressOk();
    });
    ASSERT_TRUE(EditRequestParams(nullptr, tvx, *asked));

    std::unique_ptr<KT_MsgReqParams> again = AskParams(tvx, id);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->set_src() == src_before);
    // The destination names each file by its source name, as the sheet's list shows it: the
    // same copy as one naming none.
    EXPECT_TRUE(again->set_dst().path() == dst_before.path());
    const auto& names = again->set_dst().list_files();
    if (names.list_count() != 0) {
        ASSERT_EQ(names.list_count(), 1U);
        EXPECT_EQ(names.at(0), KT_String(u"a.txt"));
    }
}

}  // namespace reqparams_edit_test

namespace reqparams_edit_test {

// The selected-files page reads and writes paths by the data source's own path syntax.
TEST_F(ReqEditParams, SelectedFilesPathsFollowTheDataSourcesSyntax) {
    KT_Tvx& tvx = MakeFacade();
    ASSERT_TRUE(tvx.load_ds(nullptr));
    const KT_DsTreeNode* local = tvx.tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_PathMan& syntax = local->opts()->man_path();
    KT_PathDef folder;
    ASSERT_TRUE(syntax.split_path(KT_String(u"/srv/logs"), folder));
    ASSERT_TRUE(folder.set_dir_pre(syntax));
    KT_TransFileSet set;
    set.set_path(folder);
    ASSERT_TRUE(set.add(KT_String(u"access.log")));

    CTransParRm sheet(nullptr, KT_REQ_STAT_QUEUED, local->id(), KT_FileReqTransParamsRm(), &set,
                      &tvx.tree());
    sheet.show();
    CTreePropPage* page = sheet.GetPage(0);
    auto* path = page->findChild<QLineEdit*>(QStringLiteral("sourcePath"));
    EXPECT_EQ(path->text(), QStringLiteral("/srv/logs/"));
    // The prefix of the data source's paths stands in its own box.
    const QString prefix = page->findChild<QLineEdit*>(QStringLiteral("sourceBox"))->text();
    EXPECT_FALSE(prefix.isEmpty());
    EXPECT_EQ(prefix.toStdU16String(), std::u16string(folder.at(0).view()));
    path->setText(QStringLiteral("/srv/archive/2026/"));
    ASSERT_TRUE(sheet.PressOk());
    KT_String stored;
    ASSERT_TRUE(syntax.build_path(stored, set.path(), false, 0));
    EXPECT_TRUE(set.path().has_prefix());
    EXPECT_EQ(stored, KT_String(u"/srv/archive/2026"));
    ASSERT_EQ(set.list_files().list_count(), 1U);
    EXPECT_EQ(set.list_files().at(0), KT_String(u"access.log"));

    // Wildcards are refused in a path and the text goes back.
    CTransParRm again(nullptr, KT_REQ_STAT_QUEUED, local->id(), KT_FileReqTransParamsRm(), &set,
                      &tvx.tree());
    again.show();
    auto* edit = again.GetPage(0)->findChild<QLineEdit*>(QStringLiteral("sourcePath"));
    edit->setText(QStringLiteral("/srv/*/"));
    emit edit->textEdited(edit->text());
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/archive/2026/"));

    // A running connection's id (an instance of the data source, as a browse window's request
    // names it): the path is shown all the same.
    CTransParRm shown(nullptr, KT_REQ_STAT_QUEUED, KT_FileManId(local->id(), 3),
                      KT_FileReqTransParamsRm(), &set, &tvx.tree());
    shown.show();
    EXPECT_EQ(shown.GetPage(0)->findChild<QLineEdit*>(QStringLiteral("sourcePath"))->text(),
              QStringLiteral("/srv/archive/2026/"));
}

}  // namespace reqparams_edit_test

namespace reqparams_edit_test {

// Checking delete source turns forced execution on when the root group presets it for every
// request, else to its undetermined state.
TEST_F(ReqEditParams, DeleteSourceFollowsTheRootGroupsForcedExecution) {
    KT_Tvx& tvx = MakeFacade();
    ASSERT_TRUE(tvx.load_ds(nullptr));
    auto* root = dynamic_cast<KT_DsTreeNodeGrpDs*>(tvx.tree().root());
    ASSERT_NE(root, nullptr);
    const KT_FileManId local = tvx.tree().find(KT_DS_NODE_STD, false)->id();
    for (const bool preset : {false, true}) {
        root->opts_trans().set_forced_exec(preset);
        CTransParCp sheet(nullptr, local, KT_REQ_STAT_QUEUED, KT_FILEOP_NONE, local,
                          KT_FileReqTransParamsCp(), nullptr, nullptr, &tvx.tree());
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(sheet.main_page()));
        sheet.main_page()->findChild<QCheckBox*>(QStringLiteral("deleteSource"))->click();
        EXPECT_EQ(sheet.main_page()->findChild<QCheckBox*>(QStringLiteral("forced"))->checkState(),
                  preset ? Qt::Checked : Qt::PartiallyChecked);
        sheet.PressCancel();
    }
}

}  // namespace reqparams_edit_test
