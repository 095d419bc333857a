#include "exchange/VCardImport.h"
#include "model/AddressFields.h"
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"

#include <gtest/gtest.h>

#include <map>

using namespace vindera;

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// The fields a card must give; every text field not named must stay empty.
struct CardCase {
    const char* Name;
    QByteArray Bytes;
    std::map<std::string, QString> Fields; // record field name -> value
    QString Category;
    QDate Birthday; // invalid: none
    bool YearlessBirthday = false;
    int BinarySkipped = 0;
};

QString FieldValue(const TAddressEntry& entry, const std::string& name) {
    for (const TAddressTextField& field : AddressTextFields())
        if (name == field.Name)
            return entry.*field.Member;
    ADD_FAILURE() << "no field " << name;
    return QString();
}

class CardTable : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardTable, GivesTheRecord) {
    const CardCase& c = GetParam();
    TVCardFile file;
    QString error;
    ASSERT_TRUE(ReadVCards(c.Bytes, file, error)) << error.toStdString();
    ASSERT_EQ(file.Cards.size(), 1);
    ASSERT_TRUE(file.Skipped.isEmpty()) << file.Skipped.first().Reason.toStdString();
    TVCardAddress address;
    TVCardCardReport report;
    ASSERT_TRUE(VCardToAddress(file.Cards.first(), kGerman, address, report));
    for (const TAddressTextField& field : AddressTextFields()) {
        const auto it = c.Fields.find(field.Name);
        const QString expected = it == c.Fields.end() ? QString() : it->second;
        EXPECT_EQ(address.Entry.*field.Member, expected) << field.Name;
    }
    EXPECT_EQ(address.Category, c.Category);
    if (c.YearlessBirthday) {
        EXPECT_TRUE(IsYearlessBirthday(address.Entry.Birthday));
        EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday).month(), c.Birthday.month());
        EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday).day(), c.Birthday.day());
    } else if (c.Birthday.isValid()) {
        EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday), c.Birthday);
    } else {
        EXPECT_EQ(address.Entry.Birthday, 0);
    }
    EXPECT_EQ(report.BinarySkipped, c.BinarySkipped);
}

