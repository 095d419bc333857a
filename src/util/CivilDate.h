#pragma once

// Day counts and proleptic Gregorian dates by arithmetic alone, for loops over many dates
// where asking a calendar object for each would cost more than the loop. The calendar repeats
// every era of 400 years; counted from 1 March, a leap day is the last day of its year, so
// that a day of the era splits into year, month and day without a table.

#include <cstdint>

namespace vindera {

inline constexpr std::int64_t DaysPerEra = 146097; // 400 Gregorian years
// Days from 1 March of year 0, the first day of an era, to 1 January 1970.
inline constexpr std::int64_t MarchZeroTo1970 = 719468;
// The day of the March-based year on which 1 January falls.
inline constexpr unsigned MarchYearJanuaryFirst = 306;

// Days from 1 March of the first year of an era to 1 March of its year yearOfEra (0 to 399).
constexpr unsigned MarchYearStart(unsigned yearOfEra) {
    return yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100;
}

// The day of a March-based year (0: 1 March, 365: 29 February) of a month and day.
constexpr unsigned DayOfMarchYear(int month, int day) {
    return static_cast<unsigned>((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1);
}

// Whether the March-based year yearOfEra of an era ends with a 29 February: its January and
// February lie in the calendar year after it.
constexpr bool EndsInLeapDay(unsigned yearOfEra) {
    const unsigned year = yearOfEra + 1;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

struct TMarchYear {
    unsigned Year = 0; // of the era, 0 to 399
    unsigned Day = 0;  // of the March-based year, 0 to 365
};

// Splits a day of the era (0 to DaysPerEra - 1) into its March-based year and day.
constexpr TMarchYear SplitDayOfEra(unsigned dayOfEra) {
    const unsigned year = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    return {year, dayOfEra - MarchYearStart(year)};
}

// The calendar year of a March-based year of an era (era 0 begins on 1 March of year 0).
constexpr std::int64_t CalendarYear(std::int64_t era, TMarchYear split) {
    return era * 400 + split.Year + (split.Day >= MarchYearJanuaryFirst ? 1 : 0);
}

// Rounds towards minus infinity, where / rounds towards zero.
constexpr std::int64_t FloorDiv(std::int64_t value, std::int64_t step) {
    const std::int64_t q = value / step;
    return q * step > value ? q - 1 : q;
}

struct TCivilDate {
    std::int64_t Year = 0;
    int Month = 0; // 1 to 12
    int Day = 0;   // 1 to 31
};

// The date of a day count from 1 January 1970 on (negative before it), as QDate gives it.
constexpr TCivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t fromMarchZero = days + MarchZeroTo1970;
    const std::int64_t era = FloorDiv(fromMarchZero, DaysPerEra);
    const TMarchYear split = SplitDayOfEra(static_cast<unsigned>(fromMarchZero - era * DaysPerEra));
    // Months of the March-based year, from 0 for March to 11 for February.
    const unsigned month = (5 * split.Day + 2) / 153;
    TCivilDate date;
    date.Year = CalendarYear(era, split);
    date.Month = static_cast<int>(month < 10 ? month + 3 : month - 9);
    date.Day = static_cast<int>(split.Day - (153 * month + 2) / 5 + 1);
    return date;
}

} // namespace vindera
