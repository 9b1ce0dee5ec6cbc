// QtEventLoop: the event loop of event_loop.h on Qt Core: QSocketNotifier for sockets, QTimer for
// the timer and the deadline, QCoreApplication::processEvents for waiting. Needs the program's
// QCoreApplication (or QApplication) and runs on its thread.
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>

#include "analyser/logs/event_loop.h"

class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void WatchSocket(int fd, bool read, bool write, SocketHandler handler) override;
    void ArmTimer(std::chrono::milliseconds delay, std::function<void()> handler) override;
    void ProcessPending() override;
    void WaitUntil(Clock::time_point deadline) override;

private:
    // Notifiers are disabled, never deleted, while the loop lives: a handler may stop watching
    // its own socket while Qt is still delivering its signal.
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
        SocketHandler handler;
    };
    std::map<int, Watch> watches_;
    QTimer timer_;
    std::function<void()> timer_handler_;
    QTimer deadline_;
};
