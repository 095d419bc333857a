// A record's fields on a server's card and back: what a new card holds, what a changed one
// keeps of the server's text, and that the card reads as the vCard import reads it.

#include "exchange/VCardImport.h"
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "sync/CardFields.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// The category passed as the default to both PatchCard and ReadServerCard. As the first test
// checks, a record in it gives a card with no CATEGORIES line, and reading such a card yields this
// name back.
const QString kDefault = QStringLiteral("Synchronisiert");
// A fixed UTC time for PatchCard's revision stamp. It shows up as REV:2024-05-17T10:30:00Z on a
// 3.0 card and as REV:20240517T103000Z on a 4.0 card.
const QDateTime kNow(QDate(2024, 5, 17), QTime(10, 30, 0), QTimeZone::utc());

// Sets the category first, so a Category pair in fields would override it. Every field not listed
// stays empty.
TSyncValues Values(std::initializer_list<std::pair<TSyncField, const char*>> fields,
                   const QString& category = kDefault) {
    TSyncValues values;
    values[TSyncField::Category] = category;
    for (const auto& [field, text] : fields)
        values[field] = QString::fromUtf8(text);
    return values;
}

// "label=value; " for each non-empty field in enum order, used only in failure messages.
std::string Show(const TSyncValues& values) {
    std::string text;
    for (int i = 0; i < kSyncFieldCount; ++i)
        if (!values.Fields[i].isEmpty())
            text += SyncFieldLabel(TSyncField(i)).toStdString() + "=" +
                    values.Fields[i].toStdString() + "; ";
    return text;
}

// Uses one fixed UID for every patch; an empty base makes a new card. On failure the problem text
// is printed, and whatever card came back is still returned.
QString Patch(const QString& base, const TSyncValues& wanted) {
    QString card, problem;
    EXPECT_TRUE(PatchCard(base, QStringLiteral("4f1b0c1e-2b7e-4c1a-9a1e-3b2c1d0e9f8a"), wanted,
                          kDefault, kNow, card, problem))
        << problem.toStdString();
    return card;
}

// Keeps only the parsed values of the server card; a rejected card is recorded as a failure.
TSyncValues Read(const QString& text) {
    TServerCard card;
    QString problem;
    EXPECT_TRUE(ReadServerCard(text, kDefault, card, problem)) << problem.toStdString();
    return card.Values;
}

