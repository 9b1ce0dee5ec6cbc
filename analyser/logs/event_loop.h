// EventLoop: what the reverse-DNS manager needs of the program's event loop: watch a socket,
// arm a timer, handle what is pending, and block until something happens or a deadline passes.
// Every wait of the manager (a free lookup slot, the answers, the time-out) blocks here, so the
// program's windows stay live and nothing spins. lv_logs_qt implements it on Qt Core
// (qt_event_loop.h); the interface itself knows no toolkit.
#pragma once

#include <chrono>
#include <functional>

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using SocketHandler = std::function<void(int fd, bool readable, bool writable)>;

    virtual ~EventLoop() = default;

    // Calls handler whenever the socket is readable (read) or writable (write); both false stops
    // watching it. A later call for the same socket replaces the earlier one.
    virtual void WatchSocket(int fd, bool read, bool write, SocketHandler handler) = 0;
    // Arms the loop's one timer to call handler once after delay, replacing an armed one; a
    // negative delay disarms it.
    virtual void ArmTimer(std::chrono::milliseconds delay, std::function<void()> handler) = 0;
    // Handles every event that is pending, without waiting.
    virtual void ProcessPending() = 0;
    // Handles events, blocking until at least one was handled or the deadline has passed.
    virtual void WaitUntil(Clock::time_point deadline) = 0;
};