QByteArray Crlf(const char* text) {
    return QByteArray(text).replace("\n", "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    RealWorld, CardTable,
    ::testing::Values(
        // An old phone: 2.1, bare types, quoted-printable in Windows-1252 and in UTF-8 with a
        // soft line break.
        CardCase{"v21_quoted_printable",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\n"
                      "N;CHARSET=WINDOWS-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;;\n"
                      "TEL;CELL;VOICE:0171 1234567\nTEL;WORK;FAX:0221 99\nTEL;HOME:030 1\n"
                      "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Erste Zeile=0D=0A=\n"
                      "Zweite Zeile =C3=A4\nEND:VCARD\n"),
                 {{"LastName", QStringLiteral("Müller")},
                  {"FirstName", QStringLiteral("Jürgen")},
                  {"MobilPrivate", "0171 1234567"},
                  {"FaxBusiness", "0221 99"},
                  {"TelPrivate", "030 1"},
                  {"Comment", QStringLiteral("Erste Zeile\r\nZweite Zeile ä")}}},
        // A desktop address book: 3.0, folded, grouped, escaped, two addresses, categories.
        CardCase{
            "v30_folded_grouped",
            Crlf("BEGIN:VCARD\nVERSION:3.0\nN:Schmidt;Anna;;;\nFN:Anna Schmidt\n"
                 "item1.TEL;type=HOME;type=VOICE:030 12\n 34\n"
                 "item1.X-ABLabel:_$!<Home>!$_\n"
                 "item2.EMAIL;type=INTERNET;type=WORK:anna@firma.de\n"
                 "ADR;TYPE=WORK:;;Werkstr. 1;Köln;;50667;Deutschland\n"
                 "ADR;TYPE=HOME:;;Gartenweg 2\\, Hinterhaus;Wien;;1010;Österreich\n"
                 "NOTE:Zeile eins\\nZeile zwei\\, mit Komma\\; und Semi\n\tkolon \\\\ Ende\n"
                 "CATEGORIES:Familie,Freunde\nEND:VCARD\n"),
            {{"LastName", "Schmidt"},
             {"FirstName", "Anna"},
             {"TelPrivate", "030 1234"},
             {"BEmail", "anna@firma.de"},
             {"Street", "Gartenweg 2, Hinterhaus"},
             {"Location", QStringLiteral("1010 Wien, Österreich")},
             {"Comment", QStringLiteral("Zeile eins\nZeile zwei, mit Komma; und Semikolon \\ Ende\n"
                                        "Adresse (geschäftlich): Werkstr. 1, 50667 Köln\n"
                                        "Weitere Kategorien: Freunde")}},
            "Familie"},
        // A web mail export: 4.0 with quoted type lists, PREF, tel: URIs and IMPP.
        CardCase{"v40_pref_and_impp",
                 Crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Peter Weber\nN:Weber;Peter;;Dr.;\n"
                      "TEL;TYPE=\"work,voice\";VALUE=uri:tel:+49-221-1\n"
                      "TEL;TYPE=\"work,voice\";PREF=1:+49 221 2\nTEL;TYPE=cell:tel:kein-uri\n"
                      "EMAIL:p@example.org\nEMAIL;PREF=1:peter@example.org\n"
                      "IMPP:xmpp:peter@jabber.example\nIMPP:skype:peter.w\nIMPP:icq:12345\n"
                      "IMPP;PREF=2:ymsgr:pw%40yahoo.de\n"
                      "BDAY:19801224T103000Z\nTITLE:Leiter Einkauf\nURL:https://weber.example\n"
                      "END:VCARD\n"),
                 {{"LastName", "Weber"},
                  {"FirstName", "Peter"},
                  {"TelBusiness", "+49 221 2"},
                  {"MobilPrivate", "tel:kein-uri"},
                  {"PEmail", "peter@example.org"},
                  {"BEmail", "p@example.org"},
                  {"YAHOO", "pw@yahoo.de"},
                  {"ICQ", "12345"},
                  {"WebSite", "https://weber.example"},
                  {"OtherMessenger", "Jabber: peter@jabber.example"},
                  {"Comment", QStringLiteral("Tel. geschäftlich: +49-221-1\nSkype: peter.w\n"
                                             "Position: Leiter Einkauf\nTitel: Dr.")}},
                 QString(),
                 QDate(1980, 12, 24)},
        CardCase{"birthday_without_year",
                 Crlf("BEGIN:VCARD\nVERSION:4.0\nN:Klein;Eva;;;\nBDAY:--1224\nEND:VCARD\n"),
                 {{"LastName", "Klein"}, {"FirstName", "Eva"}},
                 QString(),
                 QDate(2000, 12, 24),
                 true},
        CardCase{"only_org",
                 Crlf("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Bäckerei Klein\n"
                      "ORG:Bäckerei Klein\nTEL;TYPE=WORK:0800 1\nEND:VCARD\n"),
                 {{"LastName", QStringLiteral("Bäckerei Klein")}, {"TelBusiness", "0800 1"}}},
        CardCase{"without_n",
                 Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Maria  Luisa Fernández\n"
                      "ORG:Ministerio\nEMAIL:maria@example.es\nEMAIL:m2@example.es\n"
                      "EMAIL:m3@example.es\nEND:VCARD\n"),
                 {{"LastName", QStringLiteral("Fernández")},
                  {"FirstName", "Maria Luisa"},
                  {"PEmail", "maria@example.es"},
                  {"BEmail", "m2@example.es"},
                  {"Comment", "E-Mail: m3@example.es\nFirma: Ministerio"}}},
        // Windows-1252 without a word about it, lower case names, a photo.
        CardCase{"windows_1252_lower_case",
                 Crlf("begin:vcard\nversion:3.0\nn:J\xe4ger;G\xfcnther\ntel;type=cell;type=work:"
                      "0160 5\nphoto;encoding=b;type=JPEG:/9j/4AAQSkZJRg==\nend:vcard\n"),
                 {{"LastName", QStringLiteral("Jäger")},
                  {"FirstName", QStringLiteral("Günther")},
                  {"MobilBusiness", "0160 5"}},
                 QString(),
                 QDate(),
                 false,
                 1},
        CardCase{"bom_and_messenger_properties",
                 "\xef\xbb\xbf" + Crlf("BEGIN:VCARD\nVERSION:3.0\nN:Ott;Ida\nX-ICQ:111\n"
                                       "X-MSN:ida@hotmail.de\nX-YAHOO:ida\nX-SKYPE:ida.ott\n"
                                       "X-JABBER;TYPE=HOME:ida@jabber.de\nEND:VCARD\n"),
                 {{"LastName", "Ott"},
                  {"FirstName", "Ida"},
                  {"ICQ", "111"},
                  {"MSN", "ida@hotmail.de"},
                  {"YAHOO", "ida"},
                  {"OtherMessenger", "Skype: ida.ott"},
                  {"Comment", "Jabber: ida@jabber.de"}}}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return info.param.Name; });

