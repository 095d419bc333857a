// Payload reader on arbitrary bytes: it must stay inside the data, and whatever
// book it makes must survive being written and read back unchanged.
//
// Input: 4 bytes little-endian (mod 260) as the file version, then the payload.
// VINDERA_FUZZ_WRITE_SEEDS=<dir> writes the seed corpus there and exits.

#include "model/AddressFields.h"
#include "model/TypeDef.h"
#include "storage/AddressPayload.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vindera;

namespace {

// Compares stored bit patterns, not values. Equal NaNs count as the same, which == never allows,
// and 0.0 against -0.0 counts as a change, so the round trip must keep the exact doubles.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0; // NaNs included
}

// Names the first difference, or returns nullptr when the books are equal.
const char* FirstDifference(const TProjectOptions& a, const TProjectOptions& b) {
    const TFileOptions& fa = a.FileOptions;
    const TFileOptions& fb = b.FileOptions;
    if (fa.ListViewStyle != fb.ListViewStyle)
        return "ListViewStyle";
    if (fa.ListDetailsOptions != fb.ListDetailsOptions)
        return "ListDetailsOptions";
    if (fa.ListDetailsWidths != fb.ListDetailsWidths)
        return "ListDetailsWidths";
    // Both lists must be present before any dereference below. The counts are compared before each
    // loop, so index i is valid in both books.
    if (!a.CatList || !b.CatList || !a.AddressList || !b.AddressList)
        return "a list is missing";
    if (a.CatList->Count() != b.CatList->Count())
        return "category count";
    for (int i = 0; i < a.CatList->Count(); ++i) {
        const TCatEntry& x = (*a.CatList)[i];
        const TCatEntry& y = (*b.CatList)[i];
        if (x.CatId != y.CatId || x.CatName != y.CatName || x.ImageIndex != y.ImageIndex ||
            x.Reserved != y.Reserved)
            return "category";
    }
    if (a.AddressList->Count() != b.AddressList->Count())
        return "address count";
    for (int i = 0; i < a.AddressList->Count(); ++i) {
        const TAddressEntry& x = (*a.AddressList)[i];
        const TAddressEntry& y = (*b.AddressList)[i];
        if (x.CategoryId != y.CategoryId || x.Reserved != y.Reserved ||
            !SameBits(x.LastChanged, y.LastChanged) || !SameBits(x.Birthday, y.Birthday))
            return "address numbers";
        // The text fields come from the shared table of member pointers, so a field added there is
        // compared without changing this loop. The first differing field reports its own Name.
        for (const TAddressTextField& field : AddressTextFields())
            if (x.*field.Member != y.*field.Member)
                return field.Name;
    }
    return nullptr;
}

// abort is what the fuzzing engine records as a crash, together with the input that caused it. The
// message is printed first so the report says which check failed.
[[noreturn]] void Fail(const char* what, const char* detail) {
    std::fprintf(stderr, "fuzz_payload: %s: %s\n", what, detail);
    std::abort();
}

// The prefix matches what LLVMFuzzerTestOneInput decodes. For version 258 (0x102) the bytes are 02
// 01 00 00.
QByteArray WithVersion(std::uint32_t version, const QByteArray& payload) {
    QByteArray input(4, '\0');
    for (int i = 0; i < 4; ++i)
        input[i] = static_cast<char>((version >> (8 * i)) & 0xFF);
    return input + payload;
}

