/*
 * Tests the iCalendar birthday export. Entries are built with Add and Day and written with
 * WriteBirthdayCalendar or BirthdayCalendar. Two tests read the file back with an external Python
 * script using icalendar and dateutil, and compare each event's expanded yearly dates with
 * Celebrated over the next ten years. Others check the raw text (CRLF, folding at 75 octets,
 * escaping), UIDs tied to the name, a 1001-entry book and the file's 0600 mode.
 */
#include "exchange/BirthdayCalendar.h"
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "model/UpcomingBirthdays.h"
#include "support/QtPrint.h"
#include "support/TestFiles.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace vindera;

namespace {

// Helper script beside the test data; it prints one JSON object per event on its own line.
const QString ReadIcs = QStringLiteral(VINDERA_TEST_DATA "/../exchange/read_ics.py");
// A fixed DTSTAMP keeps the output reproducible; the format test expects it as 20261213T183005Z.
const QDateTime Stamp(QDate(2026, 12, 13), QTime(18, 30, 5), Qt::UTC);

struct TReadEvent {
    QString Uid, Summary;
    QDate Start, End;
    QList<QDate> Dates;
};

// The file as python3-icalendar reads it, each event's rule expanded by python3-dateutil over
// the years first..last.
QList<TReadEvent> ReadWithIcalendar(const QString& file, int first, int last) {
    QProcess python;
    // Debian's own interpreter: the packages are installed for it.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {ReadIcs, file, QString::number(first), QString::number(last)});
    // Waits up to a minute; a non-zero exit reports the script's stderr in the failure.
    EXPECT_TRUE(python.waitForFinished(60000));
    const QByteArray errors = python.readAllStandardError();
    EXPECT_EQ(python.exitCode(), 0) << errors.toStdString();
    QList<TReadEvent> events;
    // Each non-empty line holds uid, summary, dtstart, dtend and the dates the event's rule
    // produced over the given years.
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        TReadEvent event{o[QStringLiteral("uid")].toString(),
                         o[QStringLiteral("summary")].toString(),
                         QDate::fromString(o[QStringLiteral("dtstart")].toString(), Qt::ISODate),
                         QDate::fromString(o[QStringLiteral("dtend")].toString(), Qt::ISODate),
                         {}};
        for (const auto& date : o[QStringLiteral("dates")].toArray())
            event.Dates << QDate::fromString(date.toString(), Qt::ISODate);
        events << event;
    }
    return events;
}

// The days a birthday falls on from first to last: 29 February on 28 February in common years.
QList<QDate> Celebrated(int month, int day, int first, int last) {
    // For example, month 2 and day 29 over 2027..2029 gives 28 Feb 2027, 29 Feb 2028 and 28 Feb
    // 2029.
    QList<QDate> dates;
    for (int year = first; year <= last; ++year) {
        const QDate date(year, month, day);
        dates << (date.isValid() ? date : QDate(year, 2, 28));
    }
    return dates;
}

TAddressEntry& Add(TAddressList& book, const QString& first, const QString& last,
                   TDateTime birthday) {
    TAddressEntry& entry = book.Add();
    entry.FirstName = first;
    entry.LastName = last;
    entry.Birthday = birthday;
    return entry;
}

TDateTime Day(int year, int month, int day) {
    return QDateToDateTime(QDate(year, month, day));
}

