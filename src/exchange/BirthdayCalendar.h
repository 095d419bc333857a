#pragma once

// The book's birthdays as an iCalendar file that any calendar program can take in: one
// yearly all-day event per address with a birthday.
//
// The event starts on the birth date. Someone born on 29 February is kept on the last day
// of February, so common years show 28 February. A birthday stored without a year starts in
// 2000, a leap year that every calendar program handles, so 29 February stays correct.
// The UID comes from the name, so that a new export of the same address updates its event
// instead of adding a second one.

#include "model/TypeDef.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vindera {

// The year a birthday without a year starts in.
inline constexpr int YearlessCalendarStartYear = 2000;

// How many events the calendar of these addresses holds.
int CalendarBirthdayCount(const TAddressList& addresses);

// The whole file, CRLF line ends, lines folded at 75 octets; stamp is the DTSTAMP of every
// event (written in UTC).
QByteArray BirthdayCalendar(const TAddressList& addresses, const QDateTime& stamp);

// Writes the file for its owner alone; an existing file stays as it was when writing fails.
bool WriteBirthdayCalendar(const QString& fileName, const TAddressList& addresses,
                           const QDateTime& stamp);

} // namespace vindera
