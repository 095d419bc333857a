/*
 * Checks the reader of a binary phone-book format of fixed-size records, where the file size picks
 * a short record of 2564 bytes or a long one of 3070, each field a zero-padded UTF-16LE slot.
 * Records builds such bytes by filling every slot of a layout with FullText. Read feeds them
 * through a QBuffer to ReadPhoneBook and collects each entry passed to its callback, and the size
 * cases compare the count and every field. Other tests cover text ending at the first zero, repair
 * of lone surrogates, a device shorter than the size it claims, and ImportPhoneBookFile adding
 * entries and one category to a book.
 */
#include "exchange/PhoneBook.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// One slot of a record: Offset and Bytes give its place and width in bytes within the record, and
// Member is the entry field it is read into.
struct Field {
    int Offset;
    int Bytes;
    TText TAddressEntry::*Member;
};

// Short layout: seven slots, the last ending at 2304 + 260 = 2564, the short record size.
const std::vector<Field> kShort = {
    {0, 510, &TAddressEntry::LastName},      {510, 510, &TAddressEntry::Street},
    {1020, 510, &TAddressEntry::Location},   {1530, 258, &TAddressEntry::TelBusiness},
    {1788, 258, &TAddressEntry::TelPrivate}, {2046, 258, &TAddressEntry::WebSite},
    {2304, 260, &TAddressEntry::PEmail},
};
// Long layout: twelve slots, the last ending at 2812 + 258 = 3070, the long record size.
const std::vector<Field> kLong = {
    {0, 510, &TAddressEntry::LastName},         {510, 510, &TAddressEntry::Street},
    {1020, 510, &TAddressEntry::Location},      {1530, 128, &TAddressEntry::TelBusiness},
    {1658, 128, &TAddressEntry::MobilBusiness}, {1786, 128, &TAddressEntry::FaxBusiness},
    {1914, 128, &TAddressEntry::TelPrivate},    {2042, 128, &TAddressEntry::MobilPrivate},
    {2170, 128, &TAddressEntry::FaxPrivate},    {2298, 256, &TAddressEntry::WebSite},
    {2554, 258, &TAddressEntry::PEmail},        {2812, 258, &TAddressEntry::BEmail},
};

// Every field filled to its last code unit with its own letter (record r, field f),
// a non-Latin-1 letter in the middle to show the code units are read as UTF-16LE.
QString FullText(int record, std::size_t field, int bytes) {
    // bytes / 2 code units fill the slot to its end with no terminating zero. For record 1, field
    // 2 of 510 bytes, that is 255 units: '1' first, '€' at index 127 and 'C' everywhere else.
    QString text(bytes / 2, QChar(static_cast<char16_t>(u'A' + field)));
    text[0] = QChar(u'0' + record % 10);
    text[bytes / 4] = QChar(u'€');
    return text;
}

void Put(QByteArray& bytes, int at, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Low byte first, as UTF-16LE; nothing is written after the text, so the rest of the slot
        // keeps its zeros.
        bytes[at + 2 * i] = static_cast<char>(text[i].unicode() & 0xFF);
        bytes[at + 2 * i + 1] = static_cast<char>(text[i].unicode() >> 8);
    }
}

QByteArray Records(int count, const std::vector<Field>& layout, int size) {
    // Starts all zero, so any byte outside the layout's slots stays zero.
    QByteArray bytes(count * size, '\0');
    for (int r = 0; r < count; ++r)
        for (std::size_t f = 0; f < layout.size(); ++f)
            Put(bytes, r * size + layout[f].Offset, FullText(r, f, layout[f].Bytes));
    return bytes;
}

std::vector<TAddressEntry> Read(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<TAddressEntry> entries;
    // The buffer's own size is passed as the size that picks the layout.
    ReadPhoneBook(buffer, bytes.size(), [&](const TAddressEntry& e) { entries.push_back(e); });
    return entries;
}

// Counts the non-empty ones among these 22 text fields, so a case can show that nothing beyond its
// layout's fields was filled.
int FilledFields(const TAddressEntry& e) {
    int filled = 0;
    for (auto member :
         {&TAddressEntry::FirstName,     &TAddressEntry::LastName,    &TAddressEntry::Street,
          &TAddressEntry::Location,      &TAddressEntry::TelBusiness, &TAddressEntry::MobilBusiness,
          &TAddressEntry::FaxBusiness,   &TAddressEntry::TelPrivate,  &TAddressEntry::MobilPrivate,
          &TAddressEntry::FaxPrivate,    &TAddressEntry::WebSite,     &TAddressEntry::PEmail,
          &TAddressEntry::BEmail,        &TAddressEntry::Comment,     &TAddressEntry::KontoNummer,
          &TAddressEntry::BLZ,           &TAddressEntry::NameDerBank, &TAddressEntry::Kontoinhaber,
          &TAddressEntry::ICQ,           &TAddressEntry::MSN,         &TAddressEntry::YAHOO,
          &TAddressEntry::OtherMessenger})
        filled += !(e.*member).isEmpty();
    return filled;
}

struct SizeCase {
    const char* Name;
    QByteArray Bytes;
    int Records;
    int Filled;
    const std::vector<Field>* Layout;
};

