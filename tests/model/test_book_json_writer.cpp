// The streamed JSON of a book against Qt's own document writer.

#include "model/BookJson.h"
#include "model/BookJsonWriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace vindera;

namespace {

// Writes the book into an in-memory buffer with the same two numbers ByQt passes to BookToJson. A
// write that returns false is a non-fatal failure, and the bytes are still returned for the
// byte-for-byte comparison.
QByteArray Streamed(const TProjectOptions& book, const QJsonObject& extra = QJsonObject()) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteBookJson(out, book, 3, 258, extra));
    return out.data();
}

// The reference: BookToJson's object with each extra entry inserted, replacing any key of the same
// name, and then serialised by QJsonDocument::toJson in its default indented form.
QByteArray ByQt(const TProjectOptions& book, const QJsonObject& extra = QJsonObject()) {
    QJsonObject json = BookToJson(book, 3, 258);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return QJsonDocument(json).toJson();
}

TEST(BookJsonWriter, TextsAndNumbersAsQtWritesThem) {
    // Escaping cases: empty, quotes and backslashes, control characters, characters beyond
    // Latin-1, and surrogates with no partner.
    const QString texts[] = {
        QString(),
        QStringLiteral("Müller \"zitiert\" C:\\ a/b"),
        QString::fromUtf8("\x01\x08\x09\x0a\x0c\x0d\x1f\x7f"),
        QStringLiteral("😀 中文 \u2028 \uFEFF \uFFFF"),
        QString(QChar(0xD800)) + QStringLiteral("allein") + QChar(0xDC00), // unpaired surrogates
        QString(QChar(0xDBFF)),
    };
    // Number formatting cases: both zeros, values around 2^53 where doubles stop being exact, very
    // large and subnormal values, NaN and infinity.
    const double dates[] = {0,
                            -0.0,
                            1,
                            -1,
                            0.1,
                            45000.75,
                            1e17,
                            9007199254740992.0,
                            9007199254740993.0,
                            -9.3e18,
                            1e21,
                            1e300,
                            5e-324,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    TProjectOptions book;
    SetNewBookDefaults(book);
    // An enum value outside the named ones, an extra negative width and the smallest int32
    // category id must all come out exactly as BookToJson writes them.
    book.FileOptions.ListViewStyle = static_cast<TLViewStyle>(255);
    book.FileOptions.ListDetailsWidths.append(-5); // longer than the columns
    (*book.CatList)[0].CatName = texts[4];
    (*book.CatList)[1].CatId = std::numeric_limits<std::int32_t>::min();
    // i counts every record: 6 texts times 15 dates gives 90 records, each with its own
    // CategoryId, the next text as OtherMessenger (i % 6 after the increment) and one reserved
    // byte set at i % 48.
    int i = 0;
    for (const QString& text : texts) {
        for (double date : dates) {
            TAddressEntry& a = book.AddressList->Add();
            a.CategoryId = i++;
            a.Comment = text;
            a.OtherMessenger = texts[i % std::size(texts)];
            a.LastChanged = date;
            // Negating the date adds negative infinity and a NaN with the sign flipped.
            a.Birthday = -date;
            a.Reserved[i % 48] = static_cast<std::uint8_t>(i);
        }
    }
    EXPECT_EQ(Streamed(book), ByQt(book));
}

TEST(BookJsonWriter, ExtraEntriesTakeTheirPlaceInKeyOrder) {
    TProjectOptions book;
    SetNewBookDefaults(book);
    book.AddressList->Add().LastName = QStringLiteral("Amsel");
    // Extra values of every JSON kind, including 2^60 as a 64-bit integer, null, an empty object
    // and an empty array, must be serialised as Qt serialises them.
    const QJsonObject kdf{{"memory", 65536},
                          {"salt", "00ff"},
                          {"big", qint64(1) << 60},
                          {"nested", QJsonArray{1.5, true, QJsonValue(), QJsonObject{}}},
                          {"empty", QJsonArray{}}};
    // The extra keys must land where Qt's sorted keys put them among the book's own keys; the
    // uppercase "Zusatz" sorts before any lowercase key.
    const QJsonObject extra{{"kdf", kdf}, {"Zusatz", false}, {"version", 259}};
    EXPECT_EQ(Streamed(book, extra), ByQt(book, extra));
}

TEST(BookJsonWriter, FileFormatOfASealedBookAsTheDocumentHasIt) {
    TProjectOptions book;
    SetNewBookDefaults(book);
    book.AddressList->Add().LastName = QStringLiteral("Amsel");
    // The second format sets more fields than the first; the overload taking a TFileFormat must
    // match BookToJson with the same format.
    for (const TFileFormat& format :
         {TFileFormat{2, 258}, TFileFormat{5, 259, true, 65536, 3, 2}}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // A failed write ends the test at once, before the comparison of a partial buffer.
        ASSERT_TRUE(WriteBookJson(out, book, format));
        EXPECT_EQ(out.data(), QJsonDocument(BookToJson(book, format)).toJson()) << format.Version;
    }
}

TEST(BookJsonWriter, NoListsGiveEmptyArrays) {
    // The book never gets defaults, so both writers are compared on the default-constructed state.
    const TProjectOptions closed;
    EXPECT_EQ(Streamed(closed), ByQt(closed));
}

} // namespace
