/*
 * Lists every text field of the address record once, pairing its JSON key with a German label and
 * a pointer to the member. Code can then loop over all fields instead of naming each one:
 * BookToJson, BookFromJson and the streaming writer all walk this table.
 */
#pragma once

#include "model/TypeDef.h"

#include <array>

namespace vindera {

// A text field of TAddressEntry: its record name and the German label users know it by.
struct TAddressTextField {
    // Used as the JSON key by the reader and both writers, so changing it changes the file format.
    const char* Name;
    const char* Label; // UTF-8
    // Applied as a.*Member, which lets one loop read or fill the same field of any entry.
    TText TAddressEntry::*Member;
};

// All 22 text fields in declaration order of the record.
inline const std::array<TAddressTextField, 22>& AddressTextFields() {
    // Built on the first call and handed out by reference, so callers never copy the table.
    static const std::array<TAddressTextField, 22> fields = {{
        {"FirstName", "Vorname", &TAddressEntry::FirstName},
        {"LastName", "Name", &TAddressEntry::LastName},
        {"Street", "Strasse", &TAddressEntry::Street},
        {"Location", "PLZ/Ort", &TAddressEntry::Location},
        {"TelBusiness", "Tel. geschäftlich", &TAddressEntry::TelBusiness},
        {"MobilBusiness", "Mobil geschäftlich", &TAddressEntry::MobilBusiness},
        {"FaxBusiness", "Fax geschäftlich", &TAddressEntry::FaxBusiness},
        {"TelPrivate", "Tel. privat", &TAddressEntry::TelPrivate},
        {"MobilPrivate", "Mobil privat", &TAddressEntry::MobilPrivate},
        {"FaxPrivate", "Fax privat", &TAddressEntry::FaxPrivate},
        {"WebSite", "Webseite", &TAddressEntry::WebSite},
        {"PEmail", "E-Mail privat", &TAddressEntry::PEmail},
        {"BEmail", "E-Mail geschäftlich", &TAddressEntry::BEmail},
        {"Comment", "Kommentar", &TAddressEntry::Comment},
        {"KontoNummer", "Kontonummer", &TAddressEntry::KontoNummer},
        {"BLZ", "BLZ", &TAddressEntry::BLZ},
        {"NameDerBank", "Bank", &TAddressEntry::NameDerBank},
        {"Kontoinhaber", "Kontoinhaber", &TAddressEntry::Kontoinhaber},
        {"ICQ", "ICQ", &TAddressEntry::ICQ},
        {"MSN", "MSN", &TAddressEntry::MSN},
        {"YAHOO", "Yahoo!", &TAddressEntry::YAHOO},
        {"OtherMessenger", "Anderer Messenger", &TAddressEntry::OtherMessenger},
    }};
    return fields;
}

} // namespace vindera
