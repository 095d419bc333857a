/*
 * Locks access to the program once it has been idle for LockTime seconds. A one-second timer
 * compares the time since FLockStartTime with that limit. A visible main or info window keeps
 * moving the start forward, so time counts only while both are hidden. Each Hooks callback is
 * checked before it is called, and lockedChanged fires only when the state really changes.
 */
#include "session/AccessLock.h"

#include "model/DateTime.h"
#include "shell/Options.h"
#include "util/Burn.h"

namespace vindera {

TAccessLock::TAccessLock(TOptions& options, QObject* parent) : QObject(parent), FOptions(options) {
    FLockTimer.setInterval(1000);
    connect(&FLockTimer, &QTimer::timeout, this, [this] { LockTimerTimer(true); });
}

bool TAccessLock::MainVisible() const {
    return Hooks.MainWindowVisible && Hooks.MainWindowVisible();
}

bool TAccessLock::InfoVisible() const {
    return Hooks.InfoWindowVisible && Hooks.InfoWindowVisible();
}

void TAccessLock::SetLocked(bool locked) {
    const bool changed = locked != FLocked;
    FLocked = locked;
    if (changed)
        emit lockedChanged(locked);
}

void TAccessLock::Arm() {
    // With locking turned off the timer and the lock state stay as they are.
    if (!FOptions.LockIt)
        return;
    SetLocked(false);
    FLockStartTime = TIdleClock::NowMs();
    FLockTimer.start();
}

void TAccessLock::Reset() {
    FLockTimer.stop();
    SetLocked(false);
}

void TAccessLock::LockTimerTimer(bool fromTimer) {
    const qint64 now = TIdleClock::NowMs();
    const qint64 idleMs = now - FLockStartTime;
    const bool expired = idleMs > static_cast<qint64>(FOptions.LockTime) * 1000;
    // While time remains, a visible window restarts the count. Example: with LockTime 60 and both
    // windows hidden, the tick at 61000 ms locks.
    if (!expired && fromTimer) {
        if (MainVisible() || InfoVisible())
            FLockStartTime = now;
        return;
    }
    // Reached when time is up or from LockForSuspend: a visible main window starts a fresh count
    // instead of locking.
    if (MainVisible()) {
        FLockStartTime = now;
        return;
    }
    // The timer keeps running and the start is not moved, so the next tick checks again.
    if (InfoVisible())
        return;
    FLockTimer.stop();
    SetLocked(true);
}

void TAccessLock::Zugriffsperren1Click() {
    if (Hooks.MinimizeToTray)
        Hooks.MinimizeToTray();
    // Locked needs no countdown; a running one would only lock again.
    FLockTimer.stop();
    SetLocked(true);
}

bool TAccessLock::UnlockAccess() {
    // The flag is set only while AskPassword runs, so a call made during the dialog returns here.
    if (FUnlockDialogOpen)
        return false; // a second double click stacks no dialog
    if (!FLocked)
        return true;
    // Stopped first so the countdown cannot lock while the dialog is open.
    FLockTimer.stop();
    if (!Hooks.AskPassword)
        return false;

    QString entered;
    FUnlockDialogOpen = true;
    const TUnlockAnswer answer = Hooks.AskPassword(entered);
    FUnlockDialogOpen = false;

    if (answer == TUnlockAnswer::Ok) {
        // Without a Password hook no entry counts as right. The typed text is overwritten once it
        // has been compared.
        const bool right = Hooks.Password && entered == Hooks.Password();
        if (!entered.isEmpty()) // the dialog cleared its own field
            BurnBytes(entered.data(), static_cast<std::size_t>(entered.size()) * sizeof(QChar));
        if (right) {
            SetLocked(false);
            // Unlocked for the tray menu, the window stays hidden: count again.
            if (!MainVisible())
                Arm();
            return true;
        }
        if (Hooks.WrongPassword)
            Hooks.WrongPassword();
    } else if (answer == TUnlockAnswer::Quit) {
        if (Hooks.QuitProgram)
            Hooks.QuitProgram();
        return false;
    }
    // A wrong password and any answer other than Ok or Quit both end here.
    if (Hooks.HideApplication)
        Hooks.HideApplication();
    return false;
}

void TAccessLock::LockForSuspend() {
    if (FLocked)
        return;
    if (Hooks.MinimizeToTray)
        Hooks.MinimizeToTray();
    // Called with false, so the lock depends on the windows and not on the time: it locks unless
    // one of them is visible.
    LockTimerTimer(false);
}

bool TAccessLock::TrayAddressClick() {
    if (FLocked && !UnlockAccess())
        return false;
    FLockTimer.stop();
    SetLocked(false);
    return true;
}

void TAccessLock::InfoWindowClosed() {
    if (FOptions.LockIt && !MainVisible())
        Arm();
    if (Hooks.HideApplication)
        Hooks.HideApplication();
}

// An open menu counts as activity only while a countdown runs.
void TAccessLock::MenuOpened() {
    if (FLockTimer.isActive())
        FLockStartTime = TIdleClock::NowMs();
}

} // namespace vindera
