// The XML of the address book servers: answers as Radicale and Xandikos write them, hostile
// and broken ones, and the request bodies read back by a reader that knows nothing of them.

#include "sync/DavXml.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// A sync report as Radicale writes it: DAV: as the default namespace.
const QByteArray kRadicaleSync =
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<multistatus xmlns=\"DAV:\"><sync-token>http://radicale.org/ns/sync/57d3</sync-token>"
    "<response><href>/erika/b/abc-1.vcf</href><propstat><prop><getetag>\"e7a0\"</getetag>"
    "</prop><status>HTTP/1.1 200 OK</status></propstat></response>"
    "<response><href>/erika/b/gone.vcf</href><status>HTTP/1.1 404 Not Found</status></response>"
    "</multistatus>";

// The same as Xandikos writes it: ns0 prefixes, the token at the end.
const QByteArray kXandikosSync =
    "<ns0:multistatus xmlns:ns0=\"DAV:\"><ns0:response><ns0:href>/erika/b/abc-1.vcf</ns0:href>"
    "<ns0:propstat><ns0:status>HTTP/1.1 200 OK</ns0:status><ns0:prop><ns0:getetag>\"e7a0\""
    "</ns0:getetag></ns0:prop></ns0:propstat></ns0:response><ns0:response><ns0:href>"
    "/erika/b/gone.vcf</ns0:href><ns0:status>HTTP/1.1 404 Not Found</ns0:status></ns0:response>"
    "<ns0:sync-token>http://radicale.org/ns/sync/57d3</ns0:sync-token></ns0:multistatus>";

TEST(DavXml, ReadsASyncReportWhateverThePrefixes) {
    for (const QByteArray& xml : {kRadicaleSync, kXandikosSync}) {
        TMultiStatus status;
        QString error;
        ASSERT_TRUE(ParseMultiStatus(xml, status, error)) << error.toStdString();
        EXPECT_EQ(status.SyncToken, "http://radicale.org/ns/sync/57d3");
        ASSERT_EQ(status.Entries.size(), 2);
        EXPECT_EQ(status.Entries[0].Href, "/erika/b/abc-1.vcf");
        EXPECT_TRUE(status.Entries[0].HasETag);
        EXPECT_EQ(status.Entries[0].ETag, "\"e7a0\"");
        EXPECT_EQ(status.Entries[0].Status, 0);
        EXPECT_EQ(status.Entries[1].Href, "/erika/b/gone.vcf");
        EXPECT_EQ(status.Entries[1].Status, 404);
        EXPECT_FALSE(status.Entries[1].HasETag);
    }
}

TEST(DavXml, TakesPropertiesOnlyFromSuccessfulPropstats) {
    // A prefix for CardDAV that is not the usual one, a property answered 404 with a value
    // anyway, a second home set and the sync report among the supported ones.
    const QByteArray xml =
        "<D:multistatus xmlns:D=\"DAV:\" xmlns:X=\"urn:ietf:params:xml:ns:carddav\">"
        "<D:response><D:href>/erika/</D:href>"
        "<D:propstat><D:prop><D:current-user-principal><D:href>/principals/erika/</D:href>"
        "</D:current-user-principal><X:addressbook-home-set><D:href>/erika/</D:href>"
        "<D:href>/shared/</D:href></X:addressbook-home-set>"
        "<D:resourcetype><D:collection/><X:addressbook/></D:resourcetype>"
        "<D:supported-report-set><D:supported-report><D:report><D:sync-collection/></D:report>"
        "</D:supported-report></D:supported-report-set><D:sync-token>tok-1</D:sync-token>"
        "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
        "<D:propstat><D:prop><D:displayname>Nicht da</D:displayname><D:getetag>\"x\"</D:getetag>"
        "</D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>"
        "<D:response><D:href>/erika/plain/</D:href><D:propstat><D:prop><D:resourcetype>"
        "<D:collection/></D:resourcetype><D:displayname>Kalender &amp; mehr</D:displayname>"
        "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
        "</D:multistatus>";
    TMultiStatus status;
    QString error;
    ASSERT_TRUE(ParseMultiStatus(xml, status, error)) << error.toStdString();
    ASSERT_EQ(status.Entries.size(), 2);
    const TDavEntry& home = status.Entries[0];
    EXPECT_EQ(home.PrincipalHref, "/principals/erika/");
    EXPECT_EQ(home.HomeSetHrefs, QStringList({"/erika/", "/shared/"}));
    EXPECT_TRUE(home.IsCollection);
    EXPECT_TRUE(home.IsAddressBook);
    EXPECT_TRUE(home.SupportsSyncCollection);
    EXPECT_EQ(home.SyncToken, "tok-1");
    EXPECT_TRUE(home.DisplayName.isEmpty());
    EXPECT_FALSE(home.HasETag);
    EXPECT_TRUE(status.SyncToken.isEmpty()); // a property's token is not the report's
    const TDavEntry& plain = status.Entries[1];
    EXPECT_TRUE(plain.IsCollection);
    EXPECT_FALSE(plain.IsAddressBook);
    EXPECT_FALSE(plain.SupportsSyncCollection);
    EXPECT_EQ(plain.DisplayName, QStringLiteral("Kalender & mehr"));
}

