/*
 * Tests the vCard import, from raw bytes to address records. ReadVCards splits bytes into cards
 * and skipped cards, and VCardToAddress maps one card to an entry, a category and a report.
 * PlanVCardImport does both for a whole file against a category list, VCardPlanSummary turns the
 * plan into German preview lines, and ApplyVCardImport writes the plan into a book. The table
 * suites compare every text field listed by AddressTextFields, so any field a case does not name
 * must come out empty. The remaining tests cover birthday forms, dropping the user's own country,
 * broken input, and applying a plan under a fixed clock.
 */
#include "exchange/VCardImport.h"
#include "model/AddressFields.h"
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace vindera;

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The user's own locale for most cases. Its country is Germany, so an ADR country of Germany is
// dropped from Location and any other country is appended, as
// CountryAppendedOnlyWhenNotTheUsersOwn checks.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// The fields a card must give; every text field not named must stay empty.
struct CardCase {
    // Becomes the test name through the generator lambda of INSTANTIATE_TEST_SUITE_P. gtest
    // accepts only letters, digits and underscores there, and each name must be unique within the
    // suite.
    const char* Name;
    QByteArray Bytes;
    // Keys must be names that AddressTextFields lists. A key that matches none is never looked up,
    // so its value is silently not checked.
    std::map<std::string, QString> Fields; // record field name -> value
    QString Category;
    QDate Birthday; // invalid: none
    // When set, only month and day are compared. The year in Birthday is then a placeholder:
    // birthday_without_year gives 2000 but expects a yearless value.
    bool YearlessBirthday = false;
    // Expected value of report.BinarySkipped, for example 1 for the card with a base64 PHOTO.
    int BinarySkipped = 0;
};

// Finds the field by a linear search of AddressTextFields and reads it through its
// pointer-to-member. An unknown name records a non-fatal failure and returns an empty string, so a
// misspelt name shows up as a failure instead of a crash.
QString FieldValue(const TAddressEntry& entry, const std::string& name) {
    for (const TAddressTextField& field : AddressTextFields())
        if (name == field.Name)
            return entry.*field.Member;
    ADD_FAILURE() << "no field " << name;
    return QString();
}

// One instance per CardCase, each holding a single card.
class CardTable : public ::testing::TestWithParam<CardCase> {};

// Reads the bytes, requires exactly one card and nothing skipped, and maps the card with kGerman.
// Every text field is then compared, so a value landing in an unexpected field fails the case.
TEST_P(CardTable, GivesTheRecord) {
    const CardCase& c = GetParam();
    TVCardFile file;
    QString error;
    ASSERT_TRUE(ReadVCards(c.Bytes, file, error)) << error.toStdString();
    ASSERT_EQ(file.Cards.size(), 1);
    // The streamed message is evaluated only when the assertion fails, that is when Skipped is not
    // empty. Calling first() there is therefore never done on an empty list.
    ASSERT_TRUE(file.Skipped.isEmpty()) << file.Skipped.first().Reason.toStdString();
    TVCardAddress address;
    TVCardCardReport report;
    ASSERT_TRUE(VCardToAddress(file.Cards.first(), kGerman, address, report));
    for (const TAddressTextField& field : AddressTextFields()) {
        const auto it = c.Fields.find(field.Name);
        // A field missing from the case map is expected to be an empty QString.
        const QString expected = it == c.Fields.end() ? QString() : it->second;
        EXPECT_EQ(address.Entry.*field.Member, expected) << field.Name;
    }
    EXPECT_EQ(address.Category, c.Category);
    // Yearless birthdays are compared by month and day only. In birthday_without_year the stored
    // date must be yearless and give 12 and 24, whatever year the encoding uses.
    if (c.YearlessBirthday) {
        EXPECT_TRUE(IsYearlessBirthday(address.Entry.Birthday));
        EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday).month(), c.Birthday.month());
        EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday).day(), c.Birthday.day());
    } else if (c.Birthday.isValid()) {
        EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday), c.Birthday);
    } else {
        // No birthday, or one the card could not give, is stored as 0.
        EXPECT_EQ(address.Entry.Birthday, 0);
    }
    EXPECT_EQ(report.BinarySkipped, c.BinarySkipped);
}

