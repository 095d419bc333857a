/*
 * Sends each request to the configured server through a private QNetworkAccessManager and blocks
 * in a local event loop until the reply finishes, fails, outgrows the size limit or stays silent
 * too long. Send checks every address against the scheme and origin rules, calls SendOnce, answers
 * one Digest challenge through TakeChallenge and follows same-origin redirects by hand. SendOnce
 * attaches the login built by Authorization and turns the reply into a TDavResponse. The Digest
 * state in FDigest and the request counter persist across calls, so later requests reuse a nonce
 * the server handed out earlier.
 */
#include "sync/DavTransport.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <iterator>
#include <memory>

namespace vindera {

namespace {

constexpr qint64 kDefaultMaxAnswer = qint64(256) * 1024 * 1024;
constexpr int kDefaultTimeoutMs = 30000;
// Send follows at most this many redirects: hops 0 to 5 make six requests, and a redirect in the
// answer to the sixth is refused.
constexpr int kMaxRedirects = 5;

// An unset, non-numeric, zero or negative value falls back to 30000 ms, so "5000" gives 5 s and
// "0" gives 30 s.
int TimeoutFromEnvironment() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VINDERA_SYNC_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : kDefaultTimeoutMs;
}

// An address as messages show it: never with a user name or password in it.
QString Shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// Gives the limit in whole MiB by integer division, so the default 268435456 bytes shows as 256
// and any limit under 1 MiB shows as 0.
QString TooLargeMessage(const QString& where, qint64 limit) {
    return QStringLiteral("Die Antwort des Servers auf %1 ist größer als %2 MiB und wird nicht "
                          "gelesen.")
        .arg(where)
        .arg(limit / (1024 * 1024));
}

// Only these five statuses are followed by Send; 300 and 304 come back to the caller as ordinary
// answers.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt reports an HTTP status of 4xx or 5xx as an error too; these are the errors that mean
// no whole answer came.
bool IsTransportError(QNetworkReply::NetworkError error) {
    // Qt numbers connection errors 1 to 99 and proxy errors 101 to 199. Protocol errors start at
    // 301, and only the two named here also mean the answer is incomplete; content and server
    // errors are left to the HTTP status.
    const int code = int(error);
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

// Translates common connection failures into German; any other error keeps Qt's own text, which
// SendOnce then quotes.
QString NetworkProblem(QNetworkReply::NetworkError error, const QString& qtText) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("die Verbindung wurde abgelehnt");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("der Rechner ist unbekannt");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("der Server hat die Verbindung mitten in der Antwort getrennt");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("die verschlüsselte Verbindung kam nicht zustande");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("das Netzwerk ist nicht verfügbar");
    default:
        return qtText;
    }
}

} // namespace

