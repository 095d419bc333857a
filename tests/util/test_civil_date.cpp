#include "util/CivilDate.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Every day from 1 January of year 1 to 31 December 9999, against the calendar Qt keeps.
TEST(CivilDate, EveryDayOfTheYearsOneTo9999AsQDateGivesIt) {
    const QDate epoch(1970, 1, 1);
    const qint64 first = epoch.daysTo(QDate(1, 1, 1)), last = epoch.daysTo(QDate(9999, 12, 31));
    int wrong = 0;
    for (qint64 days = first; days <= last && wrong < 5; ++days) {
        const QDate expected = epoch.addDays(days);
        const TCivilDate date = CivilFromDays(days);
        if (date.Year != expected.year() || date.Month != expected.month() ||
            date.Day != expected.day()) {
            ADD_FAILURE() << days << " days: " << date.Year << '-' << date.Month << '-' << date.Day
                          << ", QDate " << expected.toString(Qt::ISODate).toStdString();
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The pieces the birthday search builds its year from: each day of an era splits into a
// March-based year and day that add up again, fit the year's length and give back the month
// and day of the date.
TEST(CivilDate, AnEraSplitsIntoMarchYearsThatAddUp) {
    int leapYears = 0;
    for (unsigned year = 0; year < 400; ++year)
        leapYears += EndsInLeapDay(year);
    EXPECT_EQ(leapYears, 97);
    EXPECT_EQ(MarchYearStart(399) + (EndsInLeapDay(399) ? 366 : 365), DaysPerEra);
    EXPECT_EQ(DayOfMarchYear(3, 1), 0u);
    EXPECT_EQ(DayOfMarchYear(1, 1), MarchYearJanuaryFirst);
    EXPECT_EQ(DayOfMarchYear(2, 29), 365u);

    // Era 5 begins on 1 March 2000.
    const qint64 eraStart = QDate(1970, 1, 1).daysTo(QDate(2000, 3, 1));
    ASSERT_EQ(eraStart + MarchZeroTo1970, 5 * DaysPerEra);
    for (unsigned dayOfEra = 0; dayOfEra < DaysPerEra; ++dayOfEra) {
        const TMarchYear split = SplitDayOfEra(dayOfEra);
        const TCivilDate date = CivilFromDays(eraStart + dayOfEra);
        ASSERT_LT(split.Year, 400u) << dayOfEra;
        ASSERT_EQ(MarchYearStart(split.Year) + split.Day, dayOfEra);
        ASSERT_LT(split.Day, EndsInLeapDay(split.Year) ? 366u : 365u) << dayOfEra;
        ASSERT_EQ(DayOfMarchYear(date.Month, date.Day), split.Day) << dayOfEra;
        ASSERT_EQ(CalendarYear(5, split), date.Year) << dayOfEra;
    }
}

TEST(CivilDate, FloorDivRoundsDownOnBothSidesOfZero) {
    const struct {
        std::int64_t Value, Step, Floor;
    } cases[] = {{7, 2, 3},
                 {6, 2, 3},
                 {0, 5, 0},
                 {-1, 5, -1},
                 {-5, 5, -1},
                 {-6, 5, -2},
                 {-86400001, 86400000, -2},
                 {-86400000, 86400000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FloorDiv(c.Value, c.Step), c.Floor) << c.Value << " / " << c.Step;
    // Before 1970 and far before year 1: the eras count on below zero.
    EXPECT_EQ(CivilFromDays(-1).Year, 1969);
    EXPECT_EQ(CivilFromDays(-1).Month, 12);
    EXPECT_EQ(CivilFromDays(-1).Day, 31);
    const TCivilDate early = CivilFromDays(-MarchZeroTo1970 - DaysPerEra);
    EXPECT_EQ(early.Year, -400);
    EXPECT_EQ(early.Month, 3);
    EXPECT_EQ(early.Day, 1);
}

} // namespace
