// vdx export-vcard: the whole book or one category as vCards.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "exchange/VCardWriter.h"

#include <cstdio>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::Category, TOption::Version, TOption::PasswordFile};

int Run(const TArguments& args) {
    TVCardExportOptions options;
    const QString version = args.Value(TOption::Version);
    // Without --version the version in TVCardExportOptions stays at its default; only a given
    // value is parsed.
    if (!version.isNull() && !ParseVCardVersion(version, options.Version))
        return Usage(QStringLiteral("--version muss 3.0 oder 4.0 sein."));
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    const TProjectOptions& book = opened.Book;
    const QString category = args.Value(TOption::Category);
    QVector<const TAddressEntry*> addresses;
    // Absent means null, not empty: "--category ''" is given, so the empty name is looked up and
    // fails when no such category exists.
    if (category.isNull()) {
        addresses = VCardExportAll(book);
    } else {
        std::int32_t catId = -1;
        // CategoryExists fills catId, which picks the addresses of that category.
        if (!CategoryExists(*book.CatList, category, catId))
            return Fail(QStringLiteral("Die Kategorie %1 gibt es nicht.").arg(category));
        addresses = VCardExportCategory(book, catId);
    }
    QString problem;
    if (args.Second == QLatin1String("-")) {
        const QByteArray bytes = WriteVCards(book, addresses, options);
        // Written through stdio directly; a short write or a failing fflush counts as failure.
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) !=
                size_t(bytes.size()) ||
            std::fflush(stdout) != 0)
            return Fail(QStringLiteral("Fehler beim Schreiben auf die Standardausgabe."));
    } else if (!ExportVCardFile(args.Second, book, addresses, options, problem)) {
        return Fail(problem);
    }
    // Counts the addresses chosen for the export, printed only after the write succeeded.
    Print(stderr, QStringLiteral("%1 Adressen exportiert.\n").arg(addresses.size()));
    return kOk;
}

} // namespace

const TCommand kExportVCardCommand{
    "export-vcard",
    "  vdx export-vcard ADRESSDATEI.Vdx AUSGABE.vcf [--category KATEGORIE] [--version 3.0|4.0]\n"
    "                   [--password-file DATEI]   (AUSGABE - ist die Standardausgabe)\n",
    TSecondFile::Output,
    kOptions,
    Run,
};

} // namespace vindera::cli
