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
// The days the window marks one by one: 1 March 1600, the first of an era, and the two eras
// after it, which hold the birth dates of every living person. A day outside is tested on
// its own.
constexpr std::int32_t RangeFirst = static_cast<std::int32_t>(20 * DaysPerEra - EraShift);
static_assert((RangeFirst + EraShift) % DaysPerEra == 0, "the range begins an era");
constexpr std::uint32_t RangeDays = 2 * DaysPerEra;
// Where a value looks that is no whole day of the range: a bit that is always set, so that
// the value is tested on its own.
constexpr std::uint32_t TestAlone = (RangeDays / 64 + 1) * 64;
// Records read ahead at a time: their values stay in the fastest cache.
constexpr int BatchSize = 2048;

// The day within its 400-year era (0 is a 1 March) of a valid day count. The calendar repeats
// every era, so this alone says on which day and month a day count falls.
inline unsigned DayOfEra(qint64 dayCount) {
    return static_cast<unsigned>(static_cast<std::uint64_t>(dayCount + EraShift) %
                                 static_cast<std::uint64_t>(DaysPerEra));
}

// The bit of the window each value looks at, without a branch, so that the compiler does
// several at a time: its day within the range, or TestAlone for a value that is no whole
// day (a time of day may round it up) or lies outside the range. A value beyond MaxDays
// (NaN, infinite, too large) is clamped, which makes its whole day differ from it.
[[gnu::noinline]] void ToWindowBits(const double* __restrict values, int count,
                                    std::uint32_t* __restrict bits) {
    for (int i = 0; i < count; ++i) {
        const double value = values[i];
        const double above = value > -MaxDays ? value : -MaxDays; // NaN goes to -MaxDays
        const double clamped = above < MaxDays ? above : MaxDays;
        const auto day = static_cast<std::int32_t>(clamped);
        const auto offset = static_cast<std::uint32_t>(day - RangeFirst);
        const auto usual = static_cast<std::uint32_t>(offset < RangeDays) &
                           static_cast<std::uint32_t>(static_cast<double>(day) == value);
        bits[i] = TestAlone ^ ((offset ^ TestAlone) & (0u - usual));
    }
}

// Days from 1 March of the first year of an era to 1 March of its year yearOfEra.
constexpr unsigned YearStart(unsigned yearOfEra) {
    return yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100;
}

