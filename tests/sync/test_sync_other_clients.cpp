// vdx sync beside clients that are not ours: a reader and writer of plain HTTP and vobject
// (tests/sync/second_client.py), and vdirsyncer with a folder of vCards, on Radicale and on
// Xandikos.

#include "support/VdxSyncFixture.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Each test runs once for every server kind listed in INSTANTIATE_TEST_SUITE_P at the end, with
// GetParam() choosing the server.
class OtherClients : public VdxSyncTest, public ::testing::WithParamInterface<TServerKind> {
protected:
    // The order matters: the book must exist and the server be chosen before Setup; a failed setup
    // stops the test, because every later sync would fail too.
    void SetUpSync(const QJsonObject& json = SampleBook()) {
        CreateBook(json);
        UseServer(GetParam());
        const VdxRun setup = Setup();
        ASSERT_EQ(setup.exitCode, 0) << setup.err.toStdString();
    }

    // Uses EXPECT rather than ASSERT, so a failed sync is reported but the test goes on, and the
    // returned run lets callers check the summary on stderr.
    VdxRun SyncOk(const QStringList& more = {}) {
        const VdxRun r = Sync(more);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r;
    }

    // The card the second client read for the family name.
    static QJsonObject CardOf(const QJsonArray& cards, const QString& family) {
        for (const QJsonValue& card : cards)
            if (card.toObject().value("n").toArray().at(0).toString() == family)
                return card.toObject();
        ADD_FAILURE() << "no card for " << family.toStdString();
        return {};
    }
    // Unlike CardOf, a miss is not a failure: the empty object it returns is how the tests check
    // that a record is gone.
    static QJsonObject AddressOf(const QJsonArray& addresses, const QString& last) {
        for (const QJsonValue& address : addresses)
            if (address.toObject().value("LastName").toString() == last)
                return address.toObject();
        return {};
    }
    // Builds the [types, value] pair the second client reports, e.g. Typed({"HOME", "VOICE"},
    // "0221 123") gives [["HOME","VOICE"],"0221 123"]; an empty list gives [[], value].
    static QJsonArray Typed(std::initializer_list<const char*> types, const QString& value) {
        QJsonArray list;
        for (const char* type : types)
            list.append(QLatin1String(type));
        return QJsonArray{list, value};
    }
};

TEST_P(OtherClients, AFirstUploadReadsBackWithEqualFieldsAndNoBankDetails) {
    SetUpSync();
    SyncOk();
    const QJsonArray cards = ReadBack();
    // One card for each record in the sample book.
    ASSERT_EQ(cards.size(), 3);
    for (const QJsonValue& value : cards) {
        const QJsonObject card = value.toObject();
        EXPECT_TRUE(card.value("href").toString().endsWith(card.value("uid").toString() + ".vcf"));
        // The uid must be a lowercase version 4 UUID: a '4' opens the third group and 8, 9, a or b
        // opens the fourth.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                      "[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(card.value("uid").toString())
                        .hasMatch())
            << card.value("uid").toString().toStdString();
        // Bank details in the records are never uploaded: neither the account number nor the bank
        // name may appear in any card's text.
        EXPECT_FALSE(card.value("text").toString().contains(QLatin1String("DE0212")));
        EXPECT_FALSE(card.value("text").toString().contains(QLatin1String("Musterbank")));
    }
    const QJsonObject erika = CardOf(cards, QStringLiteral("Müller"));
    EXPECT_EQ(erika.value("fn").toString(), QStringLiteral("Erika Müller"));
    // N always has five components, with empty strings for the parts the record does not fill.
    EXPECT_EQ(erika.value("n").toArray(), QJsonArray({"Müller", "Erika", "", "", ""}));
    EXPECT_EQ(erika.value("tel").toArray(), QJsonArray{Typed({"HOME", "VOICE"}, "0221 123")});
    EXPECT_EQ(erika.value("email").toArray(),
              QJsonArray{Typed({"HOME", "INTERNET"}, "erika@example.org")});
    EXPECT_EQ(erika.value("categories").toArray(), QJsonArray{"Privat"});
    const QJsonObject hans = CardOf(cards, QStringLiteral("Schmidt"));
    EXPECT_EQ(hans.value("email").toArray(),
              QJsonArray{Typed({"INTERNET", "WORK"}, "hans@firma.example")});
    EXPECT_EQ(hans.value("categories").toArray(), QJsonArray{"Geschäftlich"});
    const QJsonObject karl = CardOf(cards, QStringLiteral("Korn"));
    // ADR has seven components in vCard order; the street is third, the city fourth and the
    // postcode sixth.
    const QJsonArray street{"", "", "Hauptstr. 5", "Köln", "", "50667", ""};
    const QJsonArray homeStreet{QJsonArray{"HOME"}, street};
    EXPECT_EQ(karl.value("adr").toArray(), QJsonArray{homeStreet});
}

