/*
 * Edits a frame's transparency with a live preview. The controls are filled from the frame's
 * record, limited to their ranges; later changes go through UpdateMode() and Preview(), which only
 * call SetOpacity. The record itself is written in accept() alone, which is why reject() can
 * restore the old look from it.
 */
#include "transfer/client/shell/ui/dlg_transparency.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "transfer/client/shell/ui/inner_frm.h"

namespace tarvex {

CDlgTransparency::CDlgTransparency(CInnerFrm& frame, QWidget* parent)
    : CKTDialog(parent, Default::kNone),
      frame_(frame),
      modes_{new QRadioButton(QStringLiteral("&Off"), this),
             new QRadioButton(QStringLiteral("&Permanent"), this),
             new QRadioButton(QStringLiteral("&Fade out"), this)},
      opacity_(new QSlider(Qt::Horizontal, this)),
      speed_(new QSlider(Qt::Horizontal, this)),
      delay_(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Window Transparency"));
    opacity_->setRange(kFadeFloor, kOpaque);
    // A stored value outside the range is pulled in: 10 becomes 40. No signal is connected yet, so
    // this does not preview.
    opacity_->setValue(std::clamp(frame.min_opacity, kFadeFloor, kOpaque));
    speed_->setRange(1, 50);
    speed_->setValue(std::clamp(frame.speed, 1, 50));
    delay_->setRange(0, 3600);
    delay_->setValue(std::clamp(frame.hold_seconds, 0, 3600));
    modes_[std::clamp(static_cast<int>(frame.mode), 0, 2)]->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    for (QRadioButton* mode : modes_) {
        layout->addWidget(mode);
        // clicked comes from the user and not from setChecked, so the mode set above needs the
        // UpdateMode() call at the end of the constructor.
        connect(mode, &QRadioButton::clicked, this, &CDlgTransparency::UpdateMode);
    }
    auto* fields = new QFormLayout();
    fields->addRow(QStringLiteral("Opacity:"), opacity_);
    fields->addRow(QStringLiteral("Speed:"), speed_);
    fields->addRow(QStringLiteral("Delay (secs.):"), delay_);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(opacity_, &QSlider::valueChanged, this, &CDlgTransparency::Preview);
    UpdateMode();
}

QRadioButton* CDlgTransparency::mode_button(int mode) const {
    return modes_[std::clamp(mode, 0, 2)];
}

// The radio buttons share a parent and exclude each other, so at most one is checked; the index is
// the TransparencyMode value.
int CDlgTransparency::ChosenMode() const {
    for (int i = 0; i < 3; ++i)
        if (modes_[i]->isChecked()) return i;
    return 0;
}

// Opacity matters for both transparent modes, speed and delay only for fading.
void CDlgTransparency::UpdateMode() {
    const int mode = ChosenMode();
    opacity_->setEnabled(mode != 0);
    const bool fade = mode == static_cast<int>(TransparencyMode::Automatic);
    speed_->setEnabled(fade);
    delay_->setEnabled(fade);
    Preview();
}

// In fade-out mode this shows the lowest opacity at once, without fading.
void CDlgTransparency::Preview() {
    frame_.SetOpacity(ChosenMode() != 0 ? opacity_->value() : kOpaque);
}

// All values are stored whatever the mode, so the opacity, speed and delay of a disabled control
// are kept too.
void CDlgTransparency::accept() {
    frame_.mode = static_cast<TransparencyMode>(ChosenMode());
    frame_.min_opacity = opacity_->value();
    frame_.speed = speed_->value();
    frame_.hold_seconds = delay_->value();
    CKTDialog::accept();
}

void CDlgTransparency::reject() {
    // Undoes the preview: the frame shows the opacity of its own settings again.
    frame_.SetOpacity(frame_.opacity());
    CKTDialog::reject();
}

}  // namespace tarvex