TEST(VCardBirthday, EveryFormThatOccurs) {
    struct Case {
        const char* Value;
        QDate Date; // year 1604: without a year
    };
    const Case cases[] = {
        {"19801224", QDate(1980, 12, 24)},
        {"1980-12-24", QDate(1980, 12, 24)},
        {"--1224", QDate(1604, 12, 24)},
        {"--12-24", QDate(1604, 12, 24)},
        {"--0229", QDate(1604, 2, 29)},
        {"1980-12-24T00:00:00Z", QDate(1980, 12, 24)},
        {"19801224T103000", QDate(1980, 12, 24)},
        {"nächstes Jahr", QDate()},
        {"1980-02-30", QDate()},
        {"1980", QDate()},
    };
    for (const Case& c : cases) {
        const QByteArray card = QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:A;B\r\nBDAY:") +
                                c.Value + "\r\nEND:VCARD\r\n";
        TVCardFile file;
        QString error;
        ASSERT_TRUE(ReadVCards(card, file, error));
        ASSERT_EQ(file.Cards.size(), 1);
        TVCardAddress address;
        TVCardCardReport report;
        VCardToAddress(file.Cards.first(), kGerman, address, report);
        if (c.Date.isValid()) {
            EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday), c.Date) << c.Value;
            EXPECT_EQ(IsYearlessBirthday(address.Entry.Birthday), c.Date.year() == 1604) << c.Value;
            EXPECT_TRUE(address.Entry.Comment.isEmpty()) << c.Value;
        } else {
            // Kept where the user sees it rather than lost.
            EXPECT_EQ(address.Entry.Birthday, 0) << c.Value;
            EXPECT_EQ(address.Entry.Comment,
                      QStringLiteral("Geburtstag: ") + QString::fromUtf8(c.Value));
        }
    }
}

TEST(VCardAddress, CountryAppendedOnlyWhenNotTheUsersOwn) {
    struct Case {
        QLocale Own;
        const char* Country;
        const char* Location;
    };
    const QLocale austria(QLocale::German, QLocale::Austria);
    const Case cases[] = {
        {kGerman, "Deutschland", "50667 Köln"},
        {kGerman, "germany", "50667 Köln"},
        {kGerman, "DE", "50667 Köln"},
        {kGerman, "Österreich", "50667 Köln, Österreich"},
        {austria, "Österreich", "50667 Köln"},
        {austria, "Deutschland", "50667 Köln, Deutschland"},
        // The C locale names no country: taken for a German user.
        {QLocale::c(), "Deutschland", "50667 Köln"},
    };
    for (const Case& c : cases) {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;B\r\nADR:;;Weg 1;Köln;;50667;" +
                                QByteArray(c.Country) + "\r\nEND:VCARD\r\n";
        TVCardFile file;
        QString error;
        ASSERT_TRUE(ReadVCards(card, file, error));
        TVCardAddress address;
        TVCardCardReport report;
        VCardToAddress(file.Cards.first(), c.Own, address, report);
        EXPECT_EQ(address.Entry.Location, QString::fromUtf8(c.Location)) << c.Country;
        EXPECT_EQ(address.Entry.Street, "Weg 1");
    }
}

// Broken input: the broken card is left out whole and counted; its neighbours stay.
TEST(VCardHostile, BrokenCardsAreSkippedWhole) {
    struct Case {
        const char* Name;
        QByteArray Middle; // between two good cards
        const char* Reason;
    };
    const QByteArray huge =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lang;Zeile\r\nNOTE:" + QByteArray(3 * 1024 * 1024, 'x') +
        "\r\nEND:VCARD\r\n";
    const Case cases[] = {
        {"no_end", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ohne;Ende\r\n", "END:VCARD"},
        {"unknown_version", "BEGIN:VCARD\r\nVERSION:5.0\r\nN:Neu;Zu\r\nEND:VCARD\r\n",
         "Version 5.0"},
        {"line_of_megabytes", huge, "zu lang"},
        {"broken_quoted_printable",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:M=ZZller\r\nEND:VCARD\r\n",
         "Quoted-Printable"},
        {"quoted_printable_cut_short",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:M=F\r\nEND:VCARD\r\n",
         "Quoted-Printable"},
        {"broken_base64",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bild;Kaputt\r\nPHOTO;ENCODING=b:@@@@\r\nEND:VCARD\r\n",
         "Base64"},
    };
    const QByteArray first = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Erste;A\r\nEND:VCARD\r\n";
    const QByteArray last = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Letzte;B\r\nEND:VCARD\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVCardImportPlan plan;
        QString error;
        TCatList categories;
        ASSERT_TRUE(PlanVCardImport(first + c.Middle + last, categories, kGerman, plan, error));
        EXPECT_EQ(plan.Cards, 3);
        ASSERT_EQ(plan.Addresses.size(), 2);
        EXPECT_EQ(plan.Addresses[0].Entry->LastName, "Erste");
        EXPECT_EQ(plan.Addresses[1].Entry->LastName, "Letzte");
        ASSERT_EQ(plan.Skipped.size(), 1);
        EXPECT_EQ(plan.Skipped[0].Line, 5);
        EXPECT_TRUE(plan.Skipped[0].Reason.contains(QString::fromUtf8(c.Reason)))
            << plan.Skipped[0].Reason.toStdString();
    }
}

