/*
 * Converts the address book's payload between its byte form and the book in memory. The payload
 * holds the view style, the column list, the categories and then the addresses; each integer is
 * little-endian and each text is a 16-bit byte length followed by its bytes. Reading goes through
 * TPayloadReader: WholeItemSize checks whether the data holds the next item whole, Step reads it
 * through a stage machine, and Finish reads a cut tail field by field. Texts are decoded into the
 * reader's arena by a fast ASCII/UTF-8 path, and otherwise by Qt's decoder or the 8-bit code page.
 * Writing goes through TPayloadWriter into one buffer, which is either returned whole or handed to
 * a sink in 16-byte-multiple pieces between items; the newest layout is always written.
 */
#include "storage/AddressPayload.h"

#include "model/AddressFields.h"
#include "storage/Ansi.h"
#include "storage/ByteStream.h"

#include <QStringDecoder>

#include <algorithm>

#include <string.h>

namespace vindera {

namespace {

// Record order of the strings in the file, as pointers into the record.
using TextMember = TText TAddressEntry::*;
constexpr TextMember kFirstName = &TAddressEntry::FirstName;
// The sixteen texts present in every version. AddressSize counts this array, and ReadAddress and
// WritePayload walk it, so reordering or adding an entry changes the layout for reading and
// writing alike.
constexpr TextMember kMiddleStrings[] = {
    &TAddressEntry::LastName,     &TAddressEntry::Street,        &TAddressEntry::Location,
    &TAddressEntry::TelBusiness,  &TAddressEntry::MobilBusiness, &TAddressEntry::FaxBusiness,
    &TAddressEntry::TelPrivate,   &TAddressEntry::MobilPrivate,  &TAddressEntry::FaxPrivate,
    &TAddressEntry::WebSite,      &TAddressEntry::PEmail,        &TAddressEntry::BEmail,
    &TAddressEntry::KontoNummer,  &TAddressEntry::BLZ,           &TAddressEntry::NameDerBank,
    &TAddressEntry::Kontoinhaber,
};
// Stored only from version 258 on, after LastChanged and the reserved bytes, and followed by
// Birthday.
constexpr TextMember kMessengers[] = {&TAddressEntry::ICQ, &TAddressEntry::MSN,
                                      &TAddressEntry::YAHOO, &TAddressEntry::OtherMessenger};

// Decodes well-formed UTF-8 (a leading U+FEFF included) into out, which has
// room for n units. False for anything else, encoded surrogates included:
// those take the general path.
bool DecodeUtf8(const unsigned char* p, qsizetype n, char16_t* out, qsizetype& units) {
    // True when byte k exists and lies in lo..hi; the end of the data counts as a failed
    // continuation, so a sequence cut at the end returns false.
    auto cont = [&](qsizetype k, unsigned lo, unsigned hi) {
        return k < n && p[k] >= lo && p[k] <= hi;
    };
    qsizetype i = 0;
    char16_t* o = out;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            *o++ = static_cast<char16_t>(c);
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(i + 1, 0x80, 0xBF))
                return false;
            *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 the second byte must be at least A0, which excludes overlong forms; after
            // ED it must be at most 9F, which refuses the encoded surrogates D800..DFFF.
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2, 0x80, 0xBF))
                return false;
            *o++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                         (p[i + 2] & 0x3F));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // After F0 the second byte must be at least 90, so there are no overlongs; after F4 it
            // must be at most 8F, so nothing lies above U+10FFFF.
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2, 0x80, 0xBF) || !cont(i + 3, 0x80, 0xBF))
                return false;
            // The code point is split into a surrogate pair. Example: F0 9F 98 80 gives 0x1F600,
            // so the units are 0xD800 + 0x3D and 0xDC00 + 0x200.
            const char32_t cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) |
                                ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += 4;
        } else {
            // Stray continuation bytes, C0, C1 and F5..FF.
            return false;
        }
    }
    // Never more than n: sequences of one to three bytes each yield one unit, and four bytes yield
    // two.
    units = o - out;
    return true;
}

