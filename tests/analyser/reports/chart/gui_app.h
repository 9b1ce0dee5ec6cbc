// The one QGuiApplication of the chart tests (fonts need one), off screen, made on first use and
// never destroyed.
#pragma once

#include <QGuiApplication>

#include <memory>

namespace chart_test {

inline QGuiApplication& App() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "reports_chart_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = std::make_unique<QGuiApplication>(argc, argv).release();
    return *app;
}

}  // namespace chart_test
