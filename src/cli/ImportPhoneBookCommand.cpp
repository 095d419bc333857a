// vdx import-phonebook: the phone book of the Tarvik 2.x call counter into its own category.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "exchange/CsvImport.h"
#include "exchange/PhoneBook.h"

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::Backup, TOption::AcceptDamaged, TOption::PasswordFile};

int Run(const TArguments& args) {
    return ChangeBook(args, [&](TProjectOptions& book) {
        TPhoneBookImportResult result;
        QString problem;
        if (!ImportPhoneBookFile(book, args.Second, result, problem))
            return TChangeOutcome{Fail(problem), false, {}};
        return TChangeOutcome{kOk, true, ImportCountsText(book)};
    });
}

} // namespace

const TCommand kImportPhoneBookCommand{
    "import-phonebook",
    "  vdx import-phonebook ADRESSDATEI.Vdx TV-TBook.dat [--backup] [--accept-damaged]\n"
    "                       [--password-file DATEI]\n",
    TSecondFile::Input,
    kOptions,
    Run,
};

} // namespace vindera::cli
