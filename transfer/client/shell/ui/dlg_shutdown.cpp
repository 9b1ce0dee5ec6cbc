/*
 * Counts down before the program closes or the system is switched off, and carries out the power
 * action. The first show starts a timer; each tick lowers the remaining seconds and redraws, and
 * at zero the dialog accepts itself. OK and Cancel end the count early through accept and reject,
 * which both stop the timer. SwitchOffSystem is separate from the dialog and does not ask again.
 */
#include "transfer/client/shell/ui/dlg_shutdown.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/power.h"
#include "transfer/client/shell/ui/app_sound.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {

CDlgShutdown::CDlgShutdown(int kind, QWidget* parent)
    : CKTDialog(parent, Default::kAccept),
      kind_(kind),
      text_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      timer_(new QTimer(this)) {
    RestoreMainFrame();
    setWindowTitle(QStringLiteral("Tarvex"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    text_->setObjectName(QStringLiteral("text"));
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setRange(0, kSeconds);
    bar_->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(buttons);
    // The step is read once here, so a service record installed later does not change a dialog
    // that already exists.
    timer_->setInterval(static_cast<int>(ClientServices::Current().shutdown_tick.count()));
    connect(timer_, &QTimer::timeout, this, &CDlgShutdown::Tick);
    Update();
}

QString CDlgShutdown::text() const {
    return text_->text();
}

int CDlgShutdown::progress() const {
    return bar_->value();
}

bool CDlgShutdown::counting() const {
    return timer_->isActive();
}

void CDlgShutdown::showEvent(QShowEvent* event) {
    // Starts the count and plays the sound only on a fresh dialog. Hiding and showing it again
    // neither restarts the seconds nor repeats the sound.
    if (!timer_->isActive() && seconds_left_ == kSeconds) {
        if (kind_ > kKindClose) PlayAppSound(kSoundShutdown);
        timer_->start();
    }
    CKTDialog::showEvent(event);
}

void CDlgShutdown::Update() {
    if (kind_ == kKindClose) {
        text_->setText(
            QStringLiteral("The application will be closed in %1 seconds.").arg(seconds_left_));
    } else if (kind_ == kKindPowerOff || kind_ == kKindSuspend) {
        text_->setText(
            QStringLiteral("The system is going to shutdown in %1 seconds.").arg(seconds_left_));
    }
    // The bar fills as the time runs out: with 3 seconds left it stands at kSeconds - 3.
    bar_->setValue(kSeconds - seconds_left_);
}

void CDlgShutdown::Tick() {
    --seconds_left_;
    if (seconds_left_ <= 0) {
        seconds_left_ = 0;
        bar_->setValue(kSeconds);
        // Stopped before the accept is requested, so no further tick can request it a second time.
        timer_->stop();
        PostAccept();
        return;
    }
    Update();
}

void CDlgShutdown::accept() {
    // Stopping first keeps a tick from arriving after the dialog was closed by a button; reject
    // does the same.
    timer_->stop();
    CKTDialog::accept();
}

void CDlgShutdown::reject() {
    timer_->stop();
    CKTDialog::reject();
}

// True only when the platform reports Done. A failed call is shown through ReportError with the
// platform's detail appended, while any other kind, such as kKindClose, returns false with no
// action and no message.
bool SwitchOffSystem(int kind) {
    const bool interactive = KT_Informer::interactive();
    platform::PowerOutcome outcome;
    QString what;
    if (kind == CDlgShutdown::kKindPowerOff) {
        outcome = platform::PowerOff(interactive);
        what = QStringLiteral("The computer could not be switched off");
    } else if (kind == CDlgShutdown::kKindSuspend) {
        outcome = platform::Suspend(interactive);
        what = QStringLiteral("The computer could not be suspended");
    } else {
        return false;
    }
    if (outcome.result == platform::PowerResult::Done) return true;
    ReportError(what + QStringLiteral(": ") + QString::fromStdString(outcome.detail) +
                QLatin1Char('.'));
    return false;
}

}  // namespace tarvex