TEST_P(OtherClients, EditsAdditionsAndDeletionsThereArePulledBack) {
    QJsonObject json = SampleBook();
    QJsonArray addresses = json.value("addresses").toArray();
    // Seven more records, so the book is bigger than the sample and the counts below are not all
    // trivially small.
    for (int i = 0; i < 7; ++i)
        addresses.append(QJsonObject{{"CategoryId", 1},
                                     {"LastName", QStringLiteral("Name%1").arg(i)},
                                     {"TelPrivate", QStringLiteral("030 %1").arg(i)}});
    json.insert("addresses", addresses);
    SetUpSync(json);
    SyncOk();
    const QJsonArray cards = ReadBack();
    // The second client changes the phone and adds a note on Müller's card, deletes Schmidt's and
    // uploads a new card, one change of each kind.
    SecondClient({"edit", CardOf(cards, QStringLiteral("Müller")).value("uid").toString(),
                  R"({"tel": [[["HOME", "VOICE"], "0221 999"]], "note": ["Neue Nummer"]})"});
    SecondClient({"delete", CardOf(cards, QStringLiteral("Schmidt")).value("uid").toString()});
    SecondClient({"put", "vom-telefon.vcf"},
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:vom-telefon\r\nN:Telefon;Tina;;;\r\n"
                 "FN:Tina Telefon\r\nTEL;TYPE=CELL:0171 5\r\nCATEGORIES:Familie\r\nEND:VCARD\r\n");

    const VdxRun synced = SyncOk();
    // The "Adressbuch" line counts changes pulled into the book and the "Server" line changes
    // pushed; each of the three edits made there is pulled, and nothing goes up.
    EXPECT_TRUE(synced.err.startsWith(QStringLiteral("Adressbuch: 1 neu, 1 geändert, 1 gelöscht\n"
                                                     "Server: 0 neu, 0 geändert, 0 gelöscht\n")))
        << synced.err.toStdString();
    const QJsonObject dumped = DumpJson();
    const QJsonArray now = dumped.value("addresses").toArray();
    // 3 sample records + 7 added − 1 deleted + 1 new card = 10.
    EXPECT_EQ(now.size(), 10);
    EXPECT_EQ(AddressOf(now, QStringLiteral("Müller")).value("TelPrivate").toString(), "0221 999");
    EXPECT_EQ(AddressOf(now, QStringLiteral("Müller")).value("Comment").toString(), "Neue Nummer");
    // The account number never went to the server, so pulling Müller's edited card must not erase
    // it.
    EXPECT_EQ(AddressOf(now, QStringLiteral("Müller")).value("KontoNummer").toString(),
              "DE02120300000000202051")
        << "what never went up stays";
    EXPECT_TRUE(AddressOf(now, QStringLiteral("Schmidt")).isEmpty());
    const QJsonObject tina = AddressOf(now, QStringLiteral("Telefon"));
    EXPECT_EQ(tina.value("MobilPrivate").toString(), "0171 5");
    // -1 makes the comparison below fail if the dump has no category named "Familie".
    int familie = -1;
    for (const QJsonValue& category : dumped.value("categories").toArray())
        if (category.toObject().value("CatName").toString() == QLatin1String("Familie"))
            familie = category.toObject().value("CatId").toInt();
    EXPECT_EQ(tina.value("CategoryId").toInt(), familie);

    // A second sync right after must find nothing to do, so the pulled changes are not echoed back
    // to the server.
    const VdxRun again = SyncOk();
    EXPECT_TRUE(again.err.startsWith(QStringLiteral("Adressbuch: 0 neu, 0 geändert, 0 gelöscht\n"
                                                    "Server: 0 neu, 0 geändert, 0 gelöscht\n")));
    EXPECT_EQ(ReadBack().size(), 10);
}

