/*
 * Sends an SMS through an HTTP gateway with a single GET whose query carries the account, the
 * recipient, the type and the text. BuildUrl accepts only a plain host and escapes each value with
 * EncodeParam into Windows-1252 percent escapes, which keeps the address pure ASCII. Send builds
 * that address, and SendRequest makes up to two Attempts with a pause between them. Each Attempt
 * uses its own network manager, proxy and timeout, and runs a local event loop until the reply
 * finishes or is aborted. The gateway's body is returned as CR LF-terminated lines, or as one
 * "ERROR" line whose text has the query removed, so that the credentials never appear in it.
 */
#include "telephony/ZirpelSend.h"

#include "storage/Ansi.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace vindera {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

void AppendEscaped(QString& out, unsigned byte) {
    out += QLatin1Char('%');
    out += QLatin1Char(HexDigits[(byte >> 4) & 0xF]);
    out += QLatin1Char(HexDigits[byte & 0xF]);
}

// Only ASCII letters, digits and the listed marks are left as they are; everything else, including
// '&', '=', '+', '%' and '#', is escaped, so that no value can break up the query.
bool PassesUnchanged(char16_t c) {
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    switch (c) {
    case u'!':
    case u'"':
    case u'$':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u',':
    case u'-':
    case u'.':
    case u'@':
    case u'[':
    case u']':
    case u'^':
    case u'_':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
    case u'`':
        return true;
    default:
        return false;
    }
}

// The Windows-1252 byte of a character above 255, or -1 when it has none.
int AnsiByte(char16_t c) {
    // A lone surrogate half cannot be converted by itself, so characters outside the Basic
    // Multilingual Plane never get a byte.
    if (QChar::isSurrogate(c))
        return -1;
    const QByteArray ansi = ToAnsi(QString(QChar(c)));
    // Any result other than a single byte, or the '?' substitute, means the character has no
    // mapping; a real '?' cannot reach this point because its code is below 256.
    if (ansi.size() != 1 || ansi[0] == '?')
        return -1;
    return static_cast<unsigned char>(ansi[0]);
}

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional port: nothing
// that could add a user, a path or a query to the request.
bool PlainHost(const QString& host) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])"
                       "(?::[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

QString DecodeBody(const QByteArray& body) {
    // Stateless: the whole body is decoded in one call, and hasError reports any malformed
    // sequence in it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError())
        text = QString::fromLatin1(body);
    return text;
}

QStringList SplitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // For example, "OK\r\n123\n" gives "OK", "123"; an empty body gives no lines at all, and Send
    // then returns an empty string.
    QStringList lines = text.split(breaks);
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TZirpelSendClass::TZirpelSendClass()
    : SslConfiguration(QSslConfiguration::defaultConfiguration()) {}

QString TZirpelSendClass::EncodeParam(const QString& value) {
    QString out;
    // Three characters per input character is the most that escaping produces.
    out.reserve(value.size() * 3);
    for (QChar ch : value) {
        const char16_t c = ch.unicode();
        // Codes up to 0xFF are escaped as their own value: "ä" becomes "%E4".
        if (c == u' ')
            out += QLatin1Char('+');
        else if (PassesUnchanged(c))
            out += ch;
        else if (c <= 0xFF)
            AppendEscaped(out, c);
        else if (const int byte = AnsiByte(c); byte >= 0)
            AppendEscaped(out, static_cast<unsigned>(byte));
        else
            AppendEscaped(out, '?'); // refused before sending; never reaches the gateway
    }
    return out;
}

QStringList TZirpelSendClass::UnsendableCharacters(const QString& value) {
    QStringList found;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        // Characters that EncodeParam can represent are skipped; the remaining ones are what it
        // would turn into "%3F".
        if (c <= 0xFF || AnsiByte(c) >= 0)
            continue;
        QString character(value.at(i));
        // A surrogate pair is reported as one character, and i skips its low half; a lone
        // surrogate is reported by itself.
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() &&
            QChar::isLowSurrogate(value.at(i + 1).unicode()))
            character += value.at(++i);
        if (!found.contains(character))
            found << character;
    }
    return found;
}

