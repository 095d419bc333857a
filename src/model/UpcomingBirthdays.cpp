#include "model/UpcomingBirthdays.h"

#include "model/Birthday.h"
#include "model/DateTime.h"

#include <algorithm>
#include <array>
#include <bit>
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

constexpr qint64 DaysPerEra = 146097; // 400 Gregorian years
// Day count since 30 December 1899 + EraShift: days since 1 March of year 0, moved on by whole
// eras so that every day count within MaxDays gives a positive number.
constexpr qint64 EraShift = 693899 + 16 * DaysPerEra;
// The day of the era of a Birthday of 0, 30 December 1899.
constexpr unsigned ZeroDay = static_cast<unsigned>(EraShift % DaysPerEra);
// Records read ahead at a time: their values stay in the fastest cache.
constexpr std::size_t BatchSize = 2048;

// The day within its 400-year era (0 is a 1 March) of a valid day count. The calendar repeats
// every era, so this alone says on which day and month a day count falls.
inline unsigned DayOfEra(qint64 dayCount) {
    return static_cast<unsigned>(static_cast<std::uint64_t>(dayCount + EraShift) %
                                 static_cast<std::uint64_t>(DaysPerEra));
}

// The day within the era of a date, by whole-number arithmetic.
unsigned DayOfEra(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return static_cast<unsigned>(yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear);
}

// The year of a valid day count.
int YearOf(qint64 dayCount) {
    const qint64 z = dayCount + EraShift;
    const qint64 era = z / DaysPerEra;
    const qint64 dayOfEra = z - era * DaysPerEra;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const bool januaryOrFebruary = dayOfYear >= 306;
    return static_cast<int>(yearOfEra + (era - 16) * 400 + (januaryOrFebruary ? 1 : 0));
}

// For every day of the era the window's offset + 1 on which it is celebrated, 0 outside the
// window, and a bit per day that says whether it is inside: the search reads only the bits,
// which take little room in the cache. Kept per thread and emptied after each search:
// marking the window is the search's only cost that does not grow with the book.
class TEraWindow {
public:
    TEraWindow() : F(PerThread()) { F.Marked.clear(); }
    ~TEraWindow() {
        for (unsigned day : F.Marked) {
            F.Offsets[day] = 0;
            F.Bits[day / 64] = 0;
        }
    }
    TEraWindow(const TEraWindow&) = delete;
    TEraWindow& operator=(const TEraWindow&) = delete;

    // Every birth date celebrated on date, whatever its year.
    void Mark(const QDate& date, int offset) {
        const int month = date.month();
        const int day = date.day();
        const bool commonFebruary28 = month == 2 && day == 28 && !QDate::isLeapYear(date.year());
        for (int year = 2000; year < 2400; ++year) {
            if (day <= 28 || QDate::isValid(year, month, day))
                Set(DayOfEra(year, month, day), offset);
            // Born on 29 February: 28 February in years without it.
            if (commonFebruary28 && QDate::isLeapYear(year))
                Set(DayOfEra(year, 2, 29), offset);
        }
    }
    const std::uint64_t* Bits() const { return F.Bits.data(); }
    // The offset + 1, or 0 outside.
    int Offset(unsigned dayOfEra) const { return F.Offsets[dayOfEra]; }

private:
    struct TState {
        std::vector<std::int16_t> Offsets = std::vector<std::int16_t>(DaysPerEra, 0);
        std::vector<std::uint64_t> Bits = std::vector<std::uint64_t>(DaysPerEra / 64 + 1, 0);
        std::vector<unsigned> Marked;
    };
    // Fresh memory for every search would cost a page fault per page.
    static TState& PerThread() {
        thread_local TState state;
        return state;
    }
    void Set(unsigned day, int offset) {
        if (F.Offsets[day] != 0)
            return;
        F.Offsets[day] = static_cast<std::int16_t>(offset + 1);
        F.Marked.push_back(day);
        // A Birthday of 0 is none; it falls on this day of the era, as do only the 30 Decembers
        // of 1499 and 2299 besides 1899, which the book cannot hold: never a birthday.
        if (day != ZeroDay)
            F.Bits[day / 64] |= std::uint64_t{1} << (day % 64);
    }