// Linear search over the raw pairs; when a header was sent twice, the first occurrence wins.
QByteArray TDavResponse::Header(const QByteArray& name) const {
    for (const auto& [key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

// The timeout is read from the environment once, here; a later SetTimeoutMs replaces it.
TDavTransport::TDavTransport(const TDavServer& server)
    : FServer(server), FManager(std::make_unique<QNetworkAccessManager>()),
      FMaxAnswer(kDefaultMaxAnswer), FTimeoutMs(TimeoutFromEnvironment()) {
    // Only what this program asks: no proxy from anywhere else, nothing kept between runs.
    FManager->setProxy(QNetworkProxy::NoProxy);
    FManager->setCookieJar(nullptr);
}

// Defined here, where QNetworkAccessManager is a complete type, because std::unique_ptr needs the
// full type to delete it and the header only forward-declares it.
TDavTransport::~TDavTransport() = default;

QString TDavTransport::AddressProblem(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || url.isRelative())
        return QStringLiteral("Die Adresse %1 ist keine gültige Serveradresse.").arg(Shown(url));
    if (!url.userInfo().isEmpty())
        return QStringLiteral("Die Adresse %1 darf weder Benutzernamen noch Passwort enthalten.")
            .arg(Shown(url));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return QString();
    if (scheme == QLatin1String("http")) {
        QHostAddress address;
        const QString host = url.host();
        // localhost is matched by exact name only; a literal address must parse and be loopback,
        // so a host such as localhost.example reaches the refusal below.
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
            (address.setAddress(host) && address.isLoopback()))
            return QString();
        return QStringLiteral("Die Adresse %1 ist unverschlüsselt (http); das ist nur zu diesem "
                              "Rechner erlaubt. Verwenden Sie https://.")
            .arg(Shown(url));
    }
    return QStringLiteral("Die Adresse %1 muss mit https:// beginnen.").arg(Shown(url));
}

bool TDavTransport::SameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

QString TDavTransport::FingerprintText(const QByteArray& sha256) {
    return QString::fromLatin1(sha256.toHex());
}

// Accepts fingerprints written with colons or blanks: 32 pairs joined by 31 colons lose the colons
// and leave 64 digits; any other count or a non-hex character gives an empty array.
QByteArray TDavTransport::ParseFingerprint(const QString& text) {
    QString hex = text;
    hex.remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    if (hex.size() != 64)
        return QByteArray();
    for (QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return QByteArray();
    return QByteArray::fromHex(hex.toLatin1());
}

// Each pass checks the current address before anything is sent, so every redirect target meets the
// same rules; response.Url is set first so even a refusal reports where it stopped.
TDavResponse TDavTransport::Send(const TDavRequest& request) {
    TDavRequest current = request;
    for (int hop = 0;; ++hop) {
        TDavResponse response;
        response.Url = current.Url;
        if (const QString problem = AddressProblem(current.Url); !problem.isEmpty()) {
            response.Failure = TDavFailure::Refused;
            response.Message = problem;
            return response;
        }
        // FServer.Url may name the address book itself; only its scheme, host and port matter
        // here, so any path on that server is allowed.
        if (!SameOrigin(current.Url, FServer.Url)) {
            response.Failure = TDavFailure::Refused;
            response.Message = QStringLiteral("Die Adresse %1 gehört nicht zum Server %2; "
                                              "an sie wird nichts gesendet.")
                                   .arg(Shown(current.Url), Shown(FServer.Url));
            return response;
        }
        // A 401 is retried only when TakeChallenge accepts a new Digest challenge; a second 401
        // comes back to the caller as an ordinary answer, which is how a wrong password surfaces.
        response = SendOnce(current);
        // A challenge for Digest: answered once (two requests, both counted).
        if (response.Ok() && response.Status == 401 && TakeChallenge(response))
            response = SendOnce(current);
        // Failures and every non-redirect status, including 4xx and 5xx, end the loop here.
        if (!response.Ok() || !IsRedirect(response.Status))
            return response;
        // The Location value is parsed strictly and resolved against the redirected URL, so a
        // relative path such as /dav/book/ stays on the current host.
        const QUrl target =
            current.Url.resolved(QUrl::fromEncoded(response.Header("Location"), QUrl::StrictMode));
        // Checking the origin here, not only on the next pass, yields a Redirect failure with its
        // own message instead of Refused.
        if (!target.isValid() || !SameOrigin(target, FServer.Url)) {
            response.Failure = TDavFailure::Redirect;
            response.Message =
                QStringLiteral("Der Server leitet %1 nach %2 weiter, also zu einem anderen "
                               "Rechner oder ohne Verschlüsselung. Dem wird nicht gefolgt, damit "
                               "die Anmeldedaten beim eingestellten Server bleiben.")
                    .arg(Shown(current.Url), Shown(target));
            return response;
        }
        // hop counts redirects already followed; meeting yet another redirect at kMaxRedirects
        // stops, naming the address first asked for.
        if (hop == kMaxRedirects) {
            response.Failure = TDavFailure::Redirect;
            response.Message =
                QStringLiteral("Der Server leitet %1 immer weiter um.").arg(Shown(request.Url));
            return response;
        }
        // The same request again: the method and body stay what they were.
        current.Url = target;
    }
}

namespace {

// The parameters of the Digest challenge among the header's ("Basic realm=..., Digest
// realm="x", nonce="y", qop="auth""); empty when it has none.
QMap<QByteArray, QByteArray> DigestChallenge(const QByteArray& header) {
    QMap<QByteArray, QByteArray> params;
    // toLower on a byte array changes only ASCII letters and keeps the length, so the index found
    // in the copy is valid in header. The scheme must begin the value or follow a blank or comma,
    // so a word merely ending in digest does not match.
    const qsizetype at = header.toLower().indexOf("digest ");
    if (at < 0 || (at > 0 && header[at - 1] != ' ' && header[at - 1] != ','))
        return params;
    qsizetype i = at + 7;
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ' ' || header[i] == ','))
            ++i;
        // A pair needs its '=' before the next blank; a blank first means a token such as Basic
        // begins another scheme, and parsing stops there.
        const qsizetype eq = header.indexOf('=', i);
        const qsizetype space = header.indexOf(' ', i);
        if (eq < 0 || (space >= 0 && space < eq))
            break; // the next scheme
        // Keys are lower-cased so Nonce and nonce match; a key given twice keeps its last value
        // through insert.
        const QByteArray key = header.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray value;
        // Quoted values lose their quotes and backslash escapes, so a\"b becomes a"b; commas
        // inside quotes stay in the value, as in qop="auth,auth-int".
        if (i < header.size() && header[i] == '"') {
            for (++i; i < header.size() && header[i] != '"'; ++i) {
                if (header[i] == '\\' && i + 1 < header.size())
                    ++i;
                value += header[i];
            }
            // Skips the closing quote; the loop at the top then skips the comma and blanks before
            // the next key.
            ++i;
        } else {
            while (i < header.size() && header[i] != ',')
                value += header[i++];
            value = value.trimmed();
        }
        params.insert(key, value);
    }
    return params;
}

