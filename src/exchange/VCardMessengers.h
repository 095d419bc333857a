#pragma once

// Messengers other than ICQ, MSN and Yahoo!, as vCards name them (IMPP schemes and X-
// properties) and as OtherMessenger shows them ("Skype: name").

#include <QString>

namespace vindera {

// The shown kind of an IMPP scheme ("xmpp" -> "Jabber"); an unknown scheme as written.
QString MessengerKindOfScheme(QStringView scheme);
// The shown kind of an X- property ("X-SKYPE" -> "Skype"); empty when it names no messenger.
QString MessengerKindOfProperty(QStringView upperName);

// The IMPP scheme that reads back as kind; empty when there is none.
QString MessengerSchemeOfKind(QStringView kind);
// The X- property that reads back as kind; empty when there is none.
QString MessengerPropertyOfKind(QStringView kind);

// The scheme of the three messengers with fields of their own, lower case: "icq", "msn",
// "ymsgr".
inline constexpr const char* IcqScheme = "icq";
inline constexpr const char* MsnScheme = "msn";
inline constexpr const char* YahooScheme = "ymsgr";

} // namespace vindera
