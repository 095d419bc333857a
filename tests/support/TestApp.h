#pragma once

// The one QApplication of a widget test executable, made on first use.

#include <QApplication>

namespace vindera {

inline QApplication& TestApp() {
    // No display needed, unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vindera_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down after main() races Qt's own globals.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace vindera