TEST_P(OtherClients, FieldsTheRecordHasNoRoomForSurviveALocalEdit) {
    QJsonObject empty = SampleBook();
    empty.insert("addresses", QJsonArray());
    SetUpSync(empty);
    // The card carries more than a record can hold: three phones, two emails, a prefix,
    // organisation, title, nickname, a grouped URL with a label, an unknown property and a photo.
    SecondClient({"put", "reich.vcf"},
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:reich\r\nN:Reich;Rita;;Dr.;\r\n"
                 "FN:Dr. Rita Reich\r\nNICKNAME:Riri\r\nORG:Reich AG;Vorstand\r\n"
                 "TITLE:Vorsitzende\r\nTEL;TYPE=HOME,VOICE:0221 1\r\nTEL;TYPE=HOME,VOICE:0221 2\r\n"
                 "TEL;TYPE=HOME,VOICE:0221 3\r\nEMAIL;TYPE=HOME:rita@example.org\r\n"
                 "EMAIL;TYPE=HOME:zweite@example.org\r\nitem1.URL:https://reich.example\r\n"
                 "item1.X-ABLABEL:Firma\r\nX-FOO;X-BAR=1:eigen\r\nNOTE:Notiz\r\n"
                 "PHOTO;ENCODING=b;TYPE=JPEG:/9j/"
                 "4AAQSkZJRgABAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJw=="
                 "\r\nEND:VCARD\r\n");
    SyncOk();
    QJsonObject dumped = DumpJson();
    QJsonArray addresses = dumped.value("addresses").toArray();
    ASSERT_EQ(addresses.size(), 1);
    QJsonObject rita = addresses[0].toObject();
    // Of all that the record cannot hold, none is folded into the comment; it keeps just the note.
    EXPECT_EQ(rita.value("Comment").toString(), "Notiz") << "nothing else goes into the comment";
    // Of the three home phones only the first fits the record.
    EXPECT_EQ(rita.value("TelPrivate").toString(), "0221 1");
    EXPECT_EQ(rita.value("WebSite").toString(), "https://reich.example");

    // A local edit of the first phone and the first email, written back by rebuilding the book
    // from the changed dump.
    rita.insert("TelPrivate", QStringLiteral("0221 100"));
    rita.insert("PEmail", QStringLiteral("rita@reich.example"));
    addresses[0] = rita;
    dumped.insert("addresses", addresses);
    Recreate(dumped);
    const VdxRun synced = SyncOk();
    // The local edit goes up as one change to an existing card, not as a new card.
    EXPECT_TRUE(synced.err.contains(QStringLiteral("Server: 0 neu, 1 geändert, 0 gelöscht")))
        << synced.err.toStdString();

    const QJsonObject card = CardOf(ReadBack(), QStringLiteral("Reich"));
    // Only the first phone is replaced; the second and third stay in their order.
    EXPECT_EQ(card.value("tel").toArray(),
              QJsonArray({Typed({"HOME", "VOICE"}, "0221 100"), Typed({"HOME", "VOICE"}, "0221 2"),
                          Typed({"HOME", "VOICE"}, "0221 3")}));
    EXPECT_EQ(card.value("email").toArray(), QJsonArray({Typed({"HOME"}, "rita@reich.example"),
                                                         Typed({"HOME"}, "zweite@example.org")}));
    // The prefix the record had no room for survives the edit.
    EXPECT_EQ(card.value("n").toArray(), QJsonArray({"Reich", "Rita", "", "Dr.", ""}));
    EXPECT_EQ(card.value("org").toArray(), QJsonArray{Typed({}, "Reich AG;Vorstand")});
    EXPECT_EQ(card.value("title").toArray(), QJsonArray{Typed({}, "Vorsitzende")});
    EXPECT_EQ(card.value("photo").toArray().size(), 1);
    // Properties with no place in the parsed card show up under "x", keyed by name, and must all
    // survive the edit.
    EXPECT_EQ(card.value("x").toObject().value("NICKNAME").toArray(), QJsonArray{"Riri"});
    EXPECT_EQ(card.value("x").toObject().value("X-FOO").toArray(), QJsonArray{"eigen"});
    EXPECT_EQ(card.value("x").toObject().value("X-ABLABEL").toArray(), QJsonArray{"Firma"});
    EXPECT_EQ(card.value("note").toArray(), QJsonArray{Typed({}, "Notiz")});
}

