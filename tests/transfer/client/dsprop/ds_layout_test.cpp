// The layout page: the display word's parts, the pane rules, the second data source with its side
// and directory, validation, and the default directory while inheriting.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "ds_rig.h"
#include "transfer/client/dsprop/layout_rules.h"
#include "transfer/client/dsprop/ui/check_combo.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace ds_layout_test {

using namespace tarvex;
using ds_rig::ku;

TEST(DsLayoutRules, TheDisplayWordSplitsAndJoins) {
    const struct {
        DsLayoutWord word;
        std::uint16_t disp_info;
    } rows[] = {
        {{.panes = 0x03, .second = 0x03, .left = false}, 0x0303},
        {{.panes = 0x1F, .second = 0x00, .left = false}, 0x011F},
        {{.panes = 0x00, .second = 0x02, .left = true}, 0x8201},
        {{.panes = 0x0F, .second = 0x1F, .left = true}, 0x9F0F},
    };
    for (const auto& row : rows) EXPECT_EQ(JoinDispInfo(row.word), row.disp_info);
    const DsLayoutWord split = SplitDispInfo(0x9F0F);
    EXPECT_EQ(split.panes, 0x0F);
    EXPECT_EQ(split.second, 0x1F);
    EXPECT_TRUE(split.left);
    EXPECT_EQ(WithLogConnections(kPaneProtocolLog), kPaneProtocolLog | kPaneConnections);
    EXPECT_EQ(SecondPanes(kPaneAll, true), kPaneTree | kPaneList | kPaneSubrequests);
    EXPECT_EQ(SecondPanes(kPaneProtocolLog, false), kPaneProtocolLog | kPaneConnections);
}

class DsLayoutPage : public ds_rig::DsRig {
protected:
    struct Sheet : CDsProp {
        Sheet(KT_DsTreeNode* clone, const KT_DsTreeNode* original, const KT_DsTree* tree)
            : CDsProp(clone, QString()), page(clone, original, tree) {
            AddPage(&page);
        }
        CDsPropLayout page;
        CCheckCombo* Panes() {
            return qobject_cast<CCheckCombo*>(page.Control(CDsPropLayout::kIdcPanes));
        }
        CCheckCombo* Second() {
            return qobject_cast<CCheckCombo*>(page.Control(CDsPropLayout::kIdcSecondPanes));
        }
        QComboBox* OpenWith() {
            return qobject_cast<QComboBox*>(page.Control(CDsPropLayout::kIdcOpenWith));
        }
        QComboBox* Side() {
            return qobject_cast<QComboBox*>(page.Control(CDsPropLayout::kIdcSide));
        }
        QLineEdit* Path() {
            return qobject_cast<QLineEdit*>(page.Control(CDsPropLayout::kIdcPathDef));
        }
        int IndexOf(const KT_DsTreeNode* node) {
            return OpenWith()->findText(ToQString(node->disp_name()));
        }
    };
    void SetUp() override {
        DsRig::SetUp();
        node_ = AddSource<KT_DsTreeNodeFtp>(group(KT_DS_NODE_FTP), "Site");
        ASSERT_NE(node_, nullptr);
        clone_ = tree().clone(node_, false);
        clone_->set_inh_params(KT_OPT_LAYOUT, false);
    }
    KT_DsTreeNode* node_ = nullptr;
    std::unique_ptr<KT_DsTreeNode> clone_;
};

TEST_F(DsLayoutPage, AProtocolLogBringsItsConnectionsAndALocalSecondSourceHasNeither) {
    Sheet sheet(clone_.get(), node_, &tree());
    sheet.Init();
    sheet.Panes()->setCheckedBits(0);
    sheet.Panes()->toggle(3);
    EXPECT_EQ(sheet.Panes()->checkedBits(), std::uint32_t{kPaneProtocolLog | kPaneConnections});
    const KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    sheet.Second()->setCheckedBits(kPaneAll);
    sheet.OpenWith()->setCurrentIndex(sheet.IndexOf(local));
    EXPECT_EQ(sheet.Second()->checkedBits(),
              std::uint32_t{kPaneTree | kPaneList | kPaneSubrequests});
    EXPECT_TRUE(sheet.page.Control(CDsPropLayout::kIdcSide)->isEnabled());
    EXPECT_EQ(sheet.Path()->text(), ToQString(local->params()->path_def()));
    sheet.Side()->setCurrentIndex(1);
    ASSERT_TRUE(sheet.PressOk());
    const KT_LayoutInfo& layout = clone_->opts()->layout();
    EXPECT_TRUE(layout.open_with() == local->id());
    EXPECT_EQ(layout.disp_info(), 0x8000 | ((kPaneTree | kPaneList | kPaneSubrequests) << 8) |
                                      kPaneProtocolLog | kPaneConnections);
}

TEST_F(DsLayoutPage, WithoutDefaultPanesItCannotBeSavedAndEmptySecondPanesStoreTheTree) {
    Sheet sheet(clone_.get(), node_, &tree());
    sheet.Init();
    sheet.OpenWith()->setCurrentIndex(0);
    EXPECT_FALSE(sheet.page.Control(CDsPropLayout::kIdcSecondPanes)->isEnabled());
    EXPECT_FALSE(sheet.page.Control(CDsPropLayout::kIdcPathDef)->isEnabled());
    sheet.Panes()->setCheckedBits(0);
    EXPECT_FALSE(sheet.PressOk());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Please select at least one pane."));
    sheet.Panes()->setCheckedBits(kPaneTree | kPaneList);
    sheet.Second()->setCheckedBits(0);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(clone_->opts()->layout().disp_info(), 0x0100 | kPaneTree | kPaneList);
    EXPECT_FALSE(clone_->opts()->layout().open_with().valid());
}

TEST_F(DsLayoutPage, AGoneSecondSourceShowsNoSelectionAndSavesBlank) {
    KT_DsTreeNode* other = AddSource<KT_DsTreeNodeFtp>(group(KT_DS_NODE_FTP), "Other");
    clone_->opts()->layout().set_open_with(other->id());
    ASSERT_TRUE(tree().remove(other, true));
    Sheet sheet(clone_.get(), node_, &tree());
    sheet.Init();
    EXPECT_EQ(sheet.OpenWith()->currentIndex(), -1);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_FALSE(clone_->opts()->layout().open_with().valid());
}

TEST_F(DsLayoutPage, InheritingFromAGroupWithoutDirectoryKeepsTheDirectoryEditable) {
    clone_->set_inh_params(KT_OPT_LAYOUT, true);
    // The group pairs its data sources with the local computer and has no directory of its own.
    const KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    KT_DsTreeNode* ftp = group(KT_DS_NODE_FTP);
    auto group_copy = tree().clone(ftp, false);
    group_copy->opts()->layout().set_open_with(local->id());
    group_copy->opts()->layout().set_path_def(KT_String());
    ASSERT_TRUE(tvx_->update_ds(ftp, group_copy.get(), 0, nullptr));
    Sheet sheet(clone_.get(), node_, &tree());
    sheet.Init();
    EXPECT_EQ(sheet.OpenWith()->currentIndex(), sheet.IndexOf(local));
    EXPECT_FALSE(sheet.page.Control(CDsPropLayout::kIdcPanes)->isEnabled());
    EXPECT_TRUE(sheet.Path()->isEnabled());
    sheet.Path()->setText(QStringLiteral("/tmp/in"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(clone_->opts()->layout().path_def_parent(), ku("/tmp/in"));
}

}  // namespace ds_layout_test
