// The compose dialog and its opener, with a client that answers from the test.

#include "dialogs/SMSSendDlg.h"
#include "support/QtPrint.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"
#include "telephony/ZirpelSend.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vindera;

namespace {

// One captured Send call, keeping the settings too, so a test can check that the password reached
// the client.
struct TSent {
    QString Text;
    QString To;
    TZirpelSettings Settings;
};

// Client that records each Send, runs WhileSending inside the call so a test can inspect the
// dialog mid-send, and returns Answer as the gateway's reply.
class TRecordingClient : public TZirpelSendClass {
public:
    // The default reply is treated as success by the send test; the failure tests replace it with
    // ERROR replies.
    QString Answer = QStringLiteral("OK\r\n");
    std::vector<TSent> Sent;
    std::function<void()> WhileSending;

    // The proxy settings are ignored; only text, recipient and account are recorded.
    QString Send(const TZirpelSettings& settings, const QString& smsText, const QString& smsTo,
                 const TProxySettings&) override {
        Sent.push_back({smsText, smsTo, settings});
        if (WhileSending)
            WhileSending();
        return Answer;
    }
};

// A complete account whose host is not DefaultZirpelHost, so each refusal case below can break
// exactly one of these fields.
TZirpelSettings Account() {
    TZirpelSettings settings;
    settings.Username = QStringLiteral("erika");
    settings.Password = QStringLiteral("geheim");
    settings.Host = QStringLiteral("sms.example.org");
    return settings;
}

class SMSSendDlgTest : public ::testing::Test {
protected:
    // Builds a fresh dialog and gives it ownership of a new recording client, keeping a raw
    // pointer that is valid only while dlg lives. An empty recipient list sets index -1, so no
    // number is selected.
    void Make(const TZirpelSettings& settings = Account(),
              const QStringList& recipients = {QStringLiteral("0171 555")}) {
        dlg = std::make_unique<TSMSSendDlg>(settings, TProxySettings());
        auto recording = std::make_unique<TRecordingClient>();
        client = recording.get();
        dlg->SetZirpelSendClass(std::move(recording));
        dlg->SMSRecipientCB->addItems(recipients);
        dlg->SMSRecipientCB->setCurrentIndex(recipients.isEmpty() ? -1 : 0);
        dlg->show();
    }
    void Type(const QString& text) { dlg->SMSText->setPlainText(text); }
    QString Counter() const { return dlg->SMSCharCountLabel->text(); }

    QApplication& app = TestApp();
    TScriptedMessages messages;
    std::unique_ptr<TSMSSendDlg> dlg;
    TRecordingClient* client = nullptr;
};

// A fresh dialog shows a zero count against the 160 limit and cannot send yet.
TEST_F(SMSSendDlgTest, LooksAsItShould) {
    Make();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Neue SMS"));
    EXPECT_EQ(dlg->Label2->text(), QStringLiteral("&Empfänger der SMS:"));
    EXPECT_EQ(dlg->Label1->text(), QStringLiteral("&Text der SMS:"));
    EXPECT_EQ(dlg->SendBtn->text(), QStringLiteral("SMS &versenden"));
    EXPECT_EQ(dlg->CancelBtn->text(), QStringLiteral("&Abbrechen"));
    EXPECT_FALSE(dlg->SMSRecipientCB->isEditable());
    EXPECT_EQ(Counter(), QStringLiteral("0 Zeichen von 160 Zeichen"));
    EXPECT_FALSE(dlg->SendBtn->isEnabled());
}

// The counter shows every character with a line break counting two, while sending needs trimmed
// text of 1 to 160 with something other than blanks or controls. For example, "  " + 160 a + " \n"
// counts 2+160+1+2 = 165 yet still sends, since trimmed it is 160; 159 a, a break and b counts 162
// and does not.
TEST_F(SMSSendDlgTest, CountsEveryCharacterAndEnablesSendingUpTo160) {
    const QString a160(160, QLatin1Char('a'));
    const struct {
        const char* Name;
        QString Text;
        int Count;
        bool Enabled;
    } cases[] = {
        {"one letter", "a", 1, true},
        {"exactly 160", a160, 160, true},
        {"161", a160 + "a", 161, false},
        {"160 with blanks around", "  " + a160 + " \n", 165, true},
        {"blanks only", "   ", 3, false},
        {"line breaks only", "\n\n", 4, false},
        {"blanks, tabs and controls only", " \t\x01 ", 4, false},
        {"a line break counts two", "a\nb", 4, true},
        {"a break inside pushes it over", QString(159, 'a') + "\nb", 162, false},
    };
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Type(c.Text);
        EXPECT_EQ(Counter(), QStringLiteral("%1 Zeichen von 160 Zeichen").arg(c.Count));
        EXPECT_EQ(dlg->SendBtn->isEnabled(), c.Enabled);
    }
    // The edit takes any length.
    Type(QString(500, 'x'));
    EXPECT_EQ(dlg->SMSText->toPlainText().size(), 500);
}

