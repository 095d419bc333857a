#include "mainwindow/WindowLifecycle.h"

#include "desktop/MessageBox.h"
#include "desktop/TrayIcon.h"
#include "dialogs/UnlockDlg.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/MainUnit.h"
#include "session/AccessLock.h"
#include "shell/RegIni.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace vindera {

namespace {

constexpr int SplitterMinimum = 30;
const QString OptionsArea = QStringLiteral("\\Software\\Quendel Software\\Vdx\\");

// A dialog or window of the program. Qt keeps widgets of its own among the top-level ones:
// the icon on an XEmbed tray bypasses the window manager (it lives inside the tray host), and
// menus, tool tips and the tray's balloon are no windows of their own. Closing the icon's
// widget would take it out of the tray for good.
bool IsProgramWindow(const QWidget* window) {
    if (window->windowFlags().testFlag(Qt::BypassWindowManagerHint))
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

TWindowLifecycle::TWindowLifecycle(TMain& main, TTrayIcon& tray, TAccessLock& lock,
                                   TTheRegIniFile& settings, QObject* parent)
    : QObject(parent), FMain(main), FTray(tray), FLock(lock), FSettings(settings),
      FPosition(settings, QStringLiteral("MainWindowPosition")) {
    FMain.installEventFilter(this);

    FLock.Hooks.MainWindowVisible = [this] { return MainVisible(); };
    FLock.Hooks.InfoWindowVisible = [this] {
        return FInfo.InfoWindowVisible && FInfo.InfoWindowVisible();
    };
    FLock.Hooks.MinimizeToTray = [this] { TrayMinimizeClick(); };
    FLock.Hooks.HideApplication = [this] { HideApplication(); };
    FLock.Hooks.QuitProgram = [this] { FMain.Beenden2Click(); };
    FLock.Hooks.AskPassword = [](QString& password) { return TUnlockDlg::Ask(nullptr, password); };
    FLock.Hooks.WrongPassword = [] {
        ShowMessageBox(QStringLiteral("Das Passwort ist nicht korrekt!"), QString(), mkError,
                       mbtOK);
    };
    connect(&FLock, &TAccessLock::lockedChanged, this, [this](bool locked) {
        FTray.SetLocked(locked);
        if (locked)
            FTrayMenu.Menu()->close();
        // A host that shows the menu itself would show addresses past the lock.
        if (HostShowsTrayMenu())
            FTrayMenu.SetAddressesVisible(!locked);
    });

    connect(&FTray, &TTrayIcon::clicked, this, &TWindowLifecycle::TrayIconDblClick);
    connect(&FTray, &TTrayIcon::contextRequested, this, &TWindowLifecycle::ShowTrayMenu);
    connect(&FTray, &TTrayIcon::availabilityChanged, this, &TWindowLifecycle::AvailabilityChanged);
    if (HostShowsTrayMenu())
        FTray.AttachMenu(FTrayMenu.Menu());
    connect(FTrayMenu.Menu(), &QMenu::aboutToShow, this, &TWindowLifecycle::PrepareMenu);

    connect(FTrayMenu.TrayRestore, &QAction::triggered, this, &TWindowLifecycle::TrayIconDblClick);
    connect(FTrayMenu.TrayMinimize, &QAction::triggered, this,
            &TWindowLifecycle::TrayMinimizeClick);
    connect(FTrayMenu.TrayLockAccess, &QAction::triggered, &FLock,
            &TAccessLock::Zugriffsperren1Click);
    connect(FTrayMenu.PopupCloseProgram, &QAction::triggered, &FMain, &TMain::Beenden2Click);
    FTrayMenu.Chosen = [this](TAddressEntry& entry) { AddressChosen(entry); };
    UpdateTrayCommands();
}

TWindowLifecycle::~TWindowLifecycle() {
    FMain.removeEventFilter(this);
}

void TWindowLifecycle::SetInfoWindowHooks(const TInfoWindowHooks& hooks) {
    FInfo = hooks;
    FTrayMenu.SetAddressesEnabled(static_cast<bool>(FInfo.ShowAddressInfo));
}

bool TWindowLifecycle::MainVisible() const {
    return FMain.isVisible() && !FMain.isMinimized();
}

void TWindowLifecycle::FormCreate() {
    FPosition.LoadAppPosition(FMain);
    FSettings.SetArea(OptionsArea);
    FSettings.SetSection(QStringLiteral("Layout"));
    // An empty value counts as the narrowest tree; an absent one, or no number, leaves it.
    const std::optional<QString> stored = FSettings.Str(QStringLiteral("Splitter"));
    int splitter = -1;
    if (stored && (stored->isEmpty() || ParseSettingsInt(*stored, splitter))) {
        QList<int> sizes = FMain.Splitter->sizes();
        const int total = std::max(sizes.value(0) + sizes.value(1), 1);
        const int tree = std::max(splitter, SplitterMinimum);
        FMain.Splitter->setSizes({tree, std::max(total - tree, 1)});
    }
}

void TWindowLifecycle::FormDestroy() {
    TTheRegIniFile::TUpdate update(FSettings); // splitter and window place in one write
    FSettings.SetArea(OptionsArea);
    FSettings.SetSection(QStringLiteral("Layout"));
    FSettings.WInt(QStringLiteral("Splitter"), FMain.TV->width());
    FPosition.SaveAppPosition(FMain);
}

void TWindowLifecycle::SetContentEnabled(bool enabled) {
    // Disabled containers also keep every shortcut of their commands from running.
    FMain.menuBar()->setEnabled(enabled);
    FMain.ToolBar->setEnabled(enabled);
    FMain.TV->setEnabled(enabled);
    FMain.LV->setEnabled(enabled);
}

void TWindowLifecycle::UpdateTrayCommands() {
    const bool visible = MainVisible();
    FTrayMenu.TrayRestore->setEnabled(!visible);
    FTrayMenu.TrayMinimize->setEnabled(visible);
}

void TWindowLifecycle::BookOpened() {
    FLock.Reset();
    FTray.SetLocked(false);
    FTray.SetActive(true);
    UpdateTrayCommands();
}

void TWindowLifecycle::StartShown(bool showAsIcon) {
    // Without a tray host a minimised window is all there would be, and a desktop without a
    // task bar does not show that at all: the window shows.
    if (showAsIcon && FTray.IsSystemTrayAvailable()) {
        HideToTray();
        // Someone new has seen nothing but the login go away.
        if (Book.IsNew && Book.IsNew())
            FTray.ShowMessage(QStringLiteral("Vindera"),
                              QStringLiteral("Vindera läuft im Infobereich neben der Uhr weiter. "
                                             "Ein Klick auf das Symbol zeigt das Adressbuch."));
        return;
    }
    FMain.show();
    if (StripRunning)
        StripRunning(true);
    UpdateTrayCommands();
}

void TWindowLifecycle::BookClosing() {
    FTrayMenu.Menu()->close();
    FTray.SetActive(false);
    FTrayMenu.Clear();
    FLock.Reset();
}

void TWindowLifecycle::HideToTray() {
    if (FHiding)
        return;
    FHiding = true;
    FHidden = true;
    if (StripRunning)
        StripRunning(false);
    FTray.SetActive(true);
    if (FTray.IsSystemTrayAvailable())
        FMain.hide();
    else if (!FMain.isMinimized())
        FMain.showMinimized();
    SetContentEnabled(false);
    if (Book.ClearContent)
        Book.ClearContent();
    FLock.Arm();
    UpdateTrayCommands();
    FHiding = false;
}

void TWindowLifecycle::TrayMinimizeClick() {
    HideToTray();
}

void TWindowLifecycle::Reveal() {
    FHidden = false;
    SetContentEnabled(true);
    if (Book.RestoreContent)
        Book.RestoreContent();
    if (StripRunning)
        StripRunning(true);
    if (FInfo.InfoWindowVisible && FInfo.InfoWindowVisible() && FInfo.CloseInfoWindow)
        FInfo.CloseInfoWindow();
    FMain.setWindowState(FMain.windowState() & ~Qt::WindowMinimized);
    FMain.show();
    FMain.raise();
    FMain.activateWindow();
    UpdateTrayCommands();
}

void TWindowLifecycle::ComeBack() {
    if (FLock.Locked() && !FLock.UnlockAccess()) {
        // Without a tray the window stays minimised; with one it stays hidden.
        if (!FTray.IsSystemTrayAvailable() && !FMain.isMinimized())
            FMain.showMinimized();
        UpdateTrayCommands();
        return;
    }
    Reveal();
}

void TWindowLifecycle::TrayIconDblClick() {
    if (!FHidden && MainVisible()) {
        FMain.raise();
        FMain.activateWindow();
        UpdateTrayCommands();
        return;
    }
    if (Book.IsOpen && !Book.IsOpen())
        return;
    ComeBack();
}

void TWindowLifecycle::RestoreRequested() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->show();
        modal->raise();
        modal->activateWindow();
        return;
    }
    TrayIconDblClick();
}

