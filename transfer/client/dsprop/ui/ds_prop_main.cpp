/*
 * Builds the first page of a data-source or group sheet and moves its fields to and from the tree
 * node. The kind passed to the constructor decides in OnInitDialog which controls exist; a control
 * that the kind lacks stays a null pointer, and Load, Save and OnApply test for that. Load copies
 * the node into the fields, OnApply refuses a bad network path before the base class goes on, and
 * Save writes the fields back. OnInitDialog has to run before Load and Save, since both use the
 * name and description fields without a test.
 */
#include "transfer/client/dsprop/ui/ds_prop_main.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "qtshared/file_dialog.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

CDsPropMain::CDsPropMain(Kind kind, bool editable, KT_DsTreeNode* node,
                         const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropPage(0, node, tree_node, tree, QStringLiteral("Data Source")),
      kind_(kind),
      editable_(editable),
      tree_node_(tree_node) {}

// Only the name can be locked here; other ids are enabled without asking the base class. A page
// that is not editable locks it outright. Otherwise the tree's read-only state for the node
// decides, and with no tree or node to ask the name stays open.
bool CDsPropMain::IsControlEnabled(std::string_view id) const {
    if (id != kIdcName) return true;
    if (!editable_) return false;
    if (tree() == nullptr || node() == nullptr) return true;
    return tree()->rdonly(node()->id(), KT_DS_RDONLY_DS) == KT_DS_RDONLY_NO;
}

void CDsPropMain::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\dspropds.htm"));
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    SetControlName(name_, kIdcName);
    form->addRow(QStringLiteral("Data source name:"), name_);
    // A group has no default directory, so path_def_ stays null for it.
    if (kind_ != Kind::Group) {
        path_def_ = new QLineEdit(this);
        SetControlName(path_def_, kIdcPathDef);
        if (kind_ == Kind::Local) {
            auto* row = new QHBoxLayout;
            auto* browse = new QPushButton(QStringLiteral("..."), this);
            SetControlName(browse, kIdcBrowse);
            connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
            row->addWidget(path_def_, 1);
            row->addWidget(browse);
            form->addRow(QStringLiteral("Default directory:"), row);
        } else {
            form->addRow(QStringLiteral("Default directory:"), path_def_);
        }
    }
    comment_ = new QLineEdit(this);
    SetControlName(comment_, kIdcDescription);
    form->addRow(QStringLiteral("Description:"), comment_);
    auto* page = new QVBoxLayout(this);
    page->addLayout(form);
    if (kind_ == Kind::Network) {
        rdonly_ = new QCheckBox(QStringLiteral("Read-only data source"), this);
        SetControlName(rdonly_, kIdcReadOnly);
        page->addWidget(rdonly_);
    }
    page->addStretch(1);
    CDsPropPage::OnInitDialog();
}

void CDsPropMain::Load() {
    KT_DsTreeNode* n = node();
    if (n != nullptr) {
        name_->setText(ToQString(n->name()));
        comment_->setText(ToQString(n->comment()));
        if (path_def_ != nullptr && n->params() != nullptr) {
            path_def_->setText(ToQString(n->params()->path_def()));
        }
        if (rdonly_ != nullptr && n->opts() != nullptr) rdonly_->setChecked(n->opts()->rdonly());
    }
    CDsPropPage::Load();
}

// The directory and the read-only switch are written only if their control exists and the node has
// the record that holds them.
void CDsPropMain::Save() {
    CDsPropPage::Save();
    KT_DsTreeNode* n = node();
    if (n == nullptr) return;
    n->set_name(ToKtString(name_->text()));
    if (path_def_ != nullptr && n->params() != nullptr) {
        n->params()->set_path_def(ToKtString(path_def_->text()), false);
    }
    n->set_comment(ToKtString(comment_->text()));
    if (rdonly_ != nullptr && n->opts() != nullptr) n->opts()->set_rdonly(rdonly_->isChecked());
}

// The path must begin with the directory separator of the node's own options. With '/' as
// separator, "/pub" passes and "pub/files" is reported and stops the apply. An empty or blank path
// passes, because it is trimmed before the test.
bool CDsPropMain::OnApply() {
    if (kind_ == Kind::Network && path_def_ != nullptr && node() && node()->params() &&
        node()->opts()) {
        const QString path = path_def_->text().trimmed();
        const char16_t sep = node()->opts()->man_path().dir_sep();
        if (!path.isEmpty() && path.front() != QChar(sep)) {
            ReportFieldError(kIdcPathDef, this, QStringLiteral("Invalid path (%1).").arg(path));
            return false;
        }
    }
    return CDsPropPage::OnApply();
}

// Reached only from the button of the local kind, so path_def_ exists. Cancelling leaves the text
// alone, and a chosen folder changes only the field until Save runs.
void CDsPropMain::Browse() {
    QFileDialog dialog(this, QStringLiteral("Please select the default directory."),
                       path_def_->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QtShared::FitFileDialog(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        path_def_->setText(dialog.selectedFiles().front());
    }
}

}  // namespace tarvex
