// The wizard that fills a KT_CertInfo for a new own certificate: the file name, whether it
// becomes the program's certificate, the key's pass phrase and the expiry on the first page; the
// subject (organisation, common name, town, unit, country) on the second. The caller creates the
// files after Finish.
#pragma once

#include <QWizard>

#include "facade/kt_view_trust.h"
#include "transfer/client/options/own_cert.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace tarvex {

class CCertAddMain : public QWizardPage {
    Q_OBJECT

public:
    CCertAddMain(KT_CertInfo& info, QWidget* parent = nullptr);

    bool validatePage() override;
    void initializePage() override;

    QLineEdit* name;
    QCheckBox* use_default;
    QLineEdit* pass;
    QLineEdit* confirm;
    QDateEdit* expiry;

private:
    void Store();
    KT_CertInfo& info_;
};

class CCertAddInfo : public QWizardPage {
    Q_OBJECT

public:
    CCertAddInfo(KT_CertInfo& info, QWidget* parent = nullptr);

    bool validatePage() override;
    [[nodiscard]] bool following() const { return follow_.following(); }

    QLineEdit* organization;
    QLineEdit* common_name;
    QLineEdit* town;
    QLineEdit* unit;
    QLineEdit* country;

private:
    void Store();
    KT_CertInfo& info_;
    options::SubjectFollow follow_;
    bool filling_ = false;
};

class CCertAdd : public QWizard {
    Q_OBJECT

public:
    CCertAdd(QWidget* parent, KT_CertInfo& info);

    [[nodiscard]] bool use_as_default() const;
    CCertAddMain* main_page;
    CCertAddInfo* info_page;
};

}  // namespace tarvex
