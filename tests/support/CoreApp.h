#pragma once

// The one QCoreApplication of a logic test executable, made on first use: an event loop
// without widgets.

#include <QCoreApplication>

namespace vindera {

inline QCoreApplication& CoreApp() {
    static int argc = 1;
    static char name[] = "vindera_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down after main() races Qt's own globals.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

} // namespace vindera
