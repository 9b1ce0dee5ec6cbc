// A private D-Bus daemon for one test, with python3-dbusmock's logind on it as the system's
// power manager: the daemon listens on a socket in a temporary folder, DBUS_SYSTEM_BUS_ADDRESS
// points at it while the object lives, and the mock logs each call it gets ("PowerOff True").
// Start() answers why it could not start; the caller skips the test then (fails it under CI).
// Both processes run in process groups of their own that the process keeper ends with the test,
// however the test ends.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/process_keeper.h"

namespace private_bus {

class LogindOnPrivateBus {
public:
    LogindOnPrivateBus() = default;
    LogindOnPrivateBus(const LogindOnPrivateBus&) = delete;
    LogindOnPrivateBus& operator=(const LogindOnPrivateBus&) = delete;

    ~LogindOnPrivateBus() {
        for (QProcess* process : {&mock_, &daemon_}) {
            const pid_t group = static_cast<pid_t>(process->processId());
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) process->kill();
                process->waitForFinished(3000);
            }
            if (group > 0) lvtest::release_group(group);
        }
        if (had_address_) {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", old_address_);
        } else {
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

    // `parameters`: the template's JSON parameters ({"CanPowerOff": "no"}); empty for none.
    std::string Start(const QString& parameters = {}) {
        if (!dir_.isValid()) return "no temporary folder";
        had_address_ = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
        old_address_ = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        daemon_.setProgram(QStringLiteral("/usr/bin/dbus-daemon"));
        daemon_.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
             QStringLiteral("--address=") + address_, QStringLiteral("--print-address")});
        if (!StartKept(daemon_)) return "dbus-daemon did not start";
        if (!daemon_.waitForReadyRead(5000)) return "dbus-daemon gave no address";
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
        QStringList args{QStringLiteral("-m"),
                         QStringLiteral("dbusmock"),
                         QStringLiteral("-s"),
                         QStringLiteral("-t"),
                         QStringLiteral("logind"),
                         QStringLiteral("-l"),
                         LogPath()};
        if (!parameters.isEmpty()) args << QStringLiteral("-p") << parameters;
        mock_.setProgram(QStringLiteral("/usr/bin/python3"));
        mock_.setArguments(args);
        mock_.setProcessChannelMode(QProcess::MergedChannels);
        if (!StartKept(mock_)) return "python3 did not start";
        // Ready once logind's name is owned on the bus.
        const QString name = QStringLiteral("tarvex-test-watch");
        bool owned = false;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
            QElapsedTimer waited;
            waited.start();
            while (bus.isConnected() && waited.elapsed() < 15000 &&
                   mock_.state() == QProcess::Running) {
                if (bus.interface()->isServiceRegistered(
                        QStringLiteral("org.freedesktop.login1"))) {
                    owned = true;
                    break;
                }
                QThread::msleep(50);
            }
        }
        QDBusConnection::disconnectFromBus(name);
        if (!owned) {
            mock_.waitForReadyRead(100);
            return "python3-dbusmock's logind did not come up: " + mock_.readAll().toStdString();
        }
        return {};
    }

    // The calls the mock has logged so far.
    [[nodiscard]] QString Calls() const {
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll());
    }

private:
    // Starts the process as the leader of a new process group, which the keeper holds.
    static bool StartKept(QProcess& process) {
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start();
        if (!process.waitForStarted(5000)) return false;
        lvtest::keep_group(static_cast<pid_t>(process.processId()));
        return true;
    }

    [[nodiscard]] QString LogPath() const { return dir_.filePath(QStringLiteral("calls.log")); }

    QTemporaryDir dir_;
    QString address_;
    QProcess daemon_;
    QProcess mock_;
    bool had_address_ = false;
    QByteArray old_address_;
};

}  // namespace private_bus

// Starts logind on a private bus into `var`, or fails (CI) or skips the test.
#define LOGIND_START(var, parameters)                                  \
    private_bus::LogindOnPrivateBus var;                               \
    if (const std::string why = var.Start(parameters); !why.empty()) { \
        const char* ci = std::getenv("CI");                            \
        if (ci && std::string(ci) == "true") {                         \
            FAIL() << why;                                             \
        } else {                                                       \
            GTEST_SKIP() << why;                                       \
        }                                                              \
    }
