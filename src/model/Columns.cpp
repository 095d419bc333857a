/*
 * Turns address entries into column texts: each TLDO value has a caption, and CellText picks how
 * its cell is filled. The birthday and change date go through the date formatters, the category
 * column stays empty, and every other column reads the TAddressEntry text member that LDOTextField
 * maps it to. Dates come from the book's day counts via DateTimeToQDate and DateTimeToQDateTime.
 */
#include "model/Columns.h"

#include "model/Birthday.h"
#include "model/DateTime.h"

namespace vindera {

const std::array<QString, LDOCount>& LDOCaptions() {
    // Built once on the first call and then kept. LDOCaption indexes this array by TLDO value, so
    // the entries must stay in the enum's order and number LDOCount.
    static const std::array<QString, LDOCount> captions = {
        QStringLiteral("Kategorie"),
        QStringLiteral("Name"),
        QStringLiteral("Vorname"),
        QStringLiteral("Strasse"),
        QStringLiteral("PLZ/Ort"),
        QStringLiteral("Geburtstag"),
        QStringLiteral("Tel. privat"),
        QStringLiteral("Mobil privat"),
        QStringLiteral("Fax privat"),
        QStringLiteral("Tel. geschäftlich"),
        QStringLiteral("Mobil geschäftlich"),
        QStringLiteral("Fax geschäftlich"),
        QStringLiteral("Webseite"),
        QStringLiteral("E-Mail privat"),
        QStringLiteral("E-Mail geschäftlich"),
        QStringLiteral("Bank"),
        QStringLiteral("BLZ"),
        QStringLiteral("Kontonummer"),
        QStringLiteral("Kontoinhaber"),
        QStringLiteral("ICQ"),
        QStringLiteral("MSN"),
        QStringLiteral("Yahoo!"),
        QStringLiteral("Anderer Messenger"),
        QStringLiteral("Kommentar"),
        QStringLiteral("Änderung"),
    };
    return captions;
}

// Returns a pointer to member, so callers read the field with entry.*field. The three columns that
// have no single text member fall through to null.
TText TAddressEntry::*LDOTextField(TLDO value) {
    switch (value) {
    case ldoLastName:
        return &TAddressEntry::LastName;
    case ldoFirstName:
        return &TAddressEntry::FirstName;
    case ldoStreet:
        return &TAddressEntry::Street;
    case ldoLocation:
        return &TAddressEntry::Location;
    case ldoTelPrivate:
        return &TAddressEntry::TelPrivate;
    case ldoMobilPrivate:
        return &TAddressEntry::MobilPrivate;
    case ldoFaxPrivate:
        return &TAddressEntry::FaxPrivate;
    case ldoTelBusiness:
        return &TAddressEntry::TelBusiness;
    case ldoMobilBusiness:
        return &TAddressEntry::MobilBusiness;
    case ldoFaxBusiness:
        return &TAddressEntry::FaxBusiness;
    case ldoWebSite:
        return &TAddressEntry::WebSite;
    case ldoPEmail:
        return &TAddressEntry::PEmail;
    case ldoBEmail:
        return &TAddressEntry::BEmail;
    case ldoBank:
        return &TAddressEntry::NameDerBank;
    case ldoBLZ:
        return &TAddressEntry::BLZ;
    case ldoKtoNr:
        return &TAddressEntry::KontoNummer;
    case ldoKtoInhaber:
        return &TAddressEntry::Kontoinhaber;
    case ldoICQ:
        return &TAddressEntry::ICQ;
    case ldoMSN:
        return &TAddressEntry::MSN;
    case ldoYAHOO:
        return &TAddressEntry::YAHOO;
    case ldoOtherMessenger:
        return &TAddressEntry::OtherMessenger;
    case ldoComment:
        return &TAddressEntry::Comment;
    case ldoCategory:
    case ldoBirthday:
    case ldoLastChanged:
        break;
    }
    return nullptr;
}

QString LongTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    // Single quotes open and close literal text in a Qt format, so a 't' inside them is text and
    // stays; only an unquoted 't' is the time zone. The quotes themselves are copied too. Example:
    // "HH:mm:ss t" becomes "HH:mm:ss " and, once trimmed, "HH:mm:ss".
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

QString FormatBirthday(TDateTime value, const QLocale& locale) {
    // 0 is the book's "no date"; without this check it would show as the epoch day, 30 December
    // 1899.
    if (value == 0)
        return {};
    const QDate date = DateTimeToQDate(value);
    if (!date.isValid())
        return {};
    // Without a year only day and month are shown, never the placeholder year.
    if (IsYearlessBirthday(value))
        return date.toString(QStringLiteral("dd.MM."));
    return locale.toString(date, QLocale::ShortFormat);
}

QString FormatLastChanged(TDateTime value, const QLocale& locale) {
    // This function has no check for 0, so 0 gives the epoch day, 30 December 1899, at midnight.
    const QDateTime moment = DateTimeToQDateTime(value);
    if (!moment.isValid())
        return {};
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), LongTimeFormat(locale));
}

QString CellText(const TAddressEntry& entry, TLDO value, const QLocale& locale) {
    // Columns that are not plain text are settled here first. Any other value goes to
    // LDOTextField, and a value with no member there gives an empty text.
    switch (value) {
    case ldoBirthday:
        return FormatBirthday(entry.Birthday, locale);
    case ldoLastChanged:
        return FormatLastChanged(entry.LastChanged, locale);
    case ldoCategory:
        return {};
    default:
        break;
    }
    if (const auto field = LDOTextField(value))
        return entry.*field;
    return {};
}

} // namespace vindera