std::vector<SizeCase> SizeCases() {
    // 3070 + 1 = 3071 bytes is a multiple of neither size, and the case expects one long record
    // with the extra byte dropped.
    QByteArray longPlusOne = Records(1, kLong, 3070);
    longPlusOne.append('\x41');
    // The truncated case has 2000 bytes, fewer than one record of either size, so nothing is read
    // and its layout is never consulted.
    return {
        {"empty", {}, 0, 0, &kShort},
        {"one_short", Records(1, kShort, 2564), 1, 7, &kShort},
        {"one_long", Records(1, kLong, 3070), 1, 12, &kLong},
        {"two_long", Records(2, kLong, 3070), 2, 12, &kLong},
        {"two_short", Records(2, kShort, 2564), 2, 7, &kShort},
        {"long_and_trailing_byte", longPlusOne, 1, 12, &kLong},
        // 3,935,740 bytes hold 1535 short or 1282 long records: short wins.
        {"multiple_of_both", Records(1535, kShort, 2564), 1535, 7, &kShort},
        {"short_truncated_is_long", Records(1, kShort, 2564).left(2000), 0, 0, &kLong},
    };
}

class PhoneBookSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PhoneBookSizes, LayoutByFileSize) {
    const SizeCase& c = GetParam();
    const std::vector<TAddressEntry> entries = Read(c.Bytes);
    ASSERT_EQ(static_cast<int>(entries.size()), c.Records);
    for (int r = 0; r < c.Records; ++r) {
        EXPECT_EQ(FilledFields(entries[r]), c.Filled);
        for (std::size_t f = 0; f < c.Layout->size(); ++f) {
            const Field& field = (*c.Layout)[f];
            ASSERT_EQ(entries[r].*field.Member, FullText(r, f, field.Bytes)) << r << "/" << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PhoneBookSizes, ::testing::ValuesIn(SizeCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PhoneBook, TextEndsAtFirstZeroAndKeepsBlanks) {
    QByteArray bytes(2564, '\0');
    // An explicit length of 13 keeps the embedded zero and the "Rest" after it in the written
    // slot, and the reader must stop at that zero.
    Put(bytes, 0, QString(reinterpret_cast<const QChar*>(u" Müller \0Rest"), 13));
    Put(bytes, 510, QStringLiteral("\xD83D\xDE00 ok")); // a whole pair stays
    Put(bytes, 1020,
        QStringLiteral("a\xD800"
                       "b"));                   // lone high surrogate
    Put(bytes, 1530, QStringLiteral("\xDC00")); // lone low surrogate
    const auto entries = Read(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].LastName, QStringLiteral(" Müller "));
    EXPECT_EQ(entries[0].Street, QStringLiteral("\xD83D\xDE00 ok"));
    EXPECT_EQ(entries[0].Location, QStringLiteral("a\xFFFD"
                                                  "b"));
    EXPECT_EQ(entries[0].TelBusiness, QStringLiteral("\xFFFD"));
    // The short layout has no FirstName slot, so that field stays empty.
    EXPECT_EQ(entries[0].FirstName, "");
}

TEST(PhoneBook, DeviceEndingEarlyGivesTheWholeRecordsOnly) {
    // The file claimed three records but shrank to two and a half meanwhile.
    const QByteArray bytes = Records(3, kShort, 2564).left(2564 * 2 + 1000);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    int count = 0;
    // The claimed size, 3 × 2564, still picks the short layout, but the device holds only 2 × 2564
    // + 1000 bytes. Both the return value and the callback count stop at the two whole records.
    EXPECT_EQ(ReadPhoneBook(buffer, 3 * 2564, [&](const TAddressEntry&) { ++count; }), 2);
    EXPECT_EQ(count, 2);
}

TEST(PhoneBook, ImportIntoTheBook) {
    // A fixed clock makes LastChanged comparable with TClock::NowAsDateTime below.
    TClock::Set([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    QTemporaryDir dir;
    const QString file = dir.filePath("TV-TBook.dat");
    WriteAll(file, Records(2, kLong, 3070));
    TProjectOptions book;
    SetNewBookDefaults(book);
    TPhoneBookImportResult result;
    QString error;
    ASSERT_TRUE(ImportPhoneBookFile(book, file, result, error));
    EXPECT_TRUE(result.CategoryCreated);
    EXPECT_EQ(result.Imported, 2);
    ASSERT_EQ(book.AddressList->Count(), 2);
    EXPECT_EQ((*book.AddressList)[1].CategoryId, result.CatId);
    EXPECT_EQ((*book.AddressList)[1].LastChanged, TClock::NowAsDateTime());
    EXPECT_EQ((*book.AddressList)[1].Birthday, 0);
    // The import's category is appended after those of a new book, at index 2.
    const TCatEntry& category = (*book.CatList)[2];
    EXPECT_EQ(category.CatName, "Import aus Tarvik 2.x");
    EXPECT_EQ(category.ImageIndex, ImageIndex::PhoneBook);

    // Twice is twice: no duplicate check, one category.
    ASSERT_TRUE(ImportPhoneBookFile(book, file, result, error));
    EXPECT_FALSE(result.CategoryCreated);
    EXPECT_EQ(book.AddressList->Count(), 4);
    EXPECT_EQ(book.CatList->Count(), 3);

    // Unreadable: an error naming it, the category stays, nothing added.
    const QString locked = dir.filePath("gesperrt.dat");
    WriteAll(locked, Records(1, kShort, 2564));
    // With only owner write permission the file cannot be opened for reading, unless the process
    // may read it anyway, as root can; the probe skips these checks then.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QFile probe(locked);
    if (!probe.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(ImportPhoneBookFile(book, locked, result, error));
        EXPECT_EQ(error, "Die Datei " + locked + " kann nicht gelesen werden.");
        EXPECT_EQ(book.AddressList->Count(), 4);
    }
    EXPECT_FALSE(ImportPhoneBookFile(book, dir.filePath("fehlt.dat"), result, error));
    EXPECT_EQ(book.AddressList->Count(), 4);
    // An empty function resets the clock for later tests.
    TClock::Set({});
}

} // namespace
