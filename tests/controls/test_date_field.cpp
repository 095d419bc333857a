/*
 * Checks a locale-aware date entry in two layers: the free functions ParseTypedDate, which reads
 * typed text in a locale's short-date order against a reference year, and DateFieldFormat, which
 * gives the display pattern; then the TDateField widget built on them. The parameterised cases
 * pass text, locale and reference year 2024 to the parser and compare the result with an expected
 * QDate, where an invalid QDate means the text is refused. A round-trip test formats dates with
 * DateFieldFormat and reads them back, which ties the two functions together. The widget fixture
 * fixes the German locale in SetUp. Tests that send keys or open the popup call Show first, so
 * that the window is active.
 */
#include "controls/DateField.h"
#include "model/DateText.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Three locales with different short-date orders: day-month-year, month-day-year and
// year-month-day. The cases below rely on each order.
const QLocale German(QLocale::German, QLocale::Germany);
const QLocale American(QLocale::English, QLocale::UnitedStates);
const QLocale Swedish(QLocale::Swedish, QLocale::Sweden);

// ---- Reading typed dates -------------------------------------------------------------

struct TypedCase {
    const char* text;
    QLocale locale;
    QDate expected; // invalid: refused
};

// Lets gtest name a failing case by its text and locale name instead of dumping the struct's
// bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" in " << c.locale.name().toStdString();
}

class ParseTypedDateTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(ParseTypedDateTest, ReadsTheLocalesOrder) {
    const TypedCase& c = GetParam();
    // Every case uses 2024 as the reference year, so the two-digit cases are fixed: 24 gives 2024,
    // while 25 falls back a century to 1925.
    EXPECT_EQ(ParseTypedDate(QString::fromUtf8(c.text), c.locale, 2024), c.expected);
}

const QDate Feb1st1990(1990, 2, 1);

// The cases expect digits alone, such as six or eight digits, to be split by the locale's order. A
// trailing separator is accepted, but a fourth part or trailing letters are refused. Four digits
// are taken as the year even with a leading zero, so 0999 stays year 999, while year 0000 is
// refused. 29 February is refused in 1900 because that year is no leap year. Under QLocale::c(),
// whose short format uses month names, a month name is read only with a four-digit year.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTypedDateTest,
    ::testing::Values(
        // German short format: day, month, year.
        TypedCase{"01.02.1990", German, Feb1st1990}, TypedCase{"1.2.1990", German, Feb1st1990},
        TypedCase{"01.02.90", German, Feb1st1990}, TypedCase{"1.2.90", German, Feb1st1990},
        TypedCase{" 1. 2. 1990 ", German, Feb1st1990}, TypedCase{"1-2-1990", German, Feb1st1990},
        TypedCase{"1/2/1990", German, Feb1st1990}, TypedCase{"1.2.1990.", German, Feb1st1990},
        TypedCase{"010290", German, Feb1st1990}, TypedCase{"01021990", German, Feb1st1990},
        // Two-digit years: the latest year not after 2024.
        TypedCase{"1.2.24", German, QDate(2024, 2, 1)},
        TypedCase{"1.2.25", German, QDate(1925, 2, 1)},
        TypedCase{"1.2.00", German, QDate(2000, 2, 1)},
        TypedCase{"1.2.5", German, QDate(2005, 2, 1)},
        TypedCase{"29.02.2000", German, QDate(2000, 2, 29)},
        TypedCase{"31.12.0999", German, QDate(999, 12, 31)},
        // Refused.
        TypedCase{"", German, QDate()}, TypedCase{"   ", German, QDate()},
        TypedCase{"31.02.1990", German, QDate()}, TypedCase{"29.02.1900", German, QDate()},
        TypedCase{"0.2.1990", German, QDate()}, TypedCase{"1.13.1990", German, QDate()},
        TypedCase{"1.2.", German, QDate()}, TypedCase{"1.2.199", German, QDate()},
        TypedCase{"1.2.19900", German, QDate()}, TypedCase{"123.2.1990", German, QDate()},
        TypedCase{"1.2.3.4", German, QDate()}, TypedCase{"1. Feb 1990", German, QDate()},
        TypedCase{"01.02.1990x", German, QDate()}, TypedCase{"0102199", German, QDate()},
        TypedCase{"1.2.0000", German, QDate()},
        // Other orders: month first, year first.
        TypedCase{"2/1/1990", American, Feb1st1990}, TypedCase{"2/1/90", American, Feb1st1990},
        TypedCase{"020190", American, Feb1st1990}, TypedCase{"13/1/1990", American, QDate()},
        TypedCase{"1990-02-01", Swedish, Feb1st1990}, TypedCase{"90-2-1", Swedish, Feb1st1990},
        TypedCase{"19900201", Swedish, Feb1st1990}, TypedCase{"01-02-1990", Swedish, QDate()},
        // A short format with month names: exactly as shown, or in numbers.
        TypedCase{"1 Feb 1990", QLocale::c(), Feb1st1990},
        TypedCase{"1.2.1990", QLocale::c(), Feb1st1990},
        TypedCase{"1 Feb 90", QLocale::c(), QDate()},
        TypedCase{"1 Fex 1990", QLocale::c(), QDate()}));