TEST(BirthdayCalendar, ACalendarProgramReadsEveryBirthdayForTheNextTenYears) {
    struct Case {
        QString first, last;
        TDateTime birthday;
        QDate start;
        QString summary;
    };
    // Sixty ä take 120 bytes in UTF-8, so the summary line must be folded.
    const QString longName = QString(60, QChar(0x00e4));
    // Yearless birthdays are read back starting in 2000, a leap year, so 29 February stays valid.
    // In the summary the bell becomes a blank and the trailing tab goes while the newline stays,
    // and an empty name leaves plain Geburtstag.
    const Case cases[] = {
        {"Erika", "Mustermann", Day(1980, 12, 13), QDate(1980, 12, 13),
         "Geburtstag: Erika Mustermann"},
        {"Leo", "Schaltjahr", Day(2000, 2, 29), QDate(2000, 2, 29), "Geburtstag: Leo Schaltjahr"},
        {"Lea", "Ohnejahr", YearlessBirthday(2, 29), QDate(2000, 2, 29),
         "Geburtstag: Lea Ohnejahr"},
        {"Max", "Weihnacht", YearlessBirthday(12, 24), QDate(2000, 12, 24),
         "Geburtstag: Max Weihnacht"},
        {"Hans", "Müller, Söhne; \\Co.", Day(1955, 1, 1), QDate(1955, 1, 1),
         "Geburtstag: Hans Müller, Söhne; \\Co."},
        {"Zwei\nZeilen", "Glocke\aTab\t", Day(1999, 12, 31), QDate(1999, 12, 31),
         "Geburtstag: Zwei\nZeilen Glocke Tab"},
        {"", "", Day(1970, 6, 15), QDate(1970, 6, 15), "Geburtstag"},
        {"Ωμέγα", longName, Day(1990, 3, 1), QDate(1990, 3, 1), "Geburtstag: Ωμέγα " + longName},
    };
    TAddressList book;
    for (const Case& c : cases)
        Add(book, c.first, c.last, c.birthday);
    // Entries with a birthday of 0 or NaN are left out, so the count stays at the eight cases.
    Add(book, QStringLiteral("Ohne"), QStringLiteral("Geburtstag"), 0);
    Add(book, QStringLiteral("Kaputt"), QStringLiteral("Zahl"), std::nan(""));
    EXPECT_EQ(CalendarBirthdayCount(book), int(std::size(cases)));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Geburtstage.ics"));
    ASSERT_TRUE(WriteBirthdayCalendar(file, book, Stamp));
    // The years come from today's date, so the expected dates move with the day of the run.
    const int first = QDate::currentDate().year();
    const int last = first + 9;
    const QList<TReadEvent> events = ReadWithIcalendar(file, first, last);
    ASSERT_EQ(events.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.summary.toStdString());
        EXPECT_EQ(events[i].Start, c.start);
        EXPECT_EQ(events[i].End, c.start.addDays(1));
        EXPECT_EQ(events[i].Summary, c.summary);
        // Leap-day birthdays, dated or yearless, must expand to 28 February in common years.
        EXPECT_EQ(events[i].Dates, Celebrated(c.start.month(), c.start.day(), first, last));
    }
}