// vdirsyncer keeps a folder of vCards in step with the same address book; it and vdx take
// turns, three rounds, each side changing something in each.
TEST_P(OtherClients, VdirsyncerAndVdxInTurnsMakeNoDuplicates) {
    SetUpSync();
    const QString folder = dir.filePath(QStringLiteral("vcards"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Pairs the folder ("local") with the address book ("remote"); "b wins" settles conflicts for
    // the server, and the status files stay inside the temporary directory.
    QString config = QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n\n"
                                    "[pair book]\na = \"local\"\nb = \"remote\"\n"
                                    "collections = null\nconflict_resolution = \"b wins\"\n\n"
                                    "[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                                    "fileext = \".vcf\"\n\n[storage remote]\ntype = \"carddav\"\n"
                                    "url = \"%3\"\n")
                         .arg(dir.path(), folder, addressBook.toString());
    // Credentials go into the config only when the login has a password.
    if (!login.Password.isEmpty())
        config += QStringLiteral("username = \"%1\"\npassword = \"%2\"\n")
                      .arg(login.User, login.Password);
    WriteAll(dir.filePath(QStringLiteral("vdirsyncer.conf")), config.toUtf8());
    const auto vdirsyncer = [&](const QString& command) {
        QProcess p;
        p.start(QStringLiteral("vdirsyncer"),
                {QStringLiteral("-c"), dir.filePath(QStringLiteral("vdirsyncer.conf")), command});
        // Stdin is closed so vdirsyncer reads end of input instead of waiting on it.
        p.closeWriteChannel();
        // Waits up to two minutes (120000 ms) for each run.
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    const auto files = [&] {
        return QDir(folder).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    };
    const auto fileOf = [&](const QString& family) {
        for (const QString& name : files()) {
            const QString text = QString::fromUtf8(ReadAll(QDir(folder).filePath(name)));
            // Searches for "\nN:" followed by the family name and ';', so the name must be the
            // first component of N; the first file in name order that matches is returned.
            if (text.contains(QStringLiteral("\nN:") + family + u';'))
                return QDir(folder).filePath(name);
        }
        ADD_FAILURE() << "no file for " << family.toStdString();
        return QString();
    };
    // Names in the book, the server's cards and the folder: one each, the same everywhere.
    const auto agree = [&](int expected) {
        QStringList book, server;
        for (const QJsonValue& a : Addresses())
            book << a.toObject().value("LastName").toString();
        for (const QJsonValue& c : ReadBack())
            server << c.toObject().value("n").toArray().at(0).toString();
        book.sort();
        server.sort();
        EXPECT_EQ(book.size(), expected);
        EXPECT_EQ(book, server);
        EXPECT_EQ(files().size(), expected);
        EXPECT_EQ(book.removeDuplicates(), 0);
    };
    // Discovery runs once, before the first sync of the pair.
    vdirsyncer(QStringLiteral("discover"));

    // Each round: vdx syncs, vdirsyncer pulls, the folder gains a card and changes Korn,
    // vdirsyncer pushes, the book gains a record and changes Schmidt, vdx syncs, vdirsyncer pulls,
    // then all three sides are compared.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        SyncOk();
        vdirsyncer(QStringLiteral("sync"));
        // There: a new card and a changed one.
        const QString uid = QStringLiteral("vdirsyncer-%1").arg(round);
        WriteAll(QDir(folder).filePath(uid + QStringLiteral(".vcf")),
                 QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:Ordner%2;Olga;;;\r\n"
                                "FN:Olga Ordner%2\r\nEMAIL:olga%2@example.org\r\nEND:VCARD\r\n")
                     .arg(uid)
                     .arg(round)
                     .toUtf8());
        const QString korn = fileOf(QStringLiteral("Korn"));
        QString text = QString::fromUtf8(ReadAll(korn));
        // Drops any earlier NOTE line first, so the card ends up with exactly one note after each
        // round instead of collecting them.
        text.replace(QRegularExpression(QStringLiteral("NOTE:[^\r\n]*\r?\n")), QString());
        text.replace(QLatin1String("END:VCARD"),
                     QStringLiteral("NOTE:Runde %1 im Ordner\r\nEND:VCARD").arg(round));
        WriteAll(korn, text.toUtf8());
        vdirsyncer(QStringLiteral("sync"));
        // Here: a new record and a changed one.
        QJsonObject json = DumpJson();
        QJsonArray addresses = json.value("addresses").toArray();
        for (int i = 0; i < addresses.size(); ++i) {
            QJsonObject a = addresses[i].toObject();
            if (a.value("LastName").toString() == QLatin1String("Schmidt"))
                a.insert("TelBusiness", QStringLiteral("030 %1").arg(round));
            // QJsonArray holds copies, so each element, changed or not, is written back for the
            // Schmidt edit to stick.
            addresses[i] = a;
        }
        addresses.append(QJsonObject{{"CategoryId", 1},
                                     {"LastName", QStringLiteral("Buch%1").arg(round)},
                                     {"FirstName", "Bernd"}});
        json.insert("addresses", addresses);
        Recreate(json);
        const VdxRun synced = SyncOk();
        // From the folder: Olga's new card and Korn's note; from the book: Bernd's new record and
        // Schmidt's phone.
        EXPECT_TRUE(
            synced.err.startsWith(QStringLiteral("Adressbuch: 1 neu, 1 geändert, 0 gelöscht\n"
                                                 "Server: 1 neu, 1 geändert, 0 gelöscht\n")))
            << synced.err.toStdString();
        vdirsyncer(QStringLiteral("sync"));
        // Each round adds one card in the folder and one record in the book: 5 after round 1, 9
        // after round 3.
        agree(3 + 2 * round);
        EXPECT_TRUE(ReadAll(fileOf(QStringLiteral("Schmidt")))
                        .contains(QByteArray("030 ") + QByteArray::number(round)));
        const QJsonObject karl = [&] {
            for (const QJsonValue& a : Addresses())
                if (a.toObject().value("LastName").toString() == QLatin1String("Korn"))
                    return a.toObject();
            return QJsonObject();
        }();
        // The note written in the folder reached the book as Korn's comment.
        EXPECT_EQ(karl.value("Comment").toString(),
                  QStringLiteral("Runde %1 im Ordner").arg(round));
    }
    // After the last vdirsyncer pull, nothing is left to sync either way.
    EXPECT_TRUE(SyncOk().err.startsWith(QStringLiteral("Adressbuch: 0 neu, 0 geändert, 0 gelöscht\n"
                                                       "Server: 0 neu, 0 geändert, 0 gelöscht\n")));
}

// Names each instance after its server, so failures show which server they came from.
INSTANTIATE_TEST_SUITE_P(Servers, OtherClients,
                         ::testing::Values(TServerKind::Radicale, TServerKind::Xandikos),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

} // namespace