// Cases are written with bare LF and turned into the CR LF line ends of vCard. A fold such as "\n
// 34" becomes CR LF plus a leading space. Text that already holds CR LF would gain a second CR, so
// line_ends_converted_twice writes its bytes directly.
QByteArray Crlf(const char* text) {
    return QByteArray(text).replace("\n", "\r\n");
}

// The expectations show where values without a field of their own go: into Comment as "Label:
// value" lines joined by CR LF after any NOTE text. In v30_folded_grouped the home ADR fills
// Street and Location, while the work ADR and the second category become comment lines and the
// first category becomes Category. In v40_pref_and_impp the PREF=1 phone wins TelBusiness, and the
// tel: URI phone, stripped of its scheme, goes to the comment.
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
        CardCase{"v30_folded_grouped",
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
                  {"Comment",
                   QStringLiteral("Zeile eins\r\nZeile zwei, mit Komma; und Semikolon \\ Ende\r\n"
                                  "Adresse (geschäftlich): Werkstr. 1, 50667 Köln\r\n"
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
                  {"Comment", QStringLiteral("Tel. geschäftlich: +49-221-1\r\nSkype: peter.w\r\n"
                                             "Position: Leiter Einkauf\r\nTitel: Dr.")}},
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
                  {"Comment", "E-Mail: m3@example.es\r\nFirma: Ministerio"}}},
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

// Files as phones and mail programs write them, each in the shape that went wrong: every
// address the plan makes (every text field not named stays empty), the cards skipped, and
// what the preview has to tell.
struct FileCase {
    // Also used as the test name, under the same gtest naming rules as CardCase::Name.
    const char* Name;
    QByteArray Bytes;
    // One map per address the plan must hold, in the order of the file. An empty map means every
    // text field must be empty, as in empty_card.
    std::vector<std::map<std::string, QString>> Addresses;
    // Expected size of plan.Skipped. plan.Cards must equal the number of addresses plus this
    // count.
    int Skipped = 0;
    QStringList Preview; // lines the preview must show
};

// UTF-16LE with its byte-order mark, as some Windows programs save.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes("\xff\xfe");
    // Iterating QChar walks UTF-16 code units, so a character outside the BMP is written as its
    // two surrogates in order. Each unit goes low byte first: for example 'B', U+0042, becomes
    // 0x42 then 0x00.
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The case's name, not its bytes, when one fails.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.Name;
}

