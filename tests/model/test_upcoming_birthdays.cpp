/*
 * Checks UpcomingBirthdays, which picks from a TAddressList the entries whose birthday falls
 * between a given day and a number of days after it. For each hit it gives the date, the days
 * until it and the age. Each check runs twice through WithEachScan, once with the default scan and
 * once while a TPlainScans object is alive, and both runs must give the same answer. A table
 * covers the window edges, 29 February, yearless birthdays and values that are no date. A second
 * test fixes the order of hits, and a third compares a large random book with a reference loop
 * written over QDate.
 */
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "model/UpcomingBirthdays.h"
#include "support/QtPrint.h"
#include "util/WideScan.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace vindera;

namespace {

// Lets gtest print a QDate in ISO form when an expectation fails.
inline void PrintTo(const QDate& date, std::ostream* os) {
    *os << date.toString(Qt::ISODate).toStdString();
}

TDateTime Day(int year, int month, int day) {
    return QDateToDateTime(QDate(year, month, day));
}

// One address per birthday, named after its index.
TAddressList Book(std::initializer_list<TDateTime> birthdays) {
    TAddressList list;
    int i = 0;
    for (TDateTime birthday : birthdays) {
        TAddressEntry& entry = list.Add();
        entry.LastName = QStringLiteral("P%1").arg(i++);
        entry.Birthday = birthday;
    }
    return list;
}

// Runs a check with the wide scan that the processor may offer and with the portable one.
template <class Check> void WithEachScan(Check check) {
    // The TPlainScans object exists only in the portable round and is destroyed at the end of that
    // iteration, after check has run.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide scan" : "portable scan");
        std::optional<TPlainScans> plain;
        if (!wide)
            plain.emplace();
        check();
    }
}

struct Found {
    QDate Date;
    int DaysUntil;
    int Age;
};

