/*
 * Sends notifications to the freedesktop notification service and reports clicks on the last one.
 * The first Show asks the service for its capabilities and remembers whether the body is read as
 * markup; after that Show goes straight to Send. Send calls Notify asynchronously and keeps the
 * returned id, and ActionInvoked emits clicked only for the default action on that id. An error
 * reply to either GetCapabilities or Notify comes back as failed with the same title and text.
 */
#include "shell/DesktopNotifications.h"

#include "shell/AppIdentity.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace vindera {

namespace {

// The desktop decides how long it shows the notification.
constexpr int ServerTimeout = -1;

} // namespace

TDesktopNotifications::TDesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), FBus(bus) {
    // Without a bus no signal is subscribed, so clicked is never emitted.
    if (!FBus.isConnected())
        return;
    // From whoever owns the service now: a restarted service has a new connection, and the
    // id tells whose notification was clicked.
    FBus.connect(QString(), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                 QStringLiteral("ActionInvoked"), this, SLOT(ActionInvoked(uint, QString)));
}

bool TDesktopNotifications::Available() const {
    if (!FBus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = FBus.interface();
    if (!daemon)
        return false;
    const QString service = QString::fromLatin1(Service);
    if (daemon->isServiceRegistered(service))
        return true;
    // A service that is not running yet but that the bus can start counts as available; an invalid
    // reply counts as not.
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

void TDesktopNotifications::Show(const QString& title, const QString& text) {
    if (FMarkup.has_value()) {
        Send(title, text);
        return;
    }
    // Once: whether the body is read as markup.
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
        QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ask), this);
    // Title and text are captured by value, because the reply arrives after Show has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError()) {
            emit failed(title, text);
            return;
        }
        FMarkup = reply.value().contains(QStringLiteral("body-markup"));
        Send(title, text);
    });
}

void TDesktopNotifications::Send(const QString& title, const QString& text) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Interface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), DesktopId());
    // A service that reads markup must not take "&" or "<" in a name for it.
    const QString body = *FMarkup ? text.toHtmlEscaped() : text;
    // Notify's arguments in order: app name, replaces-id 0 for a new notification, the desktop id
    // as icon, summary, body, actions as id/label pairs, hints and timeout.
    call << QStringLiteral("Vindera") << uint(0) << DesktopId() << title << body
         << QStringList{QString::fromLatin1(DefaultAction), QStringLiteral("Anzeigen")} << hints
         << ServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            emit failed(title, text);
            return;
        }
        // Each new id replaces the last, so a click on an earlier notification no longer emits
        // clicked.
        FLastId = reply.value();
    });
}

void TDesktopNotifications::ActionInvoked(uint id, const QString& action) {
    // Id 0 is excluded because FLastId holds 0 until the first Notify reply.
    if (id != 0 && id == FLastId && action == QLatin1String(DefaultAction))
        emit clicked();
}

} // namespace vindera
