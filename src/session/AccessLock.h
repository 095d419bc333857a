#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vindera {

struct TOptions;

// What the unlock dialog came back with.
enum class TUnlockAnswer { Ok, Cancel, Quit };

// The access lock over the book that stays open while the main window is hidden: the idle
// countdown, locking on command or before the machine sleeps, and asking for the password
// before anything of the book shows again. The book itself is never touched.
//
// Idle time counts on TIdleClock only while neither the main window nor the address
// information window is visible; the lock comes when it exceeds Options.LockTime strictly.
class TAccessLock : public QObject {
    Q_OBJECT

public:
    // What the lock needs to know of and do to the rest of the program.
    struct THooks {
        std::function<bool()> MainWindowVisible;
        // The address information window is shown; unset: there is none.
        std::function<bool()> InfoWindowVisible;
        // The open book's password, compared exactly.
        std::function<QString()> Password;
        // The unlock dialog; password is the text entered on Ok.
        std::function<TUnlockAnswer(QString& password)> AskPassword;
        // Shows "Das Passwort ist nicht korrekt!".
        std::function<void()> WrongPassword;
        // Hides the main window into the tray as "Minimieren" does (which arms the lock).
        std::function<void()> MinimizeToTray;
        // Hides the task-bar entry when the main window is not visible.
        std::function<void()> HideApplication;
        // "Programm beenden" in the unlock dialog: the close query decides.
        std::function<void()> QuitProgram;
    };

    TAccessLock(TOptions& options, QObject* parent = nullptr);

    THooks Hooks;

    bool Locked() const { return FLocked; }
    bool TimerActive() const { return FLockTimer.isActive(); }
    qint64 LockStartTime() const { return FLockStartTime; }
    // Whether the unlock dialog is open.
    bool UnlockDialogOpen() const { return FUnlockDialogOpen; }

    // Starts the idle countdown (only with Options.LockIt): after the window hid into the tray,
    // after "Minimieren", after a login that leaves the window hidden, after the information
    // window closed while the main window is hidden.
    void Arm();
    // Timer off and unlocked: after a login, after a logout.
    void Reset();

    // Runs every second while armed; fromTimer false: asked directly, lock unless a window
    // shows.
    void LockTimerTimer(bool fromTimer = true);
    // "Zugriff sperren", "Zugriff jetzt sperren": hide and lock, also with LockIt off.
    void Zugriffsperren1Click();
    // True when access is open: it was not locked or the right password was entered.
    bool UnlockAccess();
    // Before the machine sleeps: the caller has closed the other windows. Hides and locks,
    // also with LockIt off.
    void LockForSuspend();
    // An address of the tray menu was chosen: unlocked (asking first if locked), true when
    // the address may be shown.
    bool TrayAddressClick();
    // The address information window closed.
    void InfoWindowClosed();
    // The tray menu opened: counts as activity.
    void MenuOpened();

signals:
    // Picture and tool tip of the tray icon follow; an open tray menu closes on lock.
    void lockedChanged(bool locked);

private:
    void SetLocked(bool locked);
    bool MainVisible() const;
    bool InfoVisible() const;

    TOptions& FOptions;
    QTimer FLockTimer;
    qint64 FLockStartTime = 0;
    bool FLocked = false;
    bool FUnlockDialogOpen = false;
};

} // namespace vindera
