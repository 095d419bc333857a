/*
 * Matches a calling number against the address book by digits alone, so spaces, signs and brackets
 * in stored numbers do not matter, and builds the notice text from the name found.
 */
#include "telephony/CallerLookup.h"

namespace vindera {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

QString DigitsOnly(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text)
        if (IsDigit(c.unicode()))
            digits.append(c);
    return digits;
}

// Walks the field once, skips non-digits and compares each digit with the next character of
// number. "+49 (30) 1234" against "49301234" matches; against "4930123" it fails at the trailing
// 4. An empty number matches any field without digits.
bool DigitsEqual(const QString& field, const QString& number) {
    // The field has at least as many characters as digits.
    if (field.size() < number.size())
        return false;
    const char16_t* n = reinterpret_cast<const char16_t*>(number.constData());
    const char16_t* const nEnd = n + number.size();
    const char16_t* f = reinterpret_cast<const char16_t*>(field.constData());
    const char16_t* const fEnd = f + field.size();
    for (; f != fEnd; ++f) {
        if (!IsDigit(*f))
            continue;
        if (n == nEnd || *n != *f)
            return false;
        ++n;
    }
    return n == nEnd;
}

const TAddressEntry* FindCaller(const TAddressList& addresses, const QString& caller) {
    static constexpr TText TAddressEntry::*Fields[] = {
        &TAddressEntry::FaxBusiness,  &TAddressEntry::FaxPrivate,  &TAddressEntry::MobilBusiness,
        &TAddressEntry::MobilPrivate, &TAddressEntry::TelBusiness, &TAddressEntry::TelPrivate};
    // Every field of an entry is tried before the next entry, so the first matching entry wins,
    // whichever field matched.
    for (const TAddressEntry& entry : addresses)
        for (TText TAddressEntry::*field : Fields)
            if (DigitsEqual(entry.*field, caller))
                return &entry;
    return nullptr;
}

QString CallerName(const TAddressList& addresses, const QString& caller) {
    QString name;
    if (const TAddressEntry* entry = FindCaller(addresses, caller))
        name = entry->FirstName.isEmpty() ? entry->LastName.ToString()
                                          : entry->FirstName + QLatin1Char(' ') + entry->LastName;
    // Falls back to the calling number when no entry matches or the name built is empty.
    return name.isEmpty() ? caller : name;
}

QString CallerNoticeText(const QString& name, const QString& msn) {
    // One pass: a "%1" inside the name stays as it is.
    return QStringLiteral("%1 auf MSN %2 an.").arg(name, msn);
}

} // namespace vindera