// The common texts (ASCII, well-formed UTF-8) decoded into out, which has room for
// bytes.size() units; -1 for the rest, which DecodeOtherFileString reads.
qsizetype DecodeFileStringInto(QByteArrayView bytes, char16_t* out) {
    const qsizetype n = bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Most texts are ASCII, which reads alike in both code pages: widen and check in one pass.
    unsigned char seen = 0;
    // Every byte is copied as one unit even when the text turns out not to be ASCII; DecodeUtf8
    // then overwrites out from the start.
    for (qsizetype i = 0; i < n; ++i) {
        seen |= p[i];
        out[i] = p[i];
    }
    // seen collects all bits, so it stays below 0x80 only when no byte has its high bit set.
    if (seen < 0x80)
        return n;
    qsizetype units = 0;
    if (DecodeUtf8(p, n, out, units) && units > 0)
        return units;
    // The caller then decodes the same bytes with DecodeOtherFileString; whatever was written to
    // out is not used.
    return -1;
}

QString DecodeOtherFileString(QByteArrayView bytes) {
    // Reached for non-ASCII bytes that DecodeUtf8 refused. IsWellFormedUtf8 treats ED like E1..EF,
    // so encoded surrogates take Qt's decoder here, while any other malformed text goes to the
    // code page.
    if (IsWellFormedUtf8(bytes)) {
        // A leading U+FEFF is text like any other: dropping it would change the
        // text on every save and read.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        QString utf8 = decoder(bytes);
        // An empty result falls back to the code page.
        if (!utf8.isEmpty())
            return utf8;
    }
    return FromAnsi(bytes);
}

constexpr qsizetype kReservedSize = static_cast<qsizetype>(std::tuple_size_v<TReserved>);

// Copies exactly the array size of TReserved; false when the reader holds fewer bytes, and
// reserved is then left untouched.
bool ReadReserved(TByteReader& reader, TReserved& reserved) {
    QByteArrayView bytes;
    if (!reader.ReadBytes(kReservedSize, bytes))
        return false;
    std::memcpy(reserved.data(), bytes.data(), reserved.size());
    return true;
}

// Reads through a temporary array, so the target is assigned only after a full read.
bool ReadReserved(TByteReader& reader, TReservedBytes& reserved) {
    TReserved bytes;
    if (!ReadReserved(reader, bytes))
        return false;
    reserved = bytes;
    return true;
}

// The size of the address record at the start of p, or -1 when n bytes do not hold it whole.
qsizetype AddressSize(const unsigned char* p, qsizetype n, std::uint32_t version) {
    // Starts after the 4-byte category id. text() moves past one length-prefixed text and fails
    // when the 2-byte length or its bytes run past n.
    qsizetype at = 4;
    auto text = [&] {
        if (n - at < 2)
            return false;
        at += 2 + qFromLittleEndian<std::uint16_t>(p + at);
        return at <= n;
    };
    // The texts before LastChanged: the first name from 258, the sixteen middle texts, and the
    // comment from 257. Example for 258 with every text empty: 4 + 18 * 2, then 8 plus the
    // reserved bytes, then 4 * 2 + 8, which is 64 bytes plus the reserved size.
    const int before =
        (version >= 258 ? 1 : 0) + int(std::size(kMiddleStrings)) + (version >= 257 ? 1 : 0);
    for (int i = 0; i < before; ++i)
        if (!text())
            return -1;
    // The LastChanged double and the reserved bytes; whether they fit is checked below.
    at += 8 + kReservedSize;
    if (version >= 258) {
        // Stops before text() would look for a length beyond the data.
        if (at > n)
            return -1;
        for (std::size_t i = 0; i < std::size(kMessengers); ++i)
            if (!text())
                return -1;
        at += 8;
    }
    return at <= n ? at : -1;
}

// Used for the names quoted in the refusal messages. Example: a 100-character name becomes its
// first 60 characters plus an ellipsis, 61 in all.
QString Shortened(const QString& text) {
    constexpr qsizetype kMax = 60;
    return text.size() <= kMax ? text : text.left(kMax) + QChar(0x2026);
}

