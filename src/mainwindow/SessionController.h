#pragma once

#include "desktop/TrayIcon.h"
#include "model/TypeDef.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"
#include "storage/CipherSet.h"

#include <QObject>

#include <memory>

namespace vindera {

class TAccessLock;
class TBackgroundSave;
class TBirthdayCommands;
class TBookController;
class THelpCommands;
class TLogin;
class TMain;
class TSession;
class TTelephonyController;
class TSettingsCommand;
class TSuspendWatcher;
class TWidgetSessionUi;
class TWindowLifecycle;

// Ties the open book, the settings and the session commands to the main window.
class TSessionController : public QObject {
    Q_OBJECT

public:
    // settingsFile: the settings store's file; empty for the user's own. tray: the
    // notification-area icon; none for the system's own.
    explicit TSessionController(TMain& main, const QString& settingsFile = QString(),
                                std::unique_ptr<TTrayIcon> tray = nullptr,
                                QObject* parent = nullptr);
    ~TSessionController() override;

    // Reads the settings, places the window and runs the first login; false when the user
    // quit there. Then the window shows, or hides into the tray with ShowAsIcon where a tray
    // host is there.
    bool Start();
    // At the end of the program: splitter and window position into the settings.
    void Finish();
    // Terminated from outside (SIGTERM): no one is there to answer a question, so the book
    // is saved when AutoSave is on, and the program ends. A save that runs is finished first.
    void Terminate();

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
    TAccessLock& Lock() { return *FLock; }
    TTrayIcon& Tray() { return *FTray; }
    TWindowLifecycle& Lifecycle() { return *FLifecycle; }
    THelpCommands& Help() { return *FHelp; }
    // The birthday reminder, list and calendar export.
    TBirthdayCommands& Birthdays() { return *FBirthdays; }

    void LogoutClick();

private:
    void LoggedIn();
    // A save on a worker thread began or ended; what was asked for meanwhile comes after it.
    void SavingChanged(bool saving);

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
    std::unique_ptr<TTrayIcon> FTray;
    std::unique_ptr<TAccessLock> FLock;
    std::unique_ptr<TWindowLifecycle> FLifecycle;
    std::unique_ptr<TSuspendWatcher> FSuspend;
    std::unique_ptr<THelpCommands> FHelp;
    std::unique_ptr<TBirthdayCommands> FBirthdays;
    std::unique_ptr<TBackgroundSave> FBackgroundSave;
    // Asked for while a save ran: "Beenden" and the end from outside wait for it.
    bool FQuitAfterSave = false;
    bool FTerminateAfterSave = false;
};

} // namespace vindera
