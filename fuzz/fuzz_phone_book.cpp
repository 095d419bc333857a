// Phone-book reader on arbitrary bytes: one address per whole record, never a read past
// the data, no lone surrogate in any text.

#include "exchange/PhoneBook.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vindera;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_phone_book: %s\n", what);
    std::abort();
}

void CheckText(const QString& text, qsizetype maxUnits) {
    if (text.size() > maxUnits)
        Fail("text longer than its field");
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() == 0)
            Fail("text holds a terminator");
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            Fail("lone surrogate");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Records are large: repeat the input so that small inputs reach whole records.
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!bytes.isEmpty() && bytes.size() < 4 * kPhoneBookLongRecord)
        bytes = bytes.repeated(static_cast<qsizetype>(4 * kPhoneBookLongRecord / bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const qint64 record = PhoneBookRecordSize(bytes.size());
    int seen = 0;
    const int count = ReadPhoneBook(buffer, bytes.size(), [&](const TAddressEntry& entry) {
        ++seen;
        CheckText(entry.LastName, 255);
        CheckText(entry.Street, 255);
        CheckText(entry.Location, 255);
        CheckText(entry.TelBusiness, 129);
        CheckText(entry.TelPrivate, 129);
        CheckText(entry.WebSite, 129);
        CheckText(entry.PEmail, 130);
        CheckText(entry.BEmail, 129);
        if (!entry.FirstName.isEmpty() || !entry.Comment.isEmpty())
            Fail("field outside the layout filled");
    });
    if (count != seen || count != bytes.size() / record)
        Fail("not one address per whole record");
    // A device shorter than the size it claims gives the whole records it holds.
    QBuffer shorter(&bytes);
    shorter.open(QIODevice::ReadOnly);
    if (ReadPhoneBook(shorter, bytes.size() + record, [](const TAddressEntry&) {}) !=
        bytes.size() / PhoneBookRecordSize(bytes.size() + record))
        Fail("short device");
    return 0;
}
