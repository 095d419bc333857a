// vdx decrypt-file: a file the file encryption tool encrypted, decrypted in place.

#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "storage/CipherSet.h"
#include "storage/FileCrypt.h"

#include <QFileInfo>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::PasswordFile};

int Run(const TArguments& args) {
    // Checked before the password is read, so a missing file fails without a prompt.
    if (!QFileInfo(args.File).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    QString problem;
    const auto password = ReadPassword(args, false, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    const TFileCryptResult result = DecryptFileInPlace(args.File, *password, ciphers);
    Print(stderr, result.Message + QLatin1Char('\n'));
    if (result.Ok)
        return kOk;
    // A wrong password has its own exit code; the tool's message is printed on standard error in
    // every case.
    return result.WrongPassword ? kWrongPassword : kFailure;
}

} // namespace

const TCommand kDecryptFileCommand{
    "decrypt-file",
    "  vdx decrypt-file DATEI [--password-file DATEI]\n",
    TSecondFile::None,
    kOptions,
    Run,
};

} // namespace vindera::cli
