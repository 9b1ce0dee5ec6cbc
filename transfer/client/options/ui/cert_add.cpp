/*
 * Lets the user fill one KT_CertInfo over two wizard pages. Both pages keep a reference to the
 * caller's record, so it must outlive the wizard, and they write into it while the user types
 * rather than at Finish. Each page copies its fields once more in validatePage before judging
 * them, and returning false there keeps the user on the page. The choice to use the certificate as
 * default is no part of the record: it stays in the check box and is read through use_as_default.
 */
#include "transfer/client/options/ui/cert_add.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "core/kt_file.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {
namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CCertAddMain::CCertAddMain(KT_CertInfo& info, QWidget* parent)
    : QWizardPage(parent),
      name(new QLineEdit(this)),
      use_default(new QCheckBox(tr("Use as default certificate"), this)),
      pass(new QLineEdit(this)),
      confirm(new QLineEdit(this)),
      expiry(new QDateEdit(this)),
      info_(info) {
    setTitle(tr("Basic Parameters"));
    pass->setEchoMode(QLineEdit::Password);
    confirm->setEchoMode(QLineEdit::Password);
    use_default->setChecked(true);
    expiry->setCalendarPopup(true);
    expiry->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    const QDate today = QDate::currentDate();
    // The limit is in seconds, so dividing by 86400 gives whole days. The edit holds any date
    // within this range, including one set by initializePage.
    expiry->setDateRange(today, today.addDays(options::kMaxValidity / 86400));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Name:"), name);
    form->addRow(QString(), use_default);
    form->addRow(tr("Passphrase:"), pass);
    form->addRow(tr("Confirm:"), confirm);
    form->addRow(tr("Expiration date:"), expiry);
    // textEdited fires for typing only, so the setText calls of initializePage do not run Store
    // while the page is half filled.
    for (QLineEdit* edit : {name, pass, confirm})
        connect(edit, &QLineEdit::textEdited, this, &CCertAddMain::Store);
    connect(expiry, &QDateEdit::dateChanged, this, &CCertAddMain::Store);
}

// A negative expiry in the record means none was chosen yet and gives the default validity counted
// from now. The date is set last because dateChanged runs Store, which would otherwise overwrite
// the record's passphrase with a field not filled yet.
void CCertAddMain::initializePage() {
    name->setText(info_.fname.empty() ? Text(options::kDefaultCertName) : ToQString(info_.fname));
    pass->setText(ToQString(info_.pass));
    confirm->setText(ToQString(info_.pass));
    const QDateTime until = info_.expiry >= 0
                                ? QDateTime::fromSecsSinceEpoch(info_.expiry)
                                : QDateTime::currentDateTime().addSecs(options::kDefaultValidity);
    expiry->setDate(until.date());
    // Needed when the date did not change, as no signal has then run Store.
    Store();
}

void CCertAddMain::Store() {
    info_.fname = ToKtString(name->text().trimmed());
    info_.pass = ToKtString(pass->text());
    const QDate day = expiry->date();
    // The date has no time of day; the record gets the local midnight of that day.
    info_.expiry = options::LocalMidnight(day.year(), day.month(), day.day());
}

bool CCertAddMain::validatePage() {
    Store();
    if (!options::ValidCertName(KT_File::native(info_.fname))) {
        ReportError(tr("The name \"%1\" cannot be a file name.").arg(name->text()), this);
        name->setFocus();
        return false;
    }
    // The record holds one passphrase only, so the two entries are compared from the fields. A
    // mismatch keeps the user here, whereas the warning about an empty passphrase is shown and the
    // page still passes.
    switch (options::CheckFirstPage(pass->text().toStdString(), confirm->text().toStdString())) {
        case options::FirstPageCheck::Mismatch:
            ReportError(Text(options::kPassMismatch), this);
            confirm->setFocus();
            return false;
        case options::FirstPageCheck::NoPassWarning:
            ReportError(Text(options::kNoPassWarning), this);
            return true;
        case options::FirstPageCheck::Ok:
            return true;
    }
    return true;
}

CCertAddInfo::CCertAddInfo(KT_CertInfo& info, QWidget* parent)
    : QWizardPage(parent),
      organization(new QLineEdit(this)),
      common_name(new QLineEdit(this)),
      town(new QLineEdit(this)),
      unit(new QLineEdit(this)),
      country(new QLineEdit(this)),
      info_(info) {
    setTitle(tr("Certificate Information"));
    country->setMaxLength(2);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Organization:"), organization);
    form->addRow(tr("Common Name:"), common_name);
    form->addRow(tr("City/Town:"), town);
    form->addRow(tr("Unit:"), unit);
    form->addRow(tr("Country Code:"), country);
    // While the common name follows the organization, info_.o is updated first, OrganizationEdited
    // adjusts info_ and the resulting cn is copied to its field. filling_ is set around that
    // setText: without it, the common name's handler would take the copy for the user's own edit
    // and report it to follow_.
    connect(organization, &QLineEdit::textChanged, this, [this] {
        if (filling_) return;
        info_.o = ToKtString(organization->text());
        if (follow_.following()) {
            follow_.OrganizationEdited(info_);
            filling_ = true;
            common_name->setText(ToQString(info_.cn));
            filling_ = false;
        }
        Store();
    });
    connect(common_name, &QLineEdit::textChanged, this, [this] {
        if (filling_) return;
        follow_.CommonNameEdited();
        Store();
    });
    for (QLineEdit* edit : {town, unit, country})
        connect(edit, &QLineEdit::textChanged, this, &CCertAddInfo::Store);
}

void CCertAddInfo::Store() {
    info_.o = ToKtString(organization->text());
    info_.cn = ToKtString(common_name->text());
    info_.l = ToKtString(town->text());
    info_.ou = ToKtString(unit->text());
    info_.c = ToKtString(country->text());
}

bool CCertAddInfo::validatePage() {
    Store();
    // One field is reported per attempt, and the focus goes to it; town, unit and country have no
    // case here and do not stop the wizard.
    switch (options::FirstEmptySubjectField(info_)) {
        case options::SubjectField::CommonName:
            ReportError(Text(options::kFieldEmpty), this);
            common_name->setFocus();
            return false;
        case options::SubjectField::Organization:
            ReportError(Text(options::kFieldEmpty), this);
            organization->setFocus();
            return false;
        case options::SubjectField::None:
            return true;
    }
    return true;
}

CCertAdd::CCertAdd(QWidget* parent, KT_CertInfo& info)
    : QWizard(parent),
      main_page(new CCertAddMain(info, this)),
      info_page(new CCertAddInfo(info, this)) {
    setWindowTitle(QString());
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoCancelButton, false);
    // The order of these calls is the order of the pages.
    addPage(main_page);
    addPage(info_page);
}

bool CCertAdd::use_as_default() const {
    return main_page->use_default->isChecked();
}

}  // namespace tarvex
