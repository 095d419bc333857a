// CardDAV against Radicale and Xandikos as they run: finding the address books, writing
// cards under their ETags, listing what changed and fetching cards in batches.

#include "support/DavServers.h"
#include "sync/CardDavClient.h"

#include <gtest/gtest.h>

using namespace vindera;

namespace {

QByteArray Card(const QString& uid, const QString& name) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:%2;;;;\r\nFN:%2\r\n"
                          "END:VCARD\r\n")
        .arg(uid, name)
        .toUtf8();
}

TEST(CardDavClient, KeepsCardsInsideTheAddressBook) {
    const QUrl book(QStringLiteral("https://dav.example.org/erika/book/"));
    struct Case {
        const char* Href;
        bool Inside;
    };
    const Case cases[] = {
        {"/erika/book/a.vcf", true},
        {"a.vcf", true},
        {"https://dav.example.org/erika/book/a%20b.vcf", true},
        {"/erika/book/", false},
        {"/erika/book", false},
        {"/erika/other/a.vcf", false},
        {"/erika/book/../other/a.vcf", false},
        {"../other/a.vcf", false},
        {"/erika/bookshelf/a.vcf", false},
        {"https://evil.example.org/erika/book/a.vcf", false},
        {"http://dav.example.org/erika/book/a.vcf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCardDavClient::CardUrl(book, QLatin1String(c.Href)).isValid(), c.Inside)
            << c.Href;
    EXPECT_EQ(TCardDavClient::HrefKey(book, QStringLiteral("/erika/book/a%40b.vcf")),
              TCardDavClient::HrefKey(book, QStringLiteral("a@b.vcf")));
}

class CardDavServer : public ::testing::TestWithParam<TServerKind> {
protected:
    void SetUp() override {
        CoreApp();
        book = NewAddressBook(GetParam(), QStringLiteral("Familie & Freunde"));
    }
    TDavServer Login() const {
        TDavServer server = ServerLogin(GetParam());
        server.Url = book;
        return server;
    }

    QUrl book;
};

TEST_P(CardDavServer, FindsTheAddressBooksFromTheServersRoot) {
    TDavTransport transport(ServerLogin(GetParam()));
    TCardDavClient client(transport);
    QVector<TAddressBookInfo> books;
    ASSERT_TRUE(client.Discover(ServerLogin(GetParam()).Url, books))
        << client.Problem().Message.toStdString();
    const auto found = std::find_if(books.begin(), books.end(), [&](const TAddressBookInfo& info) {
        return info.Url.path() == book.path();
    });
    ASSERT_NE(found, books.end());
    EXPECT_EQ(found->DisplayName, QStringLiteral("Familie & Freunde"));
    EXPECT_LE(transport.RequestCount(), 6);

    // The address book itself is found as itself.
    ASSERT_TRUE(client.Discover(book, books)) << client.Problem().Message.toStdString();
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0].Url.path(), book.path());
}

TEST_P(CardDavServer, WritesListsFetchesAndDeletesCards) {
    TDavTransport transport(Login());
    TCardDavClient client(transport);

    TCollectionInfo info;
    ASSERT_TRUE(client.CollectionInfo(book, info)) << client.Problem().Message.toStdString();
    EXPECT_EQ(info.DisplayName, QStringLiteral("Familie & Freunde"));

    TSyncListing listing;
    bool unavailable = false;
    ASSERT_TRUE(client.SyncCollection(book, QString(), listing, unavailable))
        << client.Problem().Message.toStdString();
    EXPECT_TRUE(listing.Changed.isEmpty());
    const QString empty = listing.Token;
    ASSERT_FALSE(empty.isEmpty());

    QStringList hrefs;
    QByteArray firstETag;
    for (int i = 0; i < 5; ++i) {
        const QString uid = QStringLiteral("uid-%1").arg(i);
        TPutOutcome put;
        ASSERT_TRUE(client.Put(book, uid + QStringLiteral(".vcf"),
                               Card(uid, QStringLiteral("Muster %1").arg(i)), QByteArray(), put))
            << client.Problem().Message.toStdString();
        EXPECT_EQ(put.Status, 201);
        if (i == 0)
            firstETag = put.ETag;
        hrefs << book.path() + uid + QStringLiteral(".vcf");
    }
    // A new card never lands on one that is there.
    TPutOutcome again;
    ASSERT_TRUE(client.Put(book, QStringLiteral("uid-0.vcf"), Card("uid-0", "Doppelt"),
                           QByteArray(), again));
    EXPECT_TRUE(again.PreconditionFailed());

    ASSERT_TRUE(client.SyncCollection(book, empty, listing, unavailable));
    EXPECT_EQ(listing.Changed.size(), 5);
    const QString afterPuts = listing.Token;
    QVector<TCardRef> cards;
    ASSERT_TRUE(client.ListCards(book, cards)) << client.Problem().Message.toStdString();
    EXPECT_EQ(cards.size(), 5);

    // Fetched in batches of two: three requests for five cards.
    const int before = transport.RequestCount();
    QVector<TFetchedCard> fetched;
    ASSERT_TRUE(client.FetchCards(book, hrefs, fetched, 2))
        << client.Problem().Message.toStdString();
    EXPECT_EQ(transport.RequestCount() - before, 3);
    ASSERT_EQ(fetched.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fetched[i].Href, hrefs[i]);
        EXPECT_TRUE(fetched[i].Text.contains(QStringLiteral("UID:uid-%1").arg(i)));
        EXPECT_FALSE(fetched[i].ETag.isEmpty());
    }
    if (!firstETag.isEmpty()) {
        EXPECT_EQ(fetched[0].ETag, firstETag);
    }

    // Written and deleted only over the ETag the card has.
    TPutOutcome stale;
    ASSERT_TRUE(
        client.Put(book, QStringLiteral("uid-1.vcf"), Card("uid-1", "Neu"), "\"alt\"", stale));
    EXPECT_TRUE(stale.PreconditionFailed());
    TPutOutcome changed;
    ASSERT_TRUE(client.Put(book, QStringLiteral("uid-1.vcf"), Card("uid-1", "Neu"), fetched[1].ETag,
                           changed));
    EXPECT_EQ(changed.Status / 100, 2);
    bool moved = false;
    ASSERT_TRUE(client.Delete(book, hrefs[2], "\"alt\"", moved));
    EXPECT_TRUE(moved);
    ASSERT_TRUE(client.Delete(book, hrefs[2], fetched[2].ETag, moved));
    EXPECT_FALSE(moved);
    ASSERT_TRUE(client.Delete(book, hrefs[2], fetched[2].ETag, moved)) << "gone counts as done";

    ASSERT_TRUE(client.SyncCollection(book, afterPuts, listing, unavailable));
    ASSERT_EQ(listing.Changed.size(), 1);
    EXPECT_TRUE(listing.Changed[0].Href.endsWith(QLatin1String("uid-1.vcf")));
    EXPECT_EQ(listing.Deleted.size(), 1);

    QVector<TFetchedCard> gone;
    ASSERT_TRUE(client.FetchCards(book, {hrefs[2]}, gone));
    ASSERT_EQ(gone.size(), 1);
    EXPECT_TRUE(gone[0].Missing);
}

