/*
 * Chooses the locale for dates and numbers. It reads LC_ALL, LC_TIME, LC_NUMERIC and LANG, and
 * resolves the time and numeric categories by the C library's precedence. When both name no
 * region, it uses German (Germany); otherwise it uses the system locale. UseProgramLocale installs
 * the result as QLocale's default.
 */
#include "shell/ProgramLocale.h"

#include <QtGlobal>

namespace vindera {

namespace {

// LC_ALL overrides the category, which overrides LANG.
QString Effective(const TLocaleEnvironment& environment, const QString& category) {
    if (!environment.All.isEmpty())
        return environment.All;
    return category.isEmpty() ? environment.Lang : category;
}

} // namespace

TLocaleEnvironment TLocaleEnvironment::Current() {
    return {qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_TIME"),
            qEnvironmentVariable("LC_NUMERIC"), qEnvironmentVariable("LANG")};
}

bool NamesNoRegion(const QString& localeName) {
    // The code set or modifier is cut off, whichever comes first: "C.UTF-8" gives "C",
    // "de_DE@euro" gives "de_DE".
    qsizetype end = localeName.indexOf(QLatin1Char('.'));
    const qsizetype modifier = localeName.indexOf(QLatin1Char('@'));
    if (end < 0 || (modifier >= 0 && modifier < end))
        end = modifier;
    const QString base = end < 0 ? localeName : localeName.left(end);
    return base.isEmpty() || base == QLatin1String("C") || base == QLatin1String("POSIX");
}

QLocale ProgramLocale(const TLocaleEnvironment& environment) {
    // Both must lack a region: LANG=C with LC_TIME=de_DE still yields the system locale.
    if (NamesNoRegion(Effective(environment, environment.Time)) &&
        NamesNoRegion(Effective(environment, environment.Numeric)))
        return QLocale(QLocale::German, QLocale::Germany);
    return QLocale::system();
}

void UseProgramLocale() {
    QLocale::setDefault(ProgramLocale(TLocaleEnvironment::Current()));
}

} // namespace vindera
