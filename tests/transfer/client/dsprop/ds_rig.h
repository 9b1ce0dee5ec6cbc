// A data-source tree of the library over a private user folder, with the facade that applies
// edited clones, for the sheet tests: the default tree (root, local computer, FTP, HTTP and SFTP
// groups) and helpers that add folders and data sources below it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_utf8.h"
#include "datasources/kt_ds_groups.h"
#include "datasources/kt_ds_sources.h"
#include "datasources/kt_ds_tree.h"
#include "facade/kt_tvx.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/shell/program_folders.h"

namespace ds_rig {

// The sheet's page of that caption, or null.
inline tarvex::CDsPropPage* PageByCaption(tarvex::CDsProp& sheet, const QString& caption) {
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        if (sheet.GetPage(i)->caption() == caption) {
            return qobject_cast<tarvex::CDsPropPage*>(sheet.GetPage(i));
        }
    }
    return nullptr;
}

inline KT_String ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

class DsRig : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(false);
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvex-ds-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(root_ + "/user");
        std::filesystem::create_directories(root_ + "/requests");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(root_ + "/requests")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TEMP, ku(root_)));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        // Each test starts without remembered pages.
        for (const char* key : {"DsTreePg(Std)", "DsTreePg(Ftp)", "DsTreePg(Http)",
                                "DsTreePg(Sftp)", "DsTreePg(GrpDs)", "DsTreePg(GrpFtp)",
                                "DsTreePg(GrpHttp)", "DsTreePg(GrpSftp)", "DsTreePg(Test)"}) {
            platform::Registry::delete_value(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                             key);
        }
        tarvex::CDsPropPage::SetErrorSink(
            [this](const QString& message, QWidget*) { errors_.push_back(message); });
    }
    void TearDown() override {
        // Each test starts without remembered pages.
        for (const char* key : {"DsTreePg(Std)", "DsTreePg(Ftp)", "DsTreePg(Http)",
                                "DsTreePg(Sftp)", "DsTreePg(GrpDs)", "DsTreePg(GrpFtp)",
                                "DsTreePg(GrpHttp)", "DsTreePg(GrpSftp)", "DsTreePg(Test)"}) {
            platform::Registry::delete_value(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                             key);
        }
        tarvex::CDsPropPage::SetErrorSink(nullptr);
        tvx_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    KT_DsTree& tree() { return tvx_->tree(); }
    // The group of a protocol right below the root.
    KT_DsTreeNode* group(KT_DS_NODE_TYPE kind) const { return tvx_->tree().find(kind, true); }
    // A new folder of the same kind below `parent`.
    template <class G>
    KT_DsTreeNode* AddFolder(KT_DsTreeNode* parent, const std::string& name) {
        G folder;
        folder.set_name(ku(name));
        return tree().create(parent, &folder, 0, true);
    }
    template <class N>
    KT_DsTreeNode* AddSource(KT_DsTreeNode* parent, const std::string& name) {
        N node;
        node.set_name(ku(name));
        return tree().create(parent, &node, 0, true);
    }

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
    std::vector<QString> errors_;
};

}  // namespace ds_rig
