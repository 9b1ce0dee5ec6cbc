/*
 * Gives the request parameter sheets and their pages their common behaviour. A sheet picks its
 * opening page when its dialog is set up. Each page that becomes active reports its index to the
 * sheet, and the sheet's destructor saves the last index under a name derived from the caption. On
 * OK a page runs its check and then its store, both supplied by the derived page. The free helpers
 * map three-state boxes to the forced execution values and back, so that pages never handle raw
 * check states.
 */
#include "transfer/client/reqparams/ui/trans_par_base.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "platform/registry.h"
#include "transfer/client/shell/ui/field_names.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/program_folders.h"

namespace tarvex {

namespace {

// The sheet's Help button reads "helpTopic", F1 the help window's property: both carry it.
void SetTopicProperties(QWidget& widget, const QString& topic) {
    widget.setProperty("helpTopic", topic);
    widget.setProperty(HelpWindow::kTopicProperty, topic);
}

}  // namespace

QLineEdit* DigitsEdit(const char* name) {
    auto* edit = Named(new QLineEdit, name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

CTriStateBox::CTriStateBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setTristate(true);
}

// QCheckBox itself would step from unchecked to the third state first; this order puts checked
// first. It runs on user clicks only, so setCheckState from code is not affected.
void CTriStateBox::nextCheckState() {
    switch (checkState()) {
        case Qt::Unchecked:
            setCheckState(Qt::Checked);
            return;
        case Qt::Checked:
            setCheckState(Qt::PartiallyChecked);
            return;
        case Qt::PartiallyChecked:
            break;
    }
    setCheckState(Qt::Unchecked);
}

// On is tested first, and anything from the undetermined value upwards becomes the third state, so
// an out-of-range number such as 7 shows as undetermined instead of failing.
Qt::CheckState TriState(std::uint32_t value) {
    if (value == KT_FEXEC_ON) return Qt::Checked;
    return value >= KT_FEXEC_UNDEF ? Qt::PartiallyChecked : Qt::Unchecked;
}

std::uint32_t TriValue(const QCheckBox* box) {
    switch (box->checkState()) {
        case Qt::Checked:
            return KT_FEXEC_ON;
        case Qt::PartiallyChecked:
            return KT_FEXEC_UNDEF;
        case Qt::Unchecked:
            break;
    }
    return KT_FEXEC_OFF;
}

std::uint32_t OnOffValue(const QCheckBox* box) {
    return box->checkState() == Qt::Unchecked ? KT_FEXEC_OFF : KT_FEXEC_ON;
}

CTransPar::CTransPar(QWidget* parent, const QString& caption, KT_DsTree* tree, int select_page)
    : CTreePropSheet(caption, parent, select_page),
      page_setting_(PageSettingName(caption.toStdString())),
      tree_(tree) {
    SetShowApply(false);
    SetTreeWidth(kTreeWidth);
    setWindowIcon(CImageStore::SheetIcon());
    connect(this, &CTreePropSheet::helpRequested, this,
            [](const QString& topic) { (void)HelpWindow::ShowHelpTopic(topic); });
}

CTransPar::~CTransPar() {
    // -1 means no page ever became active, so the index remembered from an earlier sheet stays
    // untouched.
    if (last_active_ == -1) return;
    (void)platform::Registry::write(
        platform::Hive::CurrentUser, kProfileUiKey, page_setting_.c_str(),
        platform::RegValue::dword(static_cast<std::uint32_t>(last_active_)));
}

QString CTransPar::help_topic() const {
    return property("helpTopic").toString();
}

void CTransPar::SetHelpTopic(const QString& topic) {
    SetTopicProperties(*this, topic);
}

void CTransPar::OnInitDialog() {
    CTreePropSheet::OnInitDialog();
    if (tree() == nullptr) return;
    SetTreeItemHeight(kTreeItemHeight);
    tree()->expandAll();
    // A fixed page wins over the remembered one, and the remembered value is then not even read.
    if (initial_page_ != nullptr) {
        (void)SetActivePage(initial_page_);
        return;
    }
    // The setting defaults to -1 when nothing is stored. A negative result leaves the page the
    // base sheet has chosen, and the page count is passed along because sheets with the same
    // caption may have fewer pages now.
    const int remembered = RememberedPage(UiNumber(page_setting_.c_str(), -1), GetPageCount());
    if (remembered >= 0) (void)SetActivePage(remembered);
}

CTransParPage::CTransParPage(const QString& caption, KT_FileReqTransParams* params,
                             KT_REQ_STAT status)
    : CTreePropPage(caption), params_(params), status_(status) {
    // The pages of every request's own settings share one image; the common pages set theirs.
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageRequest));
}

// Null when the page is in no sheet or in one that is not a CTransPar, so callers test the result.
CTransPar* CTransParPage::trans_par() const {
    return qobject_cast<CTransPar*>(sheet());
}

bool CTransParPage::OnSetActive() {
    if (CTransPar* owner = trans_par()) owner->set_last_active(owner->GetPageIndex(this));
    return true;
}

// Returning false stores nothing from this page, so a derived Store can rely on its fields having
// just passed Check.
bool CTransParPage::OnApply() {
    if (!Check()) return false;
    Store();
    return true;
}

void CTransParPage::SetTopic(const QString& topic) {
    help_topic_ = topic;
    SetTopicProperties(*this, topic);
}

// Needs the page to be in its sheet already, which is why pages call it from OnInitDialog and not
// from their constructors. Without a sheet topic the page keeps the topic it has.
void CTransParPage::SetTopicFromSheet(const char* suffix) {
    const CTransPar* owner = trans_par();
    const QString topic = owner ? owner->help_topic() : QString();
    if (!topic.isEmpty()) SetTopic(topic + QString::fromLatin1(suffix));
}

// A null edit passes and leaves the value untouched, so a page can check a field it did not
// create.
bool CTransParPage::CheckNumber(QLineEdit* edit, FieldRange range, std::uint64_t* value) {
    if (edit == nullptr) return true;
    const std::optional<std::uint64_t> number = ParseField(edit->text().toStdString(), range);
    if (number) {
        if (value) *value = *number;
        return true;
    }
    Report(NamedFieldMessage(edit, QString::fromStdString(RangeMessage(range))));
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool CTransParPage::CheckNotEmpty(QLineEdit* edit) {
    if (edit == nullptr || !edit->text().isEmpty()) return true;
    Report(tr("The field cannot be empty!"));
    edit->setFocus();
    return false;
}

void CTransParPage::Report(const QString& text) {
    ReportError(text, this);
}

}  // namespace tarvex
