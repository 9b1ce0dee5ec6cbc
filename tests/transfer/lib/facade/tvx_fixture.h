// What the facade's tests share: a user data folder with a fresh data-source tree (the defaults:
// the local computer and the protocol groups), a journal folder, and the top-level object over
// them.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_common.h"
#include "engine/kt_file_trans_man.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_tree.h"
#include "model/kt_req_params.h"
#include "requests/kt_tmp_file_man.h"
#include "test_text.h"

namespace tvx_test {

// Waits up to 20 s for the condition.
inline bool eventually(const std::function<bool()>& cond) {
    for (int i = 0; i < 2000; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

class TvxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tvx-facade-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        for (const KT_PATH_TYPE t : {KT_PATH_USER_DATA, KT_PATH_INSTALL_DATA, KT_PATH_REQUESTS})
            before_[t] = KT_File::path(t, false);
        std::filesystem::create_directories(root_ + "/user");
        std::filesystem::create_directories(root_ + "/requests");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(root_ + "/requests")));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        // An empty data-source file: the tree starts with its defaults.
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
    }
    void TearDown() override {
        tvx_.reset();
        for (const auto& [t, v] : before_) (void)KT_File::set_path(t, v);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The local computer's data source (instance 0).
    KT_DsId local_ds() const {
        KT_DsTreeNode* node = tvx_->tree().find(KT_DS_NODE_STD, false);
        EXPECT_NE(node, nullptr);
        return node ? static_cast<KT_DsId>(node->id()) : KT_DsId();
    }
    // Drops every message of the main informer.
    void drain() {
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
    }
    // Hands every message of the main informer to its processor, as the host does; the
    // file-operation messages are kept.
    void pump() {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (auto* f = dynamic_cast<KT_MsgFileOp*>(msg))
                file_ops.push_back({f->id(), f->fop(), u8(f->fname()), u8(f->fname_ori()),
                                    f->can_del(), f->sel_app()});
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
    }

    struct FileOp {
        std::uint32_t id;
        KT_FILEOP op;
        std::string file;
        std::string origin;
        bool can_del;
        bool sel_app;
    };
    std::vector<FileOp> file_ops;

    std::string root_;
    std::map<KT_PATH_TYPE, KT_String> before_;
    std::unique_ptr<KT_Tvx> tvx_;
};

}  // namespace tvx_test