QUrl TZirpelSendClass::BuildUrl(const TZirpelSettings& settings, const QString& smsText,
                                const QString& smsTo) {
    const QString host = settings.Host.trimmed();
    if (!PlainHost(host))
        return QUrl();
    // An SMSType of 0 is sent as "V1", any other value as "V3".
    const int type = settings.SMSType == 0 ? 1 : 3;
    const QString address =
        (settings.HTTPS ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
        QLatin1String(Path) +
        QStringLiteral("?Username=%1&Password=%2&SMSTo=%3&SMSType=V%4&SMSText=%5")
            .arg(EncodeParam(settings.Username), EncodeParam(settings.Password), EncodeParam(smsTo),
                 QString::number(type), EncodeParam(smsText));
    // Already escaped: taken over byte for byte.
    return QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
}

QString TZirpelSendClass::SafeAddress(const QUrl& url) {
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString TZirpelSendClass::Send(const TZirpelSettings& settings, const QString& smsText,
                               const QString& smsTo, const TProxySettings& proxy) {
    const QUrl url = BuildUrl(settings, smsText, smsTo);
    if (!url.isValid())
        return QStringLiteral("ERROR Die Adresse des SMS-Gateways ist ungültig.\r\n");
    QStringList lines;
    // The return value is not needed here, because on failure lines already holds the "ERROR"
    // line.
    SendRequest(url, proxy, lines);
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

bool TZirpelSendClass::SendRequest(const QUrl& url, const TProxySettings& proxy,
                                   QStringList& lines) {
    QString failure;
    if (Attempt(url, proxy, lines, failure))
        return true;
    // A nested event loop keeps the thread's other events running during the pause.
    QEventLoop pause;
    QTimer::singleShot(RetryDelayMs, &pause, &QEventLoop::quit);
    pause.exec();
    if (Attempt(url, proxy, lines, failure))
        return true;
    // Only the second attempt's failure text is reported, because each Attempt overwrites failure.
    lines = QStringList{QStringLiteral("ERROR ") + failure};
    return false;
}

bool TZirpelSendClass::Attempt(const QUrl& url, const TProxySettings& proxy, QStringList& lines,
                               QString& failure) {
    // A new manager on each attempt means no connection or proxy state is carried over from a
    // failed try.
    QNetworkAccessManager manager;
    if (proxy.ProxyServer.isEmpty()) {
        // Not the environment's http_proxy either: the settings say no proxy.
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        QNetworkProxy httpProxy(QNetworkProxy::HttpProxy, proxy.ProxyServer,
                                static_cast<quint16>(proxy.ProxyPort));
        // Credentials are set only when both the name and the password are given.
        if (!proxy.ProxyUserName.isEmpty() && !proxy.ProxyPassword.isEmpty()) {
            httpProxy.setUser(proxy.ProxyUserName);
            httpProxy.setPassword(proxy.ProxyPassword);
        }
        manager.setProxy(httpProxy);
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(SslConfiguration);
    // A redirect would carry the account to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Requests go over HTTP/1.1 only.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Every send must reach the gateway, never a cached answer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool timedOut = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Aborting makes the reply emit finished, which ends the loop below; timedOut tells that case
    // apart from a real network error.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(TimeoutMs);
    // Skips the loop when the reply finished before the connection was made, since its finished
    // signal would never reach the loop.
    if (!reply->isFinished())
        loop.exec();
    timeout.stop();

    // Everything is read before the reply is deleted.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray body = reply->readAll();
    const QString errorText = reply->errorString();
    const QString reason = QString::fromLatin1(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    delete reply;

    if (timedOut) {
        failure = QStringLiteral("Zeitüberschreitung: %1 hat nicht innerhalb von %2 Sekunden "
                                 "geantwortet.")
                      .arg(SafeAddress(url))
                      .arg((TimeoutMs + 999) / 1000);
        return false;
    }
    if (error == QNetworkReply::NoError && status >= 200 && status <= 299) {
        lines = SplitLines(DecodeBody(body));
        return true;
    }
    if (error == QNetworkReply::NoError) {
        // A status outside 200 to 299 that Qt did not report as an error, such as a redirect that
        // is not followed.
        failure = QStringLiteral("%1 - HTTP %2 %3").arg(SafeAddress(url)).arg(status).arg(reason);
    } else {
        // Qt's texts name the whole address, query and all: cut it to scheme, host and path.
        failure = errorText;
        const QString safe = SafeAddress(url);
        for (const QString& whole :
             {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
            failure.replace(whole, safe);
        // Removes any remaining query text, from "?Username=" up to the next blank, in case Qt
        // wrote the address in a form that none of the three replacements matched.
        const qsizetype query = failure.indexOf(QStringLiteral("?Username="));
        if (query >= 0) {
            qsizetype end = query;
            while (end < failure.size() && !failure.at(end).isSpace())
                ++end;
            failure.remove(query, end - query);
        }
    }
    return false;
}

} // namespace vindera
