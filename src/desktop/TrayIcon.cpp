/*
 * Draws the tray picture and tool tip, and wraps a QSystemTrayIcon together with a
 * desktop-notifications object behind TTrayIcon. The icon's activations become clicked or
 * contextRequested. A two-second timer polls for a tray host and emits availabilityChanged only
 * when the answer differs from FAvailable. Messages go to the notification service when it is
 * available. Otherwise, or when that service reports failure, they go to ShowMessageWhenPlaced,
 * which waits in 250 ms steps for the icon to get a place before Qt shows its balloon.
 */
#include "desktop/TrayIcon.h"

#include "shell/DesktopNotifications.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

// Kept at global scope because the macro declares a function there; it registers the "shell"
// resources that the ":/shell/..." paths below read.
static void initShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace vindera {

QString TrayToolTip(bool locked) {
    return locked ? QStringLiteral("Vindera gesperrt") : QStringLiteral("Vindera aktiv");
}

QIcon TrayPicture(bool locked) {
    // Registers on every call, so no caller has to have set the resources up first.
    initShellResources();
    QIcon icon;
    // One pixmap per size; QIcon picks the closest one for each size the host asks for.
    for (int size : {16, 22, 32}) {
        QPixmap book(QStringLiteral(":/shell/tray/book-%1.png").arg(size));
        if (locked) {
            // The padlock takes the lower right two thirds, so it reads at 16 px too.
            const QPixmap padlock = QPixmap(QStringLiteral(":/shell/tray/lock-%1.png").arg(size))
                                        .scaled(size * 2 / 3, size * 2 / 3, Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation);
            QPainter painter(&book);
            // At 16 px the padlock is scaled into 10 x 10 (16 * 2 / 3 in integers) and drawn at
            // (6, 6), flush with the lower right corner even when the aspect ratio makes it
            // narrower.
            painter.drawPixmap(size - padlock.width(), size - padlock.height(), padlock);
        }
        icon.addPixmap(book);
    }
    return icon;
}

bool HostShowsTrayMenu() {
    // startsWith also covers platform names that only begin with "wayland".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

TSystemTrayIcon::TSystemTrayIcon(QObject* parent)
    : TTrayIcon(parent), FIcon(std::make_unique<QSystemTrayIcon>()),
      FNotifications(new TDesktopNotifications(QDBusConnection::sessionBus(), this)) {
    connect(FNotifications, &TDesktopNotifications::clicked, this, &TTrayIcon::messageClicked);
    connect(FNotifications, &TDesktopNotifications::failed, this,
            [this](const QString& title, const QString& text) {
                // A refused notification falls back to the balloon with the full number of tries.
                ShowMessageWhenPlaced(title, text, PlaceTries);
            });
    FIcon->setIcon(TrayPicture(false));
    FIcon->setToolTip(TrayToolTip(false));
    connect(FIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                case QSystemTrayIcon::DoubleClick:
                    emit clicked();
                    break;
                case QSystemTrayIcon::Context:
                    // The activation carries no position, so the menu is placed at the cursor.
                    emit contextRequested(QCursor::pos());
                    break;
                default:
                    break;
                }
            });
    connect(FIcon.get(), &QSystemTrayIcon::messageClicked, this, &TTrayIcon::messageClicked);
    // The first reading; from here on the timer alone updates it, and only a change emits
    // availabilityChanged.
    FAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    FWatch = new QTimer(this);
    FWatch->setInterval(2000);
    connect(FWatch, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available == FAvailable)
            return;
        FAvailable = available;
        // A host that came back shows the icon again.
        if (available && FIcon->isVisible()) {
            FIcon->hide();
            FIcon->show();
        }
        emit availabilityChanged(available);
    });
    FWatch->start();
}

TSystemTrayIcon::~TSystemTrayIcon() = default;

bool TSystemTrayIcon::IsSystemTrayAvailable() const {
    return FAvailable;
}

void TSystemTrayIcon::SetActive(bool active) {
    FIcon->setVisible(active);
}

bool TSystemTrayIcon::Active() const {
    return FIcon->isVisible();
}

void TSystemTrayIcon::SetLocked(bool locked) {
    FLocked = locked;
    FIcon->setIcon(TrayPicture(locked));
    FIcon->setToolTip(TrayToolTip(locked));
}

void TSystemTrayIcon::AttachMenu(QMenu* menu) {
    FIcon->setContextMenu(menu);
}

bool TSystemTrayIcon::CanShowMessage() const {
    // Without the service, the base rule applies: a host is there and the icon is shown.
    return FNotifications->Available() || TTrayIcon::CanShowMessage();
}

void TSystemTrayIcon::ShowMessage(const QString& title, const QString& text) {
    if (FNotifications->Available())
        FNotifications->Show(title, text);
    else
        ShowMessageWhenPlaced(title, text, PlaceTries);
}

void TSystemTrayIcon::ShowMessageWhenPlaced(const QString& title, const QString& text,
                                            int triesLeft) {
    // A hidden icon drops the message, as TTrayIcon::ShowMessage promises.
    if (!FIcon->isVisible())
        return;
    // An icon just shown may not be docked yet, and a bubble drawn by Qt points at where
    // the icon is: wait a little for its place.
    if (FIcon->geometry().isEmpty() && triesLeft > 0) {
        // title and text are captured by value; with this as context, a pending retry is dropped
        // if the icon object is destroyed.
        QTimer::singleShot(250, this, [this, title, text, triesLeft] {
            ShowMessageWhenPlaced(title, text, triesLeft - 1);
        });
        return;
    }
    FIcon->showMessage(title, text, TrayPicture(false), MessageShownMs);
}

} // namespace vindera
