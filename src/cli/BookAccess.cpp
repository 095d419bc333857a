/*
 * The command line's way into an address file. OpenBook checks the path, reads the password, reads
 * the file and turns its status into a printed message and exit code. LockBook takes the book's
 * lock and explains why it could not. ChangeBook chains these as lock, open, damage check, the
 * caller's change, save and summary. Each helper returns std::optional<int>: empty means go on,
 * and a value is an exit code whose message Fail has already printed. The TBookLock stays alive in
 * ChangeBook until it returns, so the read and the save both happen while the lock object exists.
 */
#include "cli/BookAccess.h"

#include "cli/Command.h"
#include "storage/BookLock.h"
#include "storage/CipherSet.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace vindera::cli {

namespace {

QString LockedMessage(const QString& book) {
    return QStringLiteral("Die Adressdatei %1 ist in Vindera geöffnet. Melden Sie sich dort ab "
                          "oder beenden Sie Vindera und versuchen Sie es dann erneut.")
        .arg(book);
}

// Why a file cannot be made, in the user's words for the usual reasons.
QString CreateProblemText(int systemError) {
    // Zero means no system error was recorded. Common codes get a plain German reason, and any
    // other code falls through to qt_error_string's text.
    switch (systemError) {
    case 0:
        return QStringLiteral("Ursache unbekannt");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Schreibberechtigung");
    case EROFS:
        return QStringLiteral("das Dateisystem ist schreibgeschützt");
    case ENOSPC:
        return QStringLiteral("der Datenträger ist voll");
    case EDQUOT:
        return QStringLiteral("das Speicherkontingent ist erschöpft");
    case ENOENT:
        return QStringLiteral("der Ordner existiert nicht");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfads ist kein Ordner");
    default:
        return qt_error_string(systemError);
    }
}

// Cipher, version and key derivation are copied from the header the file was read with, so the
// saved file keeps the format it came in. Only the backup choice comes from the arguments.
bool SaveBook(const TArguments& args, const TOpenedBook& opened, QString& problem) {
    TCipherSet ciphers;
    TSaveOptions save;
    save.Cipher = opened.Header.Cipher;
    save.CreateBAKFiles = args.Has(TOption::Backup);
    // The book keeps its format; a sealed one its derivation's parameters, under a new salt.
    save.Version = opened.Header.Version;
    save.Kdf = opened.Header.Kdf;
    return WriteAddressFile(args.File, opened.Book, opened.Password, save, ciphers, problem);
}

} // namespace

std::optional<int> OpenBook(const TArguments& args, TOpenedBook& opened) {
    // isFile is false for a missing path and for a directory, so both get this message before any
    // password is asked for.
    if (!QFileInfo(args.File).isFile())
        return Fail(QStringLiteral("Die Datei %1 existiert nicht!").arg(args.File));
    QString problem;
    // confirm is false: opening needs one entry of the password, while a new password would be
    // asked twice.
    const auto entered = ReadPassword(args, false, problem);
    if (!entered)
        return Fail(problem);
    opened.Password = *entered;
    TCipherSet ciphers;
    const TOpenStatus status = ReadAddressFile(args.File, opened.Password, ciphers, opened.Book,
                                               &opened.Header, &opened.Damage);
    // Only Opened goes on. A refused password exits with kWrongPassword, and every other status
    // exits with kFailure through Fail's default code.
    switch (status) {
    case TOpenStatus::Opened:
        // A cut file is read as far as it goes; the user hears of it as the program says it.
        if (opened.Damage.Incomplete)
            Print(stderr, IncompleteFileMessage(opened.Damage) + QLatin1Char('\n'));
        break;
    case TOpenStatus::WrongPassword:
        return Fail(OpenStatusMessage(status), kWrongPassword);
    case TOpenStatus::ReadError:
        return Fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(args.File));
    default:
        return Fail(OpenStatusMessage(status));
    }
    // The titles of an export name the user, as the program does.
    opened.Book.UserName = QFileInfo(args.File).completeBaseName();
    opened.Book.FileName = args.File;
    return std::nullopt;
}

std::optional<int> LockBook(TBookLock& lock, const QString& book) {
    if (lock.Acquire())
        return std::nullopt;
    // Only a lock held by another process gets the "open in Vindera" text. Every other failure
    // names the lock file's folder and the system error behind it.
    if (lock.Failure() == TBookLock::TFailure::HeldElsewhere)
        return Fail(LockedMessage(book));
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(TBookLock::LockPathOf(book)).absolutePath());
    return Fail(QStringLiteral("Die Sperrdatei im Ordner %1 kann nicht angelegt werden: %2.")
                    .arg(folder, CreateProblemText(lock.SystemError())));
}

int ChangeBook(const TArguments& args,
               const std::function<TChangeOutcome(TProjectOptions& book)>& change) {
    // The lock is taken before the file is read, so the book is opened and saved while this
    // process holds its lock.
    TBookLock lock(args.File);
    if (const auto failed = LockBook(lock, args.File))
        return *failed;
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    // Saving would make the cut permanent; only the user can say that the rest is worth it.
    if (opened.Damage.Incomplete && !args.Has(TOption::AcceptDamaged))
        return Fail(QStringLiteral("Die Adressdatei %1 bleibt unverändert. Mit --accept-damaged "
                                   "wird sie trotzdem geändert und gespeichert.")
                        .arg(args.File));
    const TChangeOutcome outcome = change(opened.Book);
    // kLinesSkipped counts as success: the book is still saved, and the caller still gets 3 as the
    // exit code.
    if (outcome.ExitCode != kOk && outcome.ExitCode != kLinesSkipped)
        return outcome.ExitCode;
    QString problem;
    // With Changed false nothing is written, but the summary is still printed. A failed save
    // returns kFailure before the summary is printed.
    if (outcome.Changed && !SaveBook(args, opened, problem))
        return Fail(problem);
    if (!outcome.Summary.isEmpty())
        Print(stderr, outcome.Summary + QLatin1Char('\n'));
    return outcome.ExitCode;
}

} // namespace vindera::cli