// Logical lines of a card, folding undone.
QStringList LinesOf(QString text) {
    // Removes CRLF or LF followed by one blank, which joins a folded PHOTO line with its " ///..."
    // continuation. The result is then split on line breaks, with empty pieces dropped.
    text.replace(QLatin1String("\r\n "), QString());
    text.replace(QLatin1String("\n "), QString());
    return text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

class CardFields : public ::testing::Test {
protected:
    // The locale is set as the process default before each test. ReadsCardsAsTheImportDoes passes
    // QLocale(), which then means German (Germany).
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
};

TEST_F(CardFields, ANewCardReadsBackAsTheRecord) {
    // Values that need escaping in a vCard (";", ",", "\\", a newline), a yearless leap-day
    // birthday, a category holding a comma, and a record with nothing but an e-mail.
    const TSyncValues cases[] = {
        Values({{TSyncField::LastName, "Müller-Lüdenscheidt"},
                {TSyncField::FirstName, "Erika Maria"},
                {TSyncField::Street, "Hauptstraße 5; Hinterhaus"},
                {TSyncField::Location, "12345 Köln"},
                {TSyncField::TelPrivate, "+49 221 123456"},
                {TSyncField::MobilPrivate, "0171 1234567"},
                {TSyncField::FaxPrivate, "0221 99"},
                {TSyncField::TelBusiness, "0221 100,200"},
                {TSyncField::MobilBusiness, "0172 2"},
                {TSyncField::FaxBusiness, "0221 101"},
                {TSyncField::PEmail, "erika@example.org"},
                {TSyncField::BEmail, "e.mueller@firma.example"},
                {TSyncField::WebSite, "https://example.org/a,b;c"},
                {TSyncField::Birthday, "1970-12-31"},
                {TSyncField::Comment, "Zeile eins\nZeile zwei mit \\ und ; und ,"},
                {TSyncField::ICQ, "123456"},
                {TSyncField::MSN, "erika@hotmail.example"},
                {TSyncField::YAHOO, "erika_y"},
                {TSyncField::OtherMessenger, "Skype: erika.m"}},
               QStringLiteral("Freunde, alte")),
        Values({{TSyncField::LastName, "Firma Schmidt GmbH"},
                {TSyncField::Location, "Wien"},
                {TSyncField::Birthday, "--02-29"},
                {TSyncField::OtherMessenger, "Jabber: erika@jabber.example"}}),
        Values({{TSyncField::FirstName, "Hans"},
                {TSyncField::Location, "A-1010 Wien, Österreich"},
                {TSyncField::OtherMessenger, "Threema 1234 (privat)"}},
               QStringLiteral("Arbeit")),
        Values({{TSyncField::PEmail, "nur@mail.example"}}),
    };
    for (const TSyncValues& wanted : cases) {
        // An empty base, so each card is built from scratch rather than patched.
        const QString card = Patch(QString(), wanted);
        EXPECT_EQ(Read(card), wanted) << Show(Read(card)) << "\n" << card.toStdString();
        EXPECT_TRUE(card.contains(QLatin1String("VERSION:3.0\r\n")));
        EXPECT_TRUE(card.contains(QLatin1String("UID:4f1b0c1e-2b7e-4c1a-9a1e-3b2c1d0e9f8a\r\n")));
        // FN and N are checked even for the e-mail-only case, which has no name at all.
        EXPECT_TRUE(card.contains(QLatin1String("\r\nFN:")));
        EXPECT_TRUE(card.contains(QLatin1String("\r\nN:")));
        // A record in the default category gives a card without one.
        EXPECT_EQ(card.contains(QLatin1String("CATEGORIES")),
                  wanted[TSyncField::Category] != kDefault);
    }
}

TEST_F(CardFields, RandomRecordsSurviveTheWayThereAndBack) {
    // A fixed seed, so a failing round comes out the same on every run.
    QRandomGenerator random(20240517);
    // Mixes vCard separators and escapes (";", ",", "\\", ":", "\"") with blanks, umlauts, an
    // accented letter and a CJK character.
    const QString alphabet = QStringLiteral("abcXYZ äöüß,;\\:\"é漢 0123-+./@");
    const auto text = [&](int maxLength) {
        QString s;
        const int length = random.bounded(maxLength + 1);
        for (int i = 0; i < length; ++i)
            s += alphabet[random.bounded(int(alphabet.size()))];
        return s.trimmed();
    };
    // 300 rounds. In each, every listed field is left empty with chance 1 in 3 (bounded(3) == 0);
    // otherwise it gets up to 12 random characters, trimmed.
    for (int round = 0; round < 300; ++round) {
        TSyncValues wanted;
        for (TSyncField f :
             {TSyncField::LastName, TSyncField::FirstName, TSyncField::Street,
              TSyncField::TelPrivate, TSyncField::MobilPrivate, TSyncField::FaxPrivate,
              TSyncField::TelBusiness, TSyncField::MobilBusiness, TSyncField::FaxBusiness,
              TSyncField::PEmail, TSyncField::BEmail, TSyncField::WebSite, TSyncField::ICQ,
              TSyncField::MSN, TSyncField::YAHOO, TSyncField::Category})
            wanted[f] = random.bounded(3) == 0 ? QString() : text(12);
        // Words without blanks inside: a name of blanks alone has nothing to read back.
        wanted[TSyncField::FirstName] = wanted[TSyncField::FirstName].simplified();
        // Half the comments get a second line, so line breaks in notes are tried too.
        wanted[TSyncField::Comment] =
            text(30) + (random.bounded(2) ? QStringLiteral("\nx") : QString());
        // Either empty or a postal code and a text. bounded(10000, 99999) excludes the upper end,
        // so the code runs from 10000 to 99998; for example "12345 äb".
        wanted[TSyncField::Location] =
            random.bounded(2)
                ? QStringLiteral("%1 %2").arg(random.bounded(10000, 99999)).arg(text(8))
                : QString();
        // An empty category is replaced by kDefault, because a card without CATEGORIES reads back
        // as kDefault and could never compare equal to an empty one.
        if (wanted[TSyncField::Category].isEmpty())
            wanted[TSyncField::Category] = kDefault;
        const QString card = Patch(QString(), wanted);
        const TSyncValues back = Read(card);
        EXPECT_EQ(back, wanted) << Show(wanted) << "\n" << Show(back) << "\n" << card.toStdString();
        // Stops at the first mismatch rather than reporting up to 300 of them.
        if (back != wanted)
            break;
    }
}

// A card as a phone writes it: much that a record has no room for.
const QString kPhoneCard = QStringLiteral(
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Phone//Contacts//EN\r\n"
    "UID:phone-4711\r\n"
    "N:Muster;Erika;Maria;Dr.;\r\n"
    "FN:Dr. Erika Maria Muster\r\n"
    "ORG:Muster AG;Einkauf\r\n"
    "TITLE:Leiterin\r\n"
    "item1.TEL;type=CELL;type=pref:+49 171 1\r\n"
    "item1.X-ABLabel:_$!<Mobile>!$_\r\n"
    "TEL;TYPE=HOME,VOICE:0221 1\r\n"
    "TEL;TYPE=HOME,VOICE:0221 2 (zweite)\r\n"
    "TEL;TYPE=PAGER:0999\r\n"
    "EMAIL;TYPE=INTERNET,HOME:erika@example.org\r\n"
    "EMAIL;TYPE=INTERNET:dritte@example.org\r\n"
    "ADR;TYPE=WORK:;;Werkstr. 1;Bonn;;53111;\r\n"
    "ADR;TYPE=HOME:Postfach 7;Hinterhaus;Hauptstr. 5;Köln;NRW;50667;Deutschland\r\n"
    "BDAY;X-APPLE-OMIT-YEAR=1604:1604-12-24\r\n"
    "NOTE:Erste Notiz\r\n"
    "NOTE:Zweite Notiz\r\n"
    "CATEGORIES:Familie,Freunde\r\n"
    "X-SKYPE:erika.skype\r\n"
    "X-CUSTOM;X-PARAM=\"a;b:c\":Eigenes\\, Wichtiges\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP////////////////////////////\r\n"
    " //////////////////////////////////////////////////////////8AAEQgAAQABAwEiAAIRAQMRAf/EABQ\r\n"
    "REV:2020-01-01T00:00:00Z\r\n"
    "END:VCARD\r\n");

TEST_F(CardFields, ReadsACardAsTheRecordsFieldsHoldIt) {
    const TSyncValues read = Read(kPhoneCard);
    // Where a field repeats, only the first home TEL, the first NOTE and the first category are
    // taken. The pager and the work address are dropped. "Erika Maria" joins the given and
    // additional names. Location is built from postal code, city and region, without the country.
    // The untyped-home second EMAIL becomes BEmail. X-SKYPE becomes "Skype: ...", and the
    // year-omitted BDAY becomes "--12-24".
    const TSyncValues expected = Values({{TSyncField::LastName, "Muster"},
                                         {TSyncField::FirstName, "Erika Maria"},
                                         {TSyncField::Street, "Hauptstr. 5"},
                                         {TSyncField::Location, "50667 Köln, NRW"},
                                         {TSyncField::MobilPrivate, "+49 171 1"},
                                         {TSyncField::TelPrivate, "0221 1"},
                                         {TSyncField::PEmail, "erika@example.org"},
                                         {TSyncField::BEmail, "dritte@example.org"},
                                         {TSyncField::Birthday, "--12-24"},
                                         {TSyncField::Comment, "Erste Notiz"},
                                         {TSyncField::OtherMessenger, "Skype: erika.skype"}},
                                        QStringLiteral("Familie"));
    EXPECT_EQ(read, expected) << Show(read);
}

// The fields both have are what a one-time import makes of the same card; the import puts
// the rest into the comment, which the sync leaves on the card.
TEST_F(CardFields, ReadsCardsAsTheImportDoes) {
    // The phone card, a 4.0 card with URI-valued TEL and IMPP lines and a basic-format BDAY, and a
    // firm's card with an empty N.
    const QString cards[] = {
        kPhoneCard,
        QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:x\r\nFN:Hans Peter Schmidt\r\n"
                       "TEL;VALUE=uri;TYPE=\"work,voice\":tel:+49-30-1234\r\n"
                       "EMAIL;TYPE=work:hans@firma.example\r\nIMPP:xmpp:hans@jabber.example\r\n"
                       "IMPP:icq:12345\r\nBDAY:19801224\r\nURL:https://hans.example\r\n"
                       "ADR:;;Weg 1;Wien;;1010;Österreich\r\nEND:VCARD\r\n"),
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:y\r\nN:;;;;\r\nFN:Bäckerei Korn\r\n"
                       "ORG:Bäckerei Korn\r\nX-MSN:korn@msn.example\r\nX-YAHOO:korn\r\n"
                       "TEL;TYPE=WORK,FAX:0221 77\r\nTEL;TYPE=WORK,CELL:0172 77\r\nEND:VCARD\r\n"),
    };
    for (const QString& text : cards) {
        TVCardFile file;
        QString error;
        // Each card goes through the one-time import path: ReadVCards, then VCardToAddress with
        // the German default locale, then RecordValues.
        ASSERT_TRUE(ReadVCards(text.toUtf8(), file, error));
        ASSERT_EQ(file.Cards.size(), 1);
        TVCardAddress imported;
        TVCardCardReport report;
        ASSERT_TRUE(VCardToAddress(file.Cards[0], QLocale(), imported, report));
        // An import without a category is given kDefault, as a synced card without CATEGORIES
        // would be.
        const QString category = imported.Category.isEmpty() ? kDefault : imported.Category;
        TSyncValues expected = RecordValues(imported.Entry, category);
        const TSyncValues read = Read(text);
        // The import's comment starts with the card's first note; the rest is what we keep.
        EXPECT_TRUE(expected[TSyncField::Comment].startsWith(read[TSyncField::Comment]));
        // After checking the prefix, the comments are made equal, so the comparison below covers
        // every other field strictly.
        expected[TSyncField::Comment] = read[TSyncField::Comment];
        EXPECT_EQ(read, expected) << Show(read) << "\n" << Show(expected);
    }
}