TEST(BirthdayCalendar, LinesEndInCrlfAreFoldedAndTextIsEscaped) {
    TAddressList book;
    Add(book, QStringLiteral("Hans"), QStringLiteral("Müller, Söhne; \\Co."), Day(1955, 1, 1));
    Add(book, QString(40, QChar(0x00e4)), QStringLiteral("Lang"), Day(1960, 2, 29));
    Add(book, QStringLiteral("Lea"), QStringLiteral("Ohnejahr"), YearlessBirthday(12, 24));
    const QByteArray bytes = BirthdayCalendar(book, Stamp);

    ASSERT_TRUE(bytes.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"));
    ASSERT_TRUE(bytes.endsWith("END:VCALENDAR\r\n"));
    QByteArray unfolded;
    // Unfolds as iCalendar does: a line starting with a blank continues the previous one. Every
    // physical line must end in CRLF and hold at most 75 octets before the CR.
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.endsWith('\r')) << "bare LF";
        EXPECT_LE(line.size() - 1, 75) << line.toStdString();
        const QByteArray content = line.chopped(1);
        if (content.startsWith(' '))
            unfolded += content.mid(1);
        else
            unfolded += (unfolded.isEmpty() ? "" : "\n") + content;
    }
    const QStringList lines = QString::fromUtf8(unfolded).split(QLatin1Char('\n'));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("SUMMARY:Geburtstag: Hans Müller\\, Söhne\\; \\\\Co.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SUMMARY:Geburtstag: ") + QString(40, QChar(0x00e4)) +
                               QStringLiteral(" Lang")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DTSTART;VALUE=DATE:19600229")));
    // 29 February repeats on the last day of February, which is the 28th in common years. The
    // other two entries use the plain yearly rule counted next.
    EXPECT_TRUE(lines.contains(QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DTSTART;VALUE=DATE:20001224")));
    EXPECT_EQ(lines.count(QStringLiteral("RRULE:FREQ=YEARLY")), 2);
    // One DTSTAMP per event, three events.
    EXPECT_EQ(lines.count(QStringLiteral("DTSTAMP:20261213T183005Z")), 3);
}

TEST(BirthdayCalendar, UidsFollowTheNameNotTheOrderTheStampOrTheOtherFields) {
    const auto uids = [](const TAddressList& book, const QDateTime& stamp) {
        QStringList found;
        for (const QByteArray& line : BirthdayCalendar(book, stamp).split('\n'))
            if (line.startsWith("UID:"))
                found << QString::fromUtf8(line.mid(4).trimmed());
        return found;
    };
    TAddressList book;
    Add(book, QStringLiteral("Erika"), QStringLiteral("Mustermann"), Day(1980, 12, 13));
    Add(book, QStringLiteral("Max"), QStringLiteral("Mustermann"), Day(1975, 5, 1));
    Add(book, QStringLiteral("Max"), QStringLiteral("Mustermann"), Day(1990, 7, 7)); // namesake
    const QStringList before = uids(book, Stamp);
    ASSERT_EQ(before.size(), 3);
    // The two namesakes must still get different UIDs.
    EXPECT_EQ(QSet<QString>(before.begin(), before.end()).size(), 3);

    // Another day, Erika moved to the end, her phone number and birthday changed.
    TAddressList later;
    Add(later, QStringLiteral("Max"), QStringLiteral("Mustermann"), Day(1975, 5, 1));
    Add(later, QStringLiteral("Max"), QStringLiteral("Mustermann"), Day(1990, 7, 7));
    Add(later, QStringLiteral("Erika"), QStringLiteral("Mustermann"), Day(1980, 12, 14))
        .TelPrivate = QStringLiteral("0301234");
    const QStringList after = uids(later, Stamp.addDays(30));
    // Each UID moves with its person, even though Erika's position, birthday and phone changed and
    // the stamp is a month later; the two Max keep theirs in their order.
    EXPECT_EQ(after, (QStringList{before[1], before[2], before[0]}));
}

TEST(BirthdayCalendar, ABookOfAThousandBirthdaysIsReadWhole) {
    TAddressList book;
    for (int i = 0; i < 1000; ++i) {
        // Birth dates about a month apart from 1930 on (i = 1 gives 31 January 1930); every
        // hundredth is yearless, and last names repeat every 300 entries.
        const QDate born = QDate(1930, 1, 1).addDays(i * 29 + i % 7);
        Add(book, QStringLiteral("Vorname%1").arg(i), QStringLiteral("Nachname %1; Ü").arg(i % 300),
            i % 100 == 0 ? YearlessBirthday(born.month(), born.day()) : QDateToDateTime(born));
    }
    Add(book, QStringLiteral("Leo"), QStringLiteral("Schaltjahr"), Day(1984, 2, 29));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tausend.ics"));
    ASSERT_TRUE(WriteBirthdayCalendar(file, book, Stamp));
    const int first = QDate::currentDate().year();
    const QList<TReadEvent> events = ReadWithIcalendar(file, first, first + 9);
    // A thousand generated entries plus Leo.
    ASSERT_EQ(events.size(), 1001);
    QSet<QString> uids;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QDate born = BirthDate(book[int(i)].Birthday);
        ASSERT_EQ(events[i].Dates, Celebrated(born.month(), born.day(), first, first + 9)) << i;
        EXPECT_EQ(events[i].Summary, QStringLiteral("Geburtstag: ") + BirthdayName(book[int(i)]));
        uids << events[i].Uid;
    }
    // Every one of the 1001 events has its own UID.
    EXPECT_EQ(uids.size(), 1001);
}

TEST(BirthdayCalendar, WrittenForTheOwnerAloneAndNotWrittenWhereItCannotBe) {
    TAddressList book;
    Add(book, QStringLiteral("Erika"), QStringLiteral("Mustermann"), Day(1980, 12, 13));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("g.ics"));
    ASSERT_TRUE(WriteBirthdayCalendar(file, book, Stamp));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadAll(file), BirthdayCalendar(book, Stamp));
    // A path inside a missing directory is not written and returns false.
    EXPECT_FALSE(WriteBirthdayCalendar(dir.filePath(QStringLiteral("fehlt/g.ics")), book, Stamp));
}

} // namespace
