/*
 * Maps socket watching, one re-armable timer and bounded waiting onto Qt's event processing.
 * WatchSocket and ArmTimer only store a handler and switch a notifier or timer on or off; the
 * handler runs later, when Qt delivers the signal, for instance inside ProcessPending or
 * WaitUntil. The slots look the handler up at delivery, so a replaced one takes effect without
 * reconnecting.
 */
#include "analyser/logs/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>

QtEventLoop::QtEventLoop() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: the handler may arm the timer again.
        const std::function<void()> handler = timer_handler_;
        if (handler) handler();
    });
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    // The slot has nothing to do: the timer's event is there to wake the wait in WaitUntil.
    QObject::connect(&deadline_, &QTimer::timeout, [] {});
}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::WatchSocket(int fd, bool read, bool write, SocketHandler handler) {
    Watch& watch = watches_[fd];
    watch.handler = std::move(handler);
    const auto arm = [&](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type,
                         bool wanted) {
        if (!wanted) {
            if (notifier) notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(fd, type);
            const bool readable = type == QSocketNotifier::Read;
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd, readable] {
                const auto it = watches_.find(fd);
                if (it == watches_.end()) return;
                // Copied before the call, because the handler may call WatchSocket for the same fd
                // and so replace itself while it runs.
                const SocketHandler call = it->second.handler;
                if (call) call(fd, readable, !readable);
            });
        }
        notifier->setEnabled(true);
    };
    arm(watch.read, QSocketNotifier::Read, read);
    arm(watch.write, QSocketNotifier::Write, write);
}

void QtEventLoop::ArmTimer(std::chrono::milliseconds delay, std::function<void()> handler) {
    if (delay.count() < 0) {
        timer_.stop();
        timer_handler_ = nullptr;
        return;
    }
    timer_handler_ = std::move(handler);
    // QTimer is started with an int here, so longer delays are cut to about 24.8 days.
    timer_.start(static_cast<int>(std::min<std::int64_t>(delay.count(), INT32_MAX)));
}

void QtEventLoop::ProcessPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::WaitUntil(Clock::time_point deadline) {
    // Rounded up: a timer that fired before the deadline would leave a wait of less than a
    // millisecond, handled by polling.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        ProcessPending();
        return;
    }
    deadline_.start(static_cast<int>(std::min<std::int64_t>(left, INT32_MAX)));
    // Returns once some events were handled, which may be well before the deadline.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    deadline_.stop();
}
