// vdx import-csv: every line of a CSV file an address of "Importierte Daten", as the import
// wizard does.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "exchange/CsvImport.h"
#include "exchange/TextLines.h"
#include "model/AddressFields.h"
#include "model/Columns.h"
#include "model/ImageIndex.h"

#include <QLocale>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::Map,          TOption::Separator, TOption::Header,
                                TOption::RemoveQuotes, TOption::Backup,    TOption::AcceptDamaged,
                                TOption::PasswordFile};

// The import field of a JSON name; false for none.
bool FieldOfJsonName(const QString& name, TLDO& field) {
    // These three names are matched first, since the notes say CategoryId and LastChanged set
    // nothing.
    if (name == QLatin1String("CategoryId")) {
        field = ldoCategory;
        return true;
    }
    if (name == QLatin1String("LastChanged")) {
        field = ldoLastChanged;
        return true;
    }
    if (name == QLatin1String("Birthday")) {
        field = ldoBirthday;
        return true;
    }
    // Otherwise an import field matches when its text member is that of the address text field
    // carrying this JSON name, which costs LDOCount times the number of text fields.
    for (int i = 0; i < LDOCount; ++i) {
        const auto member = LDOTextField(static_cast<TLDO>(i));
        if (!member)
            continue;
        for (const TAddressTextField& text : AddressTextFields())
            if (text.Member == member && name == QLatin1String(text.Name)) {
                field = static_cast<TLDO>(i);
                return true;
            }
    }
    return false;
}

bool ParseMaps(const QStringList& maps, TCsvImportOptions& options, QString& problem) {
    if (maps.isEmpty()) {
        problem = QStringLiteral("Mindestens ein --map FELD=SPALTE ist nötig.");
        return false;
    }
    for (const QString& map : maps) {
        const qsizetype eq = map.indexOf(QLatin1Char('='));
        TLDO field;
        bool isNumber = false;
        // Example "LastName=2": the name before "=" picks the field and 2 its column; "LastName="
        // or "LastName=x" fail toInt.
        const int column = eq < 0 ? -1 : map.mid(eq + 1).toInt(&isNumber);
        // The field is checked before the column, so "Foo=x" reports the unknown field.
        if (eq < 0 || !FieldOfJsonName(map.left(eq), field)) {
            problem = QStringLiteral("Unbekanntes Feld in --map %1").arg(map);
            return false;
        }
        if (!isNumber || column < 0) {
            problem = QStringLiteral("Ungültige Spalte in --map %1").arg(map);
            return false;
        }
        // Relies on Columns holding a negative value for every unmapped field; a second --map for
        // the same field is refused.
        if (options.Columns[field] >= 0) {
            problem = QStringLiteral("Das Feld %1 ist mehrfach zugeordnet.").arg(map.left(eq));
            return false;
        }
        options.Columns[field] = column;
    }
    return true;
}

int Run(const TArguments& args) {
    TCsvImportOptions options;
    // ";" when --separator is absent; "--separator ''" is given, so it reaches the empty check
    // below.
    options.Separator =
        args.Has(TOption::Separator) ? args.Value(TOption::Separator) : QStringLiteral(";");
    options.Header = args.Has(TOption::Header);
    options.RemoveQuotes = args.Has(TOption::RemoveQuotes);
    QString problem;
    if (options.Separator.isEmpty())
        return Usage(QStringLiteral("Das Trennzeichen darf nicht leer sein."));
    if (!ParseMaps(args.Values(TOption::Map), options, problem))
        return Usage(problem);
    QStringList lines;
    // The second file is read before the book is opened, so a bad CSV file leaves the book
    // untouched.
    if (!ReadTextLines(args.Second, lines, problem))
        return Fail(problem);
    // The columns offered are those of the first line, as in the wizard.
    QString first = lines.first();
    // Quotes are removed before splitting so the column count matches the lines the import reads.
    if (options.RemoveQuotes)
        first.remove(QLatin1Char('"'));
    // Example: a first line "a;b;c" offers 3 columns, so "--map LastName=3" fails with 0 to 2.
    const qsizetype offered = SplitFields(first, options.Separator).size();
    for (int column : options.Columns)
        if (column >= offered)
            return Usage(QStringLiteral("Die erste Zeile von %1 hat nur %2 Spalten (0 bis %3).")
                             .arg(args.Second)
                             .arg(offered)
                             .arg(offered - 1));

    return ChangeBook(args, [&](TProjectOptions& book) {
        TCsvImportResult result;
        bool created = false;
        // The import category is reused when present and created otherwise, so repeated imports
        // share it.
        const std::int32_t catId = FindOrCreateCategory(*book.CatList, CsvImportCategoryName(),
                                                        ImageIndex::Import, created);
        ImportCsvLines(book, catId, lines, options, QLocale(), result);
        for (const QString& message : SkippedLineMessages(result))
            Print(stderr, message + QLatin1Char('\n'));
        // Any skipped line turns a successful import into the kLinesSkipped exit code; the skipped
        // lines are reported on standard error first.
        return TChangeOutcome{result.SkippedCount > 0 ? kLinesSkipped : kOk, true,
                              ImportCountsText(book)};
    });
}

} // namespace

const TCommand kImportCsvCommand{
    "import-csv",
    "  vdx import-csv ADRESSDATEI.Vdx CSV-DATEI --map FELD=SPALTE... [--separator TEXT]\n"
    "                 [--header] [--remove-quotes] [--backup] [--accept-damaged]\n"
    "                 [--password-file DATEI]\n",
    TSecondFile::Input,
    kOptions,
    Run,
};

} // namespace vindera::cli
