#pragma once

// The SMS gateway client: one GET request that carries the account, the recipient and the
// text in its query; the gateway's answer comes back as text.

#include "shell/Options.h"

#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vindera {

class TZirpelSendClass {
public:
    static constexpr const char* Path = "/client/sendsms.php";

    TZirpelSendClass();
    virtual ~TZirpelSendClass() = default;
    TZirpelSendClass(const TZirpelSendClass&) = delete;
    TZirpelSendClass& operator=(const TZirpelSendClass&) = delete;

    // Sends the message and returns the gateway's answer, each line followed by CR LF, or
    // "ERROR " and a description when no answer came. Runs a local event loop meanwhile.
    virtual QString Send(const TZirpelSettings& settings, const QString& smsText,
                         const QString& smsTo, const TProxySettings& proxy);

    // Escapes a query value: blank as "+", letters and digits and the harmless marks as they
    // are, everything else as %XX of its Windows-1252 byte.
    static QString EncodeParam(const QString& value);
    // The characters of value that have no Windows-1252 byte and so cannot be sent; each
    // once, in order.
    static QStringList UnsendableCharacters(const QString& value);
    // The request's address; invalid when the host is not a plain host name or address.
    static QUrl BuildUrl(const TZirpelSettings& settings, const QString& smsText,
                         const QString& smsTo);
    // scheme://host:port/path of a request: what a message may show of it.
    static QString SafeAddress(const QUrl& url);

    // TLS settings of the requests; the system's trust store unless a test adds its own CA.
    QSslConfiguration SslConfiguration;
    // Per attempt; a request that takes longer counts as failed.
    int TimeoutMs = 30 * 1000;
    // Pause before the one repetition of a failed request.
    int RetryDelayMs = 500;

private:
    // Performs the GET; the answer's lines or the failure text go into lines.
    bool SendRequest(const QUrl& url, const TProxySettings& proxy, QStringList& lines);
    bool Attempt(const QUrl& url, const TProxySettings& proxy, QStringList& lines,
                 QString& failure);
};

} // namespace vindera