// Each locale decides whether day and month are zero-padded: the American pattern keeps
// single-letter M and d, while the German one uses dd and MM. Only the year is required to have
// four digits.
TEST(DateFieldFormat, ShowsTheLocalesShortFormatWithFourDigitYears) {
    EXPECT_EQ(DateFieldFormat(German), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(DateFieldFormat(American), QStringLiteral("M/d/yyyy"));
    EXPECT_EQ(DateFieldFormat(Swedish), QStringLiteral("yyyy-MM-dd"));
}

// For each locale and date, text formatted with DateFieldFormat must parse back to the same date
// with reference year 2024. Four-digit years let 1900 and 1066 survive, even though a two-digit 00
// would read as 2000.
TEST(DateFieldFormat, WhatIsShownReadsBackAsTheSameDate) {
    const QList<QLocale> locales = {German,
                                    American,
                                    Swedish,
                                    QLocale(QLocale::English, QLocale::UnitedKingdom),
                                    QLocale(QLocale::French, QLocale::France),
                                    QLocale(QLocale::Japanese, QLocale::Japan),
                                    QLocale::c()};
    const QList<QDate> dates = {QDate(1900, 1, 1),  QDate(1925, 12, 31), QDate(1999, 2, 28),
                                QDate(2000, 2, 29), QDate(2024, 7, 4),   QDate(1066, 10, 14)};
    for (const QLocale& locale : locales) {
        for (const QDate& date : dates) {
            // Formatting goes through the locale itself, so month names under QLocale::c() come
            // out in that locale's spelling.
            const QString shown = locale.toString(date, DateFieldFormat(locale));
            EXPECT_EQ(ParseTypedDate(shown, locale, 2024), date)
                << locale.name().toStdString() << ": " << shown.toStdString();
        }
    }
}

// ---- The widget ----------------------------------------------------------------------

class DateFieldTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so TestApp runs before the field is built; a Qt
    // widget needs the QApplication to exist first.
    QApplication& app = TestApp();
    TDateField field;

    // A fixed locale makes expected texts like 01.02.1990 independent of the machine's own locale.
    void SetUp() override { field.setLocale(German); }

    // Typed keys only reach a widget in an active window, so tests that type or open the popup
    // call this first. An ASSERT failure here returns only from this helper, but it still fails
    // the test.
    void Show() {
        field.show();
        field.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
        field.setFocus();
    }

    // The tests treat a line-edit Base colour that differs from the field's own as the invalid
    // mark, so the check works without knowing which colour is used.
    bool LooksInvalid() const {
        return field.lineEdit()->palette().color(QPalette::Base) !=
               field.palette().color(QPalette::Base);
    }
};

TEST_F(DateFieldTest, StartsEmpty) {
    EXPECT_TRUE(field.isEmpty());
    EXPECT_FALSE(field.date().isValid());
    // An empty field counts as acceptable input: having no date is not an error.
    EXPECT_TRUE(field.hasAcceptableInput());
    EXPECT_TRUE(field.lineEdit()->text().isEmpty());
}

TEST_F(DateFieldTest, SetDateShowsFourDigitYearsAndInvalidEmpties) {
    field.setDate(QDate(1990, 2, 1));
    // setDate writes the full four-digit pattern, not a shorter form the user might type.
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("01.02.1990"));
    EXPECT_EQ(field.date(), QDate(1990, 2, 1));
    EXPECT_FALSE(field.isEmpty());

    field.setDate(QDate());
    EXPECT_TRUE(field.isEmpty());
    EXPECT_FALSE(field.date().isValid());

    field.setDate(QDate(2001, 12, 24));
    field.clear();
    EXPECT_TRUE(field.isEmpty());
    EXPECT_FALSE(field.date().isValid());
}

// The spy counts dateChanged, which is expected to fire only when the parsed date changes. Moving
// from one unreadable text to another, or clearing text that already held no date, emits nothing.
TEST_F(DateFieldTest, DateChangedFollowsTheValueNotTheText) {
    QSignalSpy spy(&field, &TDateField::dateChanged);
    field.setDate(QDate(1990, 2, 1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDate(), QDate(1990, 2, 1));

    // Another spelling of the same day is no change.
    field.lineEdit()->setText(QStringLiteral("1.2.90"));
    EXPECT_EQ(spy.count(), 1);

    field.lineEdit()->setText(QStringLiteral("1.2.9")); // 2009
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDate(), QDate(2009, 2, 1));

    field.lineEdit()->setText(QStringLiteral("1.2.")); // no date any more
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy.at(2).at(0).toDate().isValid());

    field.lineEdit()->setText(QStringLiteral("1.")); // still none
    EXPECT_EQ(spy.count(), 3);

    field.clear(); // empty: still no date, no signal
    EXPECT_EQ(spy.count(), 3);
}

