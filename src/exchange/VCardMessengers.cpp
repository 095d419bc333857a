#include "exchange/VCardMessengers.h"

#include <QRegularExpression>

namespace vindera {

namespace {

struct TMessenger {
    const char* Kind;
    const char* Scheme;   // lower case
    const char* Property; // upper case, nullptr when none is common
};

// The first row of a kind is the one written.
const TMessenger kMessengers[] = {
    {"Jabber", "xmpp", "X-JABBER"},
    {"Skype", "skype", "X-SKYPE"},
    {"Skype", "skype", "X-SKYPE-USERNAME"},
    {"AIM", "aim", "X-AIM"},
    {"Gadu-Gadu", "gg", "X-GADUGADU"},
    {"QQ", "qq", "X-QQ"},
    {"Google Talk", "gtalk", "X-GOOGLE-TALK"},
    {"Google Talk", "gtalk", "X-GTALK"},
    {"SIP", "sip", nullptr},
    {"IRC", "irc", nullptr},
};

// Schemes of the fields of their own, and their aliases: never another messenger.
bool IsOwnFieldScheme(QStringView scheme) {
    for (const char* own : {"icq", "msn", "ymsgr", "yahoo"})
        if (scheme.compare(QLatin1StringView(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString MessengerKindOfScheme(QStringView scheme) {
    for (const TMessenger& m : kMessengers)
        if (scheme.compare(QLatin1StringView(m.Scheme), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(m.Kind);
    return scheme.toString();
}

QString MessengerKindOfProperty(QStringView upperName) {
    for (const TMessenger& m : kMessengers)
        if (m.Property && upperName == QLatin1StringView(m.Property))
            return QString::fromLatin1(m.Kind);
    return QString();
}

QString MessengerSchemeOfKind(QStringView kind) {
    for (const TMessenger& m : kMessengers)
        if (kind == QLatin1StringView(m.Kind))
            return QString::fromLatin1(m.Scheme);
    // Any other kind that is a valid scheme is its own scheme, unless it would read back
    // as something else.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    if (!scheme.match(kind).hasMatch() || IsOwnFieldScheme(kind) ||
        MessengerKindOfScheme(kind) != kind)
        return QString();
    return kind.toString();
}

QString MessengerPropertyOfKind(QStringView kind) {
    for (const TMessenger& m : kMessengers)
        if (m.Property && kind == QLatin1StringView(m.Kind))
            return QString::fromLatin1(m.Property);
    return QString();
}

} // namespace vindera
