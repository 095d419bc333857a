// vdx sync-setup: the book's sync with an address book on a CardDAV server, checked at once
// and written to the sync file beside the book.

#include "cli/BookAccess.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "storage/BookLock.h"
#include "sync/CardDavClient.h"
#include "sync/SyncFile.h"

#include <QFileInfo>

namespace vindera::cli {

namespace {

// Sets up the sync of an address book file with an address book on a CardDAV server. Run checks
// the options, takes the book lock, opens the book and reads the server password, then discovers
// the server's address books, picks one and asks for its collection info. Finally it writes the
// sync file with a key newly derived from the book's password. ListBooks prints the choices when
// no single book can be picked, and SameBook decides whether two URLs name the same address book.
constexpr TOption kOptions[] = {TOption::Url,
                                TOption::User,
                                TOption::AddressBook,
                                TOption::Category,
                                TOption::PinCertificate,
                                TOption::PasswordFile,
                                TOption::ServerPasswordFile};

// The user info is removed so that a name or password embedded in a URL does not reach the printed
// messages.
QString Shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

bool SameBook(const QUrl& a, const QUrl& b) {
    const auto path = [](const QUrl& url) {
        QString p = url.path(QUrl::FullyDecoded);
        return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
    };
    return TDavTransport::SameOrigin(a, b) && path(a) == path(b);
}

// Returns kFailure so that a caller can return its result directly; each book gets one line with
// its URL and, where it has one, its display name in quotes.
int ListBooks(const QVector<TAddressBookInfo>& books, const QString& reason) {
    QString text = reason + QLatin1Char('\n');
    for (const TAddressBookInfo& book : books)
        text += QStringLiteral("  %1%2\n")
                    .arg(Shown(book.Url), book.DisplayName.isEmpty()
                                              ? QString()
                                              : QStringLiteral("  („%1“)").arg(book.DisplayName));
    Print(stderr, text);
    return kFailure;
}

int Run(const TArguments& args) {
    // Parsed before the emptiness check; an empty --url is a usage error, and any other problem
    // with the address is left to AddressProblem.
    const QUrl server(args.Value(TOption::Url), QUrl::StrictMode);
    if (args.Value(TOption::Url).isEmpty())
        return Usage(QStringLiteral("--url fehlt."));
    if (args.Value(TOption::User).isEmpty())
        return Usage(QStringLiteral("--user fehlt."));
    if (const QString problem = TDavTransport::AddressProblem(server); !problem.isEmpty())
        return Fail(problem);
    QByteArray pin;
    // An unreadable fingerprint comes back empty; without the option the pin stays empty, and that
    // empty pin goes into both the transport and the settings.
    if (args.Has(TOption::PinCertificate)) {
        pin = TDavTransport::ParseFingerprint(args.Value(TOption::PinCertificate));
        if (pin.isEmpty())
            return Usage(QStringLiteral("--pin-certificate erwartet den SHA-256-Fingerabdruck des "
                                        "Zertifikats: 64 Hexadezimalziffern."));
    }
    QUrl chosen;
    if (args.Has(TOption::AddressBook)) {
        // A relative --addressbook is resolved against the server URL, so "/dav/ab/" becomes a
        // path on the same host; one on another origin is refused before any connection is made.
        chosen = server.resolved(QUrl(args.Value(TOption::AddressBook), QUrl::StrictMode));
        if (!TDavTransport::SameOrigin(chosen, server))
            return Fail(QStringLiteral("Das Adressbuch %1 liegt nicht auf dem Server %2.")
                            .arg(Shown(chosen), Shown(server)));
    }
    QStringList categories;
    for (const QString& category : args.Values(TOption::Category)) {
        if (category.trimmed().isEmpty())
            return Usage(QStringLiteral("Der Name der Kategorie darf nicht leer sein."));
        categories << category;
    }
    // Both passwords cannot come from standard input, so both being "-" is refused as a usage
    // error before the book is locked.
    if (args.Value(TOption::PasswordFile) == QLatin1String("-") &&
        args.Value(TOption::ServerPasswordFile) == QLatin1String("-"))
        return Usage(QStringLiteral("Nur eines der beiden Passwörter kann von der "
                                    "Standardeingabe kommen."));
    if (!QFileInfo(args.File).isFile())
        return Fail(QStringLiteral("Die Datei %1 existiert nicht!").arg(args.File));

    // The sync file belongs to the book: written under its lock.
    TBookLock lock(args.File);
    if (const auto failed = LockBook(lock, args.File))
        return *failed;
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    QString problem;
    const auto serverPassword =
        ReadSecret(args.Value(TOption::ServerPasswordFile),
                   "Passwort für den Server: ", "--server-password-file", problem);
    // A disengaged result means reading failed, with problem holding the reason.
    if (!serverPassword)
        return Fail(problem);

    TDavTransport transport({server, args.Value(TOption::User), *serverPassword, pin});
    TCardDavClient client(transport);
    QVector<TAddressBookInfo> books;
    // When discovery fails with an answer from the server and --addressbook was given, the named
    // book is taken as the only candidate; any other failure, or one without a named book, ends
    // with kServerProblem.
    if (!client.Discover(server, books)) {
        if (client.Problem().Kind != TDavProblem::TKind::Answer || !chosen.isValid())
            return Fail(client.Problem().Message, kServerProblem);
        books = {{chosen, QString()}}; // not found from the server's root: taken as named
    }
    TAddressBookInfo book;
    // With --addressbook the named book must be among those found, compared by SameBook; without
    // it a single book is taken as it is and several are listed for the user to choose from.
    if (chosen.isValid()) {
        const auto found = std::find_if(books.begin(), books.end(), [&](const auto& info) {
            return SameBook(info.Url, chosen);
        });
        if (found == books.end())
            return ListBooks(books, QStringLiteral("Das Adressbuch %1 ist nicht unter denen des "
                                                   "Servers. Es gibt diese:")
                                        .arg(Shown(chosen)));
        book = *found;
    } else if (books.size() > 1) {
        return ListBooks(books, QStringLiteral("Auf dem Server gibt es mehrere Adressbücher; "
                                               "wählen Sie eines mit --addressbook:"));
    } else {
        book = books.first();
    }
    TCollectionInfo info;
    if (!client.CollectionInfo(book.Url, info))
        return Fail(client.Problem().Message, kServerProblem);

    // Set up anew for the same address book, the sync keeps what it knows of the cards.
    const QString path = SyncFilePathOf(args.File);
    TSyncState state;
    TSyncFileKey key;
    // A sync file that is missing, cannot be opened with this password or belongs to another
    // address book is replaced by an empty state.
    if (ReadSyncFile(path, opened.Password, state, key) != TSyncFileStatus::Opened ||
        !SameBook(state.Settings.AddressBook, book.Url))
        state = TSyncState();
    TSyncSettings& settings = state.Settings;
    settings.Server = server;
    settings.User = args.Value(TOption::User);
    settings.Password = *serverPassword;
    settings.AddressBook = book.Url;
    // The collection's own display name wins over the one from discovery; when both are empty the
    // success message shows only the URL.
    settings.AddressBookName = info.DisplayName.isEmpty() ? book.DisplayName : info.DisplayName;
    settings.Categories = categories;
    settings.PinnedSha256 = pin;
    // At least as strong as the book: a sealed book's own parameters, otherwise those a
    // sealed book would get.
    const TKdfParams params = opened.Header.Kdf ? *opened.Header.Kdf : DefaultKdfParams();
    // The key read with the old sync file is not used for writing; each setup derives a new one,
    // and a failure here is reported as a likely shortage of memory.
    TSyncFileKey fresh;
    if (!MakeSyncFileKey(opened.Password, params, fresh))
        return Fail(QStringLiteral("Der Schlüssel der Synchronisationsdatei kann nicht berechnet "
                                   "werden (zu wenig Speicher?)."));
    if (!WriteSyncFile(path, state, fresh, problem))
        return Fail(problem);
    Print(stderr,
          QStringLiteral("Synchronisation mit %1%2 eingerichtet.\n")
              .arg(Shown(book.Url), settings.AddressBookName.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" („%1“)").arg(settings.AddressBookName)));
    return kOk;
}

} // namespace

const TCommand kSyncSetupCommand{
    "sync-setup",
    "  vdx sync-setup ADRESSDATEI.Vdx --url URL --user NAME [--addressbook URL]\n"
    "                 [--category KATEGORIE]... [--pin-certificate SHA256]\n"
    "                 [--password-file DATEI] [--server-password-file DATEI]\n",
    TSecondFile::None,
    kOptions,
    Run,
};

} // namespace vindera::cli