// One instance per whole file, which may hold several cards.
class FileTable : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileTable, GivesTheRecords) {
    const FileCase& c = GetParam();
    TVCardImportPlan plan;
    QString error;
    TCatList categories;
    // Plans against an empty category list. Planning alone writes nothing to a book: the
    // VCardApply test checks that its categories and addresses stay unchanged.
    ASSERT_TRUE(PlanVCardImport(c.Bytes, categories, kGerman, plan, error)) << error.toStdString();
    // plan.Cards counts every card read, skipped ones included.
    EXPECT_EQ(plan.Cards, int(c.Addresses.size()) + c.Skipped);
    EXPECT_EQ(plan.Skipped.size(), c.Skipped)
        << (plan.Skipped.isEmpty() ? std::string() : plan.Skipped[0].Reason.toStdString());
    // A fatal size check, so the indexing in the loop below stays within plan.Addresses.
    ASSERT_EQ(plan.Addresses.size(), qsizetype(c.Addresses.size()));
    for (std::size_t i = 0; i < c.Addresses.size(); ++i) {
        for (const TAddressTextField& field : AddressTextFields()) {
            const auto it = c.Addresses[i].find(field.Name);
            const QString expected = it == c.Addresses[i].end() ? QString() : it->second;
            // plan Entry is a pointer here, so the field is reached with ->*. The value is
            // compared through ToString against the expected text.
            EXPECT_EQ((plan.Addresses[qsizetype(i)].Entry->*field.Member).ToString(), expected)
                << "address " << i << " field " << field.Name;
        }
    }
    // The category name is the one the import would create for cards without a category. The
    // VCardApply test shows such a name listed under the new categories.
    const QStringList preview = VCardPlanSummary(plan, VCardImportCategoryName(), categories);
    // Only containment is checked: the preview may carry more lines than the case names.
    for (const QString& line : c.Preview)
        EXPECT_TRUE(preview.contains(line)) << line.toStdString() << "\nin\n"
                                            << preview.join(u'\n').toStdString();
    // Warnings only where the case expects them.
    for (const QString& warning :
         {QStringLiteral("Unbekannter Zeichensatz"), QStringLiteral("Zeilen ohne Doppelpunkt")}) {
        // A warning is recognised by its prefix, because the full text carries counts and names.
        const auto starts = [&](const QString& line) { return line.startsWith(warning); };
        // If the case expects no line with this prefix, the preview must not contain one either. A
        // stray charset or colon warning therefore fails every case that does not ask for it.
        if (std::none_of(c.Preview.begin(), c.Preview.end(), starts))
            EXPECT_TRUE(std::none_of(preview.begin(), preview.end(), starts))
                << preview.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    PhonesAndMailPrograms, FileTable,
    ::testing::Values(
        // A fold between the two bytes of "л" is joined before decoding; the card after it
        // is still read as UTF-8.
        FileCase{"fold_inside_a_utf8_character",
                 Crlf("BEGIN:VCARD\nVERSION:3.0\nN:Petrow;Iwan\nNOTE:\xd0\n \xbb\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:M\xc3\xbcller;J\xc3\xbcrgen\nEND:VCARD\n"),
                 {{{"LastName", "Petrow"}, {"FirstName", "Iwan"}, {"Comment", "л"}},
                  {{"LastName", "Müller"}, {"FirstName", "Jürgen"}}}},
        // Two files run together: the bytes of each value tell, not those of the file.
        FileCase{"windows_1252_and_utf8_in_one_file",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\nN:J\xe4ger;G\xfcnther\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:M\xc3\xbcller;J\xc3\xbcrgen\nEND:VCARD\n"),
                 {{{"LastName", "Jäger"}, {"FirstName", "Günther"}},
                  {{"LastName", "Müller"}, {"FirstName", "Jürgen"}}}},
        // Japanese phones: Shift_JIS, where the second byte of "表" is a backslash that must
        // not escape the ';' after it, folded inside a character, and quoted-printable.
        FileCase{"shift_jis",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=SHIFT_JIS:\x88\xc0\x95\x5c;\x89\xd4\x8e"
                      "q\nNOTE;CHARSET=SHIFT_JIS:\x88\xc0\x95\n \x5c\x20\x89\xd4\x8eq\n"
                      "TITLE;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=88=C0=93=A1\n"
                      "END:VCARD\n"),
                 {{{"LastName", "安表"},
                   {"FirstName", "花子"},
                   {"Comment", "安表 花子\r\nPosition: 安藤"}}}},
        FileCase{"other_declared_charsets",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=EUC-JP:\xb0\xc2\xc6\xa3;A\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=GB18030:\xc4\xe3\xba\xc3;B\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=BIG5:\xa7"
                      "A\xa6n;C\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=KOI8-R:\xf0\xd2\xc9\xd7\xc5\xd4;D\n"
                      "END:VCARD\n"
                      "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:"
                      "=A3=F3d=BC;E\nEND:VCARD\n"),
                 {{{"LastName", "安藤"}, {"FirstName", "A"}},
                  {{"LastName", "你好"}, {"FirstName", "B"}},
                  {{"LastName", "你好"}, {"FirstName", "C"}},
                  {{"LastName", "Привет"}, {"FirstName", "D"}},
                  {{"LastName", "Łódź"}, {"FirstName", "E"}}}},
        // Read as if none were named, and the preview says so.
        FileCase{"unknown_charset",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=X-UNBEKANNT:M\xc3\xbcller;Anna\n"
                      "NOTE;CHARSET=X-UNBEKANNT:Gr\xfc\xdf\x65\nEND:VCARD\n"),
                 {{{"LastName", "Müller"}, {"FirstName", "Anna"}, {"Comment", "Grüße"}}},
                 0,
                 {QStringLiteral("Unbekannter Zeichensatz, als UTF-8 oder Windows-1252 gelesen: "
                                 "X-UNBEKANNT (2)")}},
        // A declared UTF-8 is trusted: a bad byte is one replacement character.
        FileCase{"declared_utf8_with_a_bad_byte",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\n"
                      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91=C3=91=80;Ana\n"
                      "NOTE;CHARSET=UTF-8:Gr\xc3\xbc\xdf\n"
                      "END:VCARD\n"),
                 {{{"LastName", "ÑÑ\uFFFD"}, {"FirstName", "Ana"}, {"Comment", "Grü\uFFFD"}}}},
        // A BlackBerry's photo with a surplus '=', a broken picture and a damaged UID: none
        // of them is kept, so none costs its card.
        FileCase{"damaged_values_the_import_throws_away",
                 Crlf("BEGIN:VCARD\nVERSION:2.1\nN:Beere;Bernd\nORG:Brombeer AG\n"
                      "TEL;WORK:0301\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRg===\n\n"
                      "UID;ENCODING=QUOTED-PRINTABLE:=ZZ\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:Bild;Kaputt\nPHOTO;ENCODING=b:@@@@\n"
                      "END:VCARD\n"),
                 {{{"LastName", "Beere"},
                   {"FirstName", "Bernd"},
                   {"TelBusiness", "0301"},
                   {"Comment", "Firma: Brombeer AG"}},
                  {{"LastName", "Bild"}, {"FirstName", "Kaputt"}}},
                 0,
                 {QStringLiteral("Fotos und andere Binärdaten übersprungen: 2")}},
        FileCase{"group_on_begin_version_and_end",
                 Crlf("home.BEGIN:VCARD\nhome.VERSION:3.0\nhome.N:Gruppe;Gerda\n"
                      "home.TEL;TYPE=CELL:0172\nhome.END:VCARD\n"),
                 {{{"LastName", "Gruppe"}, {"FirstName", "Gerda"}, {"MobilPrivate", "0172"}}}},
        // Typed values take their slots first, whatever the order; untyped ones what is left.
        FileCase{"untyped_mail_and_phone_after_typed_ones",
                 Crlf("BEGIN:VCARD\nVERSION:3.0\nN:Post;Paula\nEMAIL:a@x.de\n"
                      "EMAIL;TYPE=HOME:home@x.de\nEMAIL;TYPE=WORK:work@x.de\nTEL:111\n"
                      "TEL;TYPE=HOME:222\nTEL;TYPE=WORK:333\nTEL;VOICE:444\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:Ohne;Typ\nEMAIL:eins@x.de\nTEL:555\n"
                      "EMAIL:zwei@x.de\nTEL:666\nEND:VCARD\n"),
                 {{{"LastName", "Post"},
                   {"FirstName", "Paula"},
                   {"PEmail", "home@x.de"},
                   {"BEmail", "work@x.de"},
                   {"TelPrivate", "222"},
                   {"TelBusiness", "333"},
                   {"Comment", "E-Mail: a@x.de\r\nTelefon: 111\r\nTelefon: 444"}},
                  {{"LastName", "Ohne"},
                   {"FirstName", "Typ"},
                   {"PEmail", "eins@x.de"},
                   {"BEmail", "zwei@x.de"},
                   {"TelPrivate", "555"},
                   {"TelBusiness", "666"}}},
                 0,
                 {QStringLiteral("In den Kommentar übernommen: E-Mail (1), Telefon (2)")}},
        // A delivery label stands for the address when no ADR of its type has it, and goes
        // into the comment when one has.
        FileCase{
            "label",
            Crlf("BEGIN:VCARD\nVERSION:2.1\nN:Etikett;Erna\n"
                 "LABEL;HOME;ENCODING=QUOTED-PRINTABLE:Hauptstr. 5=0D=0AHinterhaus=0D=0A=\n"
                 "50667 K=C3=B6ln=0D=0ADeutschland\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nN:Doppelt;Dora\nADR;TYPE=HOME:;;Weg 1;Bonn;;53111;\n"
                 "LABEL;TYPE=HOME:Weg 1\\n53111 Bonn\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:2.1\nN:Fern;Fritz\nADR;HOME:;;Weg 2;Bonn;;53111\n"
                 "LABEL;WORK;ENCODING=QUOTED-PRINTABLE:100 Waters Edge=0D=0ABaytown, LA "
                 "30314=0D=0AUnited States of America\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nN:Kurz;Karl\nLABEL:Beim Bahnhof\\nlinks\n"
                 "END:VCARD\n"),
            {{{"LastName", "Etikett"},
              {"FirstName", "Erna"},
              {"Street", "Hauptstr. 5, Hinterhaus"},
              {"Location", "50667 Köln"}},
             {{"LastName", "Doppelt"},
              {"FirstName", "Dora"},
              {"Street", "Weg 1"},
              {"Location", "53111 Bonn"},
              {"Comment", "Anschrift: Weg 1, 53111 Bonn"}},
             {{"LastName", "Fern"},
              {"FirstName", "Fritz"},
              {"Street", "Weg 2"},
              {"Location", "53111 Bonn"},
              {"Comment", "Adresse (geschäftlich): 100 Waters Edge, Baytown, LA 30314, "
                          "United States of America"}},
             {{"LastName", "Kurz"},
              {"FirstName", "Karl"},
              {"Comment", "Anschrift: Beim Bahnhof, links"}}}},
        // A 2.1 writer's backslash at the end of a line: the next line, which names no
        // property, goes on with the value. Other such lines are told in the preview.
        FileCase{
            "lines_without_a_colon",
            Crlf("BEGIN:VCARD\nVERSION:2.1\nN:Strich;Stefan\nADR;HOME:;;Line one\\\n"
                 "Line two;Hamburg;;20000;\n# Kommentar\nTEL;HOME:040 1\nEND:VCARD\n"),
            {{{"LastName", "Strich"},
              {"FirstName", "Stefan"},
              {"Street", "Line one\nLine two"},
              {"Location", "20000 Hamburg"},
              {"TelPrivate", "040 1"}}},
            0,
            {QStringLiteral("Zeilen ohne Doppelpunkt ausgelassen: 1 (die erste ist Zeile 6)")}},
        // A phone's export whose line ends went through a conversion twice: CR CR LF.
        FileCase{"line_ends_converted_twice",
                 "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Doppel;Dieter\r\r\nNOTE:erste H\r\r\n "
                 "\xc3\xa4lfte\r\r\nEND:VCARD\r\r\n",
                 {{{"LastName", "Doppel"}, {"FirstName", "Dieter"}, {"Comment", "erste Hälfte"}}}},
        // A file read as a whole: folds and quoted-printable in its charset still work.
        FileCase{
            "utf16_file",
            Utf16Le(QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Wei\u00df;Wanda\r\n"
                                   "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Gr=FC=DFe\r\n"
                                   "  und mehr\r\nEND:VCARD\r\n")),
            {{{"LastName", "Weiß"}, {"FirstName", "Wanda"}, {"Comment", "Grüße und mehr"}}}},
        // The record's comment separates its lines with CR LF, whatever the card wrote.
        FileCase{
            "line_breaks_of_the_comment",
            Crlf("BEGIN:VCARD\nVERSION:3.0\nN:Zeile;Zora\nNOTE:Zeile 1\\nZeile 2\\n\\nZeile 4\n"
                 "TITLE:Chefin\\nVorstand\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:2.1\nN:Alt;Anton\n"
                 "NOTE;ENCODING=QUOTED-PRINTABLE:a=0Ab=0Dc=0D=0Ad\nEND:VCARD\n"),
            {{{"LastName", "Zeile"},
              {"FirstName", "Zora"},
              {"Comment", "Zeile 1\r\nZeile 2\r\n\r\nZeile 4\r\nPosition: Chefin\r\nVorstand"}},
             {{"LastName", "Alt"}, {"FirstName", "Anton"}, {"Comment", "a\r\nb\r\nc\r\nd"}}}},
        // An empty FN is how a card says it names nobody: still an address. Without FN and
        // without anything to keep, a card is left out.
        FileCase{"empty_card",
                 Crlf("BEGIN:VCARD\nVERSION:4.0\nFN:\nN:;;;;\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:4.0\nUID:1\nEND:VCARD\n"),
                 std::vector<std::map<std::string, QString>>(1), 1}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.Name; });