// Text that names no real day leaves the field non-empty but dateless and not acceptable. It
// carries the colour mark and a tooltip, and both go once the text reads as a date again.
TEST_F(DateFieldTest, UnreadableTextIsMarkedUntilCorrected) {
    Show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("31.02.1990"));
    EXPECT_FALSE(field.date().isValid());
    EXPECT_FALSE(field.isEmpty());
    EXPECT_FALSE(field.hasAcceptableInput());
    EXPECT_TRUE(LooksInvalid());
    EXPECT_FALSE(field.lineEdit()->toolTip().isEmpty());

    // selectAll makes the following key clicks replace the whole text instead of appending to it.
    field.lineEdit()->selectAll();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("28.02.1990"));
    EXPECT_EQ(field.date(), QDate(1990, 2, 28));
    EXPECT_TRUE(field.hasAcceptableInput());
    EXPECT_FALSE(LooksInvalid());
    EXPECT_TRUE(field.lineEdit()->toolTip().isEmpty());

    // Emptied again: no date, but nothing wrong either.
    field.lineEdit()->setText(QStringLiteral("x"));
    // A single x is unreadable too, so the mark returns before the clear shows that empty text
    // lifts it.
    EXPECT_TRUE(LooksInvalid());
    field.lineEdit()->clear();
    EXPECT_TRUE(field.hasAcceptableInput());
    EXPECT_FALSE(LooksInvalid());
}

// Return rewrites readable text into the full pattern, so 1.2.90 becomes 01.02.1990. Unreadable
// text is kept as typed so the user can correct it.
TEST_F(DateFieldTest, FinishedInputIsShownInFullButUnreadableTextStays) {
    Show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("1.2.90"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("01.02.1990"));

    field.lineEdit()->setText(QStringLiteral("1.2.19x"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("1.2.19x"));
}

TEST_F(DateFieldTest, CalendarOpensOnTheDateAndPicksWithTheKeyboard) {
    Show();
    field.setDate(QDate(1990, 2, 1));
    // Alt+Down from the line edit opens the calendar, and the calendar opens on the field's date
    // and month.
    QTest::keyClick(field.lineEdit(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(field.isPopupVisible());
    ASSERT_NE(field.calendar(), nullptr);
    EXPECT_EQ(field.calendar()->selectedDate(), QDate(1990, 2, 1));
    EXPECT_EQ(field.calendar()->monthShown(), 2);
    EXPECT_EQ(field.calendar()->yearShown(), 1990);

    // Focus is expected to move into the calendar, so the keys go to its day grid: Right moves to
    // 2 February, and Return picks that day, closes the popup and writes it back in full.
    QWidget* grid = QApplication::focusWidget();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(field.calendar()->isAncestorOf(grid));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(field.isPopupVisible());
    EXPECT_EQ(field.date(), QDate(1990, 2, 2));
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("02.02.1990"));
}

TEST_F(DateFieldTest, EscapeClosesTheCalendarAndKeepsTheDate) {
    Show();
    field.setDate(QDate(1990, 2, 1));
    // The popup button opens the same calendar by mouse.
    QTest::mouseClick(field.popupButton(), Qt::LeftButton);
    ASSERT_TRUE(field.isPopupVisible());
    QWidget* grid = QApplication::focusWidget();
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, Qt::Key_Right);
    // Escape discards the day reached with Right, so the date stays 1 February.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(field.isPopupVisible());
    EXPECT_EQ(field.date(), QDate(1990, 2, 1));
}

TEST_F(DateFieldTest, EmptyFieldOpensTheCalendarOnToday) {
    Show();
    field.showPopup();
    ASSERT_NE(field.calendar(), nullptr);
    // With no date the calendar starts on today. Closing it without picking a day leaves the field
    // empty.
    EXPECT_EQ(field.calendar()->selectedDate(), QDate::currentDate());
    field.hidePopup();
    EXPECT_TRUE(field.isEmpty());
}

// Without Show the field is not visible, and showPopup is expected to open nothing then.
TEST_F(DateFieldTest, AHiddenFieldOpensNoCalendar) {
    field.showPopup();
    EXPECT_FALSE(field.isPopupVisible());
}

TEST_F(DateFieldTest, TakesTheFocusForItsTextAndNotForItsButton) {
    // Focus given to the field goes to its line edit, and the popup button takes none, so Tab
    // never stops on the button.
    EXPECT_EQ(field.focusProxy(), field.lineEdit());
    EXPECT_EQ(field.popupButton()->focusPolicy(), Qt::NoFocus);
}

TEST_F(DateFieldTest, FollowsALocaleChange) {
    field.setDate(QDate(1990, 2, 1));
    // A locale change re-renders the held date in the new pattern and keeps the value.
    field.setLocale(American);
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("2/1/1990"));
    EXPECT_EQ(field.date(), QDate(1990, 2, 1));
}

} // namespace