// The day of a March-based year (0: 1 March, 365: 29 February) of a month and day.
constexpr unsigned DayOfMarchYear(int month, int day) {
    return static_cast<unsigned>((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1);
}
constexpr unsigned February29 = DayOfMarchYear(2, 29);

// Whether the March-based year yearOfEra of an era ends with a 29 February: its January
// and February lie in the calendar year after it.
constexpr bool EndsInLeapDay(unsigned yearOfEra) {
    const unsigned year = yearOfEra + 1;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

struct TMarchYear {
    unsigned Year = 0; // of the era, 0 to 399
    unsigned Day = 0;  // of the March-based year
};

// Splits a day of the era into its March-based year and day.
constexpr TMarchYear SplitDayOfEra(unsigned dayOfEra) {
    const unsigned year = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    return {year, dayOfEra - YearStart(year)};
}

// The year of a valid day count, split its day of the era.
int YearOf(qint64 dayCount, TMarchYear split) {
    const qint64 era = (dayCount + EraShift) / DaysPerEra;
    const bool januaryOrFebruary = split.Day >= 306;
    return static_cast<int>(split.Year + (era - 16) * 400 + (januaryOrFebruary ? 1 : 0));
}

// The days of the window: a bit per day of the range that says whether its day and month are
// celebrated in the window (the search reads only these bits, which take little room in the
// cache), and for each day of the year the window's offset + 1 on which it is, 0 outside.
// The bits are kept per thread: fresh memory for every search would cost a page fault per
// page.
class TDayWindow {
public:
    TDayWindow() : FBits(PerThread()) {}
    TDayWindow(const TDayWindow&) = delete;
    TDayWindow& operator=(const TDayWindow&) = delete;

    // Every birth date celebrated on this day, whatever its year.
    void Mark(int year, int month, int day, int offset) {
        Set(DayOfMarchYear(month, day), offset);
        // Born on 29 February: 28 February in years without it.
        if (month == 2 && day == 28 && !QDate::isLeapYear(year))
            Set(February29, offset);
    }
    // Lays the marked days of a year over every year of the range; after the last Mark.
    void Spread() {
        FBits.fill(0);
        for (const unsigned era : {0u, static_cast<unsigned>(DaysPerEra)})
            for (unsigned year = 0; year < 400; ++year)
                OrYear(era + YearStart(year), EndsInLeapDay(year) ? 366 : 365);
        // A Birthday of 0 is none, though it is a day (30 December 1899).
        constexpr auto zero = static_cast<std::uint32_t>(-RangeFirst);
        FBits[zero / 64] &= ~(std::uint64_t{1} << (zero % 64));
        FBits[TestAlone / 64] = 1;
    }
    // A bit per day of the range, from RangeFirst on, and one that is always set at TestAlone.
    const std::uint64_t* Bits() const { return FBits.data(); }
    // The offset + 1 of a day of the March-based year, or 0 outside.
    int OffsetOfDay(unsigned day) const { return FOffsets[day]; }

private:
    using TBits = std::array<std::uint64_t, TestAlone / 64 + 1>;
    static TBits& PerThread() {
        thread_local TBits bits;
        return bits;
    }
    void Set(unsigned day, int offset) {
        if (FOffsets[day] != 0)
            return;
        FOffsets[day] = static_cast<std::int16_t>(offset + 1);
        FYear[day / 64] |= std::uint64_t{1} << (day % 64);
    }
    // The first length days of the year's bits, ORed in from bit at on.
    void OrYear(unsigned at, unsigned length) {
        const unsigned shift = at % 64;
        std::uint64_t* out = FBits.data() + at / 64;
        for (unsigned w = 0; w * 64 < length; ++w) {
            const unsigned left = length - w * 64;
            const std::uint64_t word =
                left >= 64 ? FYear[w] : FYear[w] & ((std::uint64_t{1} << left) - 1);
            out[w] |= word << shift;
            if (shift != 0)
                out[w + 1] |= word >> (64 - shift);
        }
    }

    TBits& FBits;
    std::array<std::uint64_t, (February29 + 64) / 64> FYear{}; // a bit per day of the year
    std::array<std::int16_t, February29 + 1> FOffsets{};
};

// The indexes of the values whose bit is set, without a branch; returns how many.
[[gnu::noinline]] int PickCandidates(const std::uint32_t* __restrict bits, int count,
                                     const std::uint64_t* __restrict marked,
                                     int* __restrict picked) {
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t bit = bits[i];
        picked[found] = i;
        found += static_cast<int>((marked[bit / 64] >> (bit % 64)) & 1);
    }
    return found;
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

    TDayWindow window;
    std::array<QDate, MaxBirthdayWindow + 1> dates;
    std::array<int, MaxBirthdayWindow + 1> years{};
    for (int offset = 0; offset <= days; ++offset) {
        dates[offset] = today.addDays(offset);
        int month = 0, day = 0;
        dates[offset].getDate(&years[offset], &month, &day);
        window.Mark(years[offset], month, day, offset);
    }
    window.Spread();

    const qint64 todayCount = static_cast<qint64>(QDateToDateTime(today));
    struct THit {
        const TAddressEntry* Entry;
        int Offset;
        int Age;
    };
    // Kept per thread: fresh memory for every search costs a page fault per page.
    thread_local std::vector<THit> hitStore;
    std::vector<THit>& hits = hitStore; // the thread's storage looked up once
    hits.clear();
    std::array<int, MaxBirthdayWindow + 2> perDay{};

    // A day the window marks, with its day of the era.
    const auto hit = [&](const TAddressEntry& entry, qint64 day, unsigned dayOfEra) {
        const TMarchYear split = SplitDayOfEra(dayOfEra);
        const int slot = window.OffsetOfDay(split.Day);
        if (slot == 0)
            return;
        const int offset = slot - 1;
        int age = 0;
        const int birthYear = YearOf(day, split);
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
    // A value that is no whole day count: its time of day may round it up to the next day,
    // and 0 and unusable values are none.
    const auto test = [&](const TAddressEntry& entry, double value) {
        qint64 day = 0;
        if (value != 0 && WholeDay(value, day))
            hit(entry, day, DayOfEra(day));
    };

    // Three passes over each batch of records. The first only reads each one's Birthday, in a
    // loop as short as a plain sum, so that many loads are on their way at once. The second
    // turns the values, which now lie side by side, into bits of the window, several at a
    // time. The third keeps, without a branch, the few whose bit is set: those the window
    // marks and those to be tested on their own; 0 (most of a book) is never marked.
    std::array<double, BatchSize> values;
    std::array<std::uint32_t, BatchSize> bits;
    std::array<int, BatchSize> candidates;
    const int total = addresses.Count();
    for (int first = 0; first < total; first += BatchSize) {
        const int count = std::min<int>(BatchSize, total - first);
        for (int i = 0; i < count; ++i)
            values[i] = addresses[first + i].Birthday;
        ToWindowBits(values.data(), count, bits.data());
        const int picked = PickCandidates(bits.data(), count, window.Bits(), candidates.data());
        for (int k = 0; k < picked; ++k) {
            const int i = candidates[k];
            if (const std::uint32_t bit = bits[i]; bit != TestAlone) {
                // The range begins an era.
                const unsigned dayOfEra = bit < DaysPerEra ? bit : bit - DaysPerEra;
                hit(addresses[first + i], static_cast<std::int32_t>(bit) + RangeFirst, dayOfEra);
            } else {
                test(addresses[first + i], values[i]);
            }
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
