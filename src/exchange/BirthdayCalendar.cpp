/*
 * Builds an iCalendar file of birthdays: one yearly all-day VEVENT for each address with a usable
 * birthday. StartDate decides which addresses count, and both CalendarBirthdayCount and
 * BirthdayCalendar use it, so the count always equals the number of events. UidOf shares a hash
 * map across one export loop to number addresses with equal names. WriteBirthdayCalendar builds
 * the whole byte array first and only then hands it to WritePrivateFile.
 */
#include "exchange/BirthdayCalendar.h"

#include "exchange/ContentLine.h"
#include "exchange/PrivateFile.h"
#include "model/Birthday.h"
#include "model/UpcomingBirthdays.h"
#include "shell/Options.h"

#include <QCryptographicHash>
#include <QHash>
#include <QIODevice>

namespace vindera {

namespace {

// The day the yearly event starts on; invalid when the address has no usable birthday.
QDate StartDate(const TAddressEntry& entry) {
    const QDate birth = BirthDate(entry.Birthday);
    if (!birth.isValid())
        return {};
    // A stored 29 February without a year becomes 2000-02-29, a valid date because 2000 is a leap
    // year.
    if (IsYearlessBirthday(entry.Birthday))
        return QDate(YearlessCalendarStartYear, birth.month(), birth.day());
    // DATE values have four-digit years.
    if (birth.year() < 1 || birth.year() > 9999)
        return {};
    return birth;
}

// Zero-padded to YYYYMMDD: 5 March of year 987 gives "09870305".
QString DateValue(const QDate& date) {
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Text values hold no control characters but line breaks, which the escaping keeps.
QString TextValue(const QString& text) {
    // Tab and other control characters become a space. CR and LF are kept so that
    // EscapeContentText turns them into "\n".
    QString clean = text;
    for (QChar& c : clean)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return EscapeContentText(clean);
}

// Derived from the name alone: editing the phone number or correcting the birthday keeps the
// event's identity. Equal names are told apart by their order in the book.
QString UidOf(const TAddressEntry& entry, QHash<QByteArray, int>& seen) {
    // Separator 0x1f keeps "Ab"+"c" and "A"+"bc" apart. Trimming keeps stray spaces from changing
    // the UID.
    const QByteArray key =
        (entry.LastName.trimmed() + QChar(0x1f) + entry.FirstName.trimmed()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    // The first address with a given name gets no suffix, the second gets "-2", the third "-3", in
    // book order.
    const int count = ++seen[hash];
    QString uid = QStringLiteral("geburtstag-") + QString::fromLatin1(hash);
    if (count > 1)
        uid += QLatin1Char('-') + QString::number(count);
    return uid + QStringLiteral("@vindera");
}

} // namespace

// Uses the same StartDate test as BirthdayCalendar, so this is exactly the number of VEVENTs.
int CalendarBirthdayCount(const TAddressList& addresses) {
    int count = 0;
    for (const TAddressEntry& entry : addresses)
        if (StartDate(entry).isValid())
            ++count;
    return count;
}

QByteArray BirthdayCalendar(const TAddressList& addresses, const QDateTime& stamp) {
    QByteArray out;
    const auto line = [&out](const QString& text) { AppendContentLine(out, text); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Vindera//Vindera %1//DE").arg(QLatin1String(ProgramVersion)));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    line(QStringLiteral("X-WR-CALNAME:Geburtstage"));
    // One stamp for all events, converted to UTC: 14:30 at UTC+2 is written as "T123000Z".
    const QString stampValue = stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Local to one call, so the duplicate numbering restarts with every export.
    QHash<QByteArray, int> seen;
    for (const TAddressEntry& entry : addresses) {
        const QDate start = StartDate(entry);
        if (!start.isValid())
            continue;
        const QString name = BirthdayName(entry);
        line(QStringLiteral("BEGIN:VEVENT"));
        line(QStringLiteral("UID:") + UidOf(entry, seen));
        line(QStringLiteral("DTSTAMP:") + stampValue);
        line(QStringLiteral("DTSTART;VALUE=DATE:") + DateValue(start));
        // DTEND is the day after the start, making an all-day event of one day; addDays also rolls
        // over month and year ends, so 31 December ends on 1 January.
        line(QStringLiteral("DTEND;VALUE=DATE:") + DateValue(start.addDays(1)));
        // The last day of February: 29 February in leap years, 28 February in the others.
        line(start.month() == 2 && start.day() == 29
                 ? QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1")
                 : QStringLiteral("RRULE:FREQ=YEARLY"));
        // An address without a name gets the bare title "Geburtstag".
        line(QStringLiteral("SUMMARY:") + TextValue(name.isEmpty()
                                                        ? QStringLiteral("Geburtstag")
                                                        : QStringLiteral("Geburtstag: ") + name));
        // TRANSPARENT: the event does not mark the day as busy.
        line(QStringLiteral("TRANSP:TRANSPARENT"));
        line(QStringLiteral("END:VEVENT"));
    }
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

bool WriteBirthdayCalendar(const QString& fileName, const TAddressList& addresses,
                           const QDateTime& stamp) {
    // The lambda reports success only when every byte was written.
    const QByteArray bytes = BirthdayCalendar(addresses, stamp);
    return WritePrivateFile(
        fileName, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

} // namespace vindera