TEST_F(CardFields, AChangeReplacesOnlyTheLinesOfTheFieldsChanged) {
    // Four edits to the phone card's own values: new last name, new private phone, business e-mail
    // cleared, website added.
    TSyncValues wanted = Read(kPhoneCard);
    wanted[TSyncField::LastName] = QStringLiteral("Schmidt");
    wanted[TSyncField::TelPrivate] = QStringLiteral("0221 999");
    wanted[TSyncField::BEmail] = QString();
    wanted[TSyncField::WebSite] = QStringLiteral("https://erika.example");
    const QString card = Patch(kPhoneCard, wanted);
    EXPECT_EQ(Read(card), wanted) << Show(Read(card));

    // gone and added are line differences by content, so the order of lines does not matter and a
    // repeated line counts once.
    const QStringList before = LinesOf(kPhoneCard), after = LinesOf(card);
    QStringList gone, added;
    for (const QString& line : before)
        if (!after.contains(line))
            gone << line;
    for (const QString& line : after)
        if (!before.contains(line))
            added << line;
    // Only the edited lines change. N and FN keep the title and middle name, the TEL line keeps
    // its TYPE parameters, and the cleared e-mail loses its whole line. REV moves to kNow, and URL
    // is appended. The second home TEL, the item1 group, X-CUSTOM and the rest stay byte for byte.
    EXPECT_EQ(gone,
              QStringList({"N:Muster;Erika;Maria;Dr.;", "FN:Dr. Erika Maria Muster",
                           "TEL;TYPE=HOME,VOICE:0221 1", "EMAIL;TYPE=INTERNET:dritte@example.org",
                           "REV:2020-01-01T00:00:00Z"}));
    EXPECT_EQ(added, QStringList({"N:Schmidt;Erika;Maria;Dr.;", "FN:Dr. Erika Maria Schmidt",
                                  "TEL;TYPE=HOME,VOICE:0221 999", "REV:2024-05-17T10:30:00Z",
                                  "URL:https://erika.example"}));
    // The photo keeps its folded lines as the server wrote them.
    EXPECT_TRUE(
        card.contains(QLatin1String("PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP/"
                                    "///////////////////////////\r\n"
                                    " ///")));
}

