#pragma once

#include "desktop/ReposApp.h"
#include "mainwindow/TrayMenu.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace vindera {

class TAccessLock;
class TMain;
class TTheRegIniFile;
class TTrayIcon;
struct TAddressEntry;

// The address information window as the window's life and the lock see it. Unset parts
// mean there is no such window: the tray menu's addresses are then disabled.
struct TInfoWindowHooks {
    // Shows the address in the information window, making it when needed.
    std::function<void(const TAddressEntry&)> ShowAddressInfo;
    std::function<bool()> InfoWindowVisible;
    std::function<void()> CloseInfoWindow;
};

// How the main window lives: shown, hidden in the tray with nothing of the book on screen,
// or minimised where no tray exists; the tray icon and its menu; closing hides, only
// "Beenden" quits; the window's place and splitter kept from one run to the next.
class TWindowLifecycle : public QObject {
    Q_OBJECT

public:
    TWindowLifecycle(TMain& main, TTrayIcon& tray, TAccessLock& lock, TTheRegIniFile& settings,
                     QObject* parent = nullptr);
    ~TWindowLifecycle() override;

    // What the lifecycle needs of the open book.
    struct TBookHooks {
        std::function<bool()> IsOpen;
        // Not yet saved: the first login of a new book.
        std::function<bool()> IsNew;
        // The list emptied: nothing of the book stays on screen.
        std::function<void()> ClearContent;
        // The list refilled for the selected category; each command's state from its rule.
        std::function<void()> RestoreContent;
        // Rebuilds the menu's addresses if the book changed since the last time.
        std::function<void(TTrayMenu& menu)> RebuildMenu;
    };
    TBookHooks Book;

    // The address information window, once it exists.
    void SetInfoWindowHooks(const TInfoWindowHooks& hooks);
    const TInfoWindowHooks& InfoWindowHooks() const { return FInfo; }

    // The promotional strip's timer runs only while the window shows.
    std::function<void(bool running)> StripRunning;

    TTrayMenu& TrayMenu() { return FTrayMenu; }

    // Shown and not minimised.
    bool MainVisible() const;
    // Hidden in the tray, or minimised standing in for it.
    bool Hidden() const { return FHidden; }

    // Position and splitter from the settings, when the window is made.
    void FormCreate();
    // Splitter and position into the settings, at the end of the program.
    void FormDestroy();

    // After each login: tray icon on, unlocked.
    void BookOpened();
    // After the first login: the window shows or, with showAsIcon and a tray host, starts
    // hidden; a new book's first start then says where the program went.
    void StartShown(bool showAsIcon);
    // Before the login dialog of "Abmelden/Neu...": no tray icon, no addresses in the menu.
    void BookClosing();

    // Minimise, close, "Minimieren": into the tray (minimised without one), content cleared,
    // the lock counting.
    void HideToTray();
    // "Anzeigen", a click on the icon, a second start: the window again, password first
    // when locked.
    void TrayIconDblClick();
    void TrayMinimizeClick();
    // The task-bar entry follows the window; Qt drops it with the hidden window already.
    void HideApplication() {}
    // A second start of the program: an open dialog comes forward, else the window.
    void RestoreRequested();
    // The tray icon's menu at globalPos, unlocked first (X11: the program shows it).
    void ShowTrayMenu(const QPoint& globalPos);
    // The machine is about to sleep: other windows closed (an edit dialog cancelled) while
    // the main window shows, then hidden and locked, also with LockIt off. No book, no lock.
    void LockForSuspend();

public slots:
    // The information window closed: connect its infoWindowClosed() here.
    void infoWindowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseOtherWindows();
    void Reveal();
    void ComeBack();
    void PrepareMenu();
    void SetContentEnabled(bool enabled);
    void UpdateTrayCommands();
    void AddressChosen(TAddressEntry& entry);
    void AvailabilityChanged(bool available);

    TMain& FMain;
    TTrayIcon& FTray;
    TAccessLock& FLock;
    TTheRegIniFile& FSettings;
    TRePosApp FPosition;
    TTrayMenu FTrayMenu;
    TInfoWindowHooks FInfo;
    bool FHidden = false;
    bool FFirstShow = true;
    bool FRightClickActive = false;
    bool FHiding = false;
};

} // namespace vindera
