/*
 * Shows a stage's progress as a bar with text beside it. SetValue stores the value, has ShownFor
 * turn it into percentage and text, writes both and then processes pending events. ShowCancelled
 * replaces only the text.
 */
#include "analyser/ui/run/uc_progress.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

UcProgress::UcProgress(QWidget* parent)
    : QWidget(parent),
      lab_caption_(new QLabel(this)),
      progress_main_(new QProgressBar(this)),
      lab_value_(new QLabel(this)) {
    lab_caption_->setObjectName(QStringLiteral("LabCaption"));
    progress_main_->setObjectName(QStringLiteral("ProgressMain"));
    lab_value_->setObjectName(QStringLiteral("LabValue"));
    progress_main_->setRange(0, 100);
    progress_main_->setTextVisible(false);
    lab_caption_->setMinimumWidth(110);
    lab_value_->setMinimumWidth(44);
    lab_value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lab_caption_);
    layout->addWidget(progress_main_, 1);
    layout->addWidget(lab_value_);
    // With the default range 0 to 100 this shows "0%", not the empty text, and it already
    // processes events once during construction.
    SetValue(0);
}

QString UcProgress::Caption() const {
    return lab_caption_->text();
}

void UcProgress::SetCaption(const QString& caption) {
    lab_caption_->setText(caption);
}

// Max is tested first, so a value equal to both Min and Max reads "Done". In a range of 0 to 8, 1
// gives 12.5 and shows "12%", while 3 gives 37.5 and shows "38%".
UcProgress::Shown UcProgress::ShownFor(std::int32_t value, std::int32_t min, std::int32_t max) {
    if (value >= max) return {.percent = 100, .text = QStringLiteral("Done")};
    if (value < min) return {};
    const double share =
        max == min ? 0.0
                   : (static_cast<double>(value) - min) / (static_cast<double>(max) - min) * 100.0;
    const int percent = static_cast<int>(std::nearbyint(share));
    return {.percent = percent, .text = QString::number(percent) + QLatin1Char('%')};
}

void UcProgress::ShowCancelled() {
    lab_value_->setText(tr("Cancelled"));
    QCoreApplication::processEvents();
}

// Handlers can run inside the last call, so value, bar and text are all written before it.
void UcProgress::SetValue(std::int32_t value) {
    value_ = value;
    const Shown shown = ShownFor(value_, min_, max_);
    progress_main_->setValue(shown.percent);
    lab_value_->setText(shown.text);
    QCoreApplication::processEvents();
}
