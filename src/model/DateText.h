#pragma once

// Dates as users type them: in the order of their locale's short date format, with
// any punctuation or blanks between the parts.

#include <QDate>
#include <QLocale>
#include <QString>

namespace vindera {

// The locale's short date format with a four-digit year ("dd.MM.yyyy" in Germany):
// a birthday shown with a two-digit year leaves the century open.
QString DateFieldFormat(const QLocale& locale);

// Reads day, month and year in the locale's order: "1.2.1990", "01.02.90", "1-2-90",
// "010290" and "01021990" are all 1 February 1990 in Germany. A year of one or two
// digits is the latest such year not after currentYear (a birthday lies in the past).
// Text in the locale's own format with month names is read as well, but only exactly as
// DateFieldFormat shows it. Gives an invalid date for empty text, other letters, a wrong
// number of parts and impossible dates such as 31.02.
QDate ParseTypedDate(const QString& text, const QLocale& locale, int currentYear);

} // namespace vindera
