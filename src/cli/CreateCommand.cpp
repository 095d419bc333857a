// vdx create: a book from JSON on standard input.

#include "cli/BookAccess.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "model/BookJson.h"
#include "storage/AddressFile.h"
#include "storage/BookLock.h"
#include "storage/CipherSet.h"
#include "storage/SealedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace vindera::cli {

namespace {

// The options create accepts; the parser refuses any other with ForeignOption.
constexpr TOption kOptions[] = {TOption::Cipher,         TOption::Kdf,
                                TOption::KdfMemory,      TOption::KdfIterations,
                                TOption::KdfParallelism, TOption::PasswordFile};

// The format --kdf and its parameters ask for: version and, for argon2id, the parameters
// (none given: those a save measures).
bool KdfOf(const TArguments& args, TSaveOptions& save, QString& problem) {
    // Each is the last value given, or a null string when the option is absent.
    const QString kdf = args.Value(TOption::Kdf);
    const QString memory = args.Value(TOption::KdfMemory);
    const QString iterations = args.Value(TOption::KdfIterations);
    const QString parallelism = args.Value(TOption::KdfParallelism);
    const bool anyParam = !memory.isEmpty() || !iterations.isEmpty() || !parallelism.isEmpty();
    // Without --kdf, or with sha1, the version stays at the TSaveOptions default and argon2id
    // parameters are refused: "--kdf sha1 --kdf-memory 8192" fails.
    if (kdf.isEmpty() || kdf == QLatin1String("sha1")) {
        if (anyParam)
            problem = QStringLiteral("--kdf-memory, --kdf-iterations und --kdf-parallelism "
                                     "gelten nur mit --kdf argon2id.");
        return !anyParam;
    }
    if (kdf != QLatin1String("argon2id")) {
        problem = QStringLiteral("--kdf muss sha1 oder argon2id sein.");
        return false;
    }
    // Only argon2id changes the version; with no parameters save.Kdf is left as it is, and the
    // save measures them.
    save.Version = kSealedFileVersion;
    if (!anyParam)
        return true;
    // An omitted one is what a save takes; the iterations are measured only when omitted.
    auto number = [&](const QString& text, auto fallback, std::uint32_t& out) {
        bool ok = true;
        out = text.isEmpty() ? fallback() : text.toUInt(&ok);
        return ok;
    };
    TKdfParams params;
    // The chain stops at the first value that does not parse; KdfParamsAllowed then judges the
    // three together.
    if (!number(
            memory, [] { return 64u * 1024; }, params.MemoryKiB) ||
        !number(
            iterations, [] { return DefaultKdfParams().Iterations; }, params.Iterations) ||
        !number(
            parallelism, [] { return 2u; }, params.Parallelism) ||
        !KdfParamsAllowed(params)) {
        problem = QStringLiteral("Ungültige Parameter für argon2id: --kdf-memory 8192 bis "
                                 "4194304, --kdf-iterations 1 bis 1000, --kdf-parallelism 1 "
                                 "bis 16.");
        return false;
    }
    save.Kdf = params;
    return true;
}

// The option checks come before the password is read, so a wrong option fails without a prompt.
int Run(const TArguments& args) {
    QString problem;
    TCryptTypes cipher;
    if (!CipherOf(args, cipher, problem))
        return Usage(problem);
    TSaveOptions save;
    if (!KdfOf(args, save, problem))
        return Usage(problem);
    // Standard input carries the JSON, so it cannot also carry the password.
    if (args.Value(TOption::PasswordFile) == QLatin1String("-"))
        return Usage(QStringLiteral("Bei create liest die Standardeingabe das JSON; das Passwort "
                                    "muss aus einer Datei oder vom Terminal kommen."));
    const auto password = ReadPassword(args, true, problem);
    if (!password)
        return Fail(problem);

    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QJsonParseError parseError;
    // All of standard input is read at once; for invalid JSON, or JSON that is not an object, the
    // parser's error text is reported.
    const QJsonDocument doc = QJsonDocument::fromJson(input.readAll(), &parseError);
    if (!doc.isObject())
        return Fail(QStringLiteral("Die Eingabe ist kein gültiges JSON-Objekt: %1")
                        .arg(parseError.errorString()));
    TProjectOptions book;
    if (!BookFromJson(doc.object(), book, problem))
        return Fail(problem);
    // Over an existing book, as the other writers: the program's next save would drop it.
    TBookLock lock(args.File);
    // A lock is taken only when the file already exists; a new book is written without one.
    if (QFileInfo::exists(args.File))
        if (const auto failed = LockBook(lock, args.File))
            return *failed;
    TCipherSet ciphers;
    save.Cipher = cipher;
    // Overwriting an existing book through create leaves no .BAK copy.
    save.CreateBAKFiles = false;
    if (!WriteAddressFile(args.File, book, *password, save, ciphers, problem))
        return Fail(problem);
    return kOk;
}

} // namespace

const TCommand kCreateCommand{
    "create",
    "  vdx create ADRESSDATEI.Vdx --cipher NAME [--kdf sha1|argon2id] [--kdf-memory KIB]\n"
    "             [--kdf-iterations N] [--kdf-parallelism N] [--password-file DATEI]\n"
    "             (JSON von der Standardeingabe)\n",
    TSecondFile::None,
    kOptions,
    Run,
};

} // namespace vindera::cli
