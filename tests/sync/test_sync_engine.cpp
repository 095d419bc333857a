// One sync of a book in memory with a fresh address book on Radicale and on Xandikos; the
// other side's changes are made by hand, as a phone would make them.

#include "model/TypeDef.h"
#include "storage/AddressFile.h"
#include "storage/CipherSet.h"
#include "support/DavServers.h"
#include "sync/SyncEngine.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace vindera;

namespace {

// Password used for every write of the book in these tests.
const QString kPassword = QStringLiteral("Buch-Passwort");
// Category ids of the defaults that SetNewBookDefaults creates.
constexpr std::int32_t kPrivat = 0, kBusiness = 1;

// A card as the second client sees it. Href and ETag make later PUTs and DELETEs conditional on
// this exact version.
struct TOnServer {
    QString Href;
    QByteArray ETag;
    QString Text;
};

// Parametrised by server kind. Each test gets its own temporary directory, a fresh address book
// named "Kontakte" and sync settings pointing at it.
class SyncEngineTest : public ::testing::TestWithParam<TServerKind> {
protected:
    void SetUp() override {
        CoreApp();
        // Messages and plan lines are compared in German, for example "3 Adressen" or "Geändert".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("erika.Vdx"));
        login = ServerLogin(GetParam());
        book = NewAddressBook(GetParam(), QStringLiteral("Kontakte"));
        // The login's URL is narrowed to the address book, so the second client's transport
        // addresses it directly.
        login.Url = book;
        state.Settings.Server = login.Url;
        state.Settings.User = login.User;
        state.Settings.Password = login.Password;
        state.Settings.AddressBook = book;
        state.Settings.AddressBookName = QStringLiteral("Kontakte");
        SetNewBookDefaults(project); // "Privat" (0) and "Geschäftlich" (1)
    }

    // Runs one sync on `state`. The book-save callback writes the file and returns its digest; the
    // state-save callback only counts, and fails while `failStateSaves` is set. With `through`,
    // both the transport and the state's address book point at a fake for this run only.
    TSyncResult Sync(TSyncReport& report, const TSyncOptions& options = {},
                     const QUrl& through = QUrl()) {
        // Run takes the digest of the file on disk, so the file must exist before the first run.
        if (!QFile::exists(path))
            SaveFromOutside(); // a book is on disk before it syncs
        TDavServer server = login;
        if (through.isValid())
            server.Url = through;
        TDavTransport transport(server);
        TCardDavClient client(transport);
        // `used` is a reference, so whatever the engine records lands in the fixture's `state`.
        TSyncState& used = state;
        const QUrl real = used.Settings.AddressBook;
        if (through.isValid())
            used.Settings.AddressBook = through;
        TSyncEngine engine(
            project, used, client,
            [&](QByteArray& digest, QString& error) {
                ++bookSaves;
                TCipherSet ciphers;
                TSaveOptions save;
                save.CreateBAKFiles = false;
                if (!WriteAddressFile(path, project, kPassword, save, ciphers, error))
                    return false;
                // The engine receives the digest of the file just written, to tell its own save
                // from a later outside one.
                digest = TSyncEngine::FileDigest(path);
                return true;
            },
            [&](const TSyncState&, QString& error) {
                ++stateSaves;
                // A failing state save reports a message and returns false while the book save
                // itself goes through.
                if (failStateSaves)
                    error =
                        QStringLiteral("Die Synchronisationsdatei kann nicht geschrieben werden.");
                return !failStateSaves;
            });
        const TSyncResult result =
            engine.Run(options, TSyncEngine::FileDigest(path), report, message);
        // Restores the real address book so later runs and comparisons of `state` see no fake URL.
        used.Settings.AddressBook = real;
        return result;
    }

    // EXPECT rather than ASSERT, so a failed run still returns its report and the test goes on to
    // report more.
    TSyncReport SyncOk(const TSyncOptions& options = {}) {
        TSyncReport report;
        EXPECT_EQ(Sync(report, options), TSyncResult::Done) << message.toStdString();
        return report;
    }

    // Saved as a program that keeps the sync file saves: its digest is noted.
    void SaveKeepingSyncFile() {
        TCipherSet ciphers;
        TSaveOptions save;
        save.CreateBAKFiles = false;
        QString error;
        ASSERT_TRUE(WriteAddressFile(path, project, kPassword, save, ciphers, error));
        state.BookDigest = TSyncEngine::FileDigest(path);
    }
    // Saved as an older program saves: the sync file knows nothing of it.
    void SaveFromOutside() {
        TCipherSet ciphers;
        TSaveOptions save;
        save.CreateBAKFiles = false;
        QString error;
        ASSERT_TRUE(WriteAddressFile(path, project, kPassword, save, ciphers, error));
    }

