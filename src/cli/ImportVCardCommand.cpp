// vdx import-vcard: the cards of a vCard file as addresses, with the wizard's preview.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "exchange/CsvImport.h"
#include "exchange/VCardImport.h"

#include <QLocale>

#include <utility>

namespace vindera::cli {

namespace {

// Imports the cards of the vCard file named as the second argument into the book, under
// ChangeBook. It plans the import against the book's category list, prints the plan's summary to
// stderr and applies the plan only when it holds addresses. The category comes from --category, or
// from VCardImportCategoryName when that option is absent.
constexpr TOption kOptions[] = {TOption::Category, TOption::Backup, TOption::AcceptDamaged,
                                TOption::PasswordFile};

int Run(const TArguments& args) {
    const QString given = args.Value(TOption::Category);
    // isNull rather than isEmpty: only an absent option takes the default name, while a given
    // value, even a blank one, is kept and then checked below.
    const QString category = given.isNull() ? VCardImportCategoryName() : given;
    if (category.trimmed().isEmpty())
        return Usage(QStringLiteral("Der Name der Kategorie darf nicht leer sein."));
    return ChangeBook(args, [&](TProjectOptions& book) {
        TVCardImportPlan plan;
        QString problem;
        if (!PlanVCardImportFile(args.Second, *book.CatList, QLocale(), plan, problem))
            return TChangeOutcome{Fail(problem), false, {}};
        for (const QString& line : VCardPlanSummary(plan, category, *book.CatList))
            Print(stderr, line + QLatin1Char('\n'));
        // Skipped cards do not stop the import; they only turn the exit code into kLinesSkipped,
        // and a plan without addresses reports no change, so the book is not written.
        const int exitCode = plan.Skipped.isEmpty() ? kOk : kLinesSkipped;
        const bool changed = !plan.Addresses.isEmpty();
        if (changed) {
            TVCardImportResult result;
            ApplyVCardImport(book, std::move(plan), category, result);
        }
        return TChangeOutcome{exitCode, changed, ImportCountsText(book)};
    });
}

} // namespace

const TCommand kImportVCardCommand{
    "import-vcard",
    "  vdx import-vcard ADRESSDATEI.Vdx VCF-DATEI [--category KATEGORIE] [--backup]\n"
    "                   [--accept-damaged] [--password-file DATEI]\n",
    TSecondFile::Input,
    kOptions,
    Run,
};

} // namespace vindera::cli