void TWindowLifecycle::PrepareMenu() {
    FTrayMenu.TrayLockAccess->setEnabled(!Book.IsOpen || Book.IsOpen());
    FLock.MenuOpened();
    if (Book.RebuildMenu)
        Book.RebuildMenu(FTrayMenu);
    UpdateTrayCommands();
}

void TWindowLifecycle::ShowTrayMenu(const QPoint& globalPos) {
    if (FRightClickActive || FTrayMenu.Menu()->isVisible())
        return;
    FRightClickActive = true;
    const bool allowed = !FLock.Locked() || FLock.UnlockAccess();
    FRightClickActive = false;
    if (!allowed)
        return;
    PrepareMenu();
    FTrayMenu.Menu()->popup(globalPos);
}

void TWindowLifecycle::CloseOtherWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &FMain || !window->isVisible() || !IsProgramWindow(window))
            continue;
        // A dialog goes as by its "Abbrechen": unsaved input in it is lost, nothing applied.
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }
}

void TWindowLifecycle::LockForSuspend() {
    if (Book.IsOpen && !Book.IsOpen())
        return;
    FTrayMenu.Menu()->close();
    if (MainVisible())
        CloseOtherWindows();
    FLock.LockForSuspend();
}

void TWindowLifecycle::AddressChosen(TAddressEntry& entry) {
    if (!FInfo.ShowAddressInfo)
        return;
    if (!FLock.TrayAddressClick())
        return;
    FInfo.ShowAddressInfo(entry);
}

