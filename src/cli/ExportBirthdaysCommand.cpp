// vdx export-birthdays: the birthdays as an iCalendar file, as "Geburtstage als Kalender
// exportieren..." does.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "exchange/BirthdayCalendar.h"
#include "model/DateTime.h"

#include <QFile>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::PasswordFile};

int Run(const TArguments& args) {
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    const TAddressList& addresses = *opened.Book.AddressList;
    // Counted first, so a book without birthdays fails without creating or writing any output.
    const int count = CalendarBirthdayCount(addresses);
    if (count == 0)
        return Fail(QStringLiteral("Im Adressbuch ist kein Geburtstag eingetragen."));
    bool written;
    // "-" sends the calendar to standard output; every byte must be written and the flush must
    // succeed.
    if (args.Second == QLatin1String("-")) {
        const QByteArray bytes = BirthdayCalendar(addresses, TClock::Now());
        QFile out;
        written = out.open(stdout, QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
                  out.flush();
    } else {
        written = WriteBirthdayCalendar(args.Second, addresses, TClock::Now());
    }
    if (!written)
        return Fail(QStringLiteral("Fehler beim Speichern der Datei %1!").arg(args.Second));
    // The summary goes to standard error, so a calendar on standard output stays clean; one
    // birthday gets the singular text.
    Print(stderr, count == 1 ? QStringLiteral("1 Geburtstag exportiert.\n")
                             : QStringLiteral("%1 Geburtstage exportiert.\n").arg(count));
    return kOk;
}

} // namespace

const TCommand kExportBirthdaysCommand{
    "export-birthdays",
    "  vdx export-birthdays ADRESSDATEI.Vdx KALENDER.ics [--password-file DATEI]\n"
    "             (iCalendar; KALENDER.ics - ist die Standardausgabe)\n",
    TSecondFile::Output,
    kOptions,
    Run,
};

} // namespace vindera::cli
