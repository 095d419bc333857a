/*
 * Runs the vdx binary as a child process for sync tests, against a temporary directory that holds
 * the book, its password file and a server password file. SetUp must run first. CreateBook then
 * seals a book from JSON, and UseServer picks a login and a fresh address book; only after that do
 * Setup and Sync have a URL and credentials to pass. DumpJson and Addresses read the book back
 * through `vdx dump`. SecondClient, ReadBack and CardsOnServer look at the address book from
 * outside, through a Python script and through the library's own CardDAV client.
 */
#pragma once

// A book, vdx and a fresh address book on one of the test servers, for the tests that run the
// sync as a user runs it.

#include "support/DavServers.h"
#include "support/TestFiles.h"
#include "support/VdxRun.h"
#include "sync/CardDavClient.h"
#include "sync/SyncFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vindera {

// Three people, one with bank details.
inline QJsonObject SampleBook() {
    // Builds one address object. Category id, last name and first name are always set; then each
    // extra pair is inserted as a UTF-8 string. A key given twice in more keeps the later value,
    // since QJsonObject::insert replaces.
    const auto address = [](int category, const char* last, const char* first,
                            std::initializer_list<std::pair<const char*, const char*>> more) {
        QJsonObject a{{"CategoryId", category},
                      {"LastName", QString::fromUtf8(last)},
                      {"FirstName", QString::fromUtf8(first)}};
        for (const auto& [key, value] : more)
            a.insert(QLatin1String(key), QString::fromUtf8(value));
        return a;
    };
    // CategoryId values 1 and 2 in the addresses match the two CatId entries, so every sample
    // address lands in a listed category.
    return QJsonObject{
        {"categories", QJsonArray{QJsonObject{{"CatId", 1}, {"CatName", "Privat"}},
                                  QJsonObject{{"CatId", 2}, {"CatName", "Geschäftlich"}}}},
        {"addresses", QJsonArray{address(1, "Müller", "Erika",
                                         {{"TelPrivate", "0221 123"},
                                          {"PEmail", "erika@example.org"},
                                          {"KontoNummer", "DE02120300000000202051"},
                                          {"NameDerBank", "Musterbank"}}),
                                 address(2, "Schmidt", "Hans", {{"BEmail", "hans@firma.example"}}),
                                 address(1, "Korn", "Karl",
                                         {{"Street", "Hauptstr. 5"}, {"Location", "50667 Köln"}})}},
    };
}

class VdxSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoreApp();
        // A fatal failure in SetUp stops the test body from running, so no later step uses a path
        // into a missing directory.
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("erika.Vdx"));
        pw = dir.filePath(QStringLiteral("pw"));
        serverPw = dir.filePath(QStringLiteral("server-pw"));
        // The book password ends in a newline, the same way UseServer writes the server password.
        // Every vdx call in the fixture passes this file with --password-file.
        WriteAll(pw, "Buch-Passwort\n");
    }

    // Only LC_ALL is given. RunVdx sets it on top of this process's environment, so vdx runs in a
    // German UTF-8 locale whatever the machine's own locale is.
    VdxRun Vdx(const QStringList& args, const QByteArray& input = QByteArray()) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        return RunVdx(args, input, env);
    }

    // A sealed book (cheap parameters) with the sample's addresses.
    void CreateBook(const QJsonObject& json = SampleBook()) {
        // The tiny argon2id memory and the single iteration keep each create fast. ASSERT_EQ here
        // returns only from CreateBook, not from the calling test.
        const VdxRun r =
            Vdx({"create", book, "--cipher", "TwoFish", "--kdf", "argon2id", "--kdf-memory", "8192",
                 "--kdf-iterations", "1", "--kdf-parallelism", "1", "--password-file", pw},
                QJsonDocument(json).toJson());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // Must run before Setup, SecondClient or CardsOnServer, since they read login and addressBook.
    // Each call replaces both.
    void UseServer(TServerKind kind, const QString& user = QStringLiteral("erika")) {
        login = ServerLogin(kind, user);
        if (login.User.isEmpty())
            login.User = QStringLiteral("erika"); // Xandikos takes anyone
        // An empty server password still writes a file holding just a newline.
        WriteAll(serverPw, login.Password.toUtf8() + "\n");
        addressBook = NewAddressBook(kind, QStringLiteral("Kontakte"), user);
    }

    // Extra flags in more come after the fixed arguments. Both passwords travel by file, never on
    // the command line.
    VdxRun Setup(const QStringList& more = {}) {
        return Vdx(QStringList{"sync-setup", book, "--url", addressBook.toString(), "--user",
                               login.User, "--password-file", pw, "--server-password-file",
                               serverPw} +
                   more);
    }
    VdxRun Sync(const QStringList& more = {}) {
        return Vdx(QStringList{"sync", book, "--password-file", pw} + more);
    }
    QString SyncFile() const { return SyncFilePathOf(book); }

    // Yields an empty object when the dump output is not a JSON object; a non-zero exit is
    // recorded as a failure first.
    QJsonObject DumpJson() {
        const VdxRun r = Vdx({"dump", book, "--password-file", pw});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    // The book written anew from JSON, as `vdx create` over it does: a change from outside.
    void Recreate(const QJsonObject& json) {
        const VdxRun r =
            Vdx({"create", book, "--cipher", "TwoFish", "--kdf", "argon2id", "--kdf-memory", "8192",
                 "--kdf-iterations", "1", "--kdf-parallelism", "1", "--password-file", pw},
                QJsonDocument(json).toJson());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // tests/sync/second_client.py on the address book; its standard output.
    QByteArray SecondClient(const QStringList& args, const QByteArray& input = QByteArray()) {
        // The script gets the first element of args (an empty string when args is empty), the
        // address book URL, the user, or "-" when there is no password, the password, and then the
        // rest of args.
        QProcess client;
        client.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral(VINDERA_SOURCE_DIR "/tests/sync/second_client.py"),
                                 args.value(0), addressBook.toString(),
                                 login.Password.isEmpty() ? QStringLiteral("-") : login.User,
                                 login.Password} +
                         args.mid(1));
        EXPECT_TRUE(client.waitForStarted());
        client.write(input);
        client.closeWriteChannel();
        // Waits up to 60 seconds. Standard output is returned even when the exit code check fails,
        // with standard error shown in the failure message.
        EXPECT_TRUE(client.waitForFinished(60000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return client.readAllStandardOutput();
    }
    // Every card as the second client reads it.
    QJsonArray ReadBack() { return QJsonDocument::fromJson(SecondClient({"read"})).array(); }

    QJsonArray Addresses() {
        const VdxRun r = Vdx({"dump", book, "--password-file", pw});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Empty when the dump has no "addresses" array.
        return QJsonDocument::fromJson(r.out).object().value("addresses").toArray();
    }

    // The cards on the server, as another client sees them.
    QStringList CardsOnServer() {
        // A copy of the login pointed straight at the address book, so the transport talks to it
        // and not to the server's root.
        TDavServer other = login;
        other.Url = addressBook;
        TDavTransport transport(other);
        TCardDavClient client(transport);
        QVector<TCardRef> refs;
        // Lists the hrefs first, then fetches all of them in one call. The client's Problem
        // message explains a failed listing.
        EXPECT_TRUE(client.ListCards(addressBook, refs)) << client.Problem().Message.toStdString();
        QStringList hrefs;
        for (const TCardRef& ref : refs)
            hrefs << ref.Href;
        QVector<TFetchedCard> cards;
        EXPECT_TRUE(client.FetchCards(addressBook, hrefs, cards));
        // Only each card's text is kept, in the order FetchCards returned them.
        QStringList texts;
        for (const TFetchedCard& card : cards)
            texts << card.Text;
        return texts;
    }

    // book, pw and serverPw are paths inside dir, set in SetUp and removed with dir when the
    // fixture goes. login and addressBook stay empty until UseServer.
    QTemporaryDir dir;
    QString book, pw, serverPw;
    TDavServer login;
    QUrl addressBook;
};

} // namespace vindera
