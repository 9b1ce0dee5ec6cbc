// A facade over a fresh user data folder (an empty data-source file, so the tree starts with
// its defaults: the root, My Computer, the FTP, HTTP and SFTP groups and the favourites) for the
// data-source window's tests. Questions and dialogs answer themselves (not interactive).
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "datasources/kt_ds_groups.h"
#include "datasources/kt_ds_sources.h"
#include "facade/kt_tvx.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "transfer/client/shell/program_folders.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace ds_rig {

inline KT_String Ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}
inline std::string U8(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}

inline bool SpinUntil(const std::function<bool()>& cond, int ms = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (!cond() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return cond();
}

class DsRig : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        static const bool started = kt_init(u"C.UTF-8");
        ASSERT_TRUE(started);
        static const bool images = tarvex::CTarvexApp::Get().images.Load();
        (void)images;
        std::string tmpl = (std::filesystem::temp_directory_path() / "tvx-dstree-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(root_ + "/user");
        std::filesystem::create_directories(root_ + "/requests");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, Ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, Ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, Ku(root_ + "/requests")));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        (void)platform::Registry::delete_key(platform::Hive::CurrentUser,
                                             "Software\\Kestrum\\Tarvex");
        KT_Informer::set_interactive(false);
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        Drain();
    }
    void TearDown() override {
        if (tvx_) tvx_->tree().set_ntf(nullptr);
        Drain();
        tvx_.reset();
        KT_Informer::set_interactive(true);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Drain() {
        if (!tvx_) return;
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
    }
    KT_DsTree& Tree() { return tvx_->tree(); }
    KT_DsTreeNode* Group(KT_DS_NODE_TYPE kind) { return Tree().find(kind, true); }

    // A data source (or folder) below the group, by template.
    KT_DsTreeNode* AddFtp(KT_DsTreeNode* parent, const std::u16string& name,
                          const std::u16string& server = u"ftp.example.org") {
        KT_DsTreeNodeFtp node;
        node.set_name(KT_String(std::u16string_view(name)));
        node.params_ftp().set_addr_dst(KT_String(std::u16string_view(server)));
        return Tree().create(parent, &node, 0, true);
    }
    KT_DsTreeNode* AddFolder(KT_DsTreeNode* parent, const std::u16string& name) {
        KT_DsTreeNodeGrpFtp folder;
        folder.set_name(KT_String(std::u16string_view(name)));
        return Tree().create(parent, &folder, 0, true);
    }
    static void MakeUiKey() {
        ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                              "Touched", platform::RegValue::dword(1)));
    }

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
};

}  // namespace ds_rig
