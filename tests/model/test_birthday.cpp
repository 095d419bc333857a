/*
 * Checks birthdays without a year: they are stored as dates in YearlessBirthdayYear, recognised by
 * IsYearlessBirthday and shown as day and month only. Full dates use the locale's short format,
 * and 0 means no birthday.
 */
#include "model/Birthday.h"
#include "model/Columns.h"
#include "model/DateTime.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vindera;

TEST(Birthday, YearlessDatesKeepDayAndMonthAndShowNoYear) {
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        int month, day;
        const char* shown;
    } cases[] = {{12, 24, "24.12."}, {2, 29, "29.02."}, {1, 1, "01.01."}};
    for (const Case& c : cases) {
        const TDateTime value = YearlessBirthday(c.month, c.day);
        ASSERT_NE(value, 0.0) << c.shown;
        EXPECT_TRUE(IsYearlessBirthday(value)) << c.shown;
        EXPECT_EQ(DateTimeToQDate(value), QDate(YearlessBirthdayYear, c.month, c.day));
        EXPECT_EQ(FormatBirthday(value, german), QString::fromLatin1(c.shown));
    }
    // Impossible dates give 0.0, the no-birthday value.
    EXPECT_EQ(YearlessBirthday(2, 30), 0.0);
    EXPECT_EQ(YearlessBirthday(13, 1), 0.0);
}

TEST(Birthday, OrdinaryDatesAndNoBirthdayAreNotYearless) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const TDateTime known = QDateToDateTime(QDate(1980, 12, 24));
    EXPECT_FALSE(IsYearlessBirthday(known));
    EXPECT_EQ(FormatBirthday(known, german),
              german.toString(QDate(1980, 12, 24), QLocale::ShortFormat));
    EXPECT_FALSE(IsYearlessBirthday(0));
    EXPECT_TRUE(FormatBirthday(0, german).isEmpty());
}
