// vdx encrypt-file: any file encrypted in place, as the program's file encryption tool does.

#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "storage/CipherSet.h"
#include "storage/FileCrypt.h"

#include <QFileInfo>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::Cipher, TOption::Backup, TOption::PasswordFile};

int Run(const TArguments& args) {
    QString problem;
    TCryptTypes cipher;
    // The cipher is checked first, so an invalid --cipher is a usage error with the help and no
    // prompt.
    if (!CipherOf(args, cipher, problem))
        return Usage(problem);
    if (!QFileInfo(args.File).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    const auto password = ReadPassword(args, true, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    // The single password read is passed for both password parameters; --backup arrives as a bool.
    const TFileCryptResult result = EncryptFileInPlace(args.File, cipher, *password, *password,
                                                       args.Has(TOption::Backup), ciphers);
    Print(stderr, result.Message + QLatin1Char('\n'));
    // Only success or a generic failure, with no separate code for a wrong password as
    // decrypt-file has.
    return result.Ok ? kOk : kFailure;
}

} // namespace

const TCommand kEncryptFileCommand{
    "encrypt-file",
    "  vdx encrypt-file DATEI --cipher NAME [--backup] [--password-file DATEI]\n",
    TSecondFile::None,
    kOptions,
    Run,
};

} // namespace vindera::cli