void TWindowLifecycle::infoWindowClosed() {
    FLock.InfoWindowClosed();
}

void TWindowLifecycle::AvailabilityChanged(bool available) {
    if (!FHidden)
        return;
    if (!available && !FMain.isVisible())
        FMain.showMinimized(); // the host went away: the task bar keeps the window reachable
    else if (available && FMain.isMinimized())
        FMain.hide();
}

bool TWindowLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &FMain)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // The close button and Alt+F4 hide the window; only "Beenden" ends the program.
        if (!FMain.Quitting() && Book.IsOpen && Book.IsOpen()) {
            event->ignore();
            HideToTray();
            return true;
        }
        break;
    case QEvent::WindowStateChange:
        if (FHiding)
            break;
        if (FMain.isMinimized() && !FHidden && Book.IsOpen && Book.IsOpen()) {
            // Hiding from inside the state change confuses some window managers.
            QTimer::singleShot(0, this, [this] {
                if (FMain.isMinimized() && !FHidden)
                    HideToTray();
            });
        } else if (!FMain.isMinimized() && FHidden && FMain.isVisible()) {
            // Brought back from the task bar where no tray exists.
            QTimer::singleShot(0, this, [this] {
                if (FHidden && FMain.isVisible() && !FMain.isMinimized())
                    ComeBack();
            });
        }
        break;
    case QEvent::Show:
        if (FFirstShow) {
            FFirstShow = false;
            // Again now: the frame is known, and nothing centred it meanwhile.
            FPosition.LoadAppPosition(FMain);
        }
        UpdateTrayCommands();
        break;
    case QEvent::Hide:
        UpdateTrayCommands();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vindera
