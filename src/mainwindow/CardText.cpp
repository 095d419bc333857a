/*
 * Copies the card's fields out of a record and formats two clipboard texts from them. Both texts
 * skip empty fields and end every line with CR LF.
 */
#include "mainwindow/CardText.h"

namespace vindera {

namespace {

const QString LineEnd = QStringLiteral("\r\n");

} // namespace

// Each field is assigned by value, so the card keeps its text after the record changes or is
// deleted.
TCardFields TCardFields::FromRecord(const TAddressEntry& entry) {
    TCardFields fields;
    fields.FirstName = entry.FirstName;
    fields.LastName = entry.LastName;
    fields.Street = entry.Street;
    fields.Location = entry.Location;
    fields.TelBusiness = entry.TelBusiness;
    fields.MobilBusiness = entry.MobilBusiness;
    fields.FaxBusiness = entry.FaxBusiness;
    fields.TelPrivate = entry.TelPrivate;
    fields.MobilPrivate = entry.MobilPrivate;
    fields.FaxPrivate = entry.FaxPrivate;
    fields.WebSite = entry.WebSite;
    fields.PEmail = entry.PEmail;
    fields.BEmail = entry.BEmail;
    return fields;
}

QString FullCopyText(const TCardFields& fields) {
    // The table sets the output order; each value is a reference into fields, so only non-empty
    // lines are built.
    const struct {
        const char16_t* label;
        const QString& value;
    } lines[] = {
        {u"Vorname: ", fields.FirstName},
        {u"Name: ", fields.LastName},
        {u"Straße: ", fields.Street},
        {u"Ort: ", fields.Location},
        {u"Tel. geschäftlich: ", fields.TelBusiness},
        {u"Tel. geschäftl. Mobil: ", fields.MobilBusiness},
        {u"Fax geschäftl.: ", fields.FaxBusiness},
        {u"Tel. privat: ", fields.TelPrivate},
        {u"Tel. Privat Mobil: ", fields.MobilPrivate},
        {u"Fax Privat: ", fields.FaxPrivate},
        {u"WWW-Seite: ", fields.WebSite},
        {u"E-Mail geschäftl.: ", fields.BEmail},
        {u"E-Mail privat: ", fields.PEmail},
    };
    QString text;
    for (const auto& line : lines)
        if (!line.value.isEmpty())
            text += QString::fromUtf16(line.label) + QLatin1Char('\t') + line.value + LineEnd;
    return text;
}

QString LabelCopyText(const TCardFields& fields) {
    QString text;
    if (!fields.FirstName.isEmpty())
        text += fields.FirstName + LineEnd;
    if (!fields.LastName.isEmpty())
        text += fields.LastName + LineEnd;
    if (!fields.Street.isEmpty())
        text += fields.Street + LineEnd + LineEnd;
    if (!fields.Location.isEmpty())
        text += fields.Location + LineEnd;
    return text;
}

} // namespace vindera