// The inverse of the unescaping in DigestChallenge: backslashes are doubled first, then quotes
// escaped, so the backslash added before a quote is not doubled again.
QByteArray Quoted(const QByteArray& text) {
    QByteArray quoted = text;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

} // namespace

// Returning false leaves the 401 as Send's answer; returning true makes Send repeat the request
// once with a fresh Digest header.
bool TDavTransport::TakeChallenge(const TDavResponse& response) {
    // Without a user name there is no login to offer, so a challenge is never answered.
    if (FServer.User.isEmpty())
        return false;
    for (const auto& [name, value] : response.Headers) {
        if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) != 0)
            continue;
        const QMap<QByteArray, QByteArray> challenge = DigestChallenge(value);
        // Only Digest challenges with a nonce count; Basic or malformed WWW-Authenticate headers
        // are skipped, and the first usable one wins.
        if (!challenge.contains("nonce"))
            continue;
        // A challenge without algorithm means MD5; names are upper-cased, and any algorithm
        // besides these four is skipped.
        QByteArray algorithm = challenge.value("algorithm", "MD5").toUpper();
        if (algorithm != "MD5" && algorithm != "MD5-SESS" && algorithm != "SHA-256" &&
            algorithm != "SHA-256-SESS")
            continue;
        // A nonce we answered already, and not called stale: the login itself is wrong.
        const bool stale = challenge.value("stale").toLower() == "true";
        if (FDigest.Active && FDigest.Nonce == challenge.value("nonce") && !stale)
            return false;
        FDigest.Active = true;
        FDigest.Realm = challenge.value("realm");
        FDigest.Nonce = challenge.value("nonce");
        FDigest.Opaque = challenge.value("opaque");
        FDigest.Algorithm = algorithm;
        // qop becomes auth only when the offered list holds the exact item auth; otherwise the
        // response is computed in the form without qop, nc and cnonce.
        FDigest.Qop = challenge.value("qop").split(',').contains("auth") ? "auth" : "";
        // The nonce count restarts for each new nonce, so the first request under it sends
        // nc=00000001.
        FDigest.Count = 0;
        return true;
    }
    return false;
}

