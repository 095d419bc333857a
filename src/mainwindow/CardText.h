#pragma once

// What the address card shows of a record, and the two texts it puts on the clipboard.

#include "model/TypeDef.h"

#include <QString>

namespace vindera {

// The thirteen fields of a record that the card shows, copied: the card keeps them while
// the record changes or goes away.
struct TCardFields {
    QString FirstName;
    QString LastName;
    QString Street;
    QString Location;
    QString TelBusiness;
    QString MobilBusiness;
    QString FaxBusiness;
    QString TelPrivate;
    QString MobilPrivate;
    QString FaxPrivate;
    QString WebSite;
    QString PEmail;
    QString BEmail;

    static TCardFields FromRecord(const TAddressEntry& entry);
    bool operator==(const TCardFields&) const = default;
};

// Every non-empty field on a line of its own, "label: " TAB value, CR LF after each line.
QString FullCopyText(const TCardFields& fields);
// Name and postal address for a label: first name, last name, street and an empty line,
// location; each only when present, CR LF after each line.
QString LabelCopyText(const TCardFields& fields);

} // namespace vindera
