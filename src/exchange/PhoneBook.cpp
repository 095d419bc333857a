/*
 * Reads a phone book file of fixed-size records and imports it as addresses. The record size is
 * chosen from the file size; each record is cut into fields by a table of offset, byte width and
 * target member, and each field is decoded as little-endian UTF-16 up to its first zero.
 * ImportPhoneBookFile finds or creates the import category, then adds each decoded entry to the
 * address list with that category and one shared change time.
 */
#include "exchange/PhoneBook.h"

#include "exchange/CsvImport.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace vindera {

namespace {

// Where a text field sits in a record: start, width in bytes, and the entry member it fills.
struct TPhoneBookField {
    qsizetype Offset;
    qsizetype Bytes;
    TText TAddressEntry::*Member;
};

// Fields are contiguous: each offset is the previous offset plus its width, and the last ends at
// 2304 + 260 = 2564, the short record size.
const TPhoneBookField kShortLayout[] = {
    {0, 510, &TAddressEntry::LastName},      {510, 510, &TAddressEntry::Street},
    {1020, 510, &TAddressEntry::Location},   {1530, 258, &TAddressEntry::TelBusiness},
    {1788, 258, &TAddressEntry::TelPrivate}, {2046, 258, &TAddressEntry::WebSite},
    {2304, 260, &TAddressEntry::PEmail},
};

// Same rule; the last field ends at 2812 + 258 = 3070, the long record size.
const TPhoneBookField kLongLayout[] = {
    {0, 510, &TAddressEntry::LastName},         {510, 510, &TAddressEntry::Street},
    {1020, 510, &TAddressEntry::Location},      {1530, 128, &TAddressEntry::TelBusiness},
    {1658, 128, &TAddressEntry::MobilBusiness}, {1786, 128, &TAddressEntry::FaxBusiness},
    {1914, 128, &TAddressEntry::TelPrivate},    {2042, 128, &TAddressEntry::MobilPrivate},
    {2170, 128, &TAddressEntry::FaxPrivate},    {2298, 256, &TAddressEntry::WebSite},
    {2554, 258, &TAddressEntry::PEmail},        {2812, 258, &TAddressEntry::BEmail},
};

// The text of one field: code units up to the first 0 or the field's end.
QString FieldText(const unsigned char* field, qsizetype bytes) {
    // Two bytes per code unit: 510 bytes give 255 units, 258 give 129.
    const qsizetype units = bytes / 2;
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        // Low byte first: bytes 0x41, 0x00 give U+0041.
        const char16_t unit = static_cast<char16_t>(field[2 * i] | (field[2 * i + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    // A surrogate without its partner is no character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a valid pair; both are kept and the loop steps
        // past the low one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // Any other surrogate, high or low, becomes U+FFFD.
        if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

qint64 PhoneBookRecordSize(qint64 fileSize) {
    // 5128 bytes is 2 × 2564 and gives short records; 3070 leaves 506 over and gives long ones.
    // Any size not a whole multiple of the short size is read as long records.
    return fileSize % kPhoneBookShortRecord == 0 ? kPhoneBookShortRecord : kPhoneBookLongRecord;
}

int ReadPhoneBook(QIODevice& device, qint64 fileSize,
                  const std::function<void(const TAddressEntry&)>& record) {
    const qint64 size = PhoneBookRecordSize(fileSize);
    const bool isShort = size == kPhoneBookShortRecord;
    // One buffer sized for the larger record serves both layouts and is reused; the fields read
    // lie within the bytes just filled.
    std::array<unsigned char, kPhoneBookLongRecord> buffer{};
    int count = 0;
    // The record count is rounded down, so trailing bytes short of a whole record are never read.
    for (qint64 left = fileSize / size; left > 0; --left) {
        qint64 got = 0;
        // read may return fewer bytes than asked; the loop keeps reading until the record is
        // whole.
        while (got < size) {
            const qint64 n = device.read(reinterpret_cast<char*>(buffer.data()) + got, size - got);
            // End of data or a read error stops at once; the partial record is dropped and only
            // whole ones are counted.
            if (n <= 0)
                return count;
            got += n;
        }
        TAddressEntry entry;
        if (isShort) {
            for (const TPhoneBookField& field : kShortLayout)
                entry.*field.Member = FieldText(buffer.data() + field.Offset, field.Bytes);
        } else {
            for (const TPhoneBookField& field : kLongLayout)
                entry.*field.Member = FieldText(buffer.data() + field.Offset, field.Bytes);
        }
        record(entry);
        ++count;
    }
    return count;
}

QString PhoneBookCategoryName() {
    return QStringLiteral("Import aus Tarvik 2.x");
}

bool ImportPhoneBookFile(TProjectOptions& project, const QString& fileName,
                         TPhoneBookImportResult& result, QString& error) {
    result = TPhoneBookImportResult();
    // The category is looked up or created before the file is opened, so it exists even when the
    // read fails.
    result.CatId = FindOrCreateCategory(*project.CatList, PhoneBookCategoryName(),
                                        ImageIndex::PhoneBook, result.CategoryCreated);
    QFile file(fileName);
    // A directory or a missing path fails like an unreadable file.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(fileName);
        return false;
    }
    // Taken once, so every imported address gets the same change time.
    const TDateTime now = TClock::NowAsDateTime();
    TAddressList& addresses = *project.AddressList;
    result.Imported = ReadPhoneBook(file, file.size(), [&](const TAddressEntry& read) {
        // The address list takes the decoded entry, which then gets the import category and the
        // change time.
        TAddressEntry& entry = addresses.Add(read);
        entry.CategoryId = result.CatId;
        entry.LastChanged = now;
    });
    return true;
}

} // namespace vindera
