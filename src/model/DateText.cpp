/*
 * Reads dates typed in the locale's order of day, month and year. ParseNumericDate cuts the text
 * into digit groups at punctuation or blanks. It splits a lone run of six or eight digits by the
 * widths from PartOrder and assigns the groups in that order, with two-digit years going through
 * ExpandYear. When that fails, ParseTypedDate tries the locale's own format with DateFieldFormat's
 * four-digit year and keeps the result only if formatting it gives the typed text back.
 */
#include "model/DateText.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace vindera {

namespace {

enum TDatePart { dpDay, dpMonth, dpYear };

// The order of day, month and year in the locale's short format; day-month-year
// when the format does not say.
std::array<TDatePart, 3> PartOrder(const QLocale& locale) {
    // Only the first 'd', 'M' and 'y' count, and sorting by position gives the order. For example,
    // "M/d/yy" has M at 0, d at 2 and y at 4, which gives month, day, year.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<std::pair<qsizetype, TDatePart>, 3> positions = {{
        {format.indexOf(QLatin1Char('d')), dpDay},
        {format.indexOf(QLatin1Char('M')), dpMonth},
        {format.indexOf(QLatin1Char('y')), dpYear},
    }};
    if (std::any_of(positions.begin(), positions.end(), [](auto& p) { return p.first < 0; }))
        return {dpDay, dpMonth, dpYear};
    std::sort(positions.begin(), positions.end());
    return {positions[0].second, positions[1].second, positions[2].second};
}

// "6" and "06" mean 2006 in 2024 but 1906 in 2005.
int ExpandYear(int shortYear, int currentYear) {
    int year = (currentYear / 100) * 100 + shortYear;
    if (year > currentYear)
        year -= 100;
    return year;
}

// Splits "010290" or "01021990" into three groups by the widths of the locale's order.
QStringList SplitCompact(const QString& digits, const std::array<TDatePart, 3>& order) {
    // Eight digits give a four-digit year and six a two-digit one. With day-month-year, "01021990"
    // becomes "01", "02", "1990".
    const int yearWidth = digits.size() == 8 ? 4 : 2;
    QStringList groups;
    qsizetype pos = 0;
    for (TDatePart part : order) {
        const int width = part == dpYear ? yearWidth : 2;
        groups.append(digits.mid(pos, width));
        pos += width;
    }
    return groups;
}

} // namespace

QString DateFieldFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Each run of y becomes yyyy, so "dd.MM.yy" and "dd.MM.yyyy" both give "dd.MM.yyyy". The
    // pattern is static, so it is compiled only once.
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

namespace {

QDate ParseNumericDate(const QString& trimmed, const QLocale& locale, int currentYear) {
    QStringList groups;
    QString current;
    for (QChar c : trimmed) {
        // Only ASCII digits join a group. A separator closes the group without leaving an empty
        // one, so "1..2..90" still has three groups. Any other character rejects the text.
        if (c.isDigit() && c.unicode() < 0x80) {
            current.append(c);
        } else if (c.isPunct() || c.isSpace()) {
            if (!current.isEmpty())
                groups.append(current);
            current.clear();
        } else {
            return {};
        }
    }
    if (!current.isEmpty())
        groups.append(current);

    const std::array<TDatePart, 3> order = PartOrder(locale);
    if (groups.size() == 1 && (groups[0].size() == 6 || groups[0].size() == 8))
        groups = SplitCompact(groups[0], order);
    if (groups.size() != 3)
        return {};

    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& group = groups[i];
        const int value = group.toInt();
        switch (order[static_cast<std::size_t>(i)]) {
        case dpDay:
            // More than two digits cannot be a day or month. A year takes one, two or four digits,
            // and three or more than four digits reject it.
            if (group.size() > 2)
                return {};
            day = value;
            break;
        case dpMonth:
            if (group.size() > 2)
                return {};
            month = value;
            break;
        case dpYear:
            if (group.size() <= 2)
                year = ExpandYear(value, currentYear);
            else if (group.size() == 4)
                year = value;
            else
                return {};
            break;
        }
    }
    // QDate gives an invalid date for impossible values such as day 31 in February or month 0.
    return QDate(year, month, day);
}

} // namespace

QDate ParseTypedDate(const QString& text, const QLocale& locale, int currentYear) {
    const QString trimmed = text.trimmed();
    const QDate numeric = ParseNumericDate(trimmed, locale, currentYear);
    if (numeric.isValid() || trimmed.isEmpty())
        return numeric;
    // Formats with month names ("1 Jan 1990") are read back only exactly as shown.
    const QString format = DateFieldFormat(locale);
    const QDate named = locale.toDate(trimmed, format);
    if (named.isValid() &&
        locale.toString(named, format).compare(trimmed, Qt::CaseInsensitive) == 0)
        return named;
    return {};
}

} // namespace vindera
