/*
 * Asks logind whether an action is allowed and, unless the answer is a refusal, orders it.
 * PowerOff and Suspend differ only in the two method names they hand to Call, which opens a
 * connection of its own, makes both calls and closes it again. Both calls block the calling
 * thread, for up to 25 seconds each. Failures come back as a PowerOutcome with a text in detail,
 * not as exceptions.
 */
#include "platform/power.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>

#include <atomic>
#include <cstdlib>

namespace platform {
namespace power {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";
constexpr const char* kSystemBus = "unix:path=/run/dbus/system_bus_socket";
// D-Bus calls wait this long for logind's answer.
constexpr int kTimeoutMs = 25000;

// Sorts errors by name, as the message text is meant for people. Names under the login1 and
// PolicyKit1 prefixes count as refusals as a whole; others, such as a timeout, become Failed in
// Call.
bool Refusal(const QString& error_name) {
    return error_name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
           error_name == QLatin1String("org.freedesktop.DBus.Error.AuthFailed") ||
           error_name ==
               QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
           error_name.startsWith(QLatin1String("org.freedesktop.login1.")) ||
           error_name.startsWith(QLatin1String("org.freedesktop.PolicyKit1."));
}

PowerOutcome Call(const char* can_method, const char* method, bool interactive) {
    static std::atomic<unsigned> serial{0};
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable that is set but empty counts as unset.
    const QString address = QString::fromLocal8Bit(env && *env ? env : kSystemBus);
    // Qt keeps connections in a process-wide table by name, so a reused name would share another
    // call's connection. The atomic counter keeps the names apart across threads too.
    const QString name = QStringLiteral("lv-power-%1").arg(serial.fetch_add(1));
    PowerOutcome outcome;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (!bus.isConnected()) {
            outcome.detail = bus.lastError().message().toStdString();
            if (outcome.detail.empty()) outcome.detail = "the system bus cannot be reached";
        } else {
            QDBusMessage can = QDBusMessage::createMethodCall(
                QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                QLatin1String(can_method));
            const QDBusMessage answer = bus.call(can, QDBus::Block, kTimeoutMs);
            // An error or an empty answer here settles nothing: the order below is still sent, and
            // its reply decides.
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
                const QString verdict = answer.arguments().first().toString();
                // "yes", or "challenge" (polkit asks first); "no" and "na" refuse.
                if (verdict == QLatin1String("no") || verdict == QLatin1String("na")) {
                    outcome.result = PowerResult::NotPermitted;
                    outcome.detail = "not permitted (" + verdict.toStdString() + ")";
                }
            }
            // A refusal above has filled detail, so an empty detail means the order may go out.
            if (outcome.detail.empty()) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                    QLatin1String(method));
                call << interactive;
                // Sets the flag in the D-Bus message header; the argument above is the logind
                // method's own parameter. Both follow the caller's choice.
                call.setInteractiveAuthorizationAllowed(interactive);
                const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    outcome.result = PowerResult::Done;
                } else {
                    outcome.result = Refusal(reply.errorName()) ? PowerResult::NotPermitted
                                                                : PowerResult::Failed;
                    outcome.detail = reply.errorMessage().toStdString();
                    if (outcome.detail.empty()) outcome.detail = reply.errorName().toStdString();
                    if (outcome.result == PowerResult::NotPermitted)
                        outcome.detail = "not permitted: " + outcome.detail;
                }
            }
        }
    }
    // Qt's table holds its own reference, so the connection stays open until its name is removed.
    // The block above ends first, which releases the local handle; a return from inside it would
    // skip this step.
    QDBusConnection::disconnectFromBus(name);
    return outcome;
}

}  // namespace power

PowerOutcome PowerOff(bool interactive) {
    return power::Call("CanPowerOff", "PowerOff", interactive);
}

PowerOutcome Suspend(bool interactive) {
    return power::Call("CanSuspend", "Suspend", interactive);
}

}  // namespace platform