// Writes the payload straight into one growing buffer. Appending item by item
// through QByteArray took as long as encrypting the whole payload. With a sink, the buffer
// is handed over whenever it holds a piece, so the bytes are encrypted while still in the
// cache and the whole payload never sits in memory.
class TPayloadWriter {
public:
    // Without a sink the buffer is sized to the caller's estimate, at least 64 bytes, and grown by
    // Room as needed; FData always follows FOut.data().
    TPayloadWriter(QByteArray& out, qsizetype expected) : FOut(out) {
        FOut.resize(std::max<qsizetype>(expected, 64));
        FData = FOut.data();
    }
    // With a sink the buffer holds one piece plus a quarter, so the item written after a Spill
    // usually fits without growing.
    TPayloadWriter(QByteArray& buffer, const TPayloadSink& sink) : FOut(buffer), FSink(&sink) {
        FOut.resize(kPayloadPiece + kPayloadPiece / 4);
        FData = FOut.data();
    }
    // Cuts the buffer down to what was written, or hands the rest to the sink.
    bool Finish() {
        // Without a sink the slack beyond FSize is cut off, leaving exactly the payload in out.
        if (!FSink) {
            FOut.resize(FSize);
            return true;
        }
        // The last piece may be of any size, not necessarily a multiple of kPayloadPieceMultiple.
        const bool ok = (*FSink)(FData, FSize);
        FSize = 0;
        return ok;
    }
    // Between items: hands over what fills whole pieces. False when the sink refused.
    bool Spill() {
        if (!FSink || FSize < kPayloadPiece)
            return true;
        // Rounded down to a multiple of 16. Example: with FSize 65,560, 65,552 bytes are handed
        // over and the last 8 move to the front.
        const qsizetype n = FSize - FSize % kPayloadPieceMultiple;
        if (!(*FSink)(FData, n))
            return false;
        // The remainder, fewer than 16 bytes, begins the next piece.
        std::memmove(FData, FData + n, static_cast<std::size_t>(FSize - n));
        FSize -= n;
        return true;
    }

    void WriteBytes(const void* data, qsizetype size) {
        std::memcpy(Room(size), data, static_cast<std::size_t>(size));
        FSize += size;
    }
    void WriteU8(std::uint8_t value) {
        *Room(1) = static_cast<char>(value);
        ++FSize;
    }
    void WriteU16(std::uint16_t value) { WriteLE(value); }
    void WriteI32(std::int32_t value) { WriteLE(value); }
    // The double's bits are stored as a little-endian 64-bit integer.
    void WriteDouble(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        WriteLE(bits);
    }

