// The lists of trusted server certificates and trusted SSH host keys: the user looks through a
// trust store and removes entries; a certificate's details open with a double click. Removals are
// collected and carried out on OK (every entry that can be removed is, the store is saved, failures
// are reported); Cancel removes nothing.
#pragma once

#include <QString>

#include <vector>

#include "transfer/client/shell/ui/kt_dialog.h"

class KT_CKMan;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvex {

class CDlgTrust : public CKTDialog {
    Q_OBJECT

public:
    enum class Kind { Certificates, PublicKeys };

    // `third_title` empty: two columns.
    CDlgTrust(Kind kind, KT_CKMan& store, const QString& second_title, const QString& third_title,
              QWidget* parent = nullptr);

    // The store's dialogs as the security page opens them.
    static void ShowCertificates(QWidget* parent);
    static void ShowPublicKeys(QWidget* parent);

    [[nodiscard]] QTreeWidget* list() const { return list_; }
    [[nodiscard]] QPushButton* remove_button() const { return remove_; }
    [[nodiscard]] QPushButton* remove_all_button() const { return remove_all_; }
    [[nodiscard]] const std::vector<unsigned>& ids_to_delete() const { return ids_; }

    void OnRemove();
    void OnRemoveAll();
    // The certificate of a trusted-certificate entry (DER; empty for host keys or an unknown
    // id), and its details in a window (a double click on its row).
    [[nodiscard]] QByteArray CertificateOf(unsigned id) const;
    void OnShowDetails(QTreeWidgetItem* row);

    // OK: the collected entries are removed from the store, which is saved.
    void accept() override;

private:
    void Fill();
    void UpdateButtons();

    Kind kind_;
    KT_CKMan& store_;
    QTreeWidget* list_;
    QPushButton* remove_;
    QPushButton* remove_all_;
    std::vector<unsigned> ids_;
};

}  // namespace tarvex
