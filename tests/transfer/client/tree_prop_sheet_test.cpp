// The tree-navigated property sheet: pages nest by "::" in their captions, are all made as the
// sheet opens, which takes the size of the largest and keeps it, and only pages shown take part in
// OK and Cancel; a page that refuses to let go or to apply keeps the sheet on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "qt_app.h"
#include "transfer/client/widgets/tree_prop_sheet.h"

namespace tree_prop_sheet_test {

using namespace tarvex;

// A page that counts what the sheet asks of it and refuses on demand.
class CountingPage : public CTreePropPage {
public:
    using CTreePropPage::CTreePropPage;
    void OnInitDialog() override {
        ++inits;
        if (content.isEmpty()) return;
        auto* box = new QWidget(this);
        box->setMinimumSize(content);
        (new QVBoxLayout(this))->addWidget(box);
    }
    bool OnKillActive() override {
        ++kills;
        return !refuse_leave;
    }
    bool OnApply() override {
        ++applies;
        return !refuse_apply;
    }
    void OnCancel() override { ++cancels; }

    int inits = 0, kills = 0, applies = 0, cancels = 0;
    bool refuse_leave = false, refuse_apply = false;
    QSize content;  // the controls OnInitDialog makes, none when empty
};

struct Sheet : CTreePropSheet {
    Sheet() : CTreePropSheet(QStringLiteral("Options")) {
        for (CountingPage* page : {&general, &transfers, &rules, &log}) AddPage(page);
    }
    void Init() { OnInitDialog(); }
    CountingPage general{QStringLiteral("General")};
    CountingPage transfers{QStringLiteral("Transfers")};
    CountingPage rules{QStringLiteral("Transfers::Overwrite Rules")};
    CountingPage log{QStringLiteral("Log")};
};

// Every page is made as the sheet opens (its size is that of its largest page), once; the first
// is the one shown.
TEST(TreePropSheet, CaptionsNestAndEveryPageIsMadeOnceAtStart) {
    qt_test::App();
    Sheet sheet;
    sheet.Init();
    QTreeWidget* tree = sheet.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Transfers"));
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("Overwrite Rules"));
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.general.inits, 1);
    EXPECT_EQ(sheet.rules.inits, 1);

    // Choosing a page in the tree makes nothing again.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(sheet.general.kills, 1);
    ASSERT_TRUE(sheet.SetActivePage(0));
    ASSERT_TRUE(sheet.SetActivePage(2));
    EXPECT_EQ(sheet.rules.inits, 1);
}

// The sheet opens at the size of its largest page, a page not yet shown included, and keeps its
// size and place from page to page.
TEST(TreePropSheet, OpensAtTheSizeOfItsLargestPageAndKeepsIt) {
    qt_test::App();
    Sheet sheet;
    sheet.general.content = QSize(200, 120);
    sheet.rules.content = QSize(520, 380);
    sheet.show();
    QApplication::processEvents();
    const QRect first = sheet.geometry();
    EXPECT_GE(sheet.rules.width(), 520);
    EXPECT_GE(sheet.rules.height(), 380);
    for (int page : {2, 0, 3}) {
        ASSERT_TRUE(sheet.SetActivePage(page));
        QApplication::processEvents();
        EXPECT_EQ(sheet.geometry(), first) << "page " << page;
    }
}

QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

QIcon Filled(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Pages show their own image or the sheet's default; a node that only groups pages shows a
// folder that opens while it is expanded.
TEST(TreePropSheet, TreeItemsShowThePagesImagesOrTheDefaults) {
    qt_test::App();
    struct Images : CTreePropSheet {
        Images() : CTreePropSheet(QStringLiteral("Images")) {
            own.SetTreeImage(Filled(Qt::red));
            for (CountingPage* page : {&own, &plain, &nested}) AddPage(page);
        }
        void Init() { OnInitDialog(); }
        CountingPage own{QStringLiteral("Own")};
        CountingPage plain{QStringLiteral("Plain")};
        CountingPage nested{QStringLiteral("Group::Nested")};
    } sheet;
    sheet.Init();
    QTreeWidget* tree = sheet.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const QStyle* style = sheet.style();
    EXPECT_EQ(Picture(tree->topLevelItem(0)->icon(0)), Picture(Filled(Qt::red)));
    EXPECT_EQ(Picture(tree->topLevelItem(1)->icon(0)),
              Picture(style->standardIcon(QStyle::SP_FileIcon)));
    QTreeWidgetItem* group = tree->topLevelItem(2);
    EXPECT_EQ(Picture(group->icon(0)), Picture(style->standardIcon(QStyle::SP_DirOpenIcon)));
    group->setExpanded(false);
    EXPECT_EQ(Picture(group->icon(0)), Picture(style->standardIcon(QStyle::SP_DirClosedIcon)));
    // Defaults of the sheet's own.
    sheet.SetTreeDefaultImages(Filled(Qt::green), Filled(Qt::blue), Filled(Qt::yellow));
    EXPECT_EQ(Picture(tree->topLevelItem(1)->icon(0)), Picture(Filled(Qt::green)));
    EXPECT_EQ(Picture(tree->topLevelItem(2)->icon(0)), Picture(Filled(Qt::yellow)));
    EXPECT_EQ(Picture(tree->topLevelItem(0)->icon(0)), Picture(Filled(Qt::red)));
}

TEST(TreePropSheet, OkAppliesOnlyPagesThatWereShown) {
    qt_test::App();
    Sheet sheet;
    sheet.Init();
    ASSERT_TRUE(sheet.SetActivePage(3));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.general.applies, 1);
    EXPECT_EQ(sheet.log.applies, 1);
    EXPECT_EQ(sheet.log.kills, 1);  // the page on show validated before the others applied
    EXPECT_EQ(sheet.transfers.applies, 0);
    EXPECT_EQ(sheet.rules.applies, 0);
}

TEST(TreePropSheet, RefusalsKeepTheSheetOnThePage) {
    qt_test::App();
    Sheet sheet;
    sheet.Init();
    ASSERT_TRUE(sheet.SetActivePage(1));
    // Leaving a page that does not validate: neither the tree nor OK moves on.
    sheet.transfers.refuse_leave = true;
    sheet.tree()->setCurrentItem(sheet.tree()->topLevelItem(2));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.tree()->currentItem(), sheet.tree()->topLevelItem(1));
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(sheet.general.applies, 0);

    // A page that refuses to apply comes forward, even when it is not the one on show.
    sheet.transfers.refuse_leave = false;
    sheet.general.refuse_apply = true;
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.tree()->currentItem(), sheet.tree()->topLevelItem(0));
    EXPECT_EQ(sheet.transfers.applies, 0);

    sheet.PressCancel();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(sheet.general.cancels, 1);
    EXPECT_EQ(sheet.transfers.cancels, 1);
    EXPECT_EQ(sheet.rules.cancels, 0);
}

TEST(TreePropSheet, APageCaptionedAfterItsChildrenTakesTheirNode) {
    qt_test::App();
    CTreePropSheet sheet(QStringLiteral("Sheet"));
    auto* child = new CTreePropPage(QStringLiteral("Security::Trust"));
    auto* parent = new CTreePropPage(QStringLiteral("Security"));
    sheet.AddPage(child);
    sheet.AddPage(parent);
    sheet.show();
    ASSERT_EQ(sheet.tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* node = sheet.tree()->topLevelItem(0);
    sheet.tree()->setCurrentItem(node);
    EXPECT_EQ(sheet.GetActivePage(), parent);
    EXPECT_TRUE(sheet.PressOk());
}

}  // namespace tree_prop_sheet_test
