#pragma once

// Conversions between the book's day counts and Qt's dates, and the one clock the
// program asks for "now".

#include "model/TypeDef.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace vindera {

// Local date and time of a day count; invalid for values no QDateTime can carry.
QDateTime DateTimeToQDateTime(TDateTime value);
// The same in the given zone: with QTimeZone::systemTimeZone() held by the caller, many
// conversions do not each ask the C library's time zone database.
QDateTime DateTimeToQDateTime(TDateTime value, const QTimeZone& zone);
// The wall clock of the value in ms since 1970-01-01 00:00, read as if it were UTC; false
// for values no QDateTime can carry. For writers that convert many values themselves.
bool DateTimeToWallClockMs(TDateTime value, qint64& ms);
// The date part only; invalid as above.
QDate DateTimeToQDate(TDateTime value);

TDateTime QDateTimeToDateTime(const QDateTime& value);
// An invalid date gives 0, the book's "no date".
TDateTime QDateToDateTime(const QDate& value);

// "Now" for every part of the program. Tests replace it to stand still.
class TClock {
public:
    static QDateTime Now();
    static TDateTime NowAsDateTime() { return QDateTimeToDateTime(Now()); }
    // An empty function restores the real clock.
    static void Set(std::function<QDateTime()> now);
};

// Milliseconds on a clock that only runs forward and keeps counting while the machine
// sleeps: idle periods measured on it are not stretched by a clock set back or by a change
// to or from summer time. Tests replace it to stand still or to jump.
class TIdleClock {
public:
    static qint64 NowMs();
    // An empty function restores the real clock.
    static void Set(std::function<qint64()> now);
};

} // namespace vindera
