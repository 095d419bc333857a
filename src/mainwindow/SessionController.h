#pragma once

#include "model/TypeDef.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"
#include "storage/CipherSet.h"

#include <QObject>

#include <memory>

namespace vindera {

class TBookController;
class TLogin;
class TMain;
class TSession;
class TTelephonyController;
class TSettingsCommand;
class TWidgetSessionUi;

// Ties the open book, the settings and the session commands to the main window.
class TSessionController : public QObject {
    Q_OBJECT

public:
    // settingsFile: the settings store's file; empty for the user's own.
    explicit TSessionController(TMain& main, const QString& settingsFile = QString(),
                                QObject* parent = nullptr);
    ~TSessionController() override;

    // Reads the settings and runs the first login; false when the user quit there.
    bool Start();

    TSession& Session() { return *FSession; }
    TLogin& Login() { return *FLogin; }
    TBookController& Book() { return *FBook; }
    TProjectOptions& ProjectOptions() { return FProjectOptions; }
    TOptions& Options() { return FOptions; }
    TCipherSet& Ciphers() { return FCiphers; }
    // The call monitor and the SMS commands.
    TTelephonyController& Telephony() { return *FTelephony; }
    TTheRegIniFile& SettingsFile() { return FSettings; }
    TCredentialStore& Credentials() { return FCredentials; }
    // "Einstellungen..." and the login's "Konfiguration..."; its Hooks() and ApplyStyle are
    // where the other parts of the program plug in.
    TSettingsCommand& Settings() { return *FSettingsCommand; }

    void LogoutClick();

private:
    void LoggedIn();

    TMain& FMain;
    TProjectOptions FProjectOptions;
    TOptions FOptions;
    TCipherSet FCiphers;
    TTheRegIniFile FSettings;
    TCredentialStore FCredentials;
    std::unique_ptr<TWidgetSessionUi> FUi;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TLogin> FLogin;
    std::unique_ptr<TBookController> FBook;
    std::unique_ptr<TTelephonyController> FTelephony;
    std::unique_ptr<TSettingsCommand> FSettingsCommand;
};

} // namespace vindera