// Each value is placed in a one-card 4.0 file. Forms that give a date must set Birthday, and the
// yearless flag is set exactly for the yearless ones. Forms that cannot be read (words, an
// impossible day, a bare year) leave Birthday 0 and keep the raw text in the comment.
TEST(VCardBirthday, EveryFormThatOccurs) {
    struct Case {
        const char* Value;
        QDate Date; // year 1604: without a year
    };
    // The --0229 row needs a placeholder year in which 29 February exists. 1604 is a leap year,
    // since it is divisible by 4 and is not a century year.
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
        // Each value is inserted unchanged. Any timestamp part, with or without Z, must still give
        // the plain date.
        const QByteArray card = QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:A;B\r\nBDAY:") +
                                c.Value + "\r\nEND:VCARD\r\n";
        TVCardFile file;
        QString error;
        ASSERT_TRUE(ReadVCards(card, file, error));
        ASSERT_EQ(file.Cards.size(), 1);
        TVCardAddress address;
        TVCardCardReport report;
        // The return value is not checked; the outcome is judged on the entry and its comment
        // alone.
        VCardToAddress(file.Cards.first(), kGerman, address, report);
        if (c.Date.isValid()) {
            EXPECT_EQ(DateTimeToQDate(address.Entry.Birthday), c.Date) << c.Value;
            // Checked both ways: a dated birthday must not be flagged as yearless, and a yearless
            // one must be flagged.
            EXPECT_EQ(IsYearlessBirthday(address.Entry.Birthday), c.Date.year() == 1604) << c.Value;
            // A birthday that could be read leaves nothing behind in the comment.
            EXPECT_TRUE(address.Entry.Comment.isEmpty()) << c.Value;
        } else {
            // Kept where the user sees it rather than lost.
            EXPECT_EQ(address.Entry.Birthday, 0) << c.Value;
            // Exact equality is possible because the card has nothing else that would go into the
            // comment.
            EXPECT_EQ(address.Entry.Comment,
                      QStringLiteral("Geburtstag: ") + QString::fromUtf8(c.Value));
        }
    }
}

