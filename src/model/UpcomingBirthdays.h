#pragma once

// Whose birthday falls on the coming days, and the age each one turns. Someone born on
// 29 February celebrates on 28 February in years without it. A Birthday of 0 is none; a
// birth date after today is a typing error and is left out, as is the day of birth itself.

#include "model/TypeDef.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace vindera {

struct TBirthdayOccurrence {
    const TAddressEntry* Entry = nullptr;
    QDate Date;        // the day it is celebrated
    int DaysUntil = 0; // 0: today
    int Age = 0;       // the age turned; 0 when the year of birth is not known
};

// The birth date of a stored Birthday; invalid for 0 and for values that are no date.
QDate BirthDate(TDateTime birthday);

// "first last", trimmed: how reminders, the list and the calendar name a person.
QString BirthdayName(const TAddressEntry& entry);

// The longest window searched: within it no day of the year comes round twice.
inline constexpr int MaxBirthdayWindow = 364;

// The birthdays from today up to today + days (both included; days is clamped to
// 0..MaxBirthdayWindow), by date and within a day in the book's order.
QVector<TBirthdayOccurrence> UpcomingBirthdays(const TAddressList& addresses, const QDate& today,
                                               int days);

} // namespace vindera
