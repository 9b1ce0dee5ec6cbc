/*
 * Holds the enabled flag, the caption and the value as fields and derives the whole display from
 * them in UpdateDisplay. Each setter stores its field and then calls UpdateDisplay, as the
 * constructor does for the defaults.
 */
#include "analyser/widgets/uc_boolean.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

namespace {

// The marks: a tick in dark green (0x008000) and a cross in red (0xFF0000), drawn with the
// standard font so no symbol font is needed.
const QChar kTick(0x2714);
const QChar kCross(0x2718);

// The colour covers the disabled state too, so the mark is not greyed with the control. The label
// is made visible here because an unset value hides it.
void Paint(QLabel* label, QChar mark, const QColor& colour) {
    label->setText(QString(mark));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setVisible(true);
}

}  // namespace

UcBoolean::UcBoolean(QWidget* parent)
    : QWidget(parent), lab_icon_(new QLabel(this)), lab_text_(new QLabel(this)) {
    lab_icon_->setObjectName(QStringLiteral("LabIcon"));
    lab_text_->setObjectName(QStringLiteral("LabText"));
    QFont font = lab_icon_->font();
    font.setPointSize(12);
    font.setBold(true);
    lab_icon_->setFont(font);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lab_icon_);
    layout->addWidget(lab_text_, 1);
    UpdateDisplay();
}

void UcBoolean::SetEnabled(bool enabled) {
    enabled_ = enabled;
    UpdateDisplay();
}

void UcBoolean::SetText(const QString& text) {
    text_ = text;
    UpdateDisplay();
}

void UcBoolean::SetValue(std::int32_t value) {
    // An ignored value leaves the former mark: after kYes, a value of 1 still shows the tick.
    if (value != kYes && value != kNo && value != kUnset) return;
    value_ = value;
    UpdateDisplay();
}

void UcBoolean::UpdateDisplay() {
    if (value_ == kYes)
        Paint(lab_icon_, kTick, QColor(0x00, 0x80, 0x00));
    else if (value_ == kNo)
        Paint(lab_icon_, kCross, QColor(0xFF, 0x00, 0x00));
    else
        lab_icon_->setVisible(false);
    lab_text_->setText(text_);
    // This is QWidget's setEnabled; SetEnabled would call back into UpdateDisplay without end.
    setEnabled(enabled_);
}
