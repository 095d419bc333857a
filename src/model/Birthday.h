#pragma once

// Birthdays whose year nobody knows (a phone's "--1224"). They are stored as an ordinary
// date in 1604, a leap year far before anyone alive, so 29 February fits and every reader
// of the file still sees a valid date.

#include "model/TypeDef.h"

namespace vindera {

inline constexpr int YearlessBirthdayYear = 1604;

// Day count of month/day without a year; 0 (no birthday) when the day does not exist.
TDateTime YearlessBirthday(int month, int day);
bool IsYearlessBirthday(TDateTime value);

} // namespace vindera
