/*
 * Checks that ProgramLocale returns German (Germany) when the locale variables name no region, and
 * the system locale otherwise. It also checks NamesNoRegion, the name test behind that choice. The
 * table fixes the precedence: a region-less LC_ALL wins over all other variables. Without LC_ALL,
 * a region in LC_TIME or LC_NUMERIC is enough to keep the system locale, even under a C LANG.
 */
#include "shell/ProgramLocale.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

struct LocaleCase {
    const char* Name;
    TLocaleEnvironment Environment; // LC_ALL, LC_TIME, LC_NUMERIC, LANG
    bool German;                    // German (Germany) rather than the system's
};

const LocaleCase kCases[] = {
    {"nothing set", {"", "", "", ""}, true},
    {"LANG=C", {"", "", "", "C"}, true},
    {"LANG=POSIX", {"", "", "", "POSIX"}, true},
    {"LANG=C.UTF-8", {"", "", "", "C.UTF-8"}, true},
    {"LANG=C.utf8", {"", "", "", "C.utf8"}, true},
    {"LC_ALL=C over a German LANG", {"C", "", "", "de_DE.UTF-8"}, true},
    {"LC_ALL=POSIX over a region in every category", {"POSIX", "en_GB", "fr_FR", "en_US"}, true},
    {"LC_ALL=C.UTF-8 alone", {"C.UTF-8", "", "", ""}, true},
    {"LANG=de_DE.UTF-8", {"", "", "", "de_DE.UTF-8"}, false},
    {"LANG=en_US.UTF-8", {"", "", "", "en_US.UTF-8"}, false},
    {"LANG=fr_FR", {"", "", "", "fr_FR"}, false},
    {"LANG=de_AT@euro", {"", "", "", "de_AT@euro"}, false},
    {"LC_ALL=en_GB over C", {"en_GB.UTF-8", "", "", "C"}, false},
    {"LC_TIME names a region under C", {"", "de_CH.UTF-8", "", "C.UTF-8"}, false},
    {"LC_NUMERIC names a region under C", {"", "", "en_US.UTF-8", "C"}, false},
    {"names that only begin like C", {"", "", "", "Ca_ES"}, false},
};

TEST(ProgramLocale, GermanOnlyWhereTheEnvironmentNamesNoRegion) {
    for (const LocaleCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const QLocale locale = ProgramLocale(c.Environment);
        if (c.German) {
            EXPECT_EQ(locale.name(), QStringLiteral("de_DE"));
            // The birthday column's and the clock's format: no English month names.
            EXPECT_EQ(locale.toString(QDate(1990, 12, 20), QLocale::ShortFormat),
                      QStringLiteral("20.12.90"));
            // German grouping puts a dot before every three digits and a comma before the
            // decimals, so 1234.5 with one decimal reads 1.234,5.
            EXPECT_EQ(locale.toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
        } else {
            // Comparing with QLocale::system() keeps these rows true on any machine, whatever its
            // own locale is.
            EXPECT_EQ(locale, QLocale::system());
        }
    }
}

TEST(ProgramLocale, NamesWithoutARegion) {
    // C and POSIX still count with an encoding or @ suffix, but the match is case-sensitive and
    // covers the whole name, so c, Ca_ES and POSIXLY name a region.
    for (const char* name : {"", "C", "POSIX", "C.UTF-8", "C.utf8", "POSIX.UTF-8", "C@euro"})
        EXPECT_TRUE(NamesNoRegion(QString::fromLatin1(name))) << name;
    for (const char* name : {"de_DE", "de_DE.UTF-8", "en_US.utf8", "de", "Ca_ES", "POSIXLY", "c"})
        EXPECT_FALSE(NamesNoRegion(QString::fromLatin1(name))) << name;
}

} // namespace