// Each row changes only the ADR country and the locale taken as the user's own.
TEST(VCardAddress, CountryAppendedOnlyWhenNotTheUsersOwn) {
    struct Case {
        QLocale Own;
        const char* Country;
        const char* Location;
    };
    const QLocale austria(QLocale::German, QLocale::Austria);
    // The rows show that the country is matched without regard to case and by its two-letter code.
    // Whether it counts as foreign depends on the locale: Austria is foreign to the German user
    // and Germany to the Austrian one.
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
        // The ADR parts are post-office box, extended address, street, locality, region, postal
        // code and country. Location is built as postal code, space, locality, with ", country"
        // added only for a foreign country.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;B\r\nADR:;;Weg 1;Köln;;50667;" +
                                QByteArray(c.Country) + "\r\nEND:VCARD\r\n";
        TVCardFile file;
        QString error;
        ASSERT_TRUE(ReadVCards(card, file, error));
        TVCardAddress address;
        TVCardCardReport report;
        VCardToAddress(file.Cards.first(), c.Own, address, report);
        EXPECT_EQ(address.Entry.Location, QString::fromUtf8(c.Location)) << c.Country;
        // Street is unaffected by the country in every row.
        EXPECT_EQ(address.Entry.Street, "Weg 1");
    }
}

// Broken input: the broken card is left out whole and counted; its neighbours stay.
TEST(VCardHostile, BrokenCardsAreSkippedWhole) {
    struct Case {
        const char* Name;
        QByteArray Middle; // between two good cards
        // A substring that the skip reason must contain.
        const char* Reason;
    };
    // A single NOTE line of 3 MiB, which the reader must refuse as too long instead of taking in.
    const QByteArray huge =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lang;Zeile\r\nNOTE:" + QByteArray(3 * 1024 * 1024, 'x') +
        "\r\nEND:VCARD\r\n";
    // no_end has no END before the next BEGIN. The last card is still expected to be read, so the
    // reader starts a new card at that BEGIN.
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
        // A property the import keeps in the comment: its damage costs the card.
        {"broken_quoted_printable_of_a_kept_property",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Eigen;Schaft\r\n"
         "X-ANDROID-CUSTOM;ENCODING=QUOTED-PRINTABLE:=ZZ\r\nEND:VCARD\r\n",
         "Quoted-Printable-Wert (X-ANDROID-CUSTOM)"},
    };
    const QByteArray first = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Erste;A\r\nEND:VCARD\r\n";
    const QByteArray last = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Letzte;B\r\nEND:VCARD\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVCardImportPlan plan;
        QString error;
        TCatList categories;
        // Every case is one good card, the broken one, and another good card.
        ASSERT_TRUE(PlanVCardImport(first + c.Middle + last, categories, kGerman, plan, error));
        // The broken card is counted among the cards although no address is made from it.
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