    TState& F;
};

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

    TEraWindow window;
    std::array<QDate, MaxBirthdayWindow + 1> dates;
    std::array<int, MaxBirthdayWindow + 1> years{};
    for (int offset = 0; offset <= days; ++offset) {
        dates[offset] = today.addDays(offset);
        years[offset] = dates[offset].year();
        window.Mark(dates[offset], offset);
    }

    const qint64 todayCount = static_cast<qint64>(QDateToDateTime(today));
    struct THit {
        const TAddressEntry* Entry;
        int Offset;
        int Age;
    };
    // Kept per thread: fresh memory for every search costs a page fault per page.
    thread_local std::vector<THit> hits;
    hits.clear();
    std::array<int, MaxBirthdayWindow + 2> perDay{};

    // A value the window may hold: the exact day, 0 and unusable values being none.
    const auto test = [&](const TAddressEntry& entry, double value) {
        qint64 day = 0;
        if (value == 0 || !WholeDay(value, day))
            return;
        const int slot = window.Offset(DayOfEra(day));
        if (slot == 0)
            return;
        const int offset = slot - 1;
        int age = 0;
        const int birthYear = YearOf(day);
        if (birthYear != YearlessBirthdayYear) {
            if (day > todayCount)
                return; // not born yet: a typing error
            age = years[offset] - birthYear;
            if (age <= 0)
                return; // the day of birth itself is no birthday
        }
        hits.push_back({&entry, offset, age});
        ++perDay[offset + 1];
    };

    // Two passes over each batch of records. The records lie all over the memory: the first
    // only reads each one's Birthday, in a loop as short as a plain sum, so that many loads
    // are on their way at once. The second tests the values, which now lie side by side in a
    // small buffer, and has no branch the processor cannot foresee before the window says a
    // day matters: values that are no day are masked, not branched on, and 0 (most of a
    // book) is never in the window.
    const std::uint64_t* inWindow = window.Bits();
    std::array<double, BatchSize> values;
    auto next = addresses.begin();
    const auto end = addresses.end();
    while (next != end) {
        const auto first = next;
        std::size_t count = 0;
        for (; next != end && count < BatchSize; ++next)
            values[count++] = next->Birthday;
        auto record = first;
        for (std::size_t i = 0; i < count; ++i, ++record) {
            const double value = values[i];
            const std::uint64_t inRange = -static_cast<std::uint64_t>(std::fabs(value) <= MaxDays);
            const double usable =
                std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) & inRange);
            const qint64 truncated = static_cast<qint64>(usable);
            const unsigned index = DayOfEra(truncated);
            // Outside the window, unless a time of day rounds up to the next day.
            const bool marked = (inWindow[index / 64] >> (index % 64)) & 1;
            if (marked | (static_cast<double>(truncated) != value))
                test(*record, value);
        }
    }

    // By day, keeping the book's order within a day.
    for (int offset = 1; offset <= days + 1; ++offset)
        perDay[offset] += perDay[offset - 1];
    // The list handed out shares its data with one kept per thread; once the caller has let go
    // of it, the next search writes into the same memory instead of asking for fresh pages.
    thread_local QVector<TBirthdayOccurrence> kept;
    kept.resize(static_cast<qsizetype>(hits.size()));
    TBirthdayOccurrence* result = kept.data(); // detaches when the last list is still held
    for (const THit& hit : hits) {
        TBirthdayOccurrence& out = result[perDay[hit.Offset]++];
        out.Entry = hit.Entry;
        out.Date = dates[hit.Offset];
        out.DaysUntil = hit.Offset;
        out.Age = hit.Age;
    }
    return kept;
}

} // namespace vindera