TEST(DavXml, KeepsAddressDataUpToTheLimitAndNoFurther) {
    const auto multiget = [](const QByteArray& data) {
        return "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
               "<response><href>/b/1.vcf</href><propstat><prop><getetag>\"1\"</getetag>"
               "<C:address-data>" +
               data +
               "</C:address-data></prop><status>HTTP/1.1 200 OK</status></propstat>"
               "</response></multistatus>";
    };
    struct Case {
        QByteArray Data;
        bool TooLarge;
        QString Text;
    };
    const Case cases[] = {
        {"BEGIN:VCARD\nEND:VCARD\n", false, "BEGIN:VCARD\nEND:VCARD\n"},
        {"<![CDATA[BEGIN:VCARD\nNOTE:a<b\nEND:VCARD\n]]>", false,
         "BEGIN:VCARD\nNOTE:a<b\nEND:VCARD\n"},
        {QByteArray(32, 'x'), false, QString(32, u'x')}, // exactly the limit
        {QByteArray(33, 'x'), true, QString()},
        {QByteArray(20, 'x') + "&amp;" + QByteArray(20, 'y'), true, QString()},
    };
    for (const Case& c : cases) {
        TMultiStatus status;
        QString error;
        ASSERT_TRUE(ParseMultiStatus(multiget(c.Data), status, error, 32)) << error.toStdString();
        ASSERT_EQ(status.Entries.size(), 1);
        EXPECT_TRUE(status.Entries[0].HasAddressData);
        EXPECT_EQ(status.Entries[0].AddressDataTooLarge, c.TooLarge) << c.Data.constData();
        EXPECT_EQ(status.Entries[0].AddressData, c.Text) << c.Data.constData();
    }
}

TEST(DavXml, RefusesWhatIsNotAPlainMultistatus) {
    struct Case {
        const char* Name;
        QByteArray Xml;
        const char* Message;
    };
    const Case cases[] = {
        {"entities that multiply",
         "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><multistatus xmlns=\"DAV:\"><response><href>&b;</href>"
         "</response></multistatus>",
         "Dokumenttypdeklaration"},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<multistatus xmlns=\"DAV:\"><response><href>&x;</href></response></multistatus>",
         "Dokumenttypdeklaration"},
        {"an entity never declared",
         "<multistatus xmlns=\"DAV:\"><response><href>&x;</href></response></multistatus>",
         "gültiges XML"},
        {"cut in the middle",
         "<multistatus xmlns=\"DAV:\"><response><href>/b/1.vcf</href><propstat><prop>",
         "gültiges XML"},
        {"not XML", "Internal Server Error", "gültiges XML"},
        {"empty", "", "gültiges XML"},
        {"another root", "<error xmlns=\"DAV:\"><valid-sync-token/></error>", "Multistatus"},
        {"a root outside DAV:", "<multistatus><response><href>/b/</href></response></multistatus>",
         "Multistatus"},
        {"a response without href",
         "<multistatus xmlns=\"DAV:\"><response><status>HTTP/1.1 200 OK</status></response>"
         "</multistatus>",
         "href"},
    };
    for (const Case& c : cases) {
        TMultiStatus status;
        QString error;
        EXPECT_FALSE(ParseMultiStatus(c.Xml, status, error)) << c.Name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Message)))
            << c.Name << ": " << error.toStdString();
    }
}

