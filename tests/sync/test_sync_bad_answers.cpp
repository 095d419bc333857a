// vdx sync against a server that answers badly (tests/sync/fake_dav.py in front of Radicale):
// every bad answer gives a German message and exit code 4 and leaves the book and the sync
// file as they were; a run broken off among its uploads is completed by the next.

#include "support/VdxSyncFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

using namespace vindera;

namespace {

// Fixture whose syncs all go through the fake. `fake` and `real` let a test step past the fake to
// act as a second client on Radicale, then route its runs through the fake again.
class BadAnswers : public VdxSyncTest {
protected:
    void SetUp() override {
        // The base SetUp must run before CreateBook and UseServer, which build on what it
        // prepares.
        VdxSyncTest::SetUp();
        CreateBook();
        UseServer(TServerKind::Radicale);
        fake = std::make_unique<TFakeDav>(DavServers().Radicale);
        real = addressBook;
        // `addressBook` is swapped before Setup(), so the setup run also talks to the fake. The
        // fake has no rules yet at that point.
        addressBook = fake->Through(real); // the sync goes through the fake
        const VdxRun setup = Setup();
        // A fatal failure here stops gtest from running the test body, so no case starts from a
        // book that was never set up.
        ASSERT_EQ(setup.exitCode, 0) << setup.err.toStdString();
    }

    // Installs the fake's rules for the next run only, then runs `vdx sync` under a German locale
    // so the messages can be matched against German text. An empty `timeoutMs` sets no timeout
    // variable, so the program's own timeout applies.
    VdxRun SyncWith(const QByteArray& rules, const QString& timeoutMs = QString()) {
        fake->SetRules(rules);
        QProcessEnvironment env;
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        if (!timeoutMs.isEmpty())
            env.insert(QStringLiteral("VINDERA_SYNC_TIMEOUT_MS"), timeoutMs);
        // The empty QByteArray means the run gets nothing on stdin.
        return RunVdx({"sync", book, "--password-file", pw}, QByteArray(), env);
    }

    // Owned by the fixture and created in SetUp, so every test gets its own fake and log.
    std::unique_ptr<TFakeDav> fake;
    // The Radicale URL the fake stands in front of; tests set `addressBook` back to it to reach
    // the server directly.
    QUrl real;
};

TEST_F(BadAnswers, EachGivesAMessageAndChangesNothing) {
    // "[]" sets no rules, so the fake passes everything through. The first sync must succeed so
    // that every case below starts from a synced book and sync file.
    ASSERT_EQ(SyncWith("[]").exitCode, 0);
    // A card that is new on the server: the runs below fetch it, or would.
    addressBook = real;
    SecondClient({"put", "neu.vcf"}, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:neu\r\nN:Neu;Nora;;;\r\n"
                                     "FN:Nora Neu\r\nEND:VCARD\r\n");
    addressBook = fake->Through(real);

    // 1100 × 1024 = 1,126,400 bytes of 'x', above 1 MiB = 1,048,576 bytes, so a card with this
    // NOTE crosses the limit.
    const QByteArray huge = "NOTE:" + QByteArray(1100 * 1024, 'x');
    struct Case {
        const char* Name;
        QByteArray Rules;
        const char* Message;
        // Empty by default, so only a case that names a timeout shortens it.
        QString TimeoutMs{};
    };
    // Each Rules string is a JSON list for the fake. In the 1 MiB case the raw literal is closed
    // and reopened around `huge`, so the replacement reads `NOTE:xxx…`, a JSON `\n` and
    // `END:VCARD`. The silent case gets 1500 ms so the run gives up quickly.
    const Case cases[] = {
        {"401", R"([{"action": {"status": 401, "body": "nein"}}])", "Anmeldung abgelehnt"},
        {"403", R"([{"action": {"status": 403}}])", "verweigert"},
        {"404", R"([{"action": {"status": 404}}])", "(404)"},
        {"500", R"([{"action": {"status": 500}}])", "einen Fehler (500"},
        {"507", R"([{"action": {"status": 507}}])", "Speicher voll"},
        {"a redirect to another host",
         R"([{"action": {"redirect": "OTHER/erika/", "status": 302}}])", "nicht gefolgt"},
        {"malformed XML",
         R"([{"action": {"status": 207, "body": "<multistatus xmlns='DAV:'><response><href>"}}])",
         "kein vollständiges, gültiges XML"},
        {"an answer cut off", R"([{"method": "REPORT", "action": {"cut": true}}])",
         "mitten in der Antwort"},
        {"a card outside the address book",
         R"([{"method": "REPORT", "action": {"rewrite":
             [["(<(?:[A-Za-z0-9]+:)?href>)/erika/[^/<]+/", "\\1/hans/fremd/"]]}}])",
         "außerhalb des Adressbuchs"},
        {"a card without UID",
         R"([{"method": "REPORT", "action": {"rewrite": [["UID:[^\r\n]*\r?\n", ""]]}}])",
         "keine UID"},
        {"a card that is not a vCard",
         R"([{"method": "REPORT", "action": {"rewrite": [["BEGIN:VCARD.*END:VCARD", "Hallo"]]}}])",
         "keine vCard"},
        {"a card larger than 1 MiB",
         R"([{"method": "REPORT", "action": {"rewrite": [["END:VCARD", ")" + huge +
             R"(\nEND:VCARD"]]}}])",
         "größer als 1 MiB"},
        {"a silent server", R"([{"action": {"silent": true}}])", "antwortet nicht",
         QStringLiteral("1500")},
    };
    // Every case must leave book and sync file byte for byte as they were, so each snapshot also
    // equals the state after the first good sync.
    for (const Case& c : cases) {
        // Adds the case's name to any failure message inside the loop.
        SCOPED_TRACE(c.Name);
        const QByteArray bookBefore = ReadAll(book), syncBefore = ReadAll(SyncFile());
        const VdxRun r = SyncWith(c.Rules, c.TimeoutMs);
        EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.Message))) << r.err.toStdString();
        // Neither the password nor any field of Nora's card may appear in a message, whichever
        // answer caused it.
        EXPECT_FALSE(r.err.contains(login.Password));
        EXPECT_FALSE(r.err.contains(QLatin1String("Nora"))) << "no card content in a message";
        EXPECT_EQ(ReadAll(book), bookBefore);
        EXPECT_EQ(ReadAll(SyncFile()), syncBefore);
    }
    // The redirect case points at a host the fake logs as "other". A logged request to it would
    // mean vdx followed the redirect.
    for (const QJsonObject& request : fake->Log())
        EXPECT_NE(request.value("server").toString(), QLatin1String("other"))
            << "the other host was asked";

    // Nothing was lost on the way: the next good run brings the new card.
    const VdxRun good = SyncWith("[]");
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    // Only the first line of the report is checked: the book gets exactly one new record.
    EXPECT_TRUE(good.err.startsWith(QStringLiteral("Adressbuch: 1 neu, 0 geändert, 0 gelöscht")))
        << good.err.toStdString();
}

