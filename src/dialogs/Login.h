#pragma once

#include <QDialog>

#include <functional>

class QWidget;

namespace vindera {

class TCredentialStore;
class TLoginDlg;
class TSession;
class TTheRegIniFile;
struct TOptions;

// The login: shows the dialog until a book is open or the user quits, and
// keeps the auto-login choice (credentials in the credential store only).
class TLogin {
public:
    TLogin(TSession& session, TOptions& options, TTheRegIniFile& settings,
           TCredentialStore& credentials, QWidget* parent);

    // True when a book is open; false when the user chose "Programm beenden".
    bool Login(bool allowAutoLogin);

    // Runs the dialog modally; tests replace it to play the user's part.
    std::function<int(TLoginDlg&)> RunDialog;
    // "Konfiguration..." in the dialog.
    std::function<void()> Configure;
    // After a successful login, before the auto-login choice is stored.
    std::function<void()> LoggedIn;

private:
    TSession& FSession;
    TOptions& FOptions;
    TTheRegIniFile& FSettings;
    TCredentialStore& FCredentials;
    QWidget* FParent;
};

} // namespace vindera
