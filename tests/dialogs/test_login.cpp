/*
 * Tests the login dialog on its own and the login flow that drives it. The flow tests build a
 * TLogin over a real session, options, settings file and credential store, all using temporary
 * folders. Its RunDialog is replaced by scripted steps, so each showing of the dialog plays the
 * next step instead of waiting for input. TScriptedMessages answers the message boxes, and
 * NoDialogs handles the session's other prompts. The auto-login tests depend on whether the system
 * offers a credential store, and each skips itself in the run where it does not apply.
 */
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "session/Session.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"
#include "storage/CipherSet.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace vindera;

namespace {

// Answers the session's prompts without windows: a new-file password comes from NewPassword and is
// refused while that list is empty; changing passwords and choosing a folder are always refused;
// messages are handed to MessageBoxes().Present.
class NoDialogs : public TSessionUi {
public:
    QStringList NewPassword;
    bool AskNewFilePassword(QString& password, QString& confirmation, bool&) override {
        if (NewPassword.isEmpty())
            return false;
        // The first entry is the password and the second the confirmation; value() gives an empty
        // string for a missing entry instead of failing.
        password = NewPassword.value(0);
        confirmation = NewPassword.value(1);
        return true;
    }
    bool AskChangePassword(QString&, QString&, QString&, bool&) override { return false; }
    bool ChooseFolder(const QString&, QString&) override { return false; }
    void SetBusy(bool) override {}
    int Message(const TMessageRequest& request) override { return MessageBoxes().Present(request); }
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application must exist before any widget or session object touches Qt.
        TestApp();
        ASSERT_TRUE(data.isValid());
        // The data folder points at the temporary folder, and AutoSave is off, so only explicit
        // saves write a book.
        options.DataPath = data.path();
        options.AutoSave = false;
    }

    // Each run of the dialog plays the next scripted step.
    using Step = std::function<int(TLoginDlg&)>;
    // Runs one Login call. steps is owned here and captured by reference, so each showing pops one
    // step. A showing beyond the script adds a failure and sets ExitProgram before rejecting, so
    // the loop ends instead of repeating. Steps left over fail the test afterwards.
    bool RunLogin(bool allowAuto, std::deque<Step> steps) {
        TLogin login(session, options, settings, credentials, nullptr);
        login.RunDialog = [&](TLoginDlg& dlg) {
            if (steps.empty()) {
                ADD_FAILURE() << "dialog shown once more than scripted";
                dlg.ExitProgram = true;
                return int(QDialog::Rejected);
            }
            Step step = steps.front();
            steps.pop_front();
            return step(dlg);
        };
        const bool result = login.Login(allowAuto);
        EXPECT_TRUE(steps.empty()) << "scripted dialog steps left over";
        return result;
    }
    // When auto-login is asked for, the box is checked to be enabled first, since setChecked from
    // code would tick even a disabled box.
    static Step Enter(const QString& user, const QString& password, bool autoLogin = false) {
        return [=](TLoginDlg& dlg) {
            dlg.UserNameEdit()->setText(user);
            dlg.PasswordEdit()->setText(password);
            EXPECT_TRUE(!autoLogin || dlg.AutoLoginChkBox()->isEnabled());
            dlg.AutoLoginChkBox()->setChecked(autoLogin);
            return int(QDialog::Accepted);
        };
    }
    // Clicking the exit button before rejecting is what ends the login without a book; a bare
    // reject only shows the dialog again.
    static Step Quit() {
        return [](TLoginDlg& dlg) {
            dlg.ExitButton()->click();
            return int(QDialog::Rejected);
        };
    }

    // A saved book for erika, password "alt".
    void CreateErika() {
        // The first login as erika is answered Yes to creating the file and then OK; the new file
        // password comes from ui.NewPassword.
        TScriptedMessages messages;
        messages.AnswerYes().AnswerOK();
        ui.NewPassword = {"alt", "alt"};
        ASSERT_TRUE(RunLogin(false, {Enter("erika", "x")}));
        project.AddressList->Add().LastName = QStringLiteral("Mustermann");
        // Adding a contact and saving before closing leaves a saved book that later logins open
        // with "alt".
        ASSERT_TRUE(session.Speichern1Click());
        session.CloseBook();
    }