// The certificate is no longer the one confirmed.
TEST_F(VdxSyncTest, ACertificateThatChangedStopsTheSync) {
    // Uses the plain fixture without a fake, because the check is between vdx and the TLS endpoint
    // itself.
    CreateBook();
    UseServer(TServerKind::Radicale);
    addressBook.setScheme(QStringLiteral("https"));
    addressBook.setPort(DavServers().RadicaleTls.port());
    // The server's real SHA-256 fingerprint in hex; it is pinned at setup and must reappear in the
    // error message.
    const QString fingerprint = QString::fromLatin1(DavServers().TlsSha256.toHex());
    ASSERT_EQ(Setup({"--pin-certificate", fingerprint}).exitCode, 0);
    // A good sync first proves the pinned fingerprint matches, so the later failure comes only
    // from the altered pin.
    ASSERT_EQ(Sync().exitCode, 0);
    {
        // Opens the sync file with the book password and writes it back with the same key,
        // changing only the pin. Any other difference would make the byte comparison below
        // meaningless.
        TSyncState state;
        TSyncFileKey key;
        ASSERT_EQ(ReadSyncFile(SyncFile(), QStringLiteral("Buch-Passwort"), state, key),
                  TSyncFileStatus::Opened);
        // Any 32 bytes other than the server's digest make the stored pin disagree with the
        // certificate.
        state.Settings.PinnedSha256 = QByteArray(32, '\x11');
        QString error;
        ASSERT_TRUE(WriteSyncFile(SyncFile(), state, key, error));
    }
    // The snapshot is taken after the pin was altered, so the failing run must leave even that
    // altered file untouched.
    const QByteArray bookBefore = ReadAll(book), syncBefore = ReadAll(SyncFile());
    const VdxRun r = Sync();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nicht vertraut"))) << r.err.toStdString();
    // The message shows the fingerprint the server presents now, not the stored pin.
    EXPECT_TRUE(r.err.contains(fingerprint));
    EXPECT_EQ(ReadAll(book), bookBefore);
    EXPECT_EQ(ReadAll(SyncFile()), syncBefore);
}

