/*
 * Asks one deletion question at a time and remembers an answer meant for all the rest. InitAll
 * starts a series by clearing result_to_all_, Init loads the next item, and GetConfirmation either
 * shows the window or returns the stored result. The answer buttons and reject all end in Answer,
 * which records whether the reply covers later items. UpdatePicture keeps icon, tooltip and
 * trash_picture_ in step with the check box and the drive type.
 */
#include "analyser/ui/logs/form_confirm_deletion.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/win_api.h"
#include "analyser/widgets/form_parts.h"

namespace {

using FormParts::Q;

struct Kind {
    std::string_view name;
    const char* question;
};
// Init looks a kind up here by exact name; a word that matches no entry leaves the question of the
// item before in place.
constexpr Kind kKinds[] = {
    {"Dir",
     "Are you sure you want to delete the following folder, all of its sub-folders and "
     "contents?"},
    {"File", "Are you sure you want to delete the following file?"},
    {"Unzipped",
     "Are you sure you want to delete all of the web site's unzipped log files in the following "
     "folder? Unzipped log files from other web sites will not be deleted."},
};

}  // namespace

FormConfirmDeletion::FormConfirmDeletion(QWidget* parent)
    : ModalForm(parent),
      lab_main_(FormParts::CaptionLabel(this, "LabMain", {})),
      lab_full_path_(FormParts::ValueLabel(this, "LabFullPath")),
      img_main_(new QLabel(this)),
      check_recycle_bin_(new QCheckBox(tr("&Use Trash"), this)),
      but_yes_(FormParts::Button(this, "ButYes", tr("&Yes"))),
      but_yes_to_all_(FormParts::Button(this, "ButYesToAll", tr("Yes to &All"))),
      but_no_(FormParts::Button(this, "ButNo", tr("&No"))),
      but_no_to_all_(FormParts::Button(this, "ButNoToAll", tr("No to Al&l"))),
      but_cancel_(FormParts::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FormParts::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormConfirmDeletion"));
    setWindowTitle(tr("Confirm Deletion"));
    img_main_->setObjectName(QStringLiteral("ImgMain"));
    img_main_->setFixedSize(48, 48);
    check_recycle_bin_->setObjectName(QStringLiteral("CheckRecycleBin"));
    lab_full_path_->setStyleSheet(QStringLiteral("font-weight: bold"));

    auto* frame = new QGroupBox(tr("&Trash"), this);
    frame->setObjectName(QStringLiteral("FrameRecycleBin"));
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->addWidget(check_recycle_bin_);
    frame_layout->addWidget(FormParts::CaptionLabel(
        frame, "LabRecycleBin",
        tr("You can discard the files into the Trash to allow you to recover them later.")));

    auto* top = new QHBoxLayout;
    top->addWidget(img_main_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lab_main_);
    texts->addWidget(lab_full_path_);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button :
         {but_yes_, but_yes_to_all_, but_no_, but_no_to_all_, but_cancel_, but_help_}) {
        // An auto-default button would take Enter while it has the focus; with this off, Enter
        // goes to the default button, Yes.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    but_yes_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // The height of 0 is raised to the least the layout allows.
    resize(520, 0);

    connect(but_yes_, &QPushButton::clicked, this, [this] { Answer(kYes, false); });
    connect(but_yes_to_all_, &QPushButton::clicked, this, [this] { Answer(kYes, true); });
    connect(but_no_, &QPushButton::clicked, this, [this] { Answer(kNo, false); });
    connect(but_no_to_all_, &QPushButton::clicked, this, [this] { Answer(kNo, true); });
    // Cancel counts as an answer to all, so later GetConfirmation calls return kCancel without a
    // window.
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Answer(kCancel, true); });
    connect(check_recycle_bin_, &QCheckBox::toggled, this, [this] { UpdatePicture(); });
    connect(but_help_, &QPushButton::clicked, this,
            [this] { Help::ShowOnlineHelp("FormConfirmDeletion" + kind_); });
}

void FormConfirmDeletion::InitAll(bool will_be_called_multiple_times) {
    result_to_all_ = false;
    // A single question reads Yes, No, Cancel.
    but_yes_to_all_->setVisible(will_be_called_multiple_times);
    but_no_to_all_->setVisible(will_be_called_multiple_times);
}

void FormConfirmDeletion::Init(std::string_view full_path, std::string_view kind) {
    lab_full_path_->setText(Q(full_path));
    // Must be set before the check box: setChecked can emit toggled, which runs UpdatePicture, and
    // that reads local_.
    local_ = WinApi::IsFixedDrive(full_path);
    check_recycle_bin_->setChecked(local_);
    check_recycle_bin_->setEnabled(local_);
    // toggled fires only on a change. If the first item is on a network drive the box stays
    // unticked, no signal comes, and without this call there would be no picture.
    UpdatePicture();
    for (const Kind& k : kKinds)
        if (k.name == kind) lab_main_->setText(tr(k.question));
    setWindowTitle(tr("Confirm Deletion"));
    kind_ = kind;
}

std::int32_t FormConfirmDeletion::GetConfirmation() {
    // When the window is skipped, Result() still holds what Answer last passed to Finish.
    if (!result_to_all_) (void)ShowModal();
    return Result();
}

bool FormConfirmDeletion::UseRecycleBin() const {
    return check_recycle_bin_->isChecked();
}

// Goes through Answer because result_to_all_ belongs to this class: a plain close would leave it
// false and the next item would be asked about.
void FormConfirmDeletion::reject() {
    Answer(kCancel, true);
}

void FormConfirmDeletion::Answer(std::int32_t answer, bool to_all) {
    // Stored before Finish, so flag and answer are both in place when ShowModal returns.
    result_to_all_ = to_all;
    Finish(answer);
}

void FormConfirmDeletion::UpdatePicture() {
    // A tick alone is not enough; the item must be on a fixed drive as well.
    trash_picture_ = check_recycle_bin_->isChecked() && local_;
    const QIcon icon =
        style()->standardIcon(trash_picture_ ? QStyle::SP_TrashIcon : QStyle::SP_MessageBoxWarning);
    img_main_->setPixmap(icon.pixmap(48, 48));
    img_main_->setToolTip(trash_picture_ ? tr("Moved to the Trash") : tr("Deleted permanently"));
}