    TAddressEntry& Add(std::int32_t category, const QString& last, const QString& first,
                       const QString& phone = QString()) {
        // The entry is created inside AddressList, and the caller fills in further fields through
        // the returned reference.
        TAddressEntry& entry = project.AddressList->Add();
        entry.CategoryId = category;
        entry.LastName = last;
        entry.FirstName = first;
        entry.TelPrivate = phone;
        return entry;
    }
    // Returns the first entry with that last name, or nullptr when there is none.
    TAddressEntry* Find(const QString& last) {
        for (TAddressEntry& entry : *project.AddressList)
            if (entry.LastName == last)
                return &entry;
        return nullptr;
    }
    // Sorted last names. An empty category name lists every entry; otherwise only entries whose
    // CategoryId matches the looked-up id are listed.
    QStringList Names(const QString& category = QString()) {
        QStringList names;
        std::int32_t id = -1;
        if (!category.isEmpty())
            CategoryExists(*project.CatList, category, id);
        for (const TAddressEntry& entry : *project.AddressList)
            if (category.isEmpty() || entry.CategoryId == id)
                names << entry.LastName;
        names.sort();
        return names;
    }

    // --- the second client -------------------------------------------------------------

    TDavTransport& Other() {
        if (!other)
            other = std::make_unique<TDavTransport>(login);
        return *other;
    }
    // Every card on the server by UID.
    std::map<QString, TOnServer> OnServer() {
        TCardDavClient client(Other());
        QVector<TCardRef> refs;
        EXPECT_TRUE(client.ListCards(book, refs)) << client.Problem().Message.toStdString();
        QStringList hrefs;
        for (const TCardRef& ref : refs)
            hrefs << ref.Href;
        QVector<TFetchedCard> cards;
        EXPECT_TRUE(client.FetchCards(book, hrefs, cards));
        std::map<QString, TOnServer> byUid;
        for (const TFetchedCard& card : cards) {
            TServerCard read;
            QString problem;
            EXPECT_TRUE(ReadServerCard(card.Text, QStringLiteral("Kontakte"), read, problem))
                << card.Text.toStdString();
            byUid[read.Uid] = {card.Href, card.ETag, card.Text};
        }
        return byUid;
    }
    // Matches the N line's family name up to its first semicolon, right after a line break. If
    // nothing matches it records a failure and returns an empty card.
    TOnServer CardOf(const QString& lastName) {
        for (const auto& [uid, card] : OnServer())
            if (card.Text.contains(QStringLiteral("\nN:") + lastName + u';'))
                return card;
        ADD_FAILURE() << "no card for " << lastName.toStdString();
        return {};
    }
    // With an ETag the upload is conditional on that version. Any 2xx status passes, for example
    // 201/100 = 2 and 204/100 = 2.
    void Put(const QString& href, const QString& text, const QByteArray& etag = QByteArray()) {
        TCardDavClient client(Other());
        TPutOutcome outcome;
        ASSERT_TRUE(client.Put(book, href, text.toUtf8(), etag, outcome))
            << client.Problem().Message.toStdString();
        ASSERT_EQ(outcome.Status / 100, 2) << outcome.Status;
    }
    // The card with line `from` replaced by `to` (a regular expression, multi-line).
    void EditOnServer(const QString& lastName, const QString& from, const QString& to) {
        const TOnServer card = CardOf(lastName);
        QString text = card.Text;
        text.replace(QRegularExpression(from, QRegularExpression::MultilineOption), to);
        // Guards against a pattern that matched nothing, which would leave the card unchanged.
        ASSERT_NE(text, card.Text) << from.toStdString();
        // Written back over the card's current ETag, as a careful client would.
        Put(card.Href, text, card.ETag);
    }
    void DeleteOnServer(const QString& lastName) {
        const TOnServer card = CardOf(lastName);
        TCardDavClient client(Other());
        bool changed = false;
        // The delete is conditional on the card's current ETag.
        ASSERT_TRUE(client.Delete(book, card.Href, card.ETag, changed));
        ASSERT_FALSE(changed);
    }

