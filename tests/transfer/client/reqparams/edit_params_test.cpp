// The main frame's answer to a request's parameters, against the library: the request's own
// parameters come in a message, its sheet edits them, and the task queued on OK changes the
// request (asked again, it reports the new values).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_utf8.h"
#include "datasources/kt_ds_node.h"
#include "datasources/kt_ds_tree.h"
#include "facade/kt_tvx.h"
#include "qt_app.h"
#include "requests/kt_msg_ext.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"

namespace reqparams_edit_test {

namespace fs = std::filesystem;
using namespace tarvex;

KT_String ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

class EditParams : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(false);
        std::string tmpl = (fs::temp_directory_path() / "tarvex-reqparams-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ + "/user");
        fs::create_directories(root_ + "/requests");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(root_ + "/requests")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TEMP, ku(root_)));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        ASSERT_TRUE(tvx_->start());
    }
    void TearDown() override {
        SetSheetRunner(nullptr);
        if (tvx_) {
            for (int i = 0; i < 500 && !tvx_->stop(); ++i) Drain(20);
            Drain(0);
            tvx_.reset();
        }
        KT_Informer::set_interactive(true);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Drain(int ms) {
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    }
    // Asks the request for its parameters and waits (up to 20 s) for the message.
    std::unique_ptr<KT_MsgReqParams> AskParams(std::uint32_t id) {
        if (!tvx_->add_task(KT_FileReqTaskPropReq(id, 7))) return nullptr;
        for (int i = 0; i < 1000; ++i) {
            while (KT_Msg* msg = tvx_->informer().pop()) {
                if (msg->type() == KT_MSG_REQ_PARAMS)
                    return std::unique_ptr<KT_MsgReqParams>(static_cast<KT_MsgReqParams*>(msg));
                KT_Informer::destroy(msg);
            }
            QThread::msleep(20);
        }
        return nullptr;
    }

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
};

TEST_F(EditParams, TheSheetsOkChangesTheRequest) {
    const KT_DsTreeNode* local = tvx_->tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    KT_FileReqTransParamsWatch params;
    params.set_tm_poll(30);
    params.set_use_pwd(false);
    // Not before a day from now: the request waits for its start.
    KT_Time later;
    later.now();
    params.set_tm_start(later + 86400);
    const std::uint32_t id = tvx_->watch(local->id(), params);
    ASSERT_NE(id, 0U);

    std::unique_ptr<KT_MsgReqParams> asked = AskParams(id);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->usr_data(), 7U);
    int runs = 0;
    SetSheetRunner([&runs](CTransPar& sheet) {
        ++runs;
        EXPECT_NE(qobject_cast<CTransParWatch*>(&sheet), nullptr);
        sheet.show();
        auto* interval = sheet.GetPage(0)->findChild<QLineEdit*>(ControlName(1299));
        EXPECT_EQ(interval->text(), QStringLiteral("30"));
        interval->setText(QStringLiteral("45"));
        sheet.GetPage(0)->findChild<QLineEdit*>(ControlName(1098))->setText(
            QStringLiteral("ops@example.org"));
        return sheet.PressOk();
    });
    ASSERT_TRUE(EditRequestParams(nullptr, *tvx_, *asked));
    EXPECT_EQ(runs, 1);

    std::unique_ptr<KT_MsgReqParams> again = AskParams(id);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->params()->type(), KT_FileReqTransParamsWatch::kType);
    const auto& now = static_cast<const KT_FileReqTransParamsWatch&>(*again->params());
    EXPECT_EQ(now.tm_poll(), 45U);
    EXPECT_EQ(now.email(), KT_String(u"ops@example.org"));

    // Cancel queues nothing: the request keeps its values.
    SetSheetRunner([](CTransPar& sheet) {
        sheet.show();
        sheet.GetPage(0)->findChild<QLineEdit*>(ControlName(1299))->setText(QStringLiteral("99"));
        sheet.PressCancel();
        return false;
    });
    EXPECT_FALSE(EditRequestParams(nullptr, *tvx_, *again));
    std::unique_ptr<KT_MsgReqParams> last = AskParams(id);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<const KT_FileReqTransParamsWatch&>(*last->params()).tm_poll(), 45U);
}

}  // namespace reqparams_edit_test
