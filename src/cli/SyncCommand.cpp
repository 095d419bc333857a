// vdx sync: one sync of the book with its address book on the server.

#include "cli/BookAccess.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "storage/BookLock.h"
#include "storage/CipherSet.h"
#include "sync/SyncEngine.h"

#include <QFileInfo>

namespace vindera::cli {

namespace {

// Runs one sync of an address book file with the CardDAV address book recorded in the sync file
// beside it. Sync checks that both files exist, takes the book lock, opens the book and reads the
// sync state with the book's password. It then hands the book, the state, a client and two save
// callbacks to TSyncEngine. Run wraps Sync so that --verbose prints the HTTP request count
// whatever Sync returns.
constexpr TOption kOptions[] = {TOption::DryRun, TOption::AllowMassDelete, TOption::Verbose,
                                TOption::PasswordFile};

int Sync(const TArguments& args, TSyncReport& report) {
    if (!QFileInfo(args.File).isFile())
        return Fail(QStringLiteral("Die Datei %1 existiert nicht!").arg(args.File));
    const QString path = SyncFilePathOf(args.File);
    if (!QFileInfo::exists(path))
        return Fail(SyncFileStatusMessage(TSyncFileStatus::Missing, path));
    TBookLock lock(args.File);
    if (const auto failed = LockBook(lock, args.File))
        return *failed;
    // Under the lock: the bytes about to be read.
    const QByteArray bookDigest = TSyncEngine::FileDigest(args.File);
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    // Saving would make the cut permanent.
    if (opened.Damage.Incomplete)
        return Fail(QStringLiteral("Die Adressdatei %1 bleibt unverändert und wird nicht "
                                   "synchronisiert.")
                        .arg(args.File));
    TSyncState state;
    TSyncFileKey key;
    if (const TSyncFileStatus status = ReadSyncFile(path, opened.Password, state, key);
        status != TSyncFileStatus::Opened)
        return Fail(SyncFileStatusMessage(status, path));

    const TSyncSettings& settings = state.Settings;
    TDavTransport transport(
        {settings.AddressBook, settings.User, settings.Password, settings.PinnedSha256});
    TCardDavClient client(transport);
    // The engine's way to write the book back: it returns false with error set when writing fails,
    // and otherwise reports the digest of the freshly written file through digest.
    const auto saveBook = [&](QByteArray& digest, QString& error) {
        // With its own cipher and format; a sealed one with its parameters, under a new salt.
        TCipherSet ciphers;
        TSaveOptions save;
        save.Cipher = opened.Header.Cipher;
        save.CreateBAKFiles = false;
        save.Version = opened.Header.Version;
        save.Kdf = opened.Header.Kdf;
        if (!WriteAddressFile(args.File, opened.Book, opened.Password, save, ciphers, error))
            return false;
        digest = TSyncEngine::FileDigest(args.File);
        return true;
    };
    const auto saveState = [&](const TSyncState& written, QString& error) {
        return WriteSyncFile(path, written, key, error);
    };
    TSyncEngine engine(opened.Book, state, client, saveBook, saveState);
    TSyncOptions options;
    options.DryRun = args.Has(TOption::DryRun);
    options.AllowMassDelete = args.Has(TOption::AllowMassDelete);
    QString message;
    const TSyncResult result = engine.Run(options, bookDigest, report, message);
    for (const QString& warning : report.Warnings)
        Print(stderr, warning + QLatin1Char('\n'));
    // Each failing result returns here with its own exit code; only Done goes on to print a plan
    // or a report. A refused mass delete adds the hint for --allow-mass-delete, a server problem
    // returns kServerProblem and a local one Fail's default code.
    switch (result) {
    case TSyncResult::Done:
        break;
    case TSyncResult::MassDelete:
        return Fail(message + QStringLiteral(" Mit --allow-mass-delete wird trotzdem gelöscht."));
    case TSyncResult::ServerProblem:
        return Fail(message, kServerProblem);
    case TSyncResult::LocalProblem:
        return Fail(message);
    }
    // A dry run prints report.Plan in place of the report lines and returns kOk, even where a real
    // run would have kept conflict copies.
    if (options.DryRun) {
        for (const QString& line : report.Plan)
            Print(stderr, line + QLatin1Char('\n'));
        Print(stderr, QStringLiteral("Probelauf: nichts wurde geändert.\n"));
        return kOk;
    }
    for (const QString& line : SyncReportLines(report))
        Print(stderr, line + QLatin1Char('\n'));
    return report.ConflictCopies > 0 ? kConflictsKept : kOk;
}

int Run(const TArguments& args) {
    TSyncReport report;
    // The report lives outside Sync so that --verbose prints the request count after every
    // outcome; an early return before the engine ran leaves the count as TSyncReport starts it.
    const int code = Sync(args, report);
    if (args.Has(TOption::Verbose))
        Print(stderr, QStringLiteral("HTTP-Anfragen: %1\n").arg(report.Requests));
    return code;
}

} // namespace

const TCommand kSyncCommand{
    "sync",
    "  vdx sync ADRESSDATEI.Vdx [--dry-run] [--allow-mass-delete] [--verbose]\n"
    "           [--password-file DATEI]\n",
    TSecondFile::None,
    kOptions,
    Run,
};

} // namespace vindera::cli