// Every seed comes from SetNewBookDefaults and BuildPayload, so each starts as a payload the
// writer accepts. The empty book's bytes are reused below as the start of the hand-made seeds.
void WriteSeeds(const QString& dirPath) {
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    auto save = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Fail("cannot write seed", name);
    };
    QString error;

    TProjectOptions book;
    SetNewBookDefaults(book);
    QByteArray empty;
    if (!BuildPayload(book, empty, error))
        Fail("seed", "new book");
    save("new-book-258", WithVersion(258, empty));

    TAddressEntry& a = book.AddressList->Add();
    a.CategoryId = 1;
    a.FirstName = QStringLiteral("Jürgen");
    a.LastName = QStringLiteral("Müller");
    a.Street = QStringLiteral("Hauptstraße 5");
    a.Location = QStringLiteral("50667 Köln");
    a.TelPrivate = QStringLiteral("0221/123456");
    a.PEmail = QStringLiteral("juergen.mueller@example.de");
    a.Comment = QStringLiteral("Schlüssel für den Keller");
    a.ICQ = QStringLiteral("123456789");
    a.LastChanged = 45123.5;
    a.Birthday = 23456;
    TAddressEntry& b = book.AddressList->Add();
    b.FirstName = QStringLiteral("Anna");
    b.LastName = QStringLiteral("Schmidt");
    b.MobilPrivate = QStringLiteral("0171 2345678");
    // A QString holds this character as a surrogate pair, so the writer and reader must keep the
    // pair together.
    b.OtherMessenger = QString::fromUtf8("\xF0\x9F\x93\x9E anna"); // outside the BMP
    QByteArray two;
    if (!BuildPayload(book, two, error))
        Fail("seed", "two addresses");
    save("two-addresses-258", WithVersion(258, two));
    // Older layouts read the same bytes differently.
    save("two-addresses-257", WithVersion(257, two));
    save("two-addresses-256", WithVersion(256, two));

    // Older files stored Windows-1252 texts.
    QByteArray ansi = empty;
    ansi.append("\x01\x00\x00\x00", 4); // category 1
    // The literals are split after each \x escape because a hex escape swallows every hex digit
    // that follows, and the "e" after \xDF would otherwise join it.
    const char* texts[] = {"M\xFC"
                           "ller",
                           "Stra\xDF"
                           "e 1",
                           "80331 M\xFC"
                           "nchen"};
    for (const char* t : texts) {
        const auto n = static_cast<std::uint16_t>(std::strlen(t));
        // Each text gets a 16-bit length, low byte first. "Stra\xDF" plus "e 1" is 8 bytes, so 08
        // 00 goes in front of it.
        ansi.append(static_cast<char>(n & 0xFF)).append(static_cast<char>(n >> 8)).append(t);
    }
    save("ansi-texts-256", WithVersion(256, ansi));

    // The decoder's rarer ways, in a current file: a BOM alone and in front,
    // an encoded surrogate, a character outside the BMP, Windows-1252 with an
    // unassigned byte, and a cut in the middle of a sequence.
    QByteArray odd = empty;
    odd.append("\x00\x00\x00\x00", 4);
    const QByteArray oddTexts[] = {"\xEF\xBB\xBF",
                                   "\xEF\xBB\xBF"
                                   "Anna",
                                   "\xED\xA0\x80",
                                   "\xF0\x9F\x93\x9E",
                                   "M\xFC"
                                   "ller \x80\x81",
                                   "K\xC3\xB6\xC3"};
    for (const QByteArray& t : oddTexts) {
        // The size comes from the QByteArray rather than strlen, and none of these texts holds a
        // zero byte.
        const auto n = static_cast<std::uint16_t>(t.size());
        odd.append(static_cast<char>(n & 0xFF)).append(static_cast<char>(n >> 8)).append(t);
    }
    save("odd-texts-258", WithVersion(258, odd));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Runs once before fuzzing starts. When the variable is set, the seeds are written and the
    // process ends with status 0 without fuzzing.
    if (const char* dir = std::getenv("VINDERA_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(QString::fromLocal8Bit(dir));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs shorter than the four version bytes carry no payload and are ignored.
    if (size < 4)
        return 0;
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    // Any 32-bit value maps into 0 to 259. Raw 518 gives 258, and raw 260 gives 0.
    const std::uint32_t version = raw % 260;
    const QByteArrayView payload(reinterpret_cast<const char*>(data) + 4,
                                 static_cast<qsizetype>(size - 4));

    TProjectOptions first;
    // ReadPayload's result is not checked. Whatever the bytes, it must leave both lists present,
    // and a damaged payload simply yields what could be read.
    ReadPayload(payload, version, first);
    if (!first.IsOpen())
        Fail("ReadPayload", "left a list absent");

    QByteArray written;
    QString error;
    if (!BuildPayload(first, written, error)) {
        // A refusal is accepted only together with a message; that input then ends here.
        if (error.isEmpty())
            Fail("BuildPayload", "refused without a message");
        return 0; // a text grew past 65535 bytes as UTF-8
    }

    TProjectOptions second;
    // The written bytes are read back as kFileVersion, not as the input's version, because
    // BuildPayload writes the current layout. An old-layout input is thereby checked after
    // conversion.
    ReadPayload(written, kFileVersion, second);
    if (const char* diff = FirstDifference(first, second))
        Fail("book changed by writing and reading back", diff);

    QByteArray rewritten;
    // The book read back must be a fixed point: building it again must give exactly the bytes
    // written the first time.
    if (!BuildPayload(second, rewritten, error) || rewritten != written)
        Fail("BuildPayload", "the same book gave different bytes");
    return 0;
}