TEST(VCardHostile, NoVCardAtAll) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Name;Vorname\r\nMüller;Jürgen\r\n"),
                                    QByteArray("\0\1\2", 3), QByteArray("END:VCARD\r\nN:x\r\n")}) {
        TVCardImportPlan plan;
        QString error;
        TCatList categories;
        EXPECT_FALSE(PlanVCardImport(bytes, categories, kGerman, plan, error));
        EXPECT_TRUE(error.contains(QStringLiteral("keine vCard")));
        EXPECT_TRUE(plan.Addresses.isEmpty());
    }
}

TEST(VCardHostile, CardWithNothingOfOursIsCountedNotImported) {
    TVCardImportPlan plan;
    QString error;
    TCatList categories;
    ASSERT_TRUE(PlanVCardImport("BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;VALUE=uri:http://x/y.jpg\r\n"
                                "UID:1\r\nEND:VCARD\r\n",
                                categories, kGerman, plan, error));
    EXPECT_EQ(plan.Cards, 1);
    EXPECT_TRUE(plan.Addresses.isEmpty());
    EXPECT_EQ(plan.Skipped.size(), 1);
    EXPECT_EQ(plan.BinarySkipped, 1);
}

class VCardApply : public ::testing::Test {
protected:
    VCardApply() {
        SetNewBookDefaults(book);
        TClock::Set([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    }
    ~VCardApply() override { TClock::Set({}); }
    TProjectOptions book;
};

TEST_F(VCardApply, PreviewChangesNothingAndApplyAddsAllInOneStep) {
    const QByteArray bytes = Crlf("BEGIN:VCARD\nVERSION:3.0\nN:A;a\nCATEGORIES:Verein\nEND:VCARD\n"
                                  "BEGIN:VCARD\nVERSION:3.0\nN:B;b\nCATEGORIES:Privat\nEND:VCARD\n"
                                  "BEGIN:VCARD\nVERSION:3.0\nN:C;c\nTITLE:Chef\nEND:VCARD\n"
                                  "BEGIN:VCARD\nVERSION:3.0\nN:D;d\nCATEGORIES:privat,X\n"
                                  "TITLE:Koch\nEND:VCARD\n");
    TVCardImportPlan plan;
    QString error;
    ASSERT_TRUE(PlanVCardImport(bytes, *book.CatList, kGerman, plan, error));
    EXPECT_EQ(book.CatList->Count(), 2);
    EXPECT_EQ(book.AddressList->Count(), 0);
    EXPECT_EQ(plan.NewCategories, QStringList({"Verein", "privat"}));
    EXPECT_EQ(plan.WithoutCategory, 1);
    ASSERT_EQ(plan.CommentLabels.size(), 2);
    EXPECT_EQ(plan.CommentLabels[0], qMakePair(QStringLiteral("Position"), 2));
    EXPECT_EQ(plan.CommentLabels[1], qMakePair(QStringLiteral("Weitere Kategorien"), 1));
    const QStringList summary = VCardPlanSummary(plan, "Importierte Daten", *book.CatList);
    EXPECT_TRUE(summary.contains("Adresskarten in der Datei: 4"));
    EXPECT_TRUE(summary.contains("Neue Kategorien: Verein, privat, Importierte Daten"));
    EXPECT_TRUE(summary.contains(
        QStringLiteral("In den Kommentar übernommen: Position (2), Weitere Kategorien (1)")));

    TVCardImportResult result;
    ApplyVCardImport(book, plan, "Importierte Daten", result);
    EXPECT_EQ(result.Imported, 4);
    EXPECT_EQ(result.CategoriesCreated, 3);
    ASSERT_EQ(book.CatList->Count(), 5);
    // Ids from NextFreeCatId, in order of first use; the chosen category first.
    EXPECT_EQ((*book.CatList)[2].CatName, "Importierte Daten");
    EXPECT_EQ((*book.CatList)[2].CatId, 2);
    EXPECT_EQ((*book.CatList)[2].ImageIndex, ImageIndex::Import);
    EXPECT_EQ((*book.CatList)[3].CatName, "Verein");
    EXPECT_EQ((*book.CatList)[4].CatName, "privat");
    const std::int32_t expected[] = {3, 0, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*book.AddressList)[i].CategoryId, expected[i]) << i;
        EXPECT_EQ(DateTimeToQDateTime((*book.AddressList)[i].LastChanged),
                  QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    }
}

} // namespace
