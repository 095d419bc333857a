// vdx sync-setup, sync and sync-forget as the user runs them, against Radicale and Xandikos.

#include "storage/BookLock.h"
#include "support/ReferenceCrypt.h"
#include "support/VdxSyncFixture.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vindera;

namespace {

// Finds the request count that a --verbose run prints as the last line of stderr, "HTTP-Anfragen:
// N". It returns -1 when that line is missing or is not last, so a run without --verbose fails the
// EXPECT_GE(requests, 1) checks below instead of passing by accident.
int RequestsOf(const VdxRun& r) {
    const auto match = QRegularExpression(QStringLiteral("HTTP-Anfragen: (\\d+)\n$")).match(r.err);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Each TEST_P below runs once for every server kind listed in INSTANTIATE_TEST_SUITE_P, and
// GetParam() tells UseServer which one to use.
class VdxSyncServers : public VdxSyncTest, public ::testing::WithParamInterface<TServerKind> {};

// Follows one book through its whole life: setup, a first sync that only uploads, a second sync
// that finds nothing to do, and sync-forget, after which the book counts as never set up.
TEST_P(VdxSyncServers, SetsUpSyncsAndForgets) {
    CreateBook();
    UseServer(GetParam());
    const VdxRun setup = Setup();
    ASSERT_EQ(setup.exitCode, 0) << setup.err.toStdString();
    // The setup run has to name the address book it found.
    EXPECT_TRUE(setup.err.contains(QStringLiteral("„Kontakte“"))) << setup.err.toStdString();
    struct stat info {};
    // The sync file must be readable and writable by its owner only. Masking st_mode with 0777
    // drops the file-type bits, so a regular file with 0600 compares equal.
    ASSERT_EQ(::stat(QFile::encodeName(SyncFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // This runs only when the login has a password, because an empty QByteArray would be found
    // inside any file.
    if (!login.Password.isEmpty()) {
        EXPECT_FALSE(ReadAll(SyncFile()).contains(login.Password.toUtf8()));
    }

    // The book's raw bytes are kept so the test can show that a sync which only uploads never
    // rewrites the book.
    const QByteArray before = ReadAll(book);
    const VdxRun first = Sync({"--verbose"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.startsWith(QStringLiteral("Adressbuch: 0 neu, 0 geändert, 0 gelöscht\n"
                                                    "Server: 3 neu, 0 geändert, 0 gelöscht\n")))
        << first.err.toStdString();
    // The run may use three requests for the uploads plus at most ten more for everything else.
    EXPECT_LE(RequestsOf(first), 3 + 10);
    EXPECT_EQ(ReadAll(book), before) << "nothing came down: the book is not written";
    const QStringList cards = CardsOnServer();
    EXPECT_EQ(cards.size(), 3);
    // Neither string may appear in any uploaded card.
    for (const QString& card : cards)
        EXPECT_FALSE(card.contains(QLatin1String("DE0212")) ||
                     card.contains(QLatin1String("Musterbank")));

    // A second sync with nothing changed must report zero server changes and use between one and
    // three requests, so it cannot be fetching every card again.
    const VdxRun again = Sync({"--verbose"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("Server: 0 neu, 0 geändert, 0 gelöscht")));
    const int requests = RequestsOf(again);
    EXPECT_GE(requests, 1);
    EXPECT_LE(requests, 3);

    // sync-forget removes only the sync file. The book keeps its bytes and the server keeps its
    // three cards. After that, both sync and a second sync-forget exit with 2, because no setup
    // exists any more.
    const VdxRun forget = Vdx({"sync-forget", book});
    ASSERT_EQ(forget.exitCode, 0) << forget.err.toStdString();
    EXPECT_FALSE(QFile::exists(SyncFile()));
    EXPECT_EQ(ReadAll(book), before);
    EXPECT_EQ(CardsOnServer().size(), 3);
    EXPECT_EQ(Sync().exitCode, 2);
    EXPECT_EQ(Vdx({"sync-forget", book}).exitCode, 2);
}

// Seven more addresses bring the book to ten. Deleting three of them later is then 30 percent,
// above the one-fifth that the mass-delete guard lets pass.
TEST_P(VdxSyncServers, TellsConflictsDryRunsAndMassDeletesByExitCode) {
    QJsonObject json = SampleBook();
    QJsonArray addresses = json.value("addresses").toArray();
    for (int i = 0; i < 7; ++i)
        addresses.append(QJsonObject{{"CategoryId", 1},
                                     {"LastName", QStringLiteral("Name%1").arg(i)},
                                     {"TelPrivate", QStringLiteral("0221 %1").arg(i)}});
    json.insert("addresses", addresses);
    CreateBook(json);
    UseServer(GetParam());
    ASSERT_EQ(Setup().exitCode, 0);
    ASSERT_EQ(Sync().exitCode, 0);

    // The same field changed on both sides: here by dump and create, there by hand.
    TDavServer other = login;
    // This second client points straight at the address book and changes the server copy without
    // going through vdx.
    other.Url = addressBook;
    TDavTransport transport(other);
    TCardDavClient client(transport);
    QVector<TCardRef> refs;
    ASSERT_TRUE(client.ListCards(addressBook, refs));
    QStringList hrefs;
    for (const TCardRef& ref : refs)
        hrefs << ref.Href;
    QVector<TFetchedCard> cards;
    // `cards` and their ETags are kept for the deletions further down. Those deletions only touch
    // "N:Name" cards, whose ETags are unchanged, because only the Korn card is rewritten here.
    ASSERT_TRUE(client.FetchCards(addressBook, hrefs, cards));
    for (const TFetchedCard& card : cards) {
        if (!card.Text.contains(QLatin1String("N:Korn;")))
            continue;
        QString text = card.Text;
        text.replace(QLatin1String("Hauptstr. 5"), QLatin1String("Dortweg 1"));
        TPutOutcome outcome;
        // The Put carries the fetched ETag. If another write had happened in between, the server
        // would refuse the change and this ASSERT would fail.
        ASSERT_TRUE(client.Put(addressBook, card.Href, text.toUtf8(), card.ETag, outcome));
    }
    // The local change is made by dumping the book to JSON, changing Korn's street and running
    // create over the same path. As a result, the book file at `book` is new while the sync file
    // still holds the state of the last sync.
    const VdxRun dump = Vdx({"dump", book, "--password-file", pw});
    QJsonObject local = QJsonDocument::fromJson(dump.out).object();
    QJsonArray list = local.value("addresses").toArray();
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject a = list[i].toObject();
        if (a.value("LastName").toString() == QLatin1String("Korn"))
            a.insert("Street", QStringLiteral("Hierweg 2"));
        list[i] = a;
    }
    local.insert("addresses", list);
    ASSERT_EQ(
        Vdx({"create", book, "--cipher", "TwoFish", "--kdf", "argon2id", "--kdf-memory", "8192",
             "--kdf-iterations", "1", "--kdf-parallelism", "1", "--password-file", pw},
            QJsonDocument(local).toJson())
            .exitCode,
        0);

    // A dry run first: it says so, and nothing changes anywhere.
    const QByteArray bookBefore = ReadAll(book), syncBefore = ReadAll(SyncFile());
    // A dry run still exits with 0 even though there is a conflict. It names the conflict copy it
    // would make and ends with the dry-run notice, and neither the book nor the sync file changes
    // by a byte.
    const VdxRun dry = Sync({"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.err.contains(QStringLiteral("Konfliktkopie"))) << dry.err.toStdString();
    EXPECT_TRUE(dry.err.endsWith(QStringLiteral("Probelauf: nichts wurde geändert.\n")));
    EXPECT_EQ(ReadAll(book), bookBefore);
    EXPECT_EQ(ReadAll(SyncFile()), syncBefore);

    const VdxRun synced = Sync();
    // Exit code 3 marks a sync that left conflict copies. Both versions are kept, one in place and
    // one in the "Sync-Konflikte" category, so exactly two Korn addresses appear. Sorting them
    // makes the comparison independent of their order.
    EXPECT_EQ(synced.exitCode, 3) << synced.err.toStdString();
    EXPECT_TRUE(synced.err.contains(QStringLiteral("Konfliktkopien in „Sync-Konflikte“: 1")));
    QStringList streets;
    for (const QJsonValue& a : Addresses())
        if (a.toObject().value("LastName").toString() == QLatin1String("Korn"))
            streets << a.toObject().value("Street").toString();
    streets.sort();
    EXPECT_EQ(streets, QStringList({"Dortweg 1", "Hierweg 2"}));

    // Three of ten cards gone on the server: more than a fifth.
    int deleted = 0;
    // Deletes the first three "N:Name" cards from the earlier fetch, using the ETags recorded
    // then.
    for (const TFetchedCard& card : cards)
        if (card.Text.contains(QLatin1String("N:Name")) && deleted < 3) {
            bool changed = false;
            ASSERT_TRUE(client.Delete(addressBook, card.Href, card.ETag, changed));
            ++deleted;
        }
    const QByteArray beforeDelete = ReadAll(book);
    // With three of ten gone, a plain sync refuses with exit 2, names the flag that would allow it
    // and leaves the book as it was. Only --allow-mass-delete applies the three local deletions.
    const VdxRun refused = Sync();
    EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--allow-mass-delete")));
    EXPECT_EQ(ReadAll(book), beforeDelete);
    const VdxRun allowed = Sync({"--allow-mass-delete"});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err.toStdString();
    EXPECT_TRUE(allowed.err.contains(QStringLiteral("Adressbuch: 0 neu, 0 geändert, 3 gelöscht")));
}

// The lambda names each instance after ServerName, so a failing run shows which server it ran
// against.
INSTANTIATE_TEST_SUITE_P(Servers, VdxSyncServers,
                         ::testing::Values(TServerKind::Radicale, TServerKind::Xandikos),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

// Every setup that fails must exit with the expected code, say why, never print erika's server
// password, create no sync file and leave the book unchanged. The last run then shows that naming
// one of several address books succeeds.
TEST_F(VdxSyncTest, SetupWritesNothingWhenItFails) {
    CreateBook();
    UseServer(TServerKind::Radicale);
    NewAddressBook(TServerKind::Radicale, QStringLiteral("Zweites")); // so there are several
    const QByteArray original = ReadAll(book);
    const QString wrong = dir.filePath(QStringLiteral("wrong"));
    WriteAll(wrong, "falsch\n");
    const QString hansPw = dir.filePath(QStringLiteral("hans-pw"));
    WriteAll(hansPw, DavServers().Passwords.value("hans").toUtf8() + "\n");
    // The port is read while the socket is listening and the socket is closed right after, so the
    // URL points at a local port with nothing behind it.
    QTcpServer closed; // a port that nobody answers on once it is closed again
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString silentUrl = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    const QString url = addressBook.toString();
    const QString root = DavServers().Radicale.toString();
    struct Case {
        QStringList Args;
        int ExitCode;
        const char* Message;
    };
    // Exit codes by kind: 4 when the server or the connection fails (refused login, no address
    // book for hans, no answer), 2 for unusable arguments or a URL the program will not accept,
    // and 1 for a wrong book password.
    const Case cases[] = {
        {{"--url", url, "--user", "erika", "--password-file", pw, "--server-password-file", wrong},
         4,
         "Anmeldung abgelehnt"},
        {{"--url", root, "--user", "hans", "--password-file", pw, "--server-password-file", hansPw},
         4,
         "kein Adressbuch"},
        {{"--url", silentUrl, "--user", "erika", "--password-file", pw, "--server-password-file",
          serverPw},
         4,
         "Keine Verbindung"},
        {{"--url", "http://192.0.2.1/dav/", "--user", "erika", "--password-file", pw,
          "--server-password-file", serverPw},
         2,
         "unverschlüsselt"},
        {{"--url", url, "--password-file", pw, "--server-password-file", serverPw}, 2, "--user"},
        {{"--url", url, "--user", "erika", "--password-file", "-", "--server-password-file", "-"},
         2,
         "Standardeingabe"},
        {{"--url", url, "--user", "erika", "--password-file", wrong, "--server-password-file",
          serverPw},
         1,
         "Passwort ist nicht korrekt"},
        {{"--url", url, "--user", "erika", "--pin-certificate", "abc", "--password-file", pw,
          "--server-password-file", serverPw},
         2,
         "64 Hexadezimalziffern"},
        {{"--url", root, "--user", "erika", "--password-file", pw, "--server-password-file",
          serverPw},
         2,
         "mehrere Adressbücher"},
        {{"--url", root, "--user", "erika", "--addressbook", "/erika/gibt-es-nicht/",
          "--password-file", pw, "--server-password-file", serverPw},
         2,
         "gibt-es-nicht"},
    };
    for (const Case& c : cases) {
        // Each case runs against the same untouched book, so a case that wrote anything would also
        // make every later case fail its byte comparison.
        const VdxRun r = Vdx(QStringList{"sync-setup", book} + c.Args);
        EXPECT_EQ(r.exitCode, c.ExitCode) << c.Args.join(' ').toStdString() << "\n"
                                          << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.Message)))
            << c.Message << ": " << r.err.toStdString();
        // This checks the whole stderr for the server password in every case, including those that
        // fail before any login.
        EXPECT_FALSE(r.err.contains(DavServers().Passwords.value("erika")));
        EXPECT_FALSE(QFile::exists(SyncFile())) << c.Args.join(' ').toStdString();
        EXPECT_EQ(ReadAll(book), original);
    }
    // Among several, the one named.
    const VdxRun chosen =
        Vdx({"sync-setup", book, "--url", root, "--user", "erika", "--addressbook",
             addressBook.path(), "--password-file", pw, "--server-password-file", serverPw});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    EXPECT_TRUE(chosen.err.contains(addressBook.path())) << chosen.err.toStdString();
}

// The test moves the URL to the TLS port of the same Radicale. An unknown certificate is refused
// with exit 4, and the refusal prints its SHA-256 fingerprint in lower-case hex. Pinning the
// upper-case form succeeds, so the fingerprint comparison ignores case, and the pinned setup then
// carries a normal sync.
TEST_F(VdxSyncTest, TakesAnUntrustedCertificateOnlyPinned) {
    CreateBook();
    UseServer(TServerKind::Radicale);
    QUrl tls = addressBook;
    tls.setPort(DavServers().RadicaleTls.port());
    tls.setScheme(QStringLiteral("https"));
    // Setup() reads `addressBook`, so replacing it here makes both later setups and the sync use
    // https.
    addressBook = tls;
    const VdxRun refused = Setup();
    EXPECT_EQ(refused.exitCode, 4) << refused.err.toStdString();
    const QString fingerprint = QString::fromLatin1(DavServers().TlsSha256.toHex());
    EXPECT_TRUE(refused.err.contains(fingerprint)) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(SyncFile()));

    const VdxRun pinned = Setup({"--pin-certificate", fingerprint.toUpper()});
    ASSERT_EQ(pinned.exitCode, 0) << pinned.err.toStdString();
    const VdxRun synced = Sync();
    EXPECT_EQ(synced.exitCode, 0) << synced.err.toStdString();
    EXPECT_TRUE(synced.err.contains(QStringLiteral("Server: 3 neu")));
}

TEST_F(VdxSyncTest, RefusesABookTheProgramHasOpenAndAWrongPassword) {
    CreateBook();
    UseServer(TServerKind::Radicale);
    ASSERT_EQ(Setup().exitCode, 0);
    const QByteArray bookBefore = ReadAll(book), syncBefore = ReadAll(SyncFile());
    {
        // Holding TBookLock in the test stands in for Vindera having the book open. The lock ends
        // at the closing brace, before the password check below.
        TBookLock held(book);
        ASSERT_TRUE(held.Acquire());
        const VdxRun locked = Sync();
        EXPECT_EQ(locked.exitCode, 2);
        EXPECT_TRUE(locked.err.contains(QStringLiteral("in Vindera geöffnet")));
    }
    const QString wrong = dir.filePath(QStringLiteral("wrong"));
    WriteAll(wrong, "falsch\n");
    // A wrong book password exits with 1 and changes nothing. The empty server shows that setup
    // uploads nothing by itself.
    const VdxRun refused = Vdx({"sync", book, "--password-file", wrong});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ReadAll(book), bookBefore);
    EXPECT_EQ(ReadAll(SyncFile()), syncBefore);
    EXPECT_TRUE(CardsOnServer().isEmpty());
}

// A server that takes Digest logins only: the first request of a run meets the challenge, and
// both it and the answer count.
TEST_F(VdxSyncTest, SyncsWithAServerThatWantsDigest) {
    CreateBook();
    UseServer(TServerKind::Radicale);
    // TFakeDav sits in front of Radicale and answers every request with a Digest challenge for
    // erika and her real password. Through rewrites the URL so that setup and sync both go through
    // it.
    TFakeDav fake(DavServers().Radicale);
    fake.SetRules(QStringLiteral(R"([{"action": {"digest": {"user": "erika", "password": "%1"}}}])")
                      .arg(login.Password)
                      .toUtf8());
    addressBook = fake.Through(addressBook);
    const VdxRun setup = Setup();
    ASSERT_EQ(setup.exitCode, 0) << setup.err.toStdString();
    const VdxRun first = Sync();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("Server: 3 neu")));
    const VdxRun again = Sync({"--verbose"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // An unchanged sync otherwise needs one request. Here the challenge adds a second, which makes
    // the count exactly 2.
    EXPECT_EQ(RequestsOf(again), 2);
}

// Books of every version without sync settings: nothing about them changes, and no sync file
// appears, when sync is asked for, when a setup fails, and when a first sync only uploads.
TEST_F(VdxSyncTest, BooksOfEveryVersionStayByteForByte) {
    UseServer(TServerKind::Radicale);
    // Builds the 8-byte file header: the cipher number, then the version, each as a little-endian
    // 32-bit integer.
    const auto header = [](qint32 cipher, quint32 version) {
        QByteArray h(8, '\0');
        qToLittleEndian(cipher, h.data());
        qToLittleEndian(version, h.data() + 4);
        return h;
    };
    // Versions 256 and 257 as an independent implementation writes them: one category, one
    // address (257 with its comment).
    const auto old = [&](quint32 version) {
        QByteArray plain;
        plain.append('\x01');
        plain.append(QByteArray::fromHex("01000000"));
        plain.append(QByteArray::fromHex("0a2800"));
        plain.append(QByteArray::fromHex("01000000"));
        plain.append(QByteArray::fromHex("07000000") + QByteArray::fromHex("0300") + "Alt" +
                     QByteArray::fromHex("04000000") + QByteArray(48, '\0'));
        plain.append(QByteArray::fromHex("07000000") + QByteArray::fromHex("0600") + "M\xFCller");
        for (int i = 0; i < 15; ++i)
            plain.append(QByteArray(2, '\0'));
        if (version >= 257)
            plain.append(QByteArray::fromHex("0500") + "Notiz");
        plain.append(QByteArray(8, '\0') + QByteArray(48, '\0'));
        // Cipher 3 goes into both the header and reference::Encrypt, so the book can only be read
        // if vdx picks the cipher from the header.
        return header(3, version) + reference::Encrypt(3, "Buch-Passwort", plain);
    };
    struct Case {
        const char* Name;
        std::function<void()> Make;
    };
    const Case cases[] = {
        {"256", [&] { WriteAll(book, old(256)); }},
        {"257", [&] { WriteAll(book, old(257)); }},
        {"258",
         [&] {
             // The "258" book comes from create with --cipher RC5, and the "259" book from
             // CreateBook.
             ASSERT_EQ(Vdx({"create", book, "--cipher", "RC5", "--password-file", pw},
                           QJsonDocument(SampleBook()).toJson())
                           .exitCode,
                       0);
         }},
        {"259", [&] { CreateBook(); }},
    };
    const QString wrongServer = dir.filePath(QStringLiteral("wrong-server"));
    WriteAll(wrongServer, "falsch\n");
    // Each case starts with no book and no sync file. A sync without setup exits with 2, a setup
    // with the wrong server password exits with 4, dump still reads the book, and none of this
    // creates a sync file or changes a byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(book);
        QFile::remove(SyncFile());
        c.Make();
        const QByteArray original = ReadAll(book);
        ASSERT_FALSE(original.isEmpty());
        EXPECT_EQ(Sync().exitCode, 2);
        EXPECT_EQ(Vdx({"sync-setup", book, "--url", addressBook.toString(), "--user", "erika",
                       "--password-file", pw, "--server-password-file", wrongServer})
                      .exitCode,
                  4);
        EXPECT_EQ(Vdx({"dump", book, "--password-file", pw}).exitCode, 0);
        EXPECT_FALSE(QFile::exists(SyncFile()));
        EXPECT_EQ(ReadAll(book), original);
        // A fresh, empty address book for each case keeps the previous case's cards off the
        // server. Otherwise the first sync would download them and have to write the book.
        addressBook = NewAddressBook(TServerKind::Radicale);
        ASSERT_EQ(Setup().exitCode, 0);
        const VdxRun synced = Sync();
        EXPECT_EQ(synced.exitCode, 0) << synced.err.toStdString();
        EXPECT_TRUE(
            synced.err.contains(QStringLiteral("Adressbuch: 0 neu, 0 geändert, 0 gelöscht")));
        EXPECT_EQ(ReadAll(book), original);
    }
}

} // namespace
