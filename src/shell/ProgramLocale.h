#pragma once

// The locale dates and numbers are shown in. A German program on a system without regional
// settings (the C or POSIX locale, a fresh Debian machine's default) writes them the German
// way; any real regional setting is followed.

#include <QLocale>
#include <QString>

namespace vindera {

// The locale variables as the C library reads them.
struct TLocaleEnvironment {
    QString All;     // LC_ALL
    QString Time;    // LC_TIME
    QString Numeric; // LC_NUMERIC
    QString Lang;    // LANG

    static TLocaleEnvironment Current();
};

// True for a name that sets no region: empty, "C" or "POSIX", also with a code set or
// modifier ("C.UTF-8").
bool NamesNoRegion(const QString& localeName);

// German (Germany) when neither the dates' nor the numbers' locale of the environment names a
// region, otherwise the system's.
QLocale ProgramLocale(const TLocaleEnvironment& environment);

// Makes ProgramLocale of this process's environment the default locale; at program start,
// before anything is formatted or a widget is made.
void UseProgramLocale();

} // namespace vindera