TEST_F(CardFields, NothingChangedLeavesTheCardAsItWas) {
    // Patching with the card's own values leaves even REV as it was, so an unchanged record does
    // not restamp the card.
    const QString card = Patch(kPhoneCard, Read(kPhoneCard));
    EXPECT_EQ(LinesOf(card), LinesOf(kPhoneCard));
}

TEST_F(CardFields, AnAddressEditKeepsWhatTheLocationStillShows) {
    const QString base = QStringLiteral(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:M;E;;;\r\nFN:E M\r\n"
        "ADR;TYPE=HOME:Postfach 1;;Alte Str. 1;Genf;GE;1201;Schweiz\r\nEND:VCARD\r\n");
    TSyncValues wanted = Read(base);
    // Location is built as "postal code city, region, country"; the post office box and the
    // extended part are not shown in it.
    ASSERT_EQ(wanted[TSyncField::Location], QStringLiteral("1201 Genf, GE, Schweiz"));
    struct Case {
        const char* Street;
        const char* Location;
        const char* Adr;
    };
    // A street edit and a postal-code edit rewrite only their parts and keep the box, region and
    // country. A location without region or country clears those parts. Emptying both fields
    // removes the ADR line entirely.
    const Case cases[] = {
        {"Neue Str. 2", "1201 Genf, GE, Schweiz",
         "ADR;TYPE=HOME:Postfach 1;;Neue Str. 2;Genf;GE;1201;Schweiz"},
        {"Alte Str. 1", "1202 Genf, GE, Schweiz",
         "ADR;TYPE=HOME:Postfach 1;;Alte Str. 1;Genf;GE;1202;Schweiz"},
        {"Alte Str. 1", "50667 Köln", "ADR;TYPE=HOME:Postfach 1;;Alte Str. 1;Köln;;50667;"},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        wanted[TSyncField::Street] = QString::fromUtf8(c.Street);
        wanted[TSyncField::Location] = QString::fromUtf8(c.Location);
        const QString card = Patch(base, wanted);
        EXPECT_EQ(Read(card), wanted) << c.Location << ": " << Show(Read(card));
        if (c.Adr)
            EXPECT_TRUE(LinesOf(card).contains(QString::fromUtf8(c.Adr))) << card.toStdString();
        else
            EXPECT_FALSE(card.contains(QLatin1String("ADR"))) << card.toStdString();
    }
}