// SendOnce calls this for every request while a user is set, so Basic credentials go out with the
// first request without the server asking for them.
QByteArray TDavTransport::Authorization(const TDavRequest& request) {
    const QByteArray user = FServer.User.toUtf8(), password = FServer.Password.toUtf8();
    if (!FDigest.Active)
        return "Basic " + (user + ':' + password).toBase64();
    const bool sha = FDigest.Algorithm.startsWith("SHA-256");
    const auto hash = [sha](const QByteArray& data) {
        return QCryptographicHash::hash(data,
                                        sha ? QCryptographicHash::Sha256 : QCryptographicHash::Md5)
            .toHex();
    };
    // The uri hashed into HA2 and sent in the header is path and query exactly as encoded on the
    // wire; both must be the string the server sees.
    QByteArray uri = request.Url.path(QUrl::FullyEncoded).toUtf8();
    if (request.Url.hasQuery())
        uri += '?' + request.Url.query(QUrl::FullyEncoded).toUtf8();
    // Four 32-bit values from the system generator give a 16-byte client nonce, written as 32 hex
    // digits.
    quint32 random[4];
    QRandomGenerator::system()->generate(std::begin(random), std::end(random));
    const QByteArray cnonce =
        QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    // The count is hexadecimal and eight digits wide: the first use gives 00000001, the
    // twenty-sixth 0000001a.
    const QByteArray count = QByteArray::number(++FDigest.Count, 16).rightJustified(8, '0');
    // HA1 is H(user:realm:password); the -SESS variants hash it again with the server and client
    // nonces, so HA1 changes with each cnonce.
    QByteArray ha1 = hash(user + ':' + FDigest.Realm + ':' + password);
    if (FDigest.Algorithm.endsWith("-SESS"))
        ha1 = hash(ha1 + ':' + FDigest.Nonce + ':' + cnonce);
    const QByteArray ha2 = hash(request.Method + ':' + uri);
    // With qop the response is H(HA1:nonce:nc:cnonce:qop:HA2); without it, H(HA1:nonce:HA2).
    const QByteArray answer = FDigest.Qop.isEmpty()
                                  ? hash(ha1 + ':' + FDigest.Nonce + ':' + ha2)
                                  : hash(ha1 + ':' + FDigest.Nonce + ':' + count + ':' + cnonce +
                                         ':' + FDigest.Qop + ':' + ha2);
    // The algorithm token is written unquoted as received; every other string goes through Quoted.
    QByteArray header = "Digest username=" + Quoted(user) + ", realm=" + Quoted(FDigest.Realm) +
                        ", nonce=" + Quoted(FDigest.Nonce) + ", uri=" + Quoted(uri) +
                        ", algorithm=" + FDigest.Algorithm + ", response=" + Quoted(answer);
    if (!FDigest.Qop.isEmpty())
        header += ", qop=" + FDigest.Qop + ", nc=" + count + ", cnonce=" + Quoted(cnonce);
    if (!FDigest.Opaque.isEmpty())
        header += ", opaque=" + Quoted(FDigest.Opaque);
    return header;
}

