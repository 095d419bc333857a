#pragma once

// Names the caller of an incoming call from the address book.

#include "model/TypeDef.h"

#include <QString>

namespace vindera {

// The text with every character removed that is not one of '0' to '9'.
QString DigitsOnly(const QString& text);

// Whether DigitsOnly(field) == number, without building the string.
bool DigitsEqual(const QString& field, const QString& number);

// The first address, in list order, with a telephone, mobile or fax field whose digits are
// exactly the calling number; nullptr for none.
const TAddressEntry* FindCaller(const TAddressList& addresses, const QString& caller);

// The name the notice shows: first and last name of the address found, or the calling
// number itself when no address, or one without any name, matches.
QString CallerName(const TAddressList& addresses, const QString& caller);

// "<name> auf MSN <msn> an.", both put in as they are.
QString CallerNoticeText(const QString& name, const QString& msn);

} // namespace vindera
