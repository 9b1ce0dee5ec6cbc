// The shell's library rig (a fresh user data folder with an empty data-source file, so the tree
// starts with its defaults: the root, My Computer, the FTP, HTTP and SFTP groups and the
// favourites) with its facade loaded, for the data-source window's tests. Questions and dialogs
// answer themselves (not interactive); the client's settings start empty.
#pragma once

#include <string>

#include "facade/kt_view_ds.h"
#include "lib_rig.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"
#include "transfer/client/start/program_folders.h"

namespace ds_rig {

using lib_rig::SpinUntil;

inline KT_String Ku(const std::string& s) {
    return lib_rig::ku(s);
}
inline std::string U8(const KT_String& s) {
    return lib_rig::u8(s);
}

class DsRig : public lib_rig::LibRig {
protected:
    void SetUp() override {
        LibRig::SetUp();
        if (HasFatalFailure()) return;
        static const bool images = tarvex::CTarvexApp::Get().images.Load();
        (void)images;
        (void)platform::Registry::delete_key(platform::Hive::CurrentUser,
                                             "Software\\Kestrum\\Tarvex");
        KT_Informer::set_interactive(false);
        tvx_ = &MakeFacade();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        Pump();
    }
    void TearDown() override {
        if (tvx_) tvx_->tree().set_ntf(nullptr);
        tvx_ = nullptr;
        LibRig::TearDown();
    }
    KT_DsTree& Tree() { return tvx_->tree(); }
    KT_DsTreeNode* Group(KT_DS_NODE_TYPE kind) { return Tree().find(kind, true); }

    // A data source or folder below `parent`, by template.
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

    KT_Tvx* tvx_ = nullptr;
};

}  // namespace ds_rig