// Makes exactly one request, with no redirects or retries of its own, and blocks until it ends;
// the reply is owned by the unique_ptr and deleted on every return.
TDavResponse TDavTransport::SendOnce(const TDavRequest& request) {
    TDavResponse response;
    response.Url = request.Url;

    QNetworkRequest qt(request.Url);
    // Send must see each 3xx itself, and Qt must neither add credentials it cached nor read or
    // store cache entries or cookies.
    qt.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
    qt.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    qt.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qt.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qt.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qt.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qt.setRawHeader("User-Agent", "Vindera");
    // Unpacked by Qt, the body would no longer match the length announced for it, which is
    // how an answer broken off is told from a whole one.
    qt.setRawHeader("Accept-Encoding", "identity");
    // Caller headers come after the defaults and may replace them; the Authorization set below
    // comes last and replaces any the caller gave.
    for (const auto& [name, value] : request.Headers)
        qt.setRawHeader(name, value);
    // Send() made sure this is the server's own origin.
    if (!FServer.User.isEmpty())
        qt.setRawHeader("Authorization", Authorization(request));

    std::unique_ptr<QNetworkReply> reply(
        FManager->sendCustomRequest(qt, request.Method, request.Body));
    // Counted before waiting, so aborted, timed-out and refused requests are included.
    ++FRequests;

    QEventLoop loop;
    // The timer measures silence, not total time: every received chunk and every upload progress
    // restarts it, so a slow but steady transfer does not time out.
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(FTimeoutMs);
    bool timedOut = false, tooLarge = false, certificateRefused = false;
    QByteArray body;
    QString certificateProblem;

    QNetworkReply* r = reply.get();
    const auto refuseLarge = [&] {
        tooLarge = true;
        r->abort();
    };
    // An announced Content-Length above the limit aborts the reply before any body is read.
    QObject::connect(r, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > FMaxAnswer)
            refuseLarge();
    });
    QObject::connect(r, &QNetworkReply::readyRead, &loop, [&] {
        silence.start();
        if (tooLarge)
            return;
        // Checks the size before reading: with a limit of 10 bytes, 8 already read and 3 waiting,
        // the reply is aborted and the 3 bytes are never copied.
        if (body.size() + r->bytesAvailable() > FMaxAnswer) {
            refuseLarge();
            return;
        }
        body += r->readAll();
    });
    QObject::connect(r, &QNetworkReply::uploadProgress, &loop, [&] { silence.start(); });
    // The certificate comes from the connection or, when that is null, from the first error naming
    // one; its SHA-256 is kept in the response even when it matches the pin.
    QObject::connect(r, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        QSslCertificate certificate = r->sslConfiguration().peerCertificate();
        for (const QSslError& error : errors)
            if (certificate.isNull())
                certificate = error.certificate();
        response.CertificateSha256 = certificate.digest(QCryptographicHash::Sha256);
        if (!FServer.PinnedSha256.isEmpty() && !certificate.isNull() &&
            response.CertificateSha256 == FServer.PinnedSha256) {
            r->ignoreSslErrors(errors); // the very certificate the user confirmed
            return;
        }
        // Leaving the errors unignored makes Qt fail the handshake; the flag lets the message
        // below speak of the certificate instead of a generic network failure.
        certificateRefused = true;
        if (!errors.isEmpty())
            certificateProblem = errors.first().errorString();
    });
    // Aborting finishes the reply, which quits the loop; timedOut tells this abort apart from the
    // size abort.
    QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        r->abort();
    });
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    // Waits only while the reply is still running; an already finished reply would emit nothing
    // more to quit the loop.
    if (!r->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    silence.stop();

    const QString where = Shown(request.Url);
    // Checks run in this order because an abort also leaves Qt's canceled error and a refused
    // certificate shows as a handshake error; the flags report the real cause before the generic
    // network test.
    if (timedOut) {
        response.Failure = TDavFailure::Timeout;
        response.Message = QStringLiteral("Der Server antwortet nicht (%1, abgebrochen nach %2 s).")
                               .arg(where)
                               .arg(FTimeoutMs / 1000.0);
        return response;
    }
    // Data arriving together with finished is read here; after a size abort nothing more is read.
    if (!tooLarge && r->isOpen())
        body += r->readAll();
    // The second test catches a final chunk that pushed the body over the limit after the last
    // readyRead.
    if (tooLarge || body.size() > FMaxAnswer) {
        response.Failure = TDavFailure::TooLarge;
        response.Message = TooLargeMessage(where, FMaxAnswer);
        return response;
    }
    if (certificateRefused) {
        response.Failure = TDavFailure::Certificate;
        response.Message =
            QStringLiteral("Dem Zertifikat des Servers %1 wird nicht vertraut (%2). Sein "
                           "SHA-256-Fingerabdruck ist %3. Nur wenn Sie ihn beim Betreiber des "
                           "Servers geprüft haben, bestätigen Sie ihn (vdx: --pin-certificate).")
                .arg(request.Url.host(), certificateProblem,
                     FingerprintText(response.CertificateSha256));
        return response;
    }
    // Status 0 means no HTTP status line arrived at all, which counts as no connection.
    response.Status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (IsTransportError(r->error()) || response.Status == 0) {
        response.Failure = TDavFailure::Network;
        response.Message = QStringLiteral("Keine Verbindung zum Server %1: %2.")
                               .arg(where, NetworkProblem(r->error(), r->errorString()));
        return response;
    }
    const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
    // Accept-Encoding identity keeps the received bytes equal to what Content-Length counts, so a
    // shorter body means the connection broke mid-answer; it is reported like a closed connection,
    // not returned truncated.
    if (announced.isValid() && announced.toLongLong() != body.size()) {
        response.Failure = TDavFailure::Network;
        response.Message =
            QStringLiteral("Keine Verbindung zum Server %1: %2.")
                .arg(where, NetworkProblem(QNetworkReply::RemoteHostClosedError, QString()));
        return response;
    }
    // Body and headers are filled only on success; every failure above leaves them empty.
    response.Body = std::move(body);
    response.Headers = r->rawHeaderPairs();
    return response;
}

} // namespace vindera