    QTemporaryDir dir;
    QString path;
    TDavServer login;
    QUrl book;
    TProjectOptions project;
    TSyncState state;
    QString message;
    // Count the calls of the two save callbacks, so tests can check when the book and the sync
    // file were written.
    int bookSaves = 0, stateSaves = 0;
    // While set, the state-save callback fails, making a run end after the book was written.
    bool failStateSaves = false;
    std::unique_ptr<TDavTransport> other;
};

TEST_P(SyncEngineTest, UploadsABookThenFindsNothingToDo) {
    TAddressEntry& erika =
        Add(kPrivat, QStringLiteral("Muster"), QStringLiteral("Erika"), QStringLiteral("0221 123"));
    erika.Birthday = 25933;
    erika.KontoNummer = QStringLiteral("DE02120300000000202051");
    erika.NameDerBank = QStringLiteral("Musterbank");
    TAddressEntry& hans = Add(kBusiness, QStringLiteral("Schmidt"), QStringLiteral("Hans"));
    hans.BEmail = QStringLiteral("hans@firma.example");
    Add(kPrivat, QStringLiteral("Korn"), QString()).OtherMessenger = QStringLiteral("Skype: korn");

    const TSyncReport first = SyncOk();
    // Three uploads and nothing local, reported as {new, changed, deleted}.
    EXPECT_EQ(first.Server, (TSyncCounts{3, 0, 0}));
    EXPECT_EQ(first.Local, (TSyncCounts{}));
    EXPECT_LE(first.Requests, 3 + 10) << "three PUTs and at most ten other requests";
    // Uploading alone changes no record, so the book is not rewritten.
    EXPECT_EQ(bookSaves, 0) << "nothing in the book changed";

    const auto cards = OnServer();
    ASSERT_EQ(cards.size(), 3u);
    QStringList categories;
    for (const auto& [uid, card] : cards) {
        EXPECT_TRUE(card.Href.endsWith(uid + QStringLiteral(".vcf")));
        // Account number and bank name must not reach the server.
        EXPECT_FALSE(card.Text.contains(QLatin1String("DE0212")));
        EXPECT_FALSE(card.Text.contains(QLatin1String("Musterbank")));
        TServerCard read;
        QString problem;
        ASSERT_TRUE(ReadServerCard(card.Text, QStringLiteral("Kontakte"), read, problem));
        // The record's category travels in the card and is read back as the Category field.
        categories << read.Values[TSyncField::Category];
    }
    categories.sort();
    EXPECT_EQ(categories, QStringList({"Geschäftlich", "Privat", "Privat"}));
    // One sync entry per uploaded card.
    EXPECT_EQ(state.Cards.size(), 3);

    const TSyncReport second = SyncOk();
    EXPECT_EQ(second.Server, (TSyncCounts{}));
    EXPECT_EQ(second.Local, (TSyncCounts{}));
    // A run with nothing to do stays within three requests.
    EXPECT_LE(second.Requests, 3);
    EXPECT_EQ(bookSaves, 0);
    EXPECT_EQ(OnServer().size(), 3u);
}

TEST_P(SyncEngineTest, PullsWhatTheOtherSideAddedChangedAndDeleted) {
    for (int i = 0; i < 6; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("Vorname"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    EditOnServer(QStringLiteral("Name0"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 999"));
    DeleteOnServer(QStringLiteral("Name5"));
    Put(QStringLiteral("neu-vom-telefon.vcf"),
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:neu-vom-telefon\r\nN:Telefon;Tina;;;\r\n"
                       "FN:Tina Telefon\r\nEMAIL:tina@example.org\r\nEND:VCARD\r\n"));

    const TSyncReport report = SyncOk();
    // One card added, one changed and one deleted on the other side arrive here as {1, 1, 1}.
    EXPECT_EQ(report.Local, (TSyncCounts{1, 1, 1}));
    EXPECT_EQ(report.Server, (TSyncCounts{}));
    EXPECT_EQ(Find(QStringLiteral("Name0"))->TelPrivate, QStringLiteral("0221 999"));
    EXPECT_EQ(Find(QStringLiteral("Name5")), nullptr);
    const TAddressEntry* tina = Find(QStringLiteral("Telefon"));
    ASSERT_NE(tina, nullptr);
    EXPECT_EQ(tina->PEmail, QStringLiteral("tina@example.org"));
    // A card without category goes to the one named after the address book.
    EXPECT_EQ(Names(QStringLiteral("Kontakte")), QStringList{"Telefon"});
    // The three local changes are written in one save.
    EXPECT_EQ(bookSaves, 1);

    const TSyncReport again = SyncOk();
    EXPECT_EQ(again.Local, (TSyncCounts{}));
    EXPECT_EQ(again.Server, (TSyncCounts{}));
    // Six records, minus the deleted one, plus Tina.
    EXPECT_EQ(OnServer().size(), 6u);
}

// A phone's card with much that a record has no room for.
const char kRichCard[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:reich-1\r\nN:Reich;Rita;;Dr.;\r\nFN:Dr. Rita Reich\r\n"
    "ORG:Reich AG\r\nTITLE:Vorstand\r\nTEL;TYPE=HOME,VOICE:0221 1\r\nTEL;TYPE=HOME,VOICE:0221 2\r\n"
    "TEL;TYPE=HOME,VOICE:0221 3\r\nEMAIL;TYPE=HOME:rita@example.org\r\n"
    "EMAIL;TYPE=HOME:zweite@example.org\r\nX-FOO;X-BAR=1:eigen\r\nNOTE:Notiz\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////\r\n"
    "END:VCARD\r\n";

// The card carries more than the record holds: further phones and mails, ORG, TITLE, an X-
// property, a photo and a honorific.
TEST_P(SyncEngineTest, ALocalEditLeavesWhatOnlyTheCardHolds) {
    Put(QStringLiteral("reich-1.vcf"), QString::fromUtf8(kRichCard));
    EXPECT_EQ(SyncOk().Local, (TSyncCounts{1, 0, 0}));
    TAddressEntry* rita = Find(QStringLiteral("Reich"));
    ASSERT_NE(rita, nullptr);
    // Nothing of the card's extras lands in the comment.
    EXPECT_EQ(rita->Comment, QStringLiteral("Notiz"));
    EXPECT_EQ(rita->TelPrivate, QStringLiteral("0221 1"));

    rita->TelPrivate = QStringLiteral("0221 100");
    rita->Comment = QStringLiteral("Notiz, geändert");
    // Saved without updating the sync file's digest.
    SaveFromOutside(); // as the program saves today
    const TSyncReport report = SyncOk();
    EXPECT_EQ(report.Server, (TSyncCounts{0, 1, 0}));
    EXPECT_EQ(report.Local, (TSyncCounts{}));
    const QString text = CardOf(QStringLiteral("Reich")).Text;
    // A local edit must rewrite only the fields the record owns and keep every extra in the card.
    for (const char* kept : {"ORG:Reich AG", "TITLE:Vorstand", "0221 2", "0221 3",
                             "zweite@example.org", "X-FOO", "eigen", "PHOTO", "/9j/4AAQ", "Dr."})
        EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("0221 100")));
    // The old first number is replaced, not kept beside the new one.
    EXPECT_FALSE(text.contains(QLatin1String("TEL;TYPE=HOME,VOICE:0221 1\r")));
    // In vCard text values a comma is escaped as "\,".
    EXPECT_TRUE(text.contains(QStringLiteral("Notiz\\, geändert")));
    EXPECT_EQ(OnServer().size(), 1u);
    EXPECT_EQ(project.AddressList->Count(), 1);
}

// Both sides change after a sync; each row is one case on a book of eight records.
TEST_P(SyncEngineTest, MergesFieldByFieldAndKeepsWhatWouldBeLost) {
    for (int i = 0; i < 8; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("Vorname"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();

    // 0: the same field on both sides. 1: different fields. 2: edited here, deleted there.
    Find(QStringLiteral("Name0"))->TelPrivate = QStringLiteral("0221 hier");
    EditOnServer(QStringLiteral("Name0"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 dort"));
    Find(QStringLiteral("Name1"))->PEmail = QStringLiteral("hier@example.org");
    EditOnServer(QStringLiteral("Name1"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 dort"));
    Find(QStringLiteral("Name2"))->Street = QStringLiteral("Hierweg 2");
    DeleteOnServer(QStringLiteral("Name2"));
    // 3: deleted here (by a program that keeps the sync file), edited there.
    EditOnServer(QStringLiteral("Name3"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 dort"));
    // The removal is saved with SaveKeepingSyncFile, so it counts as a local delete that competes
    // with the server's edit.
    project.AddressList->Remove(Find(QStringLiteral("Name3")));
    SaveKeepingSyncFile();

    const TSyncReport report = SyncOk();
    // Only Name0 needs a copy. Name1's edits touch different fields, and for Name2 and Name3 the
    // edit wins over the delete.
    EXPECT_EQ(report.ConflictCopies, 1);
    const TAddressEntry* zero = Find(QStringLiteral("Name0"));
    EXPECT_EQ(zero->TelPrivate, QStringLiteral("0221 dort")) << "the server's value wins";
    ASSERT_EQ(Names(SyncConflictCategory()), QStringList{"Name0"});
    // Finds the entry with Name0's name that is not the synced one, which is the copy.
    for (const TAddressEntry& entry : *project.AddressList)
        if (entry.LastName == QLatin1String("Name0") && &entry != zero) {
            EXPECT_EQ(entry.TelPrivate, QStringLiteral("0221 hier")) << "the copy keeps ours";
        }
    EXPECT_EQ(Find(QStringLiteral("Name1"))->TelPrivate, QStringLiteral("0221 dort"));
    EXPECT_EQ(Find(QStringLiteral("Name1"))->PEmail, QStringLiteral("hier@example.org"));
    EXPECT_TRUE(CardOf(QStringLiteral("Name1")).Text.contains(QLatin1String("hier@example.org")));
    EXPECT_TRUE(CardOf(QStringLiteral("Name2")).Text.contains(QLatin1String("Hierweg 2")))
        << "an edit wins over a delete";
    ASSERT_NE(Find(QStringLiteral("Name3")), nullptr) << "an edit wins over a delete";
    EXPECT_EQ(Find(QStringLiteral("Name3"))->TelPrivate, QStringLiteral("0221 dort"));

    // The copy never goes to the server; the next run has nothing to do.
    EXPECT_EQ(OnServer().size(), 8u);
    const TSyncReport again = SyncOk();
    EXPECT_EQ(again.Server, (TSyncCounts{}));
    EXPECT_EQ(again.Local, (TSyncCounts{}));
    EXPECT_EQ(OnServer().size(), 8u);
}

// The server changes a card between the listing and the upload: a 412, the card fetched,
// merged and written again in the same run.
TEST_P(SyncEngineTest, APreconditionFailedIsMergedAndRetriedOnce) {
    for (int i = 0; i < 3; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("Vorname"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    EditOnServer(QStringLiteral("Name0"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 dort"));
    Find(QStringLiteral("Name0"))->PEmail = QStringLiteral("hier@example.org");
    SaveFromOutside();
    // The listing hides the change, so the upload goes out over the old ETag.
    TFakeDav fake(ServerLogin(GetParam()).Url);
    fake.SetRules(R"([{"method": "REPORT", "times": 1, "action": {"rewrite":
        [["<([A-Za-z0-9]+:)?response>.*</([A-Za-z0-9]+:)?response>", ""]]}}])");
    TSyncReport report;
    ASSERT_EQ(Sync(report, {}, fake.Through(book)), TSyncResult::Done) << message.toStdString();
    int puts = 0;
    for (const QJsonObject& request : fake.Log())
        puts += request.value(QLatin1String("method")).toString() == QLatin1String("PUT");
    // One refused PUT plus one retry after the merge. A second refusal would have meant more PUTs.
    EXPECT_EQ(puts, 2) << "refused once, then written over the new ETag";
    EXPECT_EQ(report.ConflictCopies, 0);
    EXPECT_EQ(Find(QStringLiteral("Name0"))->TelPrivate, QStringLiteral("0221 dort"));
    const QString text = CardOf(QStringLiteral("Name0")).Text;
    EXPECT_TRUE(text.contains(QLatin1String("0221 dort")));
    EXPECT_TRUE(text.contains(QLatin1String("hier@example.org")));
}

TEST_P(SyncEngineTest, AFirstSyncPairsFillsAndDeletesNothing) {
    Put(QStringLiteral("erika.vcf"),
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:erika\r\nN:Muster;Erika;;;\r\n"
                       "FN:Erika Muster\r\nTEL;TYPE=HOME,VOICE:0221 123\r\n"
                       "EMAIL;TYPE=HOME:erika@example.org\r\nBDAY:1970-12-31\r\nEND:VCARD\r\n"));
    Put(QStringLiteral("nur-dort.vcf"),
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:nur-dort\r\nN:Dort;Dora;;;\r\n"
                       "FN:Dora Dort\r\nCATEGORIES:Familie\r\nEND:VCARD\r\n"));
    // Same names and phone as the server's "erika" card but a different category and birthday; the
    // assertions below show the two are paired.
    TAddressEntry& erika = Add(kBusiness, QStringLiteral("Muster"), QStringLiteral("Erika"),
                               QStringLiteral("0221 123"));
    erika.Street = QStringLiteral("Hauptstr. 5");
    erika.Birthday = 25934; // a day after the server's
    Add(kPrivat, QStringLiteral("Hier"), QStringLiteral("Hanna"));

    const TSyncReport report = SyncOk();
    EXPECT_EQ(report.Local.Deleted + report.Server.Deleted, 0);
    // The two birthdays disagree, which makes one conflict copy; the other fields merge.
    EXPECT_EQ(report.ConflictCopies, 1) << "the two birthdays";
    // Two Muster entries: the paired record and the copy.
    EXPECT_EQ(Names(), QStringList({"Dort", "Hier", "Muster", "Muster"}));
    // The card's CATEGORIES value creates the Familie category locally.
    EXPECT_EQ(Names(QStringLiteral("Familie")), QStringList{"Dort"});
    EXPECT_EQ(Names(SyncConflictCategory()), QStringList{"Muster"});
    const TAddressEntry* paired = nullptr;
    for (const TAddressEntry& entry : *project.AddressList)
        if (entry.LastName == QLatin1String("Muster") && entry.CategoryId == kBusiness)
            paired = &entry;
    ASSERT_NE(paired, nullptr) << "the record keeps its category against a card without one";
    EXPECT_EQ(paired->PEmail, QStringLiteral("erika@example.org"));
    EXPECT_EQ(paired->Street, QStringLiteral("Hauptstr. 5"));
    // The paired record takes the server's birthday.
    EXPECT_EQ(paired->Birthday, 25933);

    const auto cards = OnServer();
    // Erika paired, Dora pulled and Hanna uploaded make three cards and no fourth.
    EXPECT_EQ(cards.size(), 3u);
    ASSERT_EQ(cards.count(QStringLiteral("erika")), 1u);
    EXPECT_TRUE(cards.at(QStringLiteral("erika")).Text.contains(QLatin1String("Hauptstr. 5")));
    EXPECT_EQ(SyncOk().Server, (TSyncCounts{}));
}

TEST_P(SyncEngineTest, StopsBeforeDeletingMuch) {
    for (int i = 0; i < 10; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    for (int i = 0; i < 3; ++i)
        DeleteOnServer(QStringLiteral("Name%1").arg(i));
    const QByteArray bookBefore = TSyncEngine::FileDigest(path);
    const TSyncState stateBefore = state;
    TSyncReport report;
    // Three of ten records deleted on the server stop the run with MassDelete. The book, the file
    // and the state stay as they were.
    EXPECT_EQ(Sync(report), TSyncResult::MassDelete);
    EXPECT_TRUE(message.contains(QStringLiteral("3 Adressen"))) << message.toStdString();
    EXPECT_EQ(project.AddressList->Count(), 10);
    EXPECT_EQ(TSyncEngine::FileDigest(path), bookBefore);
    EXPECT_EQ(state, stateBefore);

    TSyncOptions allow;
    allow.AllowMassDelete = true;
    // With AllowMassDelete the same three deletions go through.
    EXPECT_EQ(SyncOk(allow).Local, (TSyncCounts{0, 0, 3}));
    EXPECT_EQ(project.AddressList->Count(), 7);
}

TEST_P(SyncEngineTest, AChangeFromOutsideDeletesNothing) {
    for (int i = 0; i < 10; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    // An older program drops a record and edits another: the card of the first comes back,
    // the edit goes up.
    project.AddressList->Remove(Find(QStringLiteral("Name4")));
    Find(QStringLiteral("Name5"))->TelPrivate = QStringLiteral("0221 neu");
    SaveFromOutside();
    const TSyncReport report = SyncOk();
    EXPECT_EQ(report.Server, (TSyncCounts{0, 1, 0}));
    EXPECT_EQ(report.Local, (TSyncCounts{1, 0, 0}));
    EXPECT_NE(Find(QStringLiteral("Name4")), nullptr);
    EXPECT_TRUE(CardOf(QStringLiteral("Name5")).Text.contains(QLatin1String("0221 neu")));
    EXPECT_EQ(OnServer().size(), 10u);

    // The same deletion by a program that keeps the sync file reaches the server.
    project.AddressList->Remove(Find(QStringLiteral("Name4")));
    SaveKeepingSyncFile();
    EXPECT_EQ(SyncOk().Server, (TSyncCounts{0, 0, 1}));
    EXPECT_EQ(OnServer().size(), 9u);
}

TEST_P(SyncEngineTest, ADryRunTellsAndChangesNothing) {
    for (int i = 0; i < 6; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    EditOnServer(QStringLiteral("Name0"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 dort"));
    Add(kPrivat, QStringLiteral("Neu"), QStringLiteral("V"));
    SaveFromOutside();
    const QByteArray bookBefore = TSyncEngine::FileDigest(path);
    const TSyncState stateBefore = state;
    const auto serverBefore = OnServer();
    // The sum of both save counters before the dry run; it must not move.
    const int savesBefore = bookSaves + stateSaves;

    TSyncOptions dry;
    dry.DryRun = true;
    const TSyncReport report = SyncOk(dry);
    // The dry run still reports what it would do: Name0 changed here, Neu new on the server.
    EXPECT_EQ(report.Local, (TSyncCounts{0, 1, 0}));
    EXPECT_EQ(report.Server, (TSyncCounts{1, 0, 0}));
    // Plan lines name the side, count and kind, and for changes the field touched.
    EXPECT_EQ(report.Plan, QStringList({"Hier: 1 × Geändert: Tel. privat", "Server: 1 × Neu"}));
    EXPECT_EQ(bookSaves + stateSaves, savesBefore);
    EXPECT_EQ(TSyncEngine::FileDigest(path), bookBefore);
    EXPECT_EQ(state, stateBefore);
    EXPECT_EQ(Find(QStringLiteral("Name0"))->TelPrivate, QStringLiteral("0221 0"));
    const auto serverAfter = OnServer();
    ASSERT_EQ(serverAfter.size(), serverBefore.size());
    // Unchanged ETags show no card was rewritten on the server.
    for (const auto& [uid, card] : serverBefore)
        EXPECT_EQ(serverAfter.at(uid).ETag, card.ETag);
}

TEST_P(SyncEngineTest, OnlyTheChosenCategoriesGoUpAndNeverTheConflicts) {
    // Only this category is synced in the first run.
    state.Settings.Categories = {QStringLiteral("Geschäftlich")};
    Add(kPrivat, QStringLiteral("Privatmann"), QStringLiteral("P"));
    Add(kBusiness, QStringLiteral("Kunde"), QStringLiteral("K"));
    bool created = false;
    const std::int32_t conflicts =
        FindOrCreateCategory(*project.CatList, SyncConflictCategory(), 4, created);
    Add(conflicts, QStringLiteral("Kopie"), QStringLiteral("K"));
    // Only Kunde goes up; Privatmann is outside the chosen category and Kopie is in the conflicts'
    // category.
    EXPECT_EQ(SyncOk().Server, (TSyncCounts{1, 0, 0}));
    const auto cards = OnServer();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_TRUE(cards.begin()->second.Text.contains(QLatin1String("Kunde")));

    state.Settings.Categories.clear();
    // With no chosen categories all are synced, yet the conflict copy still stays local.
    EXPECT_EQ(SyncOk().Server, (TSyncCounts{1, 0, 0})) << "now Privat too, the copy never";
    EXPECT_EQ(OnServer().size(), 2u);

    // A card that names the conflicts' category lands where the sync looks, and stays there.
    Put(QStringLiteral("kopie.vcf"),
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:kopie\r\nN:Fremd;Fritz;;;\r\n"
                       "FN:Fritz Fremd\r\nCATEGORIES:Sync-Konflikte\r\nEND:VCARD\r\n"));
    // A card naming the conflicts' category is not filed there but in "Kontakte", so it stays
    // within what the sync covers.
    EXPECT_EQ(SyncOk().Local, (TSyncCounts{1, 0, 0}));
    EXPECT_EQ(Names(QStringLiteral("Kontakte")), QStringList{"Fremd"});
    const TSyncReport again = SyncOk();
    EXPECT_EQ(again.Server, (TSyncCounts{}));
    // The pulled card was neither pushed back nor duplicated.
    EXPECT_EQ(OnServer().size(), 3u);
}

// A program that keeps the sync file notes which card an edited record belongs to: no edit
// loses the card, however much of the record it changes.
TEST_P(SyncEngineTest, TheKeyAProgramNotesKeepsARecordOnItsCard) {
    for (int i = 0; i < 6; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    TAddressEntry* edited = Find(QStringLiteral("Name2"));
    // The digest of the record's synced values before the edit, used to find its entry in the sync
    // state.
    const QByteArray before = RecordValues(*edited, QStringLiteral("Privat")).Digest();
    edited->LastName = QStringLiteral("Umbenannt");
    edited->FirstName = QStringLiteral("Ganz");
    edited->TelPrivate = QStringLiteral("0170 neu");
    // Does what a program that keeps the sync file does: points that card's RecordKey at the
    // digest of the edited record.
    for (TSyncCard& card : state.Cards)
        if (card.Values == before)
            card.RecordKey = RecordValues(*edited, QStringLiteral("Privat")).Digest();
    SaveKeepingSyncFile();
    const TSyncReport report = SyncOk();
    // Despite new names and phone, the card is updated, not deleted and replaced.
    EXPECT_EQ(report.Server, (TSyncCounts{0, 1, 0}));
    EXPECT_EQ(report.Local, (TSyncCounts{}));
    EXPECT_EQ(OnServer().size(), 6u);
    EXPECT_TRUE(CardOf(QStringLiteral("Umbenannt")).Text.contains(QLatin1String("0170 neu")));
    EXPECT_EQ(SyncReportLines(report), QStringList({"Adressbuch: 0 neu, 0 geändert, 0 gelöscht",
                                                    "Server: 0 neu, 1 geändert, 0 gelöscht"}));
}

// A run broken off among its uploads (the server took the second PUT but the answer never
// came) is completed by the next one without a second copy of anything.
TEST_P(SyncEngineTest, ARunBrokenOffIsCompletedWithoutDuplicates) {
    for (int i = 0; i < 5; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    TFakeDav fake(ServerLogin(GetParam()).Url);
    // The first PUT goes through, the second reaches the server but its answer never comes
    // (nor that of the one retry Qt makes by itself).
    fake.SetRules(R"([{"method": "PUT", "times": 1, "action": {"rewrite": []}},
                      {"method": "PUT", "times": 2, "action": {"drop": true}}])");
    TSyncReport report;
    // A run that gets no answer ends as a server problem, with a message.
    EXPECT_EQ(Sync(report, {}, fake.Through(book)), TSyncResult::ServerProblem);
    EXPECT_FALSE(message.isEmpty());
    // Two cards are on the server: the first and the one that was taken without an answer.
    EXPECT_EQ(OnServer().size(), 2u);
    EXPECT_EQ(stateSaves, 2) << "written down before the uploads, and after the break";

    // The follow-up must finish the uploads and match the card already there instead of uploading
    // it twice.
    SyncOk();
    const auto cards = OnServer();
    EXPECT_EQ(cards.size(), 5u);
    EXPECT_EQ(project.AddressList->Count(), 5);
    EXPECT_EQ(SyncOk().Server, (TSyncCounts{}));
    EXPECT_EQ(OnServer().size(), 5u);
}

TEST_P(SyncEngineTest, AFirstUploadTakesAPutPerCardAndFewOtherRequests) {
    for (int i = 0; i < 40; ++i)
        Add(i % 2 ? kPrivat : kBusiness, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    const TSyncReport report = SyncOk();
    EXPECT_EQ(report.Server, (TSyncCounts{40, 0, 0}));
    EXPECT_GE(report.Requests, 40);
    // One PUT per card plus no more than ten other requests.
    EXPECT_LE(report.Requests, 40 + 10);
    EXPECT_EQ(OnServer().size(), 40u);
}

// The book was written but the sync file could not be: the next run finds the records it
// pulled in the book and makes no second copy, even of a card with a name alone.
TEST_P(SyncEngineTest, ASyncFileNotWrittenAfterTheBookLeavesNoDuplicates) {
    for (int i = 0; i < 5; ++i)
        Add(kPrivat, QStringLiteral("Name%1").arg(i), QStringLiteral("V"),
            QStringLiteral("0221 %1").arg(i));
    SyncOk();
    Put(QStringLiteral("nur-name.vcf"),
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:nur-name\r\nN:Namentlich;Nur;;;\r\n"
                       "FN:Nur Namentlich\r\nEND:VCARD\r\n"));
    EditOnServer(QStringLiteral("Name1"), QStringLiteral("^TEL.*$"),
                 QStringLiteral("TEL;TYPE=HOME,VOICE:0221 dort"));
    failStateSaves = true;
    TSyncReport report;
    // The book save succeeded, then the state save failed, so the run ends with a local problem.
    EXPECT_EQ(Sync(report), TSyncResult::LocalProblem);
    EXPECT_EQ(bookSaves, 1);
    // The pulled card added a sixth record before the failure.
    EXPECT_EQ(project.AddressList->Count(), 6);

    failStateSaves = false;
    const TSyncReport again = SyncOk();
    // Without a recorded state the second run must recognise the six records by their content: no
    // copies, no uploads and no new records.
    EXPECT_EQ(again.ConflictCopies, 0);
    EXPECT_EQ(again.Server, (TSyncCounts{}));
    EXPECT_EQ(project.AddressList->Count(), 6);
    EXPECT_EQ(OnServer().size(), 6u);
    EXPECT_EQ(Find(QStringLiteral("Name1"))->TelPrivate, QStringLiteral("0221 dort"));
}

// A first pull fetches the cards in batches: the listing and one request per 500 cards.
TEST(SyncEngineRequests, AFirstPullOfManyCardsTakesFewRequests) {
    CoreApp();
    // 1001 cards are served from disk, each built from its index i.
    const QUrl book = AddressBookOnDisk(1001, [](int i) {
        return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-%1\r\nN:Name%1;Vorname;;;\r\n"
                              "FN:Vorname Name%1\r\nTEL;TYPE=HOME,VOICE:0221 %1\r\nEND:VCARD\r\n")
            .arg(i)
            .toUtf8();
    });
    TDavServer login = ServerLogin(TServerKind::Radicale);
    login.Url = book;
    TDavTransport transport(login);
    TCardDavClient client(transport);
    TProjectOptions project;
    SetNewBookDefaults(project);
    TSyncState state;
    state.Settings.AddressBook = book;
    // Stub callbacks: the book "save" returns the fixed digest "geschrieben" without writing, and
    // the state save always succeeds.
    TSyncEngine engine(
        project, state, client,
        [](QByteArray& digest, QString&) {
            digest = "geschrieben";
            return true;
        },
        [](const TSyncState&, QString&) { return true; });
    TSyncReport report;
    QString message;
    ASSERT_EQ(engine.Run({}, "gelesen", report, message), TSyncResult::Done)
        << message.toStdString();
    EXPECT_EQ(report.Local, (TSyncCounts{1001, 0, 0}));
    // One listing plus one fetch per 500 cards: 500 + 500 + 1 takes three fetches.
    EXPECT_EQ(report.Requests, 1 + 3);
    EXPECT_EQ(project.AddressList->Count(), 1001);
    EXPECT_EQ(state.Cards.size(), 1001);

    // Passing the digest the save returned marks the book as unchanged since the last run, so the
    // listing alone suffices.
    ASSERT_EQ(engine.Run({}, "geschrieben", report, message), TSyncResult::Done);
    EXPECT_EQ(report.Requests, 1);
    EXPECT_EQ(report.Local, (TSyncCounts{}));
}

// Every TEST_P runs once per server, and each instance is named by ServerName.
INSTANTIATE_TEST_SUITE_P(Servers, SyncEngineTest,
                         ::testing::Values(TServerKind::Radicale, TServerKind::Xandikos),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

} // namespace