TEST_F(CardFields, AFirmsCardStaysAFirm) {
    const QString base = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:f\r\nN:;;;;\r\n"
                                        "FN:Bäckerei Korn, Verkauf\r\nORG:Bäckerei Korn;Verkauf\r\n"
                                        "END:VCARD\r\n");
    TSyncValues wanted = Read(base);
    // With an empty N, the last name is read from FN.
    ASSERT_EQ(wanted[TSyncField::LastName], QStringLiteral("Bäckerei Korn, Verkauf"));
    wanted[TSyncField::LastName] = QStringLiteral("Bäckerei Mehl, Verkauf");
    const QString card = Patch(base, wanted);
    EXPECT_EQ(Read(card), wanted) << card.toStdString();
    // A last name "Bäckerei Mehl, Verkauf" is split at ", " back into the ORG parts "Bäckerei
    // Mehl;Verkauf", so the card keeps its ORG rather than gaining a person's name.
    EXPECT_TRUE(LinesOf(card).contains(QStringLiteral("ORG:Bäckerei Mehl;Verkauf")));
}

// On a 4.0 base, new lines follow that version. The birthday is in basic form without dashes
// inside the month and day, ICQ becomes an IMPP icq: URI, TEL types are lower-case, and REV is in
// basic format.
TEST_F(CardFields, AVersionFourCardGetsVersionFourLines) {
    const QString base = QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:v4\r\nFN:Erika\r\n"
                                        "N:;Erika;;;\r\nEND:VCARD\r\n");
    TSyncValues wanted = Read(base);
    wanted[TSyncField::Birthday] = QStringLiteral("--03-01");
    wanted[TSyncField::ICQ] = QStringLiteral("4711");
    wanted[TSyncField::TelBusiness] = QStringLiteral("030 1");
    const QString card = Patch(base, wanted);
    EXPECT_EQ(Read(card), wanted) << card.toStdString();
    const QStringList lines = LinesOf(card);
    EXPECT_TRUE(lines.contains(QStringLiteral("BDAY:--0301")));
    EXPECT_TRUE(lines.contains(QStringLiteral("IMPP:icq:4711")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TEL;TYPE=work,voice:030 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("REV:20240517T103000Z")));
}