    // False when the text does not fit the 16-bit length; nothing is written then.
    bool WriteString(QStringView text) {
        const qsizetype units = text.size();
        if (units == 0) {
            WriteU16(0);
            return true;
        }
        // UTF-8 takes at most three bytes per UTF-16 unit.
        char* const dest = Room(2 + 3 * units) + 2;
        qsizetype bytes = EncodeUtf8(text, dest);
        if (bytes < 0) {
            const QByteArray utf8 = text.toUtf8(); // surrogates: Qt's own rules
            bytes = utf8.size();
            if (bytes <= kMaxStoredTextBytes)
                std::memcpy(dest, utf8.constData(), static_cast<std::size_t>(bytes));
        }
        // When the text is too long FSize stays unchanged, so the bytes already encoded beyond it
        // count for nothing. Example: 22,000 'ä' take 44,000 bytes and fit, while 22,000 '€' take
        // 66,000 and are refused.
        if (bytes > kMaxStoredTextBytes)
            return false;
        // The length fills the two reserved bytes at FSize, and then FSize moves past the text.
        WriteU16(static_cast<std::uint16_t>(bytes));
        FSize += bytes;
        return true;
    }

private:
    // Encodes text without surrogates to dest; -1 when it has any.
    static qsizetype EncodeUtf8(QStringView text, char* dest) {
        const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype units = text.size();
        char* d = dest;
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t c = src[i];
            // One, two or three bytes according to the range; any surrogate, even one in a valid
            // pair, sends the whole text to the toUtf8 path.
            if (c < 0x80) {
                *d++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *d++ = static_cast<char>(0xC0 | (c >> 6));
                *d++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                return -1;
            } else {
                *d++ = static_cast<char>(0xE0 | (c >> 12));
                *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *d++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return d - dest;
    }

    // Returns where the next size bytes go; the pointer stays valid only until the next call that
    // grows the buffer.
    char* Room(qsizetype size) {
        if (FOut.size() - FSize < size) {
            // Moved by hand, so the old buffer's plaintext is burnt before it is freed.
            QByteArray grown(std::max(FSize + size, FOut.size() * 2), Qt::Uninitialized);
            std::memcpy(grown.data(), FData, static_cast<std::size_t>(FSize));
            explicit_bzero(FOut.data(), static_cast<std::size_t>(FOut.size()));
            // After the swap the burnt old storage is held by grown and freed at the end of this
            // block.
            FOut.swap(grown);
            FData = FOut.data();
        }
        return FData + FSize;
    }
    // Writes in little-endian byte order whatever the machine's own order.
    template <class T> void WriteLE(T value) {
        value = qToLittleEndian(value);
        std::memcpy(Room(sizeof value), &value, sizeof value);
        FSize += sizeof value;
    }

    QByteArray& FOut;
    const TPayloadSink* FSink = nullptr;
    char* FData = nullptr;
    qsizetype FSize = 0;
};

QString TooLongCategoryMessage(const TCatEntry& cat) {
    return QStringLiteral("Die Adressdatei kann nicht gespeichert werden: Der Name der "
                          "Kategorie „%1“ ist länger als 65.535 Bytes. Bitte kürzen Sie "
                          "den Namen; es wurde nichts gespeichert.")
        .arg(Shortened(cat.CatName));
}

// The label is the one AddressTextFields gives for member, empty when none matches; the name is
// the trimmed first and last name, shortened.
QString TooLongAddressMessage(const TAddressEntry& a, TextMember member) {
    QString label;
    for (const TAddressTextField& field : AddressTextFields())
        if (field.Member == member)
            label = QString::fromUtf8(field.Label);
    const QString name = Shortened((a.FirstName + QLatin1Char(' ') + a.LastName).trimmed());
    return QStringLiteral(
               "Die Adressdatei kann nicht gespeichert werden: Das Feld „%1“ der Adresse "
               "„%2“ ist länger als 65.535 Bytes. Bitte kürzen Sie den Text; es wurde "
               "nichts gespeichert.")
        .arg(label, name);
}

} // namespace

