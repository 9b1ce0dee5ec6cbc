// The transfer library under the client's hooks, for the shell's tests: a fresh user data folder
// (an empty data-source file, so the tree starts with its defaults), a journal folder, the
// application object with the hooks installed, a services record of the test's own (empty: every
// service at its default) and a facade made on demand.
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../lib/core/test_text.h"
#include "core/kt_file.h"
#include "core/kt_init.h"
#include "core/kt_msg.h"
#include "core/kt_time.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_tree.h"
#include "model/kt_req_params.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "test_client_services.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace lib_rig {

using ::ku;
using ::u8;

// Queues a copy of the file `src` into the folder `dst` (ending in "/") on the local computer,
// due in an hour: it waits, suspended, with its journal written. Its id, 0 when it was refused.
inline std::uint32_t CopyDueInAnHour(KT_Tvx& tvx, const std::string& src, const std::string& dst) {
    const KT_DsTreeNode* node = tvx.tree().find(KT_DS_NODE_STD, false);
    if (node == nullptr) return 0;
    const KT_FileManId local(static_cast<KT_DsId>(node->id()), 0);
    KT_FileReqTransParamsCp params;
    KT_Time later;
    later.now();
    params.set_tm_start(later + 3600);
    return tvx.copy(local, local, ku(src), ku(dst), params, KT_FILEOP_NONE);
}

// Runs the event loop until the condition holds, at most `ms`.
inline bool SpinUntil(const std::function<bool()>& cond, int ms = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!cond() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return cond();
}

class LibRig : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        static const bool started = kt_init(u"C.UTF-8");
        ASSERT_TRUE(started);
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tarvex-hooks-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        for (const KT_PATH_TYPE t :
             {KT_PATH_PROGRAM, KT_PATH_USER_DATA, KT_PATH_INSTALL_DATA, KT_PATH_REQUESTS})
            before_[t] = KT_File::path(t, false);
        std::filesystem::create_directories(root_ + "/user");
        std::filesystem::create_directories(root_ + "/requests");
        std::filesystem::create_directories(root_ + "/program/sounds");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_PROGRAM, ku(root_ + "/program")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(root_ + "/requests")));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        (void)platform::Registry::delete_value(platform::Hive::CurrentUser,
                                               tarvex::CDlgAppInfo::kUiKey, "ReqResume");
        app_.exit_code = 0;
        services_.emplace();
        tarvex::InstallLibHooks(app_);
    }

    void TearDown() override {
        tarvex::InformerBridge::Get().SetAsker(nullptr);
        DropFacade();
        tarvex::RemoveLibHooks();
        services_.reset();
        KT_Informer::set_interactive(true);
        for (const auto& [t, v] : before_) (void)KT_File::set_path(t, v);
        (void)platform::Registry::delete_value(platform::Hive::CurrentUser,
                                               tarvex::CDlgAppInfo::kUiKey, "ReqResume");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // A facade over the folders, its errors served by the bridge.
    KT_Tvx& MakeFacade() {
        app_.facade = new KT_Tvx();
        tarvex::InstallErrorHook(app_.facade->informer());
        return *app_.facade;
    }

    // A facade with its data sources and requests loaded and request processing running.
    KT_Tvx& StartFacade() {
        KT_Tvx& tvx = MakeFacade();
        std::atomic<bool> cancel{false};
        EXPECT_TRUE(tvx.load_ds(nullptr));
        EXPECT_TRUE(tvx.load_req(cancel, nullptr));
        EXPECT_TRUE(tvx.init_req(cancel, nullptr));
        EXPECT_TRUE(tvx.start());
        EXPECT_TRUE(SpinUntil([&tvx] { return tvx.running(); }, 5000));
        return tvx;
    }

    // Stops and deletes the facade (the main informer's messages handed to their processor).
    void DropFacade() {
        if (!app_.facade) return;
        for (int i = 0; i < 400 && !app_.facade->stop(); ++i) Pump();
        Pump();
        delete app_.facade;
        app_.facade = nullptr;
    }

    void Pump() {
        if (!app_.facade) return;
        while (KT_Msg* msg = app_.facade->informer().pop()) {
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
    }

    tarvex::CTarvexApp app_;
    std::optional<test_client_services::Scoped> services_;
    std::string root_;
    std::map<KT_PATH_TYPE, KT_String> before_;
};

}  // namespace lib_rig
