#pragma once

// Opening mail and web addresses that come from the address book or the program itself.
// Stored texts are outside input: they never choose what gets started, only where a
// browser or mail program goes.

#include <QString>
#include <QUrl>

namespace vindera {

// A "mailto:" URL whose single recipient is the stored address as it stands. Blanks,
// "?", "&", "#", "%", line breaks and non-ASCII stay part of the address, so the stored
// text can never add headers such as "bcc" or "body".
QUrl MailtoUrl(const QString& address);

// The web address to open for a stored text, or an empty QUrl when it must not be opened.
// Only http, https and ftp open; a text without a scheme gets "http://" in front
// ("localhost:8080" and "example.com:8080/x" are hosts, not schemes). A result always
// has a host and begins with its scheme.
QUrl WebUrl(const QString& text);

// Hands the URL to the desktop's default handler. False when nothing could be started.
bool OpenUrl(const QUrl& url);

} // namespace vindera
