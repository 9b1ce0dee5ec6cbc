// Pictures of the data-source window and the quick-connect dialog (written to the folder named
// by TARVEX_SCREENSHOT_DIR; docs/screenshots keeps the good ones).
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include "ds_rig.h"
#include "shot_path.h"
#include "transfer/client/dstree/ui/dlg_quick_conn.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"

namespace shots_test {

using ds_rig::DsRig;

class DsShots : public DsRig {};

TEST_F(DsShots, TheDataSourceWindowAndQuickConnect) {
    KT_DsTreeNode* ftp = Group(KT_DS_NODE_FTP);
    KT_DsTreeNode* work = AddFolder(ftp, u"Customers");
    ASSERT_NE(AddFtp(work, u"North office", u"north.example.com"), nullptr);
    ASSERT_NE(AddFtp(ftp, u"Public mirror", u"mirror.example.org"), nullptr);
    ASSERT_NE(AddFtp(ftp, u"Web server logs", u"logs.example.com"), nullptr);
    tarvex::CDsFrm frame;
    frame.resize(260, 320);
    frame.Attach(*tvx_);
    frame.show();
    tarvex::CDsView* view = frame.View();
    view->expandItem(view->topLevelItem(0));
    view->expandItem(view->ItemOf(ftp));
    view->expandItem(view->ItemOf(work));
    view->setCurrentItem(view->ItemOf(work));
    QCoreApplication::processEvents();
    const QPixmap tree = frame.grab();
    EXPECT_FALSE(tree.isNull());
    if (const QString path = shot_path::ShotPath("tarvex-datasources.png"); !path.isEmpty()) {
        EXPECT_TRUE(tree.save(path));
    }

    tarvex::CDlgQuickConn dialog;
    dialog.address_box()->setEditText(QStringLiteral("sftp://deploy@files.example.com:2222"));
    dialog.show();
    QCoreApplication::processEvents();
    const QPixmap quick = dialog.grab();
    EXPECT_FALSE(quick.isNull());
    if (const QString path = shot_path::ShotPath("tarvex-quick-connect.png"); !path.isEmpty()) {
        EXPECT_TRUE(quick.save(path));
    }
    dialog.reject();
}

}  // namespace shots_test
