// REV and BDAY of exported cards in a zone with daylight saving time: the writer converts
// local times to UTC without asking the zone for every card, and must still give what a
// QDateTime in the system zone gives, on the days the clocks change too.

#include "exchange/VCardWriter.h"
#include "model/Birthday.h"
#include "model/DateTime.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vindera;

namespace {

// Before anything asks for the system zone.
const bool kBerlin = [] {
    setenv("TZ", "Europe/Berlin", 1);
    return true;
}();

TDateTime Local(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateToDateTime(QDate(y, mo, d)) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// What every card's REV and BDAY is when each is converted on its own.
QByteArray ExpectedLines(const TAddressEntry& a) {
    QByteArray lines;
    const QDate birthday = DateTimeToQDate(a.Birthday);
    if (a.Birthday != 0 && birthday.isValid() && birthday.year() >= 1 && birthday.year() <= 9999)
        lines +=
            "BDAY:" +
            birthday.toString(IsYearlessBirthday(a.Birthday) ? "--MMdd" : "yyyyMMdd").toLatin1() +
            "\r\n";
    const QDateTime local = DateTimeToQDateTime(a.LastChanged, QTimeZone::systemTimeZone());
    if (a.LastChanged != 0 && local.isValid()) {
        const QDateTime utc = local.toUTC();
        if (utc.date().year() >= 1 && utc.date().year() <= 9999)
            lines += "REV:" + utc.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1() + "\r\n";
    }
    return lines;
}

} // namespace

TEST(VCardRevision, LocalTimesAroundClockChangesGiveTheExactUtc) {
    ASSERT_TRUE(kBerlin);
    ASSERT_EQ(QTimeZone::systemTimeZone().id(), "Europe/Berlin");
    // Ordinary days first, so the day of a change follows a day already known.
    const TDateTime changed[] = {
        Local(2024, 3, 30, 12, 0),
        Local(2024, 3, 31, 0, 0),
        Local(2024, 3, 31, 1, 59, 59),
        Local(2024, 3, 31, 2, 0),
        Local(2024, 3, 31, 2, 30),
        Local(2024, 3, 31, 3, 0),
        Local(2024, 3, 31, 23, 59, 59),
        Local(2024, 10, 26, 23, 0),
        Local(2024, 10, 27, 1, 59),
        Local(2024, 10, 27, 2, 0),
        Local(2024, 10, 27, 2, 30),
        Local(2024, 10, 27, 3, 0),
        Local(2024, 10, 27, 3, 0, 1),
        Local(1980, 4, 6, 2, 15),
        Local(1979, 7, 1, 12, 0),
        Local(1899, 12, 30, 0, 0, 1),
        Local(1, 1, 1, 0, 30),
        Local(9999, 12, 31, 23, 30),
        -1.25,
        Local(2024, 7, 1, 12, 0, 0) + 0.4 / 86400.0,
    };
    const TDateTime birthdays[] = {0, YearlessBirthday(2, 29), Local(1980, 12, 24, 0, 0),
                                   Local(5, 6, 7, 0, 0), -700000.0};
    TProjectOptions book;
    SetNewBookDefaults(book);
    int n = 0;
    for (TDateTime value : changed) {
        TAddressEntry& a = book.AddressList->Add();
        a.LastName = QString::number(n);
        a.LastChanged = value;
        a.Birthday = birthdays[n++ % std::size(birthdays)];
    }
    QByteArray expected, written;
    for (const TAddressEntry& a : *book.AddressList)
        expected += ExpectedLines(a);
    const QByteArray cards = WriteVCards(book, VCardExportAll(book), {});
    for (const QByteArray& card : cards.split('\n'))
        if (card.startsWith("BDAY:") || card.startsWith("REV:"))
            written += card.trimmed() + "\r\n";
    EXPECT_EQ(written, expected);
    EXPECT_GE(written.count("REV:"), 15) << "most cards have a REV: the comparison is not empty";
}