// Rejects overlongs (C0, C1, E0 below A0, F0 below 90) and code points above U+10FFFF (F4 above
// 8F, F5..FF). After ED any continuation is accepted, so encoded surrogates pass here.
bool IsWellFormedUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    auto cont = [&](qsizetype i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(i + 1))
                return false;
            i += 2;
        } else if (c == 0xE0) {
            if (!cont(i + 1, 0xA0) || !cont(i + 2))
                return false;
            i += 3;
        } else if (c >= 0xE1 && c <= 0xEF) {
            if (!cont(i + 1) || !cont(i + 2))
                return false;
            i += 3;
        } else if (c == 0xF0) {
            if (!cont(i + 1, 0x90) || !cont(i + 2) || !cont(i + 3))
                return false;
            i += 4;
        } else if (c >= 0xF1 && c <= 0xF3) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
                return false;
            i += 4;
        } else if (c == 0xF4) {
            if (!cont(i + 1, 0x80, 0x8F) || !cont(i + 2) || !cont(i + 3))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

QString DecodeFileString(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    if (n == 0) // empty but not null, as QString::fromLatin1 gives it, without the call
        return bytes.isNull() ? QString() : QStringLiteral("");
    // n units always suffice, since ASCII gives one unit per byte and UTF-8 never gives more units
    // than bytes.
    QString text(n, Qt::Uninitialized);
    const qsizetype units = DecodeFileStringInto(bytes, reinterpret_cast<char16_t*>(text.data()));
    if (units >= 0) {
        // Drops the unused tail when UTF-8 needed fewer units than bytes.
        text.truncate(units);
        return text;
    }
    return DecodeOtherFileString(bytes);
}

// Starts from default view options and fresh, empty lists; any lists the book held are replaced.
TPayloadReader::TPayloadReader(std::uint32_t version, TProjectOptions& project)
    : FVersion(version), FProject(project) {
    project.FileOptions = TFileOptions{};
    project.CatList.emplace();
    project.AddressList.emplace();
}

TPayloadReader::~TPayloadReader() = default;

// How many bytes the next item takes when data holds it whole, else -1. Only fixed sizes and
// lengths are looked at; nothing is decoded.
qsizetype TPayloadReader::WholeItemSize(QByteArrayView data) const {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype n = data.size();
    switch (FStage) {
    case TStage::Style:
        return n >= 1 ? 1 : -1;
    case TStage::ColumnCount:
    case TStage::CategoryCount:
        return n >= 4 ? 4 : -1;
    case TStage::Columns:
        return n >= 3 ? 3 : -1;
    case TStage::Categories: {
        if (n < 6)
            return -1;
        // Id, length-prefixed name, image index and reserved bytes, with the name's length at
        // offset 4. Example: a 5-byte name needs 4 + 2 + 5 + 4 bytes plus the reserved size.
        const qsizetype size = 4 + 2 + qFromLittleEndian<std::uint16_t>(p + 4) + 4 + kReservedSize;
        return n >= size ? size : -1;
    }
    case TStage::Addresses:
        return AddressSize(p, n, FVersion);
    }
    return -1;
}

// Consumes one item from r and moves to the next stage. Outside Style, a failed read leaves the
// stage as it is; reads fail only in Finish, where r holds less than an item.
void TPayloadReader::Step(TByteReader& r) {
    TFileOptions& options = FProject.FileOptions;
    switch (FStage) {
    case TStage::Style: {
        std::uint8_t style = 0;
        r.ReadU8(style);
        options.ListViewStyle = static_cast<TLViewStyle>(style); // kept as read, even if unknown
        FStage = TStage::ColumnCount;
        break;
    }
    case TStage::ColumnCount: {
        std::int32_t columns = 0;
        if (!r.ReadI32(columns))
            break;
        FLeft = columns;
        // A count of zero or below means no columns; ColumnsDone then applies the defaults where
        // they are due.
        FStage = columns > 0 ? TStage::Columns : TStage::CategoryCount;
        if (FStage == TStage::CategoryCount)
            ColumnsDone();
        break;
    }
    case TStage::Columns: {
        std::uint8_t field;
        std::uint16_t width;
        if (!r.ReadU8(field) || !r.ReadU16(width))
            break;
        options.ListDetailsOptions.append(static_cast<TLDO>(field));
        options.ListDetailsWidths.append(width);
        if (--FLeft == 0) {
            ColumnsDone();
            FStage = TStage::CategoryCount;
        }
        break;
    }
    case TStage::CategoryCount: {
        std::int32_t categories = 0;
        if (!r.ReadI32(categories))
            break;
        FLeft = categories;
        // A count of zero or below goes straight to the addresses.
        FStage = categories > 0 ? TStage::Categories : TStage::Addresses;
        break;
    }
    case TStage::Categories: {
        // The entry is added before its fields are read, so a category cut short in Finish stays
        // in the list with what was read.
        TCatEntry& cat = FProject.CatList->Add();
        if (!r.ReadI32(cat.CatId) || !ReadString(r, cat.CatName) || !r.ReadI32(cat.ImageIndex) ||
            !ReadReserved(r, cat.Reserved))
            break;
        if (--FLeft == 0)
            FStage = TStage::Addresses;
        break;
    }
    case TStage::Addresses:
        // Addresses have no count: this stage repeats until the data ends, and a cut address also
        // stays in the list.
        ReadAddress(r, FProject.AddressList->Add());
        break;
    }
}

// Runs once, either where the column list ends or in Finish. Files below 258 and files without
// columns get the default columns instead of what was read.
void TPayloadReader::ColumnsDone() {
    if (FColumnsDone)
        return;
    FColumnsDone = true;
    if (FVersion < 258 || FProject.FileOptions.ListDetailsOptions.isEmpty())
        SetDefaultColumns(FProject.FileOptions);
}

qsizetype TPayloadReader::Read(QByteArrayView data) {
    qsizetype used = 0;
    for (;;) {
        const QByteArrayView rest = data.sliced(used);
        // Each Step gets a reader bounded to exactly one item, so no field read can run into the
        // next item.
        const qsizetype size = WholeItemSize(rest);
        if (size < 0)
            return used;
        TByteReader r(rest.first(size));
        Step(r);
        used += size;
    }
}

TPayloadDamage TPayloadReader::Finish(QByteArrayView rest) {
    TPayloadDamage damage;
    // Incomplete when bytes are left over or the data ended before the address stage, for example
    // right after the column list.
    damage.Incomplete = !rest.isEmpty() || FStage != TStage::Addresses;
    // What is left is less than an item: read as far as it goes.
    TByteReader r(rest);
    while (!r.AtEnd())
        Step(r);
    // Covers a file cut before or inside its column list.
    ColumnsDone();
    damage.Addresses = FProject.AddressList->Count();
    damage.Categories = FProject.CatList->Count();
    return damage;
}

bool TPayloadReader::ReadString(TByteReader& reader, TText& text) {
    std::uint16_t length;
    QByteArrayView bytes;
    if (!reader.ReadU16(length) || !reader.ReadBytes(length, bytes))
        return false;
    if (length == 0) {
        text.clear();
        return true;
    }
    // The arena reserves length units, which is enough for any result; on -1 the text comes from
    // the general path instead.
    const qsizetype units = DecodeFileStringInto(bytes, FTexts.Reserve(length));
    text = units >= 0 ? FTexts.Commit(units) : TText(DecodeOtherFileString(bytes));
    return true;
}

bool TPayloadReader::ReadString(TByteReader& reader, QString& text) {
    TText read;
    if (!ReadString(reader, read))
        return false;
    text = read.isEmpty() ? QStringLiteral("") : read.ToString(); // empty but not null
    return true;
}

void TPayloadReader::ReadAddress(TByteReader& r, TAddressEntry& a) {
    // Each && stops at the first item the data no longer holds; the rest stay empty.
    if (!r.ReadI32(a.CategoryId))
        return;
    // Gated by version: the first name, messengers and birthday exist from 258 and the comment
    // from 257; older files leave them empty.
    if (FVersion >= 258 && !ReadString(r, a.*kFirstName))
        return;
    for (TextMember m : kMiddleStrings)
        if (!ReadString(r, a.*m))
            return;
    if (FVersion >= 257 && !ReadString(r, a.Comment))
        return;
    if (!r.ReadDouble(a.LastChanged) || !ReadReserved(r, a.Reserved))
        return;
    // Records below 258 end here.
    if (FVersion < 258)
        return;
    for (TextMember m : kMessengers)
        if (!ReadString(r, a.*m))
            return;
    r.ReadDouble(a.Birthday);
}

TPayloadDamage ReadPayload(QByteArrayView payload, std::uint32_t version,
                           TProjectOptions& project) {
    TPayloadReader reader(version, project);
    // Read consumes whole items; what follows is the start of an item cut off by the end of the
    // data.
    const qsizetype used = reader.Read(payload);
    return reader.Finish(payload.sliced(used));
}

QString IncompleteFileMessage(const TPayloadDamage& damage) {
    // Singular and plural for both counts, for example "1 Adresse" and "3 Kategorien".
    const QString addresses = damage.Addresses == 1
                                  ? QStringLiteral("1 Adresse")
                                  : QStringLiteral("%1 Adressen").arg(damage.Addresses);
    const QString categories = damage.Categories == 1
                                   ? QStringLiteral("1 Kategorie")
                                   : QStringLiteral("%1 Kategorien").arg(damage.Categories);
    return QStringLiteral("Die Adressdatei ist unvollständig: Sie endet mitten in einem Eintrag. "
                          "Gelesen wurden %1 und %2; der zuletzt gelesene Eintrag kann "
                          "unvollständig sein.\n\nBitte prüfen Sie das Adressbuch, bevor Sie "
                          "es speichern: Beim Speichern wird die Adressdatei ersetzt.")
        .arg(addresses, categories);
}

namespace {

// Writes the payload; false with the German message when a text is too long, with none
// when the sink refused.
bool WritePayload(const TProjectOptions& project, TPayloadWriter& w, QString& error) {
    // Cleared first, so a refusal by the sink returns with an empty message.
    error.clear();
    const TFileOptions& options = project.FileOptions;
    const qsizetype cats = project.CatList ? project.CatList->Count() : 0;
    w.WriteU8(options.ListViewStyle);
    w.WriteI32(static_cast<std::int32_t>(options.ListDetailsOptions.size()));
    for (qsizetype i = 0; i < options.ListDetailsOptions.size(); ++i) {
        w.WriteU8(options.ListDetailsOptions[i]);
        const std::int32_t width =
            i < options.ListDetailsWidths.size() ? options.ListDetailsWidths[i] : 0;
        // A missing width is written as 0; a larger width keeps only its low 16 bits.
        w.WriteU16(static_cast<std::uint16_t>(width & 0xFFFF));
    }

    w.WriteI32(static_cast<std::int32_t>(cats));
    if (project.CatList) {
        for (const TCatEntry& cat : *project.CatList) {
            w.WriteI32(cat.CatId);
            if (!w.WriteString(cat.CatName)) {
                error = TooLongCategoryMessage(cat);
                return false;
            }
            w.WriteI32(cat.ImageIndex);
            w.WriteBytes(cat.Reserved.data(), static_cast<qsizetype>(cat.Reserved.size()));
            // Pieces are handed over only between items, though the 16-byte rounding may still
            // split an item across two pieces.
            if (!w.Spill())
                return false;
        }
    }

    if (project.AddressList) {
        for (const TAddressEntry& a : *project.AddressList) {
            // Holds the first text too long to store. The rest of the record is still written with
            // its remaining texts skipped, and the error is returned after it.
            TextMember failed = nullptr;
            auto text = [&](TextMember m) {
                if (!failed && !w.WriteString(a.*m))
                    failed = m;
            };
            w.WriteI32(a.CategoryId);
            // Every field of the newest layout is written, whatever version the book was read
            // from.
            text(kFirstName);
            for (TextMember m : kMiddleStrings)
                text(m);
            text(&TAddressEntry::Comment);
            w.WriteDouble(a.LastChanged);
            w.WriteBytes(a.Reserved.data(), static_cast<qsizetype>(a.Reserved.size()));
            for (TextMember m : kMessengers)
                text(m);
            w.WriteDouble(a.Birthday);
            if (failed) {
                error = TooLongAddressMessage(a, failed);
                return false;
            }
            if (!w.Spill())
                return false;
        }
    }
    return w.Finish();
}

} // namespace

bool BuildPayload(const TProjectOptions& project, QByteArray& payload, QString& error) {
    payload.clear();
    const qsizetype cats = project.CatList ? project.CatList->Count() : 0;
    const qsizetype addresses = project.AddressList ? project.AddressList->Count() : 0;
    // Fixed parts plus a typical amount of text; the buffer grows when texts are longer.
    TPayloadWriter w(payload, 16 + 3 * project.FileOptions.ListDetailsOptions.size() + 96 * cats +
                                  (112 + 160) * addresses);
    if (WritePayload(project, w, error))
        return true;
    // After a too-long text the partial payload is dropped, so the caller never receives part of a
    // book.
    payload.clear();
    return false;
}

bool BuildPayload(const TProjectOptions& project, const TPayloadSink& sink, QString& error) {
    QByteArray buffer;
    TPayloadWriter w(buffer, sink);
    const bool ok = WritePayload(project, w, error);
    // Overwritten whether or not the build succeeded, because the buffer may still hold plaintext.
    explicit_bzero(buffer.data(), static_cast<std::size_t>(buffer.size()));
    return ok;
}

} // namespace vindera
