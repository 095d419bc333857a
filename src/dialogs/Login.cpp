/*
 * Drives the login. It fills the dialog's user list from the session's data path and, when allowed
 * and enabled in the settings, preloads the stored auto-login credentials. It then reruns the
 * dialog until OpenAddressFile succeeds or the user chooses Programm beenden. A success saves the
 * options, resets the session's change and menu flags, calls LoggedIn, and writes the auto-login
 * flag in the AutoLogIn section.
 */
#include "dialogs/Login.h"

#include "dialogs/LoginDlg.h"
#include "session/Session.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"

#include <QCheckBox>
#include <QLineEdit>

namespace vindera {

namespace {

const QString kAutoLoginSection = QStringLiteral("AutoLogIn");
const QString kAutoLoginValue = QStringLiteral("AutoLogin");

} // namespace

TLogin::TLogin(TSession& session, TOptions& options, TTheRegIniFile& settings,
               TCredentialStore& credentials, QWidget* parent)
    : FSession(session), FOptions(options), FSettings(settings), FCredentials(credentials),
      FParent(parent) {
    // Plain modal exec by default.
    RunDialog = [](TLoginDlg& dlg) { return dlg.exec(); };
}

bool TLogin::Login(bool allowAutoLogin) {
    TLoginDlg dlg(FParent);
    dlg.FillUserList(FSession.GetDataPath());
    dlg.SetAutoLoginAvailable(FCredentials.Available());
    dlg.UserNameEdit()->clear();
    dlg.PasswordEdit()->clear();
    dlg.CanAutoLogin = false;
    QObject::connect(&dlg, &TLoginDlg::configureRequested, [this, &dlg] {
        if (Configure)
            Configure();
        // The dialog emits configureRequested before it refills the list from its stored path, so
        // this refill with the session's current path makes the dialog use the path as it stands
        // after configuration.
        dlg.FillUserList(FSession.GetDataPath());
    });

    FSettings.SetSection(kAutoLoginSection);
    if (allowAutoLogin && FSettings.RBool(kAutoLoginValue, false)) {
        dlg.AutoLoginChkBox()->setChecked(true);
        QString user, password;
        if (FCredentials.ReadAutoLogin(user, password) && !user.isEmpty()) {
            dlg.UserNameEdit()->setText(user);
            dlg.PasswordEdit()->setText(password);
            dlg.AutoLoginChkBox()->setChecked(true);
            // CanAutoLogin becomes true only with a non-empty stored user. The dialog's timer then
            // presses Anmelden once it is shown.
            dlg.CanAutoLogin = true;
        }
    }

    dlg.ExitProgram = false;
    dlg.LastUserName = FOptions.LastUserName;
    while (!dlg.ExitProgram) {
        // A rejected run, e.g. by Escape, just reopens the dialog. Only the exit button's
        // ExitProgram ends the loop.
        if (RunDialog(dlg) != QDialog::Accepted)
            continue; // only "Programm beenden" ends the loop without a login
        const QString user = dlg.UserNameEdit()->text();
        const QString password = dlg.PasswordEdit()->text();
        if (!FSession.OpenAddressFile(user, password)) {
            // Stops stored credentials that failed from being submitted again on the next show.
            dlg.CanAutoLogin = false;
            continue;
        }
        FOptions.LastUserName = user;
        SaveOptions(FOptions, FSettings, FCredentials);
        FSession.SetChanged(false);
        FSession.SetMustRebuildMenue(true);
        if (LoggedIn)
            LoggedIn();
        FSession.WarnIfIncomplete();

        FSettings.SetSection(kAutoLoginSection);
        // The credentials are written only when the box is checked and the store is available; in
        // every other case the flag is set to false.
        if (dlg.AutoLoginChkBox()->isChecked() && FCredentials.Available()) {
            FCredentials.WriteAutoLogin(user, password);
            FSettings.WBool(kAutoLoginValue, true);
        } else {
            FSettings.WBool(kAutoLoginValue, false);
        }
        return true;
    }
    return false;
}

} // namespace vindera