// Cases the fuzzer found: each once broke the way there and back.
TEST_F(CardFields, KeepsItsShapeWhereTheCardIsUnusual) {
    struct Case {
        const char* Name;
        QString Base;
        std::function<void(TSyncValues&)> Change;
        const char* MustNotContain;
    };
    const Case cases[] = {
        {"a name from FN alone",
         QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Erika Muster\r\nORG:AG\r\n"
                        "NOTE:n\r\nEND:VCARD\r\n"),
         [](TSyncValues& v) { v[TSyncField::LastName] = QStringLiteral("Schmidt"); }, nullptr},
        {"a messenger the record has no room for further down",
         QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:M;E;;;\r\nFN:E M\r\n"
                        "IMPP:xmpp:erika@example.org\r\nX-SKYPE:erika\r\nEND:VCARD\r\n"),
         [](TSyncValues& v) { v[TSyncField::OtherMessenger] = QStringLiteral("Skype: neu"); },
         nullptr},
        {"lines after the card's end",
         QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:M;E;;;\r\nend:vcard\r\n"
                        "TEL;TYPE=CELL:0170 danach\r\nEMAIL:danach@example.org\r\n"),
         [](TSyncValues& v) { v[TSyncField::FirstName] = QStringLiteral("Erika"); }, "danach"},
    };
    // Each case is first patched with its own values and must read back unchanged. Then one field
    // is edited, and the card must read back with that edit; MustNotContain, when set, names text
    // that must not survive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSyncValues before = Read(c.Base);
        EXPECT_EQ(Read(Patch(c.Base, before)), before);
        TSyncValues wanted = before;
        c.Change(wanted);
        const QString card = Patch(c.Base, wanted);
        EXPECT_EQ(Read(card), wanted) << card.toStdString();
        if (c.MustNotContain) {
            EXPECT_FALSE(card.contains(QLatin1String(c.MustNotContain))) << card.toStdString();
        }
    }
}