// With no number selected, sending stays off even with valid text.
TEST_F(SMSSendDlgTest, NoRecipientNoSending) {
    Make(Account(), {});
    Type(QStringLiteral("Hallo"));
    EXPECT_FALSE(dlg->SendBtn->isEnabled());
}

// The text is trimmed at both ends and each inner \n goes out as \r\n. The second entry is sent,
// and success closes the dialog as Accepted without any message box.
TEST_F(SMSSendDlgTest, SendsTheTrimmedTextWithItsLineBreaksToTheSelectedNumber) {
    Make(Account(), {QStringLiteral("0171 555"), QStringLiteral("0160 777")});
    dlg->SMSRecipientCB->setCurrentIndex(1);
    Type(QStringLiteral("  Hallo\nWelt \t"));
    QTest::mouseClick(dlg->SendBtn, Qt::LeftButton);
    ASSERT_EQ(client->Sent.size(), 1u);
    EXPECT_EQ(client->Sent[0].Text, QStringLiteral("Hallo\r\nWelt"));
    EXPECT_EQ(client->Sent[0].To, QStringLiteral("0160 777"));
    EXPECT_EQ(client->Sent[0].Settings.Password, QStringLiteral("geheim"));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(messages.Count(), 0);
}

// Each refusal shows one error box titled Vindera with an OK button, sends nothing and keeps the
// dialog open. Characters that cannot be carried are listed once each in the order first seen: Ω
// appears twice in the text but once in the message, while ü and ß pass.
TEST_F(SMSSendDlgTest, RefusesWithoutAccountOrGatewayOrForCharactersItCannotCarry) {
    TZirpelSettings noPassword = Account();
    noPassword.Password.clear();
    TZirpelSettings noUser = Account();
    noUser.Username.clear();
    TZirpelSettings defaultHost = Account();
    defaultHost.Host = QString::fromLatin1(DefaultZirpelHost);
    const QString account = QStringLiteral("Sie müssen zuerst in der Konfiguration die "
                                           "Zirpel-Zugangsdaten für den SMS-Versand eintragen.");
    const struct {
        const char* Name;
        TZirpelSettings Settings;
        QString Text;
        QString Message;
    } cases[] = {
        {"no password", noPassword, "Hallo", account},
        {"no user", noUser, "Hallo", account},
        {"gateway not set", defaultHost, "Hallo",
         "Sie müssen zuerst in der Konfiguration die Adresse des SMS-Gateways eintragen."},
        {"characters without a byte", Account(), "Grüße Ω und ✓ und Ω",
         "Die SMS kann nicht versendet werden, denn diese Zeichen lassen sich nicht übertragen: "
         "Ω ✓"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh scripted box per case, so Count starts at zero each time.
        TScriptedMessages shown;
        // Make replaces dlg, destroying the previous dialog and the client it owned.
        Make(c.Settings);
        Type(c.Text);
        shown.AnswerOK();
        dlg->SendBtn->click();
        ASSERT_EQ(shown.Count(), 1);
        EXPECT_EQ(shown.Last().Text, c.Message);
        EXPECT_EQ(shown.Last().Caption, QStringLiteral("Vindera"));
        EXPECT_EQ(shown.Last().Kind, mkError);
        EXPECT_EQ(shown.Last().Buttons, mbtOK);
        EXPECT_TRUE(client->Sent.empty());
        EXPECT_TRUE(dlg->isVisible());
    }
}

// A failed reply is shown after a fixed prefix. From a multi-line ERROR reply only the part from
// ErrorText on is shown, otherwise the whole reply; the third reply mentions OK and still counts
// as a failure. After a failure the dialog, its text and the send button stay usable.
TEST_F(SMSSendDlgTest, AFailureKeepsTheDialogAndItsText) {
    const struct {
        const char* Answer;
        const char* Shown;
    } cases[] = {
        {"ERROR\r\nCode 17\r\nErrorText: Guthaben aufgebraucht\r\n",
         "ErrorText: Guthaben aufgebraucht\r\n"},
        {"ERROR Connection refused\r\n", "ERROR Connection refused\r\n"},
        {"Status: OK, but ERRORS follow\r\n", "Status: OK, but ERRORS follow\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        Make();
        client->Answer = QString::fromLatin1(c.Answer);
        Type(QStringLiteral("Hallo"));
        messages.AnswerOK();
        dlg->SendBtn->click();
        ASSERT_EQ(client->Sent.size(), 1u);
        EXPECT_EQ(messages.Last().Text,
                  QStringLiteral("Die SMS wurde nicht erfolgreich versendet. Fehler: \r\n\r\n") +
                      QString::fromLatin1(c.Shown));
        EXPECT_EQ(messages.Last().Caption, QStringLiteral("Vindera"));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->SMSText->toPlainText(), QStringLiteral("Hallo"));
        EXPECT_TRUE(dlg->SendBtn->isEnabled());
    }
}

// WhileSending runs inside Send, while the dialog is busy: every control is disabled, the wait
// cursor is set, and Escape, close and reject all leave it open. Afterwards the cursor is gone and
// the controls work again.
TEST_F(SMSSendDlgTest, WhileSendingItWaitsAndCannotBeClosed) {
    Make();
    Type(QStringLiteral("Hallo"));
    bool checked = false;
    client->WhileSending = [&] {
        checked = true;
        EXPECT_FALSE(dlg->SendBtn->isEnabled());
        EXPECT_FALSE(dlg->SMSText->isEnabled());
        EXPECT_FALSE(dlg->SMSRecipientCB->isEnabled());
        EXPECT_FALSE(dlg->CancelBtn->isEnabled());
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        dlg->close();
        dlg->reject();
        EXPECT_TRUE(dlg->isVisible());
    };
    // An ERROR reply keeps the dialog open, so its restored state can be checked after the send.
    client->Answer = QStringLiteral("ERROR\r\n");
    messages.AnswerOK();
    dlg->SendBtn->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->CancelBtn->isEnabled());
    EXPECT_TRUE(dlg->SMSText->isEnabled());
    // Afterwards Escape cancels again.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

// ---------------------------------------------------------------------------

class SMSOpenerTest : public ::testing::Test {
protected:
    // The recipients the dialog offered, or nothing when none was shown.
    std::optional<QStringList> Open(const QString& mobilPrivate, const QString& mobilBusiness) {
        // Stays empty unless Prepare runs, which is how a call that shows no dialog is told apart
        // from one offering an empty list.
        std::optional<QStringList> offered;
        // Prepare gets the built dialog before it runs: it records the offered numbers, checks
        // that the first is selected and the owner is the parent, then schedules a reject.
        opener.Prepare = [&](TSMSSendDlg& dialog) {
            QStringList numbers;
            for (int i = 0; i < dialog.SMSRecipientCB->count(); ++i)
                numbers << dialog.SMSRecipientCB->itemText(i);
            EXPECT_EQ(dialog.SMSRecipientCB->currentIndex(), 0);
            EXPECT_EQ(dialog.parentWidget(), &owner);
            offered = numbers;
            // The zero-delay timer fires once the dialog's modal loop is running, and rejecting it
            // lets the Hook call return.
            QTimer::singleShot(0, &dialog, [&dialog] {
                EXPECT_TRUE(dialog.isModal() || QApplication::activeModalWidget() == &dialog);
                dialog.reject();
            });
        };
        opener.Hook()(&owner, mobilPrivate, mobilBusiness);
        return offered;
    }

    QApplication& app = TestApp();
    QWidget owner;
    TOptions options;
    TSMSOpener opener{options};
};

// Numbers are trimmed and offered private first; blank or control-only numbers are dropped, and
// with none left no dialog opens at all.
TEST_F(SMSOpenerTest, OffersTheMobileNumbersPrivateFirst) {
    EXPECT_EQ(Open(QStringLiteral(" 0171 555\t"), QStringLiteral("0160 777")),
              (QStringList{"0171 555", "0160 777"}));
    EXPECT_EQ(Open(QString(), QStringLiteral("0160 777")), QStringList{"0160 777"});
    EXPECT_EQ(Open(QStringLiteral("0171 555"), QStringLiteral(" \x01")), QStringList{"0171 555"});
    EXPECT_EQ(Open(QStringLiteral("  "), QString()), std::nullopt);
}

} // namespace
