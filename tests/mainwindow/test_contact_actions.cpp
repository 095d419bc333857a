/*
 * Tests the two contact actions, WriteMail and OpenWebSite. TScriptedMessages stands in for the
 * message boxes and answers them from a queue. TUrlCatcher records the URLs handed to the desktop
 * instead of opening them. The mail cases check which address ends up in the mailto URL and that
 * the question appears only when both addresses exist. The web cases check which stored strings
 * become an opened URL and which lead to the error box. Every loop pass builds its own recorders,
 * so each case starts with empty request and URL lists.
 */
#include "mainwindow/ContactActions.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"
#include "support/UrlCatcher.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Compared verbatim with the text WriteMail shows, so any change of wording fails the test.
const QString MailQuestion = QStringLiteral(
    "An die private E-Mail-Adresse schreiben? (Ansonsten die geschäftliche E-Mail-Adresse)");
// Error text expected when the mail handler cannot be started; the web counterpart follows.
const QString MailFailed = QStringLiteral("Ihr E-Mail-Programm konnte nicht geöffnet werden!");
const QString WebFailed = QStringLiteral("Ihr WWW-Browser konnte nicht geöffnet werden!");

// Each test gets a running QApplication from TestApp and a plain owner widget. Its address is
// compared with the Owner recorded for every message.
class ContactActionsTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();
    QWidget owner;
};

TEST_F(ContactActionsTest, BothAddressesAskWhichOneElseTheOneThereIs) {
    const struct {
        const char* privateMail;
        const char* businessMail;
        int answer; // 0: no question
        const char* chosen;
    } cases[] = {
        {"p@x.de", "b@x.de", mrYes, "p@x.de"},
        {"p@x.de", "b@x.de", mrNo, "b@x.de"},
        {"", "b@x.de", 0, "b@x.de"},
        {"p@x.de", "", 0, "p@x.de"},
        {"", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.privateMail << " / " << c.businessMail);
        TScriptedMessages messages;
        // An answer is queued only for the rows with both addresses set. The other rows expect no
        // message at all, which the else branch checks with Count() == 0.
        if (c.answer)
            messages.Answer(c.answer);
        TUrlCatcher catcher;
        WriteMail(&owner, QString::fromUtf8(c.privateMail), QString::fromUtf8(c.businessMail));
        if (c.answer) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Text, MailQuestion);
            EXPECT_EQ(messages.Last().Caption, QStringLiteral("Bestätigung"));
            EXPECT_EQ(messages.Last().Kind, mkConfirmation);
            EXPECT_EQ(messages.Last().Buttons, mbtYesNo);
            EXPECT_EQ(messages.Last().Owner, &owner);
        } else {
            EXPECT_EQ(messages.Count(), 0);
        }
        // An empty chosen marks the row where neither address is set; then no URL may be opened at
        // all.
        if (*c.chosen == '\0') {
            EXPECT_TRUE(catcher.Opened.isEmpty());
            continue;
        }
        ASSERT_EQ(catcher.Opened.size(), 1);
        EXPECT_EQ(catcher.Opened[0].scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(catcher.Opened[0].path(), QString::fromUtf8(c.chosen));
    }
}

// Each stored string is a single business address, with no private one, so WriteMail opens without
// asking. The strings hold spaces, ?, &, #, %20, umlauts and a CR LF pair.
TEST_F(ContactActionsTest, AStoredMailAddressStaysOneRecipientWithoutHeaders) {
    const char* const addresses[] = {
        "erika mustermann@x.de",
        "x@y.de?bcc=spy@evil.de",
        "a&b@x.de",
        "x@y.de#frag",
        "x%20y@x.de",
        "jürgen@müller.de",
        "a@b.de\r\nBcc: spy@evil.de",
    };
    for (const char* stored : addresses) {
        SCOPED_TRACE(stored);
        const QString address = QString::fromUtf8(stored);
        TUrlCatcher catcher;
        WriteMail(&owner, QString(), address);
        ASSERT_EQ(catcher.Opened.size(), 1);
        const QUrl& url = catcher.Opened[0];
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(QUrl::FullyDecoded), address);
        // A query or fragment would mean part of the stored string, such as "?bcc=..." or "#frag",
        // was read as URL syntax instead of staying inside the one recipient.
        EXPECT_FALSE(url.hasQuery());
        EXPECT_FALSE(url.hasFragment());
    }
}

TEST_F(ContactActionsTest, OnlyWebAddressesWithAHostOpenTheRestIsReported) {
    const struct {
        const char* stored;
        const char* opened; // empty: refused
    } cases[] = {
        {"www.x.de", "http://www.x.de"},
        {"localhost:8080", "http://localhost:8080"},
        {"https://x.de/a b?q=1", "https://x.de/a%20b?q=1"},
        {"www.bücher.de", "http://www.xn--bcher-kva.de"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b.de", ""},
        {"C:\\x.exe", ""},
        {"/usr/bin/xterm", ""},
        {"http://", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TScriptedMessages messages;
        TUrlCatcher catcher;
        // An empty opened marks a refused row; only for those rows is one OK answer queued for the
        // error box.
        const bool refused = *c.opened == '\0';
        if (refused)
            messages.AnswerOK();
        OpenWebSite(&owner, QString::fromUtf8(c.stored));
        if (refused) {
            EXPECT_TRUE(catcher.Opened.isEmpty());
            EXPECT_EQ(messages.Last().Text, WebFailed);
            EXPECT_EQ(messages.Last().Kind, mkError);
            EXPECT_EQ(messages.Last().Buttons, mbtOK);
            EXPECT_EQ(messages.Last().Caption, QStringLiteral("Fehler"));
            EXPECT_EQ(messages.Last().Owner, &owner);
            continue;
        }
        ASSERT_EQ(catcher.Opened.size(), 1);
        // toEncoded gives the encoded form of the URL, so this compares the %20 and the converted
        // host as well as the rest.
        EXPECT_EQ(QString::fromLatin1(catcher.Opened[0].toEncoded()), QString::fromUtf8(c.opened));
        EXPECT_EQ(messages.Count(), 0);
    }
}

TEST_F(ContactActionsTest, NoHandlerToStartIsReportedForMailAndWeb) {
    // The offscreen platform has no desktop service behind the handlers.
    TScriptedMessages messages;
    // One OK for each of the two error boxes. Texts() must list them in call order: mail first,
    // then web.
    messages.AnswerOK().AnswerOK();
    WriteMail(&owner, QStringLiteral("p@x.de"), QString());
    OpenWebSite(&owner, QStringLiteral("www.x.de"));
    EXPECT_EQ(messages.Texts(), (QStringList{MailFailed, WebFailed}));
    for (const TMessageRequest& request : messages.Requests()) {
        EXPECT_EQ(request.Kind, mkError);
        EXPECT_EQ(request.Buttons, mbtOK);
        EXPECT_EQ(request.Owner, &owner);
    }
}

} // namespace

#include "support/moc_UrlCatcher.cpp"
