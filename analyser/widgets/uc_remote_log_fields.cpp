/*
 * Builds the entry fields and moves their contents to and from a Values record. Read and Show are
 * the two directions for the owner; Pick uses Read to give the picker a copy and writes back two
 * of its texts. The enabled state of the user name follows the check box through ShowAnonymous.
 */
#include "analyser/widgets/uc_remote_log_fields.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

#include "analyser/common/text_codec.h"
#include "analyser/widgets/form_parts.h"

namespace {

using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

QLineEdit* Edit(QWidget* parent, const char* object_name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(object_name));
    return edit;
}

std::string Trimmed(const QLineEdit* edit) {
    return std::string(TextCodec::TrimBlanks(S(edit->text())));
}

}  // namespace

// Qt's default tab order is the order of construction, which is the order of the members in the
// header: server, user name, anonymous, logs directory, button. Moving a member there changes the
// path of the Tab key.
UcRemoteLogFields::UcRemoteLogFields(QWidget* parent)
    : QWidget(parent),
      edit_host_name_(Edit(this, "EditHostName")),
      lab_edit_user_name_(CaptionLabel(this, "LabEditUserName", tr("&User name:"))),
      edit_user_name_(Edit(this, "EditUserName")),
      check_anonymous_(new QCheckBox(tr("Log on &anonymously"), this)),
      edit_logs_dir_(Edit(this, "EditLogsDir")),
      lab_browse_url_(CaptionLabel(this, "LabBrowseUrl",
                                   tr("Click this button to pick the logs directory on the "
                                      "FTP server in a Tarvex browse window:"))),
      but_browse_url_(FormParts::Button(this, "ButBrowseUrl", tr("Pic&k with Browser..."))) {
    setObjectName(QStringLiteral("RemoteLogFields"));
    check_anonymous_->setObjectName(QStringLiteral("CheckAnonymous"));
    QLabel* lab_host = CaptionLabel(this, "LabEditHostName", tr("&FTP server:"));
    lab_host->setBuddy(edit_host_name_);
    lab_edit_user_name_->setBuddy(edit_user_name_);
    QLabel* lab_dir = CaptionLabel(this, "LabEditLogsDir", tr("&Logs directory:"));
    lab_dir->setBuddy(edit_logs_dir_);
    // In a dialog, Enter can click an auto-default button; this one must not react to Enter typed
    // in an edit.
    but_browse_url_->setAutoDefault(false);
    but_browse_url_->setEnabled(false);

    auto* fields = new QGridLayout(this);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(lab_host, 0, 0);
    fields->addWidget(edit_host_name_, 0, 1);
    fields->addWidget(lab_edit_user_name_, 1, 0);
    fields->addWidget(edit_user_name_, 1, 1);
    fields->addWidget(check_anonymous_, 2, 1);
    fields->addWidget(lab_dir, 3, 0);
    fields->addWidget(edit_logs_dir_, 3, 1);
    fields->addWidget(lab_browse_url_, 4, 0, 1, 2);
    fields->addWidget(but_browse_url_, 5, 1, Qt::AlignLeft);
    fields->setColumnStretch(1, 1);
    connect(check_anonymous_, &QCheckBox::toggled, this, [this](bool on) { ShowAnonymous(on); });
    connect(but_browse_url_, &QPushButton::clicked, this, [this] { Pick(); });
}

void UcRemoteLogFields::SetPicker(Picker picker) {
    picker_ = std::move(picker);
    // An empty function counts as false, so passing one disables the button again.
    but_browse_url_->setEnabled(static_cast<bool>(picker_));
}

void UcRemoteLogFields::Pick() {
    if (!picker_) return;
    // The picker works on this copy, so when it answers false the fields stay untouched, whatever
    // it did to the values.
    Values values = Read();
    if (picker_(values)) {
        // Only what a pick changes: the user's typing elsewhere stays as it is.
        edit_host_name_->setText(Q(values.Server));
        edit_logs_dir_->setText(Q(values.LogsDir));
    }
    but_browse_url_->setFocus();
}

UcRemoteLogFields::Values UcRemoteLogFields::Read() const {
    return {.Server = Trimmed(edit_host_name_),
            .Anonymous = check_anonymous_->isChecked(),
            .UserName = Trimmed(edit_user_name_),
            .LogsDir = Trimmed(edit_logs_dir_)};
}

void UcRemoteLogFields::Show(const Values& values) {
    edit_host_name_->setText(Q(values.Server));
    edit_user_name_->setText(Q(values.UserName));
    edit_logs_dir_->setText(Q(values.LogsDir));
    check_anonymous_->setChecked(values.Anonymous);
    // toggled is emitted only when the check state changes; this call sets the user name's state
    // also when the box already had the value.
    ShowAnonymous(values.Anonymous);
}

void UcRemoteLogFields::ShowAnonymous(bool anonymous) {
    edit_user_name_->setEnabled(!anonymous);
    lab_edit_user_name_->setEnabled(!anonymous);
}
