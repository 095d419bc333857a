#pragma once

// The phone book of the call-charge meter: fixed-size records of UTF-16LE text fields.

#include "model/TypeDef.h"

#include <QString>

#include <functional>

class QIODevice;

namespace vindera {

constexpr qint64 kPhoneBookShortRecord = 2564;
constexpr qint64 kPhoneBookLongRecord = 3070;

// The record size a file of this size holds: short for whole multiples of it (0 too).
qint64 PhoneBookRecordSize(qint64 fileSize);

// Reads the records one by one from the device's current position, for a file of
// fileSize bytes; each whole record gives one entry with its texts filled (every other
// field empty). A device that ends early gives the records read whole. Returns how many.
int ReadPhoneBook(QIODevice& device, qint64 fileSize,
                  const std::function<void(const TAddressEntry&)>& record);

// The name of the category the import fills.
QString PhoneBookCategoryName();

struct TPhoneBookImportResult {
    std::int32_t CatId = 0;
    bool CategoryCreated = false;
    int Imported = 0;
};

// Imports the file into the open book: the category first (it stays even when nothing
// can be read), then one address per record, changed "now" (TClock). False, with a German
// message naming the file, when it cannot be read.
bool ImportPhoneBookFile(TProjectOptions& project, const QString& fileName,
                         TPhoneBookImportResult& result, QString& error);

} // namespace vindera
