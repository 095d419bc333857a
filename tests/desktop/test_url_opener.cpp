/*
 * Tests the three URL helpers. MailtoUrl turns a stored e-mail address into a mailto URL that
 * keeps the whole text, including spaces, ?, #, % and line breaks, inside the path. WebUrl
 * normalizes a stored web address or refuses it with an empty URL; the table below fixes which
 * forms pass. OpenUrl hands a URL to QDesktopServices and reports whether it was handled. The last
 * test registers a catcher object as the handler for http and mailto, so the hand-over can be
 * observed without a real desktop.
 */
#include "desktop/UrlOpener.h"
#include "support/TestApp.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

TEST(MailtoUrl, TheStoredAddressStaysOneRecipientWithoutHeaders) {
    // Each address holds characters that URL syntax would otherwise read as structure: a space, a
    // query, a fragment, an existing percent escape, non-ASCII letters, a CR LF pair followed by a
    // header line, and the null string.
    const QString cases[] = {
        QStringLiteral("erika@example.de"),
        QStringLiteral("erika mustermann@example.de"),
        QStringLiteral("x@y.de?bcc=spy@evil.de&body=hi"),
        QStringLiteral("x@y.de#frag"),
        QStringLiteral("x%20y@example.de"),
        QStringLiteral("jürgen@müller.de"),
        QStringLiteral("a@b.de\r\nBcc: spy@evil.de"),
        QString(),
    };
    for (const QString& address : cases) {
        SCOPED_TRACE(address.toStdString());
        const QUrl url = MailtoUrl(address);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        // The round trip must give back exactly the stored text, so "x%20y" has to come back as
        // "x%20y": the % itself is escaped rather than taken as an escape.
        EXPECT_EQ(url.path(QUrl::FullyDecoded), address);
        // A ? or # inside the address must be escaped in the path, not start a query or fragment
        // that a mail client would read as extra headers such as bcc or body.
        EXPECT_FALSE(url.hasQuery());
        EXPECT_FALSE(url.hasFragment());
        // This holds even for the null address, which yields a valid "mailto:" with an empty path.
        EXPECT_TRUE(url.toEncoded().startsWith("mailto:"));
    }
}

TEST(MailtoUrl, KeepsTheAtSignReadable) {
    // Only what would break the URL is escaped: the space becomes %20 and ? becomes %3F, while @
    // stays literal.
    EXPECT_EQ(MailtoUrl(QStringLiteral("a b@c.de?x")).toEncoded(),
              QByteArray("mailto:a%20b@c.de%3Fx"));
}

TEST(WebUrl, OpensOnlyWebAddressesWithAHost) {
    // Each row pairs the stored text with the expected encoded URL.
    const struct {
        const char* stored;
        const char* opened; // empty: refused
    } cases[] = {
        {"www.x.de", "http://www.x.de"},
        {"  www.x.de/seite  ", "http://www.x.de/seite"},
        {"http://x.de", "http://x.de"},
        {"HTTPS://x.de/", "https://x.de/"},
        {"ftp://ftp.x.de/pub", "ftp://ftp.x.de/pub"},
        {"localhost:8080", "http://localhost:8080"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"https://x.de/a b?q=1", "https://x.de/a%20b?q=1"},
        {"www.bücher.de", "http://www.xn--bcher-kva.de"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b.de", ""},
        {"C:\\x.exe", ""},
        {"/usr/bin/xterm", ""},
        {"http://", ""},
        {"https:", ""},
        {"", ""},
        {"   ", ""},
        {"-x", ""},
        {"gopher://x.de", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const QUrl url = WebUrl(QString::fromUtf8(c.stored));
        // A refused input must give an empty URL; on failure the streamed text shows what got
        // through.
        if (*c.opened == '\0') {
            EXPECT_TRUE(url.isEmpty()) << url.toString().toStdString();
            continue;
        }
        // toEncoded gives the percent-escaped, IDNA form, so "a b" compares as "a%20b" and a
        // non-ASCII host in its xn-- form; fromLatin1 is enough because those bytes are ASCII.
        EXPECT_EQ(QString::fromLatin1(url.toEncoded()), QString::fromUtf8(c.opened));
        EXPECT_FALSE(url.host().isEmpty());
    }
}

// Catches what would be handed to the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in the order QDesktopServices delivered them.
    QList<QUrl> Opened;
public slots:
    // setUrlHandler calls the handler by method name, so this must stay a slot named exactly as
    // the "Open" string passed there.
    void Open(const QUrl& url) { Opened << url; }
};

TEST(OpenUrl, HandsTheUrlToTheDesktopAndReportsAMissingHandler) {
    TestApp();
    TUrlCatcher catcher;
    // Only http and mailto go to the catcher; https stays unregistered, so the final call has to
    // reach the platform.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "Open");
    EXPECT_TRUE(OpenUrl(WebUrl(QStringLiteral("www.x.de"))));
    EXPECT_TRUE(OpenUrl(MailtoUrl(QStringLiteral("a@b.de"))));
    // The refused file URL is empty, so OpenUrl returns false and nothing reaches the catcher; the
    // size check of 2 confirms this.
    EXPECT_FALSE(OpenUrl(WebUrl(QStringLiteral("file:///etc/passwd"))));
    // The handlers are removed before the ASSERT, which could return early and leave them
    // registered with a catcher that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.Opened.size(), 2);
    EXPECT_EQ(catcher.Opened[0], QUrl(QStringLiteral("http://www.x.de")));
    EXPECT_EQ(catcher.Opened[1].scheme(), QStringLiteral("mailto"));

    // The offscreen platform has no desktop service to fall back on.
    EXPECT_FALSE(OpenUrl(QUrl(QStringLiteral("https://x.de"))));
}

} // namespace

#include "test_url_opener.moc"