INSTANTIATE_TEST_SUITE_P(Servers, CardDavServer,
                         ::testing::Values(TServerKind::Radicale, TServerKind::Xandikos),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

TEST(CardDavRadicale, TellsAWrongPasswordAndAMissingAddressBookApart) {
    CoreApp();
    TDavServer wrong = ServerLogin(TServerKind::Radicale);
    wrong.Password = QStringLiteral("falsch");
    TDavTransport transport(wrong);
    TCardDavClient client(transport);
    QVector<TAddressBookInfo> books;
    EXPECT_FALSE(client.Discover(wrong.Url, books));
    EXPECT_EQ(client.Problem().Kind, TDavProblem::TKind::Login);
    EXPECT_FALSE(client.Problem().Message.contains(QLatin1String("falsch")));

    // hans has made no address book.
    TDavTransport hans(ServerLogin(TServerKind::Radicale, QStringLiteral("hans")));
    TCardDavClient his(hans);
    EXPECT_FALSE(his.Discover(wrong.Url, books));
    EXPECT_EQ(his.Problem().Kind, TDavProblem::TKind::Answer);
    EXPECT_TRUE(his.Problem().Message.contains(QStringLiteral("kein Adressbuch")));
}

// A well-known address that points to another host is not followed; the server's root
// still leads to the address books.
TEST(CardDavRadicale, FindsTheBooksPastAWellKnownAddressThatLeadsElsewhere) {
    CoreApp();
    const QUrl book = NewAddressBook(TServerKind::Radicale, QStringLiteral("Umweg"));
    TFakeDav fake(DavServers().Radicale);
    fake.SetRules(
        R"([{"path": "^/.well-known/", "action": {"redirect": "OTHER/dav/", "status": 301}}])");
    TDavServer login = ServerLogin(TServerKind::Radicale);
    login.Url = fake.Main();
    TDavTransport transport(login);
    TCardDavClient client(transport);
    QVector<TAddressBookInfo> books;
    ASSERT_TRUE(client.Discover(fake.Main(), books)) << client.Problem().Message.toStdString();
    EXPECT_TRUE(std::any_of(books.begin(), books.end(), [&](const TAddressBookInfo& info) {
        return info.Url.path() == book.path() && info.DisplayName == QLatin1String("Umweg");
    }));
    for (const QJsonObject& request : fake.Log())
        EXPECT_EQ(request.value("server").toString(), QLatin1String("main"));

    // Where the root leads nowhere either, the refused redirect is what the user hears of.
    fake.SetRules(
        R"([{"path": "^/.well-known/", "action": {"redirect": "OTHER/dav/", "status": 301}},
                      {"path": "^/$", "action": {"status": 404}}])");
    EXPECT_FALSE(client.Discover(fake.Main(), books));
    EXPECT_TRUE(client.Problem().Message.contains(QStringLiteral("nicht gefolgt")))
        << client.Problem().Message.toStdString();
}

TEST(CardDavRadicale, ATokenTheServerForgotAsksForAFullListing) {
    CoreApp();
    const QUrl book = NewAddressBook(TServerKind::Radicale);
    TDavServer login = ServerLogin(TServerKind::Radicale);
    TDavTransport transport(login);
    TCardDavClient client(transport);
    TSyncListing listing;
    bool unavailable = false;
    EXPECT_FALSE(client.SyncCollection(book, QStringLiteral("http://radicale.org/ns/sync/0000"),
                                       listing, unavailable));
    EXPECT_TRUE(unavailable);
    EXPECT_EQ(client.Problem().Kind, TDavProblem::TKind::None);
}

} // namespace
