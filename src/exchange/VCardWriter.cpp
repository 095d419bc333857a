#include "exchange/VCardWriter.h"

#include "exchange/ContentLine.h"
#include "exchange/PrivateFile.h"
#include "exchange/VCardMessengers.h"
#include "model/Birthday.h"
#include "model/Columns.h"
#include "model/DateTime.h"

#include <QCryptographicHash>
#include <QHash>
#include <QIODevice>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <cstring>

namespace vindera {

namespace {

// The namespace of our card UIDs (a name-based UUID of each address's fields).
const QUuid kUidNamespace(QStringLiteral("{6f1c2a8e-4b7d-5e30-9a61-2d84c0f3b915}"));

QString JoinNonEmpty(const QString& a, const QString& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + u' ' + b;
}

// "12345 Köln" as postal code and town; anything else is the town alone.
void SplitLocation(const QString& location, QString& code, QString& town) {
    const qsizetype space = location.indexOf(u' ');
    if (space > 0 && space + 1 < location.size()) {
        const QStringView token = QStringView(location).first(space);
        bool digit = false, blank = false;
        for (QChar c : token) {
            digit = digit || c.isDigit();
            blank = blank || c.isSpace();
        }
        if (digit && !blank) {
            code = token.toString();
            town = location.mid(space + 1);
            return;
        }
    }
    code.clear();
    town = location;
}

QString PercentEncoded(const QString& handle) {
    return QString::fromLatin1(QUrl::toPercentEncoding(handle, "@"));
}

QString Birthday(TDateTime value, bool v4) {
    if (value == 0)
        return QString();
    const QDate date = DateTimeToQDate(value);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QString();
    if (IsYearlessBirthday(value))
        return date.toString(v4 ? QStringLiteral("--MMdd") : QStringLiteral("--MM-dd"));
    return date.toString(v4 ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd"));
}

QString Revision(TDateTime value, bool v4) {
    if (value == 0)
        return QString();
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime local = DateTimeToQDateTime(value, zone);
    if (!local.isValid())
        return QString();
    const QDateTime utc = local.toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return QString();
    return utc.toString(v4 ? QStringLiteral("yyyyMMdd'T'HHmmss'Z'")
                           : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

class TCardWriter {
public:
    TCardWriter(QByteArray& out, const TVCardExportOptions& options)
        : FOut(out), FV4(options.Version == TVCardVersion::V40), FBank(options.IncludeBank) {}

    void Write(const TAddressEntry& a, const QString& category, const QString& uid) {
        Line(QStringLiteral("BEGIN:VCARD"));
        Line(FV4 ? QStringLiteral("VERSION:4.0") : QStringLiteral("VERSION:3.0"));
        Line(QStringLiteral("PRODID:-//Vindera//Vindera//DE"));
        Line(QStringLiteral("UID:") + uid);
        Line(QStringLiteral("FN:") + EscapeContentText(JoinNonEmpty(a.FirstName, a.LastName)));
        Line(QStringLiteral("N:") + EscapeContentText(a.LastName) + u';' +
             EscapeContentText(a.FirstName) + QStringLiteral(";;;"));
        if (!a.Street.isEmpty() || !a.Location.isEmpty()) {
            QString code, town;
            SplitLocation(a.Location, code, town);
            Line(Typed(QStringLiteral("ADR"), "home") + QStringLiteral(":;;") +
                 EscapeContentText(a.Street) + u';' + EscapeContentText(town) +
                 QStringLiteral(";;") + EscapeContentText(code) + u';');
        }
        Tel(a.TelPrivate, "home,voice");
        Tel(a.MobilPrivate, "home,cell");
        Tel(a.FaxPrivate, "home,fax");
        Tel(a.TelBusiness, "work,voice");
        Tel(a.MobilBusiness, "work,cell");
        Tel(a.FaxBusiness, "work,fax");
        if (!a.PEmail.isEmpty())
            Line(Typed(QStringLiteral("EMAIL"), FV4 ? "home" : "internet,home") + u':' +
                 EscapeContentText(a.PEmail));
        if (!a.BEmail.isEmpty())
            Line(Typed(QStringLiteral("EMAIL"), FV4 ? "work" : "internet,work") + u':' +
                 EscapeContentText(a.BEmail));
        Text(QStringLiteral("URL"), a.WebSite);
        if (const QString birthday = Birthday(a.Birthday, FV4); !birthday.isEmpty())
            Line(QStringLiteral("BDAY:") + birthday);
        Messenger(a.ICQ, QLatin1StringView(IcqScheme), QStringLiteral("X-ICQ"));
        Messenger(a.MSN, QLatin1StringView(MsnScheme), QStringLiteral("X-MSN"));
        Messenger(a.YAHOO, QLatin1StringView(YahooScheme), QStringLiteral("X-YAHOO"));
        OtherMessenger(a.OtherMessenger);
        Text(QStringLiteral("CATEGORIES"), category);
        Text(QStringLiteral("NOTE"), a.Comment);
        if (FBank) {
            for (TLDO column : {ldoKtoInhaber, ldoBank, ldoBLZ, ldoKtoNr}) {
                const QString& value = a.*LDOTextField(column);
                if (!value.isEmpty())
                    Text(QStringLiteral("NOTE"), LDOCaption(column) + QStringLiteral(": ") + value);
            }
        }
        if (const QString rev = Revision(a.LastChanged, FV4); !rev.isEmpty())
            Line(QStringLiteral("REV:") + rev);
        Line(QStringLiteral("END:VCARD"));
    }

private:
    void Line(const QString& line) { AppendContentLine(FOut, line); }

    QString Typed(const QString& name, const char* types) const {
        const QString list = QString::fromLatin1(types);
        return name + QStringLiteral(";TYPE=") + (FV4 ? list : list.toUpper());
    }

    void Text(const QString& name, const QString& value) {
        if (!value.isEmpty())
            Line(name + u':' + EscapeContentText(value));
    }

    void Tel(const QString& number, const char* types) {
        if (!number.isEmpty())
            Line(Typed(QStringLiteral("TEL"), types) + u':' + EscapeContentText(number));
    }

    void Messenger(const QString& handle, QLatin1StringView scheme, const QString& property) {
        if (handle.isEmpty())
            return;
        if (FV4)
            Line(QStringLiteral("IMPP:") + scheme + u':' + PercentEncoded(handle));
        else
            Text(property, handle);
    }

    void OtherMessenger(const QString& text) {
        if (text.isEmpty())
            return;
        const qsizetype colon = text.indexOf(QLatin1StringView(": "));
        if (colon > 0 && colon + 2 < text.size()) {
            const QString kind = text.left(colon), handle = text.mid(colon + 2);
            if (const QString property = MessengerPropertyOfKind(kind);
                !FV4 && !property.isEmpty()) {
                Text(property, handle);
                return;
            }
            if (const QString scheme = MessengerSchemeOfKind(kind); !scheme.isEmpty()) {
                Line(QStringLiteral("IMPP:") + scheme + u':' + PercentEncoded(handle));
                return;
            }
        }
        // Free text that names no messenger we know reads back only as our own property.
        Text(QStringLiteral("X-VINDERA-MESSENGER"), text);
    }

    QByteArray& FOut;
    bool FV4;
    bool FBank;
};

void AddBytes(QByteArray& key, const QString& text) {
    key.append(text.toUtf8());
    key.append('\x1f');
}

void AddNumber(QByteArray& key, double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    key.append(bytes, sizeof value);
}

} // namespace

QVector<const TAddressEntry*> VCardExportAll(const TProjectOptions& project) {
    QVector<const TAddressEntry*> addresses;
    if (!project.AddressList)
        return addresses;
    addresses.reserve(project.AddressList->Count());
    for (const TAddressEntry& entry : *project.AddressList)
        addresses.append(&entry);
    return addresses;
}

QVector<const TAddressEntry*> VCardExportCategory(const TProjectOptions& project,
                                                  std::int32_t catId) {
    QVector<const TAddressEntry*> addresses;
    if (!project.AddressList)
        return addresses;
    for (const TAddressEntry& entry : *project.AddressList)
        if (entry.CategoryId == catId)
            addresses.append(&entry);
    return addresses;
}

QByteArray WriteVCards(const TProjectOptions& project,
                       const QVector<const TAddressEntry*>& addresses,
                       const TVCardExportOptions& options) {
    QHash<std::int32_t, QString> categories;
    if (project.CatList)
        for (const TCatEntry& category : *project.CatList)
            if (!categories.contains(category.CatId))
                categories.insert(category.CatId, category.CatName);
    QByteArray out;
    out.reserve(addresses.size() * 400);
    TCardWriter writer(out, options);
    QHash<QUuid, int> used;
    QByteArray key;
    for (const TAddressEntry* entry : addresses) {
        key.clear();
        for (QString TAddressEntry::*field :
             {&TAddressEntry::FirstName, &TAddressEntry::LastName, &TAddressEntry::Street,
              &TAddressEntry::Location, &TAddressEntry::TelPrivate, &TAddressEntry::MobilPrivate,
              &TAddressEntry::TelBusiness, &TAddressEntry::PEmail, &TAddressEntry::BEmail,
              &TAddressEntry::Comment})
            AddBytes(key, entry->*field);
        AddNumber(key, entry->Birthday);
        AddNumber(key, entry->LastChanged);
        AddNumber(key, entry->CategoryId);
        QUuid uid = QUuid::createUuidV5(kUidNamespace, key);
        // Two equal addresses still get two UIDs: the n-th copy adds its number.
        if (const int seen = used.value(uid); seen > 0) {
            used.insert(uid, seen + 1);
            key.append(QByteArray::number(seen));
            uid = QUuid::createUuidV5(kUidNamespace, key);
        }
        used.insert(uid, used.value(uid) + 1);
        writer.Write(*entry, categories.value(entry->CategoryId),
                     QStringLiteral("urn:uuid:") + uid.toString(QUuid::WithoutBraces));
    }
    return out;
}

bool ExportVCardFile(const QString& fileName, const TProjectOptions& project,
                     const QVector<const TAddressEntry*>& addresses,
                     const TVCardExportOptions& options, QString& error) {
    const QByteArray bytes = WriteVCards(project, addresses, options);
    const bool written = WritePrivateFile(
        fileName, [&](QIODevice& device) { return device.write(bytes) == bytes.size(); });
    if (!written)
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName);
    return written;
}

bool ParseVCardVersion(const QString& text, TVCardVersion& version) {
    if (text == QLatin1StringView("4.0"))
        version = TVCardVersion::V40;
    else if (text == QLatin1StringView("3.0"))
        version = TVCardVersion::V30;
    else
        return false;
    return true;
}

} // namespace vindera