// None of these inputs holds a card: empty input, CSV-like text, raw control bytes, and an END
// with no BEGIN. The whole call fails with "keine vCard" in the error and leaves the plan without
// addresses.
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

// A card with only a photo given as a URI and a UID has nothing to keep. It is counted and skipped
// instead of imported, and the photo still counts as a skipped binary value.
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

// Each test gets a fresh book with default categories and a fixed clock, so that LastChanged can
// be compared exactly.
class VCardApply : public ::testing::Test {
protected:
    VCardApply() {
        SetNewBookDefaults(book);
        TClock::Set([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    }
    // Restores the clock with an empty function. Without this, the fixed time would stay in place
    // for tests that run later.
    ~VCardApply() override { TClock::Set({}); }
    TProjectOptions book;
};

// Plans four cards against the book's own category list, checks that the preview changed nothing,
// then applies the plan and checks categories, ids and time stamps.
TEST_F(VCardApply, PreviewChangesNothingAndApplyAddsAllInOneStep) {
    const QByteArray bytes = Crlf("BEGIN:VCARD\nVERSION:3.0\nN:A;a\nCATEGORIES:Verein\nEND:VCARD\n"
                                  "BEGIN:VCARD\nVERSION:3.0\nN:B;b\nCATEGORIES:Privat\nEND:VCARD\n"
                                  "BEGIN:VCARD\nVERSION:3.0\nN:C;c\nTITLE:Chef\nEND:VCARD\n"
                                  "BEGIN:VCARD\nVERSION:3.0\nN:D;d\nCATEGORIES:privat,X\n"
                                  "TITLE:Koch\nEND:VCARD\n");
    TVCardImportPlan plan;
    QString error;
    ASSERT_TRUE(PlanVCardImport(bytes, *book.CatList, kGerman, plan, error));
    // The default book holds two categories, and planning has added neither categories nor
    // addresses.
    EXPECT_EQ(book.CatList->Count(), 2);
    EXPECT_EQ(book.AddressList->Count(), 0);
    // Card B's "Privat" is not new, so it matched an existing category; card D's "privat" is new.
    // Matching is therefore case-sensitive. The new names keep the spelling and order of their
    // first use.
    EXPECT_EQ(plan.NewCategories, QStringList({"Verein", "privat"}));
    // Only card C has no CATEGORIES and will go to the import category.
    EXPECT_EQ(plan.WithoutCategory, 1);
    // Labels are listed in order with their counts. Both TITLE values become "Position", and D's
    // second category "X" becomes "Weitere Kategorien".
    ASSERT_EQ(plan.CommentLabels.size(), 2);
    EXPECT_EQ(plan.CommentLabels[0], qMakePair(QStringLiteral("Position"), 2));
    EXPECT_EQ(plan.CommentLabels[1], qMakePair(QStringLiteral("Weitere Kategorien"), 1));
    const QStringList summary = VCardPlanSummary(plan, "Importierte Daten", *book.CatList);
    EXPECT_TRUE(summary.contains("Adresskarten in der Datei: 4"));
    // The chosen import category is listed after the categories found in the cards, because the
    // book does not have it yet.
    EXPECT_TRUE(summary.contains("Neue Kategorien: Verein, privat, Importierte Daten"));
    EXPECT_TRUE(summary.contains(
        QStringLiteral("In den Kommentar übernommen: Position (2), Weitere Kategorien (1)")));

    TVCardImportResult result;
    ApplyVCardImport(book, plan, "Importierte Daten", result);
    // All four cards are imported; none is skipped.
    EXPECT_EQ(result.Imported, 4);
    // Three categories are created: Verein, privat and the import category, giving 2 + 3 = 5.
    EXPECT_EQ(result.CategoriesCreated, 3);
    ASSERT_EQ(book.CatList->Count(), 5);
    // Ids from NextFreeCatId, in order of first use; the chosen category first.
    EXPECT_EQ((*book.CatList)[2].CatName, "Importierte Daten");
    // Created first, so it takes id 2 after the two default ones; Verein then gets 3 and privat 4.
    EXPECT_EQ((*book.CatList)[2].CatId, 2);
    EXPECT_EQ((*book.CatList)[2].ImageIndex, ImageIndex::Import);
    EXPECT_EQ((*book.CatList)[3].CatName, "Verein");
    EXPECT_EQ((*book.CatList)[4].CatName, "privat");
    // Per card: A, Verein, 3; B, the existing Privat, 0; C, no category, so the import category,
    // 2; D, the new privat, 4.
    const std::int32_t expected[] = {3, 0, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*book.AddressList)[i].CategoryId, expected[i]) << i;
        // Every imported address is stamped with the fixed clock time, not with anything from the
        // card.
        EXPECT_EQ(DateTimeToQDateTime((*book.AddressList)[i].LastChanged),
                  QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    }
}

} // namespace