TEST(UpcomingBirthdays, TheWindowTodayAndTheNextSevenDays) {
    struct Case {
        const char* what;
        QDate today;
        TDateTime birthday;
        bool found;
        Found expected;
    };
    // 13 December 2026 is a Sunday; the window runs from it through 20 December with both ends
    // included, so 21 December is out.
    const QDate sunday(2026, 12, 13);
    // Traced: 25 February 2027 plus 3 days is 28 February, where a 29 February birthday falls in a
    // common year, and the age is 2027 - 2000 = 27; in 2028 it stays on the 29th, 4 days on.
    // Entries born today or later find nothing, a birth on 15 December 2025 turns 1, a yearless
    // birthday has age 0, and a fraction of a day is ignored.
    const Case cases[] = {
        {"today", sunday, Day(1980, 12, 13), true, {sunday, 0, 46}},
        {"tomorrow", sunday, Day(1980, 12, 14), true, {QDate(2026, 12, 14), 1, 46}},
        {"in 7 days", sunday, Day(1980, 12, 20), true, {QDate(2026, 12, 20), 7, 46}},
        {"in 8 days", sunday, Day(1980, 12, 21), false, {}},
        {"yesterday", sunday, Day(1980, 12, 12), false, {}},
        {"over new year", QDate(2026, 12, 28), Day(1990, 1, 2), true, {QDate(2027, 1, 2), 5, 37}},
        {"29 Feb, common year",
         QDate(2027, 2, 25),
         Day(2000, 2, 29),
         true,
         {QDate(2027, 2, 28), 3, 27}},
        {"29 Feb, leap year",
         QDate(2028, 2, 25),
         Day(2000, 2, 29),
         true,
         {QDate(2028, 2, 29), 4, 28}},
        {"28 Feb, leap year",
         QDate(2028, 2, 25),
         Day(2000, 2, 28),
         true,
         {QDate(2028, 2, 28), 3, 28}},
        {"1 Mar, common year",
         QDate(2027, 2, 25),
         Day(2000, 3, 1),
         true,
         {QDate(2027, 3, 1), 4, 27}},
        {"no birthday", sunday, 0, false, {}},
        {"born later this week", sunday, Day(2026, 12, 15), false, {}},
        {"born next year", sunday, Day(2027, 12, 14), false, {}},
        {"born today", sunday, Day(2026, 12, 13), false, {}},
        {"first birthday", sunday, Day(2025, 12, 15), true, {QDate(2026, 12, 15), 2, 1}},
        {"without a year", sunday, YearlessBirthday(12, 15), true, {QDate(2026, 12, 15), 2, 0}},
        {"29 Feb without a year",
         QDate(2027, 2, 25),
         YearlessBirthday(2, 29),
         true,
         {QDate(2027, 2, 28), 3, 0}},
        {"with a time of day",
         sunday,
         Day(1980, 12, 14) + 0.75,
         true,
         {QDate(2026, 12, 14), 1, 46}},
        {"not a number", sunday, std::numeric_limits<double>::quiet_NaN(), false, {}},
        {"beyond any date", sunday, 1e300, false, {}},
        {"minus infinity", sunday, -std::numeric_limits<double>::infinity(), false, {}},
        {"plus infinity", sunday, std::numeric_limits<double>::infinity(), false, {}},
        {"minus zero", sunday, -0.0, false, {}},
        // A birthday in the window once 2^32 days are cut off: none, since it is no date.
        {"2^32 days on", sunday, Day(1980, 12, 14) + 4294967296.0, false, {}},
        {"2^32 days back", sunday, Day(1980, 12, 14) - 4294967296.0, false, {}},
        {"before 1600", sunday, Day(1590, 12, 14), true, {QDate(2026, 12, 14), 1, 436}},
    };
    // Five copies of each value: values are looked at in groups, and one is left over.
    WithEachScan([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const TAddressList book =
                Book({c.birthday, c.birthday, c.birthday, c.birthday, c.birthday});
            const QVector<TBirthdayOccurrence> found = UpcomingBirthdays(book, c.today, 7);
            // Either all five copies are found or none, and Entry must point at the copy with the
            // same index, so hits keep the book's order.
            ASSERT_EQ(found.size(), c.found ? 5 : 0);
            for (qsizetype i = 0; i < found.size(); ++i) {
                EXPECT_EQ(found[i].Entry, &book[int(i)]);
                EXPECT_EQ(found[i].Date, c.expected.Date);
                EXPECT_EQ(found[i].DaysUntil, c.expected.DaysUntil);
                EXPECT_EQ(found[i].Age, c.expected.Age);
            }
        }
    });
}

TEST(UpcomingBirthdays, ByDateThenInTheBooksOrder) {
    const QDate today(2026, 12, 13);
    // With today on 13 December, P1 and P5 fall on the 13th, P4 on the 14th, and P0 and P2 on the
    // 15th, while P3 has no birthday; ties keep the book's order, which gives P1 P5 P4 P0 P2.
    const TAddressList book = Book({Day(1970, 12, 15), Day(1980, 12, 13), Day(1990, 12, 15), 0,
                                    Day(1960, 12, 14), Day(2000, 12, 13)});
    QStringList order;
    for (const TBirthdayOccurrence& o : UpcomingBirthdays(book, today, 30))
        order << o.Entry->LastName;
    EXPECT_EQ(order, (QStringList{"P1", "P5", "P4", "P0", "P2"}));
    // An invalid today gives no hits, and so does an empty book.
    EXPECT_TRUE(UpcomingBirthdays(book, QDate(), 30).isEmpty());
    EXPECT_TRUE(UpcomingBirthdays(TAddressList(), today, 30).isEmpty());
}

