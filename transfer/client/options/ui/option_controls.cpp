/*
 * Gives the pages their shared controls and converts between check box states and stored numbers;
 * SetTriState and TriStateOf have to mirror each other.
 */
#include "transfer/client/options/ui/option_controls.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "facade/kt_view_ds.h"

namespace tarvex {

KT_FileTransManOpts* TransOptsOf(KT_DsTreeNode* node) {
    if (node == nullptr || node->type() != KT_DS_NODE_GRP) return nullptr;
    auto* group = static_cast<KT_DsTreeNodeGrp*>(node);
    // The kind is checked before each downcast because static_cast does not verify it. The pointer
    // returned refers into the group, which keeps ownership.
    if (group->type_grp() != KT_DS_NODE_GRP_DS) return nullptr;
    return &static_cast<KT_DsTreeNodeGrpDs*>(group)->opts_trans();
}

QCheckBox* MakeCheck(CDsPropPage* page, std::string_view id, const QString& text, bool tristate) {
    auto* box = new QCheckBox(text, page);
    box->setTristate(tristate);
    CDsPropPage::SetControlName(box, id);
    return box;
}

void SetTriState(QCheckBox* box, std::int32_t value) {
    // A two-state box shows 2 as checked, and TriStateOf then reads it back as 1.
    if (!box->isTristate()) {
        box->setChecked(value != 0);
        return;
    }
    // Values other than 0 and 2 count as checked, so a stored 5 comes back as 1.
    box->setCheckState(value == 0   ? Qt::Unchecked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Checked);
}

std::int32_t TriStateOf(const QCheckBox* box) {
    switch (box->checkState()) {
        case Qt::Unchecked:
            return 0;
        case Qt::PartiallyChecked:
            return 2;
        case Qt::Checked:
            return 1;
    }
    return 0;
}

QPushButton* MakeBrowseButton(CDsPropPage* page, std::string_view id) {
    auto* button = new QPushButton(QStringLiteral("..."), page);
    CDsPropPage::SetControlName(button, id);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    return button;
}

QHBoxLayout* ResetRow(QPushButton* reset) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(reset);
    return row;
}

}  // namespace tarvex
