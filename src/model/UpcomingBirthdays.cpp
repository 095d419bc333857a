#include "model/UpcomingBirthdays.h"

#include "model/Birthday.h"
#include "model/DateTime.h"
#include "util/CivilDate.h"
#include "util/ParallelParts.h"
#include "util/WideScan.h"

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

// Day count since 30 December 1899 + EraShift: days since 1 March of year 0, moved on by whole
// eras so that every day count within MaxDays gives a positive number (25569 days lie between
// 30 December 1899 and 1 January 1970).
constexpr qint64 EraShift = MarchZeroTo1970 - 25569 + 16 * DaysPerEra;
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
// Records a thread searches at a time when the book is split.
constexpr int PartSize = 2 * BatchSize;

// The day within its 400-year era (0 is a 1 March) of a valid day count. The calendar repeats
// every era, so this alone says on which day and month a day count falls.
inline unsigned DayOfEra(qint64 dayCount) {
    return static_cast<unsigned>(static_cast<std::uint64_t>(dayCount + EraShift) %
                                 static_cast<std::uint64_t>(DaysPerEra));
}

// The bit of the window a value looks at: its day within the range, or TestAlone for a value
// that is no whole day (a time of day may round it up), lies outside the range or is no number.
constexpr TDayMap WindowRange{RangeFirst, RangeDays, TestAlone};

constexpr unsigned February29 = DayOfMarchYear(2, 29);

// The year of a valid day count, split its day of the era.
int YearOf(qint64 dayCount, TMarchYear split) {
    return static_cast<int>(CalendarYear((dayCount + EraShift) / DaysPerEra - 16, split));
}

// The days of the window: a bit per day of the range that says whether its day and month are
// celebrated in the window (the search reads only these bits, which take little room in the
// cache), for each day of the year the window's offset + 1 on which it is, 0 outside, and the
// date and year of each day of the window.
class TDayWindow {
public:
    // The window of the days from today on. It is built once per thread and kept: the same
    // days searched again (the list opened after the reminder, a refresh) cost no rebuild,
    // and fresh memory for every search would cost a page fault per page.
    static const TDayWindow& Of(const QDate& today, int days) {
        thread_local TDayWindow window;
        if (window.FToday != today || window.FDays != days)
            window.Build(today, days);
        return window;
    }

    // A bit per day of the range, from RangeFirst on, and one that is always set at TestAlone.
    const std::uint64_t* Bits() const { return FBits.data(); }
    // The offset + 1 of a day of the March-based year, or 0 outside.
    int OffsetOfDay(unsigned day) const { return FOffsets[day]; }
    const QDate& Date(int offset) const { return FDates[offset]; }
    int Year(int offset) const { return FYears[offset]; }

private:
    TDayWindow() = default;

    void Build(const QDate& today, int days) {
        FYear.fill(0);
        FOffsets.fill(0);
        for (int offset = 0; offset <= days; ++offset) {
            FDates[offset] = today.addDays(offset);
            int month = 0, day = 0;
            FDates[offset].getDate(&FYears[offset], &month, &day);
            Mark(FYears[offset], month, day, offset);
        }
        Spread();
        FToday = today;
        FDays = days;
    }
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
                OrYear(era + MarchYearStart(year), EndsInLeapDay(year) ? 366 : 365);
        // A Birthday of 0 is none, though it is a day (30 December 1899).
        constexpr auto zero = static_cast<std::uint32_t>(-RangeFirst);
        FBits[zero / 64] &= ~(std::uint64_t{1} << (zero % 64));
        FBits[TestAlone / 64] = 1;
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

    QDate FToday; // invalid: nothing built yet
    int FDays = -1;
    std::array<std::uint64_t, TestAlone / 64 + 1> FBits{};
    std::array<std::uint64_t, (February29 + 64) / 64> FYear{}; // a bit per day of the year
    std::array<std::int16_t, February29 + 1> FOffsets{};
    std::array<QDate, MaxBirthdayWindow + 1> FDates;
    std::array<int, MaxBirthdayWindow + 1> FYears{};
};

struct THit {
    const TAddressEntry* Entry;
    int Offset;
    int Age;
};

// What every part of one search reads.
struct TScan {
    const TAddressList& Addresses;
    const TDayWindow& Window;
    qint64 TodayCount;
};

// The hits of a part of the book, in the book's order, and how many fall on each day.
struct TPartHits {
    std::vector<THit> Hits;
    std::array<int, MaxBirthdayWindow + 1> PerDay{};
};

