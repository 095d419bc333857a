// vdx export: the whole book as text or as an HTML page, as "Exportieren..." does.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "exchange/Export.h"
#include "model/DateTime.h"
#include "shell/AppIdentity.h"

#include <QFile>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::Format, TOption::NoHeadings, TOption::PasswordFile};

int Run(const TArguments& args) {
    TExportSettings settings;
    const QString format = args.Value(TOption::Format);
    // --format is required: when absent it is a null string, matching neither name, and gives a
    // usage error before the book is opened.
    if (format == QLatin1String("text"))
        settings.Format = TExportFormat::Text;
    else if (format == QLatin1String("html"))
        settings.Format = TExportFormat::Html;
    else
        return Usage(QStringLiteral("--format muss text oder html sein."));
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    const TProjectOptions& book = opened.Book;
    // Category headings are on unless --no-headings was given.
    settings.CategoryHeadings = !args.Has(TOption::NoHeadings);
    settings.UserName = book.UserName;
    settings.Now = TClock::Now();
    settings.Homepage = ProgramHomepage();
    bool written;
    // "-" writes the export to standard output, and the flush must succeed for success.
    if (args.Second == QLatin1String("-")) {
        QFile out;
        written = out.open(stdout, QIODevice::WriteOnly) && WriteExport(out, book, settings) &&
                  out.flush();
    } else {
        written = ExportToFile(args.Second, book, settings);
    }
    if (!written)
        return Fail(QStringLiteral("Fehler beim Speichern der Datei %1!").arg(args.Second));
    // On standard error, so an export on standard output is not mixed with it.
    Print(stderr, QStringLiteral("Export erfolgreich abgeschlossen!\n"));
    return kOk;
}

} // namespace

const TCommand kExportCommand{
    "export",
    "  vdx export ADRESSDATEI.Vdx --format text|html AUSGABE [--no-headings]\n"
    "             [--password-file DATEI]   (AUSGABE - ist die Standardausgabe)\n",
    TSecondFile::Output,
    kOptions,
    Run,
};

} // namespace vindera::cli
