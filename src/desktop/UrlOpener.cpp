#include "desktop/UrlOpener.h"

#include <QDesktopServices>

namespace vindera {

namespace {

// ASCII only: QChar::isLetter would also accept non-Latin letters, which a scheme name cannot
// hold.
bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The scheme a text starts with, or an empty string. A name with a "." or a digit after
// the colon is a host with a port ("localhost:8080", "example.com:8080/x").
QString LeadingScheme(const QString& text) {
    if (text.isEmpty() || !IsAsciiLetter(text.front()))
        return {};
    qsizetype i = 1;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.')
            ++i;
        else
            break;
    }
    if (i >= text.size() || text.at(i) != u':')
        return {};
    const QString name = text.left(i);
    // "example.com:8080/x" stops here because its name holds a dot.
    if (name.contains(u'.'))
        return {};
    if (i + 1 < text.size() && IsAsciiDigit(text.at(i + 1)))
        return {};
    return name.toLower();
}

bool IsOpenableScheme(const QString& scheme) {
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp";
}

} // namespace

QUrl MailtoUrl(const QString& address) {
    // Only "@" stays literal, so "a?bcc=x" becomes "a%3Fbcc=x" and cannot form a query.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@"));
}

QUrl WebUrl(const QString& text) {
    QString candidate = text.trimmed();
    if (candidate.isEmpty())
        return {};
    const QString scheme = LeadingScheme(candidate);
    if (scheme.isEmpty())
        candidate.prepend(QStringLiteral("http://"));
    else if (!IsOpenableScheme(scheme))
        return {};

    const QUrl url(candidate, QUrl::TolerantMode);
    // Checked again after parsing: "http:" passes LeadingScheme but has no host.
    if (!url.isValid() || url.host().isEmpty() || !IsOpenableScheme(url.scheme()))
        return {};
    return url;
}

bool OpenUrl(const QUrl& url) {
    // The empty QUrl from a refused WebUrl gives false without starting anything.
    if (url.isEmpty() || !url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace vindera