// Reuses BadAnswers' members and SyncWith but replaces its SetUp to create a larger book.
class BrokenOff : public BadAnswers {
protected:
    // Calls VdxSyncTest::SetUp directly, not BadAnswers::SetUp, because the book must be built
    // from the extended JSON.
    void SetUp() override {
        QJsonObject json = SampleBook();
        QJsonArray addresses = json.value("addresses").toArray();
        // Adds five records named Name0 to Name4 in category 1 to the sample's own.
        // ExpectEachOnce(8) below counts these together with the sample's records.
        for (int i = 0; i < 5; ++i)
            addresses.append(QJsonObject{{"CategoryId", 1},
                                         {"LastName", QStringLiteral("Name%1").arg(i)},
                                         {"TelPrivate", QStringLiteral("030 %1").arg(i)}});
        json.insert("addresses", addresses);
        // The JSON is prepared before the base SetUp, which does not depend on it; CreateBook then
        // writes it.
        VdxSyncTest::SetUp();
        CreateBook(json);
        UseServer(TServerKind::Radicale);
        fake = std::make_unique<TFakeDav>(DavServers().Radicale);
        real = addressBook;
        addressBook = fake->Through(real);
        ASSERT_EQ(Setup().exitCode, 0);
    }

    // Each name once in the book and once on the server.
    void ExpectEachOnce(int count) {
        addressBook = real;
        QStringList server, local;
        for (const QJsonValue& card : ReadBack())
            server << card.toObject().value("n").toArray().at(0).toString();
        for (const QJsonValue& a : Addresses())
            local << a.toObject().value("LastName").toString();
        server.sort();
        local.sort();
        EXPECT_EQ(server.size(), count);
        EXPECT_EQ(server, local);
        // removeDuplicates returns how many entries it dropped. Zero on the server list means no
        // name is there twice, and the equality above carries this over to the book.
        EXPECT_EQ(server.removeDuplicates(), 0);
        addressBook = fake->Through(real);
    }
};

// vdx is killed while it waits for the answer to an upload the server has taken.
TEST_F(BrokenOff, AKilledSyncIsCompletedByTheNext) {
    // The first two PUTs pass unchanged (an empty rewrite list). The third is handed to the
    // server, but its answer is held back, so vdx waits on it.
    fake->SetRules(R"([{"method": "PUT", "times": 2, "action": {"rewrite": []}},
                       {"method": "PUT", "times": 1, "action": {"hang": true}}])");
    QProcess vdx;
    // The child calls setsid() before it execs, so it runs in its own session.
    vdx.setChildProcessModifier([] { setsid(); });
    // Started with QProcess rather than RunVdx because the test must kill it while it is still
    // running.
    vdx.start(QStringLiteral(VDX_BINARY), {"sync", book, "--password-file", pw});
    ASSERT_TRUE(vdx.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Counts PUTs in the fake's log; each comparison adds 1 for a PUT and 0 otherwise.
    const auto puts = [&] {
        int n = 0;
        for (const QJsonObject& request : fake->Log())
            n += request.value("method").toString() == QLatin1String("PUT");
        return n;
    };
    // Polls every 50 ms for the third PUT. It gives up after 60 s or as soon as vdx has exited on
    // its own.
    while (puts() < 3 && waited.elapsed() < 60000 && vdx.state() != QProcess::NotRunning)
        QThread::msleep(50);
    // Exactly three: the two that passed and the hanging one. Fewer would mean vdx stopped or
    // stalled earlier.
    ASSERT_EQ(puts(), 3);
    // On Unix QProcess::kill sends SIGKILL, so vdx gets no chance to write anything more.
    vdx.kill();
    ASSERT_TRUE(vdx.waitForFinished(10000));

    fake->SetRules("[]");
    // With no rules the next run must finish the interrupted uploads.
    const VdxRun completed = Sync();
    EXPECT_EQ(completed.exitCode, 0) << completed.err.toStdString();
    ExpectEachOnce(8);
    const VdxRun after = Sync();
    // A further run finds nothing to do on either side, so the completing run also recorded what
    // it uploaded.
    EXPECT_TRUE(after.err.startsWith(QStringLiteral("Adressbuch: 0 neu, 0 geändert, 0 gelöscht\n"
                                                    "Server: 0 neu, 0 geändert, 0 gelöscht\n")))
        << after.err.toStdString();
}

// The server refuses an upload for want of room: exit 4, and the next run completes.
TEST_F(BrokenOff, AnUploadRefusedIsCompletedByTheNext) {
    // The first PUT passes, the second gets 507. The run stops with part of the book uploaded.
    const VdxRun refused = SyncWith(R"([{"method": "PUT", "times": 1, "action": {"rewrite": []}},
                                        {"method": "PUT", "times": 1, "action": {"status": 507}}])");
    EXPECT_EQ(refused.exitCode, 4) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Speicher voll")));
    // The follow-up run must upload the rest without creating a second copy of the first card.
    const VdxRun completed = SyncWith("[]");
    EXPECT_EQ(completed.exitCode, 0) << completed.err.toStdString();
    ExpectEachOnce(8);
}

} // namespace