TEST(DavXml, ReadsStatusLines) {
    EXPECT_EQ(ParseStatusLine(u"HTTP/1.1 200 OK"), 200);
    EXPECT_EQ(ParseStatusLine(u"  HTTP/1.1 404 Not Found\n"), 404);
    EXPECT_EQ(ParseStatusLine(u"HTTP/1.1 507"), 507);
    EXPECT_EQ(ParseStatusLine(u"HTTP/1.1 abc"), 0);
    EXPECT_EQ(ParseStatusLine(u"200"), 0);
    EXPECT_EQ(ParseStatusLine(u"HTTP/1.1 999 Odd"), 0);
}

TEST(DavXml, NamesThePreconditionsOfAnErrorBody) {
    EXPECT_EQ(DavErrorConditions("<?xml version='1.0'?><error xmlns=\"DAV:\"><valid-sync-token />"
                                 "</error>"),
              QStringList{"valid-sync-token"});
    EXPECT_EQ(DavErrorConditions("<d:error xmlns:d=\"DAV:\"><d:number-of-matches-within-limits/>"
                                 "</d:error>"),
              QStringList{"number-of-matches-within-limits"});
    EXPECT_TRUE(DavErrorConditions("<error><valid-sync-token/></error>").isEmpty());
    EXPECT_TRUE(DavErrorConditions("Forbidden").isEmpty());
    EXPECT_TRUE(DavErrorConditions("<!DOCTYPE e [<!ENTITY v \"valid-sync-token\">]>"
                                   "<error xmlns=\"DAV:\"><valid-sync-token/></error>")
                    .isEmpty());
}

// What a reader that knows nothing of ours sees in a body: element names with their
// namespaces, and the texts of the elements named text.
struct TReadBack {
    QStringList Elements;
    QStringList Texts;
};

TReadBack ReadBack(const QByteArray& xml, const QString& text) {
    TReadBack back;
    QXmlStreamReader reader(xml);
    QString inside;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            back.Elements << reader.namespaceUri().toString() + u' ' + reader.name().toString();
            inside = reader.name().toString();
        } else if (token == QXmlStreamReader::Characters && inside == text) {
            back.Texts << reader.text().toString();
        } else if (token == QXmlStreamReader::EndElement) {
            inside.clear();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return back;
}

TEST(DavXml, WritesBodiesAReaderUnderstands) {
    const QString odd = QStringLiteral("/erika/b/M&M <1>.vcf");
    const TReadBack multiget =
        ReadBack(MultigetBody({QStringLiteral("/erika/b/1.vcf"), odd}), QStringLiteral("href"));
    EXPECT_EQ(multiget.Elements,
              QStringList({"urn:ietf:params:xml:ns:carddav addressbook-multiget", "DAV: prop",
                           "DAV: getetag", "urn:ietf:params:xml:ns:carddav address-data",
                           "DAV: href", "DAV: href"}));
    EXPECT_EQ(multiget.Texts, QStringList({"/erika/b/1.vcf", odd}));

    const TReadBack first = ReadBack(SyncCollectionBody(QString()), QStringLiteral("sync-token"));
    EXPECT_EQ(first.Elements, QStringList({"DAV: sync-collection", "DAV: sync-token",
                                           "DAV: sync-level", "DAV: prop", "DAV: getetag"}));
    EXPECT_TRUE(first.Texts.isEmpty()); // the empty token of a first report
    EXPECT_EQ(ReadBack(SyncCollectionBody(QStringLiteral("http://x/ns/sync/1?a=1&b=2")),
                       QStringLiteral("sync-token"))
                  .Texts,
              QStringList{"http://x/ns/sync/1?a=1&b=2"});

    EXPECT_EQ(
        ReadBack(PropfindBody({TDavProperty::CurrentUserPrincipal, TDavProperty::AddressBookHomeSet,
                               TDavProperty::SyncToken}),
                 QString())
            .Elements,
        QStringList({"DAV: propfind", "DAV: prop", "DAV: current-user-principal",
                     "urn:ietf:params:xml:ns:carddav addressbook-home-set", "DAV: sync-token"}));
}

} // namespace