// A day the window marks, with its day of the era.
void Hit(const TScan& scan, const TAddressEntry& entry, qint64 day, unsigned dayOfEra,
         TPartHits& hits) {
    const TMarchYear split = SplitDayOfEra(dayOfEra);
    const int slot = scan.Window.OffsetOfDay(split.Day);
    if (slot == 0)
        return;
    const int offset = slot - 1;
    int age = 0;
    const int birthYear = YearOf(day, split);
    if (birthYear != YearlessBirthdayYear) {
        if (day > scan.TodayCount)
            return; // not born yet: a typing error
        age = scan.Window.Year(offset) - birthYear;
        if (age <= 0)
            return; // the day of birth itself is no birthday
    }
    hits.Hits.push_back({&entry, offset, age});
    ++hits.PerDay[offset];
}

// The hits among the records from first up to end.
void ScanPart(const TScan& scan, int first, int end, TPartHits& hits) {
    hits.Hits.clear();
    hits.PerDay.fill(0);
    // Two passes over each batch of records. The first only reads each one's Birthday, in a
    // loop as short as a plain sum, so that many loads are on their way at once. The second
    // turns the values, which now lie side by side, into bits of the window, several at a
    // time, and keeps the few whose bit is set: those the window marks and those to be tested
    // on their own; 0 (most of a book) is never marked.
    std::array<double, BatchSize> values;
    std::array<int, BatchSize> candidates;
    const TAddressList& addresses = scan.Addresses;
    for (int batch = first; batch < end; batch += BatchSize) {
        const int count = std::min<int>(BatchSize, end - batch);
        for (int i = 0; i < count; ++i)
            values[i] = addresses[batch + i].Birthday;
        const int picked = PickMarkedDays(values.data(), count, WindowRange, scan.Window.Bits(),
                                          candidates.data());
        for (int k = 0; k < picked; ++k) {
            const int i = candidates[k];
            const TAddressEntry& entry = addresses[batch + i];
            if (const std::uint32_t bit = DayBit(values[i], WindowRange); bit != TestAlone) {
                // The range begins an era.
                const unsigned dayOfEra = bit < DaysPerEra ? bit : bit - DaysPerEra;
                Hit(scan, entry, static_cast<std::int32_t>(bit) + RangeFirst, dayOfEra, hits);
            } else if (qint64 day = 0; values[i] != 0 && WholeDay(values[i], day)) {
                // No whole day count: its time of day may round it up to the next day, and 0
                // and unusable values are none.
                Hit(scan, entry, day, DayOfEra(day), hits);
            }
        }
    }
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

    const TScan scan{addresses, TDayWindow::Of(today, days),
                     static_cast<qint64>(QDateToDateTime(today))};
    // Parts of the book are searched side by side when a second core is free; the hits of
    // each part are kept apart and joined in the book's order.
    const int total = addresses.Count();
    const int parts = std::max(1, (total + PartSize - 1) / PartSize);
    // Kept per thread: fresh memory for every search costs a page fault per page.
    thread_local std::vector<TPartHits> partStore;
    std::vector<TPartHits>& partHits = partStore; // the thread's storage looked up once
    if (partHits.size() < static_cast<std::size_t>(parts))
        partHits.resize(static_cast<std::size_t>(parts));
    RunParts(parts, [&](int part) {
        ScanPart(scan, part * PartSize, std::min(total, (part + 1) * PartSize),
                 partHits[static_cast<std::size_t>(part)]);
    });

    // By day, keeping the book's order within a day: where each day's hits begin.
    std::array<int, MaxBirthdayWindow + 1> next{};
    int found = 0;
    for (int offset = 0; offset <= days; ++offset) {
        next[offset] = found;
        for (int part = 0; part < parts; ++part)
            found += partHits[static_cast<std::size_t>(part)].PerDay[offset];
    }
    // The list handed out shares its data with one kept per thread; once the caller has let go
    // of it, the next search writes into the same memory instead of asking for fresh pages.
    thread_local QVector<TBirthdayOccurrence> kept;
    kept.resize(found);
    TBirthdayOccurrence* result = kept.data(); // detaches when the last list is still held
    for (int part = 0; part < parts; ++part) {
        for (const THit& hit : partHits[static_cast<std::size_t>(part)].Hits) {
            TBirthdayOccurrence& out = result[next[hit.Offset]++];
            out.Entry = hit.Entry;
            out.Date = scan.Window.Date(hit.Offset);
            out.DaysUntil = hit.Offset;
            out.Age = hit.Age;
        }
    }
    return kept;
}

} // namespace vindera
