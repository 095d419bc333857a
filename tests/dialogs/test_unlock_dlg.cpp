/*
 * Tests the unlock dialog's texts and its static Ask, which runs the dialog modally and answers
 * Ok, Cancel or Quit. WhenShown queues the user's actions on a zero-delay timer, which fires once
 * Ask's modal loop is running. The password is written back on Ok and left alone on Cancel and
 * Quit.
 */
#include "dialogs/UnlockDlg.h"

#include "support/TestApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vindera;

namespace {

// Plays the user's part once the dialog is up.
void WhenShown(std::function<void(TUnlockDlg&)> act) {
    // The timer has to be armed before Ask is called, since Ask does not return until the dialog
    // is closed.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<TUnlockDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
}

// The password field hides its input and keeps Qt's default maximum length; OK is the default
// button.
TEST(UnlockDlg, ShowsItsTextsAndMasksThePassword) {
    TestApp();
    TUnlockDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zugriff gesperrt"));
    QStringList texts;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Geben Sie das Passwort ein, um den Zugriff zu ermöglichen.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("&Passwort:")));
    EXPECT_EQ(dlg.PWEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.PWEdit->maxLength(), 32767); // no limit of its own
    EXPECT_EQ(dlg.OkButton->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(dlg.OkButton->isDefault());
    EXPECT_EQ(dlg.CancelButton->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(dlg.QuitButton->text(), QStringLiteral("Programm b&eenden"));
}

TEST(UnlockDlg, EnterConfirmsTheTypedPassword) {
    TestApp();
    WhenShown([](TUnlockDlg& dlg) {
        // The password field already holds focus when the dialog opens, so typing goes straight
        // into it.
        EXPECT_EQ(dlg.focusWidget(), dlg.PWEdit);
        QTest::keyClicks(dlg.PWEdit, QStringLiteral("geheim & mehr"));
        QTest::keyClick(dlg.PWEdit, Qt::Key_Return);
    });
    QString password;
    EXPECT_EQ(TUnlockDlg::Ask(nullptr, password), TUnlockAnswer::Ok);
    EXPECT_EQ(password, QStringLiteral("geheim & mehr"));
}

TEST(UnlockDlg, CancelEscapeAndQuit) {
    TestApp();
    QString password = QStringLiteral("unchanged");
    WhenShown([](TUnlockDlg& dlg) {
        QTest::keyClicks(dlg.PWEdit, QStringLiteral("x"));
        dlg.CancelButton->click();
    });
    EXPECT_EQ(TUnlockDlg::Ask(nullptr, password), TUnlockAnswer::Cancel);
    WhenShown([](TUnlockDlg& dlg) { QTest::keyClick(dlg.PWEdit, Qt::Key_Escape); });
    EXPECT_EQ(TUnlockDlg::Ask(nullptr, password), TUnlockAnswer::Cancel);
    WhenShown([](TUnlockDlg& dlg) { dlg.QuitButton->click(); });
    EXPECT_EQ(TUnlockDlg::Ask(nullptr, password), TUnlockAnswer::Quit);
    // Even the x typed in the first round is not passed back by Cancel.
    EXPECT_EQ(password, QStringLiteral("unchanged"));
}

} // namespace
