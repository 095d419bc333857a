#include "model/UpcomingBirthdays.h"

#include "model/Birthday.h"
#include "model/DateTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vindera {

namespace {

// Beyond this no QDate is made of a day count (DateTimeToQDate says invalid).
constexpr double MaxDays = 3.0e6;
constexpr double MsPerDay = 86400000.0;

// The day of a day count as DateTimeToQDate rounds it, without making a QDate: the search
// runs over every address of the book.
bool WholeDay(double value, qint64& day) {
    if (!std::isfinite(value) || std::fabs(value) > MaxDays)
        return false;
    const double whole = std::trunc(value);
    day = static_cast<qint64>(whole);
    if (whole != value && std::llround(std::fabs(value - whole) * MsPerDay) >= MsPerDay)
        day += whole < 0 ? -1 : 1;
    return true;
}

struct TCivilDate {
    int Year, Month, Day;
};

// Year, month and day of a day count since 30 December 1899 in the proleptic Gregorian
// calendar, by whole-number arithmetic over 400-year eras.
TCivilDate CivilFromDays(qint64 dayCount) {
    const qint64 z = dayCount + 693899; // days since 1 March of year 0
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // March is 0
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

constexpr int SlotOf(int month, int day) {
    return month * 32 + day;
}

} // namespace

QDate BirthDate(TDateTime birthday) {
    if (birthday == 0)
        return {};
    return DateTimeToQDate(birthday);
}

QString BirthdayName(const TAddressEntry& entry) {
    return (entry.FirstName + QLatin1Char(' ') + entry.LastName).trimmed();
}

QVector<TBirthdayOccurrence> UpcomingBirthdays(const TAddressList& addresses, const QDate& today,
                                               int days) {
    if (!today.isValid())
        return {};
    days = std::clamp(days, 0, MaxBirthdayWindow);

    // Day and month of every day in the window, pointing at its offset + 1 (0: outside).
    std::array<std::int16_t, SlotOf(12, 31) + 1> window{};
    std::array<QDate, MaxBirthdayWindow + 1> dates;
    std::array<int, MaxBirthdayWindow + 1> years{};
    for (int offset = 0; offset <= days; ++offset) {
        const QDate date = today.addDays(offset);
        dates[offset] = date;
        years[offset] = date.year();
        window[SlotOf(date.month(), date.day())] = static_cast<std::int16_t>(offset + 1);
        if (date.month() == 2 && date.day() == 28 && !QDate::isLeapYear(date.year()))
            window[SlotOf(2, 29)] = static_cast<std::int16_t>(offset + 1);
    }

    const qint64 todayCount = static_cast<qint64>(QDateToDateTime(today));
    struct THit {
        const TAddressEntry* Entry;
        int Offset;
        int Age;
    };
    std::vector<THit> hits;
    std::array<int, MaxBirthdayWindow + 2> perDay{};
    for (const TAddressEntry& entry : addresses) {
        if (entry.Birthday == 0)
            continue;
        qint64 day = 0;
        if (!WholeDay(entry.Birthday, day))
            continue;
        const TCivilDate birth = CivilFromDays(day);
        const int slot = window[SlotOf(birth.Month, birth.Day)];
        if (slot == 0)
            continue;
        const int offset = slot - 1;
        int age = 0;
        if (birth.Year != YearlessBirthdayYear) {
            if (day > todayCount)
                continue; // not born yet: a typing error
            age = years[offset] - birth.Year;
            if (age <= 0)
                continue; // the day of birth itself is no birthday
        }
        hits.push_back({&entry, offset, age});
        ++perDay[offset + 1];
    }

    // By day, keeping the book's order within a day.
    for (int offset = 1; offset <= days + 1; ++offset)
        perDay[offset] += perDay[offset - 1];
    QVector<TBirthdayOccurrence> result(static_cast<qsizetype>(hits.size()));
    for (const THit& hit : hits) {
        TBirthdayOccurrence& out = result[perDay[hit.Offset]++];
        out.Entry = hit.Entry;
        out.Date = dates[hit.Offset];
        out.DaysUntil = hit.Offset;
        out.Age = hit.Age;
    }
    return result;
}

} // namespace vindera
