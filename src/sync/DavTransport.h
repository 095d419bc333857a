#pragma once

// HTTP requests to one address book server, one at a time, each waited for in a local event
// loop (vdx calls it on its main thread, the program on a thread of its own). The rules that
// keep the credentials and the book's contents safe live here, below everything that builds
// a request:
// - https, or http to this machine only (127.0.0.0/8, ::1, localhost);
// - the login (Basic, or Digest when the server asks for it) goes only to the server's own
//   origin; a redirect is followed (by hand: Qt turns
//   a redirected PROPFIND or REPORT into a GET) only within that origin, so never to another
//   host and never from https to http, and at most a few times;
// - a certificate the system does not trust is taken only when its SHA-256 fingerprint is the
//   one the user confirmed;
// - an answer larger than the limit is refused while it comes in, a silent server runs into
//   a timeout.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace vindera {

// Where and as whom to connect.
struct TDavServer {
    QUrl Url; // the server, or the address book itself
    QString User;
    QString Password;
    QByteArray PinnedSha256; // 32 bytes of a confirmed certificate; empty for none
};

enum class TDavFailure {
    None,
    Refused,     // an address the rules above do not allow (nothing was sent)
    Network,     // no connection, or it broke
    Timeout,     // the server stayed silent
    Certificate, // https with a certificate that is neither trusted nor pinned
    Redirect,    // a redirect to another origin, or too many
    TooLarge,    // the answer was larger than allowed
};

struct TDavResponse {
    TDavFailure Failure = TDavFailure::None;
    QString Message; // German, when Failure is not None
    int Status = 0;  // the HTTP status of the last answer
    QUrl Url;        // where the answer came from, after redirects
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    // The fingerprint of the certificate that was refused (Certificate), for the user to
    // confirm.
    QByteArray CertificateSha256;

    bool Ok() const { return Failure == TDavFailure::None; }
    QByteArray Header(const QByteArray& name) const; // case-insensitive; empty when absent
};

struct TDavRequest {
    QByteArray Method;
    QUrl Url;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
};

class TDavTransport {
public:
    explicit TDavTransport(const TDavServer& server);
    ~TDavTransport();
    TDavTransport(const TDavTransport&) = delete;
    TDavTransport& operator=(const TDavTransport&) = delete;

    // The answer longer than this is refused (default 256 MiB).
    void SetMaxAnswerBytes(qint64 bytes) { FMaxAnswer = bytes; }
    // How long the server may stay silent (default 30 s; VINDERA_SYNC_TIMEOUT_MS overrides).
    void SetTimeoutMs(int ms) { FTimeoutMs = ms; }

    // Sends the request and waits for its answer. A status of 4xx or 5xx is an answer, not
    // a failure: the caller judges it.
    TDavResponse Send(const TDavRequest& request);

    // Every request that went out, redirects followed by hand included.
    int RequestCount() const { return FRequests; }

    const TDavServer& Server() const { return FServer; }

    // Why url may not be used, in German; empty when it may.
    static QString AddressProblem(const QUrl& url);
    // scheme, host and port alike (default ports filled in).
    static bool SameOrigin(const QUrl& a, const QUrl& b);
    // SHA-256 of a certificate's DER bytes as 64 lower-case hex digits, and back (32 bytes;
    // empty when text is not such a fingerprint; colons and blanks are ignored).
    static QString FingerprintText(const QByteArray& sha256);
    static QByteArray ParseFingerprint(const QString& text);

private:
    // What a server that asks for Digest authentication (RFC 7616) said last.
    struct TDigest {
        bool Active = false;
        QByteArray Realm, Nonce, Opaque, Algorithm, Qop;
        quint32 Count = 0;
    };

    TDavResponse SendOnce(const TDavRequest& request);
    // The login for request: Basic until the server asked for Digest.
    QByteArray Authorization(const TDavRequest& request);
    // True when a 401 carries a Digest challenge worth answering.
    bool TakeChallenge(const TDavResponse& response);

    TDavServer FServer;
    std::unique_ptr<QNetworkAccessManager> FManager;
    qint64 FMaxAnswer;
    int FTimeoutMs;
    int FRequests = 0;
    TDigest FDigest;
};

} // namespace vindera
