/*
 * Tests the payload codec that turns a book (file options, category list, address list) into bytes
 * and back. BuildPayload writes a book or fails with a message. ReadPayload reads bytes of a given
 * format version into a book and returns a TPayloadDamage telling whether the data ended inside an
 * item and how many categories and addresses were kept. TPayloadReader does the same from pieces,
 * with Read taking whole items and Finish taking what remains, and DecodeFileString decodes one
 * stored text. The payload is a style byte, a column count with one byte and a 16-bit width per
 * column, a category count with its categories, then addresses until the data ends, with no
 * address count. Bytes builds such data by hand, so expectations never come from the writer under
 * test.
 */
#include "model/AddressFields.h"
#include "storage/AddressPayload.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vindera;

namespace {

// Writes payload bytes by hand, independent of the writer under test.
struct Bytes {
    QByteArray data;
    // Integers go low byte first, and i32 goes through an unsigned cast so negative values keep
    // their two's complement bytes. f64 copies the double's raw bytes, str writes a 16-bit length
    // and then the bytes, and reserved writes the 48-byte block filled with one value.
    Bytes& u8(int v) {
        data.append(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& i32(qint32 v) {
        for (int i = 0; i < 4; ++i)
            u8((static_cast<quint32>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f64(double v) {
        char raw[8];
        std::memcpy(raw, &v, 8);
        data.append(raw, 8);
        return *this;
    }
    Bytes& str(const QByteArray& s) {
        u16(static_cast<int>(s.size()));
        data.append(s);
        return *this;
    }
    Bytes& reserved(int fill = 0) {
        data.append(QByteArray(48, static_cast<char>(fill)));
        return *this;
    }
};

// Builds the payload up to the end of the categories: list style, the given number of Street
// columns each 77 wide, then one category with id 5, its name and image index 12.
Bytes HeaderWithOneCategory(int columns = 1) {
    Bytes b;
    b.u8(lvsList).i32(columns);
    for (int i = 0; i < columns; ++i)
        b.u8(ldoStreet).u16(77);
    b.i32(1).i32(5).str("Freunde").i32(12).reserved();
    return b;
}

// The damage report is dropped; tests that need it call ReadPayload themselves.
TProjectOptions Read(const QByteArray& payload, quint32 version = 258) {
    TProjectOptions p;
    ReadPayload(payload, version, p);
    return p;
}

// Every text field gets its own name, an umlaut and a running number, for example "FirstName Ä1",
// so a text read into the wrong field shows up. The first and last reserved bytes are set so a
// shifted block shows up too. The second address holds only a last name.
TProjectOptions SampleBook() {
    TProjectOptions p;
    SetNewBookDefaults(p);
    TAddressEntry& a = p.AddressList->Add();
    a.CategoryId = 1;
    int n = 0;
    for (const TAddressTextField& f : AddressTextFields())
        a.*f.Member = QStringLiteral("%1 Ä%2").arg(QLatin1String(f.Name)).arg(++n);
    a.Comment = QStringLiteral("Zeile 1\r\nZeile 2");
    a.LastChanged = 45123.456789;
    a.Birthday = 29221.0;
    a.Reserved[0] = 0x42;
    a.Reserved[47] = 0x99;
    p.AddressList->Add().LastName = QStringLiteral("Zweite");
    return p;
}

void ExpectSameBook(const TProjectOptions& a, const TProjectOptions& b) {
    EXPECT_EQ(a.FileOptions.ListViewStyle, b.FileOptions.ListViewStyle);
    EXPECT_EQ(a.FileOptions.ListDetailsOptions, b.FileOptions.ListDetailsOptions);
    EXPECT_EQ(a.FileOptions.ListDetailsWidths, b.FileOptions.ListDetailsWidths);
    // ASSERT on the counts stops before any item is indexed past the end of the shorter list.
    ASSERT_EQ(a.CatList->Count(), b.CatList->Count());
    for (int i = 0; i < a.CatList->Count(); ++i) {
        const TCatEntry &x = (*a.CatList)[i], &y = (*b.CatList)[i];
        EXPECT_EQ(x.CatId, y.CatId);
        EXPECT_EQ(x.CatName, y.CatName);
        EXPECT_EQ(x.ImageIndex, y.ImageIndex);
        EXPECT_EQ(x.Reserved, y.Reserved);
    }
    ASSERT_EQ(a.AddressList->Count(), b.AddressList->Count());
    for (int i = 0; i < a.AddressList->Count(); ++i) {
        const TAddressEntry &x = (*a.AddressList)[i], &y = (*b.AddressList)[i];
        EXPECT_EQ(x.CategoryId, y.CategoryId);
        for (const TAddressTextField& f : AddressTextFields())
            EXPECT_EQ(x.*f.Member, y.*f.Member) << f.Name;
        EXPECT_EQ(x.LastChanged, y.LastChanged);
        EXPECT_EQ(x.Birthday, y.Birthday);
        EXPECT_EQ(x.Reserved, y.Reserved);
    }
}

TEST(AddressPayload, WrittenBookReadsBackField_by_field) {
    const TProjectOptions book = SampleBook();
    QByteArray payload;
    QString error;
    ASSERT_TRUE(BuildPayload(book, payload, error));
    ExpectSameBook(Read(payload), book);
}

// A minimal payload is 1 style byte, a 4-byte column count, 3 bytes per column, a 4-byte category
// count and a category of 4 + 2 + 1 + 4 + 48 bytes. With 3 columns that is 1 + 4 + 9 + 4 + 59 = 77
// bytes, and no address count is stored.
TEST(AddressPayload, SizeOfAMinimalBook) {
    for (int columns : {1, 3, 18}) {
        TProjectOptions p;
        p.CatList.emplace();
        p.AddressList.emplace();
        for (int i = 0; i < columns; ++i) {
            p.FileOptions.ListDetailsOptions.append(ldoLastName);
            p.FileOptions.ListDetailsWidths.append(50);
        }
        p.CatList->Add().CatName = QStringLiteral("A");
        QByteArray payload;
        QString error;
        ASSERT_TRUE(BuildPayload(p, payload, error));
        // The whole file adds 8 header bytes and the 32-byte check block.
        EXPECT_EQ(8 + 32 + payload.size(), 8 + 32 + 1 + 4 + 3 * columns + 4 + (4 + 2 + 1 + 4 + 48));
    }
}

TEST(AddressPayload, ItemsAreLaidOutAsStored) {
    TProjectOptions p;
    p.CatList.emplace();
    p.AddressList.emplace();
    p.FileOptions.ListViewStyle = lvsReport;
    p.FileOptions.ListDetailsOptions = {ldoLastName, ldoComment};
    p.FileOptions.ListDetailsWidths = {0x12345, -1}; // only the low 16 bits are kept
    TCatEntry& c = p.CatList->Add();
    c.CatId = -7;
    c.CatName = QStringLiteral("Ä");
    c.ImageIndex = 300;
    TAddressEntry& a = p.AddressList->Add();
    a.CategoryId = 3;
    a.FirstName = QStringLiteral("F");
    a.LastName = QStringLiteral("L");
    a.Kontoinhaber = QStringLiteral("K");
    a.Comment = QStringLiteral("C");
    a.ICQ = QStringLiteral("I");
    a.OtherMessenger = QStringLiteral("O");
    a.LastChanged = 1.5;
    a.Birthday = 2.0;

    Bytes expected;
    // Column widths keep their low 16 bits, so 0x12345 becomes 0x2345 and -1 becomes 0xFFFF.
    expected.u8(2).i32(2).u8(1).u16(0x2345).u8(23).u16(0xFFFF);
    // Category id -7 appears as four two's complement bytes, and the name Ä as its two UTF-8
    // bytes.
    expected.i32(1).i32(-7).str("\xC3\x84").i32(300).reserved();
    // With no address count, the first address starts with its category id right after the
    // categories.
    expected.i32(3).str("F").str("L");
    for (int i = 0; i < 14; ++i) // Street .. NameDerBank
        expected.str("");
    // After Kontoinhaber and Comment come LastChanged, the reserved block, ICQ, two texts left
    // empty, OtherMessenger, and Birthday last.
    expected.str("K").str("C").f64(1.5).reserved().str("I").str("").str("").str("O").f64(2.0);

    QByteArray payload;
    QString error;
    ASSERT_TRUE(BuildPayload(p, payload, error));
    EXPECT_EQ(payload.toHex(), expected.data.toHex());
}

TEST(AddressPayload, TextsOutsideWindows1252SurviveAsUtf8) {
    // Letters outside Windows-1252 sit next to the euro sign, which is inside it, and an emoji
    // outside the BMP. Each must read back unchanged in both an address and a category.
    const QString texts[] = {QStringLiteral("Łukasz"), QStringLiteral("Ł"),
                             QStringLiteral("中"),     QStringLiteral("€"),
                             QStringLiteral("€€€"),    QStringLiteral("Grüße 😀")};
    for (const QString& text : texts) {
        TProjectOptions p = SampleBook();
        (*p.AddressList)[0].LastName = text;
        (*p.CatList)[0].CatName = text;
        QByteArray payload;
        QString error;
        ASSERT_TRUE(BuildPayload(p, payload, error));
        const TProjectOptions back = Read(payload);
        EXPECT_EQ((*back.AddressList)[0].LastName, text);
        EXPECT_EQ((*back.CatList)[0].CatName, text);
    }
}

// Characters outside the BMP and stray surrogates are written as Qt's UTF-8.
TEST(AddressPayload, SurrogatesAreWrittenAsQtEncodesThem) {
    const QString texts[] = {QStringLiteral("a😀b"), QString(QChar(0xD800)),
                             QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("ä")};
    for (const QString& text : texts) {
        TProjectOptions p;
        p.CatList.emplace();
        p.AddressList.emplace();
        p.CatList->Add().CatName = text;
        QByteArray payload;
        QString error;
        ASSERT_TRUE(BuildPayload(p, payload, error));
        const QByteArray utf8 = text.toUtf8();
        Bytes expected;
        // The expected payload is a book with style 0, no columns, one category with id 0, the
        // text and image 0, and no addresses.
        expected.u8(0).i32(0).i32(1).i32(0).str(utf8).i32(0).reserved();
        EXPECT_EQ(payload.toHex(), expected.data.toHex());
    }
}

// The cases show the rule. Bytes that are entirely valid UTF-8 are read as UTF-8; otherwise the
// whole text is read as Windows-1252, where a byte the code page leaves undefined keeps its own
// value as code point. Cut, overlong, wrongly continued and out-of-range sequences count as
// invalid. A leading EF BB BF stays in the text as U+FEFF, and after it invalid bytes become
// U+FFFD instead of switching to Windows-1252.
TEST(AddressPayload, DecodesBothStoredEncodings) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"", QString()},
        {"plain ASCII", QStringLiteral("plain ASCII")},
        {"M\xC3\xBCller", QStringLiteral("Müller")},       // UTF-8
        {"M\xFCller", QStringLiteral("Müller")},           // older 8-bit text
        {"\x80 \x84", QStringLiteral("€ „")},              // 8-bit, Windows-1252 specials
        {"\xE2\x82\xAC", QStringLiteral("€")},             // three-byte UTF-8
        {"\xC3", QStringLiteral("Ã")},                     // cut sequence: not UTF-8
        {"\xC0\xAF", QStringLiteral("À¯")},                // overlong lead byte
        {"\xE0\x80\x80", QStringLiteral("à€€")},           // E0 needs A0..BF next
        {"\xF4\x90\x80\x80", QStringLiteral("ô\u0090€€")}, // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", QStringLiteral("😀")},         // four-byte UTF-8
        {"\xC3\xA4\xFC", QStringLiteral("Ã¤ü")},           // mixed: one bad byte spoils it
        {"\xEF\xBB\xBF", QStringLiteral("\uFEFF")},        // a leading U+FEFF is kept
        {"\xEF\xBB\xBF"
         "A",
         QStringLiteral("\uFEFFA")},
        {"\xEF\xBB\xBF\xED\xA0\x80", QStringLiteral("\uFEFF\uFFFD\uFFFD\uFFFD")}, // slow path too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeFileString(c.bytes), c.text) << c.bytes.toHex().toStdString();
    }
}

// A version-256 file has no first names, comments, messengers or birthdays,
// and its column list is replaced by the defaults.
TEST(AddressPayload, ReadsOlderVersions) {
    // Versions 0 and 256 store fifteen texts after the last name, and 257 adds a comment after
    // them. None of them stores a first name or a birthday, and each address ends with LastChanged
    // and the reserved block.
    for (quint32 version : {0u, 256u, 257u}) {
        SCOPED_TRACE(version);
        Bytes b = HeaderWithOneCategory();
        b.i32(5);
        b.str("Lehmann");
        // The street literal below is split because a hex escape takes every hex digit after it,
        // and the e would otherwise join the escape.
        for (int i = 0; i < 15; ++i) // Street .. Kontoinhaber
            b.str(i == 0 ? "Hauptstra\xDF"
                           "e 1"
                         : "");
        if (version == 257)
            b.str("Notiz");
        // Reserved bytes filled with 0x11 show that the block lands in Reserved.
        b.f64(40000.25).reserved(0x11);
        b.i32(5).str("Zweiter");
        for (int i = 0; i < 15; ++i)
            b.str("");
        if (version == 257)
            b.str("");
        b.f64(40001).reserved();

        const TProjectOptions p = Read(b.data, version);
        ASSERT_EQ(p.AddressList->Count(), 2);
        const TAddressEntry& a = (*p.AddressList)[0];
        EXPECT_EQ(a.LastName, QStringLiteral("Lehmann"));
        EXPECT_EQ(a.Street, QStringLiteral("Hauptstraße 1"));
        EXPECT_TRUE(a.FirstName.isEmpty());
        EXPECT_EQ(a.Comment, version == 257 ? QStringLiteral("Notiz") : QString());
        EXPECT_EQ(a.LastChanged, 40000.25);
        EXPECT_EQ(a.Reserved[0], 0x11);
        EXPECT_EQ(a.Birthday, 0.0);
        EXPECT_EQ((*p.AddressList)[1].LastName, QStringLiteral("Zweiter"));
        EXPECT_EQ(p.FileOptions.ListViewStyle, lvsList);
        // Older versions get the 18 default columns, each 50 wide, starting with the last name.
        EXPECT_EQ(p.FileOptions.ListDetailsOptions.size(), 18);
        EXPECT_EQ(p.FileOptions.ListDetailsOptions.front(), ldoLastName);
        EXPECT_EQ(p.FileOptions.ListDetailsWidths, TIntegerArray(18, 50));
        EXPECT_EQ((*p.CatList)[0].CatName, QStringLiteral("Freunde"));
    }
}

TEST(AddressPayload, VersionCurrentKeepsItsColumnsAndEmptyListsGetDefaults) {
    // Version 258 keeps its two stored columns of width 77, while a stored list of zero columns is
    // replaced by the 18 defaults.
    EXPECT_EQ(Read(HeaderWithOneCategory(2).data).FileOptions.ListDetailsWidths,
              TIntegerArray({77, 77}));
    EXPECT_EQ(Read(HeaderWithOneCategory(0).data).FileOptions.ListDetailsOptions.size(), 18);
}

// Values beyond their enumerations are kept as read and written back.
TEST(AddressPayload, UnknownValuesAreKept) {
    Bytes b;
    // Style 9, column value 200 and image index -3 lie outside what the enumerations name, yet
    // they are stored as read.
    b.u8(9).i32(1).u8(200).u16(5).i32(1).i32(0).str("X").i32(-3).reserved();
    b.i32(42); // address whose category does not exist, cut right after its id
    const TProjectOptions p = Read(b.data);
    EXPECT_EQ(p.FileOptions.ListViewStyle, 9);
    EXPECT_EQ(p.FileOptions.ListDetailsOptions, TLDOArray({static_cast<TLDO>(200)}));
    EXPECT_EQ((*p.CatList)[0].ImageIndex, -3);
    ASSERT_EQ(p.AddressList->Count(), 1);
    EXPECT_EQ((*p.AddressList)[0].CategoryId, 42);

    QByteArray again;
    QString error;
    ASSERT_TRUE(BuildPayload(p, again, error));
    // The unknown style is written back and reads as 9 again.
    EXPECT_EQ(Read(again).FileOptions.ListViewStyle, 9);
}

TEST(AddressPayload, CutDataStopsWhereTheCutIs) {
    Bytes full = HeaderWithOneCategory();
    // Offset where the first address starts.
    const qsizetype afterCategories = full.data.size();
    full.i32(1).str("Anna").str("Amsel");

    struct Case {
        qsizetype size;
        int categories, addresses;
        QString firstName, lastName;
    };
    // Style byte, column count, one 3-byte column and the category count make 12 bytes.
    const qsizetype catStart = 1 + 4 + 3 + 4;
    // A category or address is in the list as soon as reading it has started. A text cut short is
    // left empty, and the birthday stays 0.0 because the data never reaches it.
    const Case cases[] = {
        {0, 0, 0, {}, {}},
        {3, 0, 0, {}, {}},                       // inside the column count
        {catStart, 0, 0, {}, {}},                // right after the category count
        {catStart + 2, 1, 0, {}, {}},            // appended before its id turned out cut
        {catStart + 8, 1, 0, {}, {}},            // inside the category's name
        {afterCategories - 1, 1, 0, {}, {}},     // inside its reserved bytes
        {afterCategories + 2, 1, 1, {}, {}},     // inside the address's category id
        {afterCategories + 4 + 3, 1, 1, {}, {}}, // inside the first name
        {afterCategories + 4 + 6, 1, 1, QStringLiteral("Anna"), {}},
        {full.data.size() - 1, 1, 1, QStringLiteral("Anna"), {}},
        {full.data.size(), 1, 1, QStringLiteral("Anna"), QStringLiteral("Amsel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const TProjectOptions p = Read(full.data.left(c.size));
        // Even with no data the lists are created, so Count can be called on them.
        EXPECT_EQ(p.CatList->Count(), c.categories);
        ASSERT_EQ(p.AddressList->Count(), c.addresses);
        if (c.addresses) {
            EXPECT_EQ((*p.AddressList)[0].FirstName, c.firstName);
            EXPECT_EQ((*p.AddressList)[0].LastName, c.lastName);
            EXPECT_EQ((*p.AddressList)[0].Birthday, 0.0);
        }
    }
}

TEST(AddressPayload, CountsLargerThanTheDataDoNotReadBeyondIt) {
    Bytes b;
    // The column count claims 0x7FFFFFFF, but data for only one column follows. Reading stops at
    // the end of the data with that one column.
    b.u8(2).i32(0x7FFFFFFF).u8(1).u16(10); // claims two billion columns, holds one
    EXPECT_EQ(Read(b.data).FileOptions.ListDetailsOptions.size(), 1);
    Bytes c;
    // No columns, a category count of 1000, and one category whose name length says 60000 while
    // only five bytes follow. The category is kept with an empty name, and no address is read.
    c.u8(2).i32(0).i32(1000).i32(1).u16(60000).data.append("short");
    const TProjectOptions p = Read(c.data);
    ASSERT_EQ(p.CatList->Count(), 1);
    EXPECT_TRUE((*p.CatList)[0].CatName.isEmpty());
    EXPECT_EQ(p.AddressList->Count(), 0);
}

TEST(AddressPayload, TooLongTextRefusesTheSaveAndNamesAddressAndField) {
    // The limit is 65,535 bytes per text.
    const QString atLimit(65535, QLatin1Char('x'));
    const QString overLimit(65536, QLatin1Char('x'));
    const QString umlautsOverLimit(32768, QChar(0xE4)); // 65,536 bytes as UTF-8

    TProjectOptions p = SampleBook();
    TAddressEntry& a = (*p.AddressList)[0];
    a.FirstName = QStringLiteral("Erika");
    a.LastName = QStringLiteral("Mustermann");
    QByteArray payload;
    QString error;

    a.Comment = atLimit;
    ASSERT_TRUE(BuildPayload(p, payload, error));
    EXPECT_EQ((*Read(payload).AddressList)[0].Comment, atLimit);

    for (const QString& tooLong : {overLimit, umlautsOverLimit}) {
        a.Comment = tooLong;
        EXPECT_FALSE(BuildPayload(p, payload, error));
        // A refused build leaves the payload empty, and the message names both the field and the
        // address by its first and last name.
        EXPECT_TRUE(payload.isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("„Kommentar“"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("„Erika Mustermann“"))) << error.toStdString();
    }
    // The limit counts UTF-8 bytes, not characters.
    a.Comment = QString(21845, QChar(0x20AC)); // 65,535 bytes
    ASSERT_TRUE(BuildPayload(p, payload, error));
    EXPECT_EQ((*Read(payload).AddressList)[0].Comment, a.Comment);
    // One more euro sign makes 65,538 bytes.
    a.Comment = a.Comment + QChar(0x20AC);
    EXPECT_FALSE(BuildPayload(p, payload, error));

    // Category names fall under the same limit, and the message then names a category.
    a.Comment.clear();
    (*p.CatList)[1].CatName = overLimit;
    EXPECT_FALSE(BuildPayload(p, payload, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Kategorie"))) << error.toStdString();
}

// A book of two categories and two addresses as written today, and where its items end.
struct TCutBook {
    QByteArray payload;
    // Offsets within payload of the category count, the first address and the second address.
    qsizetype categoriesStart = 0, firstAddress = 0, secondAddress = 0;
};

// Offsets come from building the same book with fewer items rather than from counting by hand.
// Without addresses the payload ends where the first address starts, and with only the first
// address it ends where the second starts.
TCutBook CutBook() {
    TProjectOptions p = SampleBook();
    TCutBook book;
    QString error;
    EXPECT_TRUE(BuildPayload(p, book.payload, error));
    // Style byte, column count and 3 bytes per column.
    book.categoriesStart = 1 + 4 + 3 * p.FileOptions.ListDetailsOptions.size();
    QByteArray noAddresses;
    p.AddressList->Clear();
    EXPECT_TRUE(BuildPayload(p, noAddresses, error));
    book.firstAddress = noAddresses.size();
    p = SampleBook();
    // Remove takes a pointer to the entry it drops.
    p.AddressList->Remove(&(*p.AddressList)[1]);
    QByteArray oneAddress;
    EXPECT_TRUE(BuildPayload(p, oneAddress, error));
    book.secondAddress = oneAddress.size();
    return book;
}

TEST(AddressPayload, ACutInsideAnItemIsReportedAndWholeRecordsAreNot) {
    const TCutBook book = CutBook();
    const qsizetype second = book.secondAddress;
    const qsizetype end = book.payload.size();
    // The second address: its id, an empty first name, then the length of "Zweite".
    const qsizetype lastNameLength = second + 4 + 2;
    // Counted back from the end: Birthday's 8 bytes, four empty texts of 2 bytes each, 48 reserved
    // bytes, and LastChanged's own 8 bytes.
    const qsizetype lastChanged = end - 8 - 4 * 2 - 48 - 8;
    struct Case {
        const char* where;
        qsizetype size;
        bool incomplete;
        int categories, addresses;
    };
    // A cut at an item boundary is not incomplete. A cut inside an item is, and the partly read
    // item still counts. A cut between two categories is incomplete too, since the count promised
    // more.
    const Case cases[] = {
        {"whole book", end, false, 2, 2},
        {"after the first whole address", second, false, 2, 1},
        {"after the categories, no address", book.firstAddress, false, 2, 0},
        {"inside a text", lastNameLength + 2 + 3, true, 2, 2},
        {"inside the length of a text", lastNameLength + 1, true, 2, 2},
        {"inside LastChanged", lastChanged + 5, true, 2, 2},
        {"inside the reserved bytes", lastChanged + 8 + 20, true, 2, 2},
        {"inside the birthday", end - 1, true, 2, 2},
        {"inside the category id of an address", second + 3, true, 2, 2},
        {"between two categories", book.categoriesStart + 4 + 4 + 2 + 6 + 4 + 48, true, 1, 0},
        {"inside a category name", book.categoriesStart + 4 + 4 + 2 + 3, true, 1, 0},
        {"inside the category count", book.categoriesStart + 2, true, 0, 0},
        {"inside the columns", 1 + 4 + 4, true, 0, 0},
        {"no payload at all", 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TProjectOptions p;
        // Incomplete and the two counts must match the lists actually left in the book.
        const TPayloadDamage damage = ReadPayload(book.payload.left(c.size), 258, p);
        EXPECT_EQ(damage.Incomplete, c.incomplete);
        EXPECT_EQ(damage.Categories, c.categories);
        EXPECT_EQ(damage.Addresses, c.addresses);
        EXPECT_EQ(p.CatList->Count(), c.categories);
        EXPECT_EQ(p.AddressList->Count(), c.addresses);
    }
}

// The file reader hands the payload over in pieces: any split gives the book a whole read gives.
TEST(AddressPayload, ReadInPiecesGivesTheSameBookAsAtOnce) {
    const TCutBook book = CutBook();
    // Uses the whole payload and a cut 30 bytes into the second address.
    for (qsizetype size : {book.payload.size(), book.secondAddress + 30}) {
        TProjectOptions whole;
        const TPayloadDamage expected = ReadPayload(book.payload.left(size), 258, whole);
        for (qsizetype piece : {1, 2, 7, 64, 200}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", pieces of " << piece);
            TProjectOptions p;
            TPayloadReader reader(258, p);
            QByteArray pending;
            for (qsizetype at = 0; at < size; at += piece) {
                pending += book.payload.mid(at, std::min(piece, size - at));
                // Read consumes whole items from the front of pending and returns how many bytes
                // it used; the rest waits for the next piece.
                pending.remove(0, reader.Read(pending));
            }
            // Finish reads whatever partial item remains and returns the damage a whole read would
            // report.
            const TPayloadDamage damage = reader.Finish(pending);
            EXPECT_EQ(damage.Incomplete, expected.Incomplete);
            EXPECT_EQ(damage.Addresses, expected.Addresses);
            ExpectSameBook(p, whole);
        }
    }
}

TEST(AddressPayload, IncompleteFileMessageSaysWhatWasRead) {
    // The braces fill Incomplete, then the address count, then the category count; a count of 1
    // takes the singular form.
    EXPECT_EQ(IncompleteFileMessage({true, 1234, 7}),
              QStringLiteral("Die Adressdatei ist unvollständig: Sie endet mitten in einem "
                             "Eintrag. Gelesen wurden 1234 Adressen und 7 Kategorien; der zuletzt "
                             "gelesene Eintrag kann unvollständig sein.\n\nBitte prüfen Sie das "
                             "Adressbuch, bevor Sie es speichern: Beim Speichern wird die "
                             "Adressdatei ersetzt."));
    const QString one = IncompleteFileMessage({true, 1, 1});
    EXPECT_TRUE(one.contains(QStringLiteral("1 Adresse und 1 Kategorie;"))) << one.toStdString();
}

// Texts read from a file share blocks, yet each behaves as a text of its own.
TEST(AddressPayload, TextsOfABookReadStayIndependent) {
    QByteArray payload;
    QString error;
    ASSERT_TRUE(BuildPayload(SampleBook(), payload, error));
    QString kept;
    {
        TProjectOptions p;
        ReadPayload(payload, 258, p);
        TAddressEntry& a = (*p.AddressList)[0];
        kept = a.Street;
        QString first = a.FirstName;
        first.append(QStringLiteral(" und mehr"));
        QString last = a.LastName;
        // Changing a copy in place must not reach the entry it came from.
        last[0] = QLatin1Char('#');
        EXPECT_EQ(a.LastName, QStringLiteral("LastName Ä2")) << "a changed copy wrote back";
        a.FirstName = first;
        a.LastName = last;
        EXPECT_EQ(a.FirstName, QStringLiteral("FirstName Ä1 und mehr"));
        EXPECT_EQ(a.LastName, QStringLiteral("#astName Ä2"));
        EXPECT_EQ(a.Street, QStringLiteral("Street Ä3"));
        // The text must be followed by a zero terminator, as QString's utf16 promises.
        EXPECT_EQ(*(a.Street.utf16() + a.Street.size()), 0) << "not terminated";
        const TAddressEntry copy = a;
        // A copied entry keeps its own texts when the original is cleared.
        a.Location.clear();
        EXPECT_EQ(copy.Location, QStringLiteral("Location Ä4"));
        EXPECT_EQ((*p.AddressList)[1].LastName, QStringLiteral("Zweite"));
    }
    // The book is gone, the copied text is not.
    EXPECT_EQ(kept, QStringLiteral("Street Ä3"));
}

} // namespace