// The search works from day counts without QDate; this compares it with the plain reading of
// the rules over QDate for many birth dates, days and window lengths. The book is large
// enough to be searched in several parts.
TEST(UpcomingBirthdays, AgreesWithARuleByRuleReadingOverQDate) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> dayCount(-120000, 60000); // 1571 .. 2064, 0 among them
    TAddressList book;
    // Every 50th entry gets a yearless birthday and every 97th a 29 February in a leap year from
    // 1904 to 2000. Every entry with i % 10 == 3 is cleared to 0 before a time of day is added, so
    // some of those end up just past 0.
    for (int i = 0; i < 10000; ++i) {
        TAddressEntry& entry = book.Add();
        entry.Birthday = dayCount(random);
        if (i % 50 == 0)
            entry.Birthday = YearlessBirthday(1 + i % 12, 1 + i % 28);
        if (i % 97 == 0)
            entry.Birthday = Day(1904 + 4 * (i % 25), 2, 29);
        if (i % 10 == 3)
            entry.Birthday = 0;
        // A time of day, on either side of 30 December 1899, and one a hair before midnight.
        if (i % 13 == 5)
            entry.Birthday += 0.25 * (1 + i % 3);
        if (i % 17 == 2)
            entry.Birthday += 0.99999999999;
    }
    struct Birth {
        QDate Date;
        bool Yearless;
    };
    std::vector<Birth> births;
    // births is read with QDate up front, index by index, so the reference below never works on
    // day counts; a zero birthday maps to an invalid QDate.
    for (const TAddressEntry& entry : book)
        births.push_back({entry.Birthday == 0 ? QDate() : DateTimeToQDate(entry.Birthday),
                          IsYearlessBirthday(entry.Birthday)});
    // The days include a common and a leap February, a window over New Year, 2100 (which is not a
    // leap year) and a day in 1999.
    const QDate todays[] = {QDate(2026, 12, 13), QDate(2027, 2, 20), QDate(2028, 2, 20),
                            QDate(2024, 12, 31), QDate(2100, 2, 27), QDate(1999, 3, 1)};
    for (const QDate& today : todays) {
        // A window of 0 days looks at today only.
        for (int days : {0, 7, 30, 364}) {
            SCOPED_TRACE(today.toString(Qt::ISODate).toStdString() + " +" + std::to_string(days));
            QVector<TBirthdayOccurrence> expected;
            // Offsets run in the outer loop and entries in the inner one, so expected is sorted by
            // date and then by book index, as UpcomingBirthdays must be.
            for (int offset = 0; offset <= days; ++offset) {
                const QDate date = today.addDays(offset);
                for (int i = 0; i < book.Count(); ++i) {
                    const TAddressEntry& entry = book[i];
                    if (entry.Birthday == 0)
                        continue;
                    const QDate birth = births[static_cast<std::size_t>(i)].Date;
                    const bool yearless = births[static_cast<std::size_t>(i)].Yearless;
                    // Only 29 February can make kept invalid, and it then moves to 28 February of
                    // that year; dated births on or after today never count.
                    QDate kept(date.year(), birth.month(), birth.day());
                    if (!kept.isValid())
                        kept = QDate(date.year(), 2, 28);
                    if (kept != date || (!yearless && birth >= today))
                        continue;
                    expected.append(
                        {&entry, date, offset, yearless ? 0 : date.year() - birth.year()});
                }
            }
            WithEachScan([&] {
                const QVector<TBirthdayOccurrence> found = UpcomingBirthdays(book, today, days);
                ASSERT_EQ(found.size(), expected.size());
                for (qsizetype i = 0; i < found.size(); ++i) {
                    EXPECT_EQ(found[i].Entry, expected[i].Entry) << i;
                    EXPECT_EQ(found[i].Date, expected[i].Date) << i;
                    EXPECT_EQ(found[i].DaysUntil, expected[i].DaysUntil) << i;
                    EXPECT_EQ(found[i].Age, expected[i].Age) << i;
                }
            });
        }
    }
}

TEST(UpcomingBirthdays, BirthDateOfNoneIsInvalidAndANameHasNoStrayBlank) {
    EXPECT_FALSE(BirthDate(0).isValid());
    EXPECT_FALSE(BirthDate(std::nan("")).isValid());
    EXPECT_EQ(BirthDate(Day(1980, 12, 24)), QDate(1980, 12, 24));
    TAddressEntry entry;
    entry.FirstName = QStringLiteral("Erika");
    entry.LastName = QStringLiteral("Mustermann");
    // BirthdayName joins the first and last name with one blank and drops the blank when the first
    // name is empty.
    EXPECT_EQ(BirthdayName(entry), QStringLiteral("Erika Mustermann"));
    entry.FirstName.clear();
    EXPECT_EQ(BirthdayName(entry), QStringLiteral("Mustermann"));
}

} // namespace
