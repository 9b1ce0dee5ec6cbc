// The facade's test fixture (a default data-source tree in a private user folder: root, local
// computer, FTP, HTTP and SFTP groups) for the sheet tests, with the application, no remembered
// pages, field errors collected, and helpers that add folders and data sources.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "core/kt_informer.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/start/program_folders.h"
#include "tvx_fixture.h"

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

// Every page of the sheet shown, the names its controls carry that do not lead back to that very
// control (a name given twice on a page, or one the page does not know), as "<page>: <name>".
inline QStringList ControlNameFaults(tarvex::CDsProp& sheet) {
    QStringList faults;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        if (!sheet.SetActivePage(i)) faults << QStringLiteral("page %1 not shown").arg(i);
        auto* page = qobject_cast<tarvex::CDsPropPage*>(sheet.GetPage(i));
        if (page == nullptr) continue;
        for (const QWidget* control : page->findChildren<QWidget*>()) {
            const QByteArray name = control->objectName().toLatin1();
            if (name.isEmpty() || name.startsWith("qt_")) continue;
            if (page->Control(std::string_view(name.constData(), name.size())) != control)
                faults << page->caption() + QStringLiteral(": ") + QString::fromLatin1(name);
        }
    }
    return faults;
}

using ::ku;

class DsRig : public tvx_test::TvxTest {
protected:
    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(false);
        TvxTest::SetUp();
        // Each test starts without remembered pages.
        for (const char* key : {"DsTreePg(Std)", "DsTreePg(Ftp)", "DsTreePg(Http)",
                                "DsTreePg(Sftp)", "DsTreePg(GrpDs)", "DsTreePg(GrpFtp)",
                                "DsTreePg(GrpHttp)", "DsTreePg(GrpSftp)", "DsTreePg(Test)"}) {
            platform::Registry::delete_value(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                             key);
        }
        tarvex::ClientServices::Replace(
            &tarvex::ClientServices::ds_field_errors,
            [this](const QString& message, QWidget*) { errors_.push_back(message); });
    }
    void TearDown() override {
        tarvex::ClientServices::Replace(&tarvex::ClientServices::ds_field_errors, nullptr);
        TvxTest::TearDown();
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

    std::vector<QString> errors_;
};

}  // namespace ds_rig
