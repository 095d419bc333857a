#pragma once

// The one QApplication of the benchmark program for the widget benchmarks, made on first
// use: no display needed, and German collation, as on a German desktop.

#include <QApplication>
#include <QLocale>

namespace vindera::bench {

inline void EnsureWidgetApplication() {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vindera_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

} // namespace vindera::bench
