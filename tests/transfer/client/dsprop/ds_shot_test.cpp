// An off-screen picture of a data-source sheet: an FTP folder's sheet on its Connections page,
// inheriting from the FTP group (the group's values greyed), written to TARVEX_SCREENSHOT_DIR
// (docs/screenshots keeps the committed copy).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>

#include "ds_rig.h"
#include "shot_path.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"

namespace ds_shot_test {

using namespace tarvex;

class DsSheetShot : public ds_rig::DsRig {};

TEST_F(DsSheetShot, DataSourceSheet) {
    KT_DsTreeNode* folder = AddFolder<KT_DsTreeNodeGrpFtp>(group(KT_DS_NODE_FTP), "Mirrors");
    ASSERT_NE(folder, nullptr);
    auto clone = tree().clone(folder, false);
    clone->set_comment(ds_rig::ku("Download mirrors"));
    DsSheetArgs args{.clone = clone.get(), .tree_node = folder, .tree = &tree()};
    std::unique_ptr<CDsProp> sheet = MakeDsSheet(args);
    ASSERT_NE(sheet, nullptr);
    sheet->resize(640, 440);
    sheet->show();
    CDsPropPage* conn = ds_rig::PageByCaption(*sheet, QStringLiteral("Connections"));
    ASSERT_NE(conn, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(conn));
    auto* inherit = qobject_cast<QCheckBox*>(conn->Control(kIdcInherit));
    ASSERT_NE(inherit, nullptr);
    inherit->setChecked(true);
    EXPECT_FALSE(conn->Control(CDsPropConn::kIdcTotal)->isEnabled());
    const QImage shot = sheet->grab().toImage();
    EXPECT_EQ(shot.size(), sheet->size());
    if (const QString path = shot_path::ShotPath("tarvex-ds-sheet.png"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
    sheet->PressCancel();
}

}  // namespace ds_shot_test
