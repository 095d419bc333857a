#include "storage/AddressPayload.h"

#include "model/AddressFields.h"
#include "storage/Ansi.h"
#include "storage/ByteStream.h"

namespace vindera {

namespace {

// Record order of the strings in the file, as pointers into the record.
using TextMember = QString TAddressEntry::*;
constexpr TextMember kFirstName = &TAddressEntry::FirstName;
constexpr TextMember kMiddleStrings[] = {
    &TAddressEntry::LastName,     &TAddressEntry::Street,        &TAddressEntry::Location,
    &TAddressEntry::TelBusiness,  &TAddressEntry::MobilBusiness, &TAddressEntry::FaxBusiness,
    &TAddressEntry::TelPrivate,   &TAddressEntry::MobilPrivate,  &TAddressEntry::FaxPrivate,
    &TAddressEntry::WebSite,      &TAddressEntry::PEmail,        &TAddressEntry::BEmail,
    &TAddressEntry::KontoNummer,  &TAddressEntry::BLZ,           &TAddressEntry::NameDerBank,
    &TAddressEntry::Kontoinhaber,
};
constexpr TextMember kMessengers[] = {&TAddressEntry::ICQ, &TAddressEntry::MSN,
                                      &TAddressEntry::YAHOO, &TAddressEntry::OtherMessenger};

bool ReadString(TByteReader& reader, QString& text) {
    std::uint16_t length;
    QByteArrayView bytes;
    if (!reader.ReadU16(length) || !reader.ReadBytes(length, bytes))
        return false;
    text = DecodeFileString(bytes);
    return true;
}

bool ReadReserved(TByteReader& reader, TReserved& reserved) {
    QByteArrayView bytes;
    if (!reader.ReadBytes(static_cast<qsizetype>(reserved.size()), bytes))
        return false;
    std::memcpy(reserved.data(), bytes.data(), reserved.size());
    return true;
}

void ReadAddress(TByteReader& r, std::uint32_t version, TAddressEntry& a) {
    // Each && stops at the first item the data no longer holds; the rest stay empty.
    if (!r.ReadI32(a.CategoryId))
        return;
    if (version >= 258 && !ReadString(r, a.*kFirstName))
        return;
    for (TextMember m : kMiddleStrings)
        if (!ReadString(r, a.*m))
            return;
    if (version >= 257 && !ReadString(r, a.Comment))
        return;
    if (!r.ReadDouble(a.LastChanged) || !ReadReserved(r, a.Reserved))
        return;
    if (version < 258)
        return;
    for (TextMember m : kMessengers)
        if (!ReadString(r, a.*m))
            return;
    r.ReadDouble(a.Birthday);
}

QString Shortened(const QString& text) {
    constexpr qsizetype kMax = 60;
    return text.size() <= kMax ? text : text.left(kMax) + QChar(0x2026);
}

class TPayloadWriter {
public:
    explicit TPayloadWriter(QByteArray& out) : FWriter(out) {}

    // False when the text does not fit the 16-bit length.
    bool WriteString(const QString& text) {
        if (text.isEmpty()) {
            FWriter.WriteU16(0);
            return true;
        }
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() > kMaxStoredTextBytes)
            return false;
        FWriter.WriteU16(static_cast<std::uint16_t>(utf8.size()));
        FWriter.WriteBytes(utf8.constData(), utf8.size());
        return true;
    }

    TByteWriter& Raw() { return FWriter; }

private:
    TByteWriter FWriter;
};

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
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes); // ASCII reads alike in both code pages
    if (IsWellFormedUtf8(bytes)) {
        QString text = QString::fromUtf8(bytes);
        if (!text.isEmpty())
            return text;
    }
    return FromAnsi(bytes);
}

void ReadPayload(QByteArrayView payload, std::uint32_t version, TProjectOptions& project) {
    TByteReader r(payload);
    TFileOptions& options = project.FileOptions;
    options = TFileOptions{};
    project.CatList.emplace();
    project.AddressList.emplace();

    std::uint8_t style = 0;
    r.ReadU8(style);
    options.ListViewStyle = static_cast<TLViewStyle>(style); // kept as read, even if unknown

    std::int32_t columns = 0;
    if (r.ReadI32(columns) && columns > 0) {
        while (!r.AtEnd() && options.ListDetailsOptions.size() < columns) {
            std::uint8_t field;
            std::uint16_t width;
            if (!r.ReadU8(field) || !r.ReadU16(width))
                break;
            options.ListDetailsOptions.append(static_cast<TLDO>(field));
            options.ListDetailsWidths.append(width);
        }
    }
    if (version < 258 || options.ListDetailsOptions.isEmpty())
        SetDefaultColumns(options);

    std::int32_t categories = 0;
    if (r.ReadI32(categories) && categories > 0) {
        while (!r.AtEnd() && project.CatList->Count() < categories) {
            TCatEntry& cat = project.CatList->Add();
            if (!r.ReadI32(cat.CatId) || !ReadString(r, cat.CatName) ||
                !r.ReadI32(cat.ImageIndex) || !ReadReserved(r, cat.Reserved))
                break;
        }
    }

    while (!r.AtEnd())
        ReadAddress(r, version, project.AddressList->Add());
}

bool BuildPayload(const TProjectOptions& project, QByteArray& payload, QString& error) {
    payload.clear();
    TPayloadWriter w(payload);
    TByteWriter& raw = w.Raw();
    const TFileOptions& options = project.FileOptions;

    raw.WriteU8(options.ListViewStyle);
    raw.WriteI32(static_cast<std::int32_t>(options.ListDetailsOptions.size()));
    for (qsizetype i = 0; i < options.ListDetailsOptions.size(); ++i) {
        raw.WriteU8(options.ListDetailsOptions[i]);
        const std::int32_t width =
            i < options.ListDetailsWidths.size() ? options.ListDetailsWidths[i] : 0;
        raw.WriteU16(static_cast<std::uint16_t>(width & 0xFFFF));
    }

    const int catCount = project.CatList ? project.CatList->Count() : 0;
    raw.WriteI32(catCount);
    if (project.CatList) {
        for (const TCatEntry& cat : *project.CatList) {
            raw.WriteI32(cat.CatId);
            if (!w.WriteString(cat.CatName)) {
                error =
                    QStringLiteral("Die Adressdatei kann nicht gespeichert werden: Der Name der "
                                   "Kategorie „%1“ ist länger als 65.535 Bytes. Bitte kürzen Sie "
                                   "den Namen; es wurde nichts gespeichert.")
                        .arg(Shortened(cat.CatName));
                payload.clear();
                return false;
            }
            raw.WriteI32(cat.ImageIndex);
            raw.WriteBytes(cat.Reserved.data(), static_cast<qsizetype>(cat.Reserved.size()));
        }
    }

    if (project.AddressList) {
        for (const TAddressEntry& a : *project.AddressList) {
            TextMember failed = nullptr;
            auto text = [&](TextMember m) {
                if (!failed && !w.WriteString(a.*m))
                    failed = m;
            };
            raw.WriteI32(a.CategoryId);
            text(kFirstName);
            for (TextMember m : kMiddleStrings)
                text(m);
            text(&TAddressEntry::Comment);
            raw.WriteDouble(a.LastChanged);
            raw.WriteBytes(a.Reserved.data(), static_cast<qsizetype>(a.Reserved.size()));
            for (TextMember m : kMessengers)
                text(m);
            raw.WriteDouble(a.Birthday);
            if (failed) {
                error = TooLongAddressMessage(a, failed);
                payload.clear();
                return false;
            }
        }
    }
    error.clear();
    return true;
}

} // namespace vindera
