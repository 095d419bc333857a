#pragma once

// Finding addresses by a text in any of their text fields.

#include "model/TypeDef.h"

#include <QLocale>
#include <QString>
#include <QVector>

namespace vindera {

// The 22 text fields joined without separator in the searched order (BEmail, Comment,
// FaxBusiness, FaxPrivate, Location, MobilBusiness, MobilPrivate, LastName, FirstName, PEmail,
// Street, TelBusiness, TelPrivate, WebSite, NameDerBank, BLZ, KontoNummer, Kontoinhaber, ICQ,
// MSN, YAHOO, OtherMessenger). Category, Birthday and LastChanged are not part of it.
QString SearchedText(const TAddressEntry& entry);

// Upper case as the search compares it; term and text go through the same function.
// Gives what locale.toUpper() gives, mostly by a table lookup per character.
QString SearchUpper(const QString& text, const QLocale& locale = QLocale());

// Every record whose joined text contains term (not trimmed), in list order. With ignoreCase
// both sides are compared in SearchUpper's upper case.
QVector<TAddressEntry*> FindAddresses(TAddressList& list, const QString& term, bool ignoreCase,
                                      const QLocale& locale = QLocale());

} // namespace vindera
