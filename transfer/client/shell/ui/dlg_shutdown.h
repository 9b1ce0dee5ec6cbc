// The countdown shown before the automatic action that follows the last request: kind 2 closes
// the program, 3 switches the computer off, 4 suspends it. It counts 30 seconds down and then
// confirms itself; OK confirms at once, Cancel stops it. Without a user it confirms at once.
#pragma once

#include <QString>

#include <chrono>

#include "transfer/client/shell/ui/kt_dialog.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace tarvex {

class CDlgShutdown : public CKTDialog {
    Q_OBJECT

public:
    static constexpr int kSeconds = 30;
    static constexpr int kKindClose = 2;
    static constexpr int kKindPowerOff = 3;
    static constexpr int kKindSuspend = 4;

    explicit CDlgShutdown(int kind, QWidget* parent = nullptr);

    [[nodiscard]] int seconds_left() const { return seconds_left_; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] int progress() const;
    [[nodiscard]] bool counting() const;

    // One second of the countdown lasts the services record's shutdown_tick (tests shorten it).

    // OK and Cancel (and the end of the count-down) stop the count-down.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Tick();
    void Update();

    int kind_;
    int seconds_left_ = kSeconds;
    QLabel* text_;
    QProgressBar* bar_;
    QTimer* timer_;
};

// Carries out the confirmed action of kind 3 (switch the computer off) or 4 (suspend it) through
// logind (platform/power.h, over D-Bus); a refusal or failure is reported with ReportError. True
// when logind took the order.
bool SwitchOffSystem(int kind);

}  // namespace tarvex
