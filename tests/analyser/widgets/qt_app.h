// The one QApplication of a test binary, made on first use and never destroyed: Qt's input
// devices, made when a key event is sent, must not outlive the application during static
// destruction. Off screen unless the environment names a platform.
#pragma once

#include <QApplication>

#include <memory>

namespace qt_test {

inline QApplication& App() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "analyser_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = std::make_unique<QApplication>(argc, argv).release();
    return *app;
}

}  // namespace qt_test
