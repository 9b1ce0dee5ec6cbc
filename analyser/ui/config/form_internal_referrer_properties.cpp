/*
 * Edits the host name and path by which a web site's own pages are recognised as referrers, or
 * leaves them to automatic calculation. Init copies InternalReferrer into the controls, so the
 * pointer must be set first; TakeValues copies them back on OK, and Cancel writes nothing. The
 * check box governs whether the two text fields can be edited, through UpdateEnabled, which runs
 * both on a toggle and at the end of Init.
 */
#include "analyser/ui/config/form_internal_referrer_properties.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/config/cls_internal_referrer.h"
#include "analyser/widgets/uc_3d_line.h"

namespace {

// Word wrap makes a label's height depend on its width, which is why the constructor gives the
// dialog a minimum width.
QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A smaller, greyed note under a field.
QLabel* HintLabel(const QString& text, QWidget* parent) {
    QLabel* label = WrappedLabel(text, parent);
    // A palette role instead of a fixed colour lets the note follow the active colour scheme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// toStdString gives a temporary UTF-8 string; the trimmed text is made into a string of its own
// before that temporary goes away.
std::string Trimmed(const QLineEdit* edit) {
    return std::string(TextCodec::TrimSpace(edit->text().toStdString()));
}

}  // namespace

FormInternalReferrerProperties::FormInternalReferrerProperties(QWidget* parent)
    : ModalForm(parent),
      check_auto_calc_(
          new QCheckBox(tr("&Automatically calculate internal referrer values"), this)),
      edit_host_name_(new QLineEdit(this)),
      edit_uri_(new QLineEdit(this)),
      but_ok_(new QPushButton(tr("OK"), this)),
      but_cancel_(new QPushButton(tr("Cancel"), this)),
      but_help_(new QPushButton(tr("&Help"), this)) {
    setObjectName(QStringLiteral("FormInternalReferrerProperties"));
    setWindowTitle(tr("Internal Referrer Settings"));
    check_auto_calc_->setObjectName(QStringLiteral("CheckAutoCalc"));
    edit_host_name_->setObjectName(QStringLiteral("EditHostName"));
    edit_uri_->setObjectName(QStringLiteral("EditUri"));
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_cancel_->setObjectName(QStringLiteral("ButCancel"));
    but_help_->setObjectName(QStringLiteral("ButHelp"));

    auto* lab_host = new QLabel(tr("&Web server base name:"), this);
    lab_host->setBuddy(edit_host_name_);
    auto* lab_uri = new QLabel(tr("&Initial path:"), this);
    lab_uri->setBuddy(edit_uri_);

    auto* fields = new QGridLayout;
    // Column 1 takes the spare width. The notes sit in the same column, in the rows below their
    // field, so they line up with it.
    fields->setColumnStretch(1, 1);
    fields->addWidget(lab_host, 0, 0);
    fields->addWidget(edit_host_name_, 0, 1);
    fields->addWidget(
        HintLabel(tr("Leave out \"http://\" and any \"www.\" part.\nExample:  example.com"), this),
        1, 1);
    fields->addWidget(lab_uri, 2, 0);
    fields->addWidget(edit_uri_, 2, 1);
    fields->addWidget(HintLabel(tr("Example:  /          Example:  /~mysite/"), this), 3, 1);
    fields->addWidget(
        HintLabel(tr("This can be just / or can be left empty. Otherwise, any other path should "
                     "probably end with a slash. This entire string must be present in a "
                     "referrer for it to qualify as an internal referrer."),
                  this),
        4, 1);

    auto* intro = new QVBoxLayout;
    intro->setSpacing(8);
    intro->addWidget(WrappedLabel(
        tr("When reporting on referring pages, Logvane needs to know if a request was referred "
           "to by an external site or by another page on your site (ie, an internal referrer)."),
        this));
    intro->addWidget(WrappedLabel(
        tr("Please specify the base server name for your web site, as well as any initial "
           "portion of the URL. Any referrer which matches these values will be considered to "
           "be an \"internal\" referrer."),
        this));
    intro->addWidget(WrappedLabel(
        tr("Note that for most web sites, these values will be the same as those in the web "
           "site's home page URL. You should only have to explicitly modify these values if your "
           "web site uses non-standard file naming conventions."),
        this));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(intro);
    layout->addWidget(new Uc3dLine(this));
    layout->addWidget(check_auto_calc_);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(new Uc3dLine(this));
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    setMinimumWidth(560);

    // toggled is also emitted when code changes the box, so loading a different state in Init
    // passes through here too.
    connect(check_auto_calc_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { TakeValues(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormInternalReferrerProperties::Init() {
    if (InternalReferrer != nullptr) {
        check_auto_calc_->setChecked(InternalReferrer->AutoCalc);
        edit_host_name_->setText(QString::fromStdString(InternalReferrer->HostName()));
        edit_uri_->setText(QString::fromStdString(InternalReferrer->Uri()));
    }
    // Needed besides the toggled connection: a box that is clear and is loaded with AutoCalc false
    // does not change and emits nothing. Without InternalReferrer, too, this call makes the fields
    // match the box.
    UpdateEnabled();
}

void FormInternalReferrerProperties::UpdateEnabled() {
    const bool manual = !check_auto_calc_->isChecked();
    edit_host_name_->setEnabled(manual);
    edit_uri_->setEnabled(manual);
}

// Both texts are written back even while automatic calculation is on and the fields are disabled.
// " Example.COM " is stored as "example.com", whereas the path keeps its case, so " /~MySite/ "
// becomes "/~MySite/". Nothing is refused here, and an empty field is stored as an empty string.
// With no InternalReferrer the dialog still finishes with OK.
void FormInternalReferrerProperties::TakeValues() {
    if (InternalReferrer != nullptr) {
        InternalReferrer->AutoCalc = check_auto_calc_->isChecked();
        InternalReferrer->SetHostName(TextCodec::AsciiLower(Trimmed(edit_host_name_)));
        InternalReferrer->SetUri(Trimmed(edit_uri_));
    }
    Finish(kOk);
}
