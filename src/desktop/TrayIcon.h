#pragma once

// The notification-area icon, behind an interface so that the window's life can be tested
// with a tray host and without one.

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace vindera {

class TDesktopNotifications;

// "Vindera aktiv" / "Vindera gesperrt".
QString TrayToolTip(bool locked);
// The address book; locked, with a padlock over its lower right corner.
QIcon TrayPicture(bool locked);

class TTrayIcon : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a tray host is there to show the icon.
    virtual bool IsSystemTrayAvailable() const = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool Active() const = 0;
    // Picture and tool tip.
    virtual void SetLocked(bool locked) = 0;
    virtual bool ShowsLocked() const = 0;
    // Where only the host may open the menu (Wayland), it is handed over; elsewhere the
    // program opens it itself on contextRequested.
    virtual void AttachMenu(QMenu* menu) = 0;
    // Something is there to show a notification.
    virtual bool CanShowMessage() const { return IsSystemTrayAvailable() && Active(); }
    // A desktop notification; where none can be shown it is dropped.
    virtual void ShowMessage(const QString& title, const QString& text) {}

signals:
    // A click or a double click: hosts that speak StatusNotifierItem send no double click.
    void clicked();
    // The menu is asked for at globalPos.
    void contextRequested(const QPoint& globalPos);
    // The host went away or came back.
    void availabilityChanged(bool available);
    // The user clicked the notification last shown.
    void messageClicked();
};

// The real icon over QSystemTrayIcon. The host is watched every two seconds: a host lost
// while the window is hidden must not strand it. Notifications go to the desktop's
// notification service; only without one (or when it refuses) does the icon show a balloon,
// which Qt draws itself on an XEmbed tray and points at wherever the host says the icon is.
class TSystemTrayIcon : public TTrayIcon {
    Q_OBJECT

public:
    explicit TSystemTrayIcon(QObject* parent = nullptr);
    ~TSystemTrayIcon() override;

    bool IsSystemTrayAvailable() const override;
    void SetActive(bool active) override;
    bool Active() const override;
    void SetLocked(bool locked) override;
    bool ShowsLocked() const override { return FLocked; }
    void AttachMenu(QMenu* menu) override;
    bool CanShowMessage() const override;
    void ShowMessage(const QString& title, const QString& text) override;

private:
    static constexpr int MessageShownMs = 15000;
    // A quarter of a second apart: two seconds for a new icon to dock.
    static constexpr int PlaceTries = 8;
    void ShowMessageWhenPlaced(const QString& title, const QString& text, int triesLeft);

    std::unique_ptr<QSystemTrayIcon> FIcon;
    TDesktopNotifications* FNotifications = nullptr;
    QTimer* FWatch = nullptr;
    bool FAvailable = false;
    bool FLocked = false;
};

// Wayland hosts show the menu themselves (DBusMenu); on X11 the program shows it.
bool HostShowsTrayMenu();

} // namespace vindera
