/*
 * Shows a trust store as rows and collects removals until the user presses OK. Fill puts each
 * entry's id into its row, and the remove handlers move that id to ids_ as they delete the row, so
 * the list already looks as it will after OK while the store is unchanged. accept then hands all
 * collected ids to DeleteTrusted at once; closing the dialog by Cancel just drops them.
 */
#include "transfer/client/options/ui/dlg_trust.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "facade/kt_tvx_host.h"
#include "transfer/client/options/trust_list.h"
#include "transfer/client/options/ui/cert_info_wnd.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {

CDlgTrust::CDlgTrust(Kind kind, KT_CKMan& store, const QString& second_title,
                     const QString& third_title, QWidget* parent)
    : CKTDialog(parent, Default::kReject),
      kind_(kind),
      store_(store),
      list_(new QTreeWidget(this)),
      remove_(new QPushButton(tr("&Remove"), this)),
      remove_all_(new QPushButton(tr("Remove &all"), this)) {
    setWindowTitle(kind == Kind::Certificates ? tr("Trusted Certificates")
                                              : tr("Trusted Public Keys"));
    setObjectName(QStringLiteral("CDlgTrust"));
    QStringList titles{tr("Server"), second_title};
    // The number of titles sets the number of columns, and Fill writes the second description only
    // when there is a third column.
    if (!third_title.isEmpty()) titles << third_title;
    list_->setColumnCount(static_cast<int>(titles.size()));
    list_->setHeaderLabels(titles);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);
    // With the header not clickable, the rows stay sorted by the first column in ascending order.
    list_->header()->setSectionsClickable(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Buttons of the action role neither accept nor reject the dialog, so it stays open after a
    // removal.
    buttons->addButton(remove_, QDialogButtonBox::ActionRole);
    buttons->addButton(remove_all_, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(remove_, &QPushButton::clicked, this, &CDlgTrust::OnRemove);
    connect(remove_all_, &QPushButton::clicked, this, &CDlgTrust::OnRemoveAll);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CDlgTrust::UpdateButtons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &CDlgTrust::OnShowDetails);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    // Fill needs the columns and both remove buttons, so it comes after their setup.
    Fill();
    resize(560, 320);
}

void CDlgTrust::Fill() {
    KTTL::KT_ListVal<KT_CKEntry> entries;
    // When the store cannot be read, the list stays empty and UpdateButtons disables both buttons.
    if (store_.get(entries)) {
        for (unsigned i = 0; i < entries.list_count(); ++i) {
            const KT_CKEntry& entry = entries.at(i);
            auto* row = new QTreeWidgetItem(list_);
            row->setText(0, ToQString(entry.name()));
            row->setText(1, ToQString(entry.descr1()));
            if (list_->columnCount() > 2) row->setText(2, ToQString(entry.descr2()));
            // Sorting moves rows, so a row's position says nothing about the entry's place in the
            // store; the id travels with the row instead.
            row->setData(0, Qt::UserRole, entry.id());
        }
    }
    // Each column as wide as its title and its texts, plus a margin.
    for (int c = 0; c < list_->columnCount(); ++c) {
        list_->resizeColumnToContents(c);
        const int title =
            list_->header()->fontMetrics().horizontalAdvance(list_->headerItem()->text(c));
        // Contents 120 wide under a title 80 wide give a column of 135.
        list_->setColumnWidth(c, std::max(list_->columnWidth(c), title) + 15);
    }
    UpdateButtons();
}

void CDlgTrust::UpdateButtons() {
    remove_->setEnabled(!list_->selectedItems().isEmpty());
    remove_all_->setEnabled(list_->topLevelItemCount() > 0);
}

void CDlgTrust::OnRemove() {
    // selectedItems returns a list of its own, so deleting a row, which also takes it out of the
    // tree, does not disturb the loop.
    for (QTreeWidgetItem* row : list_->selectedItems()) {
        ids_.push_back(row->data(0, Qt::UserRole).toUInt());
        delete row;
    }
    UpdateButtons();
}

void CDlgTrust::OnRemoveAll() {
    if (!CDlgAppInfo::Confirm({}, "Are you sure you want to remove all items from the list ?", this,
                              false, true)) {
        return;
    }
    // takeTopLevelItem passes ownership to the caller, hence the delete, and returns null once the
    // list is empty, which ends the loop. Ids collected by earlier removals stay in ids_.
    while (QTreeWidgetItem* row = list_->takeTopLevelItem(0)) {
        ids_.push_back(row->data(0, Qt::UserRole).toUInt());
        delete row;
    }
    UpdateButtons();
}

QByteArray CDlgTrust::CertificateOf(unsigned id) const {
    if (kind_ != Kind::Certificates) return {};
    QByteArray der;
    // The lock covers the whole search, since the count and the indexes are valid only while the
    // store does not change. The bytes are copied into the result before the unlock, and the loop
    // is left by break so that the unlock is reached.
    store_.lock();
    for (unsigned i = 0; i < store_.entries(); ++i) {
        const auto* entry = dynamic_cast<const KT_SSLCertEntry*>(&store_.at(i));
        if (entry == nullptr || entry->id() != id) continue;
        der = QByteArray(reinterpret_cast<const char*>(entry->der().data()),
                         static_cast<qsizetype>(entry->der().length()));
        break;
    }
    store_.unlock();
    return der;
}

void CDlgTrust::OnShowDetails(QTreeWidgetItem* row) {
    if (row == nullptr || kind_ != Kind::Certificates) return;
    // When no entry with this id is found, the bytes are empty and the window shows its message
    // instead of details.
    CCertInfoWnd window(row->text(0), CertificateOf(row->data(0, Qt::UserRole).toUInt()), this);
    window.exec();
}

void CDlgTrust::accept() {
    // A failure is reported but does not keep the dialog open. The ids are cleared either way, so
    // none is submitted twice.
    if (const std::optional<std::string> failed = options::DeleteTrusted(store_, ids_))
        ReportError(QString::fromStdString(*failed), this);
    ids_.clear();
    CKTDialog::accept();
}

void CDlgTrust::ShowCertificates(QWidget* parent) {
    CDlgTrust dialog(Kind::Certificates, KT_TvxHost::certificates(), tr("Common name"),
                     tr("Issuer"), parent);
    dialog.exec();
}

void CDlgTrust::ShowPublicKeys(QWidget* parent) {
    // Without a third title the list has two columns.
    CDlgTrust dialog(Kind::PublicKeys, KT_TvxHost::host_keys(), tr("Fingerprint"), QString(),
                     parent);
    dialog.exec();
}

}  // namespace tarvex