TEST_F(CardFields, RefusesWhatIsNotOneCardWithAUid) {
    const struct {
        const char* Name;
        QString Text;
    } cases[] = {
        {"no vCard", QStringLiteral("Hallo Welt\r\n")},
        {"no UID", QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n")},
        {"an empty UID",
         QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID: \r\nFN:A\r\nEND:VCARD\r\n")},
        {"two cards", QStringLiteral("BEGIN:VCARD\r\nUID:1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nUID:2\r\n"
                                     "END:VCARD\r\n")},
        // A damaged value of a field the record holds; a damaged photo is passed on untouched.
        {"broken", QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nUID:1\r\n"
                                  "NOTE;ENCODING=QUOTED-PRINTABLE:=ZZ=\r\nEND:VCARD\r\n")},
        {"unknown version", QStringLiteral("BEGIN:VCARD\r\nVERSION:9.9\r\nUID:1\r\nEND:VCARD\r\n")},
        {"cut", QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:1\r\nFN:A\r\n")},
    };
    // Every case must be refused with a non-empty problem text, not read as an empty card.
    for (const auto& c : cases) {
        TServerCard card;
        QString problem;
        EXPECT_FALSE(ReadServerCard(c.Text, kDefault, card, problem)) << c.Name;
        EXPECT_FALSE(problem.isEmpty()) << c.Name;
    }
}

TEST_F(CardFields, BankDetailsNeverReachACard) {
    TAddressEntry entry;
    entry.LastName = QStringLiteral("Muster");
    entry.KontoNummer = QStringLiteral("DE02120300000000202051");
    entry.BLZ = QStringLiteral("12030000");
    entry.NameDerBank = QStringLiteral("Musterbank");
    entry.Kontoinhaber = QStringLiteral("Erika Kontoinhaberin");
    // Goes through RecordValues and PatchCard as a real record would, then searches the card for
    // fragments of each of the four bank fields.
    const QString card = Patch(QString(), RecordValues(entry, kDefault));
    for (const char* secret : {"DE0212", "12030000", "Musterbank", "Kontoinhaberin"})
        EXPECT_FALSE(card.contains(QLatin1String(secret))) << secret;
}

TEST_F(CardFields, RecordsAndValuesAgree) {
    TAddressEntry entry;
    entry.LastName = QStringLiteral("Muster");
    entry.Comment = QStringLiteral("a\r\nb\rc");
    entry.Birthday = YearlessBirthday(2, 29);
    TSyncValues values = RecordValues(entry, QStringLiteral("Privat"));
    // RecordValues turns both CRLF and a lone CR into LF, and a yearless birthday into "--02-29".
    EXPECT_EQ(values[TSyncField::Comment], QStringLiteral("a\nb\nc"));
    EXPECT_EQ(values[TSyncField::Birthday], QStringLiteral("--02-29"));
    EXPECT_EQ(values[TSyncField::Category], QStringLiteral("Privat"));
    // The values came from this entry, so SetRecordValues reports that nothing changed.
    EXPECT_FALSE(SetRecordValues(entry, values)) << "nothing to change";

    values[TSyncField::Birthday] = QStringLiteral("1980-12-24");
    values[TSyncField::ICQ] = QStringLiteral("42");
    EXPECT_TRUE(SetRecordValues(entry, values));
    EXPECT_EQ(entry.Birthday, QDateToDateTime(QDate(1980, 12, 24)));
    EXPECT_EQ(entry.ICQ, QStringLiteral("42"));
    // The comment value "a\nb\nc" equals the entry's comment after normalising, so the entry keeps
    // its original CR and CRLF breaks.
    EXPECT_EQ(entry.Comment, QStringLiteral("a\r\nb\rc")) << "an unchanged field is left alone";
    EXPECT_EQ(RecordValues(entry, QStringLiteral("Privat")), values);

    // Text to birthday and back again for an empty birthday, a full date, a yearless date, a
    // yearless leap day and a leap day with its year.
    for (const char* text : {"", "1980-12-24", "--12-24", "--02-29", "2000-02-29"})
        EXPECT_EQ(BirthdayText(BirthdayFromText(QLatin1String(text))), QLatin1String(text)) << text;
}

TEST_F(CardFields, TheDigestTellsEveryFieldApart) {
    const TSyncValues base = Values({{TSyncField::LastName, "A"}});
    // Appending "x" to any one of the kSyncFieldCount fields in turn must change the digest.
    for (int i = 0; i < kSyncFieldCount; ++i) {
        TSyncValues other = base;
        other.Fields[i] += QLatin1Char('x');
        EXPECT_NE(other.Digest(), base.Digest()) << i;
    }
    // Moving text from one field to the next is a change too.
    EXPECT_NE(Values({{TSyncField::LastName, "ab"}}).Digest(),
              Values({{TSyncField::LastName, "a"}, {TSyncField::FirstName, "b"}}).Digest());
    // Equal values give an equal digest, so the digest is not based on object identity.
    EXPECT_EQ(Values({{TSyncField::LastName, "A"}}).Digest(), base.Digest());
}

} // namespace