    // Which credential store this run has; CTest runs the suite with and without one.
    bool HaveCredentialStore() {
        const bool available = credentials.Available();
        // When the variable is set, a mismatch with the real availability fails the test, so a run
        // meant to have a store cannot silently skip.
        const QByteArray expected = qgetenv("VINDERA_EXPECT_KEYRING");
        if (!expected.isEmpty()) {
            EXPECT_EQ(available, expected == "1") << "credential store not as this run expects";
        }
        return available;
    }

    // Declaration order is construction order: session needs project, options, ciphers and ui
    // built first, and settings needs config.
    QTemporaryDir data;
    QTemporaryDir config;
    TProjectOptions project;
    TOptions options;
    TCipherSet ciphers;
    NoDialogs ui;
    TSession session{project, options, ciphers, ui};
    TTheRegIniFile settings{config.filePath("Vindera.conf")};
    TCredentialStore credentials;
};

TEST_F(LoginTest, UserListShowsNewUserFirstThenTheFilesOfTheDataFolder) {
    TLoginDlg dlg;
    dlg.FillUserList(data.path());
    // With an empty data folder, only the entry for a new user is listed.
    ASSERT_EQ(dlg.UserList()->count(), 1);
    EXPECT_EQ(dlg.UserList()->item(0)->text(), QStringLiteral("<NEUER NUTZER>"));

    // Only the two .Vdx files are expected as users, shown without their suffix; the text file and
    // the .bak file are left out.
    for (const char* file : {"Zora.Vdx", "anna.Vdx", "notes.txt", "Bernd.vdx.bak"}) {
        QFile f(data.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dlg.FillUserList(data.path());
    QStringList shown;
    for (int i = 0; i < dlg.UserList()->count(); ++i)
        shown << dlg.UserList()->item(i)->text();
    EXPECT_EQ(shown.first(), QStringLiteral("<NEUER NUTZER>"));
    shown.removeFirst();
    // Only the first position is fixed, so the remaining names are sorted before comparing.
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Zora", "anna"}));
}

TEST_F(LoginTest, DialogRules) {
    TScriptedMessages messages;
    TLoginDlg dlg;
    dlg.FillUserList(data.path());
    dlg.CanAutoLogin = false;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    EXPECT_FALSE(dlg.LoginButton()->isEnabled());
    EXPECT_FALSE(dlg.AutoLoginChkBox()->isEnabled());
    EXPECT_TRUE(dlg.LoginButton()->isDefault());
    EXPECT_EQ(dlg.UserNameEdit()->maxLength(), 64);
    EXPECT_EQ(dlg.PasswordEdit()->maxLength(), 128);
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);

    // Forbidden characters are dropped from typing; a colon is fine.
    dlg.UserNameEdit()->setFocus();
    // The quote, apostrophe, star, slash, angle brackets, question mark, backslash and bar are
    // dropped while typing; the colon stays.
    QTest::keyClicks(dlg.UserNameEdit(), QStringLiteral("a\"b'c*d/e<f>g?h\\i|j:k"));
    EXPECT_EQ(dlg.UserNameEdit()->text(), QStringLiteral("abcdefghij:k"));

    QTest::keyClicks(dlg.PasswordEdit(), QStringLiteral("pw"));
    EXPECT_TRUE(dlg.LoginButton()->isEnabled());
    // Although CanAutoLogin is false here, filling both fields enables the auto-login box.
    EXPECT_TRUE(dlg.AutoLoginChkBox()->isEnabled());

    // Ticking auto-login raises a warning, answered with OK, and the box stays ticked.
    messages.AnswerOK();
    dlg.AutoLoginChkBox()->setChecked(true);
    EXPECT_EQ(messages.Last().Text,
              QStringLiteral("Das Aktivieren dieser Einstellung stellt eine Sicherheitslücke dar, "
                             "da jeder der Vindera startet Zugriff auf Ihre Adressen erhält!"));
    EXPECT_EQ(messages.Last().Kind, mkWarning);
    EXPECT_TRUE(dlg.AutoLoginChkBox()->isChecked());

    // Emptying a field disables the button and clears the choice.
    dlg.PasswordEdit()->clear();
    EXPECT_FALSE(dlg.LoginButton()->isEnabled());
    EXPECT_FALSE(dlg.AutoLoginChkBox()->isEnabled());
    EXPECT_FALSE(dlg.AutoLoginChkBox()->isChecked());

    // Enter moves on instead of submitting.
    dlg.UserNameEdit()->setFocus();
    QTest::keyClick(dlg.UserNameEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.PasswordEdit()->hasFocus());
    // Return in the name field does not accept, so the dialog is still open.
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(LoginTest, ChoosingAUserFillsTheNameAndLeavingTheNameSelectsTheUser) {
    QFile(data.filePath("Erika.Vdx")).open(QIODevice::WriteOnly);
    TLoginDlg dlg;
    dlg.FillUserList(data.path());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Row 1 is the file's user, since row 0 is always the entry for a new user.
    dlg.UserList()->setCurrentRow(1);
    EXPECT_EQ(dlg.UserNameEdit()->text(), QStringLiteral("Erika"));
    EXPECT_TRUE(dlg.PasswordEdit()->hasFocus());

    dlg.UserList()->clearSelection();
    dlg.UserNameEdit()->setFocus();
    // The name differs from the list only in case, and leaving the field is still expected to
    // select the matching entry.
    dlg.UserNameEdit()->setText(QStringLiteral("ERIKA"));
    dlg.PasswordEdit()->setFocus(); // leaving the field
    ASSERT_EQ(dlg.UserList()->selectedItems().size(), 1);
    EXPECT_EQ(dlg.UserList()->selectedItems().first()->text(), QStringLiteral("Erika"));
}

TEST_F(LoginTest, ClosingTheDialogShowsItAgainAndOnlyQuitEndsIt) {
    TScriptedMessages messages;
    const Step close = [](TLoginDlg&) { return int(QDialog::Rejected); };
    // The two plain rejects each bring the dialog back, and only Quit ends the call, with false
    // and no book open.
    EXPECT_FALSE(RunLogin(false, {close, close, Quit()}));
    EXPECT_FALSE(project.IsOpen());
}

TEST_F(LoginTest, FailedOpeningsReturnToTheDialogUntilOneSucceeds) {
    CreateErika();
    TScriptedMessages messages;
    // The wrong password gives an error answered with OK, and the unknown user "neu" is offered a
    // new file, answered No; each failure brings the dialog back, until the third entry opens
    // erika's book.
    messages.AnswerOK().AnswerNo();
    EXPECT_TRUE(
        RunLogin(false, {Enter("erika", "falsch"), Enter("neu", "x"), Enter("erika", "alt")}));
    EXPECT_EQ(messages.Texts(),
              QStringList({"Das Passwort ist nicht korrekt!",
                           "Eine Adressdatei für den Nutzer neu existiert noch nicht. Möchten Sie "
                           "die Datei anlegen?"}));
    EXPECT_EQ(project.UserName, QStringLiteral("erika"));
    EXPECT_EQ(options.LastUserName, QStringLiteral("erika"));
    EXPECT_FALSE(session.Changed());
    // A separate reader on the same settings file checks what the successful login wrote; passing
    // true as the default makes a missing AutoLogin key fail the check.
    TTheRegIniFile check(settings.FileName());
    check.SetArea(QStringLiteral("\\Software\\Quendel Software\\Vdx\\"));
    check.SetSection(QStringLiteral("Options"));
    EXPECT_EQ(check.RStr(QStringLiteral("LastUserName")), QStringLiteral("erika"));
    check.SetSection(QStringLiteral("AutoLogIn"));
    EXPECT_FALSE(check.RBool(QStringLiteral("AutoLogin"), true));
}

TEST_F(LoginTest, AutoLoginSubmitsByItselfAndAChangedPasswordMakesItFail) {
    if (!HaveCredentialStore())
        GTEST_SKIP() << "needs a credential store; the run without one checks the disabled choice";
    CreateErika();
    {
        TScriptedMessages messages; // no warning: the scripted dialog is not on screen
        ASSERT_TRUE(RunLogin(true, {Enter("erika", "alt", true)}));
        session.CloseBook();
    }
    // Nobody touches the dialog: the stored credentials log in.
    {
        TScriptedMessages messages;
        TLogin login(session, options, settings, credentials, nullptr);
        int shown = 0;
        // Here the real dialog runs with exec; it is expected to submit by itself with the stored
        // credentials, so the 5-second reject timer only matters if that never happens.
        login.RunDialog = [&](TLoginDlg& dlg) {
            ++shown;
            EXPECT_TRUE(dlg.CanAutoLogin);
            EXPECT_EQ(dlg.UserNameEdit()->text(), QStringLiteral("erika"));
            QTimer::singleShot(5000, &dlg, &QDialog::reject); // a safety net, never reached
            return dlg.exec();
        };
        ASSERT_TRUE(login.Login(true));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(project.UserName, QStringLiteral("erika"));
        EXPECT_TRUE(messages.Texts().isEmpty());
    }
    // Only at program start: a logout's login does not log in by itself.
    session.CloseBook();
    {
        TScriptedMessages messages;
        // A call with allowAuto false must show the dialog with auto-login off and an empty
        // password; ExitProgram with a reject ends the call.
        EXPECT_FALSE(RunLogin(false, {[](TLoginDlg& dlg) {
                                  EXPECT_FALSE(dlg.CanAutoLogin);
                                  EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
                                  dlg.ExitProgram = true;
                                  return int(QDialog::Rejected);
                              }}));
    }
    // The password changes; the stored one no longer opens the book.
    ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
    // The book is saved again with a new password, so the stored "alt" no longer opens it.
    project.Password = QStringLiteral("neu");
    ASSERT_TRUE(session.SaveAddressFile());
    session.CloseBook();
    {
        TScriptedMessages messages;
        messages.AnswerOK();
        bool sawAutoFailure = false;
        // The first step accepts untouched, standing for the automatic submit with the stored old
        // password. It fails with the password error, and the dialog comes back with auto-login
        // withdrawn but the name kept. Entering the new password with auto-login ticked stores
        // that password.
        EXPECT_TRUE(RunLogin(true, {[](TLoginDlg& dlg) { return int(QDialog::Accepted); },
                                    [&](TLoginDlg& dlg) {
                                        sawAutoFailure = !dlg.CanAutoLogin;
                                        EXPECT_EQ(dlg.UserNameEdit()->text(),
                                                  QStringLiteral("erika"));
                                        return Enter("erika", "neu", true)(dlg);
                                    }}));
        EXPECT_TRUE(sawAutoFailure);
        EXPECT_EQ(messages.Texts(), QStringList{"Das Passwort ist nicht korrekt!"});
    }
    QString user, password;
    ASSERT_TRUE(credentials.ReadAutoLogin(user, password));
    EXPECT_EQ(password, QStringLiteral("neu"));
}

TEST_F(LoginTest, WithoutACredentialStoreNothingIsRememberedForAutoLogin) {
    if (HaveCredentialStore())
        GTEST_SKIP() << "a credential store answers in this run";
    CreateErika();
    TScriptedMessages messages;
    ASSERT_TRUE(RunLogin(true, {[](TLoginDlg& dlg) {
                             dlg.UserNameEdit()->setText(QStringLiteral("erika"));
                             dlg.PasswordEdit()->setText(QStringLiteral("alt"));
                             EXPECT_FALSE(dlg.AutoLoginChkBox()->isEnabled());
                             // Even with the disabled box ticked from code, nothing may be stored
                             // when no credential store answers.
                             dlg.AutoLoginChkBox()->setChecked(
                                 true); // a disabled box cannot be ticked by the user
                             dlg.PasswordEdit()->setText(QStringLiteral("alt"));
                             return int(QDialog::Accepted);
                         }}));
    QString user, password;
    EXPECT_FALSE(credentials.ReadAutoLogin(user, password));
}

TEST_F(LoginTest, AutoLoginChoiceCanBeSwitchedOffWithAHint) {
    TLoginDlg dlg;
    // With auto-login unavailable, the box stays disabled even when both fields are filled, and
    // both its tooltip and a visible label explain why.
    dlg.SetAutoLoginAvailable(false);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.UserNameEdit()->setText(QStringLiteral("anna"));
    dlg.PasswordEdit()->setText(QStringLiteral("pw"));
    EXPECT_TRUE(dlg.LoginButton()->isEnabled());
    EXPECT_FALSE(dlg.AutoLoginChkBox()->isEnabled());
    EXPECT_TRUE(dlg.AutoLoginChkBox()->toolTip().contains(QStringLiteral("Schlüsselbund")));
    bool hintShown = false;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        hintShown |= label->isVisible() && label->text().contains(QStringLiteral("Schlüsselbund"));
    EXPECT_TRUE(hintShown);
}

} // namespace
